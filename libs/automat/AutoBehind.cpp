// Where the trace is back on fibre behind an event: where the receiver has settled after a
// reflection or a loss (the settle means), past the receiver's fall from a top it held longer
// than the pulse, past the slow tail of a receiver recovering from a strong reflection, and,
// for the key events, where that tail has come down onto the fibre's line after the event.
#include <algorithm>
#include <cmath>
#include <vector>

#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "libs/automat/TraceMath.h"

namespace automat {

namespace {

// The points of the short means that tell whether the trace has settled into fibre after an
// event: a quarter of the pulse, at least 3.
int64_t SettleMeanPoints(int32_t pulsePoints) { return std::max<int64_t>(3, pulsePoints / 4); }

} // namespace

bool TAuto::PulseOfAFewPoints() const { return PulsePoints <= 2 * SettleMeanPoints(PulsePoints); }

bool TAuto::FallsFasterFrom(int64_t k, double than) const {
    return Level(k) - Level(k + 1) > than + OffFibre(Level(k), kPointOffFibre);
}

bool TAuto::StillFalling(int64_t k, double fibrePerPoint, double noise, const TFallingPoint& use) const {
    return Level(k) - Level(k + 1) > use.fibre * fibrePerPoint + use.points * noise + use.margin;
}

double TAuto::LineNoise(double level, int64_t points, double far, int64_t farPoints) const {
    return std::hypot(NoiseAtLevel(level - NoiseFloor, double(points)),
                      NoiseAtLevel(far - NoiseFloor, double(farPoints)));
}

int64_t TAuto::RecoveryEnd(int64_t pos, int64_t limit, double slope, int64_t meanPoints) const {
    // A loss moves over one pulse; a reflection rises to its top within the pulse (and holds it
    // while the receiver is overloaded), then the receiver falls back to the backscatter. Where
    // it has, the trace over a short stretch falls no faster than fibre within the noise of
    // its means; a receiver that dipped below the backscatter still rises back.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    limit = std::min<int64_t>(limit, int64_t(PointCount) - 1);
    int64_t top = pos;
    MaxInWindow(pos, PP, &top);
    // The top held: the trace stays within kSettled.heldTop of its highest point so far (a rise
    // that goes on past the pulse, a gain's through the receiver, lifts that point with it).
    const int64_t held = HeldTopEnd(top, limit);
    const int64_t q = meanPoints > 0 ? meanPoints : SettleMeanPoints(PulsePoints);
    const int64_t from = std::max(pos + PP, held + 1);
    for (int64_t i = from; i + 2 * q < limit; ++i)
        if (Settled(i, slope, q)) return i;
    return limit; // not seen to settle before limit
}

int64_t TAuto::HeldTopEnd(int64_t top, int64_t limit) const {
    int64_t held = top;
    double crest = Level(top);
    while (held + 1 < limit && Level(held + 1) >= crest - kSettled.heldTop) {
        ++held;
        crest = std::max(crest, Level(held));
    }
    return held;
}

bool TAuto::Settled(int64_t i, double slope, int64_t meanPoints) const {
    const int64_t q = meanPoints > 0 ? meanPoints : SettleMeanPoints(PulsePoints);
    const double a1 = Average(i, q, 0), a2 = Average(i + q, q, 0);
    const double fibre = kSettled.fibre * std::max(slope, 0.0) * double(q);
    const double noise = kSettled.noises * NoiseAtLevel(a2 - NoiseFloor, double(q));
    return a1 - a2 <= fibre + noise && a2 - a1 <= noise;
}

int64_t TAuto::SettledStart(int64_t pos, int64_t start, double slope, int64_t meanPoints, int64_t seenTo) const {
    const int64_t r = RecoveryEnd(pos, seenTo < 0 ? start : seenTo, slope, meanPoints);
    return r < start && HoldsEvent(r, start + PulsePoints, slope) ? r : start;
}

int64_t TAuto::SettledStartBetweenPoints(int64_t pos, int64_t start, double slope) const {
    // A pulse no longer than the two settle means leaves as few as two or three points of fibre
    // between its reflection and an event close behind it, too few for those means: there the
    // trace has settled where one point follows the next like fibre.
    if (!PulseOfAFewPoints()) return start;
    const int64_t settled = SettledStart(pos, start, slope, 1);
    if (settled < start) return settled;
    // Where the next event's rise begins at the very point the fall has come down to, no point
    // follows the next like fibre: the trace is back on fibre at the foot of that rise, where the
    // fall from the event's top has ended and the next point has risen from it.
    const int64_t top = FallTop(pos, start);
    const double perPoint = std::max(slope, 0.0);
    const int64_t foot = FallEnd(top + 1, start - 1, PointNoise(Level(start)), perPoint);
    // A gain has no fall: a rise at its top is no foot behind it.
    if (foot + 1 >= start || Level(top) - Level(foot) <= OffFibre(Level(foot), kPointOffFibre) ||
        !RisenFromFibre(foot + 1))
        return start;
    // The fall is the event's own up to there: a foot behind a loss inside it lies past the loss.
    if (FallEasesOffTo(top, foot) < foot) return start;
    return HoldsEvent(foot, start + PulsePoints, slope) ? foot : start;
}

int64_t TAuto::FallTop(int64_t pos, int64_t start) const {
    int64_t top = pos;
    MaxInWindow(pos, std::max<int64_t>(PulsePoints, 1), &top);
    while (top + 1 < start && Level(top + 1) > Level(top)) ++top; // a rise the receiver spreads past the pulse
    // The fall begins where the receiver lets go of a top it held (at the top of the scale, for
    // points on end): the foot is sought behind that, not on the top's flat.
    return HeldTopEnd(top, start);
}

bool TAuto::EventInFallBetweenPoints(int64_t pos, int64_t start) const {
    // Point by point from the event's top up to start, a loss inside the fall makes it steeper
    // again (FallEasesOffTo), and a gain or a reflection turns it into a rise: a point risen off
    // the fibre from the one before it.
    const int64_t top = FallTop(pos, start);
    if (FallEasesOffTo(top, start) < start) return true;
    for (int64_t k = top + 2; k <= start; ++k)
        if (RisenFromFibre(k)) return true;
    return false;
}

int64_t TAuto::FallEasesOffTo(int64_t top, int64_t foot) const {
    // From its steepest a fall eases off from point to point; a loss inside it makes it steeper
    // again. A pulse longer than the two settle means spreads the fall over more points than that:
    // a reflection's fall in dB steepens as it comes down onto the backscatter, and the means tell
    // a loss inside it instead.
    if (!PulseOfAFewPoints()) return foot;
    int64_t steepest = top;
    for (int64_t k = top; k < foot; ++k)
        if (Level(k) - Level(k + 1) > Level(steepest) - Level(steepest + 1)) steepest = k;
    for (int64_t k = steepest + 1; k < foot; ++k)
        if (FallsFasterFrom(k, Level(k - 1) - Level(k))) return k;
    return foot;
}

int64_t TAuto::PastSmoothedEdge(int64_t pos, int64_t start, int64_t limit) const {
    // A loss's edge smoothed point by point (the receiver's, or a measurement's smoothing of the
    // trace) may still fall where the section behind it would start, each point by less than the
    // one before: a line fitted over a short section from there leans with it, and the loss read
    // at the step falls short (0.561 dB for 0.648, 30 m before the next splice at 20 ns). The
    // section starts where that fall ends (FallEnd), where it is the loss's own all the way
    // (FallEasesOffTo: a second loss makes it steeper again), too small to hold an event of its
    // own, and the trace holds on the fibre from there over the next two points (a gain's rise
    // right behind it keeps the start before it).
    if (!PulseOfAFewPoints() || start <= pos || start >= limit) return start;
    const double perPoint = FibrePerPoint(start);
    const int64_t foot = FallEnd(start, limit, PointNoise(Level(start)), perPoint);
    const double fall = Level(start) - Level(foot) - perPoint * double(foot - start);
    if (foot > start && foot + 2 <= limit && fall < kHoldsEvent.lossShare * TH.THLoss &&
        HoldsOnFibre(foot, foot + 2, perPoint, OffFibre(Level(foot), kFibreBeforeRamp)) &&
        FallEasesOffTo(pos, foot) >= foot)
        return foot;
    return start;
}

bool TAuto::RampThenFibre(int64_t k, double fibrePerPoint, double pointNoise) const {
    // The trace falls from k over the next pulse by more than three points off the fibre, and
    // holds as settled fibre does behind that ramp.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const int64_t n = PP + 1;
    if (k + 3 * n >= int64_t(PointCount)) return false;
    const double ramp = Level(k) - Average(k + 1, PP, 0) - fibrePerPoint * double(n) / 2;
    return ramp > 3 * OffBy(kFrontHoldsStill, pointNoise) && HoldsBehindRamp(k, fibrePerPoint);
}

bool TAuto::HoldsBehindRamp(int64_t k, double fibrePerPoint) const {
    // Over the pulse behind a ramp from k, the trace holds as settled fibre does, where a
    // receiver's recovery would still fall: no faster than twice the usual fibre, as in Settled,
    // since fibre of 0.35 dB/km at points of 15 m falls faster than the usual fibre by more than
    // the noise of the means over those few points.
    const int64_t n = std::max<int64_t>(PulsePoints, 1) + 1;
    if (k + 3 * n >= int64_t(PointCount)) return false;
    const double after = Average(k + 2 * n, n, 0);
    const double fallAfter = Average(k + n, n, 0) - after - kSettled.fibre * fibrePerPoint * double(n);
    return fallAfter <= 3 * NoiseAtLevel(after - NoiseFloor, double(n));
}

bool TAuto::HoldsEvent(int64_t a, int64_t b, double slope, bool reachOn) const {
    const int64_t q = SettleMeanPoints(PulsePoints);
    // A stretch shorter than the two means reaches on to hold them: an event whose ramp begins
    // at its end is measured on the points past it.
    if (reachOn) b = std::max(b, a + 2 * q);
    b = std::min<int64_t>(b, int64_t(PointCount));
    if (b - a < 2 * q) return false;
    const double first = Average(a, q, 0), last = Average(b - q, q, 0);
    const double noise = kHoldsEvent.noises * NoiseAtLevel(last - NoiseFloor, double(q));
    const double fall = first - last - std::max(slope, 0.0) * double(b - a - q);
    if (fall > kHoldsEvent.lossShare * TH.THLoss + noise) return true;
    // A reflection: a peak of its own over the fibre at a (the end of the stretch may lie on it).
    int64_t top = a;
    const double peak = MaxInWindow(a + q, b - a - q, &top);
    return peak - first > kHoldsEvent.peakNoises * noise + PointNoise(peak);
}

int64_t TAuto::StartNearEvent(int64_t pos, int64_t start, double slope) const {
    if (Rules.SettledRestart) {
        const int64_t usual = start;
        start = SettledStart(pos, start, slope);
        // At a pulse of a few points the settle means take in a few points each: where a second
        // event begins before they have passed the first one's fall, they settle only behind
        // that second event, which then went into the first. Where the fall holds such an event
        // point by point, the trace settles from one point to the next before it.
        if (start == usual || (Rules.CloseEvents && PulseOfAFewPoints() && EventInFallBetweenPoints(pos, start)))
            start = SettledStartBetweenPoints(pos, start, slope);
    }
    // The look at the next section finds a step against the fibre before it: an event just
    // behind start would have none. The fibre after the event at pos begins where the receiver
    // has come back to the backscatter: settled, and no higher than the fibre at start continued
    // back towards it.
    const int64_t ahead = std::min<int64_t>(Window, TH.MaxPoints);
    const int64_t end = std::min<int64_t>(start + PulsePoints + ahead, int64_t(PointCount) - 1);
    if (!HoldsEvent(start, end, slope)) return start;
    int64_t r = RecoveryEnd(pos, start, slope);
    const int64_t q = SettleMeanPoints(PulsePoints);
    const double at = Average(start, q, 0);
    const double noise = NoiseAtLevel(at - NoiseFloor, double(q));
    const double fibre = std::max(slope, 0.0);
    while (r < start && Average(r, q, 0) > at + fibre * double(start - r) + noise) ++r;
    return r;
}

int64_t TAuto::ResolvedStart(int64_t pos, int64_t start, double slope) const {
    const int64_t resolved = StartNearEvent(pos, start, slope);
    return Rules.HeldTop ? StartPastHeldTopFall(resolved, slope) : resolved;
}

int64_t TAuto::StartOnGainTop(int64_t pos, int64_t start) const {
    // A gain lifts the trace over its pulse up to a top that it holds: the fibre behind it. Where
    // the trace rises again from that top by a loss threshold before the start the fibre's slope
    // gave, a second gain lies close behind, and a start past it would hide it: the section starts
    // on the top, held for a point (at short pulses the least gap between two events leaves no
    // more): the point behind it has not left the fibre there, rising above it by more than a
    // point off the fibre or falling below it by more than that and the fibre's own fall (at
    // points of several metres the fibre falls by as much as the noise from one point to the
    // next). The rise is walked by the finer measure of a gain's rise.
    const int64_t top = RiseTop(pos + std::max<int64_t>(PulsePoints, 1) - 1, start, Level(pos));
    if (top + 2 >= start) return start;
    const double perPoint = FibrePerPoint(top);
    const double still = OffFibre(Level(top), kPointOffFibre);
    const double nextStep = Level(top + 1) - Level(top);
    if (nextStep < -still - perPoint) return start;
    // Risen again by the start, the trace holds a second gain, even one whose rise steepens again
    // right behind the top: the top is the fibre between the two (no more of it than that point,
    // at the least gap between two gains). A rise from the top short of that is no fibre.
    if (Level(start) - Level(top) > TH.THLoss) return top;
    if (nextStep > still) return start;
    // Where the trace falls from that top instead, a loss or a reflection lies close behind the
    // gain: the top holds as fibre does for a pulse (no point rises from it, and none falls from
    // it in the first half: a splice half a pulse behind begins to fall there), and the stretch
    // from it to the start holds an event short of the fibre's end. A reflection's top holds too, at the
    // top of the scale or as wide as its pulse, and falls back to the fibre: a gain's top is the
    // end of a rise spread over the pulse, where a reflection rises within a few points, most of
    // the way in the first half of it.
    const int64_t PP = std::max<int64_t>(PulsePoints, 2);
    if (top + PP >= start) return start;
    // At a pulse within a point the gain's rise is a step between two points and the fibre holds
    // from its top on: a reflection three to five points behind the gain rises from the second
    // point of that fibre, inside the pulse the top is held for. The top then holds up to that
    // reflection's foot, and is the gain's where a reflection rises from that foot (below).
    int64_t heldTo = top + PP;
    for (int64_t k = top + 1; k <= top + PP; ++k) {
        const double fromLine = Level(k) - Level(top) + perPoint * double(k - top);
        if (fromLine > still && PulseWithinAPoint() && k > top + 1) {
            heldTo = k - 1;
            break;
        }
        if (fromLine > still || (k <= top + PP / 2 && fromLine < -still)) return start;
    }
    if (Level(top) - Level(start) - perPoint * double(start - top) >= TH.THEnd || !HoldsEvent(top, start + 1, perPoint))
        return start;
    // At a pulse within a point a gain rises within a point, most of the way in the first half of
    // its pulse, as a reflection does: a top held for the pulse from which the trace comes down
    // onto fibre that holds as settled fibre does is the gain's, where a reflection's receiver
    // would still be recovering (a splice close behind the gain falls from it so). A reflection
    // held at the top of the scale has risen by the end threshold.
    const bool gainStep = PulseWithinAPoint() && Level(top) - Level(pos) < TH.THEnd &&
                          HoldsBehindRamp(top + PP, perPoint);
    if (heldTo == top + PP && (gainStep || Level(pos + PP / 2) - Level(pos) <= 0.75 * (Level(top) - Level(pos))))
        return top;
    // A top that a reflection rises from behind the pulse is no reflection's own, however quickly
    // the gain rose to it (through the receiver, at a pulse of a few points): the reflection rises
    // faster than the gain did, to a peak that stands out of the points and comes down again by
    // the start.
    const double gainRise = (Level(top) - Level(pos)) / double(std::max<int64_t>(top - pos, 1));
    const auto reflectionFrom = [&](int64_t foot) {
        int64_t peak = foot;
        const double height = MaxInWindow(foot + 1, PP + 1, &peak) - std::max(Level(foot), Level(start));
        return Level(foot + 1) - Level(foot) > still && peak > foot && height > 3 * still &&
               (Level(peak) - Level(foot)) / double(peak - foot) > gainRise;
    };
    if (heldTo < top + PP) return reflectionFrom(heldTo) ? top : start;
    for (int64_t foot = top + PP; foot + 1 < start; ++foot)
        if (reflectionFrom(foot)) return top;
    return start;
}

int64_t TAuto::StartBehindRise(int64_t pos, int64_t start, double step) const {
    // The event search and the second look both start a section behind a rise: each asks here,
    // so that a gain's top is judged alike wherever the event was found.
    return Rules.CloseEvents && step < 0 ? StartOnGainTop(pos, start) : start;
}

int64_t TAuto::SectionSearchStart(const TAutoSection& s, bool behindEvent) const {
    // A start placed on a point may read back a hair short of it, onto the point before. Where
    // that point is the top the receiver held and the start lies past the receiver's fall from
    // it, a search from that top takes the fall into the fibre before the next event: its noise
    // raised the step thresholds past a second event a pulse or two behind, which then went into
    // the reflection's loss.
    const int64_t read = PointOf(s.StartDist);
    const int64_t first = std::min<int64_t>(FirstPointOf(s), PointCount - 1);
    const int64_t a = first > read && Level(read) - Level(first) > kReceiverFall.drop ? first : read;
    // Behind an event, a start on the last point or two of a reflection's fall (the trace falls
    // into it by a receiver's fall, at pulses long enough for one) scatters the fibre the search
    // fits from the start by their drop: its thresholds rose past a small step a pulse or two
    // behind (a gain behind a connector at 1-2 us), which went into the connector's loss. The
    // search starts past them.
    if (!behindEvent || a < 1 || PulsePoints / kReceiverFall.pulseParts < 2 ||
        Level(a - 1) - Level(a) <= kReceiverFall.drop)
        return a;
    const double level = Average(a, std::max<int64_t>(PulsePoints, 1), 0);
    return PastLastOfFall(a, QuietMeanPoints(level, 3, Window / 2 + 4), FibrePerPoint(a), PointNoise(level));
}

int64_t TAuto::PastLastOfFall(int64_t a, int64_t n, double fibrePerPoint, double pointNoise) const {
    // A point is on that fall where it stands above the mean of the n points behind it by more
    // than a point off the fibre, and the trace falls into it and on to the next faster than a
    // settled trace (twice the usual fibre): a step just ahead begins on fibre that held still.
    auto falling = [&](int64_t k) { return StillFalling(k, fibrePerPoint, pointNoise, kFallBeforeStart); };
    for (int64_t k = 0; k < n && a > 0 && Level(a) - Average(a + 1, n, 0) > OffBy(kAboveFibreBehind, pointNoise) &&
                        falling(a - 1) && falling(a);
         ++k)
        ++a;
    return a;
}

int64_t TAuto::StartPastHeldTopFall(int64_t start, double slope) const {
    // A reflection's top that the receiver held longer than the pulse ends in the receiver's
    // fall: fast over its first eighth of the pulse, where a loss lowers the trace evenly across
    // the whole pulse as the pulse slides over it. Behind a receiver that recovers slowly most of
    // the drop follows that edge over the pulse (the top held 0.02-0.6 dB below a connector's
    // peak at 0.7-6 us): the fastest eighth still holds 2.5 times a loss's even share of it or more
    // (`kReceiverFall.evenShares`). A start before that fall lies on the top, which is no fibre,
    // and the fall is no event of its own (a fall without a peak): the section starts where the
    // trace has settled behind it.
    const int64_t PP = PulsePoints;
    const int64_t n = PP / kReceiverFall.pulseParts;
    if (n < 2) return start;
    const int64_t last = std::min<int64_t>(start + PP, int64_t(PointCount) - 1 - PP - n);
    slope = std::max(slope, 0.0);
    int64_t at = -1;
    const double fastest = FastestFall(start + n, last, n, slope, &at);
    if (at < 0) return start;
    const double below = Average(at + PP, n, 0);
    const double noise = NoiseAtLevel(below - NoiseFloor, double(n));
    if (fastest <= std::max(0.5 * TH.THLoss, 4 * noise)) return start;
    const double whole = Average(at - n, n, 0) - below - slope * double(PP + n);
    if (fastest < kReceiverFall.evenShares * double(n) / double(PP) * whole) return start;
    // A top: from the start up to its fall the trace does not rise (a reflection behind the
    // start rises before it falls, and is an event of its own), and it holds its level: a start
    // on the ramp of a loss keeps falling up to the ramp's end.
    const double first = Average(start, n, 0);
    for (int64_t k = start + 1; k + 2 * n <= at; ++k)
        if (Average(k, n, 0) > first + 3 * noise + 0.5 * TH.THLoss) return start;
    if (at - 2 * n >= start && first - Average(at - 2 * n, n, 0) - slope * double(at - 2 * n - start) > 0.25 * fastest)
        return start;
    const int64_t q = SettleMeanPoints(PulsePoints);
    const int64_t limit = std::min<int64_t>(at + 4 * PP, int64_t(PointCount) - 1);
    // Past the fall: from where it begins, while means over a few points fall faster than the
    // fibre beyond their noise.
    const int64_t m = std::max<int64_t>(n / 2, 2);
    const double meanNoise = 3 * NoiseAtLevel(below - NoiseFloor, double(m));
    const auto falling = [&](int64_t k) {
        return Average(k, m, 0) - Average(k + m, m, 0) - slope * double(m) > meanNoise;
    };
    int64_t fallEnd = at - n;
    while (fallEnd < at && !falling(fallEnd)) ++fallEnd;
    while (fallEnd + 2 * m < limit && falling(fallEnd)) ++fallEnd;
    for (int64_t i = fallEnd; i + 2 * q < limit; ++i)
        if (Settled(i, slope, q)) return i;
    return start;
}

int64_t TAuto::ReceiverFallFromTop(int64_t from, int64_t limit, double topLevel, int64_t topPoint, double fibrePerPoint,
                                   double drop) const {
    // The receiver's fall that ends a held top takes an eighth of the pulse. A top held for
    // longer than the pulse may fall more slowly than the top's bound, which then comes down to
    // the fibre behind the fall: the fall is also seen against the trace an eighth of a pulse
    // before.
    const int64_t eighth = std::max<int64_t>(PulsePoints / kReceiverFall.pulseParts, 1);
    auto topAt = [&](int64_t k) { return topLevel - fibrePerPoint * double(k - topPoint); };
    auto fallen = [&](int64_t k) {
        return Level(k) < topAt(k) - drop ||
               (k - eighth >= from && Level(k) < topAt(k) && Level(k) < Level(k - eighth) - drop);
    };
    int64_t f = from;
    while (f < limit && !fallen(f)) ++f;
    return f;
}

int64_t TAuto::FallenFromHeldTop(int64_t start, double levelBefore, double slope) const {
    // Fibre behind a reflection does not stand above the fibre before it: a start still on a top
    // the receiver held longer than the pulse moves to where the trace has fallen back to the
    // backscatter. The start's own point stands on that top: one that has come down to the fibre
    // is the foot of the next event's rise, whose first point lifts the mean of the two.
    const int64_t PP = PulsePoints;
    const double noise = 3 * NoiseAtLevel(levelBefore - NoiseFloor, 2);
    if (std::min(Average(start, 2, 0), Level(start)) > levelBefore + kReceiverFall.drop + noise &&
        MinInWindow(start, 2 * PP) < levelBefore - noise)
        return RecoveryEnd(start, std::min<int64_t>(start + 4 * PP, int64_t(PointCount) - 1), slope);
    return start;
}

int64_t TAuto::FibreStretch() const {
    const int64_t metres300 = PointOf(Dist(0) + 0.3) - PointOf(Dist(0));
    return std::max<int64_t>({3 * std::max<int64_t>(PulsePoints, 1), 12, metres300});
}

bool TAuto::StretchIsFibre(double ya, double yb, double rms, int64_t n, double fibrePerPoint) const {
    // Fibre: clear of the noise by the end threshold; falling at its attenuation, no faster than
    // twice the fibre, and not rising, beyond what the noise of a mean over half the stretch
    // hides; straight, its points scattering about the line no more than straight fibre's do.
    const double noise = kFibreStretch.noises * NoiseAtLevel(yb - NoiseFloor, double(n) / 2);
    return yb >= NoiseFloor + TH.NoiseMargin + TH.THEnd &&
           ya - yb <= kFibreStretch.fibre * fibrePerPoint * double(n) + noise && yb - ya <= noise &&
           rms <= OffFibre(yb, kStraightFibre);
}

int64_t TAuto::BackscatterBehind(int64_t pos, int64_t e, double slope) const {
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const int64_t n = FibreStretch();
    const int64_t last = int64_t(PointCount) - 1;
    const int64_t r = RecoveryEnd(pos, std::min(std::max(e, pos) + 2 * PP + n, last), slope);
    if (r + n > last) return -1;
    double rms = 0, ya = 0, yb = 0;
    if (!FitSectionRms(View(), r, r + n, &rms, &ya, &yb)) return -1;
    if (!StretchIsFibre(ya, yb, rms, n, std::max(slope, FibrePerPoint(0)))) return -1;
    return r;
}

int64_t TAuto::BackscatterEnd(const TAutoSection& s) const {
    const int64_t n = FibreStretch();
    const int64_t a = std::max<int64_t>(PointOf(s.StartDist), 0);
    const int64_t b = std::min<int64_t>(PointOf(s.EndDist), int64_t(PointCount) - 2);
    if (a + n >= b) return -1;
    double rms = 0, ya = 0, yb = 0;
    if (!FitSectionRms(View(), a, a + n, &rms, &ya, &yb)) return -1;
    if (!StretchIsFibre(ya, yb, rms, n, std::max(FibrePerPoint(0), 0.0))) return -1;
    const double per = (ya - yb) / double(n);
    const double noise = PointNoise(yb);
    // The first two points together below the fibre's line by more than the noise of points
    // and the loss threshold: the fall of the end begins at the point before them.
    const double tol = 4 * noise + TH.THLoss;
    for (int64_t k = a + n; k < b; ++k) {
        const double line = ya - per * double(k - a);
        if (Level(k) < line - tol && Level(k + 1) < line - tol) return k - 1;
    }
    return -1;
}

bool TAuto::IsRecoveryTail(int64_t from, int64_t to, double slope) const {
    // After a strong reflection the receiver recovers in two stages: a fast edge within a few
    // pulse lengths, then a slow fall of tens of dB/km that runs on for hundreds of points down
    // to the noise. Fibre after an event falls at its attenuation, the slope of the fibre
    // before it (no section falls faster than MaxSlope), and events further on add steps of
    // one pulse length with fibre between them. So the stretch is a tail when it falls by more
    // than three loss thresholds, on average more than ten times as fast as that fibre, and
    // does so steadily: in nearly every window that is long enough for its fall to stand out of
    // the noise of its mean, where a chain of events leaves windows of plain fibre.
    const double fibre = 10 * std::max(slope, 0.0); // dB per point
    const int64_t len = to - from;
    const int64_t s0 = std::max<int64_t>(PulsePoints, 1);
    if (len < 4 * s0) return false;
    const double first = Average(from, s0, 1), last = Average(to - s0, s0, 1);
    const double rate = (first - last) / double(len - s0);
    if (!(first - last > 3 * TH.THLoss && rate > fibre)) return false;
    int64_t s = s0;
    while (4 * s <= len && rate * double(s) < 3 * NoiseAtLevel(last - NoiseFloor, double(s))) s *= 2;
    if (4 * s > len) return false; // the noise hides how the stretch falls
    const int64_t windows = len / s;
    // A receiver recovers ever more slowly: a window that falls by far more than the one before
    // it holds a step of its own, an event within the stretch.
    const double jump = TH.THLoss + 3 * NoiseAtLevel(last - NoiseFloor, double(s));
    int64_t falling = 0;
    double prev = Average(from, s, 1);
    double prevDrop = 0;
    for (int64_t k = 1; k < windows; ++k) {
        const double cur = Average(from + k * s, s, 1);
        const double drop = prev - cur;
        if (k > 1 && drop > 2 * std::max(prevDrop, 0.0) + jump) return false;
        if (drop > fibre * double(s)) ++falling;
        prevDrop = drop;
        prev = cur;
    }
    return 4 * falling >= 3 * (windows - 1);
}

int64_t TAuto::StartPastTail(TAutoSection& s, int64_t a, int64_t b, bool easesOff, bool* atRampFoot) const {
    // A section that begins on the tail of the reflection before it (a receiver that recovers
    // slowly) is fibre only where the tail has ended: a step found on the tail is none. A tail
    // falls for longer than a pulse and a half, or eases off from its first points on as no step
    // does; a fall that ends sooner and falls evenly is a step close behind the start.
    const double fibreAt = FibrePerPoint(a);
    int64_t settled = a;
    while (settled < b - TH.MinPin && !Settled(settled, fibreAt)) ++settled;
    // A tail falls fastest where it starts: at a pulse of a few points, a point the trace falls
    // from faster than from any point of the tail before it, by more than a point off the fibre,
    // with a loss's ramp from it and fibre behind that, is the foot of a loss inside the tail, and
    // the tail has ended there.
    double steepest = Level(a) - Level(a + 1);
    bool rampFoot = false;
    for (int64_t k = a + 1; k < settled && PulseOfAFewPoints(); ++k) {
        steepest = std::max(steepest, Level(k - 1) - Level(k));
        if (FallsFasterFrom(k, steepest) &&
            RampThenFibre(k, fibreAt, PointNoise(Average(k, std::max<int64_t>(PulsePoints, 1), 0)))) {
            settled = k;
            rampFoot = true;
            break;
        }
    }
    const bool longTail = 2 * (settled - a) > 3 * int64_t(PulsePoints);
    if (settled > a && settled < b - TH.MinPin && (longTail || easesOff || FallEasesOff(a, fibreAt)) &&
        !FibreBeforeRamp(a, settled, fibreAt)) {
        s.StartDist = Dist(settled);
        if (atRampFoot) *atRampFoot = rampFoot;
        return settled;
    }
    return a;
}

bool TAuto::FallEasesOff(int64_t a, double fibrePerPoint, bool comesDown, bool* standsOut) const {
    // A receiver recovering from a reflection falls fastest first and ever more slowly, each
    // quarter pulse by less than the one before, and is still falling after half a pulse; by the
    // end of the pulse it falls by less than a quarter of its first quarter's fall. A step lowers
    // the trace evenly across the pulse, and the end of a step's ramp that the start cuts off
    // falls evenly up to where it stops. Its first quarter stands out as an event's fall does,
    // or, where a search already holds the fall for a step (it need not have come down), out of
    // the noise alone: a slow recovery eases off just so behind a faint reflection.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const int64_t q = std::max<int64_t>(PP / 4, 1);
    if (a + PP + q >= int64_t(PointCount)) return false;
    auto drop = [&](int64_t k) { return Average(k, q, 0) - Average(k + q, q, 0) - fibrePerPoint * double(q); };
    const double first = drop(a), second = drop(a + q), third = drop(a + 2 * q), last = drop(a + PP - 2 * q);
    const double noise = NoiseAtLevel(Average(a + PP, q, 0) - NoiseFloor, double(q));
    const bool asAnEvent = first > kHoldsEvent.noises * noise + kHoldsEvent.lossShare * TH.THLoss;
    if (standsOut) *standsOut = asAnEvent;
    return (comesDown ? asAnEvent : first > kHoldsEvent.noises * noise) && second < 0.75 * first &&
           third < 0.75 * second && third > 2 * noise && (!comesDown || last + 2 * noise < 0.25 * first);
}

int64_t TAuto::TailDownInside(const TAutoSection& s, double maxSlope) const {
    // A receiver recovering from a reflection falls ever more slowly: a section that starts on its
    // tail falls faster than fibre as a whole, while its last half has come down onto the fibre
    // and falls as fibre does (no faster than maxSlope, or not by more than the noise of its
    // points). The zone of an event falls steeply up to its end. A section too short for halves
    // is on the fibre from its start where it spans a pulse and its points up to the last before
    // the event that ends it lie on the fibre (that last point may be the first of the event's
    // ramp); one shorter than the pulse shows no settled fibre.
    const int64_t a = PointOf(s.StartDist), b = PointOf(s.EndDist);
    if (b - a < 6) {
        const int64_t PP = std::max<int64_t>(PulsePoints, 1);
        const double fibrePerPoint = FibrePerPoint(a);
        return b - a >= PP && FibreBeforeRamp(a, b + PP, fibrePerPoint) ? a : -1;
    }
    const int64_t half = (a + b + 1) / 2;
    TAutoSection last = s;
    last.StartDist = Dist(half);
    FitSectionLine(last);
    return last.Slope() > maxSlope && SlopeStandsOut(last, maxSlope) ? -1 : half;
}

int64_t TAuto::LaunchTailDown(const TAutoSection& first) const {
    // No fibre lies before the launch to give the slope that tells the receiver's fall behind the
    // front reflection from fibre: the far half of the first section gives it. The tail has come
    // down where means from the section's start meet the line at that slope through its far
    // quarter (FibreStartPastTail), or, further on, at the last half of the rest where the rest
    // falls faster as a whole than that half beyond the noise of its points while the half falls
    // as fibre (TailDownInside), whatever maxSlope says: no long fibre section may have lowered
    // it yet.
    const int64_t a = PointOf(first.StartDist);
    TAutoSection rest = first;
    rest.StartDist = 0.5 * (first.StartDist + first.EndDist);
    FitSectionLine(rest);
    const int64_t fibre = FibreStartPastTail(rest, first, PointOf(first.EndDist));
    rest.StartDist = fibre > a ? Dist(fibre) : first.StartDist;
    FitSectionLine(rest);
    const int64_t down = TailDownInside(rest, Found.end.maxSlope);
    if (down < 0) return fibre;
    TAutoSection lastHalf = rest;
    lastHalf.StartDist = Dist(down);
    FitSectionLine(lastHalf);
    return rest.Slope() > lastHalf.Slope() && SlopeStandsOut(rest, lastHalf.Slope()) ? down : fibre;
}

bool TAuto::FibreBeforeRamp(int64_t a, int64_t settled, double fibrePerPoint) const {
    // A tail falls from the start on; a step lowers the trace over one pulse up to where it has
    // settled, and the points before that ramp lie on the fibre: two points and more that fall
    // from the start no faster than twice the fibre (as a settled trace does), within the noise
    // of single points. The start's first point may still lie on the last of the fall of the
    // event before it; the fibre then begins on the next. Where the trace settles only past a
    // further event (a gain close behind the step lifts the points the means read), the ramp's
    // start lies past that event too; a start whose points over the pulse's width hold level,
    // each within the noise of single points of the fibre's line from it, is no tail either (from
    // the second point on where the first still lies on that fall): events a few pulses apart
    // leave no more fibre than that between the end of one ramp and the start of the next, and
    // the settle means reach across it onto the next ramp.
    const int64_t rampStart = settled - std::max<int64_t>(PulsePoints, 1) - 1;
    const double pointNoise = PointNoise(Level(a));
    const double off = OffBy(kFibreBeforeRamp, pointNoise);
    for (const int64_t from : {a, a + 1})
        if (rampStart - from >= 1 &&
            Level(from) - Level(rampStart) <= 2 * fibrePerPoint * double(rampStart - from) + off)
            return true;
    for (const int64_t from : {a, a + 1}) {
        const int64_t pulseEnd = from + std::max<int64_t>(PulsePoints - 1, 1);
        if (pulseEnd >= settled) return false;
        if (HoldsOnFibre(from, pulseEnd, fibrePerPoint, off)) return true;
    }
    return false;
}

bool TAuto::HoldsOnFibre(int64_t from, int64_t to, double fibrePerPoint, double off) const {
    // Each point lies on the fibre's line from the first, within off: it has fallen from there
    // by no less than nothing and no more than twice the fibre, as a settled trace does.
    for (int64_t k = from + 1; k <= to; ++k)
        if (std::abs(Level(from) - Level(k) - fibrePerPoint * double(k - from)) >
            fibrePerPoint * double(k - from) + off)
            return false;
    return true;
}

int64_t TAuto::SettledPointOnTail(const TAutoSection& before, const TAutoSection& next) const {
    const int64_t a = std::max<int64_t>(PointOf(next.StartDist), 0);
    const int64_t b = std::min<int64_t>(PointOf(next.EndDist), int64_t(PointCount) - 1);
    if (b - a < 1 || b - a >= 2 * int64_t(Window)) return -1;
    // The scatter of single points about the fibre before the event, from the spread of their
    // second differences (which hold six times a point's variance), clear of the event's fall;
    // behind fibre too short to show it (a section of a few points between close events), the
    // noise of single points at the section's start. Without it the line after a connector on
    // such a section ran down the tail of its reflection: 0.08 dB for 0.17, -0.92 dB for 0.34.
    const int64_t e = PointOf(before.EndDist) - std::max<int64_t>(PulsePoints, 1);
    const int64_t f = std::max<int64_t>({PointOf(before.StartDist), e - 4 * int64_t(Window), 0});
    double scatter = PointNoise(Level(a));
    if (e - f >= 8) {
        std::vector<double> d;
        for (int64_t k = f; k + 2 <= e; ++k) d.push_back(Level(k) - 2 * Level(k + 1) + Level(k + 2));
        scatter = MedianSpread(d) / std::sqrt(6.0);
    }
    // The receiver's tail: points that fall to the next by more than the fibre and the scatter,
    // the fibre falling as it does before the event where that is steeper than typical fibre.
    const double fibrePerPoint = FibrePerPoint(a, std::max(FiberAtt, before.Slope()));
    int64_t settled = a;
    while (settled < b && StillFalling(settled, fibrePerPoint, scatter, kTailOnShortSection)) ++settled;
    // No tail, or settled points enough to fit.
    if (settled == a || b - settled >= 8) return -1;
    // A section that is the receiver's fall all through, easing off from point to point up to
    // the next event (whose own fall would come down faster): its last point is where the fall
    // has come down furthest towards the fibre's level.
    bool easing = settled == b && a > 0;
    for (int64_t k = a; easing && k < b; ++k) easing = Level(k) - Level(k + 1) < Level(k - 1) - Level(k);
    const int64_t flat = easing ? b : b - a < 3 ? -1 : b - 1;
    // Read flat, a point's level stands for the fibre's at the event: the point read is the one
    // where the tail comes down through the fibre's level at the event (the flat point's, taken
    // back to the event at the fibre's fall), from the event's top on, so that the fibre's fall
    // from the event to the flat point (tens of metres of it at points of 20 m) goes into no loss;
    // the flat point where the tail does not come down through that level before it.
    if (flat < 0) return flat;
    const int64_t event = PointOf(before.EndDist);
    const int64_t top = std::max(PointOf(before.PeakDist), event) + 1;
    const int64_t through = TailPointThroughLevel(top, flat, Level(flat) + fibrePerPoint * double(flat - event));
    return through >= 0 ? through : flat;
}

int64_t TAuto::TailPointThroughLevel(int64_t from, int64_t last, double level) const {
    int64_t k = from;
    while (k <= last && Level(k) > level) ++k;
    if (k == from || k > last) return -1;
    return NearerToLevel(k, level);
}

bool TAuto::LineBackStraysLess(int64_t from, int64_t to, int64_t event, double off) const {
    // The noise of the line over the points, taken back to the event: that of its level at their
    // centre and of its slope over the way back.
    const int64_t n = to - from + 1;
    if (n < 2) return false;
    const double pointNoise = PointNoise(Level(from));
    const double slopeNoise = LineFallNoise(Level(from), n) / double(n - 1);
    const double back = 0.5 * double(from + to) - double(event);
    const double lineNoise = std::sqrt(pointNoise * pointNoise / double(n) + back * back * slopeNoise * slopeNoise);
    return off > OffBy(kPointOffFibre, lineNoise);
}

int64_t TAuto::FibrePastTailStep(const TAutoSection& before, int64_t level, int64_t end, double atEvent,
                                 double slopeShown) const {
    // A tail that comes down through the fibre's level at the event between two points far apart
    // in level (a held top's fall, over a point or two at a long pulse) leaves no point at that
    // level: the one nearer to it stands off it by more than a line over the fibre behind the
    // fall, taken back to the event, strays, and read flat it would put the fibre's fall along
    // the top into the event's loss. The line is read over that fibre from the first point below
    // the level, where no tail runs on into it.
    const int64_t p = Level(level) > atEvent ? level + 1 : level;
    if (p >= end || !LineBackStraysLess(p, end, PointOf(before.EndDist), std::fabs(Level(level) - atEvent))) return -1;
    const std::optional<bool> tail = TailRunsOn(p, end, slopeShown > 0 ? slopeShown : FiberAtt, false);
    return tail && !*tail ? p : -1;
}

std::optional<bool> TAuto::TailRunsOn(int64_t p, int64_t b, double slopeKm, bool scatter) const {
    double rms = 0, atP = 0, atB = 0;
    if (!FitSectionRms(View(), p, b, &rms, &atP, &atB)) return std::nullopt;
    const double fibreFall = slopeKm * (Dist(b) - Dist(p));
    const int64_t n = b - p + 1;
    const double fallNoise = std::max(LineFallNoise(atB, n), scatter ? rms * std::sqrt(12.0 / double(n)) : 0.0);
    return atP - atB - fibreFall > 2 * fallNoise;
}

int64_t TAuto::NearerToLevel(int64_t below, double level) const {
    return Level(below - 1) - level < level - Level(below) ? below - 1 : below;
}

int64_t TAuto::FibreStartPastTail(const TAutoSection& before, const TAutoSection& next, int64_t end) const {
    const int64_t a = std::max<int64_t>(PointOf(next.StartDist), 0);
    const int64_t b = std::min<int64_t>(end, int64_t(PointCount) - 1);
    // The fibre's line is anchored on the far quarter of the section, which the tail has left
    // when anything has; means over an eighth of it walk from its start towards that anchor.
    const int64_t anchor = (b - a) / 4, w = std::max<int64_t>((b - a) / 8, 2);
    if (anchor < 4) return a;
    const double slopeKm = before.Slope() > 0 ? before.Slope() : FiberAtt;
    const double perPoint = slopeKm * (Dist(b) - Dist(a)) / double(b - a);
    const double far = Average(b - anchor, anchor, 0);
    const double farCentre = double(b - anchor) + 0.5 * double(anchor - 1);
    int64_t k = a;
    while (k + w <= b - anchor) {
        const double mean = Average(k, w, 0);
        const double line = far + perPoint * (farCentre - (double(k) + 0.5 * double(w - 1)));
        const double noise = LineNoise(mean, w, far, anchor);
        if (mean - line <= kTailAboveLine.noises * noise) break;
        k += std::max<int64_t>(w / 2, 1);
    }
    if (k + w > b - anchor) return a;
    // A tail falls from the section's start on, fastest there; fibre up to a step that the
    // search did not take holds its level there: no tail, and the line is read over it all. The
    // halves of the stretch passed over, without its last mean (where such a step lies), show
    // which; a tail that comes down to the line within the first means or two shows its fall
    // across the first mean, as its halves.
    const int64_t q = std::max((k - a - w) / 2, w / 2);
    const double first = Average(a, q, 0), second = Average(a + q, q, 0);
    const double fall = first - second - perPoint * double(q);
    return fall > 2 * std::sqrt(2.0) * NoiseAtLevel(second - NoiseFloor, double(q)) ? k : a;
}

int64_t TAuto::LevelPointOnTail(const TAutoSection& before, const TAutoSection& next, int64_t end, double slopeShown,
                                int64_t* fibreFrom) const {
    const int64_t a = std::max<int64_t>(PointOf(next.StartDist), 0);
    const int64_t b = std::min<int64_t>(end, int64_t(PointCount) - 1);
    // A section of three points is enough to tell a tail that still comes down across it: a line
    // over so few points would lean with it.
    if (b - a < 2) return -1;
    // The fibre after the event: through the section's far quarter, where the tail has come
    // down furthest, at the slope of the fibre before the event (the receiver's fall is no
    // part of it), taken back to the event.
    const int64_t farPoints = std::max<int64_t>((b - a) / 4, 2);
    const double farLevel = Average(b - farPoints + 1, farPoints, 0);
    const double farDist = 0.5 * (Dist(b - farPoints + 1) + Dist(b));
    // The fibre before shows its slope where it is no shorter than the section (a short one
    // between close events does not; one read flat behind the event before it shows that event's
    // fibre before it: FibreSlopeShown): else the fibre's usual attenuation.
    const bool slopeBefore = slopeShown > 0;
    const double slopeKm = slopeBefore ? slopeShown : FiberAtt;
    const double atEvent = farLevel + slopeKm * (farDist - before.EndDist);
    const double atStart = farLevel + slopeKm * (farDist - Dist(a));
    // A gain has no receiver's tail behind it to read; a section that starts on the fibre's
    // line has none either, unless it is shorter than the tail before it (ShortBehind): its few
    // points lie on that line within their noise while the tail still falls across them, and a
    // line over them, taken back over the tail to the event, leans with it.
    if (atEvent >= before.EndLevel) return -1;
    const int64_t startPoints = 2;
    const double start = Average(a, startPoints, 0);
    const double noise = LineNoise(start, startPoints, farLevel, farPoints);
    if (start - atStart <= kTailAboveLine.noises * noise && !next.ShortBehind(before)) return -1;
    // The tail falls through the level at the event once: the point nearer to it of the two
    // either side.
    const auto nearer = [&](int64_t below) { return NearerToLevel(below, atEvent); };
    if (start - atEvent > kTailAboveLine.noises * noise) {
        // Inside the section. Fibre past the tail as long as the tail or longer carries a slope
        // of its own, which the line after the event is read over, where it falls as fibre: a
        // stretch whose line falls faster than the fibre beyond the noise of that fall still
        // lies on the tail.
        int64_t p = a;
        while (p < b && Level(p) > atEvent) ++p;
        if (p > a) p = nearer(p);
        if (b - p < p - a) return p;
        // Too short for a line anchored past the tail (FibreStartPastTail): a line over the
        // section would run down the tail, so the fibre is read where the tail comes down to it.
        const bool anchored = (b - a) / 4 >= 4;
        if (!anchored && p > a + 1) return p;
        // Long enough for that line, the section keeps it unless the tail runs on into it: the
        // stretch from where the tail comes down to the fibre's level at the event still falls
        // faster than the fibre before the event, which only a fibre long enough to show its
        // slope tells; the noise of that fall is the points' own scatter about the line where
        // that is more (a trace whose points wander more than the receiver's noise).
        if (anchored && !slopeBefore) return -1;
        const std::optional<bool> tail = TailRunsOn(p, b, slopeKm, anchored);
        if (!tail) return -1;
        if (*tail) return p;
        // The section keeps its line, over the fibre past the tail only.
        if (fibreFrom) *fibreFrom = p;
        return -1;
    }
    // Before the section, between the event's top and its start: read only where the tail
    // falls there by less than a stretch that holds an event (the nearer point lies within half
    // that fall of the level), and where the fibre past it is shorter than the tail from the top.
    const int64_t top = std::max(PointOf(before.PeakDist), PointOf(before.EndDist)) + 1;
    int64_t p = a;
    while (p - 1 > top && Level(p - 1) <= atEvent) --p;
    if (p - 1 <= top || Level(p - 1) - Level(p) > kHoldsEvent.lossShare * TH.THLoss) return -1;
    p = nearer(p);
    return b - p < p - top ? p : -1;
}

} // namespace automat
