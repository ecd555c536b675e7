// The trace panel's regimes with their markers and approximation lines, the painting order,
// the marker colours, and the keyboard and mouse rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "PanelFixture.h"

namespace {

// A panel of 300 x 100 pixels over positions 0..3000, ready, with a flat trace at value 1000
// and a line fit that counts its calls.
struct TRegimePanel : TTestPanel {
    int fits = 0;
    std::vector<std::pair<int, int>> fitted; // (Start, End) of each fit
    std::vector<int32_t> moved;              // markers reported to the owner
    TRegimePanel() : TTestPanel(300, 100) {
        Ready(3000, 3000);
        SetOnNeedValueForPosition([](int32_t) { return 1000; });
        OnApproxLineNeedData = [this](TApproxLine* line) {
            ++fits;
            fitted.push_back({line->Start, line->End});
            line->BoxSlope = 0.0;
            line->BoxOffset = 1500.0;
        };
        OnMarkerPositionChanged = [this](TMarker* m, int32_t) { moved.push_back(m->Index); };
        MarkersBox->SetMarkerPosition(1, 1000);
        MarkersBox->SetMarkerPosition(3, 2000);
        ResetCounts();
        moved.clear();
    }
    // Segments drawn with the approximation line's XOR pen.
    size_t LineStrokes() const {
        size_t n = 0;
        for (const TCanvasCall& c : canvas->Of(TCanvasOp::Line))
            if (c.Pen.Mode == pmXor && c.Pen.Color == ApproxLineColor && c.Pen.Width == ApproxLineWidth) ++n;
        return n;
    }
    std::vector<bool> ShownSet() const {
        std::vector<bool> v;
        for (int i = 0; i < 5; ++i) v.push_back(Shown(i));
        return v;
    }
};

} // namespace

TEST(TRefBoxRegime, MarkersAndDotsOfEachRegime) {
    struct TCase {
        TRefRegime regime;
        std::vector<bool> shown;
        bool dot1, dot3;
    };
    const std::vector<TCase> cases = {
        {rgLength, {false, true, false, true, false}, true, true},
        {rgApprox, {false, true, false, true, false}, false, false},
        {rgDamping, {true, true, true, true, true}, false, false},
        {rgDeadZone, {true, true, false, true, false}, false, false},
        {rgLandmark, {false, true, false, false, false}, true, false},
        {rgReflection, {false, true, false, true, false}, true, true},
        {rgORL, {false, true, false, true, false}, true, true},
        {rgElLin, {false, true, false, true, false}, true, true},
        {rgDampingT, {false, true, false, true, false}, true, true},
    };
    TRegimePanel p;
    for (const TCase& c : cases) {
        p.SetRegime(c.regime);
        EXPECT_EQ(p.GetRegime(), c.regime);
        EXPECT_EQ(p.ShownSet(), c.shown) << c.regime;
        EXPECT_EQ(p.Dot(1), c.dot1) << c.regime;
        EXPECT_EQ(p.Dot(3), c.dot3) << c.regime;
        EXPECT_FALSE(p.Dot(0) || p.Dot(2) || p.Dot(4)) << c.regime;
    }
}

TEST(TRefBoxRegime, SameRegimeDrawsNothing) {
    TRegimePanel p;
    p.SetRegime(rgApprox);
    p.ResetCounts();
    p.fits = 0;
    p.SetRegime(rgApprox);
    EXPECT_EQ(p.canvas->Calls.size(), 0u);
    EXPECT_EQ(p.fits, 0);
}

TEST(TRefBoxRegime, ApproxLineFollowsTheMainMarkers) {
    TRegimePanel p;
    p.SetRegime(rgApprox);
    ASSERT_EQ(p.fitted.size(), 1u);
    EXPECT_EQ(p.fitted[0], std::make_pair(1000, 2000));
    EXPECT_EQ(p.LineStrokes(), 1u);
    // A marker move erases the line, refits and draws it again, then tells the owner.
    p.ResetCounts();
    p.MarkersBox->SetMarkerPosition(3, 2500);
    EXPECT_EQ(p.fitted.back(), std::make_pair(1000, 2500));
    EXPECT_EQ(p.LineStrokes(), 2u);
    EXPECT_EQ(p.moved.back(), 3);
    // Leaving the regime erases it.
    p.ResetCounts();
    p.SetRegime(rgLength);
    EXPECT_EQ(p.LineStrokes(), 1u);
}

TEST(TRefBoxRegime, DampingPlacesItsMarkersAndKeepsItsGaps) {
    TRegimePanel p;
    p.ApproxMarkerOffset = 100;
    p.SetRegime(rgDamping);
    EXPECT_EQ(p.Pos(0), 900);
    EXPECT_EQ(p.Pos(2), 1500); // halfway between 1 and 3
    EXPECT_EQ(p.Pos(4), 2100);
    ASSERT_EQ(p.fitted.size(), 2u);
    EXPECT_EQ(p.fitted[0], std::make_pair(900, 1000));
    EXPECT_EQ(p.fitted[1], std::make_pair(2000, 2100));

    // Moving marker 2 refits no line but still reaches the owner.
    p.fits = 0;
    p.moved.clear();
    p.MarkersBox->SetMarkerPosition(2, 1200);
    EXPECT_EQ(p.fits, 0);
    EXPECT_EQ(p.moved, std::vector<int32_t>{2});
    // Marker 4 refits line B only.
    p.MarkersBox->SetMarkerPosition(4, 2300);
    EXPECT_EQ(p.fitted.back(), std::make_pair(2000, 2300));

    // The gaps survive another regime.
    p.SetRegime(rgLength);
    EXPECT_EQ(p.DampingGapLeft, 100);
    EXPECT_EQ(p.DampingGapMiddle, 200);
    EXPECT_EQ(p.DampingGapRight, 300);
    p.MarkersBox->SetMarkerPosition(1, 1100);
    p.SetRegime(rgDamping);
    EXPECT_EQ(p.Pos(0), 1000);
    EXPECT_EQ(p.Pos(2), 1300);
    EXPECT_EQ(p.Pos(4), 2300);
}

TEST(TRefBoxRegime, DampingNearTheStartKeepsNoLeftGap) {
    TRegimePanel p;
    p.ApproxMarkerOffset = 100;
    p.MarkersBox->SetMarkerPosition(1, 5); // XValueMin + 5
    p.SetRegime(rgDamping);
    EXPECT_EQ(p.DampingGapLeft, 0);
    // As close to marker 1 as the spacing rule allows (at least one position).
    int32_t gap = TruncToInt32(p.MarkersBox->PositionsInPixels(p.GetMinMarkersSpace()));
    EXPECT_EQ(p.Pos(0), 5 - gap);
    EXPECT_EQ(p.Pos(4), 2100);
}

TEST(TRefBoxRegime, MarkersOfARegimeStayInsideTheRange) {
    // A new trace window puts marker 1 on the start of the range: the damping and dead-zone
    // markers in front of it stay on the range (on marker 1, if need be), never before it,
    // where the lines would be fitted to levels the trace does not have.
    for (TRefRegime regime : {rgDamping, rgDeadZone}) {
        TRegimePanel p;
        p.ApproxMarkerOffset = 100;
        p.DeadZoneMarkerOffset = 22;
        p.MarkersBox->SetMarkerPosition(1, 0);
        p.SetRegime(regime);
        EXPECT_EQ(p.Pos(0), 0) << regime;
        EXPECT_EQ(p.Pos(1), 0) << regime;
        for (const auto& [from, to] : p.fitted) EXPECT_GE(from, 0) << regime;
    }
    // Likewise at the end of the range.
    TRegimePanel p;
    p.ApproxMarkerOffset = 100;
    p.MarkersBox->SetMarkerPosition(3, 3000);
    p.SetRegime(rgDamping);
    EXPECT_EQ(p.Pos(4), 3000);
    EXPECT_LE(p.Pos(3), 3000);
}

// A range over the whole 32-bit axis (a trace whose distances reach its ends): the gaps between
// markers at its two ends, and gaps added to a marker at an end, are worked out without a wrap.
TEST(TRefBoxRegime, GapsAtTheEndsOfTheWholeAxis) {
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    {
        TRegimePanel p;
        p.SetMinMaxValues(kMin, kMax, 0, 3000);
        p.ApproxMarkerOffset = 100;
        p.MarkersBox->SetMarkerPosition(1, kMin + 1000);
        p.MarkersBox->SetMarkerPosition(3, kMax - 1000);
        p.SetRegime(rgDamping);
        EXPECT_EQ(p.Pos(2), -1); // halfway between markers 1 and 3
        EXPECT_EQ(p.Pos(0), kMin + 900);
        EXPECT_EQ(p.Pos(4), kMax - 900);
        // The gaps kept on leaving, and marker 4 at the end with a gap that reaches past it.
        p.MarkersBox->SetMarkerPosition(0, kMin);
        p.SetRegime(rgLength);
        EXPECT_EQ(p.DampingGapLeft, 1000);
        EXPECT_EQ(p.DampingGapMiddle, int64_t(-1) - (kMin + 1000));
        p.MarkersBox->SetMarkerPosition(3, kMax - 5);
        p.SetRegime(rgDamping);
        EXPECT_EQ(p.Pos(4), kMax);
        EXPECT_EQ(p.fitted.back(), std::make_pair(kMax - 5, kMax));
    }
    // The dead-zone gap from the start of the axis to a marker 1 at its end.
    TRegimePanel p;
    p.SetMinMaxValues(kMin, kMax, 0, 3000);
    p.DeadZoneMarkerOffset = 22;
    p.MarkersBox->SetMarkerPosition(3, kMax);
    p.MarkersBox->SetMarkerPosition(1, kMax - 1000);
    p.SetRegime(rgDeadZone);
    p.MarkersBox->SetMarkerPosition(0, kMin);
    p.SetRegime(rgApprox);
    EXPECT_EQ(p.DeadZoneMarkerOffset, int64_t(kMax) - 1000 - kMin);
    p.SetRegime(rgDeadZone);
    EXPECT_EQ(p.Pos(0), kMin);
    EXPECT_EQ(p.DeadZoneLine->Start, kMin);
}

TEST(TRefBoxRegime, DeadZoneRemembersTheUsersGap) {
    TRegimePanel p;
    p.DeadZoneMarkerOffset = 300;
    p.SetRegime(rgDeadZone);
    EXPECT_EQ(p.Pos(0), 700);
    EXPECT_EQ(p.DeadZoneLine->Start, 700);
    EXPECT_EQ(p.DeadZoneLine->End, 1000);
    EXPECT_EQ(p.DeadZoneLine->BoxOffset, p.ApproxLineA->BoxOffset); // the fit of line A
    EXPECT_EQ(p.fits, 1);
    p.MarkersBox->SetMarkerPosition(0, 400);
    EXPECT_EQ(p.DeadZoneLine->Start, 400);
    p.SetRegime(rgApprox);
    EXPECT_EQ(p.DeadZoneMarkerOffset, 600);
    p.SetRegime(rgDeadZone);
    EXPECT_EQ(p.Pos(0), 400);
}

// Marker 0 of the dead-zone regime, where its values are read, counts as placed only once the
// user put it somewhere: a Shift + click, a drag, Shift + an arrow key. Taking the regime again
// keeps it where the user's gap puts it; markers laid out afresh are no longer the user's.
TEST(TRefBoxRegime, DeadZoneMarkerIsPlacedByTheUser) {
    const struct {
        const char* how;
        std::function<void(TRegimePanel&)> place;
    } ways[] = {
        {"Shift + click",
         [](TRegimePanel& p) {
             p.MarkersBox->MouseDown(mbLeft, ssShift, 60, 50);
             p.MarkersBox->MouseUp(mbLeft, ssShift, 60, 50);
         }},
        {"drag",
         [](TRegimePanel& p) {
             p.MarkersBox->MouseDown(mbLeft, 0, p.Pos(0) / 10, 50);
             p.MarkersBox->MouseMove(0, 50, 50);
             p.MarkersBox->MouseUp(mbLeft, 0, 50, 50);
         }},
        {"Shift + arrow", [](TRegimePanel& p) { p.Key(VK_LEFT, ssShift); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        TRegimePanel p;
        p.DeadZoneMarkerOffset = 300;
        p.SetRegime(rgDeadZone);
        EXPECT_FALSE(p.DeadZoneMarkerPlaced);
        // Markers 1 and 3 the user moves, and the same keys in another regime, place nothing.
        p.MarkersBox->MouseDown(mbLeft, 0, 110, 50);
        p.Key(VK_RIGHT);
        EXPECT_FALSE(p.DeadZoneMarkerPlaced);
        w.place(p);
        EXPECT_TRUE(p.DeadZoneMarkerPlaced);
        p.SetRegime(rgLength);
        p.SetRegime(rgDeadZone);
        EXPECT_TRUE(p.DeadZoneMarkerPlaced);
        p.SetViewMarkers();
        EXPECT_FALSE(p.DeadZoneMarkerPlaced);
    }
    TRegimePanel p;
    p.SetRegime(rgDamping);
    p.Key(VK_LEFT, ssShift);
    EXPECT_FALSE(p.DeadZoneMarkerPlaced);
    // Taken again where marker 1 leaves no room for the user's gap: marker 0 stands elsewhere.
    p.SetRegime(rgDeadZone);
    p.Key(VK_LEFT, ssShift);
    ASSERT_TRUE(p.DeadZoneMarkerPlaced);
    p.SetRegime(rgLength);
    p.MarkersBox->SetMarkerPosition(1, 0);
    p.SetRegime(rgDeadZone);
    EXPECT_FALSE(p.DeadZoneMarkerPlaced);
}

TEST(TRefBoxRegime, LeavingLandmarkSpacesMarker3AgainstMarker1) {
    TRegimePanel p;
    p.SetRegime(rgLandmark);
    p.MarkersBox->SetMarkerPosition(1, 2500); // beyond the hidden marker 3
    p.SetRegime(rgLength);
    EXPECT_GT(p.Pos(3), p.Pos(1));
}

TEST(TRefBoxRegime, SetViewMarkersAtThirds) {
    TRegimePanel p;
    p.Window(0, 900, 0, 3000);
    p.SetRegime(rgDamping);
    p.SetViewMarkers();
    EXPECT_EQ((std::vector<int32_t>{p.Pos(0), p.Pos(1), p.Pos(2), p.Pos(3), p.Pos(4)}),
              (std::vector<int32_t>{299, 300, 450, 600, 601}));
    p.SetRegime(rgLength);
    p.Window(100, 1000, 0, 3000);
    p.SetViewMarkers();
    EXPECT_EQ(p.Pos(1), 400);
    EXPECT_EQ(p.Pos(3), 700);
}

TEST(TRefBoxPaint, Order) {
    TRegimePanel p;
    p.SetRegime(rgApprox);
    TImageList images(4, 4);
    images.Add({"KKKK"}, {{'K', clBlack}});
    p.EventBar->ImageList = &images;
    p.EventBar->Visible = true;
    p.EventBar->AddMark(TRefEventMark{0, 1, 1500});
    const TColor traceColour = 0x123456;
    p.OnPaint = [&](TPaintControl* sender) {
        EXPECT_EQ(sender, p.MarkersBox.get());
        p.canvas->Pen.Color = traceColour;
        p.canvas->MoveTo(0, 0);
        p.canvas->LineTo(10, 10);
    };
    p.ResetCounts();
    p.MarkersBox->Paint();
    // Traces, the grid, the icons, then the approximation line and the markers (both XOR, over
    // everything else).
    std::vector<int> order;
    for (const TCanvasCall& c : p.canvas->Calls) {
        if (c.Op != TCanvasOp::Line && c.Op != TCanvasOp::Ellipse) continue;
        int kind = c.Pen.Color == traceColour                                          ? 0
                   : c.Pen.Mode == pmXor && c.Pen.Width == p.ApproxLineWidth           ? 1
                   : c.Pen.Color == p.Grid->HorLines.Pen.Color && c.Pen.Mode == pmCopy ? 2
                   : c.Pen.Color == clBlack && c.Pen.Mode == pmCopy                    ? 3
                                                                                       : 4;
        if (order.empty() || order.back() != kind) order.push_back(kind);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3, 1, 4}));
    EXPECT_EQ(p.EventBar->VisibleMin, 0);
    EXPECT_EQ(p.EventBar->VisibleMax, 3000);
}

TEST(TRefBoxPaint, NothingBeforeReadyAndLengthOnTheFirstPaint) {
    TTestPanel p;
    int painted = 0;
    p.OnPaint = [&](TPaintControl*) { ++painted; };
    p.MarkersBox->Paint();
    EXPECT_EQ(painted, 0);
    EXPECT_EQ(p.canvas->Calls.size(), 0u);
    p.Ready(1000, 300);
    EXPECT_EQ(p.GetRegime(), rgNone);
    p.MarkersBox->Paint();
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(p.GetRegime(), rgLength);
    EXPECT_EQ(p.repaints, 1); // the markers shown by the switch: painted once more
}

TEST(TRefBoxPaint, GridLabelsFollowTheWindow) {
    TRegimePanel p;
    p.GridMarks = true;
    p.GridMarksScaleX = 0.001;
    p.GridMarksOffsetX = 5.0;
    p.Window(1000, 2000, 0, 3000);
    p.ResetCounts();
    p.MarkersBox->Paint();
    std::vector<std::string> texts;
    for (const TCanvasCall& c : p.canvas->Of(TCanvasOp::Text)) texts.push_back(c.Text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "6.00"); // the left edge: 1000 x 0.001 + 5, labels 0.1 apart
}

TEST(TRefBoxColours, TablesAndDefaults) {
    TRegimePanel p;
    const TColor base = clSilver;
    EXPECT_EQ(p.GetMarker(1)->Pen.Color, base ^ 0x0000FF);
    EXPECT_EQ(p.GetMarker(2)->Pen.Color, base ^ 0x404080);
    EXPECT_EQ(p.GetMarker(3)->Pen.Color, base ^ 0xFF0000);
    EXPECT_EQ(p.MarkersBox->Intersection->Pen.Color, base ^ 0x00C0C0);
    EXPECT_EQ(p.ApproxLineColor, base ^ 0x00C0C0);
    EXPECT_EQ(p.Grid->HorLines.Pen.Color, 0x004080u);
    EXPECT_EQ(p.Grid->VertLines.Pen.Color, 0x004080u);
    EXPECT_EQ(p.GetMarker(0)->Pen.Color, p.GetMarker(4)->Pen.Color);

    const TColor table[11] = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006,
                              0x000007, 0x000008, 0x000009, 0x00000A, clWhite};
    p.ResetCounts();
    p.UpdateMarkersColors(9, table); // no entry 10: the panel keeps its colour
    EXPECT_EQ(p.Color, clSilver);
    EXPECT_EQ(p.GetMarker(1)->Pen.Color, 0x000001 ^ base);
    EXPECT_EQ(p.GetMarker(3)->Pen.Color, 0x000002 ^ base);
    EXPECT_EQ(p.GetMarker(4)->Pen.Color, 0x000003 ^ base);
    EXPECT_EQ(p.GetMarker(0)->Pen.Color, 0x000003 ^ base);
    EXPECT_EQ(p.GetMarker(2)->Pen.Color, 0x000004 ^ base);
    EXPECT_EQ(p.Grid->HorLines.Pen.Color, 0x000005u); // grid without XOR
    EXPECT_EQ(p.Grid->VertLines.Pen.Color, 0x000005u);
    EXPECT_EQ(p.ApproxLineColor, 0x000006 ^ base);
    EXPECT_EQ(p.MarkersBox->Intersection->Pen.Color, 0x000007 ^ base);
    EXPECT_EQ(p.EventBar->ActiveMarkColor, 0x000008u); // without XOR
    EXPECT_EQ(p.DeadZoneLineColor, 0x000009 ^ base);
    EXPECT_EQ(p.repaints, 1);

    p.UpdateMarkersColors(11, table);
    EXPECT_EQ(p.Color, clWhite);
    EXPECT_EQ(p.MarkersBox->Color, clWhite);
    EXPECT_EQ(p.GetMarker(1)->Pen.Color, 0x000001 ^ clWhite);

    // A short table sets only what it holds.
    p.UpdateMarkersColors(1, table + 4);
    EXPECT_EQ(p.GetMarker(1)->Pen.Color, 0x000005 ^ clWhite);
    EXPECT_EQ(p.GetMarker(3)->Pen.Color, 0x000002 ^ clWhite);
}

TEST(TRefBoxKeys, AccelerationAfterTheDelay) {
    TRegimePanel p; // 300 pixels over 3000 positions: 10 positions per pixel
    p.SetRegime(rgLength);
    p.MarkerMoveSpeedLo = 0.5; // 10 x 0.5 + 1 = 6 positions
    p.MarkerMoveSpeedHi = 2.0; // 21 positions
    p.MarkerAccelDelay = 10;
    std::vector<int32_t> steps;
    for (int k = 0; k < 14; ++k) {
        int32_t before = p.Pos(1);
        p.Key(VK_LEFT);
        EXPECT_TRUE(p.lastHandled);
        steps.push_back(before - p.Pos(1));
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 21, 21, 21}));
    p.KeyUp(VK_LEFT);
    EXPECT_EQ(p.RepeatCount, 0);
    int32_t before = p.Pos(1);
    p.Key(VK_LEFT);
    EXPECT_EQ(before - p.Pos(1), 6);
}

TEST(TRefBoxKeys, KeyTable) {
    struct TCase {
        int key;
        TShiftState shift;
        int marker;           // the marker that moves (-1 all, -2 none)
        int32_t delta;        // by how much
        int hScroll, vScroll; // bar moves
    };
    // Window 500..2500 on 300 pixels: step 2000 x 0.5 / 300 + 1 = 4 positions; hStep
    // 2000 x 0.25 x 1000 / 3000 = 166, vStep likewise.
    const std::vector<TCase> cases = {
        {VK_LEFT, ssShift, 0, -4, 0, 0},
        {VK_LEFT, ssCtrl, 2, -4, 0, 0},
        {VK_LEFT, ssAlt, -2, 0, -166, 0},
        {VK_LEFT, 0, 1, -4, 0, 0},
        {VK_RIGHT, ssShift, 4, 4, 0, 0},
        {VK_RIGHT, ssCtrl, 2, 4, 0, 0},
        {VK_RIGHT, ssAlt, -2, 0, 166, 0},
        {VK_RIGHT, 0, 3, 4, 0, 0},
        {VK_UP, ssShift, 0, 4, 0, 0},
        {VK_UP, ssCtrl, -1, 4, 0, 0},
        {VK_UP, ssAlt, -2, 0, 0, -166},
        {VK_UP, 0, 1, 4, 0, 0},
        {VK_DOWN, ssShift, 4, -4, 0, 0},
        {VK_DOWN, ssCtrl, -1, -4, 0, 0},
        {VK_DOWN, ssAlt, -2, 0, 0, 166},
        {VK_DOWN, 0, 3, -4, 0, 0},
        {VK_LEFT, ssShift | ssCtrl, 0, -4, 0, 0}, // Shift wins
        {VK_RIGHT, ssCtrl | ssAlt, 2, 4, 0, 0},   // Ctrl before Alt
    };
    for (const TCase& c : cases) {
        TRegimePanel p;
        p.MarkerMoveSpeedLo = 0.5;
        p.ApproxMarkerOffset = 200;
        p.SetRegime(rgDamping); // every marker shown: 800, 1000, 1500, 2000, 2200
        p.Window(500, 2500, 500, 2500);
        p.AdjustBordersX();
        p.AdjustBordersY();
        const int h0 = p.HorzScrollBar.Position, v0 = p.VertScrollBar.Position;
        int32_t before[5];
        for (int i = 0; i < 5; ++i) before[i] = p.Pos(i);
        p.Key(c.key, c.shift);
        EXPECT_TRUE(p.lastHandled);
        for (int i = 0; i < 5; ++i) {
            int32_t expected = before[i] + ((c.marker == i || c.marker == -1) ? c.delta : 0);
            EXPECT_EQ(p.Pos(i), expected) << "key " << c.key << " shift " << c.shift << " marker " << i;
        }
        EXPECT_EQ(p.HorzScrollBar.Position - h0, c.hScroll) << "key " << c.key << " shift " << c.shift;
        EXPECT_EQ(p.VertScrollBar.Position - v0, c.vScroll) << "key " << c.key << " shift " << c.shift;
    }
}

TEST(TRefBoxKeys, HiddenMarkersOtherKeysAndJumps) {
    TRegimePanel p;
    p.MarkerMoveSpeedLo = 0.3;
    p.SetRegime(rgLandmark); // marker 3 hidden
    int32_t m3 = p.Pos(3);
    p.Key(VK_RIGHT);
    EXPECT_TRUE(p.lastHandled);
    EXPECT_EQ(p.Pos(3), m3);
    p.Key('A');
    EXPECT_FALSE(p.lastHandled);
    p.Key(0x21 /* page up */, ssShift);
    EXPECT_FALSE(p.lastHandled);

    // AutoMarkerJamp: a marker outside the window on the side it steps toward lands on the edge.
    p.SetRegime(rgLength);
    p.AutoMarkerJamp = true;
    p.Window(0, 500, 0, 3000); // markers 1 (1000) and 3 (2000) lie beyond the right edge
    p.Key(VK_LEFT);
    EXPECT_EQ(p.Pos(1), 500);
    p.Key(VK_DOWN);
    EXPECT_EQ(p.Pos(3), 500 + TruncToInt32(p.MarkersBox->PositionsInPixels(0))); // spaced from marker 1
    p.Window(2500, 3000, 0, 3000);                                               // now both lie before the left edge
    p.Key(VK_RIGHT);
    EXPECT_EQ(p.Pos(3), 2500);
    p.Key(VK_UP);
    EXPECT_LT(p.Pos(1), 2500); // marker 1 stops short of marker 3
    EXPECT_GT(p.Pos(1), 2400);
    // Without the setting the marker just steps.
    p.AutoMarkerJamp = false;
    p.Window(0, 100, 0, 3000);
    int32_t m1 = p.Pos(1);
    p.Key(VK_LEFT);
    EXPECT_LT(p.Pos(1), m1);
    EXPECT_GT(p.Pos(1), 100);
}

TEST(TRefBoxMouse, Routing) {
    struct TCase {
        TRefRegime regime;
        TMouseButton button;
        TShiftState shift;
        int x;      // pixel of the press (10 positions each)
        int marker; // the marker that lands there; -1 none
    };
    const std::vector<TCase> cases = {
        {rgLength, mbLeft, 0, 50, 1},
        {rgLength, mbRight, 0, 250, 3},
        {rgLandmark, mbRight, 0, 250, -1},
        {rgDamping, mbLeft, ssCtrl, 170, 2},
        {rgDamping, mbRight, ssCtrl, 170, 2},
        {rgDamping, mbLeft, ssShift, 50, 0},
        {rgDamping, mbRight, ssShift, 250, 4},
        {rgDeadZone, mbLeft, ssShift, 50, 0},
        {rgDeadZone, mbRight, ssShift, 250, -1},
        {rgLength, mbLeft, ssCtrl, 50, 1},
        {rgLength, mbMiddle, 0, 50, -1},
        {rgLength, mbLeft, ssShift, 50, 1},
    };
    for (const TCase& c : cases) {
        TRegimePanel p;
        p.SetRegime(c.regime);
        p.MarkersBox->SetMarkerPosition(0, 200);
        p.MarkersBox->SetMarkerPosition(2, 1500);
        p.MarkersBox->SetMarkerPosition(4, 2800);
        int32_t before[5];
        for (int i = 0; i < 5; ++i) before[i] = p.Pos(i);
        // A click: a Shift press acts when the button comes up without a drag.
        p.MarkersBox->MouseDown(c.button, c.shift, c.x, 50);
        p.MarkersBox->MouseUp(c.button, c.shift, c.x, 50);
        for (int i = 0; i < 5; ++i) {
            if (i == c.marker)
                EXPECT_EQ(p.Pos(i), c.x * 10) << c.regime << " marker " << i;
            else
                EXPECT_EQ(p.Pos(i), before[i]) << c.regime << " button " << c.button << " marker " << i;
        }
    }
}

// The rubber band zooms on Alt + left drag and, as the desktops take Alt + drag for moving the
// window, on Shift + left drag too; a Shift press that does not move 5 pixels is a click.
TEST(TRefBoxMouse, AltOrShiftDragZoomsToTheBand) {
    for (TShiftState shift : {TShiftState(ssAlt), TShiftState(ssShift)}) {
        for (TRefRegime regime : {rgLength, rgDamping, rgDeadZone}) {
            SCOPED_TRACE(::testing::Message() << "shift " << shift << " regime " << regime);
            TRegimePanel p;
            p.SetRegime(regime);
            int32_t before[5];
            for (int i = 0; i < 5; ++i) before[i] = p.Pos(i);
            p.MarkersBox->MouseDown(mbLeft, shift, 60, 20);
            p.MarkersBox->MouseMove(shift, 62, 21); // not yet a drag
            p.MarkersBox->MouseMove(shift, 150, 70);
            p.MarkersBox->MouseUp(mbLeft, shift, 150, 70);
            // The window shows the band's positions, 600 to 1500; no marker moved.
            EXPECT_NEAR(p.GetXBorderMin(), 600, 10);
            EXPECT_NEAR(p.GetXBorderMax(), 1500, 10);
            for (int i = 0; i < 5; ++i) EXPECT_EQ(p.Pos(i), before[i]) << i;
        }
    }
    // A Shift press that stays put and comes up is no zoom.
    TRegimePanel p;
    p.SetRegime(rgLength);
    p.MarkersBox->MouseDown(mbLeft, ssShift, 60, 20);
    p.MarkersBox->MouseMove(ssShift, 63, 23);
    p.MarkersBox->MouseUp(mbLeft, ssShift, 63, 23);
    EXPECT_EQ(p.GetXBorderMin(), 0);
    EXPECT_EQ(p.GetXBorderMax(), 3000);
    EXPECT_EQ(p.Pos(1), 600);
}

TEST(TRefBoxMouse, EventIconsTakeThePressFirst) {
    TRegimePanel p;
    p.SetRegime(rgLength);
    TImageList images(16, 16);
    images.Add({"K"}, {{'K', clBlack}});
    p.EventBar->ImageList = &images;
    p.EventBar->Visible = true;
    p.EventBar->SetVisiblePos(0, 3000);
    p.EventBar->AddMark(TRefEventMark{0, 1, 1500});
    p.MarkersBox->MouseDown(mbLeft, 0, 155, 95);
    EXPECT_EQ(p.EventBar->ActiveMark, 0);
    EXPECT_EQ(p.Pos(1), 1000);
    // Above the strip the press moves the marker.
    p.MarkersBox->MouseDown(mbLeft, 0, 155, 50);
    EXPECT_NEAR(p.Pos(1), 1550, 1);
}

TEST(TRefBoxMouse, NothingBeforeReady) {
    TTestPanel p(300, 100);
    p.MarkersBox->SetMarkerPosition(1, 50);
    p.SetRegime(rgLength);
    TKeyMessage msg;
    p.DoMouseDown(p.MarkersBox.get(), mbLeft, 0, 150, 50);
    EXPECT_EQ(p.Pos(1), 50);
}

TEST(TRefBoxMouse, ShiftMarkerAccelerates) {
    TRegimePanel p;
    p.SetRegime(rgLength);
    p.MarkerMoveSpeedLo = 0.5; // 6 positions
    p.MarkerMoveSpeedHi = 2.0; // 21 positions
    p.MarkerAccelDelay = 2;
    std::vector<int32_t> steps;
    for (int k = 0; k < 5; ++k) {
        int32_t before = p.Pos(1);
        p.ShiftMarker(1, 1);
        steps.push_back(p.Pos(1) - before);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{6, 6, 6, 21, 21}));
    p.SetRepeatMouse(0);
    int32_t m3 = p.Pos(3);
    p.ShiftMarker(-1, -1); // all markers
    EXPECT_EQ(p.Pos(3), m3 - 6);
    // With AutoMarkerJamp a marker beyond the window steps back from its edge.
    p.AutoMarkerJamp = true;
    p.MarkersBox->SetMarkerPosition(1, 100);
    p.Window(0, 1000, 0, 3000);
    p.SetRepeatMouse(0);
    p.ShiftMarker(3, -1); // step 1000 x 0.5 / 300 + 1 = 2
    EXPECT_EQ(p.Pos(3), 998);
}
