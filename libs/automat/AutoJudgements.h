// The judgements the event detection makes again and again, each with the parameters its uses
// name: every call site reads one of the named uses here instead of constants of its own.
#pragma once

#include <cstdint>

namespace automat {

// ---- The fibre beside a point -------------------------------------------------------------------

// The level above which a height is taken where the noise of single points is read: the noise
// floor, or the floor of the searches (the noise floor plus the noise margin).
enum class TNoiseFrom { NoiseFloor, Floor };

// Off the fibre: how far a point may lie from the fibre beside it, or from the point next to it,
// and still be fibre: `points` times the noise of single points at its level, plus `margin` dB.
struct TOffFibre {
    double points;
    double margin;
    TNoiseFrom from;
};

// Off the fibre by a noise of single points its caller has read.
constexpr double OffBy(const TOffFibre& use, double pointNoise) { return use.points * pointNoise + use.margin; }

// A point off the fibre by three noises of single points and 0.002 dB: the one measure of a single
// point leaving the fibre, read by each of these uses.
inline constexpr TOffFibre kPointOffFibre{3, 0.002, TNoiseFrom::NoiseFloor};
// A point of a front's build-up that the trace rises above within the next half pulse.
inline constexpr TOffFibre kBuildUpRise = kPointOffFibre;
// A point that has risen from the one before it: the start of a reflection's rise, where the
// last fibre point before it lies (the key events).
inline constexpr TOffFibre kRiseFromFibre = kPointOffFibre;
// A point still on the fibre's line before the fibre end (also held to the step's threshold).
inline constexpr TOffFibre kOnFibreBeforeEnd = kPointOffFibre;
// The rms of a stretch about its line: straight fibre scatters no more.
inline constexpr TOffFibre kStraightFibre{2, 0.005, TNoiseFrom::NoiseFloor};
// A point below the next on a rise the event search's step detector found, walked back to where
// the rise begins.
inline constexpr TOffFibre kRiseStepPoint{1, 0, TNoiseFrom::NoiseFloor};
// A point below the next on a gain's rise, walked back to where the rise begins.
inline constexpr TOffFibre kGainRisePoint{2, 0, TNoiseFrom::Floor};
// A point the front's fall has ended at holds still: it falls to the next as the fibre does, within
// this (and the trace rises from it over the next pulse by more).
inline constexpr TOffFibre kFrontHoldsStill = kPointOffFibre;
// A point before a step found a point late that has already moved off the fibre before it (or a
// quarter of the step, where that is more): the step's own, and the step begins before it.
inline constexpr TOffFibre kMovedOffFibre = kPointOffFibre;
// The points before a step's ramp lie on the fibre: they fall to the ramp's start no faster than
// a settled trace, within this (or, over the start's first pulse, each holds to the fibre's line
// from the start within this).
inline constexpr TOffFibre kFibreBeforeRamp = kPointOffFibre;
// A point just before a search's start stands above the fibre behind it (on the last of a
// reflection's fall), by more than this.
inline constexpr TOffFibre kAboveFibreBehind = kPointOffFibre;
// The points of a side of a step in a section too short for means lie on one level, within this.
inline constexpr TOffFibre kShortSectionSide = kPointOffFibre;
// A point off the fibre where the second look walks back over a step to where it begins, or on
// over the fibre before a step to where the step leaves it (and the peak a skip over it may pass).
inline constexpr TOffFibre kStepWalkPoint{2, 0, TNoiseFrom::Floor};

// ---- Where the trace is back on fibre behind an event -------------------------------------------

// Still on a fall, point to point: a point falls to the next by more than the fibre's fall
// (`fibre` times the fibre's fall per point the caller gives) and `points` times the noise its
// caller reads (the noise of single points, or the scatter of the fibre's points), plus `margin`
// dB. Where no point does, the fall has ended and the trace is on fibre.
struct TFallingPoint {
    double fibre;
    double points;
    double margin;
};

// The fall of the front (or of the launch's reflection) behind its top.
inline constexpr TFallingPoint kFrontFall{1, 3, 0};
// The receiver's tail behind a reflection in a short section, against the scatter of the fibre's
// points before the event (the noise of single points where that fibre is too short to show it).
// Its margin stays its own: that scatter is no noise of single points (without the margin, or
// with it on the front's fall, right traces are lost).
inline constexpr TFallingPoint kTailOnShortSection{1, 3, 0.002};
// The last of a reflection's fall just before a section's start, faster than a settled trace
// (twice the fibre).
inline constexpr TFallingPoint kFallBeforeStart{2, 2, 0};

// Settled (Settled, RecoveryEnd): over two short means the trace falls no faster than `fibre`
// times the fibre before the event and does not rise, within `noises` times the noise of the
// second mean; the top a receiver holds before it falls back is every point within `heldTop` dB
// of the peak.
struct TSettled {
    double fibre;
    double noises;
    double heldTop;
};
inline constexpr TSettled kSettled{2, 2, 0.01};

// A stretch holds an event (HoldsEvent): over its two end means it falls by more than the fibre,
// `lossShare` of the loss threshold and `noises` times the noise of the last mean, or a peak
// inside it stands above the first mean by `peakNoises` times that noise and the noise of single
// points at the peak. A receiver's fall that eases off (FallEasesOff) stands out of the noise by
// the same measure in its first quarter pulse, unless a search already holds it for a step.
struct THoldsEvent {
    double lossShare;
    double noises;
    double peakNoises;
};
inline constexpr THoldsEvent kHoldsEvent{0.5, 3, 2};

// A stretch behind an event is fibre (StretchIsFibre, for BackscatterBehind and BackscatterEnd):
// fitted over the fibre stretch, clear of the noise by the end threshold, it falls no faster than
// `fibre` times the fibre's fall and does not rise, beyond `noises` times the noise of a mean over
// half the stretch, and its points scatter about its line as straight fibre does (kStraightFibre).
struct TFibreStretch {
    double fibre;
    double noises;
};
inline constexpr TFibreStretch kFibreStretch{2, 3};

// A receiver's tail above the fibre's line after a reflection, the line read through the far
// part of the section behind it: a mean near the event stands above that line by more than
// `noises` times the noise of the difference of the two means (LineNoise).
struct TTailAboveLine {
    double noises;
};
inline constexpr TTailAboveLine kTailAboveLine{2};

// The receiver's fall that ends a reflection's top it held longer than the pulse: a drop of
// `drop` dB (the front end's tests), most of it within a `pulseParts`-th of the pulse, where a
// loss lowers the trace evenly across the whole pulse: the fastest fall over that part holds
// `share` of the whole step or more. Where a recovery tail follows the fast edge, most of the
// drop comes down slowly over the pulse behind it: behind an event's pulse, a held top's fall is
// still one whose fastest part holds `evenShares` times the share a loss's even ramp gives that
// part (the part over the pulse) or more: the receiver's low-pass steepens the middle of a loss's
// ramp, though by less than that.
struct TReceiverFall {
    double drop;
    int64_t pulseParts;
    double share;
    double evenShares;
};
inline constexpr TReceiverFall kReceiverFall{0.5, 8, 0.6, 2.5};

// ---- Whether a step stands out of the fibre's wander ---------------------------------------------

// A step stands clear of the fibre's own variation (FibreVariation, means over the step's scale
// along the fibre around it) where it reaches the loss threshold and `times` that variation.
// `reach` is how far either side it is read, in multiples of the larger of the means and their
// gap (0: 12 m points, the variation's own default).
struct TClearOfWander {
    double times;
    int64_t reach;
};

// A loss or gain of the second look, against the means the search saw it with.
inline constexpr TClearOfWander kStepClearOfWander{2, 12};
// A gain at a pulse longer than its means, which a slow rise of the backscatter's own wander
// across the pulse imitates: it stands clear by half as much again.
inline constexpr TClearOfWander kGainClearOfWander{3, 12};
// A loss the two-line look shows, against means as long as its sides.
inline constexpr TClearOfWander kTwoLineClearOfWander{2, 0};

} // namespace automat
