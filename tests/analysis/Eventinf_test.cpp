#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/report/Eventinf.h"
#include "app/base/Ref.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "model/TextSource.h"
#include "tests/analysis/TraceBuilder.h"
#include "view/RecordingCanvas.h"

namespace {

constexpr double kGroupIndex = 1.5;
constexpr TColor kFirst = 0x0000C0;  // events and stretches
constexpr TColor kSecond = 0x00C000; // vendor sections

// km of a one-way time at the trace's group index.
double Km(double t) { return 299792.5 / kGroupIndex * t * 1e-10; }
int32_t Position(double t) { return int32_t(Km(t) * 10000); }

// 2000 points 100 time units apart (about 2 m), from -5 dB falling 0.001 dB a point, a 0.5 dB
// step at point 1000. The level at point i: -5 - 0.001 i (- 0.5 from point 1000 on).
std::unique_ptr<TRef> MakeRef() {
    TTraceBuilder b;
    b.Segment(2000, 100.0).GroupIndex(kGroupIndex).Fibre(2000, -5.0, 0.001).Step(1000, 0.5);
    auto ref = std::make_unique<TRef>();
    ref->SorData->Assign(*b.Build());
    ref->SorData->FxdParams->ET = 3000; // end threshold 3 dB
    return ref;
}
double LevelAtPoint(double i) { return -5.0 - 0.001 * i - (i >= 1000 ? 0.5 : 0.0); }

TSorBlockKeyEvents1E* Event(TRef& ref, int32_t ept, const char* code, int16_t loss, int32_t reflectance, int16_t aci) {
    TSorBlockKeyEvents1E* e = AddKeyEvent(ref.SorData, ept, code);
    e->EL = loss;
    e->ER = reflectance;
    e->ACI = aci;
    return e;
}

// The reference trace: the launch at 0; a reflective event at point 1000 (1.9986 km), a
// saturated one at point 1500, the fibre end at point 1750; a vendor section over the points
// 200 to 600 with 0.140 dB.
std::unique_ptr<TRef> ReferenceTrace() {
    auto ref = MakeRef();
    Event(*ref, 0, "1F9999", 0, 0, 0);
    Event(*ref, 100000, "1F9999", 500, -45000, 350);
    Event(*ref, 150000, "2F9999", 120, -30000, 360);
    Event(*ref, 175000, "1E9999", 800, -14000, 370);
    AddSection(ref->SorData, 20000, 60000)->EL = 140;
    return ref;
}

// Drawing area 800 x 400 over 0 .. 4 km and 0 .. -10 dB (the value range ends at 0, as the
// trace window sets it): 0.02 pixels per position, 0.04 pixels per value.
const TRect kArea = Rect(0, 0, 800, 400);
const TRect kValues = Rect(0, -10000, 40000, 0);
const TRect kWindow = Rect(0, -10000, 40000, 0);

int PixelX(int32_t x) { return int(x * 0.02); }
int PixelY(int32_t y) { return int((-y) * 0.04 + 0.5); }

std::vector<TCanvasCall> TextsAt(const TRecordingCanvas& c, const std::string& text) {
    std::vector<TCanvasCall> out;
    for (const TCanvasCall& call : c.Of(TCanvasOp::Text))
        if (call.Text == text) out.push_back(call);
    return out;
}

bool HasLine(const TRecordingCanvas& c, TPoint from, TPoint to, TColor colour) {
    for (const TCanvasCall& call : c.Of(TCanvasOp::Line))
        if (call.From == from && call.To == to && call.Pen.Color == colour) return true;
    return false;
}

struct TTexts : ITextSource {
    TString Get(int id) override {
        return id == 2000 ? TString("\xE4\xC1") : id == 2001 ? TString("km") : TString();
    } // "дБ"
};

} // namespace

TEST(TRefEventInfoDraw, ItemsInListOrderWithTheirValues) {
    auto ref = ReferenceTrace();
    TRefEventInfoDraw info;
    info.BuildItems(ref.get());
    std::vector<int> kinds;
    for (const TEventInfoItem& item : info.GetItems()) kinds.push_back(item.Kind);
    // Key events after the first, the stretches before them, both ends of the section, its middle.
    EXPECT_EQ(kinds, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 3}));

    const double events[3][2] = {{100000, 1000}, {150000, 1500}, {175000, 1750}}; // time, point
    for (int i = 0; i < 3; ++i) {
        const TEventInfoItem& e = info.GetItem(i);
        EXPECT_EQ(e.X, Position(events[i][0])) << i;
        EXPECT_EQ(e.Y, int32_t(std::lround(LevelAtPoint(events[i][1]) * 1000))) << i;
        EXPECT_NEAR(e.Distance, Km(events[i][0]), 1e-9) << i;
    }
    EXPECT_DOUBLE_EQ(info.GetItem(0).Value, 0.5);
    EXPECT_DOUBLE_EQ(info.GetItem(0).Reflectance, -45.0);
    EXPECT_EQ(info.GetItem(0).Saturated + info.GetItem(0).ByThreshold, 0);
    EXPECT_EQ(info.GetItem(1).Saturated, 1);   // code 2...
    EXPECT_EQ(info.GetItem(2).ByThreshold, 1); // an end event: the end threshold, not its loss
    EXPECT_DOUBLE_EQ(info.GetItem(2).Value, 3.0);
    EXPECT_DOUBLE_EQ(info.GetItem(2).Reflectance, -14.0);

    // Stretches: anchored halfway, on the trace, with the attenuation of the event after them.
    const double ends[4] = {0, 100000, 150000, 175000};
    for (int i = 0; i < 3; ++i) {
        const TEventInfoItem& s = info.GetItem(3 + i);
        int32_t x = int32_t((Km(ends[i]) + Km(ends[i + 1])) * 10000 * 0.5);
        EXPECT_EQ(s.X, x) << i;
        double point = x * 0.0001 / Km(100); // 100 time units a point
        EXPECT_NEAR(s.Y, LevelAtPoint(point) * 1000, 1.0) << i;
        EXPECT_DOUBLE_EQ(s.Value, 0.35 + 0.01 * i) << i;
    }

    const TEventInfoItem &begin = info.GetItem(6), &end = info.GetItem(7), &middle = info.GetItem(8);
    EXPECT_EQ(begin.IsBegin, 1);
    EXPECT_EQ(end.IsBegin, 0);
    EXPECT_EQ(begin.X, Position(20000));
    EXPECT_EQ(end.X, Position(60000));
    EXPECT_EQ(begin.Y, -5200);
    EXPECT_EQ(end.Y, -5600);
    EXPECT_EQ(middle.X, int32_t((Km(20000) + Km(60000)) * 10000 * 0.5));
    EXPECT_NEAR(middle.Value, 0.140 / (Km(60000) - Km(20000)), 1e-12);

    // Only the launch event, or no events at all (vendor sections alone): no boxes.
    auto lone = MakeRef();
    Event(*lone, 0, "1F9999", 0, 0, 0);
    info.BuildItems(lone.get());
    EXPECT_EQ(info.GetCount(), 0);
    auto none = MakeRef();
    AddSection(none->SorData, 20000, 60000);
    info.BuildItems(none.get());
    EXPECT_EQ(info.GetCount(), 0);
    // Events 0, 1 and 2: the two events, then the two stretches.
    auto three = MakeRef();
    Event(*three, 0, "1F9999", 0, 0, 0);
    Event(*three, 50000, "1F9999", 100, 0, 300);
    Event(*three, 90000, "1F9999", 100, 0, 300);
    info.BuildItems(three.get());
    ASSERT_EQ(info.GetCount(), 4);
    EXPECT_EQ(info.GetItem(1).Kind, eikEvent);
    EXPECT_EQ(info.GetItem(2).Kind, eikStretch);
}

// The boxes on the trace show what the event table shows: a first event away from the trace's
// start is an event with its box and the stretch before it, and a reflectance of 0 dB or more
// (none a fibre can give) is not written.
TEST(TRefEventInfoDraw, BoxesFollowTheEventTable) {
    auto ref = MakeRef();
    Event(*ref, 50000, "1F9999", 400, -40000, 350); // 1 km in: a connector, not the start
    Event(*ref, 100000, "1F9999", 500, 4014, 360);  // a reflectance of +4 dB
    TRefEventInfoDraw info;
    info.BuildItems(ref.get());
    std::vector<int> kinds;
    for (const TEventInfoItem& item : info.GetItems()) kinds.push_back(item.Kind);
    EXPECT_EQ(kinds, (std::vector<int>{0, 0, 1, 1}));
    ASSERT_EQ(info.GetCount(), 4);
    EXPECT_EQ(info.GetItem(0).X, Position(50000));
    EXPECT_DOUBLE_EQ(info.GetItem(0).Value, 0.4);
    EXPECT_DOUBLE_EQ(info.GetItem(0).Reflectance, -40.0);
    EXPECT_DOUBLE_EQ(info.GetItem(1).Reflectance, 0.0);             // not written
    EXPECT_EQ(info.GetItem(2).X, int32_t(Km(50000) * 10000 * 0.5)); // from the start to event 0
    EXPECT_DOUBLE_EQ(info.GetItem(2).Value, 0.35);
}

TEST(TRefEventInfoDraw, BoxesPositionsTextsAndTheOverlapRule) {
    auto ref = ReferenceTrace();
    TLenUnit unit;
    unit.SetType(luM);
    TRefEventInfoDraw info(&unit);
    info.BuildItems(ref.get());
    TRecordingCanvas c(800, 400); // texts: 6 pixels a character, 13 a line
    c.Font.Name = "Tahoma";
    c.Pen = TPen{clRed, 3, psDash, pmXor};
    c.Brush = TBrush{clYellow, bsSolid};
    const TPen pen = c.Pen;
    const TFont font = c.Font;
    const TBrush brush = c.Brush;
    info.SetCanvas(&c, kFirst, kSecond);
    info.Draw(kArea, kValues, 0, kWindow);

    // Anchors: positions and levels mapped linearly onto the area.
    for (const TEventInfoItem& item : info.GetItems()) {
        EXPECT_EQ(item.PixelX, PixelX(item.X));
        EXPECT_EQ(item.PixelY, PixelY(item.Y));
    }
    const TEventInfoItem& e1 = info.GetItem(0);
    EXPECT_EQ(e1.PixelX, 399);
    EXPECT_EQ(e1.PixelY, 260);
    // Sizes of the boxes by kind.
    EXPECT_EQ(TRefEventInfoDraw::Box(e1), Rect(369, 250, 429, 270));
    EXPECT_EQ(TRefEventInfoDraw::Box(info.GetItem(3)).Width(), 80);
    EXPECT_EQ(TRefEventInfoDraw::Box(info.GetItem(6)).Width(), 16);
    EXPECT_EQ(TRefEventInfoDraw::Box(info.GetItem(8)).Height(), 20);

    // Event 1: tick and foot in the first colour, the loss and the reflectance right-aligned
    // above the trace, the distance (in the unit in force) turned upwards below it.
    const int x = e1.PixelX, y = e1.PixelY;
    EXPECT_TRUE(HasLine(c, {x, y - 10}, {x, y + 10}, kFirst));
    EXPECT_TRUE(HasLine(c, {x - 4, y + 10}, {x + 5, y + 10}, kFirst));
    auto loss = TextsAt(c, "0.500");
    ASSERT_EQ(loss.size(), 1u);
    EXPECT_EQ(loss[0].To, (TPoint{x - 3 - 5 * 6, y - 13 - 13}));
    EXPECT_EQ(loss[0].Font.Color, kFirst);
    EXPECT_EQ(loss[0].Font.Orientation, 0);
    EXPECT_EQ(loss[0].Font.Name, "Tahoma");
    EXPECT_EQ(loss[0].Brush.Style, bsClear);
    auto refl = TextsAt(c, "-45.000");
    ASSERT_EQ(refl.size(), 1u);
    EXPECT_EQ(refl[0].To, (TPoint{x - 3 - 7 * 6, y - 13 - 13 - 13}));
    auto dist = TextsAt(c, "1999"); // 1.9986 km in metres
    ASSERT_EQ(dist.size(), 1u);
    EXPECT_EQ(dist[0].Font.Orientation, 900);
    EXPECT_EQ(dist[0].Font.Name, "Arial");
    EXPECT_EQ(dist[0].Font.Height, 12);
    EXPECT_EQ(dist[0].Font.Color, kFirst);
    // The text ends at (x - 5, y + 16) and hangs below it; its baseline there, its line box
    // (13 pixels, ascent 11) to the left.
    EXPECT_EQ(dist[0].To, (TPoint{x - 5 - 11, y + 16 + 4 * 6}));

    // The saturated event writes ">" before its reflectance; the fibre end no loss and no
    // threshold, only its reflectance and its distance.
    EXPECT_EQ(TextsAt(c, ">-30.000").size(), 1u);
    EXPECT_EQ(TextsAt(c, "0.800").size() + TextsAt(c, "3.000").size(), 0u);
    EXPECT_EQ(TextsAt(c, "-14.000").size(), 1u);
    EXPECT_EQ(TextsAt(c, "3498").size(), 1u);

    // Stretch 1 writes its attenuation centred above its anchor, no lines.
    const TEventInfoItem& s1 = info.GetItem(3);
    auto att = TextsAt(c, "0.350 dB/km");
    ASSERT_EQ(att.size(), 1u);
    EXPECT_EQ(att[0].To, (TPoint{s1.PixelX - 11 * 6 / 2, s1.PixelY - 10 - 13}));
    // Stretch 3 lies over the saturated event's box, which came first: no text.
    EXPECT_EQ(info.GetItem(3 + 2).Visible, 0);
    EXPECT_FALSE(info.IsFree(5));
    EXPECT_EQ(TextsAt(c, "0.370 dB/km").size(), 0u);
    EXPECT_EQ(info.GetItem(1).Visible + info.GetItem(2).Visible, 2); // the events keep theirs

    // The section: its start mark with a foot to the right in the second colour and its
    // distance; its end mark lies on stretch 1's box and loses its distance but keeps its line
    // (foot to the left); its middle overlaps stretch 1 too, and a stretch and a section middle
    // may share room: its attenuation is written below the trace.
    const TEventInfoItem &begin = info.GetItem(6), &end = info.GetItem(7), &middle = info.GetItem(8);
    EXPECT_EQ(begin.Visible, 1);
    EXPECT_TRUE(HasLine(c, {begin.PixelX, begin.PixelY + 10}, {begin.PixelX + 5, begin.PixelY + 10}, kSecond));
    auto beginText = TextsAt(c, "400");
    ASSERT_EQ(beginText.size(), 1u);
    EXPECT_EQ(beginText[0].Font.Color, kSecond);
    EXPECT_EQ(beginText[0].Font.Orientation, 900);
    EXPECT_EQ(end.Visible, 0);
    EXPECT_TRUE(HasLine(c, {end.PixelX, end.PixelY - 10}, {end.PixelX, end.PixelY + 10}, kSecond));
    EXPECT_TRUE(HasLine(c, {end.PixelX, end.PixelY + 10}, {end.PixelX - 5, end.PixelY + 10}, kSecond));
    EXPECT_EQ(TextsAt(c, "1199").size(), 0u);
    EXPECT_EQ(middle.Visible, 1);
    auto sectionText = TextsAt(c, "0.175 dB/km");
    ASSERT_EQ(sectionText.size(), 1u);
    EXPECT_EQ(sectionText[0].Font.Color, kSecond);
    EXPECT_EQ(sectionText[0].To, (TPoint{middle.PixelX - 11 * 6 / 2, middle.PixelY + 10}));

    // The canvas gets its pen, font and brush back.
    EXPECT_EQ(c.Pen, pen);
    EXPECT_EQ(c.Font, font);
    EXPECT_EQ(c.Brush, brush);
    // Every line was drawn with a copy pen one pixel wide.
    for (const TCanvasCall& call : c.Of(TCanvasOp::Line)) {
        EXPECT_EQ(call.Pen.Mode, pmCopy);
        EXPECT_EQ(call.Pen.Width, 0);
        EXPECT_EQ(call.Pen.Style, psSolid);
    }
}

TEST(TRefEventInfoDraw, NeighboursEdgesAndTheOutside) {
    auto ref = MakeRef();
    Event(*ref, 0, "1F9999", 0, 0, 0);
    Event(*ref, 100000, "1F9999", 500, 0, 350); // pixel 399
    Event(*ref, 102500, "1F9999", 250, 0, 350); // pixel 409: 10 pixels further
    Event(*ref, 199000, "1F9999", 100, 0, 350); // pixel 795: its box reaches past the edge
    TRefEventInfoDraw info;
    info.BuildItems(ref.get());
    TRecordingCanvas c(800, 400);
    info.SetCanvas(&c, kFirst, kSecond);
    info.Draw(kArea, kValues, 0, kWindow);

    const TEventInfoItem &a = info.GetItem(0), &b = info.GetItem(1), &edge = info.GetItem(2);
    EXPECT_EQ(b.PixelX - a.PixelX, 10);
    EXPECT_EQ(a.Visible, 1);
    EXPECT_EQ(b.Visible, 0);                                                               // texts suppressed ...
    EXPECT_TRUE(HasLine(c, {b.PixelX, b.PixelY - 10}, {b.PixelX, b.PixelY + 10}, kFirst)); // ... tick drawn
    EXPECT_EQ(TextsAt(c, "0.500").size(), 1u);
    EXPECT_EQ(TextsAt(c, "0.250").size(), 0u);
    EXPECT_EQ(edge.PixelX, 795);
    EXPECT_EQ(edge.Visible, 0);
    EXPECT_TRUE(HasLine(c, {795, edge.PixelY - 10}, {795, edge.PixelY + 10}, kFirst));
    EXPECT_EQ(TextsAt(c, "0.100").size(), 0u);
    // Without a unit the distances are written in km.
    EXPECT_EQ(TextsAt(c, "1.9986").size(), 1u);

    // A narrower window: the far event lies right of the area and is skipped altogether.
    c.Clear();
    info.Draw(kArea, kValues, 0, Rect(0, -10000, 30000, 0));
    EXPECT_GT(info.GetItem(2).PixelX, 800);
    EXPECT_EQ(info.GetItem(2).Visible, 0);
    for (const TCanvasCall& call : c.Of(TCanvasOp::Line)) EXPECT_LE(call.From.x, 800);

    // The trace's vertical offset moves every anchor down by its value.
    c.Clear();
    info.Draw(kArea, kValues, 1000, kWindow);
    EXPECT_EQ(info.GetItem(0).PixelY, PixelY(info.GetItem(0).Y - 1000));

    // Without a canvas, or with a window without width, nothing is drawn.
    TRefEventInfoDraw bare;
    bare.BuildItems(ref.get());
    bare.Draw(kArea, kValues, 0, kWindow);
    EXPECT_EQ(bare.GetItem(0).PixelX, 0);
    c.Clear();
    info.Draw(kArea, kValues, 0, Rect(100, -10000, 100, 0));
    EXPECT_TRUE(c.Calls.empty());
}

// An event close enough to an edge that its texts would reach past it shows its lines only: a
// value cut at the edge would misread. Its box alone (30 pixels each side) fits.
TEST(TRefEventInfoDraw, TextsThatWouldBeCutAtAnEdgeAreLeftOut) {
    const struct {
        int32_t ept; // the event's time
        int pixel;   // where it stands (800 pixels over 4 km)
        bool texts;  // whether its texts are written
    } cases[] = {{8800, 35, false}, {14000, 55, true}, {190000, 759, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixel);
        auto ref = MakeRef();
        Event(*ref, 0, "1F9999", 0, 0, 0);
        Event(*ref, c.ept, "1F9999", 120, -43454, 350);
        TRefEventInfoDraw info;
        info.BuildItems(ref.get());
        TRecordingCanvas canvas(800, 400);
        info.SetCanvas(&canvas, kFirst, kSecond);
        info.Draw(kArea, kValues, 0, kWindow);
        const TEventInfoItem& item = info.GetItem(0);
        EXPECT_EQ(item.PixelX, c.pixel);
        EXPECT_EQ(item.Visible, c.texts ? 1 : 0);
        EXPECT_EQ(TextsAt(canvas, "-43.454").size(), c.texts ? 1u : 0u);
        for (const TCanvasCall& call : canvas.Of(TCanvasOp::Text)) EXPECT_GE(call.To.x, 0) << call.Text;
        EXPECT_TRUE(HasLine(canvas, {item.PixelX, item.PixelY - 10}, {item.PixelX, item.PixelY + 10}, kFirst));
    }
}

TEST(TRefEventInfoDraw, SectionWithoutLengthAndUnitNames) {
    auto ref = MakeRef();
    Event(*ref, 0, "1F9999", 0, 0, 0);
    Event(*ref, 100000, "1F9999", 500, 0, 350);
    // Both markers at one place, under stretch 1's label: the marks give way to it, the middle
    // may share its room.
    AddSection(ref->SorData, 50000, 50000)->EL = 200;
    TLenUnit unit;
    TTexts texts;
    unit.LoadNames(&texts); // a level unit name in code page 1251
    TRefEventInfoDraw info(&unit);
    info.BuildItems(ref.get());
    ASSERT_EQ(info.GetCount(), 5);
    EXPECT_TRUE(std::isnan(info.GetItem(4).Value));
    TRecordingCanvas c(800, 400);
    info.SetCanvas(&c, kFirst, kSecond);
    info.Draw(kArea, kValues, 0, kWindow);
    // Written as UTF-8 for the canvas, with "?" for the attenuation that has no value.
    EXPECT_EQ(info.GetItem(4).Visible, 1);
    EXPECT_EQ(TextsAt(c, "? \xD0\xB4\xD0\x91/km").size(), 1u);
    EXPECT_EQ(TextsAt(c, "0.350 \xD0\xB4\xD0\x91/km").size(), 1u);
}

// Two events close along the trace but at levels whose boxes do not meet: a step of the trace
// between them puts the second lower. Its reflectance would be written over the first one's
// loss, so its texts give way; no two texts written overlap.
TEST(TRefEventInfoDraw, TextsThatWouldOverlapGiveWay) {
    TTraceBuilder b;
    b.Segment(2000, 100.0).GroupIndex(kGroupIndex).Fibre(2000, -5.0, 0.001).Step(1000, 0.56);
    auto ref = std::make_unique<TRef>();
    ref->SorData->Assign(*b.Build());
    Event(*ref, 0, "1F9999", 0, 0, 0);
    Event(*ref, 98000, "0F9999", 500, 0, 350);       // point 980
    Event(*ref, 102000, "1F9999", 300, -45000, 350); // point 1020: 16 pixels on, 24 lower
    TRefEventInfoDraw info;
    info.BuildItems(ref.get());
    TRecordingCanvas c(800, 400); // texts: 6 pixels a character, 13 a line
    info.SetCanvas(&c, kFirst, kSecond);
    info.Draw(kArea, kValues, 0, kWindow);

    const TEventInfoItem &a = info.GetItem(0), &second = info.GetItem(1);
    ASSERT_EQ(second.PixelX - a.PixelX, 16);
    ASSERT_GE(second.PixelY - a.PixelY, 20);
    const TRect boxA = TRefEventInfoDraw::Box(a), boxB = TRefEventInfoDraw::Box(second);
    EXPECT_LE(boxA.Bottom, boxB.Top); // the boxes alone would let both write
    EXPECT_EQ(a.Visible, 1);
    EXPECT_EQ(second.Visible, 0);
    EXPECT_EQ(TextsAt(c, "0.500").size(), 1u);
    EXPECT_EQ(TextsAt(c, "-45.000").size(), 0u);
    EXPECT_TRUE(HasLine(c, {second.PixelX, second.PixelY - 10}, {second.PixelX, second.PixelY + 10}, kFirst));

    // The rectangles of the texts on the canvas: horizontal ones from their corner, turned ones
    // upwards from where they start.
    std::vector<TRect> texts;
    for (const TCanvasCall& call : c.Of(TCanvasOp::Text)) {
        const int w = 6 * int(call.Text.size()), h = 13;
        texts.push_back(call.Font.Orientation == 900 ? Rect(call.To.x, call.To.y - w, call.To.x + h, call.To.y)
                                                     : Rect(call.To.x, call.To.y, call.To.x + w, call.To.y + h));
    }
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const TRect &p = texts[i], &q = texts[j];
            EXPECT_FALSE(std::max(p.Left, q.Left) < std::min(p.Right, q.Right) &&
                         std::max(p.Top, q.Top) < std::min(p.Bottom, q.Bottom))
                << i << " " << j;
        }
}
