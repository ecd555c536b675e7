// The event search along the trace: from the search start to the fibre end it averages the
// backscatter behind the current position, finds the next step that stands out of the noise at
// that level, places where the event begins and where the backscatter resumes, and decides
// whether the step is a splice or connector (a new section starts after it), a strong
// reflection that needs a fresh front-end analysis, or the fibre end.
#include <algorithm>
#include <cmath>

#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "libs/automat/LevelStep.h"
#include "libs/automat/TraceMath.h"
#include "model/SorAxes.h"
#include "model/SorData.h"

namespace automat {

namespace {

// Upper bound of the passes of the step refinement: each pass moves the step forward, so the
// bound only matters for a trace that keeps offering a step one point further on.
constexpr int kMaxRefinePasses = 64;

// The fewest dark points behind a top whose mean tells the level of the dark.
constexpr int64_t kMinDarkPoints = 32;

} // namespace

void TAuto::AppendSection(const TAutoSection& s) {
    auto* copy = new TAutoSection(s);
    // Every section gets its line when it is appended, so that the loss computation and the
    // pruning never read levels that nothing set.
    FitSectionLine(*copy);
    Items.Add(copy);
}

int64_t TAuto::FindStep(double dropLimit, double stepThreshold, int64_t start, int64_t end, int64_t n, int64_t gapMin,
                        int64_t gapMax, double slope, double& step) const {
    n = std::max<int64_t>(n, 1);
    gapMax = std::max(gapMax, gapMin);
    if (slope < 0) slope = 0;
    double h = 0;
    const int64_t istep = n / 15 + 1;
    const int64_t gstep = (gapMax - gapMin) / 15 + 1;
    double lastDrop = 0;
    double before = 0;
    bool beforeInDb = false;
    int64_t i = start;
    for (; i < end - 2 * n - gapMax; i += istep) {
        const int linear = h <= NoiseFloor + 1.5;
        // A running mean only follows a mean of the same scale.
        if (i != start && n >= 4 && !linear && istep == 1 && beforeInDb)
            before = RunningAverage(i, n, 0, before);
        else
            before = Average(i, n, linear);
        beforeInDb = !linear;
        double after = 0;
        bool afterInDb = false;
        for (int64_t g = gapMin; g <= gapMax; g += gstep) {
            const int64_t j = i + n + g;
            if (g != gapMin && n >= 4 && !linear && gstep == 1 && afterInDb)
                after = RunningAverage(j, n, 0, after);
            else
                after = Average(j, n, linear);
            afterInDb = !linear;
            h = after;
            const double drop = before - after - double(n + g) * slope;
            lastDrop = drop;
            if (drop > dropLimit) {
                step = drop;
                return i;
            }
            if (-drop > stepThreshold) {
                // A rise: where it starts, searched back from the top of the "after" window
                // (its end may already lie past the fall of a short reflection). Only a window
                // that stands above the level before holds such a top: one that rises only
                // against the fibre's slope lies on the fall of a long weak reflection, and
                // the crossing before its first point is the rise, not where the fall ends.
                const double mid = (before + after) / 2;
                int64_t top = i + 2 * n + g - 1;
                if (Rules.EventStart && after > before) MaxInWindow(j, n - 1, &top);
                int64_t k = FindPrevBelow(top, mid);
                k = WalkBackToRiseStart(View(), k, start, OffFibre(after, kRiseStepPoint));
                step = drop;
                return k;
            }
            if (!linear && drop > 0) {
                // A narrow reflection right after the window, followed by a loss.
                double e1 = before - Level(i + n + 1) - double(n / 2 + 1) * slope;
                if (stepThreshold <= -e1 && stepThreshold <= drop) {
                    const double e2 = Level(i + n) - Level(i + n + 1) - slope;
                    e1 = std::min(e1, e2);
                    const double t = std::max(NoiseAtLevel(after - NoiseFloor, double(n)), stepThreshold);
                    if (t < -e1 && t < drop) {
                        step = e1;
                        return i + n;
                    }
                }
            }
        }
    }
    step = lastDrop;
    return i;
}

void TAuto::FitNoise(int64_t a, int64_t b, double& noise, double& slope) const {
    noise = 0;
    slope = 0;
    double rms = 0, ya = 0, yb = 0;
    if (!FitSectionRms(View(), a, b, &rms, &ya, &yb)) return;
    slope = (ya - yb) / double(b - a);
    if (yb - rms >= NoiseFloor + 3) {
        const double r = 2 * rms;
        const double c = DbToRatio(NoiseFloor - 2.4);
        noise = RatioToDb(DbToRatio(yb + r) - 2 * c) - RatioToDb(DbToRatio(yb - r) + 2 * c);
        noise = std::clamp(noise, 0.002, 0.25);
    }
}

int64_t TAuto::FindDip(int64_t a, int64_t b, int64_t n, float depth) const {
    if (b - a < 2 * n) return 0;
    int64_t i1 = a, i2 = b, k = a;
    const float m1 = float(MaxInWindow(a, n, &i1));
    const float m2 = float(MaxInWindow(b - n - 1, n, &i2));
    const float mn = float(MinInWindow(i1, i2 - i1, &k));
    if (k >= i2 || (m1 - mn <= depth && m2 - mn <= 0.5f * depth)) return 0;
    // A dip lies behind a top: where the trace does not fall from the first event by the depth
    // (a gain), the rise to the second is no second event of the pass.
    if (Rules.DipBehindTop && m1 - mn <= depth) return 0;
    return k;
}

int64_t TAuto::WalkBackSteep(int64_t i, int64_t lo, double x, double noise) const {
    const float fx = float(x);
    const float fn = float(std::max(noise, 0.0));
    float v = float(Level(i));
    while (i > lo + 1) {
        const float f = v + 1.5f * fx + fn;
        v = float(Level(i - 1));
        if (v < f && (i <= lo + 2 || float(Level(i - 2)) < f + 3 * fx)) return i;
        --i;
    }
    return i;
}

int64_t TAuto::FallEnd(int64_t from, int64_t limit, double pointNoise, double fibrePerPoint) const {
    int64_t end = from;
    while (end < limit && StillFalling(end, fibrePerPoint, pointNoise, kFrontFall)) ++end;
    return end;
}

double TAuto::DarkLevelBehind(int64_t top) const {
    // The fall of an end is read as the end decision reads it, down to the linear mean of the
    // points behind it: here those past the reflection's pulse and a window. The noise floor
    // stands above that mean (the reach of the noise, not its level; on a trace whose dark
    // points sit on a few codes of the receiver, the more so) and takes its place only where
    // too few points lie behind the top to tell.
    const int64_t from = top + 2 * std::max<int64_t>(PulsePoints, 1) + Window;
    const int64_t n = int64_t(PointCount) - from;
    if (n < std::max<int64_t>(Window, kMinDarkPoints)) return NoiseFloor;
    return Average(from, n, 1);
}

int64_t TAuto::ClearReflectionBehind(int64_t e) const {
    // The highest top behind e, and whether it is a reflection: the end threshold above the
    // dark the trace ends in behind it, and held 3 dB above the noise floor over half a pulse (a
    // spike of the noise is a single point).
    const int64_t last = int64_t(PointCount) - 1;
    if (e < 0 || e >= last) return -1;
    int64_t top = e;
    const double peak = MaxInWindow(e, last - e + 1, &top);
    if (peak - DarkLevelBehind(top) < TH.THEnd) return -1;
    const int64_t half = std::max<int64_t>(PulsePoints / 2, 1);
    if (top + half > last || Average(top, half, 1) - NoiseFloor < 3) return -1;
    // The end is where the rise begins, at the last point of the dark before it.
    const int64_t rise = FindPrevBelow(top, NoiseFloor + 3);
    return rise > e ? rise : -1;
}

void TAuto::MoveEndToReflection(TSearchEnd& end) {
    if (end.reflection < 0 || Items.GetCount() == 0) return;
    TAutoSection& last = *Items.GetItem(Items.GetCount() - 1);
    // Pruning that ended the fibre at an event before leaves it there.
    if (last.EndDist < end.metDist || PointOf(last.EndDist) >= end.reflection) return;
    // The fibre's line, read where it stands clear of the noise, goes on to the reflection.
    const double slope = last.Slope();
    end.lineDist = last.EndDist;
    end.behindNoise = true;
    last.EndDist = Dist(end.reflection);
    last.EndLevel = last.StartLevel - slope * last.Length();
    end.dist = last.EndDist;
    SetPeak(end.reflection, WideWindow, last);
    end.peak = last.PeakLevel;
}

// The running values of the event search: set at its start, then moved on by every pass, each
// of which handles one event.
struct TAuto::TEventSearch {
    TEventSearch(TAutoSection& section, double peak) : last(section), frontPeak(peak) {}
    // The section the search follows, from the event before it; the last one (up to the fibre end)
    // when the search ends.
    TAutoSection& last;
    const double frontPeak; // dB: the front's highest level before the search start
    // The fibre end the search hands on; its level is the fibre's level before the event of the
    // pass while the search runs.
    TSearchEnd end;
    int64_t start = 0;    // point where the search started
    double floor = 0;     // dB: a mean below it lies in the noise (NoiseFloor + NoiseMargin)
    double pointTime = 0; // time units from one point to the next where the trace first reaches the end level
    double pointKm = 0;   // km from one point to the next there
    // Point: where the pass searches from; once its event is placed, where the event begins.
    int64_t pos = 0;
    int64_t window = 0;     // points of the means, as many as the noise at the level asks for
    double levelBefore = 0; // dB: the fibre's level just before the event
    double slope = 0;       // dB per point: the fall of the fibre before the event
    // Points over which the steepest fall of fibre loses the end threshold (first maxSlope and
    // an eighth of the start slope, then ten times the fibre's slope).
    int64_t endFallPoints = 0;
    // Point: the step the pass found, then where the trace has fallen past its event by the end
    // threshold; the fibre end when the search ends.
    int64_t reached = 0;
    double step = 0;      // dB: the size of the step found, positive for a drop, negative for a rise
    double threshold = 0; // dB: how far a step must stand out of the noise at the level
};

// How the trace falls past the event of a pass, to where it lies the end threshold below the
// level before the event (TEventSearch::reached).
struct TAuto::TFallPast {
    int64_t meanPoints = 0; // points of the means behind the event
    double levelAfter = 0;  // dB: the lower of the mean behind that point and the linear one before it
    int64_t firstBelow = 0; // the first point a pulse past the event below the level before it
    int64_t lastBelow = 0;  // the last point up to where the trace has fallen that lies below it
    bool nearFront = false; // the event's peak lies within 3 dB of the front reflection's
};

TSearchEnd TAuto::SearchEvents(TAutoSection& last, int64_t start, double frontPeak) {
    TEventSearch s(last, frontPeak);
    bool searching = StartEventSearch(s, start);
    while (searching) searching = SearchPass(s);
    FinishEventSearch(s);
    return s.end;
}

bool TAuto::StartEventSearch(TEventSearch& s, int64_t start) {
    s.start = start;
    s.floor = NoiseFloor + TH.NoiseMargin;
    // The spacing where the trace first falls to the end level, the largest fall per point a
    // fibre may show, the typical fall of fibre per point.
    s.end.level = NoiseFloor + TH.THEnd;
    const int64_t firstAtEndLevel = FindFirstBelowAverage(start, NoiseFloor + TH.THEnd, 1);
    const int64_t spacingAt = std::clamp<int64_t>(firstAtEndLevel, 1, std::max<int64_t>(int64_t(PointCount) - 1, 1));
    s.pointTime = Time(spacingAt) - Time(spacingAt - 1);
    s.pointKm = Dist(spacingAt) - Dist(spacingAt - 1);
    const double steepestFibre = std::min(s.pointTime * StartSlope / 8, s.end.maxSlope * s.pointKm);
    const double typicalFibre = FiberAtt * s.pointKm;
    s.endFallPoints = steepestFibre > 0 ? TruncIndex(TH.THEnd / steepestFibre) : 0;

    // The fibre's level and slope at the start, from the means of the first two windows; a slope
    // far from that of typical fibre is taken as typical.
    s.window = Window;
    s.levelBefore = Average(start, Window, 0);
    s.pos = start;
    const double nextLevel = Average(start + Window, Window, 0);
    s.slope = (s.levelBefore - nextLevel) / double(Window);
    if (s.slope < 0.8 * typicalFibre || s.slope > 1.5 * typicalFibre) s.slope = typicalFibre;
    s.last.StartDist = Dist(start);

    s.reached = firstAtEndLevel;
    s.step = 0;
    // A trace already at the noise after the start has one section, up to where it reached the
    // end level.
    return nextLevel > s.floor;
}

bool TAuto::SearchPass(TEventSearch& s) {
    if (!FindNextStep(s)) return false;
    RefineStep(s);
    const int64_t searchedFrom = s.pos;
    PlaceEventStart(s);
    if (s.levelBefore - TH.Event < s.floor) {
        // The level before the step is already within the noise margin: the step is the noise's.
        if (Rules.EndWhereNoiseMeets) EndWhereBackscatterMeetsNoise(s, searchedFrom);
        return false;
    }
    TFallPast fall;
    if (!FindFallPast(s, fall)) return false;

    // The trace stays between the level before the event and the end threshold below it for long
    // after the event: a second event close behind it, or the receiver recovering from a strong
    // reflection at the fibre end. Only a reflection that stands far above the backscatter (nearly
    // as high as the front one, or 15 dB above it, as the end decision counts it) leaves a tail
    // that holds the trace up that long; such a tail goes on to the end decision.
    const bool longStay = double(fall.lastBelow - fall.firstBelow) >
                          2.0 * double(s.window) * (double(fall.nearFront) + 1) + double(PulsePoints);
    // The tail falls from the event's own top: the trace rises to half the peak's height within two
    // pulses of the event's start. Behind a gain or a small loss the trace may stay above the level
    // before it up to a reflection further on (the fibre end's), whose peak and tail are that
    // reflection's, with fibre between them and the event.
    const double halfTop = 0.5 * (s.last.PeakLevel + s.levelBefore);
    int64_t risen = s.pos;
    while (risen < fall.firstBelow && Level(risen) < halfTop) ++risen;
    const bool ownTop = risen - s.pos <= 2 * std::max<int64_t>(PulsePoints, 1) + 2;
    const bool strong = ownTop && (fall.nearFront || s.last.PeakLevel - s.levelBefore > 15.0);
    const bool tail = Rules.ReflectiveEnd && longStay && strong &&
                      IsRecoveryTail(fall.firstBelow, fall.lastBelow, s.slope);
    int64_t next = s.pos;
    if (longStay && !tail)
        next = PassCloseEvents(s, fall);
    else if (!PassOneEvent(s, fall, tail, next))
        return false; // the fibre end
    // Every pass moves on; a position that does not is the end of what can be searched.
    if (next <= searchedFrom || next >= PointCount) {
        s.reached = std::min<int64_t>(std::max(next, s.pos), int64_t(PointCount) - 1);
        return false;
    }
    s.pos = next;
    return true;
}

bool TAuto::FindNextStep(TEventSearch& s) {
    const double level = Average(s.pos - s.window, s.window, 0);
    if (level < s.floor) return false;
    s.window = NoiseWindow(level - 0.5 * TH.THEnd, 0.5 * TH.THEnd, Window, TH.MaxPoints);
    s.threshold = NoiseAtLevel(level - NoiseFloor, double(s.window)) + TH.Event;
    // The next step that stands out of the noise; close to the start, with shorter means.
    const int64_t PP = PulsePoints;
    s.reached = FindStep(TH.THEnd, s.threshold, s.pos, PointCount, s.window, PP, WideWindow, s.slope, s.step);
    if (s.reached - s.start < 3 * s.window)
        s.reached = FindStep(TH.THEnd, s.threshold, s.pos, PointCount, s.window / 3 + 1, PP, WideWindow, s.slope,
                             s.step);
    return true;
}

void TAuto::RefineStep(TEventSearch& s) {
    // The step again, with the noise and slope of the fibre just before it, for as long as that
    // moves it forward.
    const int64_t fitFrom = std::max(s.reached - 2 * s.window, s.pos);
    // A reflection's rise is the step: the fall behind its top within the pulse is the same
    // reflection's (a search restarted a point or two before the rise fits next to no fibre
    // before it, and would take that fall for a step down from the top), and so is the fall at
    // the end of a top the receiver held since the rise, however long after it.
    const double found = s.step;
    const int64_t ownFall = std::max<int64_t>(PulsePoints, 1);
    for (int pass = 0; pass < kMaxRefinePasses; ++pass) {
        const double level = Average(s.reached - s.window, s.window, 1);
        if (level < s.floor) break;
        const double meanNoise = NoiseAtLevel(level - s.floor - double(PulsePoints) * s.slope, 4);
        double noise = 0, fitted = 0;
        FitNoise(fitFrom, s.reached, noise, fitted);
        if (s.pos + s.window < fitFrom) {
            double longerNoise = 0, longerFitted = 0;
            FitNoise(fitFrom - s.window, s.reached, longerNoise, longerFitted);
            if (longerFitted < fitted || longerNoise < noise) {
                noise = longerNoise;
                fitted = longerFitted;
            }
        }
        s.slope = fitted;
        s.threshold = noise + meanNoise;
        int64_t next = FindLevelStep(View(), fitFrom, PointCount, s.window, s.threshold, TH.THEnd, s.floor, s.slope,
                                     &s.step);
        if (s.step > 0)
            next = FindLevelStep(View(), fitFrom, PointCount, s.window, s.threshold, s.threshold, s.floor, s.slope,
                                 &s.step);
        if (s.step > 0 &&
            ((-found >= TH.THEnd && next - s.reached <= ownFall) || (found < 0 && TopHeldUpTo(s, next)))) {
            s.step = found;
            break;
        }
        const bool forward = next > s.reached;
        s.reached = next;
        if (!forward) break;
    }
}

bool TAuto::TopHeldUpTo(const TEventSearch& s, int64_t fall) const {
    int64_t top = s.reached;
    const double peak = MaxInWindow(s.reached, fall - s.reached + 1, &top);
    return fall > top && peak - s.levelBefore >= TH.THEnd && MinInWindow(top, fall - top) >= peak - kSettled.heldTop;
}

void TAuto::PlaceEventStart(TEventSearch& s) {
    // Where the event begins, the level before it and the fibre's slope.
    const double stepKm = Dist(s.reached);
    // A step found a point or two past a narrow peak (a reflection at a pulse of three points or less,
    // whose fall the step's means took) begins at the foot of the rise to that peak: walked back
    // from its fall, the level before was read on the peak, and the fall past it looked like the
    // fibre end or a step of its own.
    int64_t onRise = s.reached;
    while (PulsePoints <= 3 && onRise - 1 > s.pos && onRise + 2 > s.reached && Level(onRise - 1) > Level(onRise))
        --onRise;
    if (onRise < s.reached && Level(onRise - 1) > Level(onRise) - s.threshold) onRise = s.reached;
    s.pos = WalkBackToRiseStart(View(), onRise, s.pos, s.threshold);
    s.slope = std::max(s.slope, 0.2 * s.pointKm);
    // The level before it is read on the section's own points: a section that starts a point or
    // two before the event (at the foot of its rise, behind the fall of the event before) reads
    // none of that event's top, which would make the fall past this one look like the fibre end.
    const int64_t from = std::max(s.pos - s.window, std::min(FirstPointOf(s.last), s.pos - 1));
    const double level = Average(from, s.pos - from, 1) - double((s.pos - from) / 2) * s.slope;
    s.end.level = level;
    const double span = stepKm - double(s.start + Window / 2) * s.pointKm;
    if (span > 0) s.slope = std::min(s.slope, ((s.levelBefore - level) / span) * s.pointKm);
    s.slope = std::max(s.slope, 0.2 * s.pointKm);
    s.endFallPoints = TruncIndex(TH.THEnd / (10 * s.slope));
    s.levelBefore = level;
}

void TAuto::EndWhereBackscatterMeetsNoise(TEventSearch& s, int64_t searchedFrom) {
    // The fibre ends where its backscatter meets the noise.
    const int64_t meets = FindFirstBelowAverage(searchedFrom, s.floor, s.window);
    if (meets < s.reached) {
        s.reached = std::max(meets, searchedFrom);
        s.end.inNoise = true;
    }
    // A reflection that stands clear of the noise further on is the fibre's end: the fibre goes
    // on up to it, too faint to see.
    if (s.end.inNoise) {
        s.end.reflection = ClearReflectionBehind(s.reached);
        s.end.metDist = Dist(s.reached);
    }
}

bool TAuto::FindFallPast(TEventSearch& s, TFallPast& fall) {
    // Where the backscatter has fallen by the end threshold.
    fall.meanPoints = NoiseWindow(s.levelBefore - TH.THEnd, 0.5 * TH.THEnd, s.window, TH.MaxPoints);
    s.reached = FindFirstBelowAverage(s.reached, s.levelBefore - TH.THEnd, fall.meanPoints, s.floor);
    if (s.reached == s.pos) return false;
    fall.levelAfter = std::min(Average(s.reached, fall.meanPoints, 0), Average(s.reached - s.window, s.window, 1));
    fall.lastBelow = FindPrevBelow(s.reached, s.levelBefore);
    fall.firstBelow = FindFirstBelowAverage(s.pos + int64_t(PulsePoints), s.levelBefore, 1);
    SetPeak(s.pos, fall.firstBelow - s.pos + fall.meanPoints / 2, s.last);
    fall.nearFront = s.frontPeak - 3 <= s.last.PeakLevel;
    return true;
}

int64_t TAuto::PassCloseEvents(TEventSearch& s, const TFallPast& fall) {
    // Two events close together: behind a drop or a low rise the search goes on from where the
    // trace first lies below the level before the event; a strong reflection ends the section.
    if (-s.step <= 3 * s.threshold) return fall.firstBelow;
    return RestartBehindReflection(s);
}

int64_t TAuto::RestartBehindReflection(TEventSearch& s) {
    // The section ends at the reflection; the next starts behind its front end, or with the front
    // section when a second reflection sits on that front end.
    s.last.EndDist = Dist(s.pos);
    AppendSection(s.last);
    TAutoSection front;
    int64_t restart = FindFrontEnd(s.pos, PointCount, StartSlope * s.pointTime, front);
    if (front.StartDist >= 0) {
        // The front section starts where the trace has settled behind the reflection, as a
        // section behind one does: taken where the trace first comes within a loss threshold of
        // its low before the second reflection, its start lies past a loss between the two.
        if (Rules.SettledRestart) {
            const int64_t from = PointOf(front.StartDist), settled = ResolvedStart(s.pos, from, s.slope);
            if (settled < from) front.StartDist = Dist(settled);
        }
        AppendSection(front);
        // The search goes on where the trace has settled behind the second reflection: the
        // lowest point behind it may be the foot of a third event's rise, with too little fibre
        // before it for the search to see that rise.
        if (Rules.SettledRestart)
            restart = SettledStart(PointOf(front.EndDist), restart, s.slope, 0, int64_t(PointCount) - 1);
    } else {
        restart = StartBehindRise(s.pos, ResolvedStart(s.pos, restart, s.slope), s.step);
    }
    if (Rules.PlausibleValues && front.StartDist < 0 && s.step < 0)
        restart = FallenFromHeldTop(restart, s.levelBefore, s.slope);
    s.last.StartDist = Dist(restart);
    return restart;
}

bool TAuto::PassOneEvent(TEventSearch& s, const TFallPast& fall, bool tail, int64_t& next) {
    const int64_t PP = PulsePoints;
    // A peak 15 dB above the level behind the event counts as a strong reflection too. The points
    // the receiver takes to fall from the peak to the levels after and before the event, at the
    // start slope, tell how long the event lasts.
    const double ref = std::max(fall.levelAfter, s.floor);
    const bool big = fall.nearFront || s.last.PeakLevel - ref > 15.0;
    const int64_t fallToAfter = TruncIndex((s.last.PeakLevel - ref) * 2 / 3 * SlopeSpan / s.pointTime + 1);
    const int64_t fallToBefore = TruncIndex((s.last.PeakLevel - s.levelBefore) * 2 / 3 * SlopeSpan / s.pointTime + 1);
    const int64_t lasting = (big ? s.endFallPoints + PP : 3 * fallToAfter) + fallToBefore;
    if (!big && !tail) SplitAtDip(s, fall.lastBelow);
    const int64_t margin = s.last.PeakLevel - s.levelBefore > 2 * s.threshold || lasting >= PP ? PP / 2 : PP / 10;
    if (!tail && lasting + PP + margin + fallToBefore < s.reached - s.pos) {
        // The backscatter resumes well before the trace has fallen by the end threshold.
        next = ResumeBehindReflection(s);
        return true;
    }
    return JudgeFall(s, fall, big, tail, next);
}

void TAuto::SplitAtDip(TEventSearch& s, int64_t lastBelow) {
    const int64_t dip = FindDip(s.pos, lastBelow, Window, 0.5f);
    if (dip == 0) return;
    // The trace dips between two reflections: a short section at the dip, and the search goes on
    // from where the trace has fallen.
    s.last.EndDist = Dist(s.pos);
    AppendSection(s.last);
    TAutoSection atDip;
    atDip.StartDist = Dist(dip - 1);
    atDip.EndDist = Dist(dip);
    atDip.Loss = 0;
    SetPeak(dip, Window, atDip);
    AppendSection(atDip);
    s.last.StartDist = Dist(s.reached);
    s.pos = s.reached;
}

int64_t TAuto::ResumeBehindReflection(TEventSearch& s) {
    // A reflection with its own front end; one that rises more than three thresholds ends the
    // section.
    TAutoSection unused;
    s.reached = FindFrontEnd(s.pos, PointCount, StartSlope * s.pointTime, unused);
    s.reached = ResolvedStart(s.pos, s.reached, s.slope);
    if (-s.step > 3 * s.threshold) {
        s.last.EndDist = Dist(s.pos);
        s.last.StartLevel = Level(s.start);
        AppendSection(s.last);
        s.reached = StartBehindRise(s.pos, s.reached, s.step);
        s.last.StartDist = Dist(s.reached);
    }
    return s.reached;
}

bool TAuto::JudgeFall(TEventSearch& s, const TFallPast& fall, bool big, bool tail, int64_t& next) {
    const double after = std::min(Average(s.reached, fall.meanPoints, 1),
                                  Average(s.reached + fall.meanPoints, fall.meanPoints, 1));
    const bool endFall = s.levelBefore - after >= TH.THEnd || after < s.floor || big;
    // The fall ends the fibre at this event only when the trace does not settle into fibre
    // before it. Back to fibre above the end level once the event has passed, it goes on to
    // further events that together fall further.
    int64_t settled = s.reached;
    if (!tail && endFall) settled = SettledBeforeFall(s);
    // A fibre end is where the backscatter ends: a fall behind which the trace goes on as fibre
    // clear of the noise is an event (a reflection whose top the receiver held longer than the
    // pulse, a connector taken for the end); what it loses is judged with the sections on
    // either side.
    bool goesOn = settled < s.reached;
    if (!goesOn && Rules.PlausibleValues && !tail) {
        const int64_t behind = BackscatterBehind(s.pos, s.reached, s.slope);
        if (behind > s.pos) {
            settled = behind;
            goesOn = true;
        }
    }
    if (goesOn) {
        // A new section starts where the trace has settled, and the search goes on from there
        // (an event between that point and where the trace had fallen is the search's, too).
        s.last.EndDist = Dist(s.pos);
        s.last.StartLevel = Level(s.start);
        AppendSection(s.last);
        // The receiver's held top and a gain's rise look alike to the settle means: a second
        // gain close behind the first lifts the top they wait on past both.
        settled = StartBehindRise(s.pos, settled, s.step);
        s.last.StartDist = Dist(settled);
        next = std::min(settled, s.reached);
        return true;
    }
    if (endFall) {
        if (s.step >= 0)
            PlaceLossEnd(s, fall.lastBelow, big);
        else
            PlaceReflectiveEnd(s);
        return false;
    }
    next = s.reached;
    return true;
}

int64_t TAuto::SettledBeforeFall(const TEventSearch& s) const {
    // Where the event has passed, when the trace holds there for a pulse above the end level and
    // less than the end threshold below the level before the event.
    const int64_t settled = RecoveryEnd(s.pos, s.reached, s.slope);
    const int64_t PP = PulsePoints;
    const double after = Average(settled, PP, 1);
    if (settled + PP < s.reached && after > s.levelBefore - TH.THEnd && after > s.floor + TH.THEnd) return settled;
    return s.reached;
}

void TAuto::PlaceLossEnd(TEventSearch& s, int64_t lastBelow, bool big) {
    // The fibre end without a reflection: a drop the search measured places it where the event
    // begins; without one, at the start of the steep fall, no later than a pulse before the
    // steepest drop towards the bottom of the scale.
    if (s.step > 0) {
        s.reached = s.pos;
    } else {
        s.reached = WalkBackSteep(lastBelow, s.pos - int64_t(PulsePoints), s.slope);
        if (NoiseFloor < s.levelBefore && !big) {
            const int64_t bottom = FindFirstBelow(lastBelow, View().MinLevel());
            int64_t steepest = lastBelow;
            FindSteepestSlope(View(), lastBelow, bottom, 1, &steepest);
            const int64_t pulse = TruncIndex(std::ceil(View().PulseTimeAt(0) / View().SampleTime(0) + 0.99));
            s.reached = std::min(s.reached, steepest - pulse);
        }
    }
    if (Rules.EventStart) MoveEndToLastFibrePoint(s);
}

void TAuto::MoveEndToLastFibrePoint(TEventSearch& s) const {
    // The end lies at the last point of fibre: points that still lie on the fibre's line within
    // the noise of single points belong to it.
    const double tol = std::min(s.threshold, OffFibre(s.levelBefore, kOnFibreBeforeEnd));
    while (s.reached + 1 < int64_t(PointCount) &&
           std::fabs(Level(s.reached + 1) - (s.levelBefore - double(s.reached + 1 - s.pos) * s.slope)) <= tol)
        ++s.reached;
}

void TAuto::PlaceReflectiveEnd(TEventSearch& s) {
    // The fibre end reflects: where its rise begins, halfway up to its peak and walked back to
    // the start of the rise, at the last point on the fibre's line.
    const TAutoSection& last = s.last;
    s.reached = last.PeakLevel - s.levelBefore <= s.threshold
                    ? s.pos
                    : FindFirstBelow(s.pos, (s.levelBefore + last.PeakLevel) / 2);
    s.reached = WalkBackToRiseStart(View(), s.reached, s.pos - 2, s.threshold);
    if (Level(s.reached + 1) <= s.levelBefore - double(s.pos - s.reached - 1) * s.slope) ++s.reached;
}

void TAuto::FinishEventSearch(TEventSearch& s) {
    // The last section, from its start to the fibre end.
    TAutoSection& last = s.last;
    const int64_t end = s.reached;
    last.StartLevel = Level(s.start);
    last.EndDist = Dist(end);
    FitSectionLine(last);
    s.end.slope = last.Slope();
    last.Loss = last.EndLevel - Average(int64_t(PointCount) - s.window, s.window, 1);
    LowerMaxSlope(s.end.maxSlope, s.end.slope);
    s.end.searchStart = Dist(s.start);
    s.end.dist = Dist(end);
    SetPeak(end, WideWindow, last);
    s.end.peak = last.PeakLevel;
    MoveEndToNoiseEdge(s);
}

void TAuto::MoveEndToNoiseEdge(TEventSearch& s) {
    // When the level before the end is already in the noise, the end moves to the last point
    // below the noise floor before the first point that lies less than 3 dB above it.
    const int64_t end = s.reached;
    const double before = Average(end - s.window, s.window, 1);
    if (before - NoiseFloor <= TH.NoiseMargin) {
        int64_t f = FindFirstBelow(end, NoiseFloor + 3);
        if (f < PointCount) {
            f = FindPrevBelow(f, NoiseFloor);
            s.end.dist = Dist(f);
            s.end.peak = MaxInWindow(f, Window);
            s.end.level = before;
            if (f - end < s.window) {
                s.last.EndDist = s.end.dist;
                s.last.PeakLevel = s.end.peak;
            }
        }
    }
}

} // namespace automat
