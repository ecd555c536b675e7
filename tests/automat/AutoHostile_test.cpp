// Damaged and extreme traces: the analysis refuses what it cannot analyse without touching the
// trace's thresholds, and never reads outside the data, divides by zero or runs away.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "automat/AutoFixtures.h"
#include "automat/AutoTestAccess.h"
#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoFilter.h"
#include "libs/automat/AutoMath.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

using namespace automat;

namespace {

// Builds the default test trace from a synthetic description (in the description syntax used
// elsewhere, a 10 km fibre with an end at 8 km and a 0.4 dB event at 3 km); a description the
// builder rejects fails the test through GenerateTrace.
std::unique_ptr<TSorData> Generate(const std::string& text = "length=10 end=8 event=3,0.4") {
    return GenerateTrace(text);
}

} // namespace

// Each case damages one field of an otherwise sound trace. Attaching a view must report that
// case's fault and stay detached, detection must fail with no events left, and the end, loss and
// reflectance thresholds stored in the trace must keep their values.
TEST(AutoHostile, InconsistentTracesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(TSorData&)> damage;
        TTraceFault fault;
    } cases[] = {
        {"FxdParams counts one point more", [](TSorData& t) { t.FxdParams->NPPW[0] += 1; }, tfPointCount},
        {"FxdParams counts one point less", [](TSorData& t) { t.FxdParams->NPPW[0] -= 1; }, tfPointCount},
        {"zero pulse width", [](TSorData& t) { t.FxdParams->PWU[0] = 0; }, tfPulseWidth},
        {"negative pulse width", [](TSorData& t) { t.FxdParams->PWU[0] = -100; }, tfPulseWidth},
        {"zero sample spacing", [](TSorData& t) { t.FxdParams->DS[0] = 0; }, tfSampleSpacing},
        {"zero wavelength", [](TSorData& t) { t.GenParams->NW = 0; }, tfWavelength},
        {"zero group index", [](TSorData& t) { t.FxdParams->GI = 0; }, tfGroupIndex},
        {"no segments", [](TSorData& t) { t.FxdParams->SetTPW(0); }, tfSegments},
        {"segment arrays shorter than TPW", [](TSorData& t) { t.FxdParams->TPW = 3; }, tfSegments},
        {"a negative segment balanced by another",
         [](TSorData& t) {
             // n is read before the segment count changes, so the two counts still add up to the
             // old total (-5 + n + 5 = n); only the negative count itself can cause the refusal.
             int32_t n = t.FxdParams->NPPW[0];
             t.FxdParams->SetTPW(2);
             t.FxdParams->PWU = {100, 100};
             t.FxdParams->DS = {244870, 244870};
             t.FxdParams->NPPW = {-5, n + 5};
         },
         tfPointCount},
        {"no data points",
         [](TSorData& t) {
             // All three counts go to zero together, so nothing disagrees and the refusal can come
             // only from the empty data.
             t.DataPts->Sets->Clear();
             t.DataPts->TNDP = 0;
             t.DataPts->TSF = 0;
         },
         tfNoPoints},
        {"values missing from the set", [](TSorData& t) { t.DataPts->Sets->GetItem(0)->DSF.resize(100); }, tfShortData},
        {"sets shorter than the count", [](TSorData& t) { t.DataPts->Sets->GetItem(0)->TPS -= 10; }, tfShortData},
    };
    // Each case starts from a freshly generated trace because the damage changes the trace in
    // place.
    for (const Case& c : cases) {
        auto trace = Generate();
        c.damage(*trace);
        // The thresholds are saved before any analysis so the checks below can prove the refusal
        // wrote none of them.
        const uint16_t lt = trace->FxdParams->LT, rt = trace->FxdParams->RT, et = trace->FxdParams->ET;
        TAutoTrace view;
        EXPECT_EQ(view.Attach(trace.get()), c.fault) << c.what;
        EXPECT_FALSE(view.IsAttached()) << c.what;
        TAuto a;
        a.Trace = trace.get();
        a.TH.THLoss = 0.123;
        EXPECT_FALSE(a.DetectEvents(1)) << c.what;
        // Inside gives the test access to the detector's event list; a count of 0 means a refused
        // trace leaves no partial events behind.
        EXPECT_EQ(Inside(a).Items().GetCount(), 0) << c.what;
        EXPECT_EQ(trace->FxdParams->LT, lt) << c.what;
        EXPECT_EQ(trace->FxdParams->RT, rt) << c.what;
        EXPECT_EQ(trace->FxdParams->ET, et) << c.what;
        // The entry points for callers without a view do nothing on such a trace.
        double y1 = 1, y2 = 1;
        // y1 starts at 1, so reading 0 afterwards shows the fit wrote a zero result rather than
        // leaving the output untouched.
        FitSection(trace.get(), 0, 1000, &y1, &y2);
        EXPECT_EQ(y1, 0) << c.what;
        // Smoothing a damaged trace has no result to check; it only has to return.
        TSorFilter(trace.get()).SmoothAdaptive();
    }
    // A detector with no trace at all must also refuse.
    TAuto none;
    EXPECT_FALSE(none.DetectEvents(1));
}

// Each trace is legal but extreme, and detection may succeed or refuse. Success must still yield
// at least one event and a finite start level between the noise floor and 1.0 dB.
TEST(AutoHostile, ExtremeTracesEndCleanly) {
    struct Case {
        const char* what;
        std::function<void(TSorData&)> make;
    } cases[] = {
        {"one point", [](TSorData& t) { BuildLevelTrace({-10}, t); }},
        {"two points",
         [](TSorData& t) {
             BuildLevelTrace({-1, -20}, t);
         }},
        {"flat at the top", [](TSorData& t) { BuildLevelTrace(std::vector<double>(5000, 0), t); }},
        {"flat at the bottom", [](TSorData& t) { BuildLevelTrace(std::vector<double>(5000, -65.535), t); }},
        {"random levels",
         [](TSorData& t) {
             // A fixed seed draws the same 20000 levels on every run, so a failure can be
             // reproduced.
             std::mt19937 rng(5);
             std::uniform_real_distribution<double> u(-65, 0);
             std::vector<double> levels(20000);
             for (double& l : levels) l = u(rng);
             BuildLevelTrace(levels, t);
         }},
        {"a pulse far longer than the trace",
         [](TSorData& t) {
             std::vector<double> levels(3000);
             // A 0 dB launch over the first 20 points, then fibre falling 0.01 dB per point from
             // -5 dB, e.g. -15 dB at point 1000.
             for (size_t i = 0; i < levels.size(); ++i) levels[i] = i < 20 ? 0 : -5 - 0.01 * double(i);
             TLevelTraceOptions o;
             o.SampleTime = 0.0001; // DS = 1
             // The largest 16-bit pulse width, with one time unit per point, so the pulse covers
             // far more than the 3000 points.
             o.PulseNs = 32767;
             BuildLevelTrace(levels, t, o);
         }},
        {"a tiny group index",
         [](TSorData& t) {
             // The generated trace is a temporary that lives until the end of the statement, so
             // Assign copies it before it is freed.
             t.Assign(*Generate());
             t.FxdParams->GI = 1;
         }},
        {"a huge user offset",
         [](TSorData& t) {
             t.Assign(*Generate());
             // An offset this close to the int32 limit checks that offset arithmetic does not
             // overflow.
             t.GenParams->UO = 2000000000;
         }},
        {"a negative acquisition offset",
         [](TSorData& t) {
             t.Assign(*Generate());
             t.FxdParams->AO = -2000000000;
         }},
        {"no noise floor scale",
         [](TSorData& t) {
             t.Assign(*Generate());
             t.FxdParams->NFSF = 0;
         }},
        {"vendor offsets at their limits",
         [](TSorData& t) {
             t.Assign(*Generate());
             // The 16-bit signed minimum and maximum and the unsigned maximum.
             t.QZVParams->dOwt0 = -32768;
             t.QZVParams->dOwt1 = 32767;
             t.QZVParams->ATP0 = 65535;
         }},
        {"bandwidths that cancel",
         [](TSorData& t) {
             t.Assign(*Generate());
             // -4 and 4 add up to 0.
             t.QZVParams->MM[0].BWU1 = -4;
             t.QZVParams->MM[0].BWU2 = 4;
         }},
        {"no mode records",
         [](TSorData& t) {
             t.Assign(*Generate());
             t.QZVParams->SetTMM(0);
         }},
        {"shown smoothed, no smoothing level",
         [](TSorData& t) {
             t.Assign(*Generate());
             t.QZVParams->SetFiltered(1);
             t.QZVParams->FLevel = 0;
             // The & promotes to int, so the result is cast back to the 16-bit field, with only
             // the 0x60 bits cleared.
             t.QZVParams->Flags = int16_t(t.QZVParams->Flags & ~0x60);
         }},
        {"the whole trace in the noise", [](TSorData& t) { t.Assign(*Generate("length=3 level=-40 noise=-30")); }},
        {"thresholds beyond reason",
         [](TSorData& t) {
             t.Assign(*Generate());
             t.FxdParams->SetEndThreshold(60);
         }},
    };
    for (const Case& c : cases) {
        TSorData trace;
        c.make(trace);
        TAuto a;
        a.Trace = &trace;
        // The first run uses argument 1 and a fresh detector; the second run below uses 0 and its
        // result is ignored, because it only has to end.
        if (a.DetectEvents(1)) {
            EXPECT_GT(Inside(a).Items().GetCount(), 0) << c.what;
            EXPECT_TRUE(std::isfinite(Inside(a).StartLevel())) << c.what;
            EXPECT_LE(Inside(a).StartLevel(), 1.0) << c.what;
            // The start level may not lie below the noise floor the detector estimated.
            EXPECT_GE(Inside(a).StartLevel(), Inside(a).NoiseFloor()) << c.what;
        }
        TAuto b;
        b.Trace = &trace;
        b.DetectEvents(0);
        TSorFilter(&trace).SmoothAdaptive();
        SUCCEED() << c.what;
    }
}

TEST(AutoHostile, RandomTraces) {
    // Small traces with every field the analysis reads drawn at random: whatever comes out, the
    // detection ends and its figures are numbers.
    std::mt19937 rng(2024);
    // uniform_int_distribution includes both bounds, so pick(0, 1) is a coin toss and pick(0, 2)
    // is true two times in three.
    auto pick = [&rng](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    for (int round = 0; round < 300; ++round) {
        const int32_t n = int32_t(pick(1, 3000));
        std::vector<double> levels(static_cast<size_t>(n));
        // Shape 0 is random levels in 0.001 dB steps down to -65.535 dB. Shape 1 is a fibre from
        // -5 dB with up to 0.2 dB of jitter. Shape 2 is a 30-point 0 dB launch, then fibre from
        // -10 dB that drops 20 dB past the midpoint; with n = 1000 and i = 600 that gives -10 -
        // 1.2 - 20 = -31.2.
        const int shape = int(pick(0, 2));
        for (int32_t i = 0; i < n; ++i) {
            double v = shape == 0   ? -double(pick(0, 65535)) / 1000
                       : shape == 1 ? -5 - 0.01 * i - double(pick(0, 200)) / 1000
                                    : (i < 30 ? 0.0 : -10 - 0.002 * i - (i > n / 2 ? 20.0 : 0.0));
            levels[size_t(i)] = v;
        }
        TLevelTraceOptions o;
        // The sample time runs from 0.0001 to 200 in steps of 0.0001, and the group index below
        // from 0.00001 to 3.
        o.SampleTime = double(pick(1, 2000000)) / 10000;
        o.PulseNs = int(pick(1, 32767));
        o.Wavelength = int(pick(1, 32767));
        o.GroupIndex = double(pick(1, 300000)) / 100000;
        o.MinLevel = -double(pick(0, 65535)) / 1000;
        o.NoiseFloor = -double(pick(0, 63000)) / 1000;
        TSorData trace;
        BuildLevelTrace(levels, trace, o);
        TSorBlockQZVParameters& q = *trace.QZVParams;
        q.MM[0].BWU1 = int16_t(pick(-32768, 32767));
        q.MM[0].BWU2 = int16_t(pick(-32768, 32767));
        // Half the rounds zero both bandwidths, so the start slope is also measured on the launch
        // edge rather than taken from stored values.
        if (pick(0, 1)) q.MM[0].BWU1 = q.MM[0].BWU2 = 0;
        q.Flags = int16_t(pick(-32768, 32767));
        q.ATP0 = uint16_t(pick(0, 65535));
        q.dOwt0 = int16_t(pick(-32768, 32767));
        q.dOwt1 = int16_t(pick(-32768, 32767));
        q.SNL = uint16_t(pick(0, 65535));
        trace.FxdParams->AO = int32_t(pick(-100000, 100000));
        trace.GenParams->UO = int32_t(pick(-100000, 100000));
        // Both argument values run on the same randomised trace, each with a new detector and new
        // random thresholds.
        for (int rebuild : {1, 0}) {
            TAuto a;
            a.Trace = &trace;
            a.TH.THEnd = double(pick(0, 30000)) / 1000;
            a.TH.THLoss = double(pick(0, 5000)) / 1000;
            if (a.DetectEvents(rebuild)) {
                // ASSERT ends the whole test on failure, so the checks after it never read an
                // empty list, and no later rounds run.
                ASSERT_GT(Inside(a).Items().GetCount(), 0) << round;
                EXPECT_TRUE(std::isfinite(Inside(a).StartLevel()) && std::isfinite(Inside(a).TotalLoss())) << round;
                EXPECT_GT(Inside(a).PulsePoints(), 0);
                EXPECT_GT(Inside(a).Window(), 0);
                EXPECT_LE(Inside(a).WideWindow(), Inside(a).PointCount());
            }
        }
    }
}

TEST(AutoHostile, DamagedEventListsThroughTheCommands) {
    // Key events with times, markers and counts drawn at random, a raw copy of other points:
    // every analysis command ends, and the events that come out are numbered and counted.
    std::mt19937 rng(7);
    auto pick = [&rng](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    // A one-unit trace has fewer points than the three-unit one, so copying its points gives a raw
    // block shorter than FxdParams counts.
    TSorData shorter;
    ASSERT_TRUE(BuildSynthTrace("length=1", shorter));
    for (int round = 0; round < 150; ++round) {
        auto trace = Generate("length=3 event=1,0.5 end=2,-30");
        const int n = int(pick(0, 6));
        for (int k = 0; k < n; ++k) {
            auto* e = new TSorBlockKeyEvents1E;
            // Half the event times are any int32, including values far outside the trace; the rest
            // lie within -1000 to 400000.
            e->EPT = int32_t(pick(0, 1) ? pick(INT32_MIN, INT32_MAX) : pick(-1000, 400000));
            // Two markers in three stay 0; the rest take any int32.
            for (int32_t& m : e->ML) m = pick(0, 2) ? 0 : int32_t(pick(INT32_MIN, INT32_MAX));
            e->EC = pick(0, 1) ? "0E9999" : "0F9999";
            e->ACI = int16_t(pick(-32768, 32767));
            trace->KeyEvents->Events->Add(e);
        }
        // Half the time the stored count matches the list; otherwise it is anything from -5 to 40
        // and may disagree with it.
        trace->KeyEvents->TNKE = int16_t(pick(0, 1) ? n : pick(-5, 40));
        // A raw copy of fewer points than FxdParams counts makes the detection refuse the trace.
        const bool analysable = pick(0, 2) != 0;
        // Analysable rounds get a full raw copy half the time; the others always get the short
        // one.
        if (pick(0, 1) || !analysable) {
            trace->RawDataPts = new TSorBlockDataPoints;
            trace->RawDataPts->Assign(analysable ? *trace->DataPts : *shorter.DataPts);
        }
        // The argument range includes negative values.
        int arg = int(pick(-3, 8));
        TAutoData data;
        data.Trace = trace.get();
        TAuto a;
        // Any command from acAnalyseIni to acEventMarkers, relying on those commands being
        // numbered contiguously.
        const int command = int(pick(acAnalyseIni, acEventMarkers));
        // Every command returns 1 even on a refused trace; only acReadThresholds returns 0.
        EXPECT_EQ(a.ServiceCall(unsigned(command), &arg, &data), command == acReadThresholds ? 0 : 1) << round;
        // An analysis that ran leaves the count and the numbers in order.
        const TSorBlockKeyEvents& ke = *trace->KeyEvents;
        // Only analysis commands on an analysable trace must renumber events from 1 and store the
        // count in TNKE.
        if (analysable && (command == acAnalyseIni || command == acAnalyse || command == acAnalyseAppend)) {
            EXPECT_EQ(ke.TNKE, ke.Events->GetCount()) << round;
            for (int i = 0; i < ke.Events->GetCount(); ++i) EXPECT_EQ(ke.Events->GetItem(i)->EN, i + 1) << round;
        }
    }
}

TEST(AutoHostile, ATraceThatEndsBeforeItsFibreBeginsGetsNoEvents) {
    // The fibre under test begins at trace time 0, where a launch lead ends, or at the trace's
    // start when that lies later. A trace whose points all lie before that shows none of the
    // fibre: the analysis finds nothing, and places no event past the trace's end.
    struct Case {
        const char* what;
        const char* description;
        std::function<void(TSorData&)> damage;
    } cases[] = {
        {"a launch lead longer than the trace", "length=10 event=3,0.4 end=8",
         [](TSorData& t) { t.GenParams->UO = 600000; }},
        {"an acquisition offset that puts every point before time 0", "length=10 event=3,0.4 end=8",
         [](TSorData& t) { t.FxdParams->AO = -1000000000; }},
        {"a start offset past the last point", "length=0.5 end=0.4", [](TSorData& t) { t.QZVParams->dOwt0 = 32767; }},
    };
    for (const Case& c : cases) {
        // Each case generates its own trace from its description before damaging it.
        auto trace = GenerateTrace(c.description);
        c.damage(*trace);
        TAuto a;
        a.Trace = trace.get();
        EXPECT_FALSE(a.DetectEvents(1)) << c.what;
        // The reason is compared as exact text, so rewording the message breaks this test.
        EXPECT_EQ(a.DetectionFault(), "the trace ends before its fibre begins") << c.what;
        // Both commands run on separate copies, because each one writes events into the trace it
        // gets.
        for (int command : {acAnalyse, acAnalyseIfNoEnd}) {
            TSorData copy;
            copy.Assign(*trace);
            TAutoData data;
            data.Trace = &copy;
            int arg = 0;
            TAuto b;
            // The command still returns 1 when it finds no fibre; the refusal shows only as an
            // empty event list.
            EXPECT_EQ(b.ServiceCall(unsigned(command), &arg, &data), 1) << c.what;
            EXPECT_EQ(copy.KeyEvents->Events->GetCount(), 0) << c.what << ", command " << command;
        }
    }
}
