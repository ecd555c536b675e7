// The measurement thread against a stand-in of the measurement library's step, bound into the
// device object: what reaches the GUI thread, how stop requests end a run, and errors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "host/abi/ModuleApi.h"
#include "host/abi/RangeView.h"
#include "host/device/OTDR.h"
#include "host/device/sd_MeasCore.h"
#include "host/forms/MeasureHost.h"
#include "host/forms/QtWorkerWait.h"
#include "host/forms/sd_Meas.h"
#include "model/SorData.h"
#include "support/TestData.h"

namespace {

// The stand-in library's script: results until resultSteps, then msDone; or msWait until a
// finish or cancel request arrives; or a code at step errorAt.
struct TStepScript {
    // Number of leading steps that hand over a result; a step n below it sets NAV to 16 × (n + 1)
    // and TNDP to 100, so three such steps give 16, 32 and 48.
    std::atomic<int> resultSteps{0};
    // While true, every step that sees no finish or cancel state reports msWait after a 1 ms
    // sleep, so the run can only end through a stop request.
    std::atomic<bool> waitForStop{false};
    // Index of the step that returns code 6; the default −1 matches no step because the counter
    // starts at 0.
    std::atomic<int> errorAt{-1};
    // Calls made so far; the post-increment in ScriptStep gives each call its own index n, and the
    // stop test polls this counter from the main thread.
    std::atomic<int> steps{0};
    // The view's Kind as seen by the second call, that is after the first result has gone through
    // the GUI thread.
    std::atomic<int> kindAfterFirst{0};
    // The finish or cancel state the step found when it was asked to stop; it stays 0 while no
    // stop arrives.
    std::atomic<int> stateSeenAtStop{0};
};
TStepScript g_script;

// The checks run in a fixed order: the scripted error comes first, then a stop state, then
// waiting, then results. With resultSteps 5 and errorAt 2, calls 0 and 1 give results and call 2
// returns 6, which is why that test sees two NAV values and one error.
int ScriptStep(TSorData* trace, TRangeView* view, int* state) {
    const int n = g_script.steps++;
    if (n == 1) g_script.kindAfterFirst = view->Kind;
    if (n == g_script.errorAt) {
        *state = msAcquire;
        return 6;
    }
    // Answering a stop state with msDone is what ends a waiting run; because this check comes
    // before the waitForStop check, a stop still reaches the step while waiting is scripted.
    if (*state == msFinish || *state == msCancel) {
        g_script.stateSeenAtStop = *state;
        *state = msDone;
        return 0;
    }
    if (g_script.waitForStop) {
        *state = msWait;
        QThread::msleep(1);
        return 0;
    }
    if (n < g_script.resultSteps) {
        trace->FxdParams->NAV = 16 * (n + 1);
        trace->DataPts->TNDP = 100;
        *state = msResult;
    } else {
        *state = msDone;
    }
    return 0;
}

// Records what the run hands to the GUI thread.
class THost : public TMeasureHost {
public:
    void MeasShowData(TMeasure& run) override {
        // The flag is only ever cleared, so a single callback off the application's thread fails
        // the onGui check.
        onGui = onGui && QThread::currentThread() == qApp->thread();
        navs.push_back(run.Device->Trace->FxdParams->NAV);
        // Each result narrows the visible range; the first test checks the view's point count and
        // start that follow from it.
        run.SetVisibleRange(10000, 20000);
    }
    void MeasStepError(TMeasure&, int code, const std::string&) override {
        onGui = onGui && QThread::currentThread() == qApp->thread();
        errors.push_back(code);
    }
    void MeasFinish(TMeasure& run) override {
        onGui = onGui && QThread::currentThread() == qApp->thread();
        ++finishes;
        failed = run.Failed();
        runState = run.RunState;
    }
    std::vector<int> navs;
    std::vector<int> errors;
    int finishes = 0;
    bool failed = false;
    int runState = 0;
    bool onGui = true;
};

class MeasureThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // g_script is a global shared by every test, so each field is reset before a test binds
        // the step.
        g_script.resultSteps = 0;
        g_script.waitForStop = false;
        g_script.errorAt = -1;
        g_script.steps = 0;
        g_script.kindAfterFirst = 0;
        g_script.stateSeenAtStop = 0;
        device = std::make_unique<TOTDR>(nullptr, ScratchDir("measure-thread") + "/");
        // Binding the entry point directly makes every measurement step of the run call
        // ScriptStep.
        device->EntryMeasStep = &ScriptStep;
    }
    // Starts a run and waits for it the way the GUI does.
    std::unique_ptr<TMeasure> Start() {
        auto run = std::make_unique<TMeasure>(true, &host, nullptr, device.get());
        run->start();
        return run;
    }
    void Wait(TMeasure& run) {
        TQtWorkerWait wait;
        // The host checks that each callback runs on the application's thread, so the wait stays
        // on that thread while it polls for the run's end.
        wait.Until([&] { return run.isFinished(); });
    }

    THost host;
    std::unique_ptr<TOTDR> device;
};

} // namespace

TEST_F(MeasureThreadTest, ResultsReachTheGuiThreadAndTheRunFinishesOnce) {
    g_script.resultSteps = 3;
    auto run = Start();
    Wait(*run);
    EXPECT_EQ(host.navs, (std::vector<int>{16, 32, 48}));
    EXPECT_EQ(run->ShowCount, 3);
    EXPECT_EQ(host.finishes, 1);
    EXPECT_FALSE(host.failed);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_TRUE(host.onGui);
    EXPECT_EQ(g_script.kindAfterFirst.load(), 3) << "after the first result the window's view is refreshed";
    EXPECT_EQ(device->View->Points, 1500);
    EXPECT_DOUBLE_EQ(device->View->ViewStart, device->Trace->DistanceToTime(1.0) * 0.2);
}

TEST_F(MeasureThreadTest, StopAndQuickStopEndAWaitingRun) {
    for (auto [request, want] : {std::pair{stopFinish, msFinish}, std::pair{stopCancel, msCancel}}) {
        g_script.waitForStop = true;
        // SetUp runs only once for both rounds, so the counter and the host are reset here;
        // otherwise the poll below would pass at once in the second round.
        g_script.steps = 0;
        host = THost();
        auto run = Start();
        while (g_script.steps < 5) QThread::msleep(1);
        device->StopRequest = request;
        Wait(*run);
        EXPECT_EQ(g_script.stateSeenAtStop.load(), want);
        // The run's own state at its end mirrors the kind of stop: stopFinish ends as msFinish and
        // stopCancel as msCancel.
        EXPECT_EQ(host.runState, want);
        EXPECT_EQ(host.finishes, 1);
        EXPECT_FALSE(host.failed);
        EXPECT_TRUE(host.navs.empty()) << "waiting steps hand nothing over";
    }
}

TEST_F(MeasureThreadTest, AStepErrorIsReportedOnTheGuiThreadBeforeTheEnd) {
    g_script.resultSteps = 5;
    g_script.errorAt = 2;
    auto run = Start();
    Wait(*run);
    EXPECT_EQ(host.errors, (std::vector<int>{6}));
    EXPECT_EQ(host.navs.size(), 2u);
    EXPECT_EQ(host.finishes, 1);
    EXPECT_TRUE(host.failed);
    EXPECT_TRUE(host.onGui);

    // Without a bound library the first step gives 24.
    device->EntryMeasStep = nullptr;
    // A fresh host keeps the second run's records apart from the first run's.
    host = THost();
    run = Start();
    Wait(*run);
    // With no entry bound, the step gives 24, the same code MeasStep returns on an unbound device,
    // and it is reported as a single step error.
    EXPECT_EQ(host.errors, (std::vector<int>{24}));
    EXPECT_EQ(host.finishes, 1);
}
