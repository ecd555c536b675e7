// The noise and window rules of the event detection: how long a mean must be for a level change
// to stand out of the noise at its height above the noise floor, and the means, slopes and
// searches over windows that every step of the detection uses.
#include "libs/automat/Auto.h"

#include <algorithm>
#include <cmath>

#include "libs/automat/AutoMath.h"
#include "libs/automat/TraceMath.h"

namespace automat {

double TAuto::DbToRatioClamped(double x) { return std::pow(10.0, 0.2 * std::min(x, 65.535)); }

double TAuto::NoiseLevelAt(double h, double n) {
    if (!(h > 0)) h = 0.001;
    if (!(n >= 1)) n = 1;
    return -5 * std::log10(DbToRatioClamped(h) - 1) - 2.5 * std::log10(n) + 2;
}

int32_t TAuto::PointsForNoise(double x, double h) {
    double n = std::pow(10.0, 0.4 * (NoiseLevelAt(h, 1) - x));
    if (!(n <= 32767)) n = 32767; // also a level so far below the floor that the power overflows
    return int32_t(n + 0.999);
}

int32_t TAuto::NoiseWindow(double level, double target, int64_t lo, int64_t hi) const {
    int64_t n = PointsForNoise(level - NoiseFloor, target);
    if (n > 20) n = 20 + (n - 20) / 2;
    n = std::max(n, lo);
    n = std::min(n, hi);
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

double TAuto::NoiseAtLevel(double h, double n) {
    if (!(n >= 1)) n = 1;
    return std::max(5 * std::log10(DbToRatioClamped(2 - h) / std::sqrt(n) + 1) + 0.002, 0.002);
}

double TAuto::Average(int64_t i, int64_t n, int linear) const { return AverageLevel(view, i, n, linear); }

double TAuto::RunningAverage(int64_t i, int64_t n, int linear, double prev) const {
    if (n <= 0) return 0;
    if (!linear) return prev + (view.Stretch(Level(i + n - 1)) - view.Stretch(Level(i - 1))) / double(n);
    // The linear mean behind prev (a linear mean returned as a stretched level, which this
    // turns back exactly), moved on by one point.
    double mean = view.LevelToLinear(prev, 1);
    mean += (view.Linear(i + n - 1) - view.Linear(i - 1)) / double(n);
    return view.Stretch(view.LinearToLevel(mean));
}

double TAuto::WindowSlope(int64_t a, int64_t b, int64_t n, int linear) const {
    if (n >= b - a - n) return 0;
    return (Average(a, n, linear) - Average(b - n, n, linear)) / double(b - a - n);
}

double TAuto::WindowExtreme(int64_t i, int64_t n, bool highest, int64_t* index) const {
    double min = 0, max = 0;
    int64_t imin = i, imax = i;
    view.GetMinMax(min, max, i, i + n + 1, imin, imax);
    if (index) *index = highest ? imax : imin;
    return highest ? max : min;
}

double TAuto::MaxInWindow(int64_t i, int64_t n, int64_t* index) const { return WindowExtreme(i, n, true, index); }

double TAuto::MinInWindow(int64_t i, int64_t n, int64_t* index) const { return WindowExtreme(i, n, false, index); }

int64_t TAuto::FindFirstBelow(int64_t i, double x) const { return automat::FindFirstBelow(view, i, x); }

int64_t TAuto::FindPrevBelow(int64_t i, double x) const { return automat::FindPrevBelow(view, i, x); }

int64_t TAuto::FindFirstBelowAverage(int64_t from, double level, int64_t n, double floor) const {
    if (floor >= 0) floor = NoiseFloor - 2.4;
    if (n <= 1) {
        for (int64_t i = from; i < PointCount; ++i)
            if (Level(i) < level || Level(i) < floor) return i;
        return PointCount;
    }
    // The mean tested at step i > from is the one of the window at i - 1. It is moved on in dB
    // until it first comes within 3 dB of the floor, then taken on the linear scale: once fresh,
    // then moved on.
    double v = Average(from, n, 0);
    int below = 0;
    int64_t i = from;
    const int64_t last = int64_t(PointCount) - n - 1;
    for (; i <= last; ++i) {
        if (v < floor + 3 && below < 2) ++below;
        if (v < level || v < floor) return i;
        if (below == 0)
            v = i == from ? Average(from, n, 0) : RunningAverage(i, n, 0, v);
        else if (below == 1)
            v = Average(i, n, 1);
        else
            v = RunningAverage(i, n, 1, v);
    }
    return i;
}

} // namespace automat
