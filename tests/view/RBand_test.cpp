/*
 * Tests for the rubber band and its percentage-reporting box, run on a recording canvas. A press
 * arms the band, each move erases the previous XOR focus rectangle and draws the new one, and the
 * release erases it and reports the drag once through OnRubberBand. The fixture's canvas size sets
 * the clamping bounds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "view/RBand.h"
#include "view/RBandBox.h"
#include "view/RecordingCanvas.h"

namespace {
// Each report is stored as its four callback arguments in order: start X, end X, start Y, end Y.
struct TBandFixture {
    TPaintControl surface;
    TRecordingCanvas* canvas;
    TRubberBand band{&surface, nullptr};
    std::vector<std::vector<int>> reports;
    // The 200 x 100 canvas is the area the band clamps to; ClampsToTheSurface depends on these
    // numbers.
    TBandFixture() : canvas(AttachCanvas<TRecordingCanvas>(surface, 200, 100)) {
        band.OnRubberBand = [this](int a, int b, int c, int d) { reports.push_back({a, b, c, d}); };
    }
    // Only FocusRect calls count, so the list is the sequence of XOR draws and erases.
    std::vector<TRect> Rects() const {
        std::vector<TRect> out;
        for (const TCanvasCall& c : canvas->Of(TCanvasOp::FocusRect)) out.push_back(c.Rect);
        return out;
    }
};
} // namespace

TEST(TRubberBand, DragDrawsErasesAndReports) {
    TBandFixture f;
    f.band.MouseDown(mbLeft, ssLeft | ssCtrl, 50, 40); // modifiers are not looked at
    EXPECT_TRUE(f.band.Active);
    EXPECT_TRUE(f.Rects().empty()); // nothing drawn on the press
    f.band.MouseMove(ssLeft, 80, 60);
    f.band.MouseMove(ssLeft, 20, 10); // dragged up and left: corners ordered for drawing
    f.band.MouseUp(mbLeft, 0, 20, 10);
    // Trace: the first move erases the zero-size band at the press and draws to (80,60); the
    // second erases that and draws (20,10)-(50,40); the release at the same point erases it once
    // more.
    EXPECT_EQ(f.Rects(), (std::vector<TRect>{Rect(50, 40, 50, 40), Rect(50, 40, 80, 60), Rect(50, 40, 80, 60),
                                             Rect(20, 10, 50, 40), Rect(20, 10, 50, 40)}));
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0], (std::vector<int>{50, 20, 40, 10})); // not ordered: the panel reads the direction
    EXPECT_FALSE(f.band.Active);
    f.canvas->Clear();
    // XorRedraw repeats the last band even after the release.
    f.band.XorRedraw();
    EXPECT_EQ(f.Rects(), std::vector<TRect>{Rect(20, 10, 50, 40)});
}

TEST(TRubberBand, PressAndReleaseWithoutMoveReportsZeroSize) {
    TBandFixture f;
    f.band.MouseDown(mbLeft, ssLeft, 30, 30);
    f.band.MouseUp(mbLeft, 0, 30, 30);
    ASSERT_EQ(f.reports.size(), 1u);
    // A press with no move still reports once, with start and end equal.
    EXPECT_EQ(f.reports[0], (std::vector<int>{30, 30, 30, 30}));
}

TEST(TRubberBand, ClampsToTheSurface) {
    TBandFixture f;
    f.band.MouseDown(mbLeft, ssLeft, 100, 50);
    f.band.MouseMove(ssLeft, 500, -20);
    f.band.MouseUp(mbLeft, 0, 500, -20);
    ASSERT_EQ(f.reports.size(), 1u);
    // x 500 is clamped to the width 200 and y -20 to 0.
    EXPECT_EQ(f.reports[0], (std::vector<int>{100, 200, 50, 0}));
}

TEST(TRubberBand, ReleaseAwayFromTheLastMoveErasesTheBandOnScreen) {
    TBandFixture f;
    f.band.MouseDown(mbLeft, ssLeft, 10, 10);
    f.band.MouseMove(ssLeft, 40, 40);
    f.canvas->Clear();
    f.band.MouseUp(mbLeft, 0, 45, 42);
    // The report takes the release point (45,42) even though the last band drawn ended at (40,40).
    EXPECT_EQ(f.Rects(), std::vector<TRect>{Rect(10, 10, 40, 40)}); // the one drawn last, once more
    EXPECT_EQ(f.reports[0], (std::vector<int>{10, 45, 10, 42}));
}

TEST(TRubberBand, NestedRectanglesAndIgnoredInput) {
    TBandFixture f;
    f.band.BandWidth = 3;
    f.band.DrawRubberband(60, 50, 10, 20);
    // Each extra line of BandWidth is inset by one pixel on every side, with the corners given in
    // either order.
    EXPECT_EQ(f.Rects(), (std::vector<TRect>{Rect(10, 20, 60, 50), Rect(11, 21, 59, 49), Rect(12, 22, 58, 48)}));

    f.canvas->Clear();
    f.band.MouseDown(mbRight, ssRight, 10, 10); // no band for the right button
    f.band.MouseMove(ssRight, 50, 50);
    f.band.MouseUp(mbRight, 0, 50, 50);
    f.band.Enabled = false;
    f.band.MouseDown(mbLeft, ssLeft, 10, 10);
    f.band.MouseMove(ssLeft, 50, 50);
    f.band.MouseUp(mbLeft, 0, 50, 50);
    EXPECT_TRUE(f.Rects().empty());
    EXPECT_TRUE(f.reports.empty());

    TRubberBand copy(nullptr, nullptr);
    // Assign copies the settings and the Control pointer from the source band.
    copy.Assign(f.band);
    EXPECT_EQ(copy.BandWidth, 3);
    EXPECT_FALSE(copy.Enabled);
    EXPECT_EQ(copy.Control, &f.surface);
}

TEST(TRubberBandBox, ReportsPercentages) {
    TRubberBandBox box;
    TRecordingCanvas* canvas = AttachCanvas<TRecordingCanvas>(box, 300, 200);
    std::vector<int> report;
    int presses = 0, clicks = 0;
    box.OnRubberBand = [&](int a, int b, int c2, int d) { report = {a, b, c2, d}; };
    box.OnMouseDown = [&](TPaintControl*, TMouseButton, TShiftState, int, int) { ++presses; };
    box.OnDblClick = [&](TPaintControl*) { ++clicks; };
    box.MouseDown(mbLeft, ssLeft, 30, 20);
    EXPECT_TRUE(box.MouseCapture);
    box.MouseMove(ssLeft, 299, 250);
    box.MouseUp(mbLeft, 0, 299, 250);
    EXPECT_FALSE(box.MouseCapture);
    // Trace on 300 x 200: x 30 gives 10 and y 20 gives 10; y 250 is clamped to 200, giving 100; x
    // 299 x 100 / 300 truncates to 99.
    EXPECT_EQ(report, (std::vector<int>{10, 99, 10, 100}));
    EXPECT_EQ(presses, 1);                              // the box's own mouse event fires too
    EXPECT_EQ(canvas->Count(TCanvasOp::FocusRect), 3u); // drawn, erased on the move, erased on release
    box.DblClick();
    EXPECT_EQ(clicks, 1);

    TRubberBandBox empty; // no client area: no percentages
    report.clear();
    empty.OnRubberBand = [&](int a, int b, int c2, int d) { report = {a, b, c2, d}; };
    empty.MouseDown(mbLeft, ssLeft, 0, 0);
    empty.MouseUp(mbLeft, 0, 0, 0);
    // Without a client area the box reports nothing, so no percentages come from dividing by zero.
    EXPECT_TRUE(report.empty());
}
