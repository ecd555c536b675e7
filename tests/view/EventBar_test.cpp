// The event strip: icon places, painting, hits, and the selection with its veto, redirection
// and guard.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "view/EventBar.h"
#include "view/RecordingCanvas.h"

namespace {

// A 400 x 100 surface showing positions 0..4000 and a visible strip with 16 x 16 icons.
struct TStrip {
    TMarkersBox box{5};
    TRecordingCanvas* canvas;
    TImageList images{16, 16};
    TRefEventBar bar;
    std::vector<int> asked; // indexes the handler was called with
    TStrip() {
        auto c = std::make_unique<TRecordingCanvas>(400, 100);
        canvas = c.get();
        box.SetCanvas(std::move(c));
        box.SetClientSize(400, 100);
        box.Color = clWhite;
        images.Add({"KKKKKKKKKKKKKKKK"}, {{'K', clBlack}});
        images.Add({"", "RR"}, {{'R', clRed}});
        bar.Surface = &box;
        bar.ImageList = &images;
        bar.Visible = true;
        bar.SetVisiblePos(0, 4000);
        bar.OnEventMarkSelected = [this](int mark, bool&) { asked.push_back(mark); };
    }
    TRefEventMark* Add(int position, int partner = -1, int lift = 0) {
        TRefEventMark m;
        m.Position = position;
        m.Partner = partner;
        m.Lift = lift;
        return bar.AddMark(m);
    }
    // XOR frames drawn: polylines with the 3-pixel XOR pen.
    std::vector<TCanvasCall> Frames() const {
        std::vector<TCanvasCall> v;
        for (const TCanvasCall& c : canvas->Of(TCanvasOp::Polyline))
            if (c.Pen.Mode == pmXor && c.Pen.Width == 3) v.push_back(c);
        return v;
    }
};

} // namespace

TEST(TRefEventBar, IconPlaces) {
    TStrip s;
    s.Add(1000);
    s.bar.MarkAlign = emaCenter;
    EXPECT_EQ(s.bar.PosToPix(1000), 100);
    // A 16-pixel icon at pixel 100 covers columns 92 .. 108.
    EXPECT_EQ(s.bar.GetEventMarkRect(0), Rect(92, 84, 108, 100));
    s.bar.MarkAlign = emaLeft;
    EXPECT_EQ(s.bar.GetEventMarkRect(0), Rect(100, 84, 116, 100));
    s.bar.MarkAlign = emaRight;
    EXPECT_EQ(s.bar.GetEventMarkRect(0), Rect(84, 84, 100, 100));
    // A lift raises the icon, but never above the strip.
    s.bar.Marks[0]->Lift = 3;
    s.bar.Height = 17;
    EXPECT_EQ(s.bar.GetEventMarkRect(0).Top, 83);
    s.bar.Marks[0]->Lift = 30;
    EXPECT_EQ(s.bar.GetEventMarkRect(0).Top, 83);
    EXPECT_EQ(s.bar.GetEventMarkRect(0).Bottom, 99);
    // Outside the list: empty.
    EXPECT_EQ(s.bar.GetEventMarkRect(1), TRect{});
    EXPECT_EQ(s.bar.GetEventMarkRect(-1), TRect{});
    // Rounded to the nearest column; a window of no width maps everything to 1.
    EXPECT_EQ(s.bar.PosToPix(1005), 101);
    EXPECT_EQ(s.bar.PosToPix(1004), 100);
    EXPECT_EQ(s.bar.PixToPos(101), 1010);
    s.bar.SetVisiblePos(7, 7);
    EXPECT_EQ(s.bar.PosToPix(123456), 1);
}

TEST(TRefEventBar, WithoutImageListNothingIsDrawnOrHit) {
    TStrip s;
    s.Add(0);
    s.bar.ImageList = nullptr;
    EXPECT_EQ(s.bar.GetEventMarkRect(0), TRect{});
    s.bar.Paint();
    EXPECT_FALSE(s.bar.DoMouseDown(mbLeft, 0, 99));
    EXPECT_FALSE(s.bar.DoMouseDown(mbLeft, 0, 0));
    s.bar.SetActiveMark(0); // selected, but no frame where there are no icons
    EXPECT_EQ(s.bar.ActiveMark, 0);
    EXPECT_EQ(s.canvas->Calls.size(), 0u);
}

TEST(TRefEventBar, PaintDrawsVisibleMarksThenTheFrame) {
    TStrip s;
    s.Add(1000);
    s.Add(5000)->ImageIndex = 1; // beyond the visible range: not drawn
    s.Add(4000)->ImageIndex = 1; // on the right edge: drawn
    s.bar.ActiveMark = 0;
    const TPen pen = s.canvas->Pen;
    s.bar.Paint();
    auto lines = s.canvas->Of(TCanvasOp::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].From, (TPoint{100, 84}));
    EXPECT_EQ(lines[0].Pen.Color, clBlack);
    EXPECT_EQ(lines[1].From, (TPoint{400, 85}));
    EXPECT_EQ(lines[1].Pen.Color, clRed);
    ASSERT_EQ(s.canvas->Calls.back().Op, TCanvasOp::Polyline);
    EXPECT_EQ(s.canvas->Calls.back().Pen.Color, clWhite ^ clRed);
    EXPECT_EQ(s.canvas->Pen, pen);
    // Invisible: nothing at all.
    s.canvas->Clear();
    s.bar.Visible = false;
    s.bar.Paint();
    EXPECT_EQ(s.canvas->Calls.size(), 0u);
}

TEST(TRefEventBar, ClickHits) {
    TStrip s;
    s.bar.MarkAlign = emaCenter;
    s.Add(1000); // columns 92 .. 108
    s.Add(1050); // columns 97 .. 113: overlaps the first
    EXPECT_TRUE(s.bar.DoMouseDown(mbRight, 100, 90));
    EXPECT_EQ(s.bar.ActiveMark, 0);                  // the earlier of two overlapping icons
    EXPECT_TRUE(s.bar.DoMouseDown(mbLeft, 113, 84)); // edges included
    EXPECT_EQ(s.bar.ActiveMark, 1);
    EXPECT_FALSE(s.bar.DoMouseDown(mbLeft, 114, 90));
    EXPECT_FALSE(s.bar.DoMouseDown(mbLeft, 100, 83)); // above the strip
    EXPECT_EQ(s.bar.ActiveMark, 1);
    s.bar.Visible = false;
    EXPECT_FALSE(s.bar.DoMouseDown(mbLeft, 100, 90));
    EXPECT_EQ(s.asked, (std::vector<int>{0, 1}));
}

TEST(TRefEventBar, MarksFarOutsideANarrowWindow) {
    // A window of ten positions on 400 pixels puts a mark two thousand million positions away
    // at the end of the pixel range: its icon stays there, whatever the alignment, and is not hit.
    for (TRefEventMarkAlign align : {emaLeft, emaRight, emaCenter}) {
        TStrip s;
        s.bar.MarkAlign = align;
        s.bar.SetVisiblePos(0, 10);
        s.Add(2000000000);
        s.Add(-2000000000);
        const TRect far = s.bar.GetEventMarkRect(0), before = s.bar.GetEventMarkRect(1);
        EXPECT_GT(far.Left, 400);
        EXPECT_GE(far.Right, far.Left);
        EXPECT_LT(before.Right, 0);
        EXPECT_GE(before.Right, before.Left);
        EXPECT_FALSE(s.bar.DoMouseDown(mbLeft, 399, 90));
        EXPECT_FALSE(s.bar.DoMouseDown(mbLeft, 0, 90));
        s.bar.SetActiveMark(0); // its frame lies off the surface
        EXPECT_EQ(s.bar.ActiveMark, 0);
    }
}

TEST(TRefEventBar, SelectionFramesItsPartnerAndErasesTheOldFrame) {
    TStrip s;
    s.Add(1000, 1);
    s.Add(2000, 0);
    s.Add(3000);
    s.bar.SetActiveMark(0);
    ASSERT_EQ(s.Frames().size(), 2u); // the mark and its partner
    EXPECT_EQ(s.Frames()[0].Points, TRefEventBar::RectToPolyline(s.bar.GetEventMarkRect(0)));
    EXPECT_EQ(s.Frames()[1].Points, TRefEventBar::RectToPolyline(s.bar.GetEventMarkRect(1)));
    s.canvas->Clear();
    s.bar.SetActiveMark(2);
    ASSERT_EQ(s.Frames().size(), 3u); // both old frames erased, the new one drawn
    EXPECT_EQ(s.Frames()[2].Points, TRefEventBar::RectToPolyline(s.bar.GetEventMarkRect(2)));
    EXPECT_EQ(s.bar.ActiveMark, 2);
}

TEST(TRefEventBar, DeselectAndIndexesBeyondTheList) {
    TStrip s;
    s.Add(1000);
    s.bar.SetActiveMark(0);
    s.bar.SetActiveMark(1); // at the count: nothing, nobody asked
    EXPECT_EQ(s.bar.ActiveMark, 0);
    s.bar.SetActiveMark(-1);
    EXPECT_EQ(s.bar.ActiveMark, -1);
    EXPECT_EQ(s.asked, (std::vector<int>{0, -1}));
    EXPECT_EQ(s.Frames().size(), 2u);
}

TEST(TRefEventBar, ClearingErasesTheFrame) {
    TStrip s;
    s.Add(1000);
    s.Add(2000);
    s.bar.SetActiveMark(0);
    s.canvas->Clear();
    s.bar.ClearEventList();
    EXPECT_EQ(s.Frames().size(), 1u);
    EXPECT_EQ(s.bar.ActiveMark, -1);
    EXPECT_TRUE(s.bar.Marks.empty());
}

TEST(TRefEventBar, HandlerVetoes) {
    TStrip s;
    s.Add(1000);
    s.Add(2000);
    s.bar.SetActiveMark(0);
    s.bar.OnEventMarkSelected = [](int, bool& canDraw) { canDraw = false; };
    s.canvas->Clear();
    s.bar.SetActiveMark(1);
    EXPECT_EQ(s.bar.ActiveMark, -1);  // not even the mark selected before stays
    EXPECT_EQ(s.Frames().size(), 1u); // its frame erased
}

TEST(TRefEventBar, HandlerRedirects) {
    TStrip s;
    for (int p : {1000, 2000, 3000}) s.Add(p);
    int calls = 0;
    s.bar.OnEventMarkSelected = [&](int mark, bool&) {
        ++calls;
        if (mark == 0) s.bar.SetActiveMark(2);
        s.bar.SetActiveMark(7); // beyond the list: ignored
    };
    s.bar.SetActiveMark(0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.bar.ActiveMark, 2);
    // A handler that empties the list leaves no mark selected.
    s.bar.OnEventMarkSelected = [&](int, bool&) { s.bar.ClearEventList(); };
    s.bar.SetActiveMark(1);
    EXPECT_EQ(s.bar.ActiveMark, -1);
}

TEST(TRefEventBar, HandlerSelectsOnAnotherBar) {
    // The trace window's handler may select in another window's strip: each strip takes its
    // own index.
    TStrip s, other;
    for (int p : {1000, 2000, 3000}) {
        s.Add(p);
        other.Add(p);
    }
    s.bar.OnEventMarkSelected = [&](int mark, bool&) {
        s.asked.push_back(mark);
        other.bar.SetActiveMark(2);
    };
    s.bar.SetActiveMark(0);
    EXPECT_EQ(s.bar.ActiveMark, 0);
    EXPECT_EQ(other.bar.ActiveMark, 2);
    EXPECT_EQ(other.asked, std::vector<int>{2});
    EXPECT_EQ(other.Frames().size(), 1u);
}

TEST(TRefEventBar, GuardIsReleasedWhenTheHandlerThrows) {
    TStrip s;
    s.Add(1000);
    s.Add(2000);
    s.bar.OnEventMarkSelected = [](int, bool&) { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(s.bar.SetActiveMark(0), std::runtime_error);
    EXPECT_EQ(s.bar.ActiveMark, -1);
    // Selection still works afterwards, on this bar and on any other.
    int calls = 0;
    s.bar.OnEventMarkSelected = [&](int, bool&) { ++calls; };
    s.bar.SetActiveMark(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.bar.ActiveMark, 1);
    TStrip other;
    other.Add(500);
    other.bar.SetActiveMark(0);
    EXPECT_EQ(other.asked, std::vector<int>{0});
}

TEST(TRefEventBar, AssignCopiesSettingsOnly) {
    TStrip s;
    s.Add(1000);
    s.bar.SetActiveMark(0);
    TRefEventBar other;
    other.ActiveMarkColor = clBlue;
    other.Height = 21;
    other.MarkAlign = emaRight;
    other.MarkColor = clGreen;
    other.Visible = false;
    other.ImageList = nullptr;
    bool called = false;
    other.OnEventMarkSelected = [&](int, bool&) { called = true; };
    s.bar.Assign(other);
    EXPECT_EQ(s.bar.ActiveMarkColor, clBlue);
    EXPECT_EQ(s.bar.Height, 21);
    EXPECT_EQ(s.bar.MarkAlign, emaRight);
    EXPECT_EQ(s.bar.MarkColor, clGreen);
    EXPECT_FALSE(s.bar.Visible);
    EXPECT_EQ(s.bar.ImageList, nullptr);
    EXPECT_EQ(s.bar.Marks.size(), 1u);
    EXPECT_EQ(s.bar.ActiveMark, 0);
    EXPECT_EQ(s.bar.Surface, &s.box);
    s.bar.SetActiveMark(-1);
    EXPECT_TRUE(called);
}

TEST(TImageList, PicturesAsRuns) {
    TImageList list(4, 2);
    list.Add({"AAB.C", "  A", "ignored row"}, {{'A', clRed}, {'B', clBlue}});
    EXPECT_EQ(list.Count(), 1);
    TRecordingCanvas canvas;
    canvas.Pen.Color = clGreen;
    list.Draw(&canvas, 10, 20, 0);
    list.Draw(&canvas, 10, 20, 1); // no such picture
    auto lines = canvas.Of(TCanvasOp::Line);
    ASSERT_EQ(lines.size(), 3u); // "AA", "B" ('C' is past the width and unknown), "A"
    EXPECT_EQ(lines[0].From, (TPoint{10, 20}));
    EXPECT_EQ(lines[0].To, (TPoint{12, 20}));
    EXPECT_EQ(lines[0].Pen.Color, clRed);
    EXPECT_EQ(lines[1].From, (TPoint{12, 20}));
    EXPECT_EQ(lines[1].Pen.Color, clBlue);
    EXPECT_EQ(lines[2].From, (TPoint{12, 21}));
    EXPECT_EQ(canvas.Pen.Color, clGreen);
    EXPECT_EQ(EventMarkImages()->Count(), 8);
}
