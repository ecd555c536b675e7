#include "synth/FamilyVerdict.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

std::string VerdictLine(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The role an event plays in its trace: "first splice", "second gain", "third connector" where it
// holds more than one event to find, else "gain", "small splice", "end".
std::string RoleOf(const TFamilyTrace& t, size_t k) {
    const TFamilyEvent& e = t.Events[k];
    if (e.End || e.Small) return e.What;
    size_t held = 0, order = 0;
    for (size_t i = 0; i < t.Events.size(); ++i) {
        if (t.Events[i].End || t.Events[i].Small) continue;
        order += i < k;
        ++held;
    }
    const char* const ordinals[] = {"first ", "second ", "third ", "fourth "};
    return held > 1 && order < std::size(ordinals) ? ordinals[order] + e.What : e.What;
}

char FoundClass(const TFoundEvent& f) { return f.Code.empty() ? '?' : f.Code[0]; }

// The best match of the fibre's events (but the end) with the candidates, in order along the
// fibre: as many matched as can be, then the least distance in all. match[k] is the index into
// found, -1 for none.
struct TMatching {
    std::vector<int> Match;
    int Matched = 0;
    double Distance = 0;
};

void MatchFrom(const std::vector<const TFamilyEvent*>& events, const std::vector<TFoundEvent>& found, size_t first,
               size_t last, double tol, size_t k, TMatching& current, TMatching& best) {
    if (k == events.size()) {
        if (current.Matched > best.Matched || (current.Matched == best.Matched && current.Distance < best.Distance))
            best = current;
        return;
    }
    current.Match.push_back(-1);
    MatchFrom(events, found, first, last, tol, k + 1, current, best);
    current.Match.pop_back();
    for (size_t i = first; i < last; ++i) {
        const double d = std::fabs(found[i].Km - events[k]->Km);
        if (d > tol) continue;
        current.Match.push_back(int(i));
        ++current.Matched;
        current.Distance += d;
        MatchFrom(events, found, i + 1, last, tol, k + 1, current, best);
        current.Distance -= d;
        --current.Matched;
        current.Match.pop_back();
    }
}

// The class of a found event against the fibre's event; empty when right.
std::string ClassFault(const TFamilyEvent& e, const TFoundEvent& f, bool endFamily, bool holdValue, std::string& tag) {
    const char c = FoundClass(f);
    const std::string what = e.What;
    if (!e.Reflective()) {
        if (c == '0') return "";
        tag = what + " coded " + std::string(1, c);
        return VerdictLine("%s at %.4f km coded %s (reflectance %.1f dB)", what.c_str(), e.Km, f.Code.c_str(),
                           f.Reflectance);
    }
    if (c == '2' && holdValue && f.Reflectance > e.Reflectance + kFamilyBoundToleranceDb) {
        tag = what + ": a bound above the fibre's reflectance";
        return VerdictLine("%s at %.4f km stores the bound %.2f dB (%s), above its %.2f dB", what.c_str(), e.Km,
                           f.Reflectance, f.Code.c_str(), e.Reflectance);
    }
    if (c == '1' && endFamily && holdValue &&
        std::fabs(f.Reflectance - e.Reflectance) > kFamilyReflectanceToleranceDb) {
        tag = what + ": reflectance off";
        return VerdictLine("%s at %.4f km stores %.2f dB (%s), its reflectance is %.2f dB", what.c_str(), e.Km,
                           f.Reflectance, f.Code.c_str(), e.Reflectance);
    }
    if (c == '1' || c == '2') return "";
    tag = what + " coded " + std::string(1, c);
    return VerdictLine("%s at %.4f km (%.1f dB) coded %s", what.c_str(), e.Km, e.Reflectance, f.Code.c_str());
}

// Where a false event lies: near the launch, an event or the end (within ten times the
// tolerance), beyond the end, or on the fibre between.
std::string PlaceOfFalse(const TFamilyTrace& t, const TFoundEvent& f, double tol) {
    const TFamilyEvent& end = t.Events.back();
    if (f.Km > end.Km + tol) return "beyond the end";
    std::string nearest = "the launch";
    double distance = std::fabs(f.Km);
    for (size_t k = 0; k < t.Events.size(); ++k)
        if (std::fabs(f.Km - t.Events[k].Km) < distance) {
            distance = std::fabs(f.Km - t.Events[k].Km);
            nearest = t.Events[k].End ? "the end" : "the " + RoleOf(t, k);
        }
    return distance <= 10 * tol ? "near " + nearest : "on the fibre";
}

} // namespace

int TFamilyVerdict::Count(TFamilyFault::TKind kind) const {
    int n = 0;
    for (const TFamilyFault& f : Faults) n += f.Kind == kind;
    return n;
}

TFamilyVerdict JudgeFamilyTrace(const TFamilyTrace& t, const std::vector<TFoundEvent>& found, double pulseKm,
                                double spacingKm) {
    TFamilyVerdict v;
    const double tol = pulseKm + 3 * spacingKm;
    auto fault = [&v](TFamilyFault::TKind kind, const std::string& tag, const std::string& text) {
        v.Faults.push_back({kind, tag, text});
    };
    // The events to find (an event under the threshold is not one: found, it is false).
    std::vector<const TFamilyEvent*> events;
    std::vector<size_t> place; // each one's place in t.Events
    for (size_t k = 0; k < t.Events.size(); ++k)
        if (!t.Events[k].End && !t.Events[k].Small) {
            events.push_back(&t.Events[k]);
            place.push_back(k);
        }
    const TFamilyEvent& end = t.Events.back();
    std::vector<bool> used(found.size(), false);
    if (!found.empty()) used[0] = true; // the start event
    // Whether the trace shows its reflections as the fibre has them (see the header).
    const bool holdValue = !t.Tail && (t.Measured || pulseKm >= 2 * spacingKm);

    // The end: the last event, coded as one, in its place.
    const bool endCoded = found.size() >= 2 && found.back().IsEnd();
    const size_t candidates = endCoded ? found.size() - 1 : found.size();
    if (endCoded && std::fabs(found.back().Km - end.Km) <= tol) {
        const TFoundEvent& f = found.back();
        used.back() = true;
        if (t.Kind == TFamilyKind::End) {
            std::string tag;
            const std::string text = ClassFault(end, f, true, holdValue, tag);
            if (!text.empty()) fault(TFamilyFault::Class, "class: " + tag, text);
            if (f.Code.size() < 2 || f.Code[1] != 'E')
                fault(TFamilyFault::Class, "class: end coded as " + f.Code.substr(1, 1) + ", not as the fibre's end",
                      VerdictLine("%s at %.4f km coded %s, not as the fibre's end", end.What.c_str(), end.Km,
                                  f.Code.c_str()));
        }
    } else {
        fault(TFamilyFault::Lost, "lost: " + end.What,
              VerdictLine("%s at %.4f km not found", end.What.c_str(), end.Km));
    }

    // The other events, in order.
    TMatching current, best;
    best.Matched = -1;
    MatchFrom(events, found, 1, candidates, tol, 0, current, best);
    for (size_t k = 0; k < events.size(); ++k) {
        const TFamilyEvent& e = *events[k];
        const std::string role = RoleOf(t, place[k]);
        if (best.Match[k] < 0) {
            // Lost: merged into the event before or behind it when that one's found loss is nearer
            // both losses than its own.
            std::string tag = "lost: " + role;
            for (const size_t other : {k - 1, k + 1}) {
                if (other >= events.size() || best.Match[other] < 0) continue;
                const double both = e.Loss + events[other]->Loss;
                const double loss = found[size_t(best.Match[other])].Loss;
                if (std::fabs(loss - both) < std::fabs(loss - events[other]->Loss)) {
                    tag += " (merged into the " + RoleOf(t, place[other]) + ")";
                    break;
                }
            }
            fault(TFamilyFault::Lost, tag,
                  VerdictLine("%s at %.4f km (loss %.3f dB) not found", role.c_str(), e.Km, e.Loss));
            continue;
        }
        const TFoundEvent& f = found[size_t(best.Match[k])];
        used[size_t(best.Match[k])] = true;
        if (std::fabs(f.Loss - e.Loss) > kFamilyLossToleranceDb)
            fault(TFamilyFault::Loss, "loss: " + role,
                  VerdictLine("%s at %.4f km stores a loss of %.3f dB, its own is %.3f dB", role.c_str(), e.Km, f.Loss,
                              e.Loss));
        std::string tag;
        const std::string text = ClassFault(e, f, false, holdValue, tag);
        if (!text.empty()) fault(TFamilyFault::Class, "class: " + tag, text);
    }
    for (size_t i = 0; i < found.size(); ++i) {
        if (used[i]) continue;
        const TFoundEvent& f = found[i];
        fault(TFamilyFault::False, "false: " + PlaceOfFalse(t, f, tol) + (f.IsEnd() ? " (an end)" : ""),
              VerdictLine("an event at %.4f km (loss %.3f dB, reflectance %.1f dB, ", f.Km, f.Loss, f.Reflectance) +
                  f.Code + ") the fibre does not have");
    }
    return v;
}
