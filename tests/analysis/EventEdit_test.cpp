#include "analysis/math/EventEdit.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "analysis/EventsBehindEndTrace.h"
#include "analysis/math/EventMath.h"
#include "analysis/TraceBuilder.h"
#include "model/SorFile.h"
#include "support/TestData.h"
#include "synth/SynthTrace.h"

namespace {

// A fibre of 1000 points 10 time units apart (times 0 .. 10000) with events at 0, 3000, 6000
// and an end event at 9000.
std::unique_ptr<TSorData> FourEvents() {
    auto s = TTraceBuilder().Segment(1000, 10).Fibre(1000, -10, 0.001).Build();
    AddKeyEvent(s.get(), 0, "0F9999", {0, 0, 200, 500, 0});
    AddKeyEvent(s.get(), 3000, "0F9999", {1000, 2800, 3200, 5500, 0});
    AddKeyEvent(s.get(), 6000, "0F9999", {3500, 5800, 6200, 8500, 0});
    AddKeyEvent(s.get(), 9000, "0E9999", {6500, 8800, 10000, 10000, 0});
    return s;
}

std::vector<int32_t> Times(const TSorData* s) {
    std::vector<int32_t> v;
    for (int i = 0; i < s->KeyEvents->Events->GetCount(); ++i) v.push_back(s->KeyEvents->Events->GetItem(i)->EPT);
    return v;
}

std::vector<int16_t> Numbers(const TSorData* s) {
    std::vector<int16_t> v;
    for (int i = 0; i < s->KeyEvents->Events->GetCount(); ++i) v.push_back(s->KeyEvents->Events->GetItem(i)->EN);
    return v;
}

// A landmark tied to key event `ren` (1-based; 0 none).
void AddLandmark(TSorData* s, int16_t ren) {
    auto* l = new TSorBlockLinkParamLandmark;
    l->REN = ren;
    s->LnkParams->Landmarks->Add(l);
    s->LnkParams->TNL = int16_t(s->LnkParams->Landmarks->GetCount());
}

std::vector<int16_t> LandmarkEvents(const TSorData* s) {
    std::vector<int16_t> v;
    for (int i = 0; i < s->LnkParams->Landmarks->GetCount(); ++i) v.push_back(s->LnkParams->Landmarks->GetItem(i)->REN);
    return v;
}

// One monitoring level with a threshold set per key event (each marked by its loss threshold)
// and a result record per key event.
void AddMonitoring(TSorData* s) {
    auto* level = new TRFTSLevel;
    level->LevelName = "L1";
    level->OwnSet.Thresholds[0].AbsoluteThreshold = 999;
    for (int i = 0; i < s->KeyEvents->Events->GetCount(); ++i) {
        auto* set = new TThresholdsRFTSSet;
        set->Thresholds[0].AbsoluteThreshold = int16_t(100 + i);
        level->InsertThresholdSet(set, i);
    }
    s->RFTSParams->Levels->Add(level);
    s->RFTSParams->TNL = uint16_t(s->RFTSParams->Levels->GetCount());
    s->RFTSEvents->LevelName = "L1";
    for (int i = 0; i < s->KeyEvents->Events->GetCount(); ++i) {
        auto* r = new TSorBlockRFTSEvents1E;
        r->Flags = uint16_t(100 + i);
        s->RFTSEvents->InsertEvent(r, int16_t(i));
    }
}

std::vector<int> ThresholdMarks(const TSorData* s) {
    std::vector<int> v;
    TRFTSLevel* level = s->RFTSParams->GetLevel(0);
    for (int i = 0; i < level->EventSets->GetCount(); ++i)
        v.push_back(level->EventSets->GetItem(i)->Thresholds[0].AbsoluteThreshold);
    return v;
}

std::vector<int> ResultMarks(const TSorData* s) {
    std::vector<int> v;
    for (int i = 0; i < s->RFTSEvents->Events->GetCount(); ++i) v.push_back(s->RFTSEvents->Events->GetItem(i)->Flags);
    return v;
}

} // namespace

TEST(InsertEvent, TimeOrderSameTimeAfterAndRenumbered) {
    auto s = FourEvents();
    auto* e = new TSorBlockKeyEvents1E;
    e->EPT = 3000;
    e->EC = "0F9999";
    ASSERT_EQ(InsertEvent(s.get(), e, 0), 0);
    EXPECT_EQ(s->KeyEvents->Events->GetItem(2), e); // after the event of the same time
    EXPECT_EQ(Times(s.get()), (std::vector<int32_t>{0, 3000, 3000, 6000, 9000}));
    EXPECT_EQ(Numbers(s.get()), (std::vector<int16_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(s->KeyEvents->TNKE, 5);

    auto* f = new TSorBlockKeyEvents1E;
    f->EPT = 1500;
    ASSERT_EQ(InsertEvent(s.get(), f, 0), 0);
    EXPECT_EQ(s->KeyEvents->Events->GetItem(1), f);
    EXPECT_EQ(Numbers(s.get()), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
}

TEST(InsertEvent, RefusedOutsideTheTrace) {
    auto s = FourEvents();
    TSorBlockKeyEvents1E late;
    late.EPT = 10001;
    EXPECT_EQ(InsertEvent(s.get(), &late, 1), 1);
    EXPECT_EQ(s->KeyEvents->TNKE, 4);
    EXPECT_EQ(s->KeyEvents->Events->GetCount(), 4);
    TSorBlockKeyEvents1E early;
    early.EPT = -2;
    EXPECT_EQ(InsertEvent(s.get(), &early, 1), 1);
    // One time unit before the start is still accepted.
    auto* edge = new TSorBlockKeyEvents1E;
    edge->EPT = -1;
    EXPECT_EQ(InsertEvent(s.get(), edge, 0), 0);
    EXPECT_EQ(s->KeyEvents->Events->GetItem(0), edge);
}

TEST(InsertEvent, RecomputesTheNewEvent) {
    auto s = TTraceBuilder().Segment(1000, 10).Fibre(1000, -10, 0.001).Step(500, 0.5).Build();
    AddKeyEvent(s.get(), 0, "0F9999");
    AddKeyEvent(s.get(), 9000, "0E9999");
    auto* e = new TSorBlockKeyEvents1E;
    e->EPT = 5000;
    e->EC = "0F9999";
    e->LMT = "??";
    e->ML[0] = 1000, e->ML[1] = 4500, e->ML[2] = 5500, e->ML[3] = 9000;
    ASSERT_EQ(InsertEvent(s.get(), e, 1), 0);
    EXPECT_EQ(e->EL, 500);
    EXPECT_EQ(e->LMT, "LS");
}

TEST(InsertEvent, DependentBlocksFollow) {
    auto s = FourEvents();
    AddLandmark(s.get(), 2);
    AddLandmark(s.get(), 3);
    AddLandmark(s.get(), 0);
    AddMonitoring(s.get());
    auto* e = new TSorBlockKeyEvents1E;
    e->EPT = 4000;
    ASSERT_EQ(InsertEvent(s.get(), e, 0), 0); // index 2
    EXPECT_EQ(LandmarkEvents(s.get()), (std::vector<int16_t>{2, 4, 0}));
    EXPECT_EQ(ThresholdMarks(s.get()), (std::vector<int>{100, 101, 999, 102, 103}));
    EXPECT_EQ(ResultMarks(s.get()), (std::vector<int>{100, 101, 0, 102, 103}));
    EXPECT_EQ(s->RFTSEvents->TNRFTSE, 5);
}

TEST(DeleteEvent, RenumbersAndRecomputesTheSuccessor) {
    auto s = FourEvents();
    AddLandmark(s.get(), 2);
    AddLandmark(s.get(), 3);
    AddMonitoring(s.get());
    TSorBlockKeyEvents1E* third = s->KeyEvents->Events->GetItem(2);
    third->ACI = 0;
    DeleteEvent(s.get(), 1, 1); // event 2 of 4
    EXPECT_EQ(Times(s.get()), (std::vector<int32_t>{0, 6000, 9000}));
    EXPECT_EQ(Numbers(s.get()), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(s->KeyEvents->TNKE, 3);
    // The former event 3 takes index 1 with its lead-in attenuation recomputed.
    EXPECT_EQ(s->KeyEvents->Events->GetItem(1), third);
    TSorBlockKeyEvents1E check;
    check.Assign(*third);
    ComputeLeadInAttenuation(s.get(), &check);
    EXPECT_NE(third->ACI, 0);
    EXPECT_EQ(third->ACI, check.ACI);
    EXPECT_EQ(LandmarkEvents(s.get()), (std::vector<int16_t>{0, 2}));
    EXPECT_EQ(ThresholdMarks(s.get()), (std::vector<int>{100, 102, 103}));
    EXPECT_EQ(ResultMarks(s.get()), (std::vector<int>{100, 102, 103}));
}

namespace {

// Inserts a splice at km as the trace window does in its splice mode (markers 0 .. 4 at the
// given distances, the event at marker 2), then deletes it again; the attenuation of the event
// after it before and after.
std::pair<double, double> InsertAndDeleteSplice(TSorData* s, double km, const double (&markers)[5]) {
    auto* e = new TSorBlockKeyEvents1E;
    e->EPT = int32_t(s->DistanceToTime(km));
    e->EC = "0A9999";
    e->LMT = "??";
    for (int k = 0; k < 4; ++k) e->ML[k] = int32_t(s->DistanceToTime(markers[k < 2 ? k : k + 1]));
    EXPECT_EQ(InsertEvent(s, e, 1), 0);
    int index = 0;
    while (s->KeyEvents->GetEvent(index) != e) ++index;
    const double before = s->KeyEvents->GetEvent(index + 1)->GetAttenuation();
    DeleteEvent(s, index, 1);
    return {before, s->KeyEvents->GetEvent(index)->GetAttenuation()};
}

} // namespace

// A trace of revision 1.0 stores no marker fields (all 0). Deleting an event recomputes the
// attenuation of the event after it; that once fitted between its empty markers and came out
// 0.000 dB/km. Without markers the section between the two events is fitted.
TEST(DeleteEvent, RecomputesASuccessorWithoutMarkersFromTheEventPositions) {
    TSorData s;
    ASSERT_TRUE(BuildSynthTrace("pulse=1000 spacing=5 length=60 level=-15 att=0.34 noise=-55 event=12.7,0.2 "
                                "event=25.35,0.1,-50 event=38,0.15 end=50.7,-17",
                                s));
    s.Revision = 100;
    for (double km : {0.0, 12.7, 25.35, 38.0, 50.7}) {
        auto* e = AddKeyEvent(&s, int32_t(s.DistanceToTime(km)), km == 50.7 ? "1E9999" : "0F9999");
        e->SetACI(km == 0 ? 0 : 0.34);
    }
    const auto [before, after] = InsertAndDeleteSplice(&s, 24.97, {20, 24.8, 24.97, 25.1, 25.3});
    EXPECT_NEAR(before, 0.34, 1e-9); // inserting recomputes only the new event
    EXPECT_NEAR(after, 0.34, 0.01);
    // An event right after the one before it (no fibre between their dead zones) keeps its value.
    TSorBlockKeyEvents1E* e = s.KeyEvents->GetEvent(2);
    e->EPT = s.KeyEvents->GetEvent(1)->EPT + 100;
    const int16_t aci = e->ACI;
    ComputeLeadInAttenuation(&s, e);
    EXPECT_EQ(e->ACI, aci);
}

TEST(DeleteEvent, SampleTraceOfRevisionOneKeepsItsSectionAfterAnInsertAndDelete) {
    VANTREL_REQUIRE_SAMPLES();
    TSorData s;
    TSorFile f((SampleTraceDir() + "/demo_ab.sor").c_str(), "rb");
    ASSERT_NO_THROW(s.Read(&f));
    ASSERT_EQ(f.status, sfOk);
    const auto [before, after] = InsertAndDeleteSplice(&s, 24.97, {20, 24.8, 24.97, 25.1, 25.3});
    EXPECT_NEAR(before, 0.342, 1e-9);
    EXPECT_NEAR(after, 0.342, 0.01);
}

TEST(DeleteEvent, NeverTheStartTheEndOrAnIndexOutsideTheList) {
    auto s = FourEvents();
    for (int index : {0, 3, 4, 100, -1}) {
        DeleteEvent(s.get(), index, 1);
        EXPECT_EQ(s->KeyEvents->TNKE, 4) << index;
    }
    EXPECT_EQ(Times(s.get()), (std::vector<int32_t>{0, 3000, 6000, 9000}));
    DeleteEvent(nullptr, 1, 1);
}

TEST(Sections, InsertedInOrderWithTheirLoss) {
    auto s = FourEvents();
    auto* a = new TSorBlockQZVEvents1E;
    a->ML[0] = 5000, a->ML[1] = 7000;
    auto* b = new TSorBlockQZVEvents1E;
    b->ML[0] = 1000, b->ML[1] = 3000, b->LMT = "LS";
    auto* c = new TSorBlockQZVEvents1E;
    c->ML[0] = 5000, c->ML[1] = 6000;
    ASSERT_EQ(InsertQzvEvent(s.get(), a), 0);
    ASSERT_EQ(InsertQzvEvent(s.get(), b), 0);
    ASSERT_EQ(InsertQzvEvent(s.get(), c), 0); // same start: after a
    ASSERT_EQ(s->QZVEvents->TNE, 3);
    EXPECT_EQ(s->QZVEvents->Events->GetItem(0), b);
    EXPECT_EQ(s->QZVEvents->Events->GetItem(1), a);
    EXPECT_EQ(s->QZVEvents->Events->GetItem(2), c);
    EXPECT_NEAR(a->GetLoss(), 0.2, 0.0015);
    EXPECT_NEAR(b->GetLoss(), 0.2, 0.0015);

    DeleteEvent(s.get(), 1, 0);
    EXPECT_EQ(s->QZVEvents->TNE, 2);
    EXPECT_EQ(s->QZVEvents->Events->GetItem(1), c);
    DeleteEvent(s.get(), 7, 0); // no such section
    EXPECT_EQ(s->QZVEvents->TNE, 2);
    DeleteEvent(s.get(), 0, 0);
    DeleteEvent(s.get(), 0, 0);
    DeleteEvent(s.get(), 0, 0); // the list is empty
    EXPECT_EQ(s->QZVEvents->TNE, 0);
}

TEST(Sections, RefusedWhenAMarkerLiesOutside) {
    auto s = FourEvents();
    TSorBlockQZVEvents1E beyond;
    beyond.ML[0] = 5000, beyond.ML[1] = 12000; // its end lies beyond the trace
    EXPECT_EQ(InsertQzvEvent(s.get(), &beyond), 1);
    EXPECT_EQ(s->QZVEvents->TNE, 0);
    // ML2 = 0 is not judged.
    auto* inside = new TSorBlockQZVEvents1E;
    inside->ML[0] = 5000, inside->ML[1] = 9000, inside->ML[2] = 0;
    EXPECT_EQ(InsertQzvEvent(s.get(), inside), 0);
}

TEST(CopyEvents, FromALongerReferenceByDistance) {
    // The reference: 2000 points at group index 1.47 (times 0 .. 20000); the trace 1000 points
    // at 1.468 (0 .. 10000). A time t of the reference lies at t x 1.468 / 1.47 on the trace.
    auto ref = TTraceBuilder().Segment(2000, 10).GroupIndex(1.47).Fibre(2000, -10, 0.001).Build();
    AddKeyEvent(ref.get(), 0, "0F9999", {0, 0, 200, 500, 0});
    AddKeyEvent(ref.get(), 3000, "0F9999", {1000, 2800, 3200, 5500, 3100});
    AddKeyEvent(ref.get(), 9800, "0F9999", {7000, 9600, 10000, 12000, 0});    // markers beyond the trace
    AddKeyEvent(ref.get(), 9900, "0E9999", {7000, 9700, 10200, 10200, 0});    // end, markers beyond
    AddKeyEvent(ref.get(), 15000, "0E9999", {12000, 14000, 20000, 20000, 0}); // beyond the trace
    auto* sec = AddSection(ref.get(), 2000, 4000, "2P");
    sec->EC = "GU9999";
    AddSection(ref.get(), 8000, 12000, "2P"); // ends beyond the trace
    AddLandmark(ref.get(), 2);
    auto* level = new TRFTSLevel;
    level->LevelName = "ref";
    ref->RFTSParams->Levels->Add(level);
    ref->RFTSParams->TNL = 1;

    auto s = FourEvents();
    auto* start = s->KeyEvents->Events->GetItem(0);
    AddSection(s.get(), 100, 200);
    CopyEventsFrom(s.get(), ref.get());

    EXPECT_EQ(s->KeyEvents->Events->GetItem(0), start); // event 0 stays
    EXPECT_EQ(s->KeyEvents->TNKE, 3);
    ASSERT_EQ(s->KeyEvents->Events->GetCount(), 3);
    EXPECT_EQ(Numbers(s.get()), (std::vector<int16_t>{1, 2, 3}));
    const double k = 1.468 / 1.47;
    TSorBlockKeyEvents1E* a = s->KeyEvents->Events->GetItem(1);
    EXPECT_EQ(a->EPT, int32_t(3000 * k + 0.5));
    EXPECT_EQ(a->ML[1], int32_t(2800 * k + 0.5));
    EXPECT_EQ(a->ML[3], int32_t(5500 * k + 0.5));
    EXPECT_NE(a->ML[4], 3100); // cleared and found again by the reflectance search
    EXPECT_EQ(a->LMT, "LS");
    // The end event is kept for its time although its markers reach beyond the trace, and
    // recomputed as the end.
    TSorBlockKeyEvents1E* end = s->KeyEvents->Events->GetItem(2);
    EXPECT_EQ(end->EPT, int32_t(9900 * k + 0.5));
    EXPECT_EQ(end->ML[2], 10000);
    EXPECT_EQ(s->KeyEvents->ELMP2, end->EPT);

    // Sections: the one that fits, with 'T' as the second character of its code.
    ASSERT_EQ(s->QZVEvents->TNE, 1);
    TSorBlockQZVEvents1E* c = s->QZVEvents->Events->GetItem(0);
    EXPECT_EQ(c->EC, "GT9999");
    EXPECT_EQ(c->ML[0], int32_t(2000 * k));
    EXPECT_EQ(c->ML[1], int32_t(4000 * k));
    EXPECT_NEAR(c->GetLoss(), 0.2 * k, 0.002);

    // The reference's monitoring set-up and landmarks.
    ASSERT_EQ(s->RFTSParams->TNL, 1);
    EXPECT_EQ(s->RFTSParams->GetLevel(0)->LevelName, "ref");
    EXPECT_EQ(s->RFTSParams->GetLevel(0)->EventSets->GetCount(), 0);
    EXPECT_EQ(LandmarkEvents(s.get()), (std::vector<int16_t>{2}));
}

TEST(CopyEvents, ResultRecordsFollowTheCopiedEvents) {
    auto ref = FourEvents();
    auto s = FourEvents();
    AddMonitoring(s.get());
    CopyEventsFrom(s.get(), ref.get());
    EXPECT_EQ(s->KeyEvents->TNKE, 4);
    EXPECT_EQ(s->RFTSEvents->TNRFTSE, 4);
    EXPECT_EQ(ResultMarks(s.get()), (std::vector<int>{0, 0, 0, 0}));
}

TEST(CopyEvents, IntoATraceWithoutEventsAndFromItself) {
    auto ref = FourEvents();
    auto s = TTraceBuilder().Segment(1000, 10).Fibre(1000, -10, 0.001).Build();
    CopyEventsFrom(s.get(), ref.get());
    EXPECT_EQ(s->KeyEvents->TNKE, 4);
    EXPECT_EQ(s->KeyEvents->Events->GetCount(), 4);
    EXPECT_EQ(Times(s.get()), (std::vector<int32_t>{0, 3000, 6000, 9000}));

    CopyEventsFrom(ref.get(), ref.get());
    EXPECT_EQ(Times(ref.get()), (std::vector<int32_t>{0, 3000, 6000, 9000}));
}

TEST(EventLists, FullListRefusesMore) {
    auto s = TTraceBuilder().Segment(100, 10).Flat(100, -20).Build();
    for (int i = 0; i < 32767; ++i) AddKeyEvent(s.get(), 500, "0F9999");
    auto* e = new TSorBlockKeyEvents1E;
    e->EPT = 500;
    EXPECT_EQ(InsertEvent(s.get(), e, 0), 1);
    EXPECT_EQ(s->KeyEvents->TNKE, 32767);
    delete e;
}

TEST(EventLists, Renumber) {
    auto s = FourEvents();
    for (int i = 0; i < 4; ++i) s->KeyEvents->Events->GetItem(i)->EN = 9;
    RenumberEvents(s.get());
    EXPECT_EQ(Numbers(s.get()), (std::vector<int16_t>{1, 2, 3, 4}));
    RenumberEvents(nullptr);
}

TEST(ClearEvents, TheDependentBlocksFollow) {
    auto s = FourEvents();
    AddLandmark(s.get(), 2);
    AddLandmark(s.get(), 0);
    AddMonitoring(s.get());
    ClearEvents(s.get());
    EXPECT_EQ(s->KeyEvents->TNKE, 0);
    EXPECT_EQ(s->KeyEvents->Events->GetCount(), 0);
    EXPECT_EQ(s->RFTSEvents->TNRFTSE, 0);
    EXPECT_EQ(LandmarkEvents(s.get()), (std::vector<int16_t>{0, 0})) << "no landmark names an event";
    ClearEvents(nullptr);
}

namespace {

// A generated link of 0.2 dB/km (100 ns pulse, 1 m points, 16 km) with a 0.3 dB splice at 4 km, a
// 0.5 dB connector of -40 dB at 8 km and its reflective end at 12 km, and its key events as a
// template that keeps no marker places lists them (another maker's trace, or one saved as 1.0).
std::unique_ptr<TSorData> LinkWithoutMarkerPlaces() {
    auto s = std::make_unique<TSorData>();
    if (!BuildSynthTrace("pulse=100 spacing=1 length=16 att=0.2 event=4,0.3 event=8,0.5,-40 end=12,-20", *s))
        return nullptr;
    AddKeyEvent(s.get(), 0, "1F9999");
    AddKeyEvent(s.get(), int32_t(s->DistanceToTime(4)), "0F9999");
    AddKeyEvent(s.get(), int32_t(s->DistanceToTime(8)), "1F9999");
    AddKeyEvent(s.get(), int32_t(s->DistanceToTime(12)), "1E9999");
    return s;
}

// The loss of the fibre and the events up to the end event, as the table sums it.
double LossUpToTheEnd(const TSorData& s) {
    double loss = 0;
    for (int i = 1; i < s.KeyEvents->Events->GetCount(); ++i) {
        const TSorBlockKeyEvents1E* e = s.KeyEvents->GetEvent(i);
        loss += e->GetAttenuation() * (s.TimeToDistance(e->EPT) - s.TimeToDistance(s.KeyEvents->GetEvent(i - 1)->EPT));
        if (e->IsEndEvent()) break;
        loss += e->GetLoss();
    }
    return loss;
}

} // namespace

// A template without marker places applied to a trace of the link: each event is measured on the
// trace where the trace window puts its markers on it (from its place, its pulse and the events
// beside it), and keeps those places. The splice and the connector once read 0.000 dB, the
// connector turned non-reflective, and the end had no attenuation before it, so that the
// cumulative loss fell short of the end-to-end loss.
TEST(CopyEvents, ATemplateWithoutMarkerPlacesIsMeasuredWhereTheMarkersStand) {
    const auto link = LinkWithoutMarkerPlaces();
    ASSERT_TRUE(link);
    TSorData s;
    s.Assign(*link);
    CopyEventsFrom(&s, link.get());
    ASSERT_EQ(s.KeyEvents->TNKE, 4);
    const TSorBlockKeyEvents1E* splice = s.KeyEvents->GetEvent(1);
    const TSorBlockKeyEvents1E* connector = s.KeyEvents->GetEvent(2);
    const TSorBlockKeyEvents1E* end = s.KeyEvents->GetEvent(3);
    EXPECT_NEAR(splice->GetLoss(), 0.3, 0.03);
    EXPECT_EQ(splice->EC, "0F9999");
    EXPECT_NEAR(connector->GetLoss(), 0.5, 0.03);
    EXPECT_EQ(connector->EC, "1F9999");
    EXPECT_NEAR(connector->GetReflectance(), -40, 1.0);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(s.KeyEvents->GetEvent(i)->GetAttenuation(), 0.2, 0.01) << i;
    for (int i = 1; i < 4; ++i) {
        const std::array<double, 5> places = EventMarkerTimes(*link, i);
        const TSorBlockKeyEvents1E* e = s.KeyEvents->GetEvent(i);
        EXPECT_EQ(e->ML[0], int32_t(places[0])) << i;
        EXPECT_EQ(e->ML[1], int32_t(places[1])) << i;
    }
    EXPECT_NEAR(s.KeyEvents->GetEndToEndLoss(), 12 * 0.2 + 0.3 + 0.5, 0.05);
    EXPECT_NEAR(s.KeyEvents->GetEndToEndLoss(), LossUpToTheEnd(s), 0.05);
    EXPECT_NE(end->EC.c_str()[0], '0'); // its reflection, saturated or not
}

// Events another maker lists behind the end event lie on no fibre of the link: copied in, they
// keep their reflectance but read no loss or attenuation there (they once read the fall into the
// noise behind the far end as their loss), whether the template keeps marker places or not.
TEST(CopyEvents, EventsBehindTheEndReadNoLoss) {
    const auto link = EventsBehindEndTrace();
    ASSERT_TRUE(link);
    TSorData marked;
    marked.Assign(*link);
    CopyEventsFrom(&marked, link.get()); // places its markers
    ASSERT_NE(marked.KeyEvents->GetEvent(3)->ML[1], 0);
    for (TSorData* from : {link.get(), &marked}) {
        TSorData s;
        s.Assign(*link);
        CopyEventsFrom(&s, from);
        ASSERT_EQ(s.KeyEvents->TNKE, 4);
        const TSorBlockKeyEvents1E* behind = s.KeyEvents->GetEvent(3);
        EXPECT_EQ(behind->EL, 0);
        EXPECT_EQ(behind->ACI, 0);
        EXPECT_NE(behind->EC.c_str()[0], '0');
        EXPECT_LT(behind->GetReflectance(), -10);
        EXPECT_NEAR(s.KeyEvents->GetEndToEndLoss(), 12 * 0.2 + 0.3, 0.05);
    }
}
