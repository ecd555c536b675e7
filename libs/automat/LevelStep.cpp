#include "libs/automat/LevelStep.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "libs/automat/AutoMath.h"
#include "model/SorAxes.h"

namespace automat {

int64_t FindLevelStep(const TAutoTrace& t, int64_t from, int64_t to, int64_t n, double rise, double drop, double floor,
                      double slope, double* step) {
    n = std::max<int64_t>(n, 1);
    const double sample = t.SampleTime(0);
    const int64_t P = TruncIndex(std::ceil(t.PulseTimeAt(t.PointToTime(from)) / sample + 1));
    // Whether 2 x rise is less than one point's worth of the start slope (the rise is then too
    // small to tell from the launch pulse's fall without a jump of its own).
    const double perPoint = t.CachedStartSlope() * sample;
    const bool smallRise = perPoint != 0 ? std::fabs(2 * rise) < std::fabs(perPoint) : rise == 0;
    auto L = [&t](int64_t i) { return t.Level(i); };
    auto S = [&t](int64_t i) { return t.Stretch(t.Level(i)); };

    int64_t k = 0;
    double acc = 0;
    const int64_t h = n / 100;
    const double half = double(n + 1) * 0.5;
    double dropHalf = double(P + n) * slope * 0.5;
    int64_t base = from;
    double M = AverageLevel(t, from, n, 0);
    double Mb = M;
    double Ma = AverageLevel(t, from + n + P, n, 0);
    int64_t i = from + 1;
    int64_t j = from + n + P + 1;
    int lin = 0;
    double v = 0;
    if (step) *step = 0;
    while (i < to - n - 1) {
        if (k == 0) {
            lin = M <= floor;
            if (n <= 3 || lin) {
                M = AverageLevel(t, i, n, lin);
                Ma = AverageLevel(t, j, n, lin);
            } else {
                M += (S(i + n - 1) - S(i - 1)) / double(n);
                Ma += (S(j + n - 1) - S(j - 1)) / double(n);
            }
            if (i - base > 5 * n) {
                base = i - 4 * n;
                Mb = AverageLevel(t, base, n, Mb <= floor);
                slope = (Mb - M) / double(i - base);
                dropHalf = double(P + n) * slope * 0.5;
            }
        }
        const double expected = M - (double(k) + half) * slope;
        double dev = expected - L(i + n);
        if (dev > drop / 2 && h > 0) dev = expected - AverageLevel(t, i + n - h, 2 * h, 0);
        if (dev > drop / 2 && j + n <= to && from + n / 2 <= i) {
            const double c = M - (2 * dropHalf + Ma);
            if (c > drop) {
                if (step) *step = c;
                return LocateStep(t, i, P, n, slope);
            }
        }
        v = k == 0 ? dev : (dev + acc) / double(k + 1);
        if (step) *step = v;
        k = v > drop || v < -rise ? k + 1 : 0;
        acc = k > 0 ? dev + acc : 0;
        if (v < 0 && k > 1) {
            // A rise lasting more than one point: is it a reflection or only noise?
            int64_t m = 1;
            const int64_t s0 = i - 1 - k;
            const int64_t s1 = s0 + n + P;
            const double g = AverageLevel(t, s0, n, lin) - AverageLevel(t, s1, n, lin) - double(s1 - s0) * slope;
            if (g > 0) m = TruncIndex((DbToRatio(-v) - 1) / (1 - DbToRatio(-g)) * double(P));
            m = std::min(m, P);
            if (m > 2) {
                if (AverageLevel(t, i + n - k, m, lin) <= rise / 2 + expected - double(m + 1) * 0.5 * slope)
                    k = 0; // the top of the rise is too low
            } else if (smallRise && -v < 2 * rise) {
                const int64_t top = i + n - k;
                if (L(top) - rise / 2 < L(top - 1) - slope && L(top) - rise / 2 < L(top - 2) - 2 * slope)
                    k = 0; // no jump at the start of the rise
            }
            if (k != 0) return i + n - k;
        }
        if (v > 0 && k > 8 && k > n / 2) return i + n - k; // a lasting drop
        ++i;
        ++j;
    }
    return to;
}

namespace {

// Templates of the fall of the power over one pulse: to nothing (T1) or to the ratio r (T2).
// Tables for pulses of usual length, computed point by point for longer ones.
class TStepTemplates {
public:
    TStepTemplates(int64_t P, double r) : P(P), r(r) {
        if (P <= kTableLimit) {
            t1.resize(size_t(P));
            t2.resize(size_t(P));
            for (int64_t q = 0; q < P; ++q) {
                t1[size_t(q)] = Fall(q);
                t2[size_t(q)] = Move(q);
            }
        }
    }
    double T1(int64_t q) const { return t1.empty() ? Fall(q) : t1[size_t(q)]; }
    double T2(int64_t q) const { return t2.empty() ? Move(q) : t2[size_t(q)]; }

private:
    static constexpr int64_t kTableLimit = 1 << 16;
    double Fall(int64_t q) const { return 5 * std::log10(1 - double(q) / double(P)); }
    double Move(int64_t q) const { return 5 * std::log10((double(P - q) + double(q) * r) / double(P)); }

    int64_t P;
    double r;
    std::vector<double> t1, t2;
};

} // namespace

int64_t LocateStep(const TAutoTrace& t, int64_t i, int64_t P, int64_t n, double slope) {
    n = std::max<int64_t>(n, 1);
    P = std::max<int64_t>(P, 1);
    const int64_t c0 = i - n / 2;
    const int64_t c1 = i + n + P;
    const double L0 = AverageLevel(t, c0, n, 0);
    double g = L0 - AverageLevel(t, c1, n, 0) - double(c1 - c0) * slope;
    const double g2 = L0 - AverageLevel(t, c1 + n, n, 0) - double(c1 + n - c0) * slope;
    if (g2 > g) {
        g = g2;
        n = 2 * n;
    }
    const double per = g / double(P) + slope;
    const double r = std::pow(10.0, -0.2 * g);
    const double rP = double(P) * r;
    const int64_t stride = n < 300 ? 1 : n / 300;
    const TStepTemplates templates(P, r);
    // Steps of 3 dB and more lean further over the pulse: the lean of every pulse point.
    const bool shaped = g > 1;
    const bool lean = g >= 3;
    std::vector<double> leanOf;
    if (shaped && lean) {
        leanOf.resize(size_t(P));
        for (int64_t q = 0; q < P; ++q) leanOf[size_t(q)] = 0.3 * double(q) / double(P);
    }
    // The levels the fits read, taken once (points past them, when the window grows, are read
    // from the trace).
    const int64_t wFrom = std::max<int64_t>(i, 0);
    const int64_t wTo = std::min<int64_t>(std::max<int64_t>(i + n + P + 1, wFrom), t.Count());
    std::vector<double> levels(size_t(std::max<int64_t>(wTo - wFrom, 0)));
    for (int64_t x = wFrom; x < wTo; ++x) levels[size_t(x - wFrom)] = t.Level(x);
    auto L = [&](int64_t x) { return x >= wFrom && x < wTo ? levels[size_t(x - wFrom)] : t.Level(x); };

    double best = 0;
    int64_t bestM = 0;
    // The error of the fibre line before the step grows with the start m: it is carried on from
    // one start to the next (the same sums in the same order as summing it anew for every start).
    // The line starts half a point higher for an even window; the window may grow by one point
    // below, and then the line is summed anew from its start.
    int64_t lineParity = (n + 1) % 2;
    int64_t lineEnd = 0;
    double lineErr = 0;
    double lineModel = L0 + double(lineParity) * slope;
    for (int64_t m = 0; m < n; m += stride) {
        if ((n + 1) % 2 != lineParity) {
            lineParity = (n + 1) % 2;
            lineEnd = 0;
            lineErr = 0;
            lineModel = L0 + double(lineParity) * slope;
        }
        // The fibre line before the step.
        for (; lineEnd < m; ++lineEnd) {
            const double d = L(i + lineEnd) - lineModel;
            lineErr += d * d;
            lineModel -= slope;
        }
        // Every later start adds to this error: none of them can beat the best any more.
        if (m > 0 && lineErr > best) break;
        int64_t x = i + m;
        double model = lineModel;
        double err = lineErr;
        const double m0 = model;
        // The fall over one pulse: a straight fall for small steps, the power templates for
        // steps of more than 1 dB (with a further lean for steps of 3 dB and more).
        for (int64_t q = 0; q < P; ++q) {
            if (shaped) {
                model = m0 + (rP < 1 ? templates.T1(q) : templates.T2(q));
                if (lean) model -= leanOf[size_t(q)];
            } else {
                model -= per;
            }
            if (m0 - model < 10) {
                const double d = L(x) - model;
                err += d * d;
            }
            ++x;
            if (m > 0 && err >= best) break;
        }
        // The fibre line after the step.
        if (L0 - model < 10 && (m == 0 || err <= best)) {
            for (int64_t s = 0; s < n - m; ++s) {
                if (L0 - model < 10) {
                    const double d = L(x) - model;
                    err += d * d;
                    ++x;
                    // A sum of squares only grows: past the best it can no longer win.
                    if (m > 0 && err > best) break;
                }
                model -= slope;
            }
        }
        if (m == 0) best = err;
        if (err <= best) {
            best = err;
            bestM = m;
            // The best start lies at the end of the window: look one point further, as long as
            // the trace goes on.
            if (bestM == n - 1 && i + n < t.Count()) n = n + 1;
        }
    }
    return i + bestM;
}

} // namespace automat
