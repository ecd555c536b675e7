/*
 * Tests TQProgressBar's defaults, its static width and text helpers, and its painting. The helpers
 * are checked against tables of cases. Painting is checked on a recording canvas: two fills for
 * the bar's parts, then the number drawn on a separate bitmap and laid over the whole bar by an
 * inverting copy.
 */
#include <gtest/gtest.h>

#include <memory>

#include "view/PrgrsBar.h"
#include "view/RecordingCanvas.h"

TEST(TQProgressBar, Defaults) {
    TQProgressBar bar;
    EXPECT_EQ(bar.GetMin(), 0);
    EXPECT_EQ(bar.GetMax(), 100);
    EXPECT_EQ(bar.GetPosition(), 10);
    EXPECT_TRUE(bar.GetShowText());
    EXPECT_EQ(bar.GetClrForeground(), clBlue);
    EXPECT_EQ(bar.GetClrBackground(), clBtnFace);
    EXPECT_EQ(bar.GetClrText(), clWhite);
    EXPECT_EQ(bar.GetTextMask(), "");
}

// The width is width x position / (max - min), not shifted by min: 60 on a range of 100 gives 120
// of 200. Results truncate (3 of 1000 on 200 gives 0) and are clamped to 0..width. The 2000000000
// case shows that the product does not wrap in 32 bits.
TEST(TQProgressBar, BarWidths) {
    struct {
        int width, position, min, max, expected;
    } cases[] = {
        {200, 50, 0, 100, 100}, {200, 60, 10, 110, 120},                          // position parts of max - min: 60 %
        {200, 0, 0, 100, 0},    {200, 100, 0, 100, 200}, {200, 250, 0, 100, 200}, // beyond fills all
        {200, 50, 7, 7, 0},                                                       // no range: empty
        {200, -5, 0, 100, 0},   {200, 3, 0, 1000, 0},    {2000000000, 2000000000, 0, 2000000000, 2000000000},
        {0, 50, 0, 100, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(TQProgressBar::BarWidth(c.width, c.position, c.min, c.max), c.expected)
            << c.width << " " << c.position << " " << c.min << " " << c.max;
}

// A mask with one integer conversion is used as given, flags and width included. Masks with no
// valid integer conversion fall back to the plain number: %s, %f, %n, %*d, a second %d, a width of
// 9999 or a lone % at the end. Text without any conversion, like "done", is kept as it is.
TEST(TQProgressBar, TextMasks) {
    struct {
        const char* mask;
        const char* text;
    } cases[] = {
        {"", "42"},      {"%d%%", "42%"},   {"Avg %d", "Avg 42"}, {"%5d|", "   42|"}, {"%-4d|", "42  |"},
        {"%03i", "042"}, {"%ld s", "42 s"}, {"%x", "2a"},         {"%%", "%"},        {"done", "done"},
        {"%s", "42"},    {"%d %d", "42"},   {"%n", "42"},         {"%9999d", "42"},   {"%f", "42"},
        {"%*d", "42"},   {"100%", "42"},
    };
    for (auto& c : cases) EXPECT_EQ(TQProgressBar::FormatText(42, c.mask), c.text) << c.mask;
}

TEST(TQProgressBar, PaintsBothPartsAndTheInvertedNumber) {
    TQProgressBar bar;
    TRecordingCanvas* canvas = AttachCanvas<TRecordingCanvas>(bar, 200, 20);
    bar.SetPosition(50);
    bar.SetClrBackground(clSilver);
    bar.Paint();
    auto fills = canvas->Of(TCanvasOp::FillRect);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].Rect, Rect(0, 0, 100, 20));
    EXPECT_EQ(fills[0].Brush.Color, clBlue);
    EXPECT_EQ(fills[1].Rect, Rect(100, 0, 200, 20));
    EXPECT_EQ(fills[1].Brush.Color, clSilver);
    auto draws = canvas->Of(TCanvasOp::Draw);
    ASSERT_EQ(draws.size(), 1u);
    // White text on a black bitmap, combined by XOR, leaves the bar unchanged except where the
    // text is, which it inverts over both colours.
    EXPECT_EQ(draws[0].CopyMode, cmSrcInvert);
    EXPECT_EQ(draws[0].Rect, Rect(0, 0, 200, 20));
    auto* bitmap = static_cast<TRecordingCanvas*>(draws[0].Source);
    auto texts = bitmap->Of(TCanvasOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, "50");
    // The text is centred by its measured size within the 200 x 20 bar.
    EXPECT_EQ(texts[0].To, (TPoint{(200 - 12) / 2, (20 - 13) / 2}));
    EXPECT_EQ(texts[0].Font.Color, clWhite);
    auto back = bitmap->Of(TCanvasOp::FillRect);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back[0].Brush.Color, clBlack);

    canvas->Clear();
    // Without text, only the two fills are made and nothing is drawn.
    bar.SetShowText(false);
    bar.Paint();
    EXPECT_EQ(canvas->Count(TCanvasOp::FillRect), 2u);
    EXPECT_EQ(canvas->Calls.size(), 2u);

    canvas->Clear();
    bar.SetShowText(true);
    bar.SetTextMask("%d%%");
    // With min equal to max the bar is empty, but the mask still shows the position, 50.
    bar.SetMin(5);
    bar.SetMax(5);
    bar.Paint();
    fills = canvas->Of(TCanvasOp::FillRect);
    EXPECT_EQ(fills[0].Rect, Rect(0, 0, 0, 20)); // an empty bar
    texts = static_cast<TRecordingCanvas*>(canvas->Of(TCanvasOp::Draw)[0].Source)->Of(TCanvasOp::Text);
    EXPECT_EQ(texts.back().Text, "50%");
}
