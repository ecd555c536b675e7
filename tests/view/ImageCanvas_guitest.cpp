/*
 * Checks TImageCanvas, a QImage-backed canvas, pixel by pixel. It covers colour conversion, lines
 * that skip their end pixel, XOR and NOT-XOR pens that undo themselves when drawn twice, clipping
 * of coordinates near the int limits, the dotted focus rectangle, pen styles, fills, plain and
 * turned text, and bitmap copies. Markers of a TMarkersBox, TIntersection, TQProgressBar and
 * DrawRefTrace are also drawn onto it and checked. Marked returns the pixels that differ from a
 * given colour. Scribble fills the canvas with seeded noise so that any pixel left unrestored
 * shows up.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "view/ImageCanvas.h"
#include "view/MrkrsBox.h"
#include "view/PrgrsBar.h"
#include "view/Refdraw.h"

namespace {

// Each channel of this background is non-zero, so a XOR pen built against it differs from the
// shown colour in every channel.
constexpr TColor kBack = 0x203040;

TColor Pixel(TImageCanvas& c, int x, int y) { return c.GetPixel(x, y); }

// Pixels that differ from colour.
std::set<std::pair<int, int>> Marked(TImageCanvas& c, TColor colour) {
    std::set<std::pair<int, int>> out;
    // Scans every pixel, so each call costs width x height reads.
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
            if (c.GetPixel(x, y) != colour) out.insert({x, y});
    return out;
}

// A picture of random pixels, the kind of background a marker is drawn over.
void Scribble(TImageCanvas& c, unsigned seed) {
    // A fixed seed gives the same picture on every run.
    std::mt19937 rng(seed);
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) c.SetPixel(x, y, TColor(rng() & 0xFFFFFF));
}

} // namespace

TEST(TImageCanvas, ColoursCrossTheBoundaryAsRgb) {
    TImageCanvas c(4, 4);
    c.SetPixel(1, 1, RGB(10, 20, 30));
    // RGB(10, 20, 30) is read back from the QImage as qRgb(10, 20, 30), so red, green and blue map
    // across in order.
    EXPECT_EQ(c.Image().pixel(1, 1), qRgb(10, 20, 30));
    EXPECT_EQ(TImageCanvas::ToQRgb(clRed), qRgb(255, 0, 0));
    EXPECT_EQ(TImageCanvas::FromQRgb(qRgb(0, 0, 255)), clBlue);
    EXPECT_EQ(Pixel(c, 1, 1), RGB(10, 20, 30));
    // Reading outside the image returns clInvalid rather than failing.
    EXPECT_EQ(Pixel(c, 4, 0), clInvalid);
    EXPECT_EQ(Pixel(c, -1, 0), clInvalid);
}

TEST(TImageCanvas, LinesLeaveOutTheirEndPixel) {
    TImageCanvas c(20, 20);
    c.Clear(clWhite);
    c.Pen.Color = clBlack;
    c.MoveTo(2, 5);
    c.LineTo(8, 5);
    EXPECT_EQ(c.PenPos(), (TPoint{8, 5}));
    c.LineTo(8, 10);
    c.LineTo(3, 15);
    std::set<std::pair<int, int>> expected;
    for (int x = 2; x < 8; ++x) expected.insert({x, 5});
    for (int y = 5; y < 10; ++y) expected.insert({8, y});
    // The diagonal from (8, 10) towards (3, 15) sets five pixels, (8, 10) through (4, 14), and
    // leaves out its end point.
    for (int k = 0; k < 5; ++k) expected.insert({8 - k, 10 + k});
    EXPECT_EQ(Marked(c, clWhite), expected);
    // A zero-length line of a thin pen draws nothing.
    c.Clear(clWhite);
    c.MoveTo(4, 4);
    c.LineTo(4, 4);
    EXPECT_TRUE(Marked(c, clWhite).empty());
    // A polyline leaves out only its last point and keeps the pen where it was.
    c.Polyline({{1, 1}, {4, 1}, {4, 3}});
    EXPECT_EQ(Marked(c, clWhite), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}}));
    EXPECT_EQ(c.PenPos(), (TPoint{4, 4}));
}

TEST(TImageCanvas, XorOfColourOnBackgroundShowsTheColourAndErases) {
    const TColor colours[] = {clRed, clWhite, RGB(0, 192, 192), RGB(64, 64, 128), clBlack};
    for (TColor shown : colours) {
        TImageCanvas c(30, 30);
        c.Clear(kBack);
        // A pen of C ^ B on background B gives B ^ C ^ B = C, and a second identical stroke brings
        // back B.
        c.Pen = TPen{shown ^ kBack, 1, psSolid, pmXor};
        c.MoveTo(3, 3);
        c.LineTo(25, 20);
        for (auto [x, y] : Marked(c, kBack)) EXPECT_EQ(Pixel(c, x, y), shown);
        EXPECT_EQ(Pixel(c, 3, 3), shown == kBack ? kBack : shown);
        c.MoveTo(3, 3);
        c.LineTo(25, 20);
        EXPECT_TRUE(Marked(c, kBack).empty());

        // NOT-XOR: the pen that shows C on B is the complement of C XOR B.
        c.Pen = TPen{~(shown ^ kBack) & 0xFFFFFF, 1, psSolid, pmNotXor};
        c.MoveTo(0, 10);
        c.LineTo(30, 10);
        EXPECT_EQ(Pixel(c, 12, 10), shown);
        c.MoveTo(0, 10);
        c.LineTo(30, 10);
        EXPECT_TRUE(Marked(c, kBack).empty());
    }
}

TEST(TImageCanvas, MarkerDrawnTwiceRestoresEveryPixel) {
    TMarkersBox box(5);
    // The box draws on this canvas, and the returned pointer is used to read its pixels.
    TImageCanvas* c = AttachCanvas<TImageCanvas>(box, 300, 200);
    box.SetReadyForDrawing();
    Scribble(*c, 5);
    // Something drawn with the pen in place, to check the marker leaves the canvas pen alone.
    c->Pen = TPen{clGreen, 1, psDot, pmCopy};
    // copy() takes a deep copy, so later drawing cannot change the reference picture.
    QImage before = c->Image().copy();

    box.OnNeedValueForPosition = [](int32_t p) { return p % 30; };
    TMarker* m1 = box.GetMarker(1);
    TMarker* m2 = box.GetMarker(2);
    m1->ShowIntersection = true;
    m2->Pen.Width = 2; // the middle marker of the panel
    m2->Length = 20;
    m1->SetVisible(true);
    m2->SetVisible(true);
    EXPECT_NE(c->Image(), before);
    // At p = 18, marker 1 moves onto the place where marker 2 still stands. Overlapping XOR
    // drawings must still cancel, or the final picture would differ from before.
    for (int p : {3, 17, 18, 60, 99, 100}) {
        box.SetMarkerPosition(1, p);
        box.SetMarkerPosition(2, p + 1);
    }
    m1->SetVisible(false);
    m2->SetVisible(false);
    EXPECT_EQ(c->Image(), before);
    EXPECT_EQ(c->Pen, (TPen{clGreen, 1, psDot, pmCopy}));
}

TEST(TImageCanvas, IntersectionDotIsRound) {
    TImageCanvas c(20, 20);
    c.Clear(clBlack);
    TIntersection dot;
    dot.Draw(&c, 10, 10, true);
    auto marked = Marked(c, clBlack);
    EXPECT_EQ(marked.size(), 21u); // 5 x 5 without the corners
    EXPECT_TRUE(marked.count({8, 10}) && marked.count({12, 10}) && marked.count({10, 8}) && marked.count({10, 12}));
    EXPECT_FALSE(marked.count({8, 8}));
    // XOR onto black shows the dot's own colour at the centre.
    EXPECT_EQ(Pixel(c, 10, 10), TColor(0x00C0C0));
    dot.Draw(&c, 10, 10, true);
    EXPECT_TRUE(Marked(c, clBlack).empty());
}

TEST(TImageCanvas, WideXorOutlineTouchesEachPixelOnce) {
    TImageCanvas c(60, 60);
    c.Clear(kBack);
    c.Pen = TPen{clWhite, 3, psSolid, pmXor};
    std::vector<TPoint> frame{{10, 10}, {40, 10}, {40, 30}, {10, 30}, {10, 10}};
    c.Polyline(frame);
    auto marked = Marked(c, kBack);
    EXPECT_GT(marked.size(), 4u * 60u);
    // A 3-pixel pen turning corners overlaps itself. Any pixel flipped twice would return to kBack
    // and leave a hole, so each one must be flipped exactly once.
    for (auto [x, y] : marked) EXPECT_EQ(Pixel(c, x, y), kBack ^ clWhite) << x << "," << y; // no double XOR
    // (9, 20) and (11, 20) lie either side of the left edge at x 10, so the wide pen covers
    // columns 9..11.
    EXPECT_TRUE(marked.count({10, 10}) && marked.count({40, 30}) && marked.count({9, 20}) && marked.count({11, 20}));
    EXPECT_FALSE(marked.count({20, 20}));
    c.Polyline(frame);
    EXPECT_TRUE(Marked(c, kBack).empty());
}

TEST(TImageCanvas, FarAwayCoordinatesAreClippedQuickly) {
    TImageCanvas c(50, 50);
    c.Clear(clWhite);
    c.Pen.Color = clBlack;
    c.MoveTo(INT_MIN, INT_MIN);
    c.LineTo(INT_MAX, INT_MAX);
    EXPECT_EQ(Pixel(c, 10, 10), clBlack);
    // The line is clipped on its exact slope, so it still passes through (10, 10) and misses (10,
    // 11).
    EXPECT_EQ(Pixel(c, 10, 11), clWhite);
    c.MoveTo(25, -2000000000);
    c.LineTo(25, 2000000000);
    EXPECT_EQ(Pixel(c, 25, 0), clBlack);
    EXPECT_EQ(Pixel(c, 25, 49), clBlack);
    c.Pen.Width = 4;
    c.MoveTo(-2000000000, 40);
    c.LineTo(2000000000, 40);
    EXPECT_EQ(Pixel(c, 0, 40), clBlack);
    c.Clear(clWhite);
    c.MoveTo(-100, -100); // entirely outside
    c.LineTo(-10, 2000000000);
    // Both outlines lie entirely outside the 50 x 50 image, so nothing is drawn.
    c.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    c.DrawFocusRect(Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    EXPECT_TRUE(Marked(c, clWhite).empty());
}

TEST(TImageCanvas, FocusRectangleIsDottedAndErasesItself) {
    TImageCanvas c(40, 40);
    Scribble(c, 9);
    QImage before = c.Image().copy();
    c.DrawFocusRect(Rect(5, 6, 20, 16));
    int changed = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (c.Image().pixel(x, y) != before.pixel(x, y)) {
                ++changed;
                EXPECT_EQ(c.Image().pixel(x, y) & 0xFFFFFF, ~before.pixel(x, y) & 0xFFFFFF);
                // Right and bottom are exclusive, so the outline is columns 5 and 19 and rows 6
                // and 15. Only pixels with x + y even are inverted.
                EXPECT_TRUE(x == 5 || x == 19 || y == 6 || y == 15) << x << "," << y;
                EXPECT_EQ((x + y) % 2, 0);
            }
    // The outline has 2 x 15 pixels in the top and bottom rows and 2 x 8 in the side columns (rows
    // 7..14), 46 in all. Half of them, 23, change.
    EXPECT_EQ(changed, (2 * 15 + 2 * 8) / 2);
    c.DrawFocusRect(Rect(5, 6, 20, 16));
    EXPECT_EQ(c.Image(), before);
}

TEST(TImageCanvas, PenStylesRectanglesAndFills) {
    TImageCanvas c(40, 20);
    c.Clear(clWhite);
    c.Pen = TPen{clBlack, 1, psDot, pmCopy};
    c.MoveTo(0, 0);
    c.LineTo(12, 0);
    std::string row;
    for (int x = 0; x < 13; ++x) row += Pixel(c, x, 0) == clBlack ? '#' : '.';
    // The dot style is three pixels on and three off. x 12 is the end point and stays white.
    EXPECT_EQ(row, "###...###....");

    c.Clear(clWhite);
    c.Pen = TPen{clBlack, 1, psSolid, pmCopy};
    c.Brush = TBrush{clRed, bsSolid};
    c.Rectangle(2, 2, 7, 6); // outline 2..6 x 2..5, inside 3..5 x 3..4
    // The outline covers 5 x 4 = 20 pixels, and its 3 x 2 inside is filled red, so 20 pixels
    // change in all.
    EXPECT_EQ(Marked(c, clWhite).size(), 20u);
    EXPECT_EQ(Pixel(c, 2, 2), clBlack);
    EXPECT_EQ(Pixel(c, 6, 5), clBlack);
    EXPECT_EQ(Pixel(c, 4, 3), clRed);
    EXPECT_EQ(Pixel(c, 7, 6), clWhite);

    c.Clear(clWhite);
    c.Pen.Mode = pmXor; // FillRect copies whatever the pen mode
    c.Brush.Color = clBlue;
    c.FillRect(Rect(10, 10, 13, 12));
    // Rect(10, 10, 13, 12) covers 3 x 2 = 6 pixels.
    EXPECT_EQ(Marked(c, clWhite).size(), 6u);
    EXPECT_EQ(Pixel(c, 12, 11), clBlue);
    c.FillRect(Rect(13, 10, 10, 12)); // inverted: nothing
    c.Brush.Style = bsClear;
    c.FillRect(Rect(0, 0, 40, 20));
    // Neither the inverted rectangle nor the bsClear brush adds a pixel.
    EXPECT_EQ(Marked(c, clWhite).size(), 6u);

    c.Clear(clWhite);
    c.Pen = TPen{clBlack, 1, psSolid, pmCopy};
    c.Brush = TBrush{clBlack, bsSolid};
    c.Ellipse(19, 9, 21, 11); // the 2 x 2 dot of a dotted grid line
    auto dot = Marked(c, clWhite);
    EXPECT_FALSE(dot.empty());
    for (auto [x, y] : dot) {
        EXPECT_GE(x, 19);
        EXPECT_LE(x, 20);
        EXPECT_GE(y, 9);
        EXPECT_LE(y, 10);
    }
}

TEST(TImageCanvas, TextIsDrawnInsideItsExtentAndClipped) {
    TImageCanvas c(200, 60);
    c.Clear(clWhite);
    c.Font.Name = "Liberation Sans";
    // A negative height asks for 14-pixel characters, so the extent below must be at least 14
    // high.
    c.Font.Height = -14;
    c.Font.Color = clBlack;
    c.Brush.Style = bsClear;
    TSize size = c.TextExtent("123.5");
    EXPECT_GT(size.cx, 20);
    EXPECT_GE(size.cy, 14);
    c.TextOut(10, 5, "123.5");
    auto marked = Marked(c, clWhite);
    ASSERT_FALSE(marked.empty());
    for (auto [x, y] : marked) {
        EXPECT_GE(x, 10);
        EXPECT_LT(x, 10 + size.cx + 2);
        EXPECT_GE(y, 5);
        EXPECT_LT(y, 5 + size.cy);
    }
    // TextRect fills its rectangle with the brush and clips the text to it.
    c.Clear(clWhite);
    c.Brush = TBrush{clYellow, bsSolid};
    // The seven digits are wider than the 10 x 7 rectangle, so the text is clipped there.
    c.TextRect(Rect(10, 5, 20, 12), 10, 5, "8888888");
    for (auto [x, y] : Marked(c, clWhite)) {
        EXPECT_TRUE(x >= 10 && x < 20 && y >= 5 && y < 12) << x << "," << y;
    }
    EXPECT_NE(Pixel(c, 19, 11), clWhite); // the whole rectangle is filled
    // A positive height is the whole line.
    c.Font.Height = 10;
    EXPECT_LE(c.TextHeight("0"), 11);
}

TEST(TImageCanvas, TurnedTextRunsUpwardsFromItsReferencePoint) {
    TImageCanvas c(120, 120);
    c.Clear(clWhite);
    c.Font.Name = "Liberation Sans";
    c.Font.Height = 12;
    c.Font.Color = clBlack;
    // 900 turns the text a quarter turn, as the checks below show.
    c.Font.Orientation = 900;
    c.Brush.Style = bsClear;
    TSize size = c.TextExtent("1234.5"); // measured along the baseline
    ASSERT_GT(size.cx, size.cy);
    c.TextOut(40, 100, "1234.5");
    auto marked = Marked(c, clWhite);
    ASSERT_FALSE(marked.empty());
    int top = INT_MAX, bottom = INT_MIN;
    for (auto [x, y] : marked) {
        // Turned a quarter left about (40, 100): the line box lies right of x 40 and above y 100.
        EXPECT_GE(x, 39);
        EXPECT_LE(x, 40 + size.cy + 1);
        EXPECT_GE(y, 100 - size.cx - 2);
        EXPECT_LE(y, 100 + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    EXPECT_GT(bottom - top, size.cy); // taller than wide: it runs upwards

    // A solid brush fills the turned box.
    c.Clear(clWhite);
    c.Brush = TBrush{clYellow, bsSolid};
    c.TextOut(40, 100, "1234.5");
    // The turned box covers x 40..40 + cy - 1 and y 100 - cx..99. Its top-right pixel and (40, 99)
    // are filled, while x 39 and y 100 fall outside it.
    EXPECT_EQ(Pixel(c, 40 + size.cy - 1, 100 - size.cx), clYellow);
    EXPECT_EQ(Pixel(c, 40, 99), clYellow);
    EXPECT_EQ(Pixel(c, 39, 99), clWhite);
    EXPECT_EQ(Pixel(c, 40, 100), clWhite);
}

TEST(TImageCanvas, BitmapsCopyAndInvert) {
    TImageCanvas c(20, 10);
    c.Clear(kBack);
    auto bitmap = c.CreateBitmap();
    bitmap->SetSize(5, 5);
    TCanvas* b = bitmap->Canvas();
    b->Brush = TBrush{clBlack, bsSolid};
    b->FillRect(Rect(0, 0, 5, 5));
    b->SetPixel(2, 2, clWhite);
    // cmSrcInvert XORs the bitmap onto the canvas. Black pixels leave kBack as it was, and the
    // white pixel at (2, 2) lands at (5, 5).
    c.CopyMode = cmSrcInvert;
    c.Draw(3, 3, *bitmap);
    EXPECT_EQ(Marked(c, kBack), (std::set<std::pair<int, int>>{{5, 5}}));
    EXPECT_EQ(Pixel(c, 5, 5), kBack ^ clWhite);
    c.Draw(3, 3, *bitmap);
    EXPECT_TRUE(Marked(c, kBack).empty());
    c.CopyMode = cmSrcCopy;
    c.Draw(18, 8, *bitmap); // partly outside
    // At (18, 8) only a 2 x 2 corner of the 5 x 5 bitmap lies on the 20 x 10 canvas, and cmSrcCopy
    // writes those 4 pixels.
    EXPECT_EQ(Marked(c, kBack).size(), 4u);

    TImageCanvas small(2, 2);
    small.Clear(clRed);
    c.Clear(kBack);
    c.CopyRect(Rect(0, 0, 4, 4), small, Rect(0, 0, 2, 2)); // stretched
    // The 2 x 2 source is stretched over 0..3. (4, 4) lies outside the destination and keeps the
    // background.
    EXPECT_EQ(Pixel(c, 3, 3), clRed);
    EXPECT_EQ(Pixel(c, 4, 4), kBack);
    c.CopyRect(Rect(10, 0, 12, 2), c, Rect(0, 0, 2, 2)); // onto itself
    EXPECT_EQ(Pixel(c, 11, 1), clRed);
}

TEST(TImageCanvas, ProgressBarInvertsItsNumber) {
    TQProgressBar bar;
    TImageCanvas* c = AttachCanvas<TImageCanvas>(bar, 200, 20);
    // Position 50 fills columns 0..99 of the 200-pixel bar, as the pixel checks show.
    bar.SetPosition(50);
    bar.SetClrBackground(clSilver);
    bar.Font.Name = "Liberation Sans";
    bar.Font.Height = -12;
    bar.Paint();
    EXPECT_EQ(Pixel(*c, 0, 0), clBlue);
    EXPECT_EQ(Pixel(*c, 99, 19), clBlue);
    EXPECT_EQ(Pixel(*c, 100, 0), clSilver);
    EXPECT_EQ(Pixel(*c, 199, 19), clSilver);
    // The number lies across the border of the two parts, inverted on each.
    int onBar = 0, onBack = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 80; x < 120; ++x) {
            TColor p = Pixel(*c, x, y);
            onBar += p == (clBlue ^ clWhite);
            onBack += p == (clSilver ^ clWhite);
            // The number appears as background XOR white on each part, and only these four colours
            // may appear in columns 80..119.
            EXPECT_TRUE(p == clBlue || p == clSilver || p == (clBlue ^ clWhite) || p == (clSilver ^ clWhite));
        }
    EXPECT_GT(onBar, 5);
    EXPECT_GT(onBack, 5);
}

TEST(TImageCanvas, MillionPointsFillEveryColumn) {
    const int width = 1920, height = 1080;
    TMarkersBox box(5);
    TImageCanvas* c = AttachCanvas<TImageCanvas>(box, width, height);
    c->Clear(clWhite);
    std::vector<double> levels(1000000);
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0, 0.3);
    // The level falls from -5 to -25 across the million points, with noise of standard deviation
    // 0.3 added to each.
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = -5 - 0.00002 * double(i) + noise(rng);
    TLevelArrayPoints trace(levels, 0, 0.0001);
    box.SetValueRect(Rect(0, -40000, 1000000, 0)); // levels 0 .. -40 dB, base -40000
    box.SetBorderRect(Rect(0, -40000, 1000000, 0));
    DrawRefTrace(&trace, clBlack, 0, &box, 10000, 1000, 0);
    const QImage& image = c->Image();
    for (int x = 0; x < width; ++x) {
        int drawn = 0;
        for (int y = 0; y < height; ++y) drawn += image.pixel(x, y) == qRgb(0, 0, 0);
        // A million points on 1920 columns is about 521 points per column, and every column must
        // still get at least one black pixel.
        ASSERT_GT(drawn, 0) << x;
    }
}
