// The noise arithmetic of the event detection: how long a mean must be for a level change to
// stand out of the noise at its height above the noise floor, and how much a mean of that length
// still wanders there.
#include "libs/automat/Auto.h"

#include <algorithm>
#include <cmath>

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

int64_t TAuto::QuietMeanPoints(double level, int64_t from, int64_t most) const {
    int64_t n = from;
    while (n < most && 4 * NoiseAtLevel(level - NoiseFloor, double(n)) > 0.5 * TH.THLoss) ++n;
    return n;
}

double TAuto::LineFallNoise(double level, int64_t points) const {
    const double n = double(std::max<int64_t>(points, 2));
    return PointNoise(level) * std::sqrt(12 * (n - 1) / (n * (n + 1)));
}

double TAuto::PointNoise(double level, TNoiseFrom from) const {
    switch (from) {
    case TNoiseFrom::Floor: return NoiseAtLevel(level - (NoiseFloor + TH.NoiseMargin), 1);
    case TNoiseFrom::NoiseFloor: break;
    }
    return NoiseAtLevel(level - NoiseFloor, 1);
}

double TAuto::OffFibre(double level, const TOffFibre& use) const { return OffBy(use, PointNoise(level, use.from)); }

} // namespace automat
