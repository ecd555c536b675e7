#include "libs/automat/AutoFilter.h"

#include <cmath>

#include "libs/automat/AutoMath.h"
#include "model/SorData.h"

namespace automat {

namespace {

// e^(-dx / scale), 0 when the scale is not positive (no smoothing).
double Decay(double dx, double scale) { return scale > 0 ? std::exp(-dx / scale) : 0.0; }

} // namespace

void SmoothAdaptive(TAutoTrace& t) {
    if (!t.IsAttached()) return;
    const int64_t n = t.Count();
    const double dx = t.Fxd()->GetSampleDistance();
    const double F = t.Qzv()->GetFLevel();
    const double q = std::sqrt((t.FxdPulseWidthAtTime(0) + 0.1) * 0.00005);
    // Without a point spacing, a pulse width or a strength there is nothing to smooth over: the
    // points stay exactly as they are, as the program's smoothing leaves them.
    if (!(dx > 0 && q > 0 && F > 0) || !std::isfinite(dx) || !std::isfinite(F)) return;
    const double d = Decay(dx, q * 0.067 * F);
    if (!(d < 1)) return;

    // First pass: in dB while the trace changes slowly, on the linear scale across steep changes.
    if (d > 0.05) {
        double y = 0;
        double acc = 0;
        bool linear = false;
        for (int64_t i = 1; i < n; ++i) {
            const double L = t.Level(i);
            if (std::fabs(y - L) * (1 - d) < 0.1) {
                y = y * d + L * (1 - d);
                linear = false;
            } else {
                if (!linear) {
                    acc = t.Linear(i - 1);
                    linear = true;
                }
                acc = t.Linear(i) * (1 - d) + acc * d;
                y = t.LinearToLevel(acc);
            }
            t.SetLevel(i, y);
        }
    }

    // Second pass, on the linear scale, over the stretches near and below the noise.
    const double T = EstimateNoiseFloor(t) + 2.5;
    double g = 2 * d - 1;
    // (T - prev) x u0 / h with h = 4 / (1 - g), written without the division.
    const double hInverse = (1 - g) / 4;
    if (g < 0) g = 0;
    const double u0 = Decay(dx, q * 0.18 * F * F);
    bool active = false;
    double prev = 0, acc = 0;
    for (int64_t i = 10; i < n; ++i) {
        const double L = t.Level(i);
        if (L >= T) {
            active = false;
        } else if (!active) {
            prev = L;
            acc = t.Linear(i);
            active = true;
        } else {
            double u = u0;
            if (prev > T - 4) u = std::min(u0, (T - prev) * u0 * hInverse + g);
            acc = (1 - u) * t.Linear(i) + u * acc;
            prev = t.LinearToLevel(acc);
            t.SetLevel(i, prev);
        }
    }
}

void TSorFilter::SmoothAdaptive(TSorData* target) {
    TAutoTrace t(target ? target : trace);
    automat::SmoothAdaptive(t);
}

void TSorFilter::Apply(int mode) {
    if (!trace || !trace->DataPts || !trace->QZVParams) return;
    if (mode == 0) {
        if (trace->RawDataPts) {
            trace->DataPts->Assign(*trace->RawDataPts);
            delete trace->RawDataPts;
            trace->RawDataPts = nullptr;
        }
    } else {
        if (trace->RawDataPts) {
            trace->DataPts->Assign(*trace->RawDataPts);
        } else {
            trace->RawDataPts = new TSorBlockDataPoints;
            trace->RawDataPts->Assign(*trace->DataPts);
        }
        SmoothAdaptive(trace);
    }
    trace->QZVParams->SetFiltered(mode != 0);
}

void TSorFilter::DropBackup() {
    if (!trace) return;
    delete trace->RawDataPts;
    trace->RawDataPts = nullptr;
    if (trace->QZVParams) trace->QZVParams->SetFiltered(0);
}

} // namespace automat
