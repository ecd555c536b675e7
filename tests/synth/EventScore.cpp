#include "synth/EventScore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/SorAxes.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

namespace {

double PulseKmOf(double ns, double groupIndex) { return TimeToDistance(ScaleByFive(ns), groupIndex); }

std::string Format(const char* format, double a, double b, double c) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

} // namespace

std::vector<TFoundEvent> KeyEventsOf(const TSorData& trace) {
    std::vector<TFoundEvent> events;
    for (int i = 0; i < trace.KeyEvents->Events->GetCount(); ++i) {
        const TSorBlockKeyEvents1E* e = trace.KeyEvents->Events->GetItem(i);
        events.push_back({trace.TimeToDistance(e->EPT), e->GetLoss(), e->GetReflectance(), e->EC.c_str()});
    }
    return events;
}

TKnownEvents MakerEvents(const TSorData& trace) {
    TKnownEvents known;
    known.PulseKm = PulseKmOf(trace.GetPulseWidthAtTime(0), trace.FxdParams->GetGroupIndex());
    const std::vector<TFoundEvent> stored = KeyEventsOf(trace);
    for (size_t i = 0; i < stored.size(); ++i) {
        const TFoundEvent& e = stored[i];
        if (i == 0 && trace.KeyEvents->Events->GetItem(0)->EPT == 0) continue;
        if (e.IsEnd()) {
            known.EndKm = e.Km;
            known.EndReflective = !e.Code.empty() && e.Code[0] != '0';
            known.EndSaturated = !e.Code.empty() && e.Code[0] == '2';
            break;
        }
        TKnownEvent k;
        k.Km = e.Km;
        k.Loss = e.Loss;
        k.Reflective = !e.Code.empty() && e.Code[0] != '0';
        k.Saturated = !e.Code.empty() && e.Code[0] == '2';
        if (k.Reflective) k.Reflectance = e.Reflectance;
        known.Events.push_back(k);
    }
    return known;
}

double EventDeadZoneKm(const TSynthDescription& d, double km, double height) {
    // The pulse, and the fibre that shows the next event's level: it falls like fibre over two
    // stretches of a quarter pulse, of three points at least each.
    const std::vector<TSynthSegment> segments = d.EffectiveSegments();
    const double spacingKm = segments.front().SpacingM * 0.001;
    const double pulse = SynthPulseKm(d, km);
    double zone = pulse + 2 * std::max(3 * spacingKm, std::floor(pulse / spacingKm / 4) * spacingKm);
    // The receiver has recovered when what is left of the reflection lifts the backscatter by
    // no more than 0.01 dB: its power has fallen to 0.46 % of the backscatter's.
    auto fall = [](double h) { return 5 * std::log10((std::pow(10.0, h / 5) - 1) / 0.0046); };
    if (height > 0) {
        if (!(d.EdgeRate > 0)) return std::numeric_limits<double>::infinity();
        zone += (d.PeakWidth - 1) * pulse; // a top that lasts longer than the pulse
        double recovery = std::max(fall(height), 0.0) / d.EdgeRate;
        if (d.RecoveryRate > 0 && height > d.RecoveryDepth)
            recovery = std::max(recovery, std::max(fall(height - d.RecoveryDepth), 0.0) / d.RecoveryRate);
        zone += recovery;
    }
    return zone;
}

namespace {

// How far behind an event at km whose reflection stands height (dB) above the fibre the fibre
// shows again: past its pulse (and a top that lasts longer) and the fall to the backscatter.
double SeenPastKm(const TSynthDescription& d, double km, double height) {
    return SynthPulseKm(d, km) * (height > 0 ? d.PeakWidth : 1.0) +
           (d.EdgeRate > 0 ? std::max(height, 0.0) / d.EdgeRate : 0.0);
}

} // namespace

TKnownEvents DescribedEvents(const TSynthDescription& d, double reflectanceThreshold) {
    TKnownEvents known;
    known.PulseKm = PulseKmOf(d.EffectiveSegments().front().PulseNs, d.GroupIndex);
    // The analysis counts distances from the end of the launch lead.
    const double lead = d.UserOffsetKm;
    const double top = SynthTop(d);
    constexpr double kBefore = 1e-7; // km: just before an event, where only the fibre before it counts
    known.EndKm = d.EndKm - lead;
    // Whether the reflection at km with its peak is seen saturated (1), may be (2), or not (0).
    auto saturation = [&](double peak) {
        if (top >= 0 && peak >= -0.2) return peak >= top ? 1 : 2;
        if (peak < top) return 0;
        const double spacing = d.EffectiveSegments().front().SpacingM * 0.001;
        return d.EdgeRate > 0 && (peak - top) / d.EdgeRate >= 2 * spacing ? 1 : 2;
    };
    if (!std::isnan(d.EndKm) && !std::isnan(d.EndReflectance)) {
        known.EndReflective = d.EndReflectance >= reflectanceThreshold;
        const int sat = saturation(SynthReflectionPeak(d, d.EndKm));
        known.EndSaturated = sat == 1;
        known.EndMaySaturate = sat == 2;
    }

    // Where the front end stops hiding the fibre (km from the front panel).
    double blindUntil = -std::numeric_limits<double>::infinity();
    const double pulse0 = SynthPulseKm(d, 0);
    if (d.Saturation > 0) {
        const double sat = d.Saturation * pulse0;
        blindUntil = sat + pulse0 + std::max(0.0, -SynthLevelAt(d, sat + 1.5 * pulse0)) / std::max(d.EdgeRate, 1e-9);
    }
    // Behind a front reflection, as behind any other, the fibre shows past its pulse and the
    // fall to the backscatter; an event there, inside what is left of the reflection, may be
    // told apart or not.
    double frontSeenFrom = std::numeric_limits<double>::infinity();
    if (!(d.Saturation > 0) && !std::isnan(d.FrontReflectance)) {
        const double height = SynthReflectionPeak(d, 0) - d.Level0;
        blindUntil = EventDeadZoneKm(d, 0, height);
        frontSeenFrom = SeenPastKm(d, 0, height);
    }

    std::vector<TSynthEvent> events = d.Events;
    std::stable_sort(events.begin(), events.end(),
                     [](const TSynthEvent& a, const TSynthEvent& b) { return a.Km < b.Km; });
    bool leader = false;          // the last known event can still take events in its dead zone
    double seenFrom = blindUntil; // past the pulse and the fall to the backscatter level
    for (const TSynthEvent& e : events) {
        if (!std::isnan(d.EndKm) && e.Km >= d.EndKm) continue;
        const bool reflection = !std::isnan(e.Reflectance);
        const double peak = reflection ? SynthReflectionPeak(d, e.Km) : std::numeric_limits<double>::quiet_NaN();
        const double height = reflection ? peak - SynthLevelAt(d, e.Km - kBefore) : 0.0;
        const double zoneEnd = e.Km + EventDeadZoneKm(d, e.Km, height);
        TKnownEvent k;
        k.Km = e.Km - lead;
        k.Loss = e.Loss;
        k.Reflective = reflection && e.Reflectance >= reflectanceThreshold;
        const int sat = reflection ? saturation(peak) : 0;
        k.Saturated = sat == 1;
        k.MaySaturate = sat == 2;
        if (k.Reflective) k.Reflectance = e.Reflectance;
        const bool behindFront = !leader && !(lead > 0); // no event yet, and the front is the fibre's start
        if (e.Km < blindUntil && ((e.Km >= seenFrom && leader) || (e.Km >= frontSeenFrom && behindFront))) {
            // Past the fall of the one before to the backscatter, on what is left of it: told
            // apart or not, an optional event (when not, its loss is part of the other's).
            k.Optional = true;
            known.Events.push_back(k);
            blindUntil = std::max(blindUntil, zoneEnd);
            continue;
        }
        if (e.Km < blindUntil) {
            // Hidden by the event before it: part of that event, or of the fibre start.
            if (leader) {
                TKnownEvent& l = known.Events.back();
                l.Loss += k.Loss;
                if (k.Reflective && !l.Reflective) {
                    l.Reflective = true;
                    l.Reflectance = k.Reflectance;
                }
                l.Saturated = l.Saturated || k.Saturated;
                l.MaySaturate = !l.Saturated && (l.MaySaturate || k.MaySaturate);
            }
            blindUntil = std::max(blindUntil, zoneEnd);
            continue;
        }
        blindUntil = zoneEnd;
        seenFrom = e.Km + SeenPastKm(d, e.Km, height);
        // The connection at the end of a launch lead is where the fibre starts: the start event
        // may carry it (as makers store it), or an event of its own at the start.
        if (lead > 0 && std::fabs(k.Km) < SynthPulseKm(d, e.Km)) k.Optional = true;
        // Events inside the launch lead are none of the fibre's.
        leader = k.Km >= -kBefore;
        if (leader) known.Events.push_back(k);
    }
    return known;
}

bool ExpectedEvent(const TKnownEvent& k, double lossThreshold) {
    return !k.Optional && (k.Reflective || std::fabs(k.Loss) >= lossThreshold + 0.25 * lossThreshold);
}

TEventScore ScoreEvents(const TKnownEvents& known, const std::vector<TFoundEvent>& found, double lossThreshold) {
    TEventScore score;
    const double tol = std::max(2 * known.PulseKm, 0.010);
    std::vector<bool> used(found.size(), false);
    if (!found.empty()) used[0] = true; // the start event
    // The end event is compared with the fibre end only: where the analysis ends the fibre
    // early, its loss is the fall to the noise, not the loss of the event it lies on.
    const bool endCoded = found.size() >= 2 && found.back().IsEnd();
    std::vector<bool> matchable(found.size(), true);
    if (endCoded) matchable.back() = false;
    if (!std::isnan(known.EndKm)) {
        score.EndExpected = true;
        if (endCoded && std::fabs(found.back().Km - known.EndKm) <= tol) {
            score.EndFound = true;
            score.EndCodedE = found.back().Code[1] == 'E';
            score.EndError = found.back().Km - known.EndKm;
            score.EndMatch = int(found.size()) - 1;
            used.back() = true;
        } else {
            score.Missing += Format("  end %.4f km not found\n", known.EndKm, 0, 0);
        }
    }
    // The class character a found event should carry for a known one.
    auto check = [&score](const TFoundEvent& f, bool reflective, bool saturated, bool maySaturate) {
        const char c = f.Code.empty() ? '?' : f.Code[0];
        bool right = c == (saturated ? '2' : reflective ? '1' : '0');
        if (maySaturate && (c == '1' || c == '2')) right = true;
        ++score.Coded;
        if (!right) {
            ++score.Miscoded;
            score.Missing += Format("  coded %.4f km as ", f.Km, 0, 0) + f.Code +
                             (saturated    ? ", saturated"
                              : reflective ? ", reflective"
                                           : ", non-reflective") +
                             "\n";
        }
    };
    if (score.EndFound) check(found.back(), known.EndReflective, known.EndSaturated, known.EndMaySaturate);
    int lastLoss = -1; // the loss error of the last expected event found
    for (const TKnownEvent& k : known.Events) {
        const double margin = 0.25 * lossThreshold;
        const bool atThreshold = k.Optional || (!k.Reflective && std::fabs(std::fabs(k.Loss) - lossThreshold) < margin);
        const bool expected = ExpectedEvent(k, lossThreshold);
        int best = -1;
        for (size_t i = 1; i < found.size(); ++i) {
            if (used[i] || !matchable[i] || std::fabs(found[i].Km - k.Km) > tol) continue;
            if (best < 0 || std::fabs(found[i].Km - k.Km) < std::fabs(found[size_t(best)].Km - k.Km)) best = int(i);
        }
        score.Matches.push_back(best);
        if (atThreshold) ++score.Either;
        // An optional event in the dead zone of the one before that was not told apart is part
        // of that one: its loss adds to the loss the other was found with.
        if (best < 0 && k.Optional && !k.Reflective && lastLoss >= 0 && !std::isnan(k.Loss))
            score.LossErrors[size_t(lastLoss)] -= k.Loss;
        if (best >= 0) {
            const TFoundEvent& f = found[size_t(best)];
            used[size_t(best)] = true;
            if (atThreshold) ++score.EitherFound;
            if (!expected) continue;
            ++score.Expected;
            ++score.Found;
            check(f, k.Reflective, k.Saturated, k.MaySaturate);
            score.PositionErrors.push_back(f.Km - k.Km);
            lastLoss = int(score.LossErrors.size());
            score.LossErrors.push_back(f.Loss - k.Loss);
            // A clipped peak shows no reflectance to compare.
            if (k.Reflective && !k.Saturated && !k.MaySaturate && !std::isnan(k.Reflectance) && !f.Code.empty() &&
                f.Code[0] != '2')
                score.ReflectanceErrors.push_back(f.Reflectance - k.Reflectance);
        } else if (expected) {
            ++score.Expected;
            ++score.Missed;
            score.Missing += Format("  missed %.4f km, loss %.3f dB\n", k.Km, k.Loss, 0);
            if (k.Reflective) score.Missing.insert(score.Missing.size() - 1, ", reflective");
        }
    }
    for (size_t i = 1; i < found.size(); ++i)
        if (!used[i]) {
            ++score.False;
            score.Missing += Format("  false %.4f km, loss %.3f dB, reflectance %.1f dB", found[i].Km, found[i].Loss,
                                    found[i].Reflectance) +
                             " " + found[i].Code + "\n";
        }
    return score;
}

std::string EventLines(const std::vector<TFoundEvent>& events) {
    std::string text;
    for (const TFoundEvent& e : events)
        text += Format("  %10.4f km  loss %7.3f dB  refl %7.1f dB  ", e.Km, e.Loss, e.Reflectance) + e.Code + "\n";
    return text;
}
