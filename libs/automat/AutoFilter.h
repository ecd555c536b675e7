// The adaptive smoothing of a trace's data points as the program does it, with the analysis
// library's own noise-floor estimate.
#pragma once

#include "libs/automat/AutoTrace.h"

class TSorData;

namespace automat {

class TSorFilter {
public:
    explicit TSorFilter(TSorData* trace) : trace(trace) {}

    // Smooths the data points of the trace (the filter's own trace when null): an exponential
    // smoother over the whole trace that follows steep changes on the linear scale, then a
    // second one over the stretches near and below the noise floor. Nothing for a trace that
    // cannot be analysed.
    void SmoothAdaptive(TSorData* t = nullptr);
    // Mode 0: the raw points come back into the data points, the raw copy goes and the trace is
    // no longer marked smoothed. Any other mode (the library's smoother is the adaptive one, mode
    // 5): the trace is smoothed from its raw points, which it keeps as its raw copy (made from
    // the data points when it has none), and is marked smoothed.
    void Apply(int mode);
    // Deletes the raw copy without restoring it: the smoothed points stay as the trace's data,
    // no longer marked smoothed.
    void DropBackup();

private:
    TSorData* trace;
};

// The smoothing itself, on a view (whose levels follow the points it writes).
void SmoothAdaptive(TAutoTrace& t);

} // namespace automat
