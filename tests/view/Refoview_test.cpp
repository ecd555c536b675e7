// The whole-trace thumbnail: column strokes against the points they stand for, the view frame,
// the marker lines, the grid and the event glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "app/base/Ref.h"
#include "support/SorFixtures.h"
#include "view/RecordingCanvas.h"
#include "view/Refdraw.h"
#include "view/Refoview.h"

namespace {

struct TThumb {
    TRecordingCanvas canvas{200, 100};
    TRefOverview view;
    TRef ref;
    explicit TThumb(int32_t points, int width = 200, int height = 100) : canvas(width, height) {
        sorfix::FillPoints(*ref.SorData, points);
        ref.SorData->ResetLevels();
        ref.Color = 0x00AA11;
        view.SetCanvas(&canvas, Rect(0, 0, width, height));
    }
    const TSorData& Data() const { return *ref.SorData; }
    // The trace's own window: start .. end distance, lowest level .. shift.
    TRect OwnWindow() const {
        return Rect(TruncToInt32(Data().GetStartDistance() * 10000), TruncToInt32(Data().GetMinLevel() * 1000),
                    TruncToInt32(Data().GetEndDistance() * 10000), TruncToInt32(Data().GetShift() * 1000));
    }
};

// The strokes as the rule reads: for each column from the first point's on, the lowest and the
// highest level of the points that reach it, in trace order; a column reaching none draws to
// the next point. Compared with the recorded lines.
void CheckStrokes(TThumb& t, const TRect& window, double offsetY, double positionScale = 10000) {
    const TSorData& s = t.Data();
    auto X = [&](int32_t i) { return t.view.PosToX(TruncToInt32(positionScale * s.PointToDistance(i))); };
    const double base = double(window.Top) + window.Bottom + offsetY;
    auto Y = [&](int32_t i) { return t.view.ValToY(TruncToInt32(base - 1000 * s.GetLevel(i))); };
    int32_t cursor = std::max(0, TruncToInt32(s.DistanceToPoint(window.Left / positionScale)));
    const int32_t end = std::min(TruncToInt32(s.DistanceToPoint(window.Right / positionScale)), s.GetPointCount());
    std::vector<TPoint> expected;
    for (int c = std::max(X(cursor), -1); c < t.view.Rect.Right && cursor < end; ++c) {
        int32_t lo = cursor, hi = cursor, j = cursor;
        for (; j < end && X(j) <= c; ++j) {
            if (s.GetLevel(j) < s.GetLevel(lo)) lo = j;
            if (s.GetLevel(j) > s.GetLevel(hi)) hi = j;
        }
        expected.push_back({c, Y(std::min(lo, hi))});
        expected.push_back({c, Y(std::max(lo, hi))});
        cursor = j;
    }
    ASSERT_GT(expected.size(), 20u);
    std::vector<TPoint> drawn;
    for (const TCanvasCall& c : t.canvas.Of(TCanvasOp::Line))
        if (c.Pen.Mode == pmCopy) drawn.push_back(c.To);
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t k = 0; k < drawn.size(); ++k) ASSERT_EQ(drawn[k], expected[k]) << "stroke end " << k;
}

} // namespace

TEST(TRefOverview, DenseTraceOneStrokePerColumn) {
    TThumb t(5000);
    t.view.DrawTrace(&t.ref, nullptr, nullptr, 10000, 1000, 0, true, true, true);
    EXPECT_FALSE(t.view.LinearMode);
    CheckStrokes(t, t.OwnWindow(), 0);
    // It rises from the bottom edge at the first column, in the trace's colour, on a filled rectangle.
    ASSERT_EQ(t.canvas.Calls[0].Op, TCanvasOp::FillRect);
    EXPECT_EQ(t.canvas.Calls[1].Op, TCanvasOp::MoveTo);
    EXPECT_EQ(t.canvas.Calls[1].To.y, 100);
    EXPECT_EQ(t.canvas.Of(TCanvasOp::Line)[0].Pen.Color, 0x00AA11u);
    // 200 columns, two segments each.
    EXPECT_EQ(t.canvas.Count(TCanvasOp::Line), 400u);
    // The pen and the brush are back.
    EXPECT_EQ(t.canvas.Pen, TPen{});
}

TEST(TRefOverview, SparseTraceAndAValueWindow) {
    TThumb t(60);
    t.ref.OffsetY = 1500;
    TRect window = t.OwnWindow();
    window.Top -= 2000;
    t.view.DrawTrace(&t.ref, &window, nullptr, 10000, 1000, 0, false, true, false);
    CheckStrokes(t, window, 1500);
    EXPECT_EQ(t.canvas.Count(TCanvasOp::FillRect), 0u);
    EXPECT_EQ(t.canvas.Of(TCanvasOp::Line)[0].Pen.Color, clBlack);
}

// A trace that does not promise ascending positions (an empty second segment with a negative
// spacing): the points are walked one by one, to the same strokes.
TEST(TRefOverview, WalkWithoutAscendingPositions) {
    TThumb t(5000);
    TSorBlockFixedParameters& fx = *t.ref.SorData->FxdParams;
    const int32_t ds = fx.DS[0], n = fx.NPPW[0];
    fx.SetTPW(2);
    fx.DS[0] = ds;
    fx.NPPW[0] = n;
    fx.PWU[0] = 1000;
    fx.DS[1] = -5;
    fx.NPPW[1] = 0;
    ASSERT_FALSE(TSorTracePoints(t.ref.SorData).DistancesAscending());
    t.view.DrawTrace(&t.ref, nullptr, nullptr, 10000, 1000, 0, true, false, false);
    CheckStrokes(t, t.OwnWindow(), 0);
}

// Segments that claim two billion points more than the data holds, walked one by one (an empty
// last segment with a negative spacing): the walk ends with the points there are.
TEST(TRefOverview, WalkEndsWithTheData) {
    TThumb t(5000);
    TSorBlockFixedParameters& fx = *t.ref.SorData->FxdParams;
    const int32_t ds = fx.DS[0], n = fx.NPPW[0];
    fx.SetTPW(3);
    fx.PWU = {1000, 1000, 1000};
    fx.DS = {ds, ds, -5};
    fx.NPPW = {n, INT32_MAX - n, 0};
    ASSERT_FALSE(TSorTracePoints(t.ref.SorData).DistancesAscending());
    // A window twice as long as the data: strokes for the points there are, none beyond them.
    TRect window = t.OwnWindow();
    window.Right = TruncToInt32(t.Data().PointToDistance(2 * n) * 10000);
    t.view.DrawTrace(&t.ref, &window, nullptr, 10000, 1000, 0, true, false, false);
    CheckStrokes(t, window, 0);
    const int lastColumn = t.view.PosToX(TruncToInt32(10000 * t.Data().PointToDistance(n - 1)));
    for (const TCanvasCall& c : t.canvas.Of(TCanvasOp::Line)) EXPECT_LE(c.To.x, lastColumn);
    // The whole range the segments claim: every point in the first columns, and done.
    t.canvas.Calls.clear();
    t.view.DrawTrace(&t.ref, nullptr, nullptr, 10000, 1000, 0, true, false, false);
    EXPECT_GT(t.canvas.Count(TCanvasOp::Line), 0u);
    EXPECT_LE(t.canvas.Count(TCanvasOp::Line), 4u);
}

TEST(TRefOverview, NothingForAnEmptyTraceOrWindow) {
    TThumb t(100);
    TRef empty;
    t.view.ScaleX = 7;
    t.view.DrawTrace(&empty, nullptr, nullptr, 10000, 1000, 0, true, true, true);
    TRect flat = Rect(5, 5, 5, 10);
    t.view.DrawTrace(&t.ref, &flat, nullptr, 10000, 1000, 0, true, true, true);
    flat = Rect(5, 5, 10, 5);
    t.view.DrawTrace(&t.ref, &flat, nullptr, 10000, 1000, 0, true, true, true);
    t.view.DrawTrace(nullptr, nullptr, nullptr, 10000, 1000, 0, true, true, true);
    EXPECT_EQ(t.canvas.Calls.size(), 0u);
    EXPECT_EQ(t.view.ScaleX, 7);
}

TEST(TRefOverview, FrameAndMarkers) {
    TThumb t(5000);
    const TRect window = t.OwnWindow();
    const int32_t w = window.Right - window.Left, h = window.Bottom - window.Top;
    const TRect frame = Rect(window.Left + w / 4, window.Top + h / 4, window.Left + w / 2, window.Top + h / 2);
    t.view.DrawTrace(&t.ref, &window, &frame, 10000, 1000, 0, true, true, true);
    auto focus = t.canvas.Of(TCanvasOp::FocusRect);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].Rect, Rect(50, 25, 100, 50));
    EXPECT_EQ(t.view.Marker1X, -1);

    // Moving the frame removes the old one first.
    t.canvas.Clear();
    t.view.DrawViewFrame(true, window);
    focus = t.canvas.Of(TCanvasOp::FocusRect);
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0].Rect, Rect(50, 25, 100, 50));
    EXPECT_EQ(focus[1].Rect, Rect(0, 0, 200, 100));

    // Marker lines: NOT-XOR dotted, drawn once; the same positions again draw nothing.
    t.canvas.Clear();
    const int32_t p1 = window.Left + w / 10, p2 = window.Left + w / 2;
    t.view.DrawMarkers(p1, p2, true);
    auto lines = t.canvas.Of(TCanvasOp::Line);
    ASSERT_EQ(lines.size(), 4u); // two removals off the rectangle (column -1), two new lines
    EXPECT_EQ(lines[0].From.x, -1);
    EXPECT_EQ(lines[1].From.x, 20);
    EXPECT_EQ(lines[1].Pen.Mode, pmNotXor);
    EXPECT_EQ(lines[1].Pen.Style, psDot);
    EXPECT_EQ(lines[1].From.y, 0);
    EXPECT_EQ(lines[1].To.y, 100);
    EXPECT_EQ(lines[3].From.x, 100);
    EXPECT_EQ(t.canvas.Pen, TPen{});
    t.canvas.Clear();
    t.view.DrawMarkers(p1, p2, true);
    EXPECT_EQ(t.canvas.Calls.size(), 0u);
    // Both in one column: the second line one pixel to the right.
    t.view.DrawMarkers(p2, p2, false);
    lines = t.canvas.Of(TCanvasOp::Line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].From.x, 20);  // marker 1 leaves 20 ...
    EXPECT_EQ(lines[1].From.x, 100); // ... for 100, where marker 2 was:
    EXPECT_EQ(lines[2].From.x, 100); // that one goes ...
    EXPECT_EQ(lines[3].From.x, 101); // ... one column to the right
}

TEST(TRefOverview, LinearView) {
    TThumb t(3000);
    t.ref.SorData->QZVParams->ZERO = 65535 / 2;
    t.view.DrawLinearTrace(&t.ref);
    EXPECT_TRUE(t.view.LinearMode);
    auto lines = t.canvas.Of(TCanvasOp::Line);
    ASSERT_EQ(lines.size(), 400u);
    const TSorData& s = t.Data();
    // The first column joins point 0's level from the left edge; the rows lie inside the picture.
    auto moves = t.canvas.Of(TCanvasOp::MoveTo);
    EXPECT_EQ(moves[0].To, (TPoint{0, TruncToInt32(100 - s.GetNormalizedLevel(0) * 100)}));
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].To.x, int(k / 2)); // column by column
    auto texts = t.canvas.Of(TCanvasOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, "127.97"); // 0.49999 x 4095 x 0.0625
    EXPECT_EQ(texts[0].To, (TPoint{10, 0}));

    // The frame and the markers wait for the next normal picture.
    t.canvas.Clear();
    t.view.DrawViewFrame(false, Rect(0, 0, 10, 10));
    t.view.DrawMarkers(1, 2, true);
    EXPECT_EQ(t.canvas.Calls.size(), 0u);
    t.view.DrawTrace(&t.ref, nullptr, nullptr, 10000, 1000, 0, true, false, true);
    EXPECT_FALSE(t.view.LinearMode);
}

TEST(TRefOverview, LinearViewStartsAtTheLeftEdgeForAnyStart) {
    TThumb a(3000), b(3000);
    b.ref.SorData->GenParams->UO = -20000; // a negative launch lead: starts 20000 time units later
    a.view.DrawLinearTrace(&a.ref);
    b.view.DrawLinearTrace(&b.ref);
    ASSERT_GT(b.Data().GetStartDistance(), 0.1);
    auto la = a.canvas.Of(TCanvasOp::Line), lb = b.canvas.Of(TCanvasOp::Line);
    ASSERT_EQ(la.size(), 400u);
    ASSERT_EQ(lb.size(), 400u);
    EXPECT_EQ(a.canvas.Of(TCanvasOp::MoveTo)[0].To, b.canvas.Of(TCanvasOp::MoveTo)[0].To);
    EXPECT_EQ(lb[0].To.x, 0);
    EXPECT_EQ(lb[399].To.x, 199);
    // The normal view likewise.
    a.canvas.Clear();
    b.canvas.Clear();
    a.view.DrawTrace(&a.ref, nullptr, nullptr, 10000, 1000, 0, true, false, false);
    b.view.DrawTrace(&b.ref, nullptr, nullptr, 10000, 1000, 0, true, false, false);
    EXPECT_EQ(a.canvas.Of(TCanvasOp::MoveTo)[0].To, b.canvas.Of(TCanvasOp::MoveTo)[0].To);
}

TEST(TRefOverview, DottedGrid) {
    TThumb t(100);
    t.view.DrawGrid(9, 9, clBlack);
    auto lines = t.canvas.Of(TCanvasOp::Line);
    ASSERT_EQ(lines.size(), 2u * 9 * 50); // 5 strokes a cell, 10 cells, 9 lines each way
    EXPECT_EQ(lines[0].From, (TPoint{0, 10}));
    EXPECT_EQ(lines[0].To, (TPoint{2, 10}));
    EXPECT_EQ(lines[1].From, (TPoint{4, 10}));
    EXPECT_EQ(lines[450].From, (TPoint{20, 0}));
    EXPECT_EQ(lines[451].From, (TPoint{20, 2}));
    EXPECT_EQ(t.canvas.Pen, TPen{});
}

TEST(TRefOverview, EventGlyphs) {
    TThumb t(5000);
    TSorData& s = *t.ref.SorData;
    const char* codes[] = {"1F9999", "1F9999", "0F9999", "1E9999", "0E9999", "1D9999"};
    for (int k = 0; k < 6; ++k) {
        auto* e = new TSorBlockKeyEvents1E;
        e->EPT = 5000 * 10 * k / 6;
        e->EC = codes[k];
        s.KeyEvents->Events->Add(e);
    }
    auto* section = new TSorBlockQZVEvents1E;
    section->ML[0] = 10000;
    section->ML[1] = 30000;
    s.QZVEvents->Events->Add(section);
    t.view.DrawTrace(&t.ref, nullptr, nullptr, 10000, 1000, 0, true, false, true);
    t.canvas.Clear();
    t.view.DrawEvents(&t.ref, true, true);
    auto polys = t.canvas.Of(TCanvasOp::Polyline);
    ASSERT_EQ(polys.size(), 5u + 2u); // key event 0 has no glyph
    const int b = 100 - 11;
    auto x = [&](int32_t time) { return t.view.PosToX(TruncToInt32(s.TimeToDistance(time) * 10000)); };
    const int x1 = x(s.KeyEvents->Events->GetItem(1)->EPT);
    EXPECT_EQ(
        polys[0].Points,
        (std::vector<TPoint>{{x1 - 1, b + 4}, {x1, b + 4}, {x1, b}, {x1 + 1, b}, {x1 + 1, b + 6}, {x1 + 4, b + 6}}));
    const int x2 = x(s.KeyEvents->Events->GetItem(2)->EPT);
    EXPECT_EQ(polys[1].Points, (std::vector<TPoint>{{x2 - 2, b + 2}, {x2, b + 2}, {x2, b + 5}, {x2 + 3, b + 5}}));
    const int x3 = x(s.KeyEvents->Events->GetItem(3)->EPT);
    EXPECT_EQ(polys[2].Points,
              (std::vector<TPoint>{{x3 - 2, b + 3}, {x3, b + 3}, {x3, b}, {x3 + 1, b}, {x3 + 1, b + 7}}));
    const int x4 = x(s.KeyEvents->Events->GetItem(4)->EPT);
    EXPECT_EQ(polys[3].Points, (std::vector<TPoint>{{x4 - 2, b + 3}, {x4, b + 3}, {x4, b + 7}}));
    EXPECT_EQ(polys[4].Points.size(), 5u); // 'D' like 'E'
    const int xb = x(10000), xe = x(30000);
    EXPECT_EQ(polys[5].Points, (std::vector<TPoint>{{xb, b}, {xb, b + 7}, {xb + 3, b + 7}}));
    EXPECT_EQ(polys[6].Points, (std::vector<TPoint>{{xe, b}, {xe, b + 7}, {xe - 3, b + 7}}));
    EXPECT_EQ(polys[0].Pen.Color, clBlack);
    // Only the kind asked for.
    t.canvas.Clear();
    t.view.DrawEvents(&t.ref, false, true);
    EXPECT_EQ(t.canvas.Count(TCanvasOp::Polyline), 2u);
}

TEST(TRefOverview, EventGlyphsFarOutsideTheWindow) {
    // A damaged trace puts its events at the ends of the time range; over a window of a few
    // positions their columns lie far beyond the thumbnail, and so do all their strokes.
    TThumb t(5000);
    TSorData& s = *t.ref.SorData;
    for (int32_t time : {INT32_MAX, INT32_MIN, INT32_MAX}) {
        auto* e = new TSorBlockKeyEvents1E;
        e->EPT = time;
        s.KeyEvents->Events->Add(e);
    }
    const TRect window = Rect(0, t.OwnWindow().Top, 2, t.OwnWindow().Bottom);
    t.view.DrawTrace(&t.ref, &window, nullptr, 10000, 1000, 0, true, false, true);
    t.canvas.Clear();
    t.view.DrawEvents(&t.ref, true, false);
    auto polys = t.canvas.Of(TCanvasOp::Polyline);
    ASSERT_EQ(polys.size(), 2u);
    for (const TPoint& p : polys[0].Points) EXPECT_LT(p.x, 0);
    for (const TPoint& p : polys[1].Points) EXPECT_GT(p.x, 200);
}
