// The library's own build of the program's trace mathematics that the analysis uses: the
// least-squares line, event reflectance with its correction, and the level searches along the
// trace. All read the trace through a checked view; points are data-point indices, times trace
// time units, levels dB.
//
// Why the library keeps these beside the program's versions (analysis/math/EventMath, Estimators),
// which it also compiles: those take a TSorData and 32-bit points and read each level through
// the data points block; the detection runs these over the trace many times on 64-bit point
// arithmetic, so they read the levels that the view holds in one array. The two pure formulas
// also differ on purpose where the program's have no finite answer: a pulse width or a sample
// time that is not positive gives the backscatter coefficient or no correction here.
#pragma once

#include <cstdint>

#include "libs/automat/AutoTrace.h"

namespace automat {

// Least-squares line level = slope x time + intercept through the levels of points i .. j
// (both included, held to the data). One point: slope 0 through its level; no point: slope 1.0
// and intercept 0.
void LeastSquaresPoints(const TAutoTrace& t, int64_t i, int64_t j, double* slope, double* intercept);
// The same through the points between two trace times (the one at or before both when no point
// lies between them).
void LeastSquaresLine(const TAutoTrace& t, double fromTime, double toTime, double* slope, double* intercept);

// Reflectance (dB) of a peak H dB high with a pulse of pw ns and a backscatter coefficient bc
// dB: 10 log10((10^(0.2 H) - 1) pw) + bc, H taken as 0.001 when not positive. bc for a pulse
// width that is not positive (the program's version takes the logarithm of it).
double ReflectanceFromHeight(double H, double pw, double bc);
// Power ratio of the correction of a peak measured with a pulse of P ns on a trace falling s dB
// per ns and sampled every T ns; 0 when P or T is not positive (the program's version gives the
// limit for T -> 0 there).
double ReflectanceCorrectionRatio(double P, double s, double T);
// dB to subtract from a peak height at time t.
double ReflectanceCorrection(const TAutoTrace& t, double time);
// Reflectance (dB) of a peak H dB high at a time: the backscatter coefficient when H <= 0.
double EventReflectance(const TAutoTrace& t, double time, double H);

// First point from i on whose level is below x; the point count when there is none.
int64_t FindFirstBelow(const TAutoTrace& t, int64_t i, double x);
// Last point at or before n whose level is below x; -1 when there is none.
int64_t FindPrevBelow(const TAutoTrace& t, int64_t n, double x);
// The largest drop L(i) - L(i + n) for i in [from, to - n] over points of the data, per km of n
// points measured at from; *first := that i (from when no drop is positive). 0 when n points
// span no distance.
double FindSteepestSlope(const TAutoTrace& t, int64_t from, int64_t to, int64_t n, int64_t* first);
// From point a back towards b while the trace keeps rising steeply (step threshold x): the
// first point of the rise, always between b and a; b when a < b.
int64_t WalkBackToRiseStart(const TAutoTrace& t, int64_t a, int64_t b, double x);

} // namespace automat
