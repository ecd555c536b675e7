// The means, slopes and searches over windows of points that every step of the event detection
// uses.
#include "libs/automat/Auto.h"

#include <algorithm>
#include <cmath>

#include "libs/automat/AutoMath.h"
#include "libs/automat/TraceMath.h"

namespace automat {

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

double TAuto::FastestFall(int64_t from, int64_t to, int64_t n, double fibrePerPoint, int64_t* at) const {
    double fastest = 0;
    int64_t fastestAt = -1;
    for (int64_t k = from; k <= to; ++k) {
        const double d = Average(k - n, n, 0) - Average(k, n, 0) - fibrePerPoint * double(n);
        if (d > fastest) {
            fastest = d;
            fastestAt = k;
        }
    }
    if (at) *at = fastestAt;
    return fastest;
}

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
