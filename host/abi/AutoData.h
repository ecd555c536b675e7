// The request the program hands to the analysis library with every _ServiceFunction call.
// Built on the caller's stack for one call; the library edits Trace in place.
#pragma once

#include <cstddef>

#include "analysis/math/Thresholds.h"

class TSorData;

// The monitoring thresholds that every request carries by value (defaults, never read from a
// file); the analysis library reads none of it, but BaseTrace sits behind it.
using TAutoMonitorThresholds = TdTH;

struct TAutoData {
    TSorData* Trace = nullptr;                // the trace to analyse; not owned
    TTH* Thresholds = nullptr;                // filled by acReadThresholds; the program passes null
    TAutoMonitorThresholds MonitorThresholds; // defaults, file name "Monitor.ini"
    TSorData* BaseTrace = nullptr;            // base trace of acMonitorCompare; the program never sets it
};

static_assert(offsetof(TAutoData, Trace) == 0);
static_assert(offsetof(TAutoData, Thresholds) == 8);
static_assert(offsetof(TAutoData, MonitorThresholds) == 16);
static_assert(offsetof(TAutoData, BaseTrace) == 16 + sizeof(TAutoMonitorThresholds));
