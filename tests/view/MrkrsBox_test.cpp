#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "view/MrkrsBox.h"
#include "view/RecordingCanvas.h"

namespace {

// A ready box of 200 x 100 pixels on a recording canvas, window 0..100 of positions.
struct TBoxFixture {
    TMarkersBox box{5};
    TRecordingCanvas* canvas;
    explicit TBoxFixture(int width = 200, int height = 100)
        : canvas(AttachCanvas<TRecordingCanvas>(box, width, height)) {}
    std::vector<TCanvasCall> Lines() const { return canvas->Of(TCanvasOp::Line); }
};

} // namespace

TEST(TMarkersBoxConversions, WorkedExamples) {
    TBoxFixture f; // X window 0..100 on 200 pixels, Y window 0..30 on 100 pixels
    EXPECT_EQ(f.box.PositionToPixel(50), 100.0L);
    EXPECT_EQ(f.box.PixelToPosition(100), 50.5L);
    EXPECT_EQ(TruncToInt32(f.box.PixelToPosition(100)), 50);
    EXPECT_EQ(f.box.PositionsInPixels(3), 2.5L); // 100 x 3 / 200 + 1: the hit tolerance
    EXPECT_EQ(f.box.ValueToPixel(15), 50.0L);
    EXPECT_EQ(f.box.ValuesInPixels(10), 4.0L); // 10 x 30 / 100 + 1
    EXPECT_EQ(f.box.PixelToValue(10), 3.5L);
    // Truncating PixelToPosition gives the position whose pixel is nearest.
    for (int x = 0; x < 200; ++x) {
        int32_t p = TruncToInt32(f.box.PixelToPosition(x));
        EXPECT_LE(std::abs(double(f.box.PositionToPixel(p)) - x), 1.0) << x;
    }
}

TEST(TMarkersBoxConversions, DegenerateWindowsAndSizes) {
    TBoxFixture f;
    f.box.XBorderMax = f.box.XBorderMin = 7;
    f.box.YBorderMax = f.box.YBorderMin = 3;
    EXPECT_EQ(f.box.PositionToPixel(-1000), 1.0L);
    EXPECT_EQ(f.box.PositionToPixel(1000), 1.0L);
    EXPECT_EQ(f.box.ValueToPixel(99), 1.0L);

    TBoxFixture g;
    g.box.SetClientSize(0, 0);
    EXPECT_EQ(g.box.PositionsInPixels(12.5), 1.0L);
    EXPECT_EQ(g.box.PixelToPosition(37), 0.5L); // XBorderMin + 0.5
    EXPECT_EQ(g.box.ValuesInPixels(5), 1.0L);
}

TEST(TMarkersBoxConversions, ExtremeBordersDoNotWrap) {
    TBoxFixture f;
    f.box.XBorderMin = INT32_MIN;
    f.box.XBorderMax = INT32_MAX;
    // The differences are exact: the far right position maps to the right edge, not back left.
    EXPECT_NEAR(double(f.box.PositionToPixel(INT32_MAX)), 200.0, 1e-9);
    EXPECT_NEAR(double(f.box.PositionToPixel(0)), 100.0, 1e-6);
    EXPECT_GT(f.box.PixelToPosition(199), 2.0e9L);
}

TEST(TMarkersSet, CountsAndLookUps) {
    TMarkersSet set(5);
    ASSERT_EQ(set.GetMarkersCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(set.GetMarker(i)->Index, i);
        EXPECT_TRUE(set.GetMarker(i)->GetReadyForDrawing());
    }
    EXPECT_EQ(set.GetMarker(-1), nullptr);
    EXPECT_EQ(set.GetMarker(5), nullptr);

    set.GetMarker(1)->SetVisible(true);
    set.GetMarker(3)->SetVisible(true);
    set.GetMarker(1)->SetPosition(10);
    set.GetMarker(3)->SetPosition(20);
    set.GetMarker(2)->SetPosition(15); // hidden
    EXPECT_EQ(set.GetNextMarker(1), set.GetMarker(3));
    EXPECT_EQ(set.GetNextMarker(-1), set.GetMarker(1));
    EXPECT_EQ(set.GetPrevMarker(3), set.GetMarker(1));
    EXPECT_EQ(set.GetPrevMarker(1), nullptr);
    EXPECT_EQ(set.GetNextMarker(3), nullptr);
    EXPECT_EQ(set.FindMarkerAtPosition(12, 2), set.GetMarker(1)); // ends included
    EXPECT_EQ(set.FindMarkerAtPosition(13, 2), nullptr);
    EXPECT_EQ(set.FindMarkerAtPosition(15, 0), nullptr);          // hidden markers are not hit
    EXPECT_EQ(set.FindMarkerAtPosition(15, 5), set.GetMarker(1)); // first in index order

    set.SetMarkersCount(2);
    EXPECT_EQ(set.GetMarkersCount(), 2);
    set.SetMarkersCount(0);
    EXPECT_EQ(set.GetMarkersCount(), 0);
    set.SetMarkersCount(-3);
    EXPECT_EQ(set.GetMarkersCount(), 0);
}

TEST(TMarkersBox, ConstructionBindsMarkers) {
    TBoxFixture f;
    EXPECT_EQ(f.box.Markers->GetMarkersCount(), 5);
    EXPECT_FALSE(f.box.ReadyForDrawing);
    EXPECT_EQ(f.box.GetValueRect(), Rect(0, 0, 100, 30));
    EXPECT_EQ(f.box.GetBorderRect(), Rect(0, 0, 100, 30));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.box.GetMarker(i)->Intersection, f.box.Intersection.get());
    EXPECT_EQ(f.box.Intersection->Pen, (TPen{0x00C0C0, 5, psSolid, pmXor}));
    EXPECT_EQ(f.box.GetMarker(0)->Pen, (TPen{clWhite, 1, psSolid, pmXor}));
}

TEST(TMarkersBox, SpacingRuleKeepsVisibleNeighboursApart) {
    TBoxFixture f;
    TMarkersBox& b = f.box;
    for (int i : {1, 3}) b.GetMarker(i)->SetVisible(true);
    b.SetMarkerPosition(3, 40);
    b.SetMarkerPosition(1, 20);
    // MinMarkersSpace 0 still keeps one position between them.
    b.SetMarkerPosition(1, 40);
    EXPECT_EQ(b.GetMarker(1)->GetPosition(), 39);
    b.SetMarkerPosition(3, 10);
    EXPECT_EQ(b.GetMarker(3)->GetPosition(), 40);
    // 10 pixels are trunc(100 x 10 / 200 + 1) = 6 positions; hidden marker 2 in between is no
    // neighbour of marker 1.
    b.GetMarker(2)->SetPosition(35);
    b.MinMarkersSpace = 10;
    b.SetMarkerPosition(1, 38);
    EXPECT_EQ(b.GetMarker(1)->GetPosition(), 34);
    // Clamped into the range.
    b.SetMarkerPosition(4, 500);
    EXPECT_EQ(b.GetMarker(4)->GetPosition(), 100);
    b.SetMarkerPosition(0, -7);
    EXPECT_EQ(b.GetMarker(0)->GetPosition(), 0);
    // The previous neighbour wins when both bounds conflict.
    b.GetMarker(2)->SetVisible(true);
    b.SetMarkerPosition(2, 37);
    EXPECT_EQ(b.GetMarker(2)->GetPosition(), 40); // 34 + 6 beats 40 - 6
    // Out of range indexes are ignored.
    b.SetMarkerPosition(9, 1);
    b.ShiftMarker(-1, 1);
}

TEST(TMarkersBox, ShiftMarkersAndValueRangeSetters) {
    TBoxFixture f;
    TMarkersBox& b = f.box;
    for (int i : {1, 3}) b.GetMarker(i)->SetVisible(true);
    b.SetMarkerPosition(3, 21); // marker 3 first: at 0 it would hold marker 1 below it
    b.SetMarkerPosition(1, 20);
    b.ShiftMarkers(5); // last to first: marker 3 moves first, then 1 follows
    EXPECT_EQ(b.GetMarker(1)->GetPosition(), 25);
    EXPECT_EQ(b.GetMarker(3)->GetPosition(), 26);
    b.ShiftMarkers(-5); // still last to first: 3 is held by 1, then 1 moves
    EXPECT_EQ(b.GetMarker(1)->GetPosition(), 20);
    EXPECT_EQ(b.GetMarker(3)->GetPosition(), 26);

    b.SetMarkerPosition(3, 90);
    b.SetXValueMax(50);
    EXPECT_EQ(b.XValueMax, 50);
    EXPECT_EQ(b.XBorderMax, 50);
    EXPECT_EQ(b.GetMarker(3)->GetPosition(), 50);
    b.SetXValueMin(30);
    EXPECT_EQ(b.XBorderMin, 30);
    EXPECT_EQ(b.GetMarker(1)->GetPosition(), 30);
    b.SetYValueMax(10);
    b.SetYValueMin(5);
    EXPECT_EQ(b.GetBorderRect(), Rect(30, 5, 50, 10));
    b.SetBorderRect(Rect(1, 2, 3, 4));
    EXPECT_EQ(b.GetBorderRect(), Rect(1, 2, 3, 4)); // stored without checks
    b.SetValueRect(Rect(0, 0, 1000, 40));
    EXPECT_EQ(b.GetValueRect(), Rect(0, 0, 1000, 40));
}

TEST(TMarkersBox, MarkerDrawsXorLineAndDotAndHidesAtTheSamePlace) {
    TBoxFixture f;
    TMarkersBox& b = f.box;
    b.OnNeedValueForPosition = [](int32_t p) { return p / 10; };
    TMarker* m = b.GetMarker(1);
    m->ShowIntersection = true;
    m->SetPosition(50);
    m->SetVisible(true);
    auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].From, (TPoint{100, 0}));
    EXPECT_EQ(lines[0].To, (TPoint{100, 100}));
    EXPECT_EQ(lines[0].Pen.Mode, pmXor);
    EXPECT_EQ(lines[1].From, (TPoint{100, 16})); // value 5 of 0..30 on 100 rows
    EXPECT_EQ(lines[1].To, (TPoint{100, 16}));
    EXPECT_EQ(lines[1].Pen.Width, 5);
    EXPECT_EQ(f.canvas->Pen, TPen{}); // the canvas pen is restored

    // A move draws the old image again, then the new one.
    f.canvas->Clear();
    m->SetPosition(60);
    lines = f.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].From.x, 100);
    EXPECT_EQ(lines[2].From.x, 120);

    // Same position: nothing drawn, but the owner still hears of it.
    int reported = 0;
    b.SetReadyForDrawing();
    b.OnMarkerPositionChanged = [&](TMarker*, int32_t p) { reported = p; };
    f.canvas->Clear();
    m->SetPosition(60);
    EXPECT_TRUE(f.Lines().empty());
    EXPECT_EQ(reported, 60);

    // Length centres the line on the crossing row; without the event the row is a third.
    b.OnNeedValueForPosition = nullptr;
    m->Length = 40;
    m->ShowIntersection = false;
    f.canvas->Clear();
    m->Paint();
    lines = f.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].From, (TPoint{120, 13}));
    EXPECT_EQ(lines[0].To, (TPoint{120, 53}));
}

TEST(TMarkersBox, MarkerOutsideDrawableColumnsIsNotDrawn) {
    TBoxFixture f;
    TMarker* m = f.box.GetMarker(0);
    f.box.XValueMin = -1000;
    f.box.XValueMax = 1000000;
    m->SetPosition(-50); // column -100
    m->SetVisible(true);
    EXPECT_TRUE(f.Lines().empty());
    EXPECT_EQ(m->X, -100); // remembered
    m->SetVisible(false);
    EXPECT_TRUE(f.Lines().empty());
    m->SetPosition(16001); // column 32002
    m->SetVisible(true);
    EXPECT_TRUE(f.Lines().empty());
    m->SetPosition(16000); // column 32000
    EXPECT_EQ(f.Lines().size(), 1u);
}

TEST(TMarkersBox, PaintOrderAndReadiness) {
    TBoxFixture f;
    std::vector<std::string> order;
    f.box.OnPaint = [&](TPaintControl*) { order.push_back("box"); };
    f.box.OnDoPaint = [&](TPaintControl*) { order.push_back("owner"); };
    f.box.GetMarker(2)->SetVisible(true);
    f.canvas->Clear();
    f.box.Paint();
    EXPECT_EQ(order, std::vector<std::string>{"box"});
    EXPECT_TRUE(f.Lines().empty());
    f.box.SetReadyForDrawing();
    f.box.Paint();
    EXPECT_EQ(order, (std::vector<std::string>{"box", "box", "owner"}));
    EXPECT_EQ(f.Lines().size(), 1u); // marker 2 after the owner's painting
}

namespace {
struct TMouseLog {
    std::vector<std::string> events;
    void Bind(TMarkersBox& b) {
        b.OnDoMouseDown = [this](TPaintControl*, TMouseButton, TShiftState, int x, int) {
            events.push_back("down " + std::to_string(x));
        };
        b.OnDoMouseMove = [this](TPaintControl*, TShiftState, int x, int) {
            events.push_back("move " + std::to_string(x));
        };
        b.OnDoMouseUp = [this](TPaintControl*, TMouseButton, TShiftState, int x, int) {
            events.push_back("up " + std::to_string(x));
        };
    }
};

struct TRecordingHost : TControlHost {
    bool captured = false;
    TCursor cursor = crDefault;
    void Invalidate() override {}
    void SetCursor(TCursor c) override { cursor = c; }
    void SetMouseCapture(bool c) override { captured = c; }
};
} // namespace

TEST(TMarkersBox, DragWithThreePixelHitZone) {
    TBoxFixture f;
    TMarkersBox& b = f.box;
    TMouseLog log;
    log.Bind(b);
    TRecordingHost host;
    b.Host = &host;
    b.GetMarker(1)->SetVisible(true);
    b.SetMarkerPosition(1, 40); // pixel 80

    b.MouseDown(mbLeft, ssLeft, 90, 5); // not ready: nothing at all
    EXPECT_TRUE(log.events.empty());
    b.SetReadyForDrawing();

    b.MouseDown(mbLeft, ssLeft, 86, 5); // position 43.5 -> 43, tolerance 2: misses 40
    EXPECT_EQ(log.events, std::vector<std::string>{"down 86"});
    EXPECT_FALSE(b.Dragging);
    b.MouseUp(mbLeft, 0, 86, 5);

    b.MouseMove(0, 84, 5); // 42: within 2 of 40
    EXPECT_EQ(host.cursor, crHSplit);
    b.MouseMove(0, 150, 5);
    EXPECT_EQ(host.cursor, crDefault);

    log.events.clear();
    b.MouseDown(mbLeft, ssLeft, 84, 5);
    EXPECT_TRUE(b.Dragging);
    EXPECT_EQ(b.DraggedMarker, 1);
    EXPECT_TRUE(host.captured);
    EXPECT_TRUE(log.events.empty()); // the press that starts a drag is not forwarded
    b.MouseMove(ssLeft, 120, 5);
    EXPECT_EQ(b.GetMarker(1)->GetPosition(), 60);
    b.MouseMove(ssLeft, 1000, 5);
    EXPECT_EQ(b.GetMarker(1)->GetPosition(), 100); // kept in the range
    b.MouseUp(mbLeft, 0, 1000, 5);
    EXPECT_FALSE(b.Dragging);
    EXPECT_FALSE(host.captured);
    EXPECT_EQ(host.cursor, crDefault);
    EXPECT_EQ(log.events, (std::vector<std::string>{"move 120", "move 1000"}));
    b.Host = nullptr;
}

TEST(TMarkersBox, ModifiersAndOtherButtons) {
    TBoxFixture f;
    TMarkersBox& b = f.box;
    TMouseLog log;
    log.Bind(b);
    b.SetReadyForDrawing();
    b.GetMarker(1)->SetVisible(true);
    b.SetMarkerPosition(1, 40);

    b.MouseDown(mbLeft, ssLeft | ssCtrl, 80, 5); // Ctrl: no drag, the press goes to the owner
    b.MouseDown(mbRight, ssRight, 80, 5);
    EXPECT_FALSE(b.Dragging);
    EXPECT_EQ(log.events, (std::vector<std::string>{"down 80", "down 80"}));

    // A drag ends on any release of the left button, modifiers or not.
    b.MouseDown(mbLeft, ssLeft, 80, 5);
    ASSERT_TRUE(b.Dragging);
    b.MouseUp(mbRight, ssLeft, 80, 5); // another button: forwarded, the drag goes on
    EXPECT_TRUE(b.Dragging);
    b.MouseUp(mbLeft, ssShift | ssCtrl, 80, 5);
    EXPECT_FALSE(b.Dragging);
    EXPECT_EQ(log.events.back(), "up 80");
}
