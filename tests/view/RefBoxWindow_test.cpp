// The trace panel's window arithmetic: zoom, its limits, scrolling with the vertical follow,
// the rubber-band zoom and the view-area notifications.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <utility>

#include "PanelFixture.h"

namespace {

struct TZoomCase {
    TZoomMode mode;
    TZoomCommand cmd;
    int32_t min, max; // window after the zoom (window 20000..33000 of 0..100000 before)
};

class ZoomSteps : public ::testing::TestWithParam<TZoomCase> {};

} // namespace

TEST_P(ZoomSteps, EachModeAndStep) {
    const TZoomCase& c = GetParam();
    for (bool horizontal : {true, false}) {
        TTestPanel p;
        p.Ready(100000, 100000);
        p.ZoomMode = c.mode;
        p.Window(20000, 33000, 20000, 33000);
        if (horizontal)
            p.Zoom(c.cmd, zcNone);
        else
            p.Zoom(zcNone, c.cmd);
        int32_t lo = horizontal ? p.GetXBorderMin() : p.GetYBorderMin();
        int32_t hi = horizontal ? p.GetXBorderMax() : p.GetYBorderMax();
        EXPECT_EQ(lo, c.min) << (horizontal ? "X" : "Y");
        EXPECT_EQ(hi, c.max) << (horizontal ? "X" : "Y");
        // The other axis stays.
        EXPECT_EQ(horizontal ? p.GetYBorderMin() : p.GetXBorderMin(), 20000);
        EXPECT_EQ(horizontal ? p.GetYBorderMax() : p.GetXBorderMax(), 33000);
        EXPECT_EQ(p.viewAreaChanges, 1);
        EXPECT_EQ(p.repaints, 1);
    }
}

// Width 13000: in by 1.3 gives 10000, in by 5 gives 2600 (13000 div 500 x 100), out by 1.3
// gives 16900, out by 5 gives 65000 (kept inside the range).
INSTANTIATE_TEST_SUITE_P(
    TRefBoxZoom, ZoomSteps,
    ::testing::Values(TZoomCase{zmLeft, zcInSmall, 20000, 30000}, TZoomCase{zmCenter, zcInSmall, 21500, 31500},
                      TZoomCase{zmRight, zcInSmall, 23000, 33000}, TZoomCase{zmLeft, zcInLarge, 20000, 22600},
                      TZoomCase{zmCenter, zcInLarge, 25200, 27800}, TZoomCase{zmRight, zcInLarge, 30400, 33000},
                      TZoomCase{zmLeft, zcOutSmall, 20000, 36900}, TZoomCase{zmCenter, zcOutSmall, 18050, 34950},
                      TZoomCase{zmRight, zcOutSmall, 16100, 33000}, TZoomCase{zmLeft, zcOutLarge, 20000, 85000},
                      TZoomCase{zmCenter, zcOutLarge, 0, 65000}, TZoomCase{zmRight, zcOutLarge, 0, 65000}));

TEST(TRefBoxZoom, WorkedExamples) {
    TTestPanel p;
    p.Ready(100000);
    p.ZoomMode = zmCenter;
    p.Window(0, 13000, 0, 30000);
    p.Zoom(zcInSmall, zcNone);
    EXPECT_EQ(p.GetXBorderMin(), 1500);
    EXPECT_EQ(p.GetXBorderMax(), 11500);

    p.ZoomMode = zmLeft;
    p.Window(0, 13000, 0, 30000);
    p.Zoom(zcInSmall, zcNone);
    EXPECT_EQ(p.GetXBorderMin(), 0);
    EXPECT_EQ(p.GetXBorderMax(), 10000);

    // Zooming in divides as integers first: 12345 with 130 gives 9400, not 9496.
    int32_t lo = 0, hi = 12345;
    p.ZoomCalc(true, lo, hi, 0, zcInSmall);
    EXPECT_EQ(hi - lo, 9400);
}

TEST(TRefBoxZoom, AxesUseTheirOwnSteps) {
    TTestPanel p;
    p.Ready(100000, 100000);
    p.ZoomScaleSmallHorz = 200;
    p.ZoomScaleSmallVert = 400;
    p.Window(0, 40000, 0, 40000);
    p.Zoom(zcInSmall, zcInSmall);
    EXPECT_EQ(p.GetXBorderMax(), 20000);
    EXPECT_EQ(p.GetYBorderMax(), 10000);
}

TEST(TRefBoxZoom, ScrollModeKeepsTheEndsOfTheRange) {
    TTestPanel p;
    p.Ready(100000);
    p.ZoomMode = zmScroll;
    p.Window(0, 13000, 0, 30000);
    p.ScrollTo(0, true, false);
    p.Zoom(zcInSmall, zcNone);
    EXPECT_EQ(p.GetXBorderMin(), 0);
    EXPECT_EQ(p.GetXBorderMax(), 10000);

    p.Window(87000, 100000, 0, 30000);
    p.AdjustBordersX();
    EXPECT_EQ(p.HorzScrollBar.Position, 1000);
    p.Zoom(zcInSmall, zcNone);
    EXPECT_EQ(p.GetXBorderMin(), 90000);
    EXPECT_EQ(p.GetXBorderMax(), 100000);
}

TEST(TRefBoxZoom, MaximumZoomClamp) {
    TTestPanel p;
    p.Ready(100000, 30000, 20.0); // at most 20 times: 5000 positions wide
    p.Window(0, 6000, 0, 30000);
    EXPECT_TRUE(p.CanDoZoom(zcInSmall, zcNone));
    p.Zoom(zcInSmall, zcNone); // 4600 would be below the limit
    EXPECT_EQ(p.GetXBorderMin(), 0);
    EXPECT_EQ(p.GetXBorderMax(), 5000);
    EXPECT_FALSE(p.CanDoZoom(zcInSmall, zcNone));
    EXPECT_FALSE(p.CanDoZoom(zcInLarge, zcNone));
    EXPECT_TRUE(p.CanDoZoom(zcOutSmall, zcNone));
    EXPECT_TRUE(p.CanDoZoom(zcAll, zcNone));
    EXPECT_FALSE(p.CanDoZoom(zcNone, zcNone));
    // The Y window is the whole range: only zooming in can change it.
    EXPECT_FALSE(p.CanDoZoom(zcNone, zcOutLarge));
    EXPECT_TRUE(p.CanDoZoom(zcNone, zcInLarge));
}

TEST(TRefBoxZoom, OutBeyondTheRangeGivesTheRangeAndLeavesTheBar) {
    TTestPanel p;
    p.Ready(100000);
    p.Window(40000, 62000, 0, 30000);
    p.AdjustBordersX();
    ASSERT_EQ(p.HorzScrollBar.Position, 512);
    p.Zoom(zcOutLarge, zcNone); // 110000 wide
    EXPECT_EQ(p.GetXBorderMin(), 0);
    EXPECT_EQ(p.GetXBorderMax(), 100000);
    EXPECT_EQ(p.HorzScrollBar.Position, 512);

    p.Window(40000, 60000, 1000, 2000);
    p.Zoom(zcAll, zcAll);
    EXPECT_EQ(p.GetXBorderMax() - p.GetXBorderMin(), 100000);
    EXPECT_EQ(p.GetYBorderMax() - p.GetYBorderMin(), 30000);
}

TEST(TRefBoxZoom, NothingBeforeReadyForDrawing) {
    TTestPanel p;
    p.MaxZoomScaleX = p.MaxZoomScaleY = 1000;
    p.SetMinMaxValues(0, 100000, 0, 30000);
    p.Window(0, 13000, 0, 30000);
    p.Zoom(zcInSmall, zcInSmall);
    EXPECT_EQ(p.GetXBorderMax(), 13000);
    EXPECT_EQ(p.repaints, 0);
    EXPECT_EQ(p.viewAreaChanges, 0);
}

// A trace of 250 km has 2,500,000 positions: bar positions and scrolls stay exact where 32-bit
// products would overflow.
TEST(TRefBoxZoom, LongTracesStayExact) {
    TTestPanel p(1920, 1080);
    p.Ready(2500000, 2500000);
    p.Window(2000000, 2400000, 2000000, 2400000);
    p.AdjustBordersX();
    p.AdjustBordersY();
    EXPECT_EQ(p.HorzScrollBar.Position, 952); // 2,000,000 x 1000 / 2,100,000
    EXPECT_EQ(p.VertScrollBar.Position, 952);

    p.ScrollTo(999, true, true);
    EXPECT_EQ(p.GetXBorderMin(), 2097900); // 2,100,000 x 999 / 1000
    EXPECT_EQ(p.GetXBorderMax(), 2497900);
    p.ScrollTo(999, false, true);
    EXPECT_EQ(p.GetYBorderMin(), 2097900);

    // A whole-trace event strip on a 1920-pixel surface.
    p.EventBar->SetVisiblePos(0, 2500000);
    EXPECT_EQ(p.EventBar->PosToPix(2500000), 1920);
    EXPECT_EQ(p.EventBar->PosToPix(1250000), 960);
    EXPECT_EQ(p.EventBar->PixToPos(1920), 2500000);
}

TEST(TRefBoxWindow, SetMinMaxValuesShowsTheWholeRange) {
    TTestPanel p;
    p.MaxZoomScaleX = p.MaxZoomScaleY = 10;
    p.HorzScrollBar.Position = 300;
    p.SetMinMaxValues(-500, 9500, 100, 900);
    EXPECT_EQ(p.GetXBorderMin(), -500);
    EXPECT_EQ(p.GetXBorderMax(), 9500);
    EXPECT_EQ(p.GetYValueMin(), 100);
    EXPECT_EQ(p.GetYBorderMax(), 900);
    EXPECT_EQ(p.HorzScrollBar.Position, 0);
    EXPECT_EQ(p.viewAreaChanges, 0);
    EXPECT_EQ(p.repaints, 0);
}

TEST(TRefBoxWindow, AdjustKeepsTheWindowInsideTheRange) {
    TTestPanel p;
    p.Ready(100000);
    p.Window(95000, 105000, 0, 30000);
    p.AdjustBordersX();
    EXPECT_EQ(p.GetXBorderMin(), 90000);
    EXPECT_EQ(p.GetXBorderMax(), 100000);
    EXPECT_EQ(p.HorzScrollBar.Position, 1000);
    p.Window(-3000, 7000, 0, 30000);
    p.AdjustBordersX();
    EXPECT_EQ(p.GetXBorderMin(), 0);
    EXPECT_EQ(p.GetXBorderMax(), 10000);
    EXPECT_EQ(p.HorzScrollBar.Position, 0);

    // The centre value is asked for the window's middle.
    int32_t asked = -1;
    p.SetOnNeedValueForPosition([&](int32_t pos) {
        asked = pos;
        return 1234;
    });
    p.Window(1001, 2000, 0, 30000);
    p.AdjustBordersX();
    EXPECT_EQ(asked, 1500);
    EXPECT_EQ(p.CenterValue, 1234);
}

TEST(TRefBoxWindow, CheckBordersKeepsTheCentreInPlace) {
    int32_t lo = 100, hi = 600;
    EXPECT_EQ(TRefBoxCore::CheckBorders(lo, hi, 200, 0, 1000, 100.0), 500);
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 600);
    // Limited to 4 times: 250 positions around the centre, which keeps its fifth.
    lo = 100, hi = 200;
    EXPECT_EQ(TRefBoxCore::CheckBorders(lo, hi, 120, 0, 1000, 4.0), 250);
    EXPECT_EQ(lo, 70);
    EXPECT_EQ(hi, 320);
    // Pushed back inside the range at either end.
    lo = 0, hi = 10;
    TRefBoxCore::CheckBorders(lo, hi, 5, 0, 1000, 4.0);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 250);
    lo = 990, hi = 1000;
    TRefBoxCore::CheckBorders(lo, hi, 995, 0, 1000, 4.0);
    EXPECT_EQ(lo, 750);
    EXPECT_EQ(hi, 1000);
}

TEST(TRefBoxScroll, ScrollToMovesTheWindowAndNotifiesOnce) {
    TTestPanel p;
    p.Ready(100000);
    p.Window(0, 10000, 0, 30000);
    p.ScrollTo(1000, true, true);
    EXPECT_EQ(p.GetXBorderMax(), 100000);
    EXPECT_EQ(p.GetXBorderMin(), 90000);
    EXPECT_EQ(p.HorzScrollBar.Position, 1000);
    EXPECT_EQ(p.viewAreaChanges, 1);
    EXPECT_EQ(p.repaints, 1);

    // Where it already stands: nothing.
    p.ScrollTo(1000, true, true);
    EXPECT_EQ(p.viewAreaChanges, 1);
    EXPECT_EQ(p.repaints, 1);
    // A position that maps between two positions, twice.
    p.ScrollTo(333, true, true);
    EXPECT_EQ(p.GetXBorderMin(), 29970);
    p.ScrollTo(333, true, true);
    EXPECT_EQ(p.viewAreaChanges, 2);

    // Clamped into the bar; without notify nobody hears of it.
    p.ScrollTo(5000, true, false);
    EXPECT_EQ(p.HorzScrollBar.Position, 1000);
    EXPECT_EQ(p.GetXBorderMin(), 90000);
    p.ScrollBy(-2000, true, false);
    EXPECT_EQ(p.HorzScrollBar.Position, 0);
    EXPECT_EQ(p.GetXBorderMin(), 0);
    EXPECT_EQ(p.viewAreaChanges, 2);
}

TEST(TRefBoxScroll, VerticalScrollDividesAsIntegers) {
    TTestPanel p;
    p.Ready(100000, 30001);
    p.Window(0, 100000, 0, 10000);
    p.ScrollTo(333, false, true);
    EXPECT_EQ(p.GetYBorderMin(), 6660); // 20001 x 333 div 1000
    EXPECT_EQ(p.GetYBorderMax(), 16660);
    p.ScrollBarScrolled(false, 1000);
    EXPECT_EQ(p.GetYBorderMax(), 30001);
    EXPECT_EQ(p.viewAreaChanges, 2);
}

namespace {

// A trace whose value grows by 1 every 10 positions (it falls on the screen), or shrinks.
TNeedValueForPositionEvent Slope(int sign) {
    return [sign](int32_t pos) { return 10000 + sign * pos / 10; };
}

} // namespace

TEST(TRefBoxScroll, VerticalFollowTracksAFallingTrace) {
    TTestPanel p;
    p.Ready(100000, 20000);
    p.AutoScrollV = true;
    p.SetOnNeedValueForPosition(Slope(+1));
    p.Window(0, 10000, 10000, 12000);
    p.AdjustBordersX(); // remembers the centre value 10500
    ASSERT_EQ(p.CenterValue, 10500);
    p.ScrollTo(500, true, true); // window 45000..55000: centre value 15000
    EXPECT_EQ(p.GetXBorderMin(), 45000);
    EXPECT_EQ(p.GetYBorderMin(), 14000); // centred on 15000
    EXPECT_EQ(p.GetYBorderMax(), 16000);
    EXPECT_EQ(p.CenterValue, 15000);
    EXPECT_EQ(p.VertScrollBar.Position, 777); // the bar shows the new window

    // At the end the trace's value there (19500) would centre the window below the range:
    // it stops at the bottom of the range.
    p.ScrollTo(1000, true, true);
    EXPECT_EQ(p.GetYBorderMax(), 20000);
    EXPECT_EQ(p.GetYBorderMin(), 18000);
}

TEST(TRefBoxScroll, VerticalFollowLeavesARisingTraceAlone) {
    TTestPanel p;
    p.Ready(100000, 30000);
    p.AutoScrollV = true;
    p.SetOnNeedValueForPosition(Slope(-1));
    p.Window(0, 10000, 5000, 7000);
    p.AdjustBordersX();
    p.ScrollTo(500, true, true);
    EXPECT_EQ(p.GetYBorderMin(), 5000);
    EXPECT_EQ(p.GetYBorderMax(), 7000);

    // Backward, the largest sampled value comes to the middle: at 1/6 of the window 20000..30000.
    p.Window(30000, 40000, 5000, 7000);
    p.ScrollTo(229, true, true); // 90000 x 0.229 = 20610
    ASSERT_EQ(p.GetXBorderMin(), 20610);
    int32_t best = 10000 - (20610 + 10000 / 6) / 10;
    EXPECT_EQ(p.CenterValue, best);
    EXPECT_EQ(p.GetYBorderMin(), best - 1000);
}

TEST(TRefBoxScroll, NoFollowWithoutTheSetting) {
    TTestPanel p;
    p.Ready(100000, 30000);
    p.SetOnNeedValueForPosition(Slope(+1));
    p.Window(0, 10000, 10000, 12000);
    p.ScrollTo(500, true, true);
    EXPECT_EQ(p.GetYBorderMin(), 10000);
}

TEST(TRefBoxWindow, SetViewCenter) {
    TTestPanel p;
    p.Ready(100000, 30000);
    p.Window(45000, 55000, 10000, 20000);
    p.SetViewCenter(0.5, 0.5);
    EXPECT_EQ(p.viewAreaChanges, 0);
    EXPECT_EQ(p.repaints, 0);
    p.SetViewCenter(0.25, 0.9);
    EXPECT_EQ(p.GetXBorderMin(), 20000);
    EXPECT_EQ(p.GetXBorderMax(), 30000);
    EXPECT_EQ(p.GetYBorderMin(), 20000); // kept inside the range
    EXPECT_EQ(p.GetYBorderMax(), 30000);
    EXPECT_EQ(p.viewAreaChanges, 1);
    EXPECT_EQ(p.repaints, 1);
}

TEST(TRefBoxRubberBand, ZoomsToTheBand) {
    TTestPanel p(200, 100); // window 0..1000 x 0..300
    p.Ready(1000, 300);
    p.RubberBandZoom(20, 120, 10, 60);
    EXPECT_EQ(p.GetXBorderMin(), 100); // pixel 20 is position 100.5
    EXPECT_EQ(p.GetXBorderMax(), 600);
    EXPECT_EQ(p.GetYBorderMin(), 30); // row 10 is value 30.5
    EXPECT_EQ(p.GetYBorderMax(), 180);
    EXPECT_EQ(p.viewAreaChanges, 1);
    EXPECT_EQ(p.repaints, 1);
}

TEST(TRefBoxRubberBand, FivePixelThresholdAndReversedBands) {
    TTestPanel p(200, 100);
    p.Ready(1000, 300);
    p.Window(100, 600, 30, 180);
    for (auto [x0, x1, y0, y1] : {std::tuple{20, 24, 10, 60}, std::tuple{20, 120, 10, 14}, std::tuple{24, 20, 60, 10},
                                  std::tuple{20, 16, 10, 60}}) {
        p.RubberBandZoom(x0, x1, y0, y1);
        EXPECT_EQ(p.GetXBorderMin(), 100) << x0 << "," << x1 << "," << y0 << "," << y1;
        EXPECT_EQ(p.GetYBorderMax(), 180);
    }
    EXPECT_EQ(p.viewAreaChanges, 0);
    EXPECT_EQ(p.canvas->Calls.size(), 0u); // the band took itself off already

    // Exactly 5 pixels is a band; dragged to the left it restores the whole X range.
    p.RubberBandZoom(120, 115, 10, 60);
    EXPECT_EQ(p.GetXBorderMin(), 0);
    EXPECT_EQ(p.GetXBorderMax(), 1000);
    EXPECT_EQ(p.GetYBorderMin(), 45); // rows 10..60 of the window 30..180
    EXPECT_EQ(p.GetYBorderMax(), 120);
    // Dragged upwards: the whole Y range.
    p.RubberBandZoom(20, 120, 60, 10);
    EXPECT_EQ(p.GetYBorderMin(), 0);
    EXPECT_EQ(p.GetYBorderMax(), 300);
}

TEST(TRefBoxRubberBand, LimitedByTheMaximumZoom) {
    TTestPanel p(200, 100);
    p.Ready(1000, 300, 4.0);
    p.RubberBandZoom(100, 110, 50, 60); // 50 positions asked, 250 allowed
    EXPECT_EQ(p.GetXBorderMax() - p.GetXBorderMin(), 250);
    EXPECT_EQ(p.GetYBorderMax() - p.GetYBorderMin(), 75);
}

TEST(TRefBoxRubberBand, AltDragOnTheSurfaceZooms) {
    TTestPanel p(200, 100);
    p.Ready(1000, 300);
    TMarkersBox& box = *p.MarkersBox;
    box.MouseDown(mbLeft, ssAlt | ssLeft, 20, 10);
    EXPECT_TRUE(p.RubberBand->Active);
    box.MouseMove(ssAlt | ssLeft, 80, 40);
    box.MouseMove(ssAlt | ssLeft, 120, 60);
    box.MouseUp(mbLeft, ssAlt, 120, 60);
    EXPECT_FALSE(p.RubberBand->Active);
    EXPECT_EQ(p.GetXBorderMin(), 100);
    EXPECT_EQ(p.GetXBorderMax(), 600);
    // Drawn and erased: every band appears an even number of times.
    std::map<std::tuple<int, int, int, int>, int> bands;
    for (const TCanvasCall& c : p.canvas->Of(TCanvasOp::FocusRect))
        if (c.Rect.Width() > 0 && c.Rect.Height() > 0) ++bands[{c.Rect.Left, c.Rect.Top, c.Rect.Right, c.Rect.Bottom}];
    EXPECT_EQ(bands.size(), 2u);
    for (auto& [rect, n] : bands) EXPECT_EQ(n % 2, 0);

    // With the touch regime a plain left press starts the band.
    p.SetExtRegime(erTouchScr);
    box.MouseDown(mbLeft, ssLeft, 150, 10);
    EXPECT_TRUE(p.RubberBand->Active);
}

TEST(TRefBoxWindow, ViewAreaChangedOnlyWhenReady) {
    TTestPanel p;
    int32_t seen[8] = {};
    p.OnViewAreaChanged = [&](int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h) {
        int32_t v[8] = {a, b, c, d, e, f, g, h};
        std::copy(v, v + 8, seen);
    };
    p.ViewAreaChanged();
    EXPECT_EQ(seen[1], 0);
    p.Ready(5000, 700);
    p.Window(10, 20, 30, 40);
    p.ViewAreaChanged();
    int32_t expected[8] = {10, 20, 0, 5000, 30, 40, 0, 700};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(seen[i], expected[i]) << i;
}
