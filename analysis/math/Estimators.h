// Trace estimators: the noise floor at the end of a trace, the attenuation slope of the fibre
// just after its start, and the searches for the start of a reflection's rise. Levels are the
// trace's dB levels (TSorData::GetLevel); points are indexes into the data points, whose count
// is the data points block's TNDP. A null trace gives 0 (or the index it was given).
#pragma once

#include <cstdint>

#include "model/SorAxes.h"
#include "model/SorData.h"

// The vendor parameters' noise floor when it lies in [-65, -5); otherwise an estimate from the
// last 20 % of the trace, which is stored as the fixed parameters' NF.
double EstimateNoiseFloor(TSorData* trace);
// Attenuation slope of the fibre near the start in dB per time unit (1000 dB/km, converted,
// when the trace gives no usable rise).
double EstimateStartSlope(TSorData* trace);
// First point of the rise from point a (before a reflection) to point b (its peak).
int32_t FindRiseStart(TSorData* trace, int32_t a, int32_t b);
// Walks from a back towards b while the trace keeps rising (step threshold x); b when a < b.
int32_t WalkBackToRiseStart(TSorData* trace, int32_t a, int32_t b, double x);
// First point from i on whose level is below x; the point count when there is none.
int32_t FindFirstBelow(TSorData* trace, int32_t i, double x);
// Last point at or before n whose level is below x; -1 when there is none.
int32_t FindPrevBelow(TSorData* trace, int32_t n, double x);
// The largest level drop over n points inside [from, to], per km of n points measured at from;
// *start := the first point of that drop (from when no drop is positive). 0 when the distance
// of n points is 0 (a trace without a usable axis).
double FindSteepestSlope(TSorData* trace, int32_t from, int32_t to, int32_t n, int32_t* start);
