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
            break;
        }
        TKnownEvent k;
        k.Km = e.Km;
        k.Loss = e.Loss;
        k.Reflective = !e.Code.empty() && e.Code[0] != '0';
        if (k.Reflective) k.Reflectance = e.Reflectance;
        known.Events.push_back(k);
    }
    return known;
}

TKnownEvents DescribedEvents(const TSynthDescription& d, double reflectanceThreshold) {
    TKnownEvents known;
    known.PulseKm = PulseKmOf(d.EffectiveSegments().front().PulseNs, d.GroupIndex);
    // The analysis counts distances from the end of the launch lead.
    const double lead = d.UserOffsetKm;
    known.EndKm = d.EndKm - lead;
    std::vector<TSynthEvent> events = d.Events;
    std::stable_sort(events.begin(), events.end(),
                     [](const TSynthEvent& a, const TSynthEvent& b) { return a.Km < b.Km; });
    for (const TSynthEvent& e : events) {
        if (!std::isnan(d.EndKm) && e.Km >= d.EndKm) continue;
        TKnownEvent k;
        k.Km = e.Km - lead;
        k.Loss = e.Loss;
        k.Reflective = !std::isnan(e.Reflectance) && e.Reflectance >= reflectanceThreshold;
        if (k.Reflective) k.Reflectance = e.Reflectance;
        known.Events.push_back(k);
    }
    return known;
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
            used.back() = true;
        } else {
            score.Missing += Format("  end %.4f km not found\n", known.EndKm, 0, 0);
        }
    }
    for (const TKnownEvent& k : known.Events) {
        const bool expected = k.Reflective || std::fabs(k.Loss) >= lossThreshold;
        int best = -1;
        for (size_t i = 1; i < found.size(); ++i) {
            if (used[i] || !matchable[i] || std::fabs(found[i].Km - k.Km) > tol) continue;
            if (best < 0 || std::fabs(found[i].Km - k.Km) < std::fabs(found[size_t(best)].Km - k.Km)) best = int(i);
        }
        if (best >= 0) {
            const TFoundEvent& f = found[size_t(best)];
            used[size_t(best)] = true;
            if (!expected) continue;
            ++score.Expected;
            ++score.Found;
            score.PositionErrors.push_back(f.Km - k.Km);
            score.LossErrors.push_back(f.Loss - k.Loss);
            // A saturated peak (code 2) shows no reflectance to compare.
            if (k.Reflective && !std::isnan(k.Reflectance) && !f.Code.empty() && f.Code[0] != '2')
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
