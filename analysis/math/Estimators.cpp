#include "analysis/math/Estimators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "analysis/math/EventMath.h"
#include "analysis/math/TraceLimits.h"
#include "model/Saturate.h"

namespace {

int32_t Trunc(double v) { return SaturateCast<int32_t>(v); }

// a + b held to the 32-bit range.
int32_t Plus(int64_t a, int64_t b) {
    return int32_t(
        std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Level of point i, for indexes beyond the 32-bit range too (they lie outside the data).
double LevelAt(const TSorData* s, int64_t i) {
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return s->GetLevel(-1);
    return s->GetLevel(int32_t(i));
}

} // namespace

double EstimateNoiseFloor(TSorData* s) {
    if (!s) return 0;
    double nf = s->QZVParams->GetNoiseFloor();
    if (-65 <= nf && nf < -5) return nf;
    int32_t T = Trunc(s->GetEndTime());
    int32_t p95 = Trunc(0.95 * T);
    int32_t p90 = Trunc(0.90 * T);
    int32_t p80 = Trunc(0.80 * T);
    int32_t at = 0;
    float e = float(s->FindMaxLevel(p95, T, &at));
    float g = float(s->FindMaxLevel(p90, p95, &at));
    float h = float(s->FindMaxLevel(p80, p90, &at));
    float chosen;
    if (e >= g && e >= h)
        chosen = e - g < 1 ? e : g;
    else if (g >= h)
        chosen = g - e < 1 ? g : e;
    else
        chosen = h - e < 1 ? h : e;
    s->FxdParams->SetNF(chosen);
    return chosen;
}

double EstimateStartSlope(TSorData* s) {
    if (!s) return 0;
    const TSorBlockFixedParameters* fxd = s->FxdParams;
    const TSorBlockQZVParameters* q = s->QZVParams;
    double a = q->MM.empty() ? 0 : q->MM[0].BWU1;
    double b = q->MM.empty() ? 0 : q->MM[0].BWU2;
    double g = a;
    if (b > 0) {
        // Two attenuations in series; a zero one (or a sum of inverses of 0) gives no value.
        double inv = a != 0 ? 1 / a + 1 / b : 0;
        g = inv != 0 ? 1 / inv : 0;
    }
    if (!(g > 0)) {
        double c = PulseTimeAt(fxd, 0);
        double pw = fxd->GetPulseWidthAtTime(0) + 100;
        double e = pw != 0 ? q->LinearToDb(10000 / pw, 1.0) : 0;
        int32_t first = 0;
        if (fxd->GetStartTime() > c || e < 3) {
            g = 1000;
        } else {
            // The launch pulse lies at the first points whatever the user offset: its times are
            // those of the fixed parameters.
            int32_t p = Plus(Trunc(fxd->TimeToPoint(c + s->DistanceToTime(0.0075))), 2);
            double low = 0, top = 0;
            int32_t lowAt = 0, topAt = 0;
            s->DataPts->GetMinMax(low, top, 0, p, lowAt, topAt);
            int32_t from = FindFirstBelow(s, Plus(Trunc(fxd->TimeToPoint(c)), 1), top - 1.5);
            int32_t to = FindFirstBelow(s, from, -e);
            if (int64_t(to) - from > 2) {
                g = FindSteepestSlope(s, from, to, 1, &first);
                if (g < 200) {
                    double km = s->PointToDistance(to) - s->PointToDistance(from);
                    g = km != 0 && std::isfinite(km) ? (s->GetLevel(from) - s->GetLevel(to)) / km : 1000;
                }
            } else {
                from = Trunc(fxd->TimeToPoint(c) + 1);
                to = FindFirstBelow(s, from, EstimateNoiseFloor(s) + 5);
                g = int64_t(to) - from > 2 ? FindSteepestSlope(s, from, to, 1, &first) : 1000;
            }
        }
    }
    // dB/km to dB per time unit; a trace without a usable axis has no slope.
    double unit = s->DistanceToTime(1.0);
    return unit != 0 && std::isfinite(unit) ? g / unit : 0;
}

int32_t FindRiseStart(TSorData* s, int32_t a, int32_t b) {
    if (!s) return a;
    double la = s->GetLevel(a), lb = s->GetLevel(b);
    if (la > lb) return a;
    double half = (la + lb) / 2;
    int32_t p = FindPrevBelow(s, b, half);
    return WalkBackToRiseStart(s, p, a, 0.0);
}

int32_t WalkBackToRiseStart(TSorData* s, int32_t a0, int32_t b0, double x) {
    if (a0 < b0) return b0;
    if (!s) return a0;
    int64_t a = a0;
    const int64_t b = b0;
    // Beyond the data every level is the same: a positive threshold stops the walk at once, any
    // other walks through the equal levels without a change of state.
    const int64_t flatFrom = HeldPointCount(s) + 2;
    if (a >= flatFrom && a > b + 1) {
        if (x > 0) return a0;
        a = std::max(flatFrom, b + 1);
    }
    double prev = LevelAt(s, a);
    double d = 0;
    while (a > b + 1) {
        // Before the data every level is the same too: from point -2 down the last rise is 0,
        // so a positive threshold stops the walk here and any other walks on to the bound.
        if (a <= -2 && !(x > 0)) return int32_t(b + 1);
        double cur = LevelAt(s, a - 1);
        double dprev = d;
        d = prev - cur;
        if (d <= x / 2) {
            double m = LevelAt(s, a - 2);
            if (prev + d < x / 2 + m) return int32_t(a);
            if ((d + x) * 10 < LevelAt(s, a + 1) - prev && 2 * x >= cur - m) return int32_t(a - 1);
        }
        if (d <= x && dprev < 2 * x) return int32_t(a);
        prev = cur;
        a -= 1;
    }
    return int32_t(a);
}

int32_t FindFirstBelow(TSorData* s, int32_t i, double x) {
    if (!s) return i;
    const int64_t count = HeldPointCount(s);
    // Points before the data all read the out-of-range level.
    if (i < 0) {
        if (!(s->GetLevel(-1) >= x)) return i;
        i = 0;
    }
    while (i < count && s->GetLevel(i) >= x) ++i;
    return i;
}

int32_t FindPrevBelow(TSorData* s, int32_t n, double x) {
    if (!s) return n;
    const int64_t count = HeldPointCount(s);
    // Points beyond the data all read the out-of-range level.
    if (n >= count) {
        if (!(s->GetLevel(n) >= x)) return n;
        n = int32_t(count - 1);
    }
    while (n >= 0 && s->GetLevel(n) >= x) --n;
    return n;
}

double FindSteepestSlope(TSorData* s, int32_t from, int32_t to, int32_t n, int32_t* start) {
    double best = 0;
    int32_t first = from;
    if (s) {
        for (int64_t i = from; i <= int64_t(to) - n; ++i) {
            double drop = LevelAt(s, i) - LevelAt(s, i + n);
            if (drop > best) {
                best = drop;
                first = int32_t(i);
            }
        }
    }
    if (start) *start = first;
    if (!s) return 0;
    double km = s->PointToDistance(Plus(from, n)) - s->PointToDistance(from);
    return km != 0 && std::isfinite(km) ? best / km : 0;
}
