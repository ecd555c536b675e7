// A stand-in measurement library that follows a script a test sets through FakeScriptSet: its
// _InitMeasure builds a synthetic trace (tests/synth) and hands its points over in growing
// averaging steps; a step can hand over a result with no averages, end with a code, or run as a
// fast run until the program asks it to finish. _ServiceFunction answers dsBadBlocks and
// dsMeasTime.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "host/abi/ModuleApi.h"
#include "host/abi/RangeView.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

namespace {

struct TScript {
    std::atomic<int> initResult{0};  // what _InitMeasure returns
    std::atomic<int> resultSteps{3}; // steps with a result before msDone
    std::atomic<int> errorAt{-1};    // the step that returns a code
    std::atomic<int> errorCode{6};   // the code it returns
    std::atomic<int> emptyAt{-1};    // the step whose result has no averages
    std::atomic<int> waitForStop{0}; // results and waits until a finish or cancel request
    std::atomic<int> badBlocks{0};
    std::atomic<int> steps{0};
    std::atomic<int> initCalls{0};

    std::atomic<int>* Find(const std::string& key) {
        if (key == "initResult") return &initResult;
        if (key == "resultSteps") return &resultSteps;
        if (key == "errorAt") return &errorAt;
        if (key == "errorCode") return &errorCode;
        if (key == "emptyAt") return &emptyAt;
        if (key == "waitForStop") return &waitForStop;
        if (key == "badBlocks") return &badBlocks;
        return nullptr;
    }
};

TScript& Script() {
    static TScript script;
    return script;
}

// The trace the steps hand over, built by _InitMeasure (the worker only reads it).
std::unique_ptr<TSorData>& Full() {
    static std::unique_ptr<TSorData> full;
    return full;
}

} // namespace

// Back to the defaults: three results, no error, no wait, no bad blocks.
VANTREL_EXPORT void FakeScriptReset() {
    TScript& s = Script();
    s.initResult = 0;
    s.resultSteps = 3;
    s.errorAt = -1;
    s.errorCode = 6;
    s.emptyAt = -1;
    s.waitForStop = 0;
    s.badBlocks = 0;
    s.steps = 0;
    s.initCalls = 0;
}
// Sets one knob of the script by its name; false for an unknown name.
VANTREL_EXPORT bool FakeScriptSet(const char* key, int value) {
    std::atomic<int>* knob = Script().Find(key ? key : "");
    if (knob) *knob = value;
    return knob != nullptr;
}
VANTREL_EXPORT int FakeScriptSteps() { return Script().steps; }
VANTREL_EXPORT int FakeScriptInitCalls() { return Script().initCalls; }

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) { return log; }
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

VANTREL_EXPORT int _InitMeasure(TSorData* sor, int averaged) {
    if (!sor) return 3;
    ++Script().initCalls;
    if (Script().initResult != 0) return Script().initResult;
    Script().steps = 0;
    auto full = std::make_unique<TSorData>();
    TSynthDescription d;
    d.Segments = {{100, 2.0, 6000}};
    d.EndKm = 10;
    d.EndReflectance = -40;
    if (!BuildSynthTrace(d, *full)) return 5;
    sor->Assign(*full);
    sor->FxdParams->NAV = 0;
    sor->Progress.Mode = averaged ? 1 : 2;
    sor->Progress.Averages = Script().resultSteps;
    sor->Progress.PointCount = full->DataPts->TNDP;
    Full() = std::move(full);
    return 0;
}
VANTREL_CHECK_EXPORT(_InitMeasure, TInitMeasureProc);

VANTREL_EXPORT int _MeasStep(TSorData* sor, TRangeView* view, int* state) {
    if (!sor || !view || !state || !Full()) return 24;
    TScript& s = Script();
    const int n = s.steps++;
    if (n == s.errorAt) {
        *state = msAcquire;
        return s.errorCode;
    }
    if (*state == msFinish || *state == msCancel) {
        *state = msDone;
        return 0;
    }
    if (s.waitForStop) {
        // A fast run: a result every other step until it is asked to end.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sor->AssignMeasurement(*Full());
        sor->FxdParams->NAV = 4096;
        *state = n % 2 ? msResult : msWait;
        return 0;
    }
    if (n >= s.resultSteps) {
        *state = msDone;
        return 0;
    }
    sor->AssignMeasurement(*Full());
    sor->FxdParams->NAV = n == s.emptyAt ? 0 : 4096 * (n + 1);
    *state = msResult;
    return 0;
}
VANTREL_CHECK_EXPORT(_MeasStep, TMeasStepProc);

VANTREL_EXPORT int _ServiceFunction(unsigned code, int* value, void*) {
    if (code == dsBadBlocks) return Script().badBlocks;
    if (code == dsMeasTime && value) {
        *value = 4321;
        return 1;
    }
    return 0;
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TDeviceServiceProc);
