// Trace mathematics that only the analysis library has: window means, line fits with their
// scatter, reflection peak heights, the pulse length, and the estimates of the noise floor and
// of the fall of the trace right after its start that every analysis begins with.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/automat/AutoTrace.h"

class TSorData;

namespace automat {

// The largest attenuation (dB/km) that a fibre section may show; a steeper fall is an event
// zone, a receiver's recovery or the launch pulse.
inline constexpr double kMaxFiberSlope = 20.0;

// Mean level of the points start .. start + count - 1 (points outside the data read -65.5);
// 0 when count <= 0. linear 0: the mean of the stretched levels; nonzero: the mean of the linear
// levels turned back into a stretched level. The program's AverageLevel computes the same; this
// one sums long runs from the view's running sums, as the step detector asks for a fresh mean
// at every point near the noise floor.
double AverageLevel(const TAutoTrace& t, int64_t start, int64_t count, int linear);

// The least-squares line through the levels between two trace times, evaluated at both.
void FitSection(const TAutoTrace& t, double t1, double t2, double* y1, double* y2);
// The same on a trace (for callers that hold no view); *y1 = *y2 = 0 when the trace cannot be
// analysed.
void FitSection(TSorData* trace, double t1, double t2, double* y1, double* y2);

// The line through points from .. to and the root mean square of the levels from .. to - 1
// about it; 0 (outputs untouched) when to - from < 3, from < 0 or to lies beyond the point
// count, else 1.
int FitSectionRms(const TAutoTrace& t, int64_t from, int64_t to, double* rms, double* yFrom, double* yTo);

// Height (dB) of the peak that a reflection of reflectance dB gives with a pulse of pulseWidth
// ns on fibre of backscatter coefficient bc dB: 5 log10(10^((reflectance - bc) / 10) /
// pulseWidth + 1); 0 for a pulse width that is not positive.
double PeakHeightOfReflectance(double reflectance, double pulseWidth, double bc);
// The same with the trace's pulse width at the time and its backscatter coefficient.
double ReflectanceToPeakHeight(const TAutoTrace& t, double time, double reflectance);
// Reflectance of a small event at point a from the excess of the trace over the line that
// falls from levelA by the loss within one pulse and by the fibre towards (b, levelB); 0 when
// the pulse covers fewer than 2 points, a >= b or a lies before the data.
double SmallReflectance(const TAutoTrace& t, int64_t a, double levelA, int64_t b, double levelB, double loss);
// Spatial length (km) of a pulse of width ns at group index n: c w / 2n.
double PulseLengthKm(double width, double groupIndex);
// The spread of values that outliers (the events a stretch holds) hardly move: 1.4826 times
// their median deviation from their median, the standard deviation of normal values; 0 for
// none. Reorders the values.
double MedianSpread(std::vector<double>& values);

// Noise floor (dB): the vendor parameters' value when it lies in [-65, -5), otherwise the lower
// of the highest levels of the last and the second-last twentieth of the trace, which is then
// stored as the FxdParams noise floor. The program's estimate (analysis/math/Estimators) differs on
// purpose: it also looks at the tenth before them and chooses among the three maxima.
double EstimateNoiseFloor(const TAutoTrace& t);
// Fall of the trace right after its start in dB per trace time unit: from the bandwidths
// stored with the trace, else measured on the falling edge of the launch pulse; 1000 dB/km
// when nothing can be measured, and also when what was measured is no steeper than fibre
// (kMaxFiberSlope). The program's estimate with two differences on purpose: the
// noise floor is this library's, and in the last fallback the steepest slope is taken also
// over a stretch of 2 points or fewer, where the program gives 1000 dB/km.
double EstimateStartSlope(const TAutoTrace& t);

} // namespace automat
