/*
 * Tests TGridLines and TGrid by painting onto a TRecordingCanvas and reading back the recorded
 * calls instead of pixels. Columns and Rows collect the fixed coordinate of each recorded Line,
 * and also fail the test if a line is not purely vertical or horizontal. The cases cover where
 * lines go under equal division or a fixed interval, how dashed and dotted pens are built from
 * short solid strokes and small ellipses, how many decimals a label gets and how it is rounded,
 * where labels land, and TGrid drawing both line sets before their labels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/Grid.h"
#include "view/RecordingCanvas.h"

namespace {
// Returns the x of every recorded Line in drawing order; a slanted line still adds its start x
// after its EXPECT fails.
std::vector<int> Columns(const TRecordingCanvas& c) {
    std::vector<int> xs;
    for (const TCanvasCall& l : c.Of(TCanvasOp::Line)) {
        EXPECT_EQ(l.From.x, l.To.x);
        xs.push_back(l.From.x);
    }
    return xs;
}
std::vector<int> Rows(const TRecordingCanvas& c) {
    std::vector<int> ys;
    for (const TCanvasCall& l : c.Of(TCanvasOp::Line)) {
        EXPECT_EQ(l.From.y, l.To.y);
        ys.push_back(l.From.y);
    }
    return ys;
}
} // namespace

TEST(TGridLines, DividedLinesAndBorder) {
    // A grid as made: nine solid black lines of one pixel between the edges, no border.
    TRecordingCanvas c(500, 300);
    TGridLines g;
    g.PaintVertical(&c, Rect(0, 0, 500, 300), 0, true);
    // The default of ten divisions gives a spacing of 500 / 10 = 50, and neither edge gets a line.
    EXPECT_EQ(Columns(c), (std::vector<int>{50, 100, 150, 200, 250, 300, 350, 400, 450}));
    auto lines = c.Of(TCanvasOp::Line);
    EXPECT_EQ(lines[0].From.y, 0);
    EXPECT_EQ(lines[0].To.y, 300);
    for (const TCanvasCall& l : lines) EXPECT_EQ(l.Pen, (TPen{clBlack, 1, psSolid, pmCopy}));
    EXPECT_EQ(c.Pen, TPen{}); // restored with savePen

    c.Clear();
    g.DrawBorder = true;
    g.LinesCount = 2;
    g.Pen.Color = clRed;
    g.PaintHorizontal(&c, Rect(0, 0, 500, 300), 0, false);
    // With DrawBorder the two edges come first: row 0 and row 299, the last row inside a 300-high
    // rectangle. Then LinesCount 2 divides 300 into three parts, giving 100 and 200.
    EXPECT_EQ(Rows(c), (std::vector<int>{0, 299, 100, 200}));
    // With savePen false, the grid pen stays on the canvas after painting.
    EXPECT_EQ(c.Pen.Color, clRed); // left in place without savePen
}

TEST(TGridLines, FixedIntervalRaisesZeroToOne) {
    TRecordingCanvas c(10, 10);
    TGridLines g;
    g.FixedInterval = true;
    g.Interval = 0;
    // With FixedInterval the stored Interval is the result, and an interval of 0 is raised to 1
    // and written back.
    EXPECT_EQ(g.CalculateInterval(100), 1.0);
    EXPECT_EQ(g.Interval, 1);
    g.Interval = 4;
    g.PaintVertical(&c, Rect(0, 0, 10, 10), 1, true);
    // Interval 4 starting from 1 across a width of 10 gives columns 1, 5 and 9.
    EXPECT_EQ(Columns(c), (std::vector<int>{1, 5, 9}));
    g.Interval = -3;
    c.Clear();
    g.PaintHorizontal(&c, Rect(0, 0, 10, 3), 0, true);
    // A negative interval is also stored as 1. Rows run from 0 to 3, which includes the bottom
    // edge at 3.
    EXPECT_EQ(Rows(c), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(g.Interval, 1);
}

TEST(TGridLines, DashedAndDottedLinesAreEmulated) {
    TRecordingCanvas c(500, 500);
    TGridLines g;
    g.Pen.Style = psDash;
    g.MarksCount = 4;
    g.MarksSize = 3;
    g.DrawVertLine(&c, 7, 0, 100); // step 20, first at 20 - 1
    auto lines = c.Of(TCanvasOp::Line);
    ASSERT_EQ(lines.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        // Each dash is MarksSize 3 long and starts one pixel before a multiple of the step:
        // 19..22, then 39..42, and so on. It is drawn with a solid pen, because the dash is built
        // from separate strokes.
        EXPECT_EQ(lines[size_t(k)].From, (TPoint{7, 19 + 20 * k}));
        EXPECT_EQ(lines[size_t(k)].To, (TPoint{7, 22 + 20 * k}));
        EXPECT_EQ(lines[size_t(k)].Pen.Style, psSolid);
    }
    c.Clear();
    g.Pen.Style = psDot;
    g.DrawHorLine(&c, 0, 50, 9); // step 10
    auto dots = c.Of(TCanvasOp::Ellipse);
    ASSERT_EQ(dots.size(), 4u);
    // Over length 50 the dots fall at 10, 20, 30 and 40. Each is a 2 x 2 ellipse that ends at its
    // own position, so the fourth one covers 38..40.
    EXPECT_EQ(dots[0].Rect, Rect(8, 8, 10, 10));
    EXPECT_EQ(dots[3].Rect, Rect(38, 8, 40, 10));
    // The whole grid of a panel: 9 dotted lines of 49 dots, or of 49 strokes two pixels long.
    c.Clear();
    TGridLines h;
    h.Pen.Style = psDot;
    h.PaintHorizontal(&c, Rect(0, 0, 500, 500), 0, true);
    EXPECT_EQ(c.Count(TCanvasOp::Ellipse), 9u * 49u);
    c.Clear();
    h.Pen.Style = psDash;
    h.PaintVertical(&c, Rect(0, 0, 500, 500), 0, true);
    lines = c.Of(TCanvasOp::Line);
    ASSERT_EQ(lines.size(), 9u * 49u);
    // With the default settings each dash is two pixels long.
    for (const TCanvasCall& l : lines) EXPECT_EQ(l.To.y - l.From.y, 2);
}

TEST(TGridLines, LabelDecimals) {
    struct {
        double step;
        int decimals;
    } cases[] = {{10, 0},  {5, 0},    {-7, 0},   {4.99, 1}, {2.5, 1},   {1, 1}, {0.5, 1},
                 {0.3, 2}, {0.25, 2}, {0.05, 2}, {0.02, 3}, {-0.02, 3}, {0, 0}, {1e-300, 18}};
    // Steps of 5 or more get no decimals. Each tenfold band below that adds one: 0.5 up to just
    // under 5 gets 1, and 0.05 up to just under 0.5 gets 2. The sign is ignored, zero gets 0, and
    // 1e-300 is capped at 18.
    for (auto& c : cases) EXPECT_EQ(TGridLines::LabelDecimals(c.step), c.decimals) << c.step;
}

TEST(TGridLines, LabelText) {
    EXPECT_EQ(TGridLines::FormatLabel(-30.5, 1), "-30.5");
    EXPECT_EQ(TGridLines::FormatLabel(2.25, 0), "2");
    EXPECT_EQ(TGridLines::FormatLabel(0.1 + 0.2, 17), "0.30000000000000000"); // 15 significant digits
    // Rounding -0.01 to one decimal gives zero with no minus sign.
    EXPECT_EQ(TGridLines::FormatLabel(-0.01, 1), "0.0");
    EXPECT_EQ(TGridLines::FormatLabel(1234567.891, 2), "1234567.89");
    // A value this large is shown in exponent form with 15 significant digits, not in fixed
    // notation.
    EXPECT_EQ(TGridLines::FormatLabel(1e20, 1), "1.00000000000000e+20");
    // Rounding can carry into a new digit: 9.96 becomes 10.0.
    EXPECT_EQ(TGridLines::FormatLabel(9.96, 1), "10.0");
    EXPECT_EQ(TGridLines::FormatLabel(-0.25, 1), "-0.3"); // half away from zero
    EXPECT_EQ(TGridLines::FormatLabel(0.0004, 2), "0.00");
    EXPECT_EQ(TGridLines::FormatLabel(0.006, 2), "0.01");
    EXPECT_EQ(TGridLines::FormatLabel(0, 3), "0.000");
    EXPECT_EQ(TGridLines::FormatLabel(123, 0), "123");
}

TEST(TGridLines, LabelsOfHorizontalAndVerticalLines) {
    TRecordingCanvas c(500, 300);
    c.Font.Name = "canvas font";
    TGridLines g;                                                   // divided in 10: a label every 30 rows of 300
    // Ten labels go from 27.5 to 57.5 in steps of 3. Label k sits at row 30k and reads -(27.5 +
    // 3k), so the labels of horizontal lines are negated.
    g.PaintHorizontalGradMarks(&c, 0, 300, 5, 27.5, 57.5, 0, true); // a step of 3: one decimal
    auto texts = c.Of(TCanvasOp::Text);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0].To, (TPoint{5, 0})); // the first label at the edge itself
    EXPECT_EQ(texts[0].Text, "-27.5");
    EXPECT_EQ(texts[1].To, (TPoint{5, 30}));
    EXPECT_EQ(texts[1].Text, "-30.5");
    EXPECT_TRUE(texts[1].Clipped);
    // The clip box is 30 wide, five characters of 6 pixels for "-30.5", and 13 high, as the
    // recording canvas measures them.
    EXPECT_EQ(texts[1].Rect, Rect(5, 30, 5 + 5 * 6, 30 + 13)); // measured with the grid's font
    EXPECT_EQ(texts[1].Font.Height, 10);
    EXPECT_EQ(texts[1].Font.Color, clBlack);
    EXPECT_EQ(c.Font.Name, "canvas font"); // restored

    c.Clear();
    // Values 100..200 in ten labels give a step of 10. Label k sits at x 50k on row 280.
    g.PaintVerticalGradMarks(&c, 0, 500, 280, 100, 200, 0, true); // step 10: no decimals
    texts = c.Of(TCanvasOp::Text);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[2].To, (TPoint{100, 280}));
    EXPECT_EQ(texts[2].Text, "120"); // never negated
}

TEST(TGrid, PaintsLinesThenLabels) {
    TRecordingCanvas c(500, 300);
    TGrid grid;
    // The x range 0..10 gives a step of 1, so vertical labels get one decimal. The y range -5..25
    // gives a step of 3, and its labels are negated, so they read 5.0, 2.0, and so on.
    grid.Paint(&c, Rect(0, 0, 500, 300), 0.0, 10.0, -5.0, 25.0, 0, 0);
    // 9 vertical lines, then 9 horizontal ones, then the labels.
    auto lines = c.Of(TCanvasOp::Line);
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0].From.x, 50);
    EXPECT_EQ(lines[9].From.y, 30);
    auto texts = c.Of(TCanvasOp::Text);
    ASSERT_EQ(texts.size(), 20u);
    EXPECT_EQ(texts[0].To, (TPoint{0, 280})); // 300 - (2 x 30) div 3
    EXPECT_EQ(texts[1].Text, "1.0");
    EXPECT_EQ(texts[10].To, (TPoint{5, 0}));
    EXPECT_EQ(texts[10].Text, "5.0");
    EXPECT_EQ(texts[11].Text, "2.0");

    TGrid hidden;
    hidden.HorLines.Visible = hidden.VertLines.Visible = false;
    c.Clear();
    hidden.Paint(&c, Rect(0, 0, 500, 300), 0.0, 10.0, 0.0, 25.0, 0, 0);
    // With both line sets hidden, neither lines nor labels are drawn.
    EXPECT_TRUE(c.Calls.empty());

    TGrid copy;
    grid.VertLines.Pen.Color = clRed;
    grid.HorLines.LinesCount = 3;
    // Assign carries over the pen and the line count of each line set.
    copy.Assign(grid);
    EXPECT_EQ(copy.VertLines.Pen.Color, clRed);
    EXPECT_EQ(copy.HorLines.LinesCount, 3);
}

TEST(TGridLines, BadLineCountsEndTheLabels) {
    TRecordingCanvas c(500, 300);
    TGridLines g;
    g.LinesCount = -3;
    // A negative LinesCount draws no lines and at most one label.
    g.PaintHorizontalGradMarks(&c, 0, 300, 5, 0, 100, 0, true);
    g.LinesCount = -1;
    g.PaintHorizontalGradMarks(&c, 0, 300, 5, 0, 100, 0, true);
    g.PaintVertical(&c, Rect(0, 0, 500, 300), 0, true);
    EXPECT_LE(c.Count(TCanvasOp::Text), 1u);
    EXPECT_EQ(c.Count(TCanvasOp::Line), 0u);
    g.LinesCount = 9;
    // An empty range from 10 to 10 also gives at most one label.
    g.PaintHorizontalGradMarks(&c, 10, 10, 5, 0, 100, 0, true);
    EXPECT_LE(c.Count(TCanvasOp::Text), 1u);
}
