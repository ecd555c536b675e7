#include "host/forms/sd_AVRCore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "analysis/math/EventMath.h"
#include "model/SorData.h"

namespace {

// Points below which a trace has no DR98 list.
constexpr int32_t kDr98MinPoints = 150;
// Points past a fibre end's pulse where its darkness is taken to begin.
constexpr double kDarkMarginPoints = 5;

// "%.*lf" in the "C" locale.
std::string Fixed(double v, int decimals) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("nan");
}

struct TStep {
    int32_t Averages = 0;
    int32_t Noise = 0;
};

// The averaging table over the first n steps, n = 1 .. TNL.
std::vector<TStep> AveragingTable(const TSorData& trace) {
    std::vector<TStep> steps;
    const TSorBlockQZVParameters* q = trace.QZVParams;
    if (!q) return steps;
    for (int n = 1; n <= q->TNL; ++n) {
        uint16_t noise = 0;
        int32_t averages = 0;
        q->GetAveragingResult(int16_t(n), &noise, &averages);
        steps.push_back({averages, noise});
    }
    return steps;
}

// The first point of the trace's darkness past the fibre's end: the end event's point, a pulse
// and a few points on (its reflection and the receiver's fall); -1 without an end event.
int32_t DarkFrom(const TSorData& trace) {
    if (!trace.KeyEvents || !trace.FxdParams) return -1;
    for (int i = 0; i < trace.KeyEvents->TNKE; ++i) {
        const TSorBlockKeyEvents1E* e = trace.KeyEvents->GetEvent(i);
        if (!e || !e->IsEndEvent()) continue;
        const double sample = trace.FxdParams->GetSampleTime(0);
        const double pulse = sample > 0 ? PulseTimeAt(trace.FxdParams, e->EPT) / sample : 0;
        const double at = trace.TimeToPoint(e->EPT) + std::max(pulse, 0.0) + kDarkMarginPoints;
        return at < 2e9 ? int32_t(std::ceil(at)) : INT32_MAX;
    }
    return -1;
}

} // namespace

TDR98 DR98Figures(TSorData& trace, double marker1Km, double marker3Km) {
    TDR98 r;
    const int32_t n = trace.DataPts ? trace.DataPts->TNDP : 0;
    if (n < kDr98MinPoints) return r;
    // The noise of the last third; where the fibre reaches into it, of the points past its end
    // only (the 2 % that lie above 98 % of them, as of a third).
    const int32_t from = std::max(2 * (n / 3), DarkFrom(trace));
    const int32_t k = int32_t(std::max(n - from, 0) * 0.02);
    if (k <= 0) return r;
    std::vector<double> levels;
    levels.reserve(size_t(n - from));
    for (int32_t j = from; j < n; ++j) levels.push_back(trace.DataPts->GetValue(j));
    // The K-th highest level, repeats counted.
    std::nth_element(levels.begin(), levels.begin() + (k - 1), levels.end(), std::greater<double>());
    r.F = levels[size_t(k - 1)];
    double ta = trace.DistanceToTime(marker1Km);
    double tb = trace.DistanceToTime(marker3Km);
    if (tb < ta) std::swap(ta, tb);
    double slope = 0, intercept = 0;
    LeastSquaresLine(&trace, ta, tb, &slope, &intercept);
    r.S = slope * trace.GetStartTime() + intercept;
    r.Valid = true;
    return r;
}

TAVRFigures AVRFigures(TSorData& trace, double marker1Km, double marker3Km) {
    TAVRFigures f;
    const std::vector<TStep> steps = AveragingTable(trace);
    const int32_t nasf = trace.QZVParams ? trace.QZVParams->NASF : 0;
    const int32_t lfpo = trace.QZVParams ? trace.QZVParams->LFPO : 0;
    // Without averaging steps (a fast run) the trace's own noise level stands for both.
    uint16_t ownNoise = 0;
    int32_t noAverages = 0;
    if (trace.QZVParams) trace.QZVParams->GetAveragingResult(0, &ownNoise, &noAverages);
    const int32_t q1 = steps.empty() ? ownNoise : steps.front().Noise;
    const int32_t qn = steps.empty() ? ownNoise : steps.back().Noise;
    if (nasf != 0 && !steps.empty()) {
        f.X1 = steps.front().Averages / nasf;
        f.X2 = steps.back().Averages / nasf;
    }
    int32_t lo = q1, hi = q1;
    for (size_t i = 1; i < steps.size(); ++i) {
        if (steps[i].Noise < lo)
            lo = steps[i].Noise;
        else if (steps[i].Noise > hi)
            hi = steps[i].Noise;
    }
    const int d = int((hi - lo) * 0.0002 + 1);
    hi = hi + (d * 5000 - (hi - lo)) / 2;
    hi = (hi / 1000) * 1000;
    lo = hi - d * 5000;
    f.Chart.Lo = lo;
    f.Chart.Hi = hi;
    f.Chart.D = d;
    f.LabelX = "X1 = " + std::to_string(f.X1) + ", X2 = " + std::to_string(f.X2) +
               " rep,   Y1 = " + Fixed(lo * 0.001, 2) + ", Y2 = " + Fixed(hi * 0.001, 2);
    if (steps.empty()) {
        f.LabelX = "No averaging steps";
        f.Chart.Note = trace.QZVParams && trace.QZVParams->IsFast() ? "No averaging steps: a fast run"
                                                                    : "No averaging steps";
    }
    const std::string y0 = lfpo != 0 ? "Y0 = " + Fixed((q1 - lfpo) * 0.001, 2) + " dB / " + Fixed(q1 * 0.001, 2) + " dB"
                                     : "Y0 = " + Fixed(q1 * 0.001, 2) + " dB";
    f.LabelY = y0 + "  ENOB = " + Fixed(trace.GetENOB(), 2);

    if (steps.size() > 1 && f.X1 < f.X2) {
        TAVRChart& c = f.Chart;
        c.Shown = true;
        const double reps = double(f.X2 - f.X1 + 1);
        c.L = std::log2(reps);
        c.Curve.push_back({0.0, double(hi - q1)});
        for (size_t i = 1; i < steps.size(); ++i) {
            const double r = double(steps[i].Averages / nasf - f.X1 + 1);
            c.Curve.push_back({r > 0 ? std::log2(r) : 0.0, double(hi - steps[i].Noise)});
        }
        c.G = 2500.0 * std::log10(2.0) * c.L;
        const double dq = (c.G + (hi - qn) - (hi - q1)) * 0.001;
        f.LabelY += " dQ = " + Fixed(dq, 2) + " dB";
    }

    const int32_t t = int32_t(trace.GetEndTime());
    int32_t tMax = 0;
    const double m = trace.FindMaxLevel(int32_t(t * 0.5), t, &tMax);
    const double p0 = trace.GetLevelAtDistance(marker1Km, 1);
    f.LabelDB = "P0 = " + Fixed(p0, 2) + " dB, DRs = " + Fixed(p0 + qn * 0.001, 2) + " dB, DRp(" +
                Fixed(trace.TimeToDistance(tMax), 3) + ") = " + Fixed(p0 - m, 2) + " dB";

    const TDR98 dr = DR98Figures(trace, marker1Km, marker3Km);
    f.LabelDR98 = dr.Valid ? "DR98(" + Fixed(dr.F, 2) + " dB) = " + Fixed(dr.S - dr.F, 2) +
                                 " dB, DR98(+1.5) = " + Fixed(dr.S - dr.F + 1.5, 2) + " dB"
                           : std::string("DR98");
    return f;
}
