#include "synth/FibreMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/SorAxes.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

namespace {

// Half the light, in the levels of a trace (5 log10).
constexpr double kHalfLightDb = 1.50515;
// The least height of a peak that places a reflection.
constexpr double kPeakDb = 0.5;

struct TLine {
    bool Valid = false;
    double A = 0, B = 0; // level = A + B x km
    double At(double km) const { return A + B * km; }
};

struct TPoints {
    std::vector<double> Km, Level;

    // Indices of the points within [from, to].
    std::pair<size_t, size_t> Within(double from, double to) const {
        const size_t a = size_t(std::lower_bound(Km.begin(), Km.end(), from) - Km.begin());
        const size_t b = size_t(std::upper_bound(Km.begin(), Km.end(), to) - Km.begin());
        return {a, std::max(a, b)};
    }

    // A point at the top of the scale (0 dB) is where a saturated receiver left it, not on the
    // fibre's line.
    bool AtTop(size_t i) const { return std::fabs(Level[i]) < 0.0005; }

    TLine Fit(double from, double to, int minPoints) const {
        const auto [a, b] = Within(from, to);
        TLine line;
        int count = 0;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = a; i < b; ++i)
            if (!AtTop(i)) {
                ++count;
                sx += Km[i];
                sy += Level[i];
            }
        if (count < minPoints) return line;
        const double n = double(count);
        const double mx = sx / n, my = sy / n;
        for (size_t i = a; i < b; ++i)
            if (!AtTop(i)) {
                sxx += (Km[i] - mx) * (Km[i] - mx);
                sxy += (Km[i] - mx) * (Level[i] - my);
            }
        if (!(sxx > 0)) return line;
        line.Valid = true;
        line.B = sxy / sxx;
        line.A = my - line.B * mx;
        return line;
    }
};

// Where a reflection's peak begins: the first point from `from` on that lies more than half the
// peak's height above the line before it (the peak the highest point up to `to`). Its height is
// the highest mean over a quarter of the pulse (at least one point) that starts within the first
// half of the pulse from there: the loss the event also brings has hardly begun, and a trace
// smoothed over neighbouring points still shows the peak's full height inside it.
double PeakStart(const TPoints& p, const TLine& before, double from, double to, double pulseKm, double* height) {
    const auto [a, b] = p.Within(from, to);
    double top = -1e300;
    for (size_t i = a; i < b; ++i) top = std::max(top, p.Level[i] - before.At(p.Km[i]));
    *height = top;
    for (size_t i = a; i < b; ++i) {
        if (!(p.Level[i] - before.At(p.Km[i]) > top / 2)) continue;
        double best = -1e300;
        for (size_t s = i; s < b && (s == i || p.Km[s] <= p.Km[i] + pulseKm / 2); ++s) {
            double sum = 0;
            int count = 0;
            for (size_t j = s; j < b && (j == s || p.Km[j] < p.Km[s] + pulseKm / 4); ++j, ++count)
                sum += p.Level[j] - before.At(p.Km[j]);
            best = std::max(best, sum / count);
        }
        *height = best;
        return p.Km[i];
    }
    return TFibreMatch::kNone;
}

// Where a loss moves in: the start x of the pulse-long spread from the line before to the line
// after that fits the points around the event best (least squares, in steps of a tenth of a
// point). The spread is that of the power: level = before + 5 log10(1 - (1 - r) t), t the part
// of the pulse past x, r the power ratio of the loss.
double LossStart(const TPoints& p, const TLine& before, const TLine& after, double km, double pulseKm, double spacingKm,
                 double margin) {
    const double loss = before.At(km) - after.At(km);
    const double r = std::pow(10.0, -loss / 5);
    const auto [a, b] = p.Within(km - 2 * pulseKm - margin, km + 3 * pulseKm + margin);
    double best = TFibreMatch::kNone, bestError = 1e300;
    const double step = spacingKm / 10;
    for (double x = km - pulseKm - margin; x <= km + pulseKm + margin; x += step) {
        double error = 0;
        for (size_t i = a; i < b; ++i) {
            const double t = std::clamp((p.Km[i] - x) / pulseKm, 0.0, 1.0);
            const double spread = 1 - (1 - r) * t;
            const double model = spread > 0 ? before.At(p.Km[i]) + 5 * std::log10(spread) : after.At(p.Km[i]);
            error += (p.Level[i] - model) * (p.Level[i] - model);
        }
        if (error < bestError) {
            bestError = error;
            best = x;
        }
    }
    return best;
}

// Whether a point in [from, to] reaches the top of the trace's scale (0 dB, where a saturated
// receiver leaves its points).
bool ReachesTop(const TPoints& p, double from, double to) {
    const auto [a, b] = p.Within(from, to);
    for (size_t i = a; i < b; ++i)
        if (p.Level[i] >= -0.01) return true;
    return false;
}

// Where the points first cross below `threshold(km)` after `from` (interpolated), or none.
template <class F> double CrossingBelow(const TPoints& p, double from, double to, F threshold) {
    const auto [a, b] = p.Within(from, to);
    for (size_t i = a + 1; i < b; ++i) {
        const double d0 = p.Level[i - 1] - threshold(p.Km[i - 1]);
        const double d1 = p.Level[i] - threshold(p.Km[i]);
        if (d0 >= 0 && d1 < 0) return p.Km[i - 1] + (p.Km[i] - p.Km[i - 1]) * d0 / (d0 - d1);
    }
    return TFibreMatch::kNone;
}

std::string Line(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return std::string(text) + "\n";
}

} // namespace

TFibreMatch MatchFibre(const TSorData& trace, const TSynthDescription& fibre, double pulseNs, int minSectionPoints) {
    TFibreMatch m;
    TPoints p;
    const int32_t n = trace.GetPointCount();
    for (int32_t i = 0; i < n; ++i) {
        p.Km.push_back(trace.PointToDistance(i));
        p.Level.push_back(trace.GetLevel(i));
    }
    if (n < 2) return m;
    m.SpacingKm = (p.Km.back() - p.Km.front()) / double(n - 1);
    m.LastKm = p.Km.back();
    m.PulseKm = TimeToDistance(ScaleByFive(pulseNs), fibre.GroupIndex);
    const double margin = std::max(5 * m.SpacingKm, 0.02);
    const double lp = m.PulseKm;

    std::vector<TSynthEvent> events = fibre.Events;
    std::stable_sort(events.begin(), events.end(),
                     [](const TSynthEvent& a, const TSynthEvent& b) { return a.Km < b.Km; });
    const bool ends = !std::isnan(fibre.EndKm);
    const double fibreEnd = ends ? fibre.EndKm : 1e300;
    const double reach = m.LastKm - lp - margin; // the last place an event can be judged
    std::erase_if(events, [&](const TSynthEvent& e) { return e.Km >= fibreEnd || e.Km > reach; });

    // The sections between the start, the events and the end (or the trace's last point).
    std::vector<double> bounds = {0.0};
    for (const TSynthEvent& e : events) bounds.push_back(e.Km);
    bounds.push_back(std::min(fibreEnd, m.LastKm));
    const double att0 = std::isnan(fibre.Attenuation) ? 0.2 : fibre.Attenuation;
    std::vector<TLine> lines;
    std::vector<double> fittedFrom; // where each section's line begins
    double att = att0;
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        if (k > 0 && !std::isnan(events[k - 1].AttenuationAfter)) att = events[k - 1].AttenuationAfter;
        double from = bounds[k] + lp + margin, to = bounds[k + 1] - margin;
        TLine line = p.Fit(from, to, minSectionPoints);
        bool settledOnly = false;
        // Between two close events the margins leave no fibre: the settled points between them
        // still show it, three of them or more. They begin a point past where the receiver's fall
        // behind the first one's pulse has ended (no point falls to the next by more than 0.005 dB
        // and three times the fibre) and end a point before the second.
        if (!line.Valid && k > 0 && k + 1 < bounds.size() - 1) {
            const double perPoint = 3 * att * m.SpacingKm + 0.005;
            auto [i, b] = p.Within(bounds[k] + lp, bounds[k + 1] - m.SpacingKm);
            while (i + 1 < b && (p.AtTop(i) || p.Level[i] - p.Level[i + 1] > perPoint)) ++i;
            if (i + 1 < b) {
                from = p.Km[i + 1];
                to = bounds[k + 1] - m.SpacingKm;
                line = p.Fit(from, to, 3);
                settledOnly = true;
            }
        }
        lines.push_back(line);
        fittedFrom.push_back(from);
        if (line.Valid) m.Sections.push_back({from, to, -line.B, att, settledOnly});
    }

    for (size_t k = 0; k < events.size(); ++k) {
        const TSynthEvent& e = events[k];
        TFibreMatch::TEvent r;
        r.Km = e.Km;
        r.ExpectedLoss = e.Loss;
        r.FibreReflectance = e.Reflectance;
        const TLine& before = lines[k];
        const TLine& after = lines[k + 1];
        if (before.Valid && after.Valid) r.Loss = before.At(e.Km) - after.At(e.Km);
        const bool sampledPeak = lp >= 2 * m.SpacingKm;
        double height = 0;
        const double peak = !std::isnan(e.Reflectance) && before.Valid
                                ? PeakStart(p, before, std::max(e.Km - lp - margin, fittedFrom[k]),
                                            e.Km + lp + m.SpacingKm, lp, &height)
                                : TFibreMatch::kNone;
        if (!std::isnan(peak) && height > kPeakDb) {
            // A peak placed by its first point: with a pulse shorter than two points only some
            // points see it, and its height is not the reflection's.
            r.FoundKm = peak;
            // A peak cut at the top of the scale gives a bound below the fibre's reflectance.
            r.Clipped = ReachesTop(p, peak, peak + lp + m.SpacingKm);
            if (sampledPeak || r.Clipped)
                r.Reflectance = fibre.Backscatter + 10 * std::log10((std::pow(10.0, height / 5) - 1) * pulseNs);
            if (sampledPeak && !r.Clipped) r.ExpectedReflectance = e.Reflectance;
        } else if (before.Valid && after.Valid) {
            r.FoundKm = LossStart(p, before, after, e.Km, lp, m.SpacingKm, margin);
        }
        m.Events.push_back(r);
    }

    if (ends && fibre.EndKm + lp + margin < m.LastKm) {
        m.EndKm = fibre.EndKm;
        const TLine& before = lines.back();
        if (before.Valid) {
            double height = 0;
            const double peak = !std::isnan(fibre.EndReflectance)
                                    ? PeakStart(p, before, fibre.EndKm - lp - margin, fibre.EndKm + lp + m.SpacingKm,
                                                lp, &height)
                                    : TFibreMatch::kNone;
            if (!std::isnan(peak) && height > kPeakDb) {
                m.FoundEndKm = peak;
            } else {
                // The end takes the light away over one pulse: half of it is gone half a pulse in.
                const double x = CrossingBelow(p, fibre.EndKm - lp - margin, fibre.EndKm + 2 * lp + margin,
                                               [&](double km) { return before.At(km) - kHalfLightDb; });
                if (!std::isnan(x)) m.FoundEndKm = x - lp / 2;
            }
            const double from = fibre.EndKm + 2 * lp + margin;
            const auto [a, b] = p.Within(from, from + std::max(50 * m.SpacingKm, 0.2));
            if (b > a) {
                double sum = 0;
                for (size_t i = a; i < b; ++i) sum += p.Level[i];
                m.DropAfterEnd = before.At(fibre.EndKm) - sum / double(b - a);
            }
        }
    }
    return m;
}

std::string TFibreMatch::Failures(double slopeDb, double lossDb, double reflectanceDb, double points,
                                  double darkDb) const {
    std::string out;
    const double point = points * SpacingKm * (1 + 1e-9);
    for (const TSection& s : Sections)
        if (!s.Short && !(std::fabs(s.Slope - s.Expected) <= slopeDb))
            out += Line("section %.3f..%.3f km: slope %.4f dB/km, the fibre's %.4f", s.FromKm, s.ToKm, s.Slope,
                        s.Expected);
    for (const TEvent& e : Events) {
        if (!(std::fabs(e.FoundKm - e.Km) <= point))
            out += Line("event at %.4f km found at %.4f km (a point is %.4f km)", e.Km, e.FoundKm, SpacingKm);
        if (!(std::fabs(e.Loss - e.ExpectedLoss) <= lossDb))
            out += Line("event at %.4f km: loss %.3f dB, the fibre's %.3f", e.Km, e.Loss, e.ExpectedLoss);
        if (!std::isnan(e.ExpectedReflectance) && !(std::fabs(e.Reflectance - e.ExpectedReflectance) <= reflectanceDb))
            out += Line("event at %.4f km: reflectance %.2f dB, the fibre's %.2f", e.Km, e.Reflectance,
                        e.ExpectedReflectance);
        if (e.Clipped && !(e.Reflectance <= e.FibreReflectance + reflectanceDb))
            out += Line("event at %.4f km: the clipped peak gives %.2f dB, above the fibre's %.2f", e.Km, e.Reflectance,
                        e.FibreReflectance);
    }
    if (!std::isnan(EndKm)) {
        if (!(std::fabs(FoundEndKm - EndKm) <= point))
            out += Line("end at %.4f km found at %.4f km (a point is %.4f km)", EndKm, FoundEndKm, SpacingKm);
        if (!(DropAfterEnd > darkDb)) out += Line("past the end the light falls by %.2f dB only", DropAfterEnd);
    }
    return out;
}

std::string TFibreMatch::Text() const {
    std::string out = Line("points every %.5f km to %.4f km, pulse %.4f km", SpacingKm, LastKm, PulseKm);
    for (const TSection& s : Sections)
        out += Line("section %.3f..%.3f km: %.4f dB/km (fibre %.4f)", s.FromKm, s.ToKm, s.Slope, s.Expected);
    for (const TEvent& e : Events)
        out += Line("event %.4f km: at %.4f km, loss %.3f dB (fibre %.3f)", e.Km, e.FoundKm, e.Loss, e.ExpectedLoss) +
               (std::isnan(e.ExpectedReflectance) && !e.Clipped
                    ? ""
                    : Line(e.Clipped ? "  clipped: reflectance above %.2f dB (fibre %.2f)"
                                     : "  reflectance %.2f dB (fibre %.2f)",
                           e.Reflectance, e.FibreReflectance));
    if (!std::isnan(EndKm))
        out += Line("end %.4f km: at %.4f km, %.2f dB of darkness past it", EndKm, FoundEndKm, DropAfterEnd);
    return out;
}
