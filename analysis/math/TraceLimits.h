// Bounds that keep the trace mathematics fast on a trace whose fields are hostile: a trace file
// may describe far more points than it holds, and loops over such points would run for minutes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "model/SorData.h"

// The data points a trace holds (a negative count holds none).
inline int64_t HeldPointCount(const TSorData* trace) { return std::max<int32_t>(trace->DataPts->TNDP, 0); }

// Points beyond the data all read the same out-of-range level, and a real trace's markers lie
// within its data. A fit or an integral reaches at most this many points beyond the data; a mean
// counts the rest of such a window in one step.
constexpr int64_t kPointsBeyondData = int64_t(1) << 20;

// The last point a fit or an integral over a trace reaches.
inline int64_t LastReachedPoint(const TSorData* trace) { return HeldPointCount(trace) + kPointsBeyondData; }

// A point index held to the points a fit or an integral reaches: as many before the data as
// after it. A time axis with a negative spacing from a damaged file maps times to points far
// before the data, which all read the out-of-range level too.
inline int32_t ReachedPoint(const TSorData* trace, int32_t i) {
    return int32_t(std::clamp<int64_t>(i, -kPointsBeyondData, LastReachedPoint(trace)));
}

// Weight applications of one run of the FIR smoother (points x kernel length x passes). A trace
// file can ask for kernels of up to 32767 weights and thousands of passes; the passes are cut to
// this budget, and a kernel that does not fit once leaves the points as they are. The longest
// kernel a real instrument makes (a 20 us pulse at 0.5 m spacing, level 2: 776 weights) over a
// million points takes four passes within it.
constexpr int64_t kMaxSmoothingWork = int64_t(1) << 32;

// Passes of the FIR smoother for a smoothing strength (passes p = 0, 1, ... while p < strength),
// held to the work budget.
inline int64_t SmoothingPasses(int64_t points, int64_t kernel, double strength) {
    if (!(strength > 0) || points <= 0 || kernel <= 0) return 0;
    int64_t wanted = strength >= 1e9 ? int64_t(1e9) : int64_t(strength);
    if (double(wanted) < strength) ++wanted;
    int64_t allowed = kMaxSmoothingWork / (points * kernel);
    return wanted < allowed ? wanted : allowed;
}
