// Conversions of the trace axes. Times are in units of 100 ps, read as one-way travel times
// (distance = c / n x t, no factor 1/2); distances are in km; levels in one-way dB.
#pragma once

// Speed of light in km/s as the trace format's distances use it.
inline constexpr double kSorLightSpeed = 299792.5;

// km of a one-way time t at group index n: 299792.5 / n x t x 1e-10. A group index that is not
// a positive finite number (a damaged file) is taken as 1.
double TimeToDistance(double t, double n);
// Time of a distance: x / TimeToDistance(1, n).
double DistanceToTime(double x, double n);
// v x 5.
double ScaleByFive(double v);
// v x 0.2 (the vendor's pulse width ATP0 is stored in units of 0.2 ns).
double ScaleByFifth(double v);
// ScaleByFifth(DistanceToTime(x, n)).
double DistanceToTimeFifth(double x, double n);
// 10 raised to v x 0.2: a one-way dB value as a power ratio.
double DbToRatio(double v);
// 5 x log10(x) for x > 0, else 0.
double RatioToDb(double x);
