// The verdict on one trace of a family: the key events the analysis stored held against the events
// the trace holds. An event is found when an event of the analysis lies within a pulse length and
// three points of it (the events in order, each found event taken once, as many found as can be,
// then the nearest); the fibre end when the last event, coded as an end, lies there. Found events
// that match none are false (the start event at the trace's beginning is not looked at).
//
// A trace is right when every event is found, each found event's loss lies within 0.05 dB of its
// own and its class is right, and nothing is false. The class of an event: '0' without a
// reflection, '1' or '2' with one. The fibre end of an end family's trace must also be coded 'E';
// the end of a pair's or the launch's trace is held to its place only.
//
// A reflectance is held where the trace shows the reflection as the fibre has it: on a trace
// without a receiver tail (whose top, held past the pulse, and recovery add light to the
// reflection) and, generated, whose pulse spans two points (the receiver's fall adds light to a
// shorter pulse, which the points around it show). There a reflection coded '2' (at the top of the
// scale) stores a bound that must not lie more than 0.5 dB above the fibre's reflectance, and a
// reflective end coded '1' its reflectance within 2 dB.
#pragma once

#include <string>
#include <vector>

#include "synth/AccuracyFamilies.h"
#include "synth/EventScore.h"

struct TFamilyFault {
    enum TKind { Lost, False, Loss, Class };
    TKind Kind = Lost;
    std::string Tag;  // what went wrong, without numbers: traces that share it share a failure kind
    std::string Text; // what went wrong, with the numbers
};

struct TFamilyVerdict {
    std::vector<TFamilyFault> Faults;
    int Count(TFamilyFault::TKind kind) const;
    bool Right() const { return Faults.empty(); }
};

constexpr double kFamilyLossToleranceDb = 0.05;
constexpr double kFamilyReflectanceToleranceDb = 2.0;
constexpr double kFamilyBoundToleranceDb = 0.5;

// Judges the events found on a family's trace, made with a pulse of pulseKm on the fibre and
// points spacingKm apart.
TFamilyVerdict JudgeFamilyTrace(const TFamilyTrace& t, const std::vector<TFoundEvent>& found, double pulseKm,
                                double spacingKm);
