// The events a measured trace stores, held against the fibre the simulator was given: each of the
// fibre's events the trace reaches is stored once near its place, coded reflective when its
// reflection stands clear of the reflectance threshold, with its loss and its reflectance (for a
// reflection that reached the top of the scale, code '2', a bound below the fibre's; one whose
// top lies between the points, stored as a value, is held to the same tolerance as any other
// value: a top the points cannot show is stored as a bound); the fibre's end is the one end
// event; nothing else is stored past the launch, and no reflectance is
// positive. The deviations found are kept for the figures of each kind of row.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "korvane/ProgramEnd.h"
#include "model/SorData.h"
#include "model/SorFxdParams.h"
#include "synth/SynthTrace.h"

struct TEventTolerance {
    double Points = 2;         // places within this many points ...
    double Metres = 2;         // ... and metres more (the receiver's delay) ...
    double PulseShare = 0.02;  // ... and this share of the pulse's length
    double LossDb = 0.1;       // losses
    double ReflectanceDb = 2;  // reflectances
    double BoundAboveDb = 0.1; // a bound (a top at the top of the scale) above the reflectance
    double ThresholdDb = 2;    // reflections this close to the threshold may be coded either way
    double FrontPulses = 2;    // the launch: events within this many pulses are not looked at
};

// The largest deviations of stored events from the fibre.
struct TEventDeviation {
    // BoundDb: how far a bound (a top at the top of the scale) lies below the fibre's reflectance.
    double PlaceM = 0, LossDb = 0, ReflectanceDb = 0, BoundDb = 0;
    int Events = 0; // events compared
    void Add(const TEventDeviation& d) {
        PlaceM = std::max(PlaceM, d.PlaceM);
        LossDb = std::max(LossDb, d.LossDb);
        ReflectanceDb = std::max(ReflectanceDb, d.ReflectanceDb);
        BoundDb = std::max(BoundDb, d.BoundDb);
        Events += d.Events;
    }
    std::string Text() const {
        char line[200];
        std::snprintf(line, sizeof line,
                      "%d events: place within %.1f m, loss within %.3f dB, reflectance within %.2f dB, "
                      "bounds of tops at the top of the scale %.2f dB below the truth at most",
                      Events, PlaceM, LossDb, ReflectanceDb, BoundDb);
        return line;
    }
};

// Holds the stored events of trace against fibre (pulseNs the instrument's pulse); one line per
// failure, empty when all hold. *deviation gathers what was compared.
// Stored events within the place tolerance of a distance in `either` are not looked at (a
// splice at the loss threshold may be stored or not).
inline std::string EventFailures(const TSorData& trace, const std::vector<TStoredEvent>& stored,
                                 const TSynthDescription& fibre, double pulseNs, const TEventTolerance& tol,
                                 TEventDeviation* deviation, const std::vector<double>& either = {}) {
    std::string out;
    auto fail = [&](const char* format, double a, double b = 0, double c = 0) {
        char line[240];
        std::snprintf(line, sizeof line, format, a, b, c);
        out += std::string(line) + "\n";
    };
    const int32_t n = trace.GetPointCount();
    if (n < 2) return "no points\n";
    const double spacing = (trace.PointToDistance(n - 1) - trace.PointToDistance(0)) / (n - 1);
    const double lastKm = trace.PointToDistance(n - 1);
    const double pulseKm = pulseNs * 0.299792458 / (2 * fibre.GroupIndex) / 1000;
    const double place = tol.Points * spacing + tol.Metres / 1000 + tol.PulseShare * pulseKm;
    const double front = tol.FrontPulses * pulseKm + place;
    const double threshold = trace.FxdParams->GetReflectanceThreshold();
    const bool ends = !std::isnan(fibre.EndKm) && fibre.EndKm + 2 * pulseKm < lastKm;

    for (const TStoredEvent& s : stored)
        if (s.Reflective() && s.Reflectance > 0)
            fail("event at %.4f km stores a positive reflectance %.2f dB", s.Km, s.Reflectance);

    // The fibre's events the trace reaches, and its end.
    struct TWanted {
        double Km, Loss, Reflectance;
        bool End;
    };
    std::vector<TWanted> wanted;
    for (const TSynthEvent& e : fibre.Events)
        if (e.Km > front && e.Km + 2 * pulseKm < lastKm && !(ends && e.Km >= fibre.EndKm))
            wanted.push_back({e.Km, e.Loss, e.Reflectance, false});
    if (ends) wanted.push_back({fibre.EndKm, 0, fibre.EndReflectance, true});
    std::vector<bool> used(stored.size(), false);
    TEventDeviation dev;
    for (const TWanted& w : wanted) {
        int best = -1;
        for (size_t i = 0; i < stored.size(); ++i)
            if (!used[i] && std::fabs(stored[i].Km - w.Km) <= place &&
                (best < 0 || std::fabs(stored[i].Km - w.Km) < std::fabs(stored[size_t(best)].Km - w.Km)))
                best = int(i);
        if (best < 0) {
            fail(w.End ? "the end at %.4f km is not stored" : "the event at %.4f km is not stored", w.Km);
            continue;
        }
        used[size_t(best)] = true;
        const TStoredEvent& s = stored[size_t(best)];
        ++dev.Events;
        dev.PlaceM = std::max(dev.PlaceM, std::fabs(s.Km - w.Km) * 1000);
        if (s.End() != w.End)
            fail(w.End ? "the end at %.4f km is stored as an event, not as the end"
                       : "the event at %.4f km is stored as the end",
                 w.Km);
        const bool reflective = !std::isnan(w.Reflectance) && w.Reflectance > threshold + tol.ThresholdDb;
        const bool plain = std::isnan(w.Reflectance) || w.Reflectance < threshold - tol.ThresholdDb;
        if (reflective && !s.Reflective())
            fail("the reflection of %.2f dB at %.4f km is stored as non-reflective", w.Reflectance, w.Km);
        if (plain && s.Reflective())
            fail("the event at %.4f km without a reflection above the threshold is stored reflective (%.2f dB)", w.Km,
                 s.Reflectance);
        if (s.Reflective() && !std::isnan(w.Reflectance)) {
            const double d = s.Reflectance - w.Reflectance;
            if (s.Saturated()) {
                dev.BoundDb = std::max(dev.BoundDb, -d);
                if (d > tol.BoundAboveDb)
                    fail("the reflection at %.4f km (saturated) stores %.2f dB, above the fibre's %.2f dB", w.Km,
                         s.Reflectance, w.Reflectance);
            } else {
                dev.ReflectanceDb = std::max(dev.ReflectanceDb, std::fabs(d));
                if (std::fabs(d) > tol.ReflectanceDb)
                    fail("the reflection at %.4f km stores %.2f dB, the fibre's is %.2f dB", w.Km, s.Reflectance,
                         w.Reflectance);
            }
        }
        if (!w.End) {
            dev.LossDb = std::max(dev.LossDb, std::fabs(s.Loss - w.Loss));
            if (std::fabs(s.Loss - w.Loss) > tol.LossDb)
                fail("the event at %.4f km stores a loss of %.3f dB, the fibre's is %.3f dB", w.Km, s.Loss, w.Loss);
        }
    }
    for (size_t i = 0; i < stored.size(); ++i) {
        if (used[i] || stored[i].Km <= front) continue;
        if (std::any_of(either.begin(), either.end(), [&](double km) { return std::fabs(stored[i].Km - km) <= place; }))
            continue;
        fail(stored[i].End() ? "an end at %.4f km that the fibre does not have"
                             : "an event at %.4f km that the fibre does not have",
             stored[i].Km);
    }
    if (deviation) deviation->Add(dev);
    return out;
}
