/*
 * Smooths a trace's points with a causal exponential FIR kernel or an adaptive exponential
 * smoother, keeps the unsmoothed points in the trace's raw copy, and stores the kernel in the
 * vendor parameters. Apply picks the smoother from a mode and manages the raw copy. NextLevel
 * cycles the strength by building a kernel from the pulse width in points, storing it and applying
 * it. CorrectZero lifts a dip below the minimum level with a fitted profile, writing the points
 * directly.
 */
#include "analysis/math/SorFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/math/Estimators.h"
#include "analysis/math/EventMath.h"
#include "analysis/math/PointClock.h"
#include "analysis/math/TraceLimits.h"
#include "model/Saturate.h"

namespace {

// Exponents of the three smoothing levels.
constexpr double kLevels[3] = {0.0, 0.5, 0.8};

} // namespace

TFilter::TFilter(int n) { Build(n); }

TFilter::~TFilter() { Build(0); }

void TFilter::Build(int n) {
    // A single weight would only copy the points, so it counts as no kernel.
    if (n == 1) n = 0;
    delete[] weights;
    weights = nullptr;
    count = 0;
    if (n <= 0) return;
    weights = new double[size_t(n)];
    count = n;
    // For n = 2 the raw weights are 0.354 and 0.125 (the last always 0.125), normalised to 0.739
    // and 0.261.
    double k = std::log(0.125) / n;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        weights[i] = std::exp((i + 1) * k);
        sum += weights[i];
    }
    for (int i = 0; i < n; ++i) weights[i] /= sum;
}

TSorFilter::TSorFilter(TSorData* t) : TFilter(0), trace(t) {}

void TSorFilter::Apply(int mode) {
    if (!trace) return;
    // QZVParams is read unchecked here and at the end, so the trace must hold it for every mode.
    if (mode == -1) mode = trace->QZVParams->IsFiltered();
    if (mode != 0) {
        // With a raw copy present the points are first reset from it, so smoothing never builds on
        // earlier smoothing.
        if (trace->RawDataPts)
            trace->DataPts->Assign(*trace->RawDataPts);
        else
            trace->RawDataPts = new TSorBlockDataPoints;
        trace->RawDataPts->Assign(*trace->DataPts);
        if (mode == 5)
            SmoothAdaptive(nullptr);
        else
            SmoothFir(nullptr);
    } else if (trace->RawDataPts) {
        // Mode 0 puts the raw points back and drops the copy; without a copy there is nothing to
        // undo.
        trace->DataPts->Assign(*trace->RawDataPts);
        delete trace->RawDataPts;
        trace->RawDataPts = nullptr;
    }
    trace->QZVParams->SetFiltered(mode != 0);
}

void TSorFilter::SmoothFir(TSorData* t) {
    if (!t) t = trace;
    if (!t) return;
    TSorBlockQZVParameters* q = t->QZVParams;
    // A kernel read back from the trace is not stored again: the stored weights do not survive
    // a second truncation (1116 x 0.0001 x 10000 computes as 1115.99...), so every smoothing
    // would wear them down.
    const bool stored = q->TMC != 0;
    if (stored) LoadKernel(t);
    // No kernel (none built and none stored, or a stored length of 1) leaves the points unchanged.
    if (count == 0) return;
    const int64_t points = HeldPointCount(t);
    // A strength of 2.3 gives 3 passes, cut to the work budget.
    const int64_t passes = SmoothingPasses(points, count, q->GetFLevel());
    const size_t c = size_t(count);
    // The ring of the last count input values, held twice over so that the values of point j,
    // j - 1, ..., j - count + 1 lie one after another downwards from ring[pos + count].
    std::vector<double> ring(2 * c);
    for (int64_t p = 0; p < passes; ++p) {
        // Each pass reads the previous pass's output; point 0 is never rewritten and fills the
        // ring at the start.
        std::fill(ring.begin(), ring.end(), t->GetLinearLevel(0));
        size_t pos = 0;
        for (int64_t j = 1; j < points; ++j) {
            // Point j is read before it is overwritten and the ring keeps the read inputs, so
            // weights[0] falls on point j and weights[k] on input j - k.
            if (++pos == c) pos = 0;
            double v = t->GetLinearLevel(int32_t(j));
            ring[pos] = v;
            ring[pos + c] = v;
            const double* r = ring.data() + pos + c;
            double sum = 0;
            for (size_t k = 0; k < c; ++k) sum += *(r - k) * weights[k];
            t->DataPts->SetValue(int32_t(j), q->LinearToLevel(sum));
        }
    }
    if (!stored) StoreKernel(t);
}

void TSorFilter::SmoothAdaptive(TSorData* t) {
    if (!t) t = trace;
    if (!t) return;
    const TSorBlockFixedParameters* fxd = t->FxdParams;
    const TSorBlockQZVParameters* q = t->QZVParams;
    TSorBlockDataPoints* pts = t->DataPts;
    const double dx = fxd->GetSampleDistance();
    const double F = q->GetFLevel();
    const double qw = std::sqrt((fxd->GetPulseWidthAtTime(0) + 0.1) * 0.00005);
    // Without a point spacing, a pulse width or a strength there is nothing to smooth over.
    if (!(dx > 0 && qw > 0 && F > 0) || !std::isfinite(dx) || !std::isfinite(F)) return;
    // d is the per-point decay of the exponential smoother; it grows with qw and F, and d = 1
    // would freeze the output.
    const double d = std::exp(-dx / (qw * 0.067 * F));
    if (!(d < 1)) return;
    const int64_t points = HeldPointCount(t);

    if (d > 0.05) {
        double y = 0, acc = 0;
        bool linear = false;
        for (int64_t i = 1; i < points; ++i) {
            double L = t->GetLevel(int32_t(i));
            // Small moves are smoothed in dB; a move over 0.1 dB is smoothed in linear power,
            // seeded from the last output point when that mode starts.
            if (std::fabs(y - L) * (1 - d) < 0.1) {
                y = y * d + L * (1 - d);
                linear = false;
            } else {
                if (!linear) {
                    acc = t->GetLinearLevel(int32_t(i - 1));
                    linear = true;
                }
                acc = t->GetLinearLevel(int32_t(i)) * (1 - d) + acc * d;
                y = q->LinearToLevel(acc);
            }
            pts->SetValue(int32_t(i), y);
        }
    }

    // Near and below the noise.
    const double T = EstimateNoiseFloor(t) + 2.5;
    // The second stage smooths, in linear power, only runs of points below T from point 10 on; the
    // first point of each run only seeds it.
    double g = 2 * d - 1;
    const double h = 4 / (1 - g);
    if (g < 0) g = 0;
    const double u0 = std::exp(-dx / (qw * 0.18 * F * F));
    bool active = false;
    double prev = 0, acc = 0;
    for (int64_t i = 10; i < points; ++i) {
        double L = t->GetLevel(int32_t(i));
        if (L >= T) {
            active = false;
        } else if (!active) {
            prev = L;
            acc = t->GetLinearLevel(int32_t(i));
            active = true;
        } else {
            double u = u0;
            // Within 4 below T the weight of the past, held to u0, falls linearly to g as prev
            // reaches T; h uses g before its clamp at 0.
            if (prev > T - 4) u = std::min(u0, (T - prev) * u0 / h + g);
            acc = (1 - u) * t->GetLinearLevel(int32_t(i)) + u * acc;
            prev = q->LinearToLevel(acc);
            pts->SetValue(int32_t(i), prev);
        }
    }
}

int TSorFilter::NextLevel(int advance) {
    double v = GetLevelValue();
    int index = 2;
    // The nearest of kLevels, split at 0.25 and 0.65: a value of 0.52 gives index 1.
    for (int i = 0; i < 2; ++i)
        if ((kLevels[i] + kLevels[i + 1]) / 2 > v) {
            index = i;
            break;
        }
    if (advance == 0 || !trace) return index;
    index = (index + 1) % 3;
    double x = kLevels[index];
    // Strength 1 means one pass; storing before Apply makes SmoothFir load the stored, quantised
    // weights a reloaded trace will use.
    trace->QZVParams->SetFLevel(1.0, 0);
    BuildForLevel(x);
    StoreKernel(trace);
    Apply(x > 0 ? 1 : 0);
    return index;
}

double TSorFilter::GetLevelValue() {
    if (!trace) return 0;
    const TSorBlockQZVParameters* q = trace->QZVParams;
    if (q->TMC <= 0 || !q->IsFiltered()) return 0;
    // Inverts KernelLength: 6 stored weights on a 20-point pulse give ln 6 / ln 30.5 ≈ 0.52.
    return std::log(double(q->TMC)) / std::log(KernelLength(1.0));
}

double TSorFilter::KernelLength(double x) {
    double points = 0;
    if (trace) {
        const TSorBlockFixedParameters* fxd = trace->FxdParams;
        double P = PulseTimeAt(fxd, 0);
        double S = fxd->GetSampleTime(0);
        // A trace without a point spacing (or with a negative pulse) has no pulse in points.
        if (S > 0) points = P / S;
        if (!(points > 0)) points = 0;
    }
    return std::pow(points + 10.5, x);
}

void TSorFilter::BuildForLevel(double x) { Build(SaturateCast<int16_t>(KernelLength(x) + 0.75)); }

void TSorFilter::StoreKernel(TSorData* t) {
    if (!t) t = trace;
    if (!t) return;
    TSorBlockQZVParameters* q = t->QZVParams;
    q->SetTMC(count);
    for (int i = 0; i < count; ++i) q->SetMC(weights[i], i);
}

void TSorFilter::LoadKernel(TSorData* t) {
    if (!t) t = trace;
    if (!t) return;
    const TSorBlockQZVParameters* q = t->QZVParams;
    // Build sizes the kernel from TMC (1 or less leaves none); its computed weights are then
    // replaced by the stored ones.
    Build(q->TMC);
    for (int i = 0; i < count; ++i) weights[i] = q->GetMC(i);
}

void TSorFilter::CorrectZero(TSorData* t) {
    if (!t) return;
    const TSorBlockFixedParameters* fxd = t->FxdParams;
    const TSorBlockQZVParameters* q = t->QZVParams;
    const double R = fxd->AR;
    const double w = 0.05 * R;
    const double m = q->GetMinLevel();
    const int k = 5 / q->GetNegativeScale();
    // Corrects only when R covers the time of distance 100, the minimum level is at most -1 and
    // 0.4 R to 0.4 R + w lies within the trace.
    if (!(R >= fxd->DistanceToTime(100)) || !(m <= -1.0) || !(fxd->GetStartTime() <= 0.4 * R) ||
        !(0.4 * R + w <= fxd->GetEndTime()) || !(w > 0))
        return;

    // Coarse scan for the lowest window and the time the floor is reached again.
    double low = m, r = R - w / 2, tLow = 0;
    bool back = false;
    // Windows of w = 0.05 R step by w/4; r becomes the centre where the mean first climbs back to
    // m after a lower one, else stays R - w/2.
    for (double tt = 0.4 * R; tt < 0.9 * R; tt += w / 4) {
        double a = AverageLevelOverTime(t, tt, w, 0);
        if (low < m && a >= m && !back) {
            r = tt + w / 2;
            back = true;
        }
        if (a < low) {
            low = a;
            tLow = tt;
        }
    }
    if (!(low < m - k)) return;

    // Fine scan of the linear means around it.
    double lowLin = 0;
    // Three linear means centred on the coarse minimum refine tLow; lowLin starts at 0, so only a
    // negative mean moves it.
    for (double tt = tLow - w / 2; tt <= tLow + w / 2; tt += w / 2) {
        double a = AverageLevelOverTime(t, tt, w, 1);
        if (a < lowLin) {
            lowLin = a;
            tLow = tt;
        }
    }
    if (!(lowLin < m - k)) return;

    // Profile of the dip: flat at its bottom, then one or two straight slopes back to the floor.
    const int32_t iEnd = SaturateCast<int32_t>(t->TimeToPoint(tLow + w));
    const double tc = tLow + w / 2;
    double mid = r, gMid = m - 2.0, sA = 0;
    // A return longer than 8 w bends halfway: sB runs from lowLin at tc to gMid at mid, sA on to m
    // at r; a short one uses sB alone towards m - 2 at r.
    if (r - tc > 8 * w) {
        mid = (r + tc) / 2;
        gMid = AverageLevelOverTime(t, mid - w / 2, w, 1);
        sA = (gMid - m) / (r - mid);
    }
    double sB = mid - tc != 0 ? (lowLin - gMid) / (mid - tc) : 0.0;
    if (mid >= r) sA = sB;

    TSorBlockDataPoints* pts = t->DataPts;
    const int64_t points = HeldPointCount(t);
    // Subtracts the profile value in linear power and writes the result back as a level.
    auto correct = [&](int64_t j, double v) {
        pts->SetValue(int32_t(j), q->LinearToLevel(t->GetLinearLevel(int32_t(j)) - q->LevelToLinear(v, 0)));
    };
    // Points beyond the data take no correction, so the walks stop at its end.
    int64_t j = SaturateCast<int32_t>(t->TimeToPoint(0));
    for (const int64_t flatEnd = std::min<int64_t>(iEnd, points); j < flatEnd; ++j) correct(j, lowLin);
    // Skips to iEnd when the flat walk stopped short of it; a walk at the data end returns.
    if (j < iEnd) j = iEnd;
    if (j >= points) return;
    TPointClock clock(fxd, t->TraceTimeOffset());
    const double pMid = t->TimeToPoint(mid);
    for (; j < points && j < pMid; ++j) {
        double tj = clock.At(int32_t(j));
        if (!(tj < r + w / 16)) break;
        correct(j, gMid + (mid - tj) * sB);
    }
    for (; j < points; ++j) {
        double tj = clock.At(int32_t(j));
        if (!(tj < r + w / 2)) break;
        correct(j, m + (r - tj) * sA);
    }
}
