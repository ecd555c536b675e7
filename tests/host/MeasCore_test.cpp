#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/math/Thresholds.h"
#include "app/base/StringResource.h"
#include "host/abi/RangeView.h"
#include "host/device/sd_MeasCore.h"
#include "model/SorData.h"
#include "model/SorFxdParams.h"
#include "support/TestData.h"

namespace {

// A scripted library: each step sets the state and the result the script gives for it and
// records the view it was called with.
struct TScript {
    struct Step {
        int state;
        int result = 0;
        bool raise = false;
    };
    TScript() = default;
    explicit TScript(std::vector<Step> s) : steps(std::move(s)) {}

    std::vector<Step> steps;
    size_t next = 0;
    std::vector<int> statesSeen; // the state each step was called with

    int operator()(int* state) {
        statesSeen.push_back(*state);
        const Step s = next < steps.size() ? steps[next] : Step{msDone};
        ++next;
        if (s.raise) throw std::runtime_error("step raised");
        *state = s.state;
        return s.result;
    }
};

} // namespace

TEST(MeasCore, LoopHandsOverResultsAndEndsOnDone) {
    TScript script({{msAcquire}, {msResult}, {msResult}, {msWait}, {msResult}, {msDone}});
    std::atomic<TStopRequest> stop{stopNone};
    int views = 0;
    TStepLoopCalls calls;
    calls.Step = std::ref(script);
    calls.StopRequest = &stop;
    calls.SetVisibleView = [&] { ++views; };
    calls.HandOver = [](int state) { return state == msResult; };
    calls.ShowData = [] {};
    const TStepLoopEnd end = RunStepLoop(calls);
    EXPECT_EQ(end.Result, 0);
    EXPECT_EQ(end.State, msDone);
    EXPECT_EQ(end.RunState, msStart);
    EXPECT_EQ(end.HandOvers, 3);
    // The visible view is asked for before every step after the first hand-over.
    EXPECT_EQ(views, 4);
    EXPECT_EQ(script.statesSeen.front(), msStart);
}

TEST(MeasCore, StopRequestsBecomeStepStates) {
    for (auto [request, want] :
         {std::pair{stopFinish, msFinish}, std::pair{stopCancel, msCancel}, std::pair{TStopRequest(7), msFinish}}) {
        TScript script({{msWait}, {msWait}, {msDone}});
        std::atomic<TStopRequest> stop{stopNone};
        TStepLoopCalls calls;
        calls.StopRequest = &stop;
        calls.Step = [&](int* state) {
            if (script.next == 1) stop = request; // asked while the second step runs
            return script(state);
        };
        const TStepLoopEnd end = RunStepLoop(calls);
        EXPECT_EQ(end.RunState, want) << request;
        EXPECT_EQ(script.statesSeen.at(2), want) << "the library is told";
        EXPECT_EQ(stop.load(), 0) << "the request is taken";
    }
}

TEST(MeasCore, ANonzeroResultEndsTheRunAndNoResultMeansNoHandOver) {
    TScript script({{msResult}, {msResult, 6}, {msResult}});
    int shown = 0;
    TStepLoopCalls calls;
    calls.Step = std::ref(script);
    calls.HandOver = [](int) { return false; }; // msResult without averages or points
    calls.ShowData = [&] { ++shown; };
    const TStepLoopEnd end = RunStepLoop(calls);
    EXPECT_EQ(end.Result, 6);
    EXPECT_EQ(script.next, 2u);
    EXPECT_EQ(shown, 0);

    // Without a library the first pass ends the run.
    EXPECT_EQ(RunStepLoop(TStepLoopCalls{}).Result, 24);
}

TEST(MeasCore, RaisingPassesAreDroppedUntilTooManyInARow) {
    // Nine in a row, then a good pass: the run goes on to its end.
    TScript script;
    for (int i = 0; i < kMaxRaisesInARow - 1; ++i) script.steps.push_back({msWait, 0, true});
    script.steps.push_back({msWait});
    for (int i = 0; i < kMaxRaisesInARow - 1; ++i) script.steps.push_back({msWait, 0, true});
    script.steps.push_back({msDone});
    TStepLoopCalls calls;
    calls.Step = std::ref(script);
    TStepLoopEnd end = RunStepLoop(calls);
    EXPECT_EQ(end.Result, 0);
    EXPECT_EQ(end.State, msDone);

    // A pass that raises every time ends the run as failed, with what it raised.
    TScript always;
    for (int i = 0; i < 100; ++i) always.steps.push_back({msWait, 0, true});
    calls.Step = std::ref(always);
    end = RunStepLoop(calls);
    EXPECT_EQ(end.Result, kMeasRaised);
    EXPECT_EQ(end.RaisedText, "step raised");
    EXPECT_EQ(always.next, size_t(kMaxRaisesInARow));
}

TEST(MeasCore, HandOverNeedsAveragesAndPoints) {
    TSorData trace;
    trace.FxdParams->NAV = 0;
    trace.DataPts->TNDP = 100;
    EXPECT_FALSE(IsHandOver(msResult, trace));
    trace.FxdParams->NAV = 16;
    EXPECT_TRUE(IsHandOver(msResult, trace));
    EXPECT_FALSE(IsHandOver(msWait, trace));
    trace.DataPts->TNDP = 0;
    EXPECT_FALSE(IsHandOver(msResult, trace));
}

TEST(MeasCore, Views) {
    TRangeView view;
    SetWholeView(view);
    EXPECT_EQ(view.Kind, 2);
    EXPECT_EQ(view.Points, 1500);
    TSorData trace;
    trace.FxdParams->SetGI(1.5);
    SetVisibleView(view, trace, 10000, 50000);
    EXPECT_EQ(view.Kind, 3);
    // 1 km and 5 km at group index 1.5 and 299 792.5 km/s, as round-trip times in ns:
    // 2 x 1.5 x 1000 m / 299 792 500 m/s = 10 006.92 ns, and five times that.
    EXPECT_NEAR(view.ViewStart, 10006.92, 0.01);
    EXPECT_NEAR(view.ViewEnd, 50034.61, 0.01);
    EXPECT_GT(view.ViewEnd, view.ViewStart);
}

TEST(MeasCore, ProgressPositions) {
    struct Case {
        uint32_t mode;
        int position, maximum, nav, nasf, want;
    } cases[] = {
        {2, 0, 10, 0, 1, 1},       {2, 9, 10, 0, 1, 10},   {2, 10, 10, 0, 1, 1}, // fast: cycles 1..10
        {1, 3, 64, 4096, 256, 16}, {1, 3, 64, 4096, 0, 3},                       // NASF 0: stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPosition(c.mode, c.position, c.maximum, c.nav, c.nasf), c.want)
            << c.mode << " " << c.position << " " << c.nasf;
}

TEST(MeasCore, RestartKeepsTheZoom) {
    TBoxView whole{0, 200000, 0, 200000, -30000, 0, -30000, 0};
    // The new trace: 0 .. 25 km, levels from -35 dB, no shift.
    TBoxView b = RestartView(whole, 0, -35, 25, 0);
    EXPECT_EQ(b.XValueMax, 250000);
    EXPECT_EQ(b.YValueMin, -35000);
    EXPECT_EQ(b.YValueMax, 0);
    EXPECT_TRUE(b.WholeY()) << "a box that showed its whole Y range still does";
    EXPECT_EQ(b.XBorderMax, 200000) << "the X zoom stays";

    TBoxView zoomed{1000, 5000, 0, 200000, -20000, -10000, -30000, 0};
    b = RestartView(zoomed, 0, -35, 25, 0);
    EXPECT_EQ(b.YBorderMin, -25000);
    EXPECT_EQ(b.YBorderMax, -15000);
    EXPECT_EQ(b.XBorderMin, 1000);
}

TEST(MeasCore, TakeOverOfThePreviousView) {
    const TBoxView box{0, 100000, 0, 100000, -30000, 0, -30000, 0};
    // The previous window shows more than the new trace holds in every direction: kept.
    TBoxView b = box;
    EXPECT_FALSE(TakeOverView(b, {-100, 200000, -100, 200000, -40000, 100, -40000, 100}));
    EXPECT_EQ(b, box);
    // A zoomed previous window of the same value range: its visible rectangle is taken.
    b = box;
    ASSERT_TRUE(TakeOverView(b, {20000, 40000, 0, 100000, -20000, -10000, -30000, 0}));
    EXPECT_EQ(b.XBorderMin, 20000);
    EXPECT_EQ(b.XBorderMax, 40000);
    EXPECT_EQ(b.YBorderMin, -20000);
    EXPECT_EQ(b.YBorderMax, -10000);
    // A previous window zoomed beyond the new trace's end: X goes back to the whole range.
    b = box;
    ASSERT_TRUE(TakeOverView(b, {150000, 180000, 0, 200000, -30000, 0, -30000, 0}));
    EXPECT_EQ(b.XBorderMin, 0);
    EXPECT_EQ(b.XBorderMax, 100000);
    EXPECT_TRUE(b.WholeY());
}

TEST(MeasCore, ThresholdsNamesAndTheNumberedSave) {
    // Limits nobody changed: 6 dB end, -60 dB reflectance, 0.2 dB loss, 0.25 dB/km.
    TTraceThresholds unset = TraceThresholds(TTH());
    EXPECT_EQ(unset.ET, 6000);
    EXPECT_EQ(unset.RT, 60000);
    EXPECT_EQ(unset.LT, 200);
    EXPECT_EQ(unset.CT, 250);
    TTH th;
    th.THEnd = 6.5;
    th.THRef = -55.25;
    th.THLoss = 0.05;
    th.dBkm = 0.3;
    TTraceThresholds t = TraceThresholds(th);
    EXPECT_EQ(t.ET, 6500);
    EXPECT_EQ(t.RT, 55250);
    EXPECT_EQ(t.LT, 50);
    EXPECT_EQ(t.CT, 300);
    // Values from "ThresH.ini" are not limited: the 16-bit fields saturate.
    th.THEnd = 1e9;
    th.THRef = 10;
    EXPECT_EQ(TraceThresholds(th).ET, 65535);
    EXPECT_EQ(TraceThresholds(th).RT, 0);

    struct Case {
        const char* format;
        const char* want;
    } names[] = {
        {"meas%02d.sor", "meas07.sor"}, {"trace_%d", "trace_7"},     {"%3d%%.sor", "  7%.sor"},
        {"no number", "meas07.sor"},    {"%d_%d.sor", "meas07.sor"}, {"%s.sor", "meas07.sor"},
        {"%ld.sor", "meas07.sor"},      {"%1234d", "meas07.sor"},    {nullptr, "meas07.sor"},
    };
    for (const Case& c : names) EXPECT_EQ(MeasuredTraceName(c.format, 7), c.want) << (c.format ? c.format : "null");

    EXPECT_TRUE(AutoSaveWanted(true, true, true, true));
    EXPECT_FALSE(AutoSaveWanted(true, true, false, true));
    EXPECT_FALSE(AutoSaveWanted(true, false, true, true));
}

TEST(MeasCore, ErrorsInWords) {
    EXPECT_EQ(MeasErrorText(14, ""), "Code: 14");
    EXPECT_EQ(MeasErrorText(24, "ignored"), "Code: 24");
    // The library's failures of the link and of the instrument's answers say what failed after
    // the code.
    EXPECT_EQ(MeasErrorText(22, ""), "Code: 22 - The trace download failed after all its attempts: the instrument's "
                                     "answer stalled, came short or failed its checksum each time.");
    EXPECT_EQ(MeasErrorText(20, ""), "Code: 20 - The zero level could not be measured: the instrument's zero and "
                                     "noise sums did not come or came spoiled each time they were asked.");
    EXPECT_EQ(MeasErrorText(23, ""),
              "Code: 23 - The optical module's description could not be read from the instrument's memory.");
    EXPECT_EQ(MeasErrorText(11, ""),
              "Code: 11 - The measurement parameters do not fit the instrument's model or its optical module.");
    // Every code of the library's table has words of its own.
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 18, 19, 20, 21, 22, 23, 27, 32})
        EXPECT_EQ(MeasErrorText(code, "").rfind("Code: " + std::to_string(code) + " - The ", 0), 0u) << code;
    const std::string raised = MeasErrorText(kMeasRaised, "bad_alloc");
    EXPECT_EQ(raised.find("Code"), std::string::npos) << raised;
    EXPECT_NE(raised.find("10 times in a row (bad_alloc)"), std::string::npos) << raised;
    EXPECT_NE(MeasErrorText(kMeasFibreBeyondRange, "").find("choose a longer range"), std::string::npos);
    EXPECT_FALSE(MeasTraceUsable(kMeasFibreBeyondRange));
    for (int code : {0, 6, 11, 22, kMeasRaised}) EXPECT_TRUE(MeasTraceUsable(code)) << code;
}

TEST(MeasCore, ErrorsInWordsFollowTheLanguage) {
    const std::string builtIn = MeasErrorText(kMeasRaised, "bad_alloc");
    const std::string dir = ScratchDir("meascore-language") + "/";
    ASSERT_TRUE(WriteFileText(dir + "de.lng", "3705=Die Faser reicht weiter als der Bereich.\r\n"
                                              "3706=Messung beendet: %d Fehler in Folge (%s).\r\n"
                                              "3707=ohne Grund\r\n"));
    // Conversions other than the count and the reason would read arguments nobody passes.
    ASSERT_TRUE(WriteFileText(dir + "xx.lng", "3706=%s %s %s\r\n"));
    TStringResource table;
    ASSERT_EQ(LoadLanguage(table, "de", dir, nullptr), 0);
    SetStringTable(&table);
    EXPECT_EQ(MeasErrorText(kMeasFibreBeyondRange, ""), "Die Faser reicht weiter als der Bereich.");
    EXPECT_EQ(MeasErrorText(kMeasRaised, "bad_alloc"), "Messung beendet: 10 Fehler in Folge (bad_alloc).");
    EXPECT_EQ(MeasErrorText(kMeasRaised, ""), "Messung beendet: 10 Fehler in Folge (ohne Grund).");
    EXPECT_EQ(MeasErrorText(22, "").rfind("Code: 22 - The trace download failed", 0), 0u);
    ASSERT_EQ(LoadLanguage(table, "xx", dir, nullptr), 0);
    EXPECT_EQ(MeasErrorText(kMeasRaised, "bad_alloc"), builtIn);
    SetStringTable(nullptr);
}
