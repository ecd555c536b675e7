// What the program and Korvane share on every measurement step: the view record (which part
// of the trace to refresh and how densely) and the step state.
#pragma once

#include <cstddef>
#include <cstdint>

struct TRangeView {
    double ViewStart = 0; // the part of the trace the program shows, two-way times in ns
    double ViewEnd = 0;
    double FullStart = 0; // written by Korvane from the parameter file, two-way ns
    double FullEnd = 0;
    double RangeLimit = 0;
    int32_t Points = 500; // points wanted over the view; 1500 while the program measures
    int32_t Kind = 3;     // 2 the whole range, 3 the program's own view, -1 nothing this step
};

static_assert(sizeof(TRangeView) == 48);
static_assert(offsetof(TRangeView, RangeLimit) == 32);
static_assert(offsetof(TRangeView, Points) == 40);
static_assert(offsetof(TRangeView, Kind) == 44);

// The step state passed by address to _MeasStep. msFinish and msCancel are written by the
// program as requests; msResult means new data in the trace.
enum TMeasState : int {
    msStart = 1,
    msAcquire = 2,
    msResult = 3,
    msWait = 4,
    msFinish = 5,
    msCancel = 6,
    msDone = 7,
};

// A request to end a run: written by the program into the device object (TOTDR::StopRequest),
// turned by the measurement thread into the step state it passes to _MeasStep (StopState), and
// kept by the measurement library from that state (StopRequestOf) until the run has ended.
// Inside the library's download step, stopPart asks for a new partial trace.
enum TStopRequest : int32_t {
    stopNone = 0,
    stopFinish = 1,
    stopPart = 2,
    stopCancel = 3,
};

// The step state a request becomes: msCancel for stopCancel, msFinish for any other.
constexpr int StopState(TStopRequest request) { return request == stopCancel ? msCancel : msFinish; }
// The request a step state carries: stopNone for every state but msFinish and msCancel.
constexpr TStopRequest StopRequestOf(int state) {
    return state == msFinish ? stopFinish : state == msCancel ? stopCancel : stopNone;
}
