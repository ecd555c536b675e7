#include "libs/automat/TraceMath.h"

#include <algorithm>
#include <cmath>

#include "model/Saturate.h"
#include "model/SorAxes.h"
#include "model/SorData.h"

namespace automat {

namespace {

// Whether the points i .. j lie in one pulse-width segment with a positive spacing.
bool SingleSpacing(const TAutoTrace& t, int64_t i, int64_t j) {
    const TSorBlockFixedParameters* f = t.Fxd();
    const int si = f->GetSegmentOfPoint(int32_t(i));
    return si == f->GetSegmentOfPoint(int32_t(j)) && si >= 0 && t.SampleTime(si) > 0;
}

} // namespace

void LeastSquaresPoints(const TAutoTrace& t, int64_t i, int64_t j, double* slope, double* intercept) {
    // Points outside the data carry no level: the fit runs over the data part of [i, j].
    i = std::max<int64_t>(i, 0);
    j = std::min<int64_t>(j, int64_t(t.Count()) - 1);
    double a = 1.0, b = 0.0;
    if (i == j) {
        a = 0.0;
        b = t.Level(i);
    } else if (i < j && SingleSpacing(t, i, j)) {
        // Inside one pulse-width segment the times are evenly spaced: the fit runs over the
        // point offsets, whose sums are known, in one pass over the levels.
        const int64_t seg = t.Fxd()->GetSegmentOfPoint(int32_t(i));
        const double S = t.SampleTime(int(seg));
        const long double n = (long double)(j - i + 1);
        long double sy = 0, sxy = 0;
        for (int64_t k = i; k <= j; ++k) {
            const double y = t.Level(k);
            sy += y;
            sxy += (long double)(k - i) * y;
        }
        const long double mx = (n - 1) / 2, my = sy / n;
        const long double sxx = n * (n * n - 1) / 12;
        const long double ax = (sxy - mx * sy) / sxx; // dB per point
        a = double(ax / S);
        b = double(my - (long double)a * ((long double)t.PointToTime(i) + mx * S));
    } else if (i < j) {
        // Centred sums: the same line as the plain normal equations, without their cancellation
        // on long traces far from time 0.
        const long double n = (long double)(j - i + 1);
        long double sx = 0, sy = 0;
        for (int64_t k = i; k <= j; ++k) {
            sx += t.PointToTime(k);
            sy += t.Level(k);
        }
        const long double mx = sx / n, my = sy / n;
        long double sxx = 0, sxy = 0;
        for (int64_t k = i; k <= j; ++k) {
            long double dx = t.PointToTime(k) - mx;
            sxx += dx * dx;
            sxy += dx * (t.Level(k) - my);
        }
        if (sxx != 0) {
            a = double(sxy / sxx);
            b = double(my - (sxy / sxx) * mx);
        }
    }
    if (slope) *slope = a;
    if (intercept) *intercept = b;
}

void LeastSquaresLine(const TAutoTrace& t, double fromTime, double toTime, double* slope, double* intercept) {
    // The points between the times: from the first at or after fromTime (a time truncated from
    // a point's own lies just before that point, and the point before is none of the stretch).
    const int64_t j = TruncIndex(t.TimeToPoint(toTime));
    int64_t i = TruncIndex(std::ceil(t.TimeToPoint(fromTime) - 1e-9));
    if (i > j && fromTime <= toTime) i = std::min(TruncIndex(t.TimeToPoint(fromTime)), j);
    LeastSquaresPoints(t, i, j, slope, intercept);
}

double ReflectanceFromHeight(double H, double pw, double bc) {
    if (!(pw > 0)) return bc;
    if (!(H > 0)) H = 0.001;
    return 10 * std::log10((std::pow(10.0, 0.2 * H) - 1) * pw) + bc;
}

double ReflectanceCorrectionRatio(double P, double s, double T) {
    if (!(P > 0) || !(T > 0)) return 0;
    double D = 1 - std::pow(10.0, -0.2 * P * s);
    double F = std::min(T, P) / 1.2;
    return D * (1 - std::exp(-F / P)) * (P / F);
}

double ReflectanceCorrection(const TAutoTrace& t, double time) {
    double P = t.FxdPulseWidthAtTime(time);
    int k = t.Fxd()->GetSegmentOfPoint(SaturateCast<int32_t>(t.TimeToPoint(time)));
    double T = ScaleByFifth(t.SampleTime(k));
    double s = ScaleByFive(t.CachedStartSlope());
    return RatioToDb(ReflectanceCorrectionRatio(P, s, T));
}

double EventReflectance(const TAutoTrace& t, double time, double H) {
    double pw = t.PulseWidthAtTime(time);
    double bc = t.Backscatter();
    if (!(H > 0)) return bc;
    const TSorBlockQZVParameters* q = t.Qzv();
    double c = !q->MM.empty() && q->MM[0].BWU1 != 0 ? ReflectanceCorrection(t, time) : 0.0;
    // The sampling misses part of the reflection's power, never of the backscatter under it:
    // the correction scales the excess over the backscatter (a height near 0 stays no reflection).
    return ReflectanceFromHeight(H, pw, bc) - 2 * c;
}

int64_t FindFirstBelow(const TAutoTrace& t, int64_t i, double x) {
    const int64_t n = t.Count();
    while (i < n && t.Level(i) >= x) ++i;
    return i;
}

int64_t FindPrevBelow(const TAutoTrace& t, int64_t n, double x) {
    while (n >= 0 && t.Level(n) >= x) --n;
    return n;
}

double FindSteepestSlope(const TAutoTrace& t, int64_t from, int64_t to, int64_t n, int64_t* first) {
    double best = 0;
    int64_t start = from;
    // Only drops between two points of the data count: the level beyond the data is no level.
    const int64_t last = std::min(to - n, int64_t(t.Count()) - 1 - n);
    for (int64_t i = std::max<int64_t>(from, 0); i <= last; ++i) {
        double drop = t.Level(i) - t.Level(i + n);
        if (drop > best) {
            best = drop;
            start = i;
        }
    }
    if (first) *first = start;
    double span = t.PointToDistance(from + n) - t.PointToDistance(from);
    return span > 0 ? best / span : 0.0;
}

int64_t WalkBackToRiseStart(const TAutoTrace& t, int64_t a, int64_t b, double x) {
    if (a < b) return b;
    // The walk only visits points of the data (and the one point on either side): beyond them
    // the level is flat and the walk would not end before the bound.
    a = std::min<int64_t>(a, t.Count());
    if (a < b) return b;
    const int64_t lo = std::max<int64_t>(b, -1);
    double prev = t.Level(a);
    double d = 0;
    while (a > lo + 1) {
        double cur = t.Level(a - 1);
        double dprev = d;
        d = prev - cur;
        if (d <= x / 2) {
            double m = t.Level(a - 2);
            if (prev + d < x / 2 + m) return a;
            if ((d + x) * 10 < t.Level(a + 1) - prev && 2 * x >= cur - m) return a - 1;
        }
        if (d <= x && dprev < 2 * x) return a;
        prev = cur;
        --a;
    }
    return a;
}

} // namespace automat
