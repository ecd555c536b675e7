// The alignment of a monitoring trace to its base: matching events, section attenuations and
// their windows, the end of a dead zone, the straightened copy, the insertion of a new event
// with its markers, new events inside the monitored sections, the fibre end and the trimming
// after it; and the library's smoothing filter with its raw copy.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "automat/MonitorFixtures.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoAlign.h"
#include "libs/automat/AutoFilter.h"
#include "libs/automat/AutoMonitor.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

using namespace automat;

namespace {

const char kFibre[] = "length=12 event=2,0.3 event=4.5,0.5,-45 end=10,-14";

TMonitorPair Pair(const std::string& changes, std::vector<TMonitorParameter> params = {}) {
    TMonitorSetup s;
    s.Base = kFibre;
    s.Changes = changes;
    s.Parameters = std::move(params);
    TMonitorPair p;
    std::string error;
    EXPECT_TRUE(MakeMonitorPair(s, p, &error)) << error;
    return p;
}

TSorBlockKeyEvents1E* AddEvent(TSorData& t, int32_t time, std::vector<int32_t> markers = {},
                               const char* code = "0F9999") {
    auto* e = new TSorBlockKeyEvents1E;
    e->EPT = time;
    e->EC = code;
    for (size_t k = 0; k < markers.size() && k < 5; ++k) e->ML[k] = markers[k];
    t.KeyEvents->Events->Add(e);
    t.KeyEvents->TNKE = int16_t(t.KeyEvents->Events->GetCount());
    return e;
}

// A trace of levels falling by dBkm along the fibre from -5 dB, changed by the function.
std::unique_ptr<TSorData> Sloped(int n, double dBkm, double (*change)(int) = nullptr) {
    TSorData probe;
    BuildLevelTrace({0.0, 0.0}, probe);
    const double km = probe.PointToDistance(1) - probe.PointToDistance(0);
    std::vector<double> levels(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) levels[size_t(i)] = -5 - dBkm * km * i + (change ? change(i) : 0.0);
    auto t = std::make_unique<TSorData>();
    BuildLevelTrace(levels, *t);
    return t;
}

int CountEventsBetween(const TSorData& t, double fromKm, double toKm) {
    int n = 0;
    for (int i = 0; i < t.KeyEvents->Events->GetCount(); ++i) {
        const double km = t.TimeToDistance(t.KeyEvents->GetEvent(i)->EPT);
        if (km > fromKm && km < toKm) ++n;
    }
    return n;
}

} // namespace

TEST(MonitorAlign, MatchingEventsByTimeAndByDistance) {
    TSorData t;
    BuildLevelTrace(std::vector<double>(2000, -10), t);
    AddEvent(t, 10000);
    TSorBlockKeyEvents1E* nine = AddEvent(t, 20009);
    TSorBlockKeyEvents1E event;
    event.EPT = 20000;
    event.ML[4] = 20000; // on a flat trace: no reflection
    TMonitorParams params = ReadMonitorParams(&t);
    auto match = [&](TSorData* Y) { return TMonitorAlignment(params).FindMatchingEvent(&t, Y, &event); };
    params.EvtDetectDeltaLen = 0;
    EXPECT_EQ(match(&t), nine);
    nine->EPT = 20010;
    EXPECT_EQ(match(&t), nullptr);
    params.EvtDetectDeltaLen = t.TimeToDistance(10);
    EXPECT_EQ(match(&t), nine);
    // A match by time wins over an earlier one by distance.
    params.EvtDetectDeltaLen = 1.0;
    nine->EPT = 20009;
    EXPECT_EQ(match(&t), nine);
    EXPECT_EQ(match(nullptr), nullptr);
}

TEST(MonitorAlign, SectionAttenuation) {
    auto t = Sloped(20000, 0.35);
    const int32_t t1 = int32_t(t->PointToTime(1000)), t2 = int32_t(t->PointToTime(15000));
    EXPECT_NEAR(SectionAttenuation(t.get(), t1, t2), 0.35, 0.005);
    EXPECT_EQ(SectionAttenuation(t.get(), t1, t1), 0.0); // a stretch of no length
    EXPECT_EQ(SectionAttenuation(t.get(), t2, t1), 0.0);
}

// A change in the middle of a section that leaves the fit over the whole section as it was is
// seen only by windows shorter than the section.
TEST(MonitorAlign, AttenuationComparedInWindows) {
    auto A = Sloped(20000, 0.2);
    // A dip of 0.3 dB symmetric about the middle of the section [2000, 18000].
    auto C = Sloped(20000, 0.2,
                    [](int i) { return i > 8000 && i < 12000 ? -0.3 * (1 - std::fabs(i - 10000) / 2000.0) : 0.0; });
    const int32_t t1 = int32_t(A->PointToTime(2000)), t2 = int32_t(A->PointToTime(18000));
    const double sectionKm = A->TimeToDistance(t2) - A->TimeToDistance(t1);
    TMonitorParams params = ReadMonitorParams(A.get());
    auto changed = [&](TSorData* X, int32_t from, int32_t to) {
        return TMonitorAlignment(params).AttenuationChanged(A.get(), X, from, to);
    };
    params.EvtSearchStep = sectionKm * 2; // longer than the section: one window
    EXPECT_FALSE(changed(C.get(), t1, t2));
    params.EvtSearchStep = sectionKm / 2;
    EXPECT_TRUE(changed(C.get(), t1, t2));
    EXPECT_FALSE(changed(A.get(), t1, t2));
    for (double step : {0.0, -1.0}) {
        params.EvtSearchStep = step;
        EXPECT_FALSE(changed(C.get(), t1, t2)) << step;
    }
    params.EvtSearchStep = sectionKm / 2;
    EXPECT_FALSE(changed(C.get(), t2, t1));
}

TEST(MonitorAlign, EndOfADeadZone) {
    TSorData flat;
    BuildLevelTrace(std::vector<double>(1000, -10), flat);
    auto time = [&](const TSorData& t, int i) { return int32_t(t.PointToTime(i)); };
    // Half a pulse (5 points of 10 ns) after the event, five flat steps.
    EXPECT_EQ(FindDeadZoneEnd(&flat, time(flat, 100), 0), time(flat, 106));
    // The event within 5 points of the limit: the limit.
    EXPECT_EQ(FindDeadZoneEnd(&flat, time(flat, 100), time(flat, 105)), time(flat, 105));
    EXPECT_EQ(FindDeadZoneEnd(&flat, time(flat, 995), 0), time(flat, 1000));
    // Nothing settles before the limit: the limit.
    EXPECT_EQ(FindDeadZoneEnd(&flat, time(flat, 100), time(flat, 108)), time(flat, 108));

    // A reflection of 3 dB over 20 points: where its fall has ended.
    std::vector<double> levels(1000, -10);
    for (int i = 100; i < 120; ++i) levels[size_t(i)] = -7;
    TSorData peak;
    BuildLevelTrace(levels, peak);
    EXPECT_EQ(FindDeadZoneEnd(&peak, time(peak, 98), 0), time(peak, 121));

    EXPECT_EQ(MeanLevel(&peak, 100, 1), -8.0);
    EXPECT_EQ(MeanLevel(&peak, 0, 5), -10.0); // no point before the first
    EXPECT_EQ(MeanLevel(&peak, 1000, 1), 0.0);
}

TEST(MonitorAlign, StraightenedCopy) {
    auto t = Sloped(20000, 0.2);
    const double t1 = t->PointToTime(5000), t2 = t->PointToTime(10000);
    StraightenTrace(t.get(), t1, t2, 1.0);
    EXPECT_EQ(t->RawDataPts, nullptr);
    EXPECT_EQ(t->QZVParams->IsFiltered(), 0);
    // Before t1 straight fibre of 1 dB/km that joins the trace at t1.
    const double km = t->PointToDistance(4000) - t->PointToDistance(1000);
    EXPECT_NEAR(t->GetLevel(1000) - t->GetLevel(4000), 1.0 * km, 0.01);
    EXPECT_NEAR(t->GetLevel(4999), -5 - 0.2 * t->PointToDistance(5000), 0.01);
    // Inside, the trace; after t2 it falls at 1 dB/km (the end threshold lies beyond this
    // trace), and its last 20 points drop to the minimum level.
    EXPECT_NEAR(t->GetLevel(7000), -5 - 0.2 * t->PointToDistance(7000), 0.01);
    const double L2 = -5 - 0.2 * t->PointToDistance(10000);
    EXPECT_NEAR(t->GetLevel(15000), L2 - 1.0 * (t->PointToDistance(15000) - t->PointToDistance(10000)), 0.01);
    EXPECT_LT(t->GetLevel(19999), t->GetLevel(19970) - 3);

    // Times beyond the data are held to it; a trace of one point stays as it is.
    auto u = Sloped(3000, 0.2);
    StraightenTrace(u.get(), -1e9, 1e12, 0.5);
    EXPECT_EQ(u->RawDataPts, nullptr);
    TSorData one;
    BuildLevelTrace({-3.0}, one);
    StraightenTrace(&one, 0, 10, 1.0);
    EXPECT_NEAR(one.GetLevel(0), -3.0, 0.001);
}

TEST(MonitorAlign, FilterKeepsAndRestoresTheRawPoints) {
    auto t = Sloped(5000, 0.2, [](int i) { return (i % 7) * 0.01; });
    std::vector<double> raw;
    for (int i = 0; i < 5000; ++i) raw.push_back(t->GetLevel(i));
    TSorFilter f(t.get());
    f.Apply(5);
    ASSERT_NE(t->RawDataPts, nullptr);
    EXPECT_EQ(t->QZVParams->IsFiltered(), 1);
    EXPECT_EQ(t->RawDataPts->GetValue(1234), raw[1234]);
    int changed = 0;
    for (int i = 0; i < 5000; ++i) changed += t->GetLevel(i) != raw[size_t(i)];
    EXPECT_GT(changed, 1000);
    const double smoothed = t->GetLevel(2345);
    f.Apply(5); // again from the raw points
    EXPECT_EQ(t->GetLevel(2345), smoothed);
    f.Apply(0);
    EXPECT_EQ(t->RawDataPts, nullptr);
    EXPECT_EQ(t->QZVParams->IsFiltered(), 0);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(t->GetLevel(i), raw[size_t(i)]) << i;
    f.Apply(5);
    f.DropBackup();
    EXPECT_EQ(t->RawDataPts, nullptr);
    EXPECT_EQ(t->QZVParams->IsFiltered(), 0);
    EXPECT_EQ(t->GetLevel(2345), smoothed);
}

TEST(MonitorAlign, NewEventMarkers) {
    for (bool correct : {true, false}) {
        SCOPED_TRACE(correct ? "markers corrected" : "markers kept");
        TSorData t;
        BuildLevelTrace(std::vector<double>(3000, -10), t);
        t.RFTSEvents->LevelName = "L";
        TSorBlockKeyEvents1E* A = AddEvent(t, 1000, {0, 1000, 5500, 9000});
        TSorBlockKeyEvents1E* B = AddEvent(t, 9000, {1200, 9000, 9200, 15000});
        automat::ResyncEventLists(&t);
        TSorBlockKeyEvents1E n;
        n.EPT = 5000;
        n.ML[0] = 500, n.ML[1] = 5000, n.ML[2] = 5300, n.ML[3] = 12000;
        TMonitorParams params = ReadMonitorParams(&t);
        params.CorrectMarkers = correct;
        TSorBlockKeyEvents1E* N = TMonitorAlignment(params).InsertNewEvent(&t, &n, correct);
        ASSERT_NE(N, nullptr);
        ASSERT_EQ(t.KeyEvents->GetEvent(1), N);
        // Its own markers stay between its neighbours.
        EXPECT_EQ(N->ML[0], A->ML[2]);
        EXPECT_EQ(N->ML[3], 9000);
        EXPECT_EQ(N->ML[2], 5300);
        if (correct) {
            EXPECT_EQ(A->ML[3], 5000);
            EXPECT_EQ(A->ML[2], FindDeadZoneEnd(&t, 1000, 5000)); // its dead zone ended after N
            EXPECT_LT(A->ML[2], 5000);
            EXPECT_EQ(B->ML[0], 5300);
        } else {
            EXPECT_EQ(A->ML[3], 9000);
            EXPECT_EQ(A->ML[2], 5500);
            EXPECT_EQ(B->ML[0], 1200);
        }
        EXPECT_EQ(B->ML[1], 9000);
        EXPECT_TRUE(MonitoredEvent(&t, 1)->IsBase());
        EXPECT_FALSE(MonitoredEvent(&t, 0)->IsBase());
        EXPECT_EQ((t.RFTSEvents->Flags & 4) != 0, correct); // the alarm when asked
    }
    // An event outside the trace is not inserted.
    TSorData t;
    BuildLevelTrace(std::vector<double>(300, -10), t);
    TSorBlockKeyEvents1E far;
    far.EPT = 1000000000;
    EXPECT_EQ(TMonitorAlignment(ReadMonitorParams(&t)).InsertNewEvent(&t, &far, true), nullptr);
    EXPECT_EQ(t.KeyEvents->Events->GetCount(), 0);
    EXPECT_FALSE(IsSignificantEvent(&t, nullptr));
}

TEST(MonitorAlign, SignificantEvents) {
    TSorData t;
    BuildLevelTrace(std::vector<double>(10, -10), t);
    t.FxdParams->SetLossThreshold(0.1);
    t.FxdParams->SetReflectanceThreshold(-40);
    struct Case {
        int loss, reflectance;
        bool significant;
    } cases[] = {
        {1000, -81000, true}, {50, -39000, true}, {50, -45000, false}, {100, -40000, false}, {-300, -20000, true}};
    for (const Case& c : cases) {
        TSorBlockKeyEvents1E e;
        e.EL = int16_t(c.loss);
        e.ER = c.reflectance;
        EXPECT_EQ(IsSignificantEvent(&t, &e), c.significant) << c.loss << " " << c.reflectance;
    }
}

TEST(MonitorAlign, TrimmingAfterTheFibreEnd) {
    TSorData t;
    BuildLevelTrace(std::vector<double>(1000, -10), t);
    t.RFTSEvents->LevelName = "L";
    AddEvent(t, 0, {}, "0F9999");
    AddEvent(t, 1000, {0, 1000, 1100, 2000}, "0F9999");
    AddEvent(t, 2000, {1100, 2000, 2100, 3000}, "0F9999");
    AddEvent(t, 3000, {2100, 3000, 3100, 3100}, "1E9999");
    automat::ResyncEventLists(&t);
    TrimEventsAfter(&t, 1500);
    ASSERT_EQ(t.KeyEvents->Events->GetCount(), 2);
    EXPECT_EQ(t.RFTSEvents->Events->GetCount(), 2);
    const TSorBlockKeyEvents1E* last = t.KeyEvents->GetEvent(1);
    EXPECT_EQ(last->EPT, 1000);
    EXPECT_EQ(last->IsEndEvent(), 1);
    EXPECT_EQ(last->ML[2], int32_t(t.GetEndTime()));
    EXPECT_EQ(last->ML[3], int32_t(t.GetEndTime()));
    // Event 0, the start of the fibre, always stays and is never renamed.
    TrimEventsAfter(&t, -5);
    ASSERT_EQ(t.KeyEvents->Events->GetCount(), 1);
    EXPECT_NE(t.KeyEvents->GetEvent(0)->EC.c_str()[1], 'A');
}

TEST(MonitorAlign, ChangedEvents) {
    TMonitorPair p = Pair("");
    TMonitorAlignment a(ReadMonitorParams(p.Base.get()));
    CopyEventsFrom(p.Current.get(), p.Base.get());
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(a.EventChanged(p.Base.get(), p.Current.get(), i)) << i;
    // Unchanged at the end: the predicted end is C's last event, no fibre-end change.
    std::unique_ptr<TSorBlockKeyEvents1E> z(a.PredictEndEvent(p.Base.get(), p.Current.get()));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->EPT, LastKeyEvent(p.Current.get())->EPT);
    EXPECT_STREQ(z->EC.c_str(), LastKeyEvent(p.Current.get())->EC.c_str());
    int32_t end = 0, limit = 0;
    int result = mrDone;
    a.CompareFibreEnd(p.Base.get(), p.Current.get(), &end, &limit, &result);
    EXPECT_EQ(result, mrDone);
    EXPECT_EQ(end, LastKeyEvent(p.Base.get())->EPT);
    EXPECT_EQ(limit, end);
    EXPECT_EQ(p.Current->KeyEvents->Events->GetCount(), 4);
    // An event without a partner has changed.
    p.Current->KeyEvents->GetEvent(2)->EPT += 100000;
    EXPECT_TRUE(a.EventChanged(p.Base.get(), p.Current.get(), 2));
}

TEST(MonitorAlign, NewEventsInsideTheMonitoredSections) {
    // A new splice at 7 km in the section from 4.5 to 10 km.
    TMonitorPair p = Pair("event=7,1.0");
    TMonitorAlignment a(ReadMonitorParams(p.Base.get()));
    CopyEventsFrom(p.Current.get(), p.Base.get());
    a.FindNewEvents(p.Base.get(), p.Current.get());
    EXPECT_EQ(CountEventsBetween(*p.Current, 6.9, 7.1), 1);
    EXPECT_EQ(p.Current->KeyEvents->Events->GetCount(), 5);

    // The section starts beyond the base's fibre end (a landmark at the connector): not examined.
    TMonitorPair q = Pair("event=7,1.0", {{"EOFLMN", 1, 1}});
    auto* mark = new TSorBlockLinkParamLandmark;
    mark->LMN = 1;
    mark->REN = 3;
    q.Base->LnkParams->Landmarks->Add(mark);
    q.Base->LnkParams->TNL = 1;
    TMonitorAlignment b(ReadMonitorParams(q.Base.get()));
    EXPECT_EQ(GetEndOfFibreTime(q.Base.get()), q.Base->KeyEvents->GetEvent(2)->EPT);
    CopyEventsFrom(q.Current.get(), q.Base.get());
    b.FindNewEvents(q.Base.get(), q.Current.get());
    EXPECT_EQ(CountEventsBetween(*q.Current, 4.6, 9.9), 0);

    // A small reflection that the straightened copy shows but that passes neither threshold of
    // the trace: its insertion is undone, the alarm with it.
    TMonitorPair r = Pair("event=7,0.02,-50");
    const TMonitorParams params = ReadMonitorParams(r.Base.get());
    TMonitorAlignment c(params);
    TakeBaseThresholds(params, r.Current.get(), r.Base.get());
    SelectLevel(r.Base.get(), r.Current.get(), nullptr);
    CopyEventsFrom(r.Current.get(), r.Base.get());
    c.FindNewEvents(r.Base.get(), r.Current.get());
    EXPECT_EQ(r.Current->KeyEvents->Events->GetCount(), 4);
    EXPECT_EQ(r.Current->RFTSEvents->Flags & 4, 0);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(MonitoredEvent(r.Current.get(), i)->IsBase()) << i;
}

// The comparison of an analysis object aligns with that object's thresholds: its copies are
// analysed as the object analyses. A 0.12 dB splice in a monitored section is found by the second
// look, which a MinPin longer than the fibre leaves out.
TEST(MonitorAlign, CopiesAnalysedWithTheThresholdsOfTheAnalysisObject) {
    for (bool secondLook : {true, false}) {
        SCOPED_TRACE(secondLook ? "with the second look" : "without it");
        TMonitorPair p = Pair("event=7,0.12");
        TAuto a;
        if (!secondLook) a.TH.MinPin = 1000000;
        EXPECT_EQ(a.MonitorCompare(p.Base.get(), p.Current.get(), false), mrDone);
        EXPECT_EQ(CountEventsBetween(*p.Current, 6.9, 7.1), secondLook ? 1 : 0);
    }
}
