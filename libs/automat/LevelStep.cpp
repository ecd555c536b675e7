#include "libs/automat/LevelStep.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// Sums of squared distances of the points from straight lines of one slope, for any run of
// points and any height of the line at once: the running sums of
// w(k) = L(k) - base + a x (k - origin) and of its squares, from the origin on (base, a level
// near those of the points, keeps the sums small). With the line's height c at origin,
// sum (L(k) - (c - a (k - origin)))^2 over [k0, k1) is sum w^2 - 2 c' sum w + (k1 - k0) c'^2,
// c' = c - base.
template <class Level> class TLineSums {
public:
    // The sums are kept in s1 and s2 (emptied first).
    TLineSums(int64_t origin, double a, double base, size_t expected, const Level& level, std::vector<double>& s1,
              std::vector<double>& s2)
        : origin(origin), a(a), base(base), level(level), s1(s1), s2(s2) {
        s1.clear();
        s2.clear();
        s1.reserve(expected + 1);
        s2.reserve(expected + 1);
        s1.push_back(0);
        s2.push_back(0);
        Extend(expected);
    }
    // The sum of squares over [k0, k0 + count) about the line through c at origin; *slack := how
    // far the rounding of the running sums can have taken it from the exact sum.
    long double Squares(int64_t k0, int64_t count, long double c, long double* slack) {
        const auto j0 = size_t(k0 - origin), j1 = j0 + size_t(count);
        Extend(j1);
        const long double sum1 = (long double)s1[j1] - s1[j0], sum2 = (long double)s2[j1] - s2[j0];
        const long double n = (long double)count, length = (long double)(j1 + 2);
        const long double cb = c - base;
        // Each running sum of j terms lies within j roundings of its terms' magnitudes (and
        // every w within two of its own).
        const long double magnitude = length * (s2[j1] + 2 * std::fabs(cb) * top * length) + n * cb * cb;
        *slack = 8 * (long double)std::numeric_limits<double>::epsilon() * magnitude;
        return sum2 - 2 * cb * sum1 + n * cb * cb;
    }
    double Top() const { return top + std::fabs(base); }

private:
    // The sums up to index j.
    void Extend(size_t j) {
        double sum1 = s1.back(), sum2 = s2.back();
        for (size_t k = s1.size() - 1; k < j; ++k) {
            const auto x = int64_t(k) + origin;
            const double w = (level(x) - base) + a * double(x - origin);
            sum1 += w;
            sum2 += w * w;
            s1.push_back(sum1);
            s2.push_back(sum2);
            top = std::max(top, std::fabs(w));
        }
    }

    int64_t origin;
    double a;
    double base;
    const Level& level;
    std::vector<double>& s1;
    std::vector<double>& s2;
    double top = 0;
};

// The working memory of the bounds, kept per thread: every step an analysis places needs it
// again, and memory taken anew and given back each time makes the heap grow and shrink.
struct TBoundsMemory {
    std::vector<double> fall1, fall2, after1, after2, shapeOf, deepest;
};
thread_local TBoundsMemory boundsMemory;

constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

// The size of a loss step at point i over a pulse of P points, against the fibre line (slope dB
// per point): the mean over n points from half a window before i (L0, dB) less the mean over n
// points a pulse after the window (g, dB). A larger step a window further on takes the window
// twice as long (n).
struct TStepSize {
    double L0 = 0;
    double g = 0;
    int64_t n = 0;
};
TStepSize MeasureStep(const TAutoTrace& t, int64_t i, int64_t P, int64_t n, double slope) {
    const int64_t c0 = i - n / 2;
    const int64_t c1 = i + n + P;
    TStepSize size;
    size.L0 = AverageLevel(t, c0, n, 0);
    size.g = size.L0 - AverageLevel(t, c1, n, 0) - double(c1 - c0) * slope;
    size.n = n;
    const double g2 = size.L0 - AverageLevel(t, c1 + n, n, 0) - double(c1 + n - c0) * slope;
    if (g2 > size.g) {
        size.g = g2;
        size.n = 2 * n;
    }
    return size;
}

// The levels the fits read: those of the window [from, to), taken once; points past them (when
// the window grows) are read from the trace.
class TFitLevels {
public:
    TFitLevels(const TAutoTrace& t, int64_t from, int64_t to)
        : t(t), from(from), to(to), levels(size_t(std::max<int64_t>(to - from, 0))) {
        for (int64_t x = from; x < to; ++x) levels[size_t(x - from)] = t.Level(x);
    }
    double operator()(int64_t x) const { return x >= from && x < to ? levels[size_t(x - from)] : t.Level(x); }
    // The count levels from x as an array when they all lie in the window, else null.
    const double* Run(int64_t x, int64_t count) const {
        return x >= from && x + count <= to ? levels.data() + (x - from) : nullptr;
    }

private:
    const TAutoTrace& t;
    int64_t from, to;
    std::vector<double> levels;
};

// The terms of a bound of a fit's error as they are gathered: those certainly summed, those that
// may be, and how far the rounding of the sums and of the model can have taken them.
struct TErrorTerms {
    long double drift = 0; // the model's own rounding over the window
    long double sure = 0, unsure = 0, slack = 0;
    int64_t terms = 1;
    double modelEnd = 0; // the model's level at the end of the fall
    long double WithSlack(long double sum) const {
        const long double n2 = (long double)(terms + 8);
        return slack + n2 * 4.5e-16L * sum + 2 * drift * std::sqrt(n2 * sum) + n2 * drift * drift;
    }
};

// The fit of a loss step found near point i at every start m inside the window: the fibre line
// before the step (summed by the caller and carried in), the fall of the power over one pulse of P
// points, the fibre line after it; its error point by point, and bounds of that error worked out
// without the sum point by point.
class TStepFit {
public:
    TStepFit(const TAutoTrace& t, int64_t i, int64_t P, int64_t n, double slope, const TStepSize& size)
        : i(i), P(P), slope(slope), L0(size.L0), per(size.g / double(P) + slope), r(std::pow(10.0, -0.2 * size.g)),
          rP(double(P) * r), shaped(size.g > 1), lean(size.g >= 3), templates(P, r), leanOf(LeanOf(P, shaped && lean)),
          levels(t, std::max<int64_t>(i, 0),
                 std::min<int64_t>(std::max<int64_t>(i + n + P + 1, std::max<int64_t>(i, 0)), t.Count())),
          bounded(std::isfinite(L0) && std::isfinite(slope) && slope != 0 && std::isfinite(per) &&
                  std::isfinite(size.g)),
          shapeOf(boundsMemory.shapeOf), deepest(boundsMemory.deepest), shapeFinite(TakeShape()),
          fall(i, per, L0, size_t(2 * n + P + 2), levels, boundsMemory.fall1, boundsMemory.fall2),
          after(i, slope, L0, size_t(2 * n + P + 2), levels, boundsMemory.after1, boundsMemory.after2) {}

    double Level(int64_t x) const { return levels(x); }
    double StartLevel() const { return L0; }
    // Whether bounds can tell a start's error (they need finite figures and a slope).
    bool Bounded() const { return bounded && shapeFinite; }
    // The error of the fit with the step at start m (window points) on top of the error of the
    // line before it (lineErr, summed up to the level lineModel). Against a best so far
    // (againstBest), a sum that passes it is given up: it can no longer win.
    double Error(int64_t m, int64_t window, double lineModel, double lineErr, bool againstBest, double best) const;
    // Bounds [lo, hi] of the error of start m summed in full; lo alone, above limit, as soon as
    // it passes limit (the start then loses whatever the rest adds).
    void Bounds(int64_t m, int64_t window, double lineModel, double lineErr, long double limit, long double& lo,
                long double& hi);

private:
    static std::vector<double> LeanOf(int64_t P, bool leans) {
        std::vector<double> leanOf;
        if (leans) {
            leanOf.resize(size_t(P));
            for (int64_t q = 0; q < P; ++q) leanOf[size_t(q)] = 0.3 * double(q) / double(P);
        }
        return leanOf;
    }
    // The shaped fall below the pulse's start at every pulse point, and how far below it the fall
    // has reached by each point (never less than before it); whether the shape is finite.
    bool TakeShape();
    double ShapeAt(int64_t q) const { return rP < 1 ? templates.T1(q) : templates.T2(q); }
    // The terms of the shaped fall; true (lo set) when they pass limit on their own.
    bool ShapedFallTerms(int64_t m, double lineModel, double lineErr, long double limit, double tolerance,
                         TErrorTerms& e, long double& lo) const;
    void StraightFallTerms(int64_t m, double lineModel, double tolerance, TErrorTerms& e);
    void LineAfterTerms(int64_t m, int64_t window, double tolerance, TErrorTerms& e);

    const int64_t i, P;
    const double slope;
    const double L0;
    const double per; // dB per point of the straight fall of a small step (with the fibre's)
    const double r;   // the power ratio after the loss
    const double rP;
    // Steps of more than 1 dB take the power templates; of 3 dB and more, a further lean.
    const bool shaped, lean;
    const TStepTemplates templates;
    const std::vector<double> leanOf; // the lean of every pulse point (steps of 3 dB and more)
    const TFitLevels levels;
    const bool bounded;
    std::vector<double>& shapeOf;
    std::vector<double>& deepest;
    const bool shapeFinite;
    TLineSums<TFitLevels> fall, after;
};

bool TStepFit::TakeShape() {
    shapeOf.clear();
    if (bounded && shaped) {
        shapeOf.resize(size_t(P));
        for (int64_t q = 0; q < P; ++q) shapeOf[size_t(q)] = ShapeAt(q) - (lean ? leanOf[size_t(q)] : 0.0);
    }
    deepest.resize(shapeOf.size());
    for (size_t q = 0; q < shapeOf.size(); ++q)
        deepest[q] = std::max(-shapeOf[q], q > 0 ? deepest[q - 1] : -shapeOf[q]);
    return !shaped || (bounded && std::isfinite(shapeOf[size_t(P - 1)]));
}

double TStepFit::Error(int64_t m, int64_t window, double lineModel, double lineErr, bool againstBest,
                       double best) const {
    int64_t x = i + m;
    double model = lineModel;
    double err = lineErr;
    const double m0 = model;
    // The fall over one pulse: a straight fall for small steps, the power templates for steps of
    // more than 1 dB (with a further lean for steps of 3 dB and more).
    for (int64_t q = 0; q < P; ++q) {
        if (shaped) {
            model = m0 + ShapeAt(q);
            if (lean) model -= leanOf[size_t(q)];
        } else {
            model -= per;
        }
        if (m0 - model < 10) {
            const double d = levels(x) - model;
            err += d * d;
        }
        ++x;
        if (againstBest && err >= best) break;
    }
    // The fibre line after the step.
    if (L0 - model < 10 && (!againstBest || err <= best)) {
        for (int64_t s = 0; s < window - m; ++s) {
            if (L0 - model < 10) {
                const double d = levels(x) - model;
                err += d * d;
                ++x;
                // A sum of squares only grows: past the best it can no longer win.
                if (againstBest && err > best) break;
            }
            model -= slope;
        }
    }
    return err;
}

void TStepFit::Bounds(int64_t m, int64_t window, double lineModel, double lineErr, long double limit, long double& lo,
                      long double& hi) {
    // How far the model's own rounding (a running subtraction over at most every point of the
    // window) can take it from the exact line: the tolerance of every decision here.
    const long double span = (long double)(2 * window + P + 4);
    const long double reach = std::fabs((long double)L0) + std::fabs((long double)lineModel) +
                              (std::fabs((long double)per) + std::fabs((long double)slope)) * span + 40 +
                              std::max(fall.Top(), after.Top());
    TErrorTerms e;
    e.drift = 4.5e-16L * span * reach;
    const double tolerance = double(4 * e.drift) + 1e-9;
    if (shaped) {
        if (ShapedFallTerms(m, lineModel, lineErr, limit, tolerance, e, lo)) {
            hi = kInfinity;
            return;
        }
    } else {
        StraightFallTerms(m, lineModel, tolerance, e);
    }
    LineAfterTerms(m, window, tolerance, e);
    const long double low = (long double)lineErr + std::max<long double>(e.sure, 0);
    const long double high = low + e.unsure;
    lo = low - e.WithSlack(high);
    hi = high + e.WithSlack(high);
}

bool TStepFit::ShapedFallTerms(int64_t m, double lineModel, double lineErr, long double limit, double tolerance,
                               TErrorTerms& e, long double& lo) const {
    // The terms certainly counted: the first run of the fall that stays within 10 dB of the start
    // of the pulse; after it, those that may be counted.
    const auto sureEnd = int64_t(
        std::partition_point(deepest.begin(), deepest.end(), [&](double v) { return v < 10 - tolerance; }) -
        deepest.begin());
    const int64_t x0 = i + m;
    const double* y = levels.Run(x0, P);
    const bool inside = y != nullptr;
    const double* shape = shapeOf.data();
    double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    int64_t q = 0;
    while (q < sureEnd) {
        const int64_t blockEnd = std::min<int64_t>(q + 64, sureEnd);
        if (inside) {
            for (; q + 4 <= blockEnd; q += 4) {
                const double d0 = y[q] - (lineModel + shape[q]);
                const double d1 = y[q + 1] - (lineModel + shape[q + 1]);
                const double d2 = y[q + 2] - (lineModel + shape[q + 2]);
                const double d3 = y[q + 3] - (lineModel + shape[q + 3]);
                a0 += d0 * d0;
                a1 += d1 * d1;
                a2 += d2 * d2;
                a3 += d3 * d3;
            }
        }
        for (; q < blockEnd; ++q) {
            const double d = levels(x0 + q) - (lineModel + shape[q]);
            a0 += d * d;
        }
        e.terms = q + 1;
        const long double partial = (long double)lineErr + a0 + a1 + a2 + a3;
        if (partial - e.WithSlack(partial) > limit) {
            lo = partial - e.WithSlack(partial);
            return true;
        }
    }
    for (q = sureEnd; q < P; ++q) {
        if (-shape[q] > 10 + tolerance) continue;
        const double d = levels(x0 + q) - (lineModel + shape[q]);
        e.unsure += (long double)d * d;
    }
    e.terms = P;
    e.sure = (long double)a0 + a1 + a2 + a3;
    e.modelEnd = lineModel + shapeOf[size_t(P - 1)];
    return false;
}

void TStepFit::StraightFallTerms(int64_t m, double lineModel, double tolerance, TErrorTerms& e) {
    // The fall counts while it lies less than 10 dB below the start of the pulse.
    int64_t in = P, out = P;
    if (per > 0) {
        in = std::clamp<int64_t>(TruncIndex(std::ceil((10 - tolerance) / per)) - 1, 0, P);
        out = std::clamp<int64_t>(TruncIndex(std::floor((10 + tolerance) / per)), in, P);
    }
    long double rounding = 0;
    const long double c = (long double)lineModel + (long double)per * (long double)(m - 1);
    e.sure = fall.Squares(i + m, in, c, &rounding);
    e.slack += rounding;
    for (int64_t q = in; q < out; ++q) {
        const long double d = (long double)levels(i + m + q) - ((long double)lineModel - per * (long double)(q + 1));
        e.unsure += d * d;
    }
    e.terms = P;
    e.modelEnd = lineModel - per * double(P);
}

void TStepFit::LineAfterTerms(int64_t m, int64_t window, double tolerance, TErrorTerms& e) {
    // The line after the step: whether the sum takes it up at all, then its terms while it lies
    // less than 10 dB below the start of the fit.
    const double below = L0 - e.modelEnd;
    if (!(below <= 10 + tolerance)) return;
    int64_t in = window - m, out = window - m;
    if (slope > 0) {
        in = std::clamp<int64_t>(TruncIndex(std::ceil((10 - tolerance - below) / slope)), 0, window - m);
        out = std::clamp<int64_t>(TruncIndex(std::floor((10 + tolerance - below) / slope)) + 1, in, window - m);
    }
    long double rounding = 0, part = 0;
    const long double c = (long double)e.modelEnd + (long double)slope * (long double)(m + P);
    part = after.Squares(i + m + P, in, c, &rounding);
    e.slack += rounding;
    long double rest = 0;
    for (int64_t s = in; s < out; ++s) {
        const long double d = (long double)levels(i + m + P + s) - ((long double)e.modelEnd - slope * (long double)s);
        rest += d * d;
    }
    e.terms += out;
    if (below < 10 - tolerance) {
        e.sure += part;
        e.unsure += rest;
    } else {
        e.unsure += part + rest;
    }
}

// The error of the fibre line before the step grows with the start m: it is carried on from one
// start to the next (the same sums in the same order as summing it anew for every start). The line
// starts half a point higher for an even window; the window may grow by one point, and then the
// line is summed anew from its start.
struct TLineBefore {
    int64_t parity = -1; // of the window the line was started for: (n + 1) mod 2
    int64_t end = 0;     // the points summed
    double err = 0;      // their sum of squares
    double model = 0;    // the line's level at the next point
    void Follow(const TStepFit& fit, int64_t n, double slope, int64_t m, int64_t i) {
        if ((n + 1) % 2 != parity) {
            parity = (n + 1) % 2;
            end = 0;
            err = 0;
            model = fit.StartLevel() + double(parity) * slope;
        }
        for (; end < m; ++end) {
            const double d = fit.Level(i + end) - model;
            err += d * d;
            model -= slope;
        }
    }
};

// The best start so far and its error: known exactly, or only within bounds until a decision
// needs it (then summed, with what it was summed with then).
struct TBestStart {
    int64_t m = 0;
    double err = 0;
    bool known = true;
    long double lo = 0, hi = 0;
    double lineModel = 0, lineErr = 0;
    int64_t window = 0;

    void Exactly(double error) {
        err = error;
        lo = hi = error;
        known = true;
    }
    void Know(const TStepFit& fit) {
        if (known) return;
        err = fit.Error(m, window, lineModel, lineErr, false, 0);
        lo = hi = err;
        known = true;
    }
    // Whether no start from here on can win: each adds to the error lineErr of the line before it.
    bool Unbeatable(double lineErrFrom, const TStepFit& fit) {
        if ((long double)lineErrFrom > hi) return true;
        if ((long double)lineErrFrom > lo) {
            Know(fit);
            if (lineErrFrom > err) return true;
        }
        return false;
    }
};

// Whether start m (window n) beats the best so far, told from bounds of its error where they
// decide, else from its sum (which the best then becomes).
bool StartWins(TStepFit& fit, TBestStart& best, int64_t m, int64_t n, const TLineBefore& line) {
    long double lo = 0, hi = kInfinity;
    const bool bounded = fit.Bounded();
    if (bounded) fit.Bounds(m, n, line.model, line.err, best.hi, lo, hi);
    if (bounded && lo > best.hi) return false;
    if (bounded && hi < best.lo) {
        best.known = false;
        best.lo = lo;
        best.hi = hi;
        best.lineModel = line.model;
        best.lineErr = line.err;
        best.window = n;
        return true;
    }
    best.Know(fit);
    const double err = fit.Error(m, n, line.model, line.err, true, best.err);
    if (err <= best.err) {
        best.err = err;
        best.lo = best.hi = err;
        return true;
    }
    return false;
}

} // namespace

int64_t LocateStep(const TAutoTrace& t, int64_t i, int64_t P, int64_t n, double slope) {
    n = std::max<int64_t>(n, 1);
    P = std::max<int64_t>(P, 1);
    const TStepSize size = MeasureStep(t, i, P, n, slope);
    n = size.n;
    const int64_t stride = n < 300 ? 1 : n / 300;
    TStepFit fit(t, i, P, n, slope, size);

    // Most starts lose by far, and most of those that win do so by far: whether a start wins is
    // told from bounds of its error, worked out without the sum point by point (the part before
    // the step as summed, the straight lines from running sums, the shaped fall term by term in
    // independent sums), each as wide as the rounding of the sum and of the bounds can make it.
    // A start is summed point by point only when its bounds and those of the best so far
    // overlap, and the best itself only when such a decision needs its very value: the start
    // chosen, and the growth of the window, are those of summing every start point by point.
    // (The search gives up a sum that reaches the best exactly and goes on from where it stopped,
    // with what is left of the line after the step; such a start can still tie with the best.
    // That takes a part of its sum equal to the best to the last bit, as the fits of a flat
    // trace with no slope are, all of them 0: a slope of 0 is always summed point by point.)
    TBestStart best;
    TLineBefore line;
    for (int64_t m = 0; m < n; m += stride) {
        line.Follow(fit, n, slope, m, i);
        bool wins = false;
        if (m == 0) {
            best.Exactly(fit.Error(0, n, line.model, line.err, false, 0));
            wins = true;
        } else {
            if (best.Unbeatable(line.err, fit)) break;
            wins = StartWins(fit, best, m, n, line);
        }
        if (wins) {
            best.m = m;
            // The best start lies at the end of the window: look one point further, as long as
            // the trace goes on.
            if (best.m == n - 1 && i + n < t.Count()) n = n + 1;
        }
    }
    return i + best.m;
}

} // namespace automat
