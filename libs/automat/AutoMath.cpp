#include "libs/automat/AutoMath.h"

#include <algorithm>
#include <cmath>

#include "libs/automat/TraceMath.h"
#include "model/SorAxes.h"
#include "model/SorData.h"

namespace automat {

double AverageLevel(const TAutoTrace& t, int64_t start, int64_t count, int linear) {
    if (count <= 0) return 0;
    const int64_t n = t.Count();
    // Only the part inside the data is summed point by point; the points outside all read
    // the same level.
    const int64_t a = std::clamp<int64_t>(start, 0, n);
    const int64_t b = std::clamp<int64_t>(start > INT64_MAX - count ? INT64_MAX : start + count, 0, n);
    const long double outside = (long double)count - (long double)(b - a);
    long double sum = 0;
    if (linear) {
        sum = t.LinearSum(a, b);
        if (outside != 0) sum += outside * t.LevelToLinear(kNoLevel, 0);
        return t.Stretch(t.LinearToLevel(double(sum / count)));
    }
    sum = t.StretchedSum(a, b);
    sum += outside * t.Stretch(kNoLevel);
    return double(sum / count);
}

void FitSection(const TAutoTrace& t, double t1, double t2, double* y1, double* y2) {
    double slope = 0, intercept = 0;
    LeastSquaresLine(t, t1, t2, &slope, &intercept);
    if (y1) *y1 = slope * t1 + intercept;
    if (y2) *y2 = slope * t2 + intercept;
}

void FitSection(TSorData* trace, double t1, double t2, double* y1, double* y2) {
    TAutoTrace t(trace);
    if (!t.IsAttached()) {
        if (y1) *y1 = 0;
        if (y2) *y2 = 0;
        return;
    }
    FitSection(t, t1, t2, y1, y2);
}

int FitSectionRms(const TAutoTrace& t, int64_t from, int64_t to, double* rms, double* yFrom, double* yTo) {
    if (to - from < 3 || from < 0 || to > t.Count()) return 0;
    // The fit runs over the points themselves: a time turned back into a point may land one
    // point early.
    double slope = 0, intercept = 0;
    LeastSquaresPoints(t, from, to, &slope, &intercept);
    const double a = slope * t.PointToTime(from) + intercept;
    const double b = slope * t.PointToTime(to) + intercept;
    const double span = double(to - from);
    long double sum = 0;
    for (int64_t k = from; k < to; ++k) {
        double d = t.Level(k) - (a - double(k - from) * (a - b) / span);
        sum += d * d;
    }
    if (rms) *rms = std::sqrt(double(sum / span));
    if (yFrom) *yFrom = a;
    if (yTo) *yTo = b;
    return 1;
}

double PeakHeightOfReflectance(double reflectance, double pulseWidth, double bc) {
    if (!(pulseWidth > 0)) return 0;
    return 5 * std::log10(std::pow(10.0, (reflectance - bc) * 0.1) / pulseWidth + 1);
}

double ReflectanceToPeakHeight(const TAutoTrace& t, double time, double reflectance) {
    return PeakHeightOfReflectance(reflectance, t.PulseWidthAtTime(time), t.Backscatter());
}

double SmallReflectance(const TAutoTrace& t, int64_t a, double levelA, int64_t b, double levelB, double loss) {
    const double sample = t.SampleTime(0);
    const int64_t g = TruncIndex(t.PulseTimeAt(0) / sample + 0.5);
    if (g < 2 || a >= b || a < 0) return 0;
    const double e = loss / double(g) + (levelA - levelB - loss) / double(b - a);
    // Points k = 1 .. g - 1 after a; those beyond the data all read the same level, so their
    // part of the sum is counted at once.
    const int64_t inside = std::clamp<int64_t>(int64_t(t.Count()) - 1 - a, 0, g - 1);
    long double sum = 0;
    for (int64_t k = 1; k <= inside; ++k) sum += t.Level(a + k) - levelA + double(k) * e;
    if (inside < g - 1) {
        long double k0 = (long double)inside + 1, k1 = (long double)(g - 1);
        long double count = k1 - k0 + 1;
        sum += count * (t.Level(a + inside + 1) - levelA) + e * (k0 + k1) * count / 2;
    }
    return EventReflectance(t, t.PointToTime(a), double(sum / double(g - 1)));
}

double PulseLengthKm(double width, double groupIndex) { return TimeToDistance(ScaleByFive(width), groupIndex); }

double MedianSpread(std::vector<double>& values) {
    if (values.empty()) return 0;
    auto median = [&values] {
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    const double centre = median();
    for (double& v : values) v = std::fabs(v - centre);
    return 1.4826 * median();
}

double EstimateNoiseFloor(const TAutoTrace& t) {
    double nf = t.Qzv()->GetNoiseFloor();
    if (-65 <= nf && nf < -5) return nf;
    const double T = double(TruncIndex(t.EndTime()));
    double m1 = t.FindMaxLevel(TruncIndex(0.95 * T), TruncIndex(T), nullptr);
    double m2 = t.FindMaxLevel(TruncIndex(0.9 * T), TruncIndex(0.95 * T), nullptr);
    nf = std::min(m1, m2);
    t.Fxd()->SetNF(nf);
    return nf;
}

double EstimateStartSlope(const TAutoTrace& t) {
    const TSorBlockQZVParameters* q = t.Qzv();
    const double a = q->MM.empty() ? 0 : q->MM[0].BWU1;
    const double b = q->MM.empty() ? 0 : q->MM[0].BWU2;
    double g = a;
    if (b > 0) {
        // The two bandwidths combine like resistors in parallel; without the first there is none.
        double inverse = a != 0 ? 1 / a + 1 / b : 0;
        g = inverse != 0 ? 1 / inverse : 0;
    }
    if (g <= 0) {
        // The launch pulse lies at the first points whatever the user offset: its times are
        // those of the fixed parameters.
        const TSorBlockFixedParameters* f = t.Fxd();
        const double tp = t.PulseTimeAt(0);
        const double e = t.LinearToDb(10000 / (t.FxdPulseWidthAtTime(0) + 100), 1);
        if (f->GetStartTime() > tp || e < 3) {
            g = 1000;
        } else {
            const int64_t o = TruncIndex(f->TimeToPoint(tp + t.DistanceToTime(0.0075)));
            double low = 0, top = 0;
            int64_t il = 0, it = 0;
            t.GetMinMax(low, top, 0, o + 2, il, it);
            const int64_t s = TruncIndex(f->TimeToPoint(tp) + 1);
            const int64_t first = FindFirstBelow(t, TruncIndex(f->TimeToPoint(tp)) + 1, top - 1.5);
            const int64_t u = FindFirstBelow(t, first, -e);
            if (u - first > 2) {
                g = FindSteepestSlope(t, first, u, 1, nullptr);
                if (g < 200) g = (t.Level(first) - t.Level(u)) / (t.PointToDistance(u) - t.PointToDistance(first));
            } else {
                g = FindSteepestSlope(t, s, FindFirstBelow(t, s, EstimateNoiseFloor(t) + 5), 1, nullptr);
            }
            // A fall that fibre could show is the fibre after the launch, not the launch's own
            // fall (thousands of dB/km): a launch that stays near the top of the scale leaves the
            // search nothing else to measure. No estimate is possible then.
            if (!(g > kMaxFiberSlope)) g = 1000;
        }
    }
    return g / t.DistanceToTime(1.0);
}

} // namespace automat
