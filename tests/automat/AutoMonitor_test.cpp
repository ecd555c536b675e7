// The monitoring comparison against a base trace: the monitoring parameters, the deviations of
// an event pair and their judgement, the link check, the level choice, the stored results in a
// re-evaluation, the fibre end of a base, and base traces the comparison cannot use.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/math/EventMath.h"
#include "automat/MonitorFixtures.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "libs/automat/AutoMonitor.h"
#include "model/LogFile.h"
#include "model/SorData.h"
#include "support/TestData.h"
#include "synth/SynthTrace.h"

using namespace automat;

namespace {

// The fibre of most tests: a splice at 2 km, a reflective connector at 4.5 km, a reflective
// end at 10 km on a 12 km trace.
const char kMonitorFibre[] = "length=12 event=2,0.3 event=4.5,0.5,-45 end=10,-14";

// Builds the base and current traces from the setup. A failed MakeMonitorPair is only a non-fatal
// expectation carrying the error text, so the test goes on with whatever p then holds.
TMonitorPair Pair(const TMonitorSetup& s) {
    TMonitorPair p;
    std::string error;
    EXPECT_TRUE(MakeMonitorPair(s, p, &error)) << error;
    return p;
}

// Every test fibre starts from kMonitorFibre; Changes is passed on as given and is how tests alter
// the current trace, e.g. "level=-13" or "event=7,1.0".
TMonitorSetup FibreSetup(const std::string& changes = "") {
    TMonitorSetup s;
    s.Base = kMonitorFibre;
    s.Changes = changes;
    return s;
}

// A flat trace of n points at a level, with the given key event times.
std::unique_ptr<TSorData> FlatTrace(double level, std::vector<int32_t> times = {}, int n = 1000) {
    // Each entry of times adds a key event with only EPT set, so the trace holds no analysed event
    // values.
    auto t = std::make_unique<TSorData>();
    BuildLevelTrace(std::vector<double>(size_t(n), level), *t);
    for (int32_t time : times) {
        auto* e = new TSorBlockKeyEvents1E;
        e->EPT = time;
        t->KeyEvents->Events->Add(e);
    }
    // TNKE is set after the loop so the stored count matches the list; the damaged set-ups below
    // test what happens when the two disagree.
    t->KeyEvents->TNKE = int16_t(t->KeyEvents->Events->GetCount());
    return t;
}

// Two monitored events on a trace.
void AddMonitoredEvents(TSorData& t, int n = 2) {
    // The events are inserted at indices 0 .. n-1, in order. With the default of 2, index 1 is the
    // last monitored event, which the loss judgement skips.
    t.RFTSEvents->LevelName = "L";
    for (int i = 0; i < n; ++i) t.RFTSEvents->InsertEvent(new TSorBlockRFTSEvents1E, int16_t(i));
}

// A fresh TAuto is used for each call, so between a full comparison and a re-evaluation nothing
// carries over except what is stored in the traces. reuse selects the re-evaluation.
int Compare(TMonitorPair& p, bool reuse) {
    TAuto a;
    return a.MonitorCompare(p.Base.get(), p.Current.get(), reuse);
}

// Captures the model log of a test.
struct TLogCapture {
    // The members initialise in declaration order. previous is read before the constructor body
    // installs the capture log, and the destructor puts it back.
    std::string path = ScratchDir("automat-monitor-log") + "/log.txt";
    TLogFile log{path.c_str()};
    TLogFile* previous = ModelLog();
    TLogCapture() { SetModelLog(&log); }
    ~TLogCapture() { SetModelLog(previous); }
    std::string Text() const { return ReadFileText(path); }
};

} // namespace

// ---- Parameters ------------------------------------------------------------------------------

TEST(MonitorParams, UniversalParametersOverrideTheDefaults) {
    // Each case lists the universal parameters stored in the base and the two values expected
    // back. "Value 50 Scale 10" yields 5.0, so the value is divided by the scale. Any nonzero
    // CorrectMarkers means true, a Scale of 0 leaves the default, and of two entries with one name
    // the first wins.
    struct Case {
        const char* what;
        std::vector<TMonitorParameter> params;
        double searchStep;
        bool correctMarkers;
    } cases[] = {
        {"defaults", {}, 8.0, true},
        {"Value 50 Scale 10", {{"EvtSearchStep", 50, 10}}, 5.0, true},
        {"CorrectMarkers 0 switches off", {{"CorrectMarkers", 0, 1}}, 8.0, false},
        {"CorrectMarkers 7 switches on", {{"CorrectMarkers", 7, 1}}, 8.0, true},
        {"a stored name with blanks is not found", {{" EvtSearchStep ", 50, 10}}, 8.0, true},
        {"Scale 0 keeps the default", {{"EvtSearchStep", 50, 0}, {"CorrectMarkers", 0, 0}}, 8.0, true},
        {"the first of two of a name", {{"EvtSearchStep", 3, 1}, {"EvtSearchStep", 4, 1}}, 3.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto base = FlatTrace(-10, {0});
        for (const TMonitorParameter& p : c.params) AddUniversalParameter(*base, p);
        TMonitorParams params = ReadMonitorParams(base.get());
        EXPECT_EQ(params.EvtSearchStep, c.searchStep);
        EXPECT_EQ(params.CorrectMarkers, c.correctMarkers);
        // The remaining defaults are checked in every case, so a parameter for one name must never
        // move another.
        EXPECT_EQ(params.EvtDetectDeltaCT, 0.01);
        EXPECT_EQ(params.AutoLT, 0.1);
        EXPECT_EQ(params.AutoRT, -65.0);
        EXPECT_EQ(params.AutoCT, 0.25);
        EXPECT_EQ(params.AutoET, 6.0);
        EXPECT_EQ(params.NoLinkDeltaDB, 1.0);
        EXPECT_EQ(params.EventRT, 1.0);
        EXPECT_EQ(params.EvtChangeLT, 1.0);
        EXPECT_EQ(params.EvtChangeCT, 0.5);
        EXPECT_EQ(params.EvtChangeET, 1.0);
    }
    // Every name of the table is read; a looked-up name is trimmed, a stored one is not.
    auto base = FlatTrace(-10, {0});
    // The 13 names here must stay in the same order as the 13 members below. Both loops count to
    // 13.
    const char* names[] = {
        "EvtDetectDeltaCT", "EvtDetectDeltaLen", "EvtRDetectDeltaLen", "AutoLT",  "AutoRT",      "AutoCT",
        "AutoET",           "NoLinkDistance",    "NoLinkDeltaDB",      "EventRT", "EvtChangeLT", "EvtChangeET",
        "EvtChangeCT"};
    // Each name gets Value i+1 and Scale 4. AutoET at i=6, for instance, must read 7/4 = 1.75.
    for (int i = 0; i < 13; ++i) AddUniversalParameter(*base, {names[i], i + 1, 4});
    TMonitorParams params = ReadMonitorParams(base.get());
    double* members[] = {&params.EvtDetectDeltaCT,
                         &params.EvtDetectDeltaLen,
                         &params.EvtRDetectDeltaLen,
                         &params.AutoLT,
                         &params.AutoRT,
                         &params.AutoCT,
                         &params.AutoET,
                         &params.NoLinkDistance,
                         &params.NoLinkDeltaDB,
                         &params.EventRT,
                         &params.EvtChangeLT,
                         &params.EvtChangeET,
                         &params.EvtChangeCT};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(*members[i], (i + 1) / 4.0) << names[i];
    double v = 0;
    // AutoLT is stored with Value 4 and Scale 4, so it is found as 1.0 even when the name looked
    // up carries blanks and a tab.
    EXPECT_TRUE(UniversalValue(base.get(), "  AutoLT\t", &v));
    EXPECT_EQ(v, 1.0);
}

TEST(MonitorParams, DefaultsFromTheBaseTrace) {
    // Expected NoLinkDistance by pulse width. 300 ns still gives 0.5 and 301 gives 1.0; 10000
    // gives 2.5 and 10001 gives 5.0, so each upper edge belongs to the lower step.
    struct Case {
        int pulseNs;
        double noLink;
    } cases[] = {{300, 0.5}, {301, 1.0}, {1000, 1.0}, {3000, 1.5}, {10000, 2.5}, {10001, 5.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pulseNs);
        TSorData t;
        TLevelTraceOptions o;
        o.PulseNs = c.pulseNs;
        BuildLevelTrace(std::vector<double>(100, -10), t, o);
        double v = -1;
        // EvtDetectDeltaLen is a third of the pulse length in km at the trace's group index.
        // EvtRDetectDeltaLen is three sample distances.
        ASSERT_TRUE(GetMonitorDefault(&v, "NoLinkDistance", &t));
        EXPECT_EQ(v, c.noLink);
        ASSERT_TRUE(GetMonitorDefault(&v, "EvtDetectDeltaLen", &t));
        EXPECT_NEAR(v, PulseLengthKm(c.pulseNs, t.FxdParams->GetGroupIndex()) / 3, 1e-12);
        ASSERT_TRUE(GetMonitorDefault(&v, "EvtRDetectDeltaLen", &t));
        EXPECT_NEAR(v, 3 * t.FxdParams->GetSampleDistance(), 1e-12);
    }
    TSorData t;
    BuildLevelTrace(std::vector<double>(100, -10), t);
    // v starts at 7 so the test can show that a failed lookup leaves the output untouched. That
    // covers both a name with no trace-derived default and a null trace.
    double v = 7;
    EXPECT_FALSE(GetMonitorDefault(&v, "EvtSearchStep", &t));
    EXPECT_FALSE(GetMonitorDefault(&v, "NoLinkDistance", nullptr));
    EXPECT_EQ(v, 7);
}

// ---- Deviations ------------------------------------------------------------------------------

TEST(MonitorDeviations, ValuesOfAnEventPair) {
    // The enum values are the indices into Deviations and Thresholds: 0 loss, 1 reflectance, 2
    // attenuation.
    enum { kLoss, kReflectance, kAttenuation };
    struct Case {
        const char* what;
        int kind;
        bool absolute;
        int now, then; // EL, ER or ACI of the current and of the base event
        int deviation; // the stored 16 bits, written signed or unsigned as the kind reads them
    } cases[] = {
        {"absolute loss", kLoss, true, 1234, 800, 1234},
        {"absolute loss held to 32500", kLoss, true, 32767, 0, 32500},
        {"absolute gain held to -32500", kLoss, true, -32768, 0, -32500},
        {"relative loss", kLoss, false, 299, 800, -500},
        {"absolute reflectance -35 dB", kReflectance, true, -35000, -60000, 35000},
        {"absolute reflectance -70 dB held to 65000", kReflectance, true, -70000, 0, 65000},
        {"absolute reflectance above 0 dB held to 0", kReflectance, true, 1000, 0, 0},
        {"absolute attenuation", kAttenuation, true, 189, 500, 189},
        {"absolute attenuation below 0 held to 0", kAttenuation, true, -100, 0, 0},
        {"relative attenuation", kAttenuation, false, 0, 501, -500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto base = FlatTrace(-10);
        auto cur = FlatTrace(-10);
        AddMonitoredEvents(*cur);
        TSorBlockKeyEvents1E b, e;
        // Only the field of the kind under test is set on the base event b and the current event
        // e.
        if (c.kind == kLoss) e.EL = int16_t(c.now), b.EL = int16_t(c.then);
        if (c.kind == kReflectance) e.ER = c.now, b.ER = c.then;
        if (c.kind == kAttenuation) e.ACI = int16_t(c.now), b.ACI = int16_t(c.then);
        TThresholdsRFTSSet set;
        set.Thresholds[c.kind].Absolute = c.absolute;
        TMonitorParams params = ReadMonitorParams(base.get());
        TSorBlockRFTSEvents1E* m = cur->RFTSEvents->GetEvent(0);
        // The cases pin the stored bits. Absolute loss is the current EL held to ±32500. Absolute
        // reflectance is the negated ER held to 0 .. 65000, so -35000 becomes 35000. Absolute
        // attenuation is the current ACI held at 0 from below.
        ComputeDeviations(params, base.get(), cur.get(), m, &set, &b, &e);
        EXPECT_EQ(m->Deviations[c.kind].Deviation, uint16_t(c.deviation));
        // Flags bit 1 records that the absolute threshold applied. A relative deviation leaves it
        // 0.
        EXPECT_EQ(m->Deviations[c.kind].Flags, c.absolute ? 1 : 0);
    }
    // 40 dB is 40000.5 in thousandths and is held to the upper bound 32500. -0.7 gives 0, not -1.
    EXPECT_EQ(DeviationBits(40 * 1000 + 0.5, -32500, 32500), 32500); // an absolute loss of 40 dB
    EXPECT_EQ(DeviationBits(-0.7, -32500, 32500), 0);
}

TEST(MonitorDeviations, JudgementAgainstTheThresholds) {
    // Cases pin the direction of each comparison. Reflectance bits are negated dB, so 35000 (-35
    // dB) exceeds 40000 (-40 dB) while 45000 does not. A relative loss counts only when it rises,
    // so -500 never exceeds. Relative attenuation and reflectance compare the size, so -500
    // exceeds 400.
    enum { kLoss, kReflectance, kAttenuation };
    struct Case {
        const char* what;
        int kind;
        bool absolute;
        int threshold; // stored bits
        int deviation; // stored bits
        bool exceeded;
    } cases[] = {
        {"absolute reflectance -35 dB against 40000", kReflectance, true, 40000, 35000, true},
        {"absolute reflectance -45 dB against 40000", kReflectance, true, 40000, 45000, false},
        {"relative reflectance", kReflectance, false, 3000, -3001, true},
        {"relative loss -500 against 0", kLoss, false, 0, -500, false},
        {"relative loss -500 against 300", kLoss, false, 300, -500, false},
        {"relative loss 600 against 500", kLoss, false, 500, 600, true},
        {"absolute loss is signed too", kLoss, true, 500, 600, true},
        {"relative attenuation -500 against 400", kAttenuation, false, 400, -500, true},
        {"relative attenuation -500 against 500", kAttenuation, false, 500, -500, false},
        {"absolute attenuation read unsigned", kAttenuation, true, 60000, 65000, true},
        {"absolute attenuation below the threshold", kAttenuation, true, 40000, 35000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cur = FlatTrace(-10);
        AddMonitoredEvents(*cur);
        TSorBlockRFTSEvents1E* m = cur->RFTSEvents->GetEvent(0);
        m->Deviations[c.kind].Deviation = uint16_t(c.deviation);
        TThresholdsRFTSSet set;
        set.Thresholds[c.kind].Absolute = c.absolute;
        // Both thresholds get the same bits, so the result does not depend on which one the kind
        // reads. The uint16_t-then-int16_t cast keeps the bit pattern of values such as 60000.
        set.Thresholds[c.kind].AbsoluteThreshold = int16_t(uint16_t(c.threshold));
        set.Thresholds[c.kind].RelativeThreshold = int16_t(uint16_t(c.threshold));
        JudgeDeviations(m, &set, cur.get());
        EXPECT_EQ(m->Deviations[c.kind].IsExceeded(), c.exceeded);
        // Flags bit 2 marks each kind as evaluated. Event Flags bit 1 marks the event as compared,
        // and bit 4 of the trace's RFTSEvents flags is the alarm.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m->Deviations[k].Flags & 2, 2) << k; // evaluated
        EXPECT_EQ(m->IsFail(), c.exceeded);
        EXPECT_EQ(m->Flags & 1, 1); // compared
        EXPECT_EQ((cur->RFTSEvents->Flags & 4) != 0, c.exceeded);
        // The same deviation judged against a threshold that it cannot exceed clears Fail.
        set.Thresholds[c.kind].Absolute = 0;
        set.Thresholds[c.kind].RelativeThreshold = 32767;
        JudgeDeviations(m, &set, cur.get());
        EXPECT_FALSE(m->IsFail());
    }
}

TEST(MonitorDeviations, TheLastEventsLossAndAnEndEventsRelativeLoss) {
    auto base = FlatTrace(-10);
    auto cur = FlatTrace(-10);
    AddMonitoredEvents(*cur);
    TThresholdsRFTSSet set; // every threshold relative, 0
    const TMonitorParams params = ReadMonitorParams(base.get());

    // The loss of the last monitored event is never judged.
    TSorBlockRFTSEvents1E* last = cur->RFTSEvents->GetEvent(1);
    // A deviation of 900 against the relative threshold 0 would fail, yet the last event's loss is
    // not evaluated (Flags 0). Its attenuation still is (Flags 2).
    last->Deviations[0].Deviation = 900;
    JudgeDeviations(last, &set, cur.get());
    EXPECT_EQ(last->Deviations[0].Flags, 0);
    EXPECT_FALSE(last->IsFail());
    EXPECT_EQ(last->Deviations[2].Flags, 2);

    // Against a base end event the relative loss is not computed: the deviation stays.
    TSorBlockRFTSEvents1E* m = cur->RFTSEvents->GetEvent(0);
    // The deviation is preset to Flags 6 and value 1234, so the test can see it left alone. The
    // base EC "0E9999" marks b as the end event.
    m->Deviations[0] = TShortDeviation(6, 1234);
    TSorBlockKeyEvents1E b, e;
    b.EC = "0E9999";
    b.EL = 100;
    e.EL = 5000;
    ComputeDeviations(params, base.get(), cur.get(), m, &set, &b, &e);
    EXPECT_EQ(m->Deviations[0].Flags, 6);
    EXPECT_EQ(m->Deviations[0].Deviation, 1234);
    // ... but an absolute loss is.
    set.Thresholds[0].Absolute = 1;
    ComputeDeviations(params, base.get(), cur.get(), m, &set, &b, &e);
    // With the absolute threshold the current EL of 5000 is stored and the Flags become 1,
    // replacing the preset 6.
    EXPECT_EQ(m->Deviations[0].Flags, 1);
    EXPECT_EQ(m->Deviations[0].Deviation, 5000);
}

TEST(MonitorEvents, PeakOfAnEventAndItsTolerance) {
    // A flat trace with a 3 dB peak at point 500.
    std::vector<double> levels(1000, -10);
    // The peak stands 3 dB above the flat -10 dB at point 500 and 2 dB above it at 501.
    levels[500] = -7;
    levels[501] = -8;
    TSorData t;
    BuildLevelTrace(levels, t);
    TSorBlockKeyEvents1E e;
    e.EPT = int32_t(t.PointToTime(498));
    // ML2, ML3 and ML5 of the comments are ML[1], ML[2] and ML[4]. The search runs from point 498
    // to point 520 and covers the peak.
    e.ML[1] = e.EPT;
    e.ML[2] = int32_t(t.PointToTime(520));
    // ML5 is filled with the time of the highest level between ML2 and ML3.
    EXPECT_TRUE(IsReflectiveEvent(&t, &e, 1.0));
    EXPECT_EQ(e.ML[4], int32_t(t.PointToTime(500)));
    // With a smallest height of 3.0 the same 3 dB peak does not count as reflective.
    EXPECT_FALSE(IsReflectiveEvent(&t, &e, 3.0));
    // The reflectance is taken at ML5 with the peak's own height of 3 dB when the smallest height
    // is lower, and with the smallest height when that is higher.
    EXPECT_NEAR(PeakReflectance(&t, &e, 1.0), EventReflectance(&t, e.ML[4], 3.0), 1e-9);
    // A peak lower than the smallest height counts with that height.
    EXPECT_NEAR(PeakReflectance(&t, &e, 5.0), EventReflectance(&t, e.ML[4], 5.0), 1e-9);
    // A set ML5 is kept.
    e.ML[4] = int32_t(t.PointToTime(501));
    EXPECT_TRUE(IsReflectiveEvent(&t, &e, 1.0));
    EXPECT_EQ(e.ML[4], int32_t(t.PointToTime(501)));

    // The matching tolerance: the reflective one for a reflective event.
    TMonitorParams params = ReadMonitorParams(&t);
    // The two tolerances are set far apart, 0.01 km for reflective and 0.001 km for other events,
    // so each check shows which one applied.
    params.EvtRDetectDeltaLen = 0.01;
    params.EvtDetectDeltaLen = 0.001;
    const int32_t near = int32_t(t.DistanceToTime(0.01));
    EXPECT_TRUE(IsNearEvent(params, e.EPT + near, &t, &e));
    EXPECT_FALSE(IsNearEvent(params, e.EPT + near + 2, &t, &e));
    // At 4 dB the 3 dB peak is no longer reflective. The point 0.01 km off then falls outside,
    // while one 0.001 km before EPT is still near.
    params.EventRT = 4.0; // the peak no longer counts as a reflection
    EXPECT_FALSE(IsNearEvent(params, e.EPT + near, &t, &e));
    EXPECT_TRUE(IsNearEvent(params, e.EPT - int32_t(t.DistanceToTime(0.001)), &t, &e));
}

// ---- Link, levels, stored results ------------------------------------------------------------

TEST(MonitorCompare, LinkCheckAtTheNoLinkDistance) {
    // The base is at -10 dB and NoLinkDeltaDB defaults to 1.0. A current trace up to 1 dB lower,
    // or any higher, is linked; -11.001 is not.
    struct Case {
        double current;
        bool linked;
    } cases[] = {{-10.0, true}, {-11.0, true}, {-9.0, true}, {-11.001, false}, {-13.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        auto base = FlatTrace(-10.0, {0});
        auto cur = FlatTrace(c.current, {0});
        // Value 0 with Scale 1 places the link check at distance 0 of the flat traces.
        AddUniversalParameter(*base, {"NoLinkDistance", 0, 1});
        TMonitorParams params = ReadMonitorParams(base.get());
        EXPECT_EQ(CheckLink(params, base.get(), cur.get()), c.linked);
    }
    // Through the comparison, at the default distance of the base's pulse: 10002, stored.
    TMonitorPair p = Pair(FibreSetup("level=-13"));
    EXPECT_EQ(Compare(p, false), mrNoLink);
    EXPECT_EQ(p.Current->RFTSEvents->MonitorResult, mrNoLink);
    EXPECT_STREQ(p.Current->RFTSEvents->LevelName.c_str(), "Level 1");
}

TEST(MonitorCompare, NoActiveLevelInBothModes) {
    // -1 and 2 both fall outside the two levels A and B.
    for (int active : {-1, 2}) {
        for (bool reuse : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ActiveLevel " << active << (reuse ? " re-evaluation" : " full"));
            TMonitorSetup s = FibreSetup();
            s.Levels = {"A", "B"};
            s.ActiveLevel = active;
            TMonitorPair p = Pair(s);
            // Four monitored events are added so the test can tell whether each mode keeps them. A
            // full comparison clears them to 0, a re-evaluation keeps all 4, and the key events
            // stay as they were in both.
            AddMonitoredEvents(*p.Current, 4);
            const int events = p.Current->KeyEvents->Events->GetCount();
            EXPECT_EQ(Compare(p, reuse), mrNoLevel);
            EXPECT_EQ(p.Current->RFTSEvents->MonitorResult, mrNoLevel);
            EXPECT_EQ(p.Current->RFTSEvents->Events->GetCount(), reuse ? 4 : 0);
            EXPECT_EQ(p.Current->KeyEvents->Events->GetCount(), events);
        }
    }
}

TEST(MonitorCompare, ReevaluationWithStoredResults) {
    // A stored 10004 stays and raises the alarm again.
    TMonitorPair p = Pair(FibreSetup());
    ASSERT_EQ(Compare(p, false), mrDone);
    // The stored result is replaced and the flags cleared after a full run, so the re-evaluation
    // must take the result from the trace and raise alarm bit 4 from it.
    p.Current->RFTSEvents->MonitorResult = mrFiberEnd;
    p.Current->RFTSEvents->Flags = 0;
    EXPECT_EQ(Compare(p, true), mrFiberEnd);
    EXPECT_EQ(p.Current->RFTSEvents->MonitorResult, mrFiberEnd);
    EXPECT_EQ(p.Current->RFTSEvents->Flags & 4, 4);

    // A stored 10002 is returned unchanged: the alarm cleared, the level name set, nothing judged.
    TMonitorPair q = Pair(FibreSetup());
    ASSERT_EQ(Compare(q, false), mrDone);
    // Alarm set, old name, event flags 0: the re-evaluation must clear the alarm, rename the level
    // and leave every event flag at 0.
    q.Current->RFTSEvents->MonitorResult = mrNoLink;
    q.Current->RFTSEvents->Flags = 4;
    q.Current->RFTSEvents->LevelName = "old";
    for (int i = 0; i < q.Current->RFTSEvents->Events->GetCount(); ++i) q.Current->RFTSEvents->GetEvent(i)->Flags = 0;
    EXPECT_EQ(Compare(q, true), mrNoLink);
    EXPECT_EQ(q.Current->RFTSEvents->MonitorResult, mrNoLink);
    EXPECT_EQ(q.Current->RFTSEvents->Flags & 4, 0);
    EXPECT_STREQ(q.Current->RFTSEvents->LevelName.c_str(), "Level 1");
    for (int i = 0; i < q.Current->RFTSEvents->Events->GetCount(); ++i)
        EXPECT_EQ(q.Current->RFTSEvents->GetEvent(i)->Flags, 0);
}

// ---- The fibre end of a base ------------------------------------------------------------------

TEST(MonitorCompare, FibreEndFromTheLandmarks) {
    // The key events lie at times 0, 1000, 2000 and 3000. mark keeps TNL equal to the number of
    // landmarks added.
    auto t = FlatTrace(-10, {0, 1000, 2000, 3000});
    auto mark = [&](int16_t lmn, int16_t ren, int32_t lml) {
        auto* l = new TSorBlockLinkParamLandmark;
        l->LMN = lmn;
        l->REN = ren;
        l->LML = lml;
        t->LnkParams->Landmarks->Add(l);
        t->LnkParams->TNL = int16_t(t->LnkParams->Landmarks->GetCount());
    };
    EXPECT_EQ(GetEndOfFibreTime(t.get()), 3000); // no parameter: the last event
    // REN counts key events from 1, so REN 2 means the event at 1000. REN 0 uses the landmark's
    // own LML instead. REN -3 and REN 9 are outside the 4 events and are passed over, so of the
    // matches for LMN 5 the one with REN 2 decides.
    mark(5, 0, 2500);
    mark(6, 2, 0);
    mark(5, 2, 0);
    mark(5, -3, 0); // a reference outside the events is passed over
    mark(5, 9, 0);
    AddUniversalParameter(*t, {"EOFLMN", 5, 1});
    EXPECT_EQ(GetEndOfFibreTime(t.get()), 1000); // the last matching landmark that counts
    // The only universal parameter of this trace is EOFLMN, changed in place. With 6 the single
    // match is the landmark with REN 2.
    t->RFTSParams->UniversalParameters->GetItem(0)->Value = 6;
    EXPECT_EQ(GetEndOfFibreTime(t.get()), 1000);
    t->LnkParams->GetLandmark(1)->REN = 0;
    t->LnkParams->GetLandmark(1)->LML = 1700;
    // That landmark is switched to REN 0 with LML 1700, so its own location is used.
    EXPECT_EQ(GetEndOfFibreTime(t.get()), 1700);
    t->RFTSParams->UniversalParameters->GetItem(0)->Value = -1; // none
    EXPECT_EQ(GetEndOfFibreTime(t.get()), 3000);
    t->RFTSParams->UniversalParameters->GetItem(0)->Value = 5;
    // Only the first landmark is read, and its LML of 2500 wins. A trace with no key events and no
    // parameter gives 0.
    t->LnkParams->TNL = 1; // a count below the landmarks held
    EXPECT_EQ(GetEndOfFibreTime(t.get()), 2500);
    EXPECT_EQ(GetEndOfFibreTime(FlatTrace(-10).get()), 0);
}

// ---- Traces the comparison cannot use ----------------------------------------------------------

TEST(MonitorCompare, TracesWithoutKeyEventsAreNotCompared) {
    for (bool emptyBase : {true, false}) {
        for (bool reuse : {false, true}) {
            SCOPED_TRACE(testing::Message() << (emptyBase ? "base" : "trace") << (reuse ? " re-evaluation" : " full"));
            TLogCapture log;
            TMonitorPair p = Pair(FibreSetup());
            TSorData* empty = emptyBase ? p.Base.get() : p.Current.get();
            // The list is cleared and TNKE zeroed together, so the trace really holds no key
            // events rather than having mismatched counts.
            empty->KeyEvents->Events->Clear();
            empty->KeyEvents->TNKE = 0;
            const int events = p.Current->KeyEvents->Events->GetCount();
            // In every combination the result is 0, no MonitorResult or level name is stored, the
            // current key events are left as they were, and the log explains why.
            EXPECT_EQ(Compare(p, reuse), 0);
            EXPECT_EQ(p.Current->RFTSEvents->MonitorResult, 0);
            EXPECT_STREQ(p.Current->RFTSEvents->LevelName.c_str(), "");
            EXPECT_EQ(p.Current->KeyEvents->Events->GetCount(), events);
            EXPECT_NE(log.Text().find("no monitoring comparison"), std::string::npos);
        }
    }
    // A trace that cannot be analysed is not compared either.
    TMonitorPair p = Pair(FibreSetup());
    // A zero in DS[0] makes the current trace one that cannot be analysed.
    p.Current->FxdParams->DS[0] = 0;
    EXPECT_EQ(Compare(p, false), 0);
}

// A trace compared with itself as its own base is compared with a copy of itself.
TEST(MonitorCompare, TraceAsItsOwnBase) {
    TMonitorPair p = Pair(FibreSetup());
    TSorData* t = p.Base.get();
    const int events = t->KeyEvents->Events->GetCount();
    TAuto a;
    // The same pointer is passed as base and current. The key events must survive, no alarm may be
    // raised, and every monitored event from index 1 on must be marked compared.
    EXPECT_EQ(a.MonitorCompare(t, t, false), mrDone);
    EXPECT_EQ(t->KeyEvents->Events->GetCount(), events);
    EXPECT_EQ(t->RFTSEvents->Flags & 4, 0);
    for (int i = 1; i < events; ++i) EXPECT_EQ(MonitoredEvent(t, i)->Flags, 1) << i;
    EXPECT_EQ(a.MonitorCompare(t, t, true), mrDone);
}

TEST(MonitorCompare, DamagedMonitoringSetUps) {
    // change alters the setup before the pair is built and damage alters the built base; either
    // may be null. Every case must still give mrDone, the same result on re-evaluation, that
    // result stored, and a current TNKE equal to its list.
    struct Case {
        const char* what;
        void (*change)(TMonitorSetup&);
        void (*damage)(TSorData& base);
    } cases[] = {
        {"a level without per-event sets", [](TMonitorSetup& s) { s.EventSets = false; }, nullptr},
        {"per-event sets counted beyond those held", nullptr,
         [](TSorData& b) { b.RFTSParams->GetLevel(0)->TNTS = 500; }},
        {"fewer per-event sets counted than held", nullptr, [](TSorData& b) { b.RFTSParams->GetLevel(0)->TNTS = 1; }},
        {"key events counted beyond those held", nullptr, [](TSorData& b) { b.KeyEvents->TNKE = 90; }},
        {"universal parameters with Scale 0",
         [](TMonitorSetup& s) {
             // By the first test, a Scale of 0 leaves these four at their defaults.
             for (const char* name : {"EvtSearchStep", "NoLinkDistance", "EvtDetectDeltaCT", "EvtDetectDeltaLen"})
                 s.Parameters.push_back({name, 5, 0});
         },
         nullptr},
        {"an empty level name", [](TMonitorSetup& s) { s.Levels = {""}; }, nullptr},
        {"a landmark with REN -3",
         [](TMonitorSetup& s) {
             s.Parameters.push_back({"EOFLMN", 1, 1});
         },
         [](TSorData& b) {
             auto* l = new TSorBlockLinkParamLandmark;
             l->LMN = 1;
             l->REN = -3;
             b.LnkParams->Landmarks->Add(l);
             b.LnkParams->TNL = 1;
         }},
        {"a section beyond the trace", nullptr,
         [](TSorData& b) {
             auto* s = new TSorBlockQZVEvents1E;
             // The section starts far beyond the trace and ends at a negative time.
             s->ML[0] = 2000000000;
             s->ML[1] = -5;
             b.QZVEvents->Events->Add(s);
             b.QZVEvents->TNE = int16_t(b.QZVEvents->Events->GetCount());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The current trace gains an event at 7 km with 1.0, so each case has a difference to
        // compare.
        TMonitorSetup s = FibreSetup("event=7,1.0");
        if (c.change) c.change(s);
        TMonitorPair p = Pair(s);
        if (c.damage) c.damage(*p.Base);
        const int full = Compare(p, false);
        EXPECT_EQ(full, mrDone);
        EXPECT_EQ(Compare(p, true), full);
        EXPECT_EQ(p.Current->RFTSEvents->MonitorResult, full);
        EXPECT_EQ(p.Current->KeyEvents->TNKE, p.Current->KeyEvents->Events->GetCount());
    }
}
