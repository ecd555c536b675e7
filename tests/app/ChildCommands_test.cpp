// The trace window's command rules without widgets: which commands each window state enables
// and checks, the zoom pairs of the zoom tags, the events that the insert command makes at the
// markers, deleting between markers, the user's warning limits and the level range.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "analysis/math/EventMath.h"
#include "analysis/math/Thresholds.h"
#include "app/ChildCommands.h"
#include "app/sd_ChildCore.h"
#include "model/SorData.h"
#include "support/SorFixtures.h"

namespace {

// Two traces, the comparison one current, buffer and template filled, the analysis and
// information libraries loaded.
TChildCommandState Idle() {
    TChildCommandState s;
    s.TraceCount = 2;
    s.CurrentIndex = 1;
    s.Regime = rgLength;
    s.BufferEmpty = false;
    s.TemplateEmpty = false;
    s.AnalysisLoaded = true;
    s.InfoLoaded = true;
    return s;
}

std::set<int> EnabledTags(const TChildCommandState& state) {
    std::set<int> tags;
    for (int tag = 0; tag <= 2100; ++tag)
        if (ChildActionState(tag, state).Enabled) tags.insert(tag);
    return tags;
}

// A trace of the fixtures: 3000 points 1 ns (10 time units) apart, key events at times 0,
// 10000 (a connector) and 27000 (the end), one vendor section from 10000 to 27000.
void MakeTrace(TSorData& s) { sorfix::MakeTrace(s, 3000, false); }

// Marker positions at the given times.
void PlaceMarkers(const TSorData& s, const double (&times)[5], int32_t (&positions)[5]) {
    for (int i = 0; i < 5; ++i) positions[i] = TimeToPosition(s, times[i]);
}

int KeyCount(const TSorData& s) { return s.KeyEvents->Events->GetCount(); }
int SectionCount(const TSorData& s) { return s.QZVEvents->Events->GetCount(); }

} // namespace

TEST(ChildCommandRules, NothingIsEnabledWithoutTraces) {
    TChildCommandState s = Idle();
    s.TraceCount = 0;
    EXPECT_TRUE(EnabledTags(s).empty());
    s.Measuring = true;
    EXPECT_TRUE(EnabledTags(s).empty());
}

// A window that holds no trace (a run that brought none) closes, and keeps the device's count of
// failed blocks and the zero-level switch, which need no trace.
TEST(ChildCommandRules, AWindowThatHoldsNoTraceOnlyCloses) {
    TChildCommandState s = Idle();
    s.NoTrace = true;
    EXPECT_EQ(EnabledTags(s), (std::set<int>{102, 423, 425}));
}

TEST(ChildCommandRules, WithTracesEveryCommandButTheForwardedOnes) {
    const std::set<int> expected = {102, 103, 105, 107, 108, 401, 402, 403, 404, 405, 406, 407,
                                    408, 409, 410, 411, 412, 413, 414, 420, 421, 422, 423, 424,
                                    425, 426, 501, 502, 503, 504, 505, 506, 507, 508, 512, 1102};
    EXPECT_EQ(EnabledTags(Idle()), expected);
}

TEST(ChildCommandRules, DuringAMeasurementOnlyViewingAndComparisonStayAvailable) {
    TChildCommandState s = Idle();
    s.Measuring = true;
    // Regimes (but the ORL one), information and feature commands, smoothing, pasting,
    // deleting, shifting and selecting comparison traces, clearing the template.
    const std::set<int> expected = {401, 402, 403, 404, 406, 414, 420, 421, 422,
                                    423, 424, 425, 502, 503, 506, 507, 508};
    EXPECT_EQ(EnabledTags(s), expected);
    // Smoothing waits while the measurement fills the current trace.
    s.CurrentMeasuring = true;
    EXPECT_FALSE(ChildActionState(ctModeFilter, s).Enabled);
    // The checks that only the idle table sets are left alone.
    EXPECT_FALSE(ChildActionState(ctModeTable, s).HasChecked);
    EXPECT_FALSE(ChildActionState(ctModeORL, s).HasChecked);
    EXPECT_TRUE(ChildActionState(ctModeLength, s).HasChecked);
}

TEST(ChildCommandRules, ConditionsOfSingleCommands) {
    struct Case {
        const char* what;
        int tag;
        void (*change)(TChildCommandState&);
        bool measuring;
        bool enabled;
    } cases[] = {
        {"paste with an empty buffer", ctCmpRefPaste, [](TChildCommandState& s) { s.BufferEmpty = true; }, false,
         false},
        {"paste into a full window", ctCmpRefPaste, [](TChildCommandState& s) { s.TraceCount = 8; }, false, false},
        {"paste into a full window while measuring", ctCmpRefPaste, [](TChildCommandState& s) { s.TraceCount = 8; },
         true, false},
        {"paste into seven traces", ctCmpRefPaste, [](TChildCommandState& s) { s.TraceCount = 7; }, false, true},
        {"delete the window's own trace", ctCmpRefDelete, [](TChildCommandState& s) { s.CurrentIndex = 0; }, false,
         false},
        {"shift the window's own trace", ctCmpRefShift, [](TChildCommandState& s) { s.CurrentIndex = 0; }, true, false},
        {"apply an empty template", ctCmpTemplateApply, [](TChildCommandState& s) { s.TemplateEmpty = true; }, false,
         false},
        {"clear an empty template", ctCmpTemplateClear, [](TChildCommandState& s) { s.TemplateEmpty = true; }, true,
         false},
        {"select in the dead-zone regime", ctCmpRefSelect, [](TChildCommandState& s) { s.Regime = rgDeadZone; }, false,
         false},
        {"insert in the dead-zone regime", ctModeInsertEvent, [](TChildCommandState& s) { s.Regime = rgDeadZone; },
         false, false},
        {"insert in the ORL regime", ctModeInsertEvent, [](TChildCommandState& s) { s.Regime = rgORL; }, false, false},
        {"insert in the reflection regime", ctModeInsertEvent, [](TChildCommandState& s) { s.Regime = rgReflection; },
         false, true},
        {"analyse without the library", ctModeAnalyse, [](TChildCommandState& s) { s.AnalysisLoaded = false; }, false,
         false},
        {"information without the library", ctModeInfo, [](TChildCommandState& s) { s.InfoLoaded = false; }, false,
         false},
        {"information without the library while measuring", ctModeInfo,
         [](TChildCommandState& s) { s.InfoLoaded = false; }, true, false},
        {"information while measuring", ctModeInfo, [](TChildCommandState&) {}, true, true},
        {"zoom without a panel", 611, [](TChildCommandState&) {}, false, false},
        {"a zoom tag without a zoom", 650, [](TChildCommandState&) {}, false, false},
    };
    for (const Case& c : cases) {
        TChildCommandState s = Idle();
        s.Measuring = c.measuring;
        c.change(s);
        EXPECT_EQ(ChildActionState(c.tag, s).Enabled, c.enabled) << c.what;
    }
}

TEST(ChildCommandRules, ChecksFollowRegimeSmoothingAndTable) {
    const TRefRegime regimes[] = {rgLength, rgApprox, rgDamping, rgReflection, rgORL};
    const int tags[] = {ctModeLength, ctModeApprox, ctModeDamping, ctModeReflection, ctModeORL};
    for (TRefRegime regime : regimes) {
        TChildCommandState s = Idle();
        s.Regime = regime;
        for (int i = 0; i < 5; ++i) {
            const TChildActionState a = ChildActionState(tags[i], s);
            EXPECT_TRUE(a.HasChecked);
            EXPECT_EQ(a.Checked, regimes[i] == regime) << tags[i];
        }
    }
    TChildCommandState s = Idle();
    EXPECT_FALSE(ChildActionState(ctModeFilter, s).Checked);
    EXPECT_FALSE(ChildActionState(ctModeTable, s).Checked);
    s.Smoothed = true;
    s.TableVisible = true;
    EXPECT_TRUE(ChildActionState(ctModeFilter, s).Checked);
    EXPECT_TRUE(ChildActionState(ctModeTable, s).Checked);
    EXPECT_FALSE(ChildActionState(ctModeInsertEvent, s).HasChecked);
}

TEST(ChildCommandRules, ZoomTags) {
    using P = std::pair<TZoomCommand, TZoomCommand>;
    EXPECT_EQ(ZoomCommandsOfTag(601), P(zcInLarge, zcNone));
    EXPECT_EQ(ZoomCommandsOfTag(602), P(zcInSmall, zcNone));
    EXPECT_EQ(ZoomCommandsOfTag(603), P(zcOutSmall, zcNone));
    EXPECT_EQ(ZoomCommandsOfTag(604), P(zcOutLarge, zcNone));
    EXPECT_EQ(ZoomCommandsOfTag(605), P(zcAll, zcNone));
    EXPECT_EQ(ZoomCommandsOfTag(606), P(zcNone, zcInLarge));
    EXPECT_EQ(ZoomCommandsOfTag(609), P(zcNone, zcOutLarge));
    EXPECT_EQ(ZoomCommandsOfTag(610), P(zcNone, zcAll));
    EXPECT_EQ(ZoomCommandsOfTag(611), P(zcAll, zcAll));
    EXPECT_EQ(ZoomCommandsOfTag(612), P(zcNone, zcNone));
    EXPECT_EQ(ZoomCommandsOfTag(600), P(zcNone, zcNone));
    // Enabled when a small step in or a large step out would change the view.
    EXPECT_EQ(ZoomCheckOfTag(601), P(zcInSmall, zcNone));
    EXPECT_EQ(ZoomCheckOfTag(603), P(zcOutLarge, zcNone));
    EXPECT_EQ(ZoomCheckOfTag(607), P(zcNone, zcInSmall));
    EXPECT_EQ(ZoomCheckOfTag(608), P(zcNone, zcOutLarge));
    EXPECT_EQ(ZoomCheckOfTag(611), P(zcAll, zcAll));
    EXPECT_TRUE(IsZoomTag(699));
    EXPECT_FALSE(IsZoomTag(700));
}

TEST(ChildInsertEvent, EachRegimeMakesItsEvent) {
    TSorData s;
    MakeTrace(s);
    int32_t m[5];

    // Damping: a non-reflective key event at marker 2 with the four loss markers.
    PlaceMarkers(s, {12000, 14000, 15000, 16000, 18000}, m);
    ASSERT_EQ(InsertEventAtMarkers(&s, rgDamping, m), 0);
    ASSERT_EQ(KeyCount(s), 4);
    const TSorBlockKeyEvents1E& d = *s.KeyEvents->GetEvent(2);
    EXPECT_EQ(d.EPT, MarkerTime(s, m[2]));
    EXPECT_EQ(std::string(d.EC.c_str()), "0A9999");
    EXPECT_EQ(d.ML[0], MarkerTime(s, m[0]));
    EXPECT_EQ(d.ML[1], MarkerTime(s, m[1]));
    EXPECT_EQ(d.ML[2], MarkerTime(s, m[3]));
    EXPECT_EQ(d.ML[3], MarkerTime(s, m[4]));
    EXPECT_EQ(std::string(d.LMT.c_str()), "LS"); // its loss was computed
    EXPECT_EQ(std::string(d.CMT.c_str()), " ");
    // Its attenuation is the fit of the fibre before it, not a wrapped number.
    TSorBlockKeyEvents1E fit;
    fit.Assign(d);
    fit.ACI = 12345;
    ComputeLeadInAttenuation(&s, &fit);
    EXPECT_EQ(d.ACI, fit.ACI);
    EXPECT_LT(std::abs(d.GetAttenuation()), 10.0);

    // Reflection: a reflective key event at marker 1; no loss markers, so no attenuation.
    PlaceMarkers(s, {0, 22000, 0, 23000, 0}, m);
    ASSERT_EQ(InsertEventAtMarkers(&s, rgReflection, m), 0);
    ASSERT_EQ(KeyCount(s), 5);
    const TSorBlockKeyEvents1E& r = *s.KeyEvents->GetEvent(3);
    EXPECT_EQ(r.EPT, MarkerTime(s, m[1]));
    EXPECT_EQ(r.EC.c_str()[1], 'A');
    EXPECT_EQ(std::string(r.LMT.c_str()), "??");
    EXPECT_EQ(r.ML[0], 0);
    EXPECT_EQ(r.ML[1], MarkerTime(s, m[1]));
    EXPECT_EQ(r.ML[2], 0);
    EXPECT_EQ(r.ML[3], 0);
    EXPECT_EQ(r.ACI, 0);

    // Length and approximation: a vendor section from marker 1 to marker 3.
    const struct {
        TRefRegime regime;
        const char* code;
        const char* technique;
    } sections[] = {{rgLength, "GU9999", "2P"}, {rgApprox, "DU9999", "LS"}};
    for (const auto& k : sections) {
        TSorData t;
        MakeTrace(t);
        PlaceMarkers(t, {0, 3000, 0, 8000, 0}, m);
        ASSERT_EQ(InsertEventAtMarkers(&t, k.regime, m), 0);
        ASSERT_EQ(SectionCount(t), 2);
        const TSorBlockQZVEvents1E& e = *t.QZVEvents->Events->GetItem(0); // before the fixture's
        EXPECT_EQ(std::string(e.EC.c_str()), k.code);
        EXPECT_EQ(std::string(e.LMT.c_str()), k.technique);
        EXPECT_EQ(e.ML[0], MarkerTime(t, m[1]));
        EXPECT_EQ(e.ML[1], MarkerTime(t, m[3]));
        EXPECT_EQ(e.ML[2], 0);
        EXPECT_EQ(std::string(e.CMT.c_str()), " ");
        EXPECT_NEAR(e.GetLoss(), 0.35 * (t.TimeToDistance(e.ML[1]) - t.TimeToDistance(e.ML[0])), 0.03);
        EXPECT_EQ(KeyCount(t), 3);
    }
}

TEST(ChildInsertEvent, RefusedAndRegimesWithoutEvents) {
    TSorData s;
    MakeTrace(s);
    int32_t m[5];
    // An event beyond the end of the trace is refused and discarded.
    PlaceMarkers(s, {40000, 41000, 42000, 43000, 44000}, m);
    EXPECT_EQ(InsertEventAtMarkers(&s, rgDamping, m), 1);
    EXPECT_EQ(InsertEventAtMarkers(&s, rgLength, m), 1);
    EXPECT_EQ(KeyCount(s), 3);
    EXPECT_EQ(SectionCount(s), 1);
    PlaceMarkers(s, {1000, 2000, 3000, 4000, 5000}, m);
    EXPECT_EQ(InsertEventAtMarkers(&s, rgDeadZone, m), -1);
    EXPECT_EQ(InsertEventAtMarkers(&s, rgORL, m), -1);
    EXPECT_EQ(InsertEventAtMarkers(nullptr, rgDamping, m), -1);
    EXPECT_EQ(KeyCount(s), 3);
}

TEST(ChildDeleteEvents, BetweenTheMarkersButNeverTheFirstOrAnEndEvent) {
    TSorData s;
    MakeTrace(s);
    int32_t m[5];
    // Key events at 12000 and 13000 (consecutive in the list) and a section inside 11000..13500.
    for (double t : {12000.0, 13000.0}) {
        PlaceMarkers(s, {t - 2000, t - 1000, t, t + 1000, t + 2000}, m);
        ASSERT_EQ(InsertEventAtMarkers(&s, rgDamping, m), 0);
    }
    PlaceMarkers(s, {0, 11000, 0, 13500, 0}, m);
    ASSERT_EQ(InsertEventAtMarkers(&s, rgLength, m), 0);
    ASSERT_EQ(KeyCount(s), 5);
    ASSERT_EQ(SectionCount(s), 2);

    // 9000 .. 14000: the connector and both new events; the section inside; not the fixture's
    // section, which runs to the end.
    EXPECT_EQ(DeleteEventsBetween(&s, TimeToPosition(s, 9000), TimeToPosition(s, 14000)), 4);
    ASSERT_EQ(KeyCount(s), 2);
    EXPECT_EQ(s.KeyEvents->GetEvent(0)->EPT, 0);
    EXPECT_EQ(s.KeyEvents->GetEvent(1)->EPT, 27000);
    ASSERT_EQ(SectionCount(s), 1);
    EXPECT_EQ(s.QZVEvents->Events->GetItem(0)->ML[1], 27000);

    // The whole trace: event 0 and the end event stay; the last section goes.
    EXPECT_EQ(DeleteEventsBetween(&s, 0, TimeToPosition(s, 30000)), 1);
    EXPECT_EQ(KeyCount(s), 2);
    EXPECT_EQ(SectionCount(s), 0);
    EXPECT_EQ(DeleteEventsBetween(nullptr, 0, 1), 0);
}

// The analysis stamps the software revision of a trace it analysed. An earlier stamp is removed
// before the run, so that one that finds no fibre (and leaves the trace as it was) is told from
// one that analysed; the text is then put back as it was.
TEST(ChildAnalyse, TheStampTellsAnAnalysedTraceFromOneLeftAsItWas) {
    TSorData s;
    s.SupParams->SR = "3.0 VA=070920";
    auto analyses = [](TSorData* t) {
        t->SupParams->SR += " VA=070920";
        return 1;
    };
    auto findsNothing = [](TSorData*) { return 1; };
    auto fails = [](TSorData*) { return 0; };
    EXPECT_EQ(AnalyseTrace(&s, analyses), aoAnalysed);
    EXPECT_STREQ(s.SupParams->SR.c_str(), "3.0 VA=070920");
    EXPECT_EQ(AnalyseTrace(&s, findsNothing), aoNotAnalysed);
    EXPECT_STREQ(s.SupParams->SR.c_str(), "3.0 VA=070920");
    EXPECT_EQ(AnalyseTrace(&s, fails), aoNoResult);
    EXPECT_STREQ(s.SupParams->SR.c_str(), "3.0 VA=070920");
    EXPECT_EQ(AnalyseTrace(nullptr, analyses), aoNoResult);
}

TEST(ChildUserThresholds, AnyLimitExceededStrictly) {
    TSorData s;
    MakeTrace(s);
    for (int i = 0; i < 3; ++i) {
        s.KeyEvents->GetEvent(i)->EL = 100;
        s.KeyEvents->GetEvent(i)->ER = -70000;
        s.KeyEvents->GetEvent(i)->ACI = 300;
    }
    TTHU limits; // 0.2 dB, -60 dB, 0.1 dB/km: the attenuation is judged by the trace's CT
    s.QZVParams->SetAttenuationThreshold(0.3);
    EXPECT_FALSE(ExceedsUserThresholds(s, limits));

    struct Case {
        const char* what;
        void (*change)(TSorData&);
        bool exceeds;
    } cases[] = {
        {"a loss at the limit", [](TSorData& t) { t.KeyEvents->GetEvent(1)->EL = 200; }, false},
        {"a loss above it", [](TSorData& t) { t.KeyEvents->GetEvent(1)->EL = 201; }, true},
        {"an end event's loss", [](TSorData& t) { t.KeyEvents->GetEvent(2)->EL = 3000; }, false},
        {"a reflective event's reflectance", [](TSorData& t) { t.KeyEvents->GetEvent(1)->ER = -59000; }, true},
        {"a non-reflective event's reflectance",
         [](TSorData& t) {
             t.KeyEvents->GetEvent(1)->EC = "0F9999";
             t.KeyEvents->GetEvent(1)->ER = -20000;
         },
         false},
        // Event 0 lies at the trace's start: no fibre before it.
        {"the attenuation before event 0", [](TSorData& t) { t.KeyEvents->GetEvent(0)->ACI = 301; }, false},
        {"an attenuation above the user's limit but within CT",
         [](TSorData& t) { t.KeyEvents->GetEvent(1)->ACI = 299; }, false},
        {"the attenuation before event 1", [](TSorData& t) { t.KeyEvents->GetEvent(1)->ACI = 301; }, true},
        {"the attenuation before the end", [](TSorData& t) { t.KeyEvents->GetEvent(2)->ACI = 301; }, true},
    };
    for (const Case& c : cases) {
        TSorData t;
        t.Assign(s);
        c.change(t);
        EXPECT_EQ(ExceedsUserThresholds(t, limits), c.exceeds) << c.what;
    }
}

TEST(ChildLevelRange, PressedTwiceReturnsWhereItWas) {
    TSorData s;
    MakeTrace(s);
    const double own = s.GetMinLevel();
    ASSERT_NE(own, kFullRangeMinLevel);
    ToggleLevelRange(s);
    EXPECT_EQ(s.GetMinLevel(), kFullRangeMinLevel);
    ToggleLevelRange(s);
    EXPECT_EQ(s.GetMinLevel(), own);
}

TEST(ChildCommandTexts, MessageTexts) {
    EXPECT_EQ(TransmitFaultsText(0), "       0");
    EXPECT_EQ(TransmitFaultsText(12), "       12");
    EXPECT_STREQ(CorrectZeroText(true), "CorrectZero = ON");
    EXPECT_STREQ(CorrectZeroText(false), "CorrectZero = OFF");
}
