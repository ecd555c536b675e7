// The request the program hands to the analysis library with every _ServiceFunction call.
// Built on the caller's stack for one call; the library edits Trace in place.
#pragma once

#include <cstddef>

#include "model/SorString.h"

class TSorData;
class TTH;

// The monitoring thresholds that every request carries by value, with the layout and defaults
// of the monitoring threshold set TdTH: three doubles and its file name, last. The analysis
// library reads none of it; it is there so that BaseTrace sits where the library expects it.
// Once TdTH is in the tree this becomes `using TAutoMonitorThresholds = TdTH;` (same layout,
// same defaults); callers only default-construct it and need no change.
struct TAutoMonitorThresholds {
    double dTHLoss = 0.2;
    double dTHRef = -60.0;
    double dTHdBkm = 0.25;
    TString FileName{"Monitor.ini"};
};

struct TAutoData {
    TSorData* Trace = nullptr;       // the trace to analyse; not owned
    TTH* Thresholds = nullptr;       // filled by acReadThresholds; the program passes null
    TAutoMonitorThresholds MonitorThresholds; // defaults, file name "Monitor.ini"
    TSorData* BaseTrace = nullptr;   // base trace of acMonitorCompare; the program never sets it
};

static_assert(offsetof(TAutoData, Trace) == 0);
static_assert(offsetof(TAutoData, Thresholds) == 8);
static_assert(offsetof(TAutoData, MonitorThresholds) == 16);
static_assert(offsetof(TAutoData, BaseTrace) == 16 + sizeof(TAutoMonitorThresholds));
