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

// The points of the short means that tell whether the trace has settled into fibre after an
// event: a quarter of the pulse, at least 3.
int64_t SettleMeanPoints(int32_t pulsePoints) { return std::max<int64_t>(3, pulsePoints / 4); }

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
                if (Rules.RiseFromTop && after > before) MaxInWindow(j, n - 1, &top);
                int64_t k = FindPrevBelow(top, mid);
                k = WalkBackToRiseStart(View(), k, start, NoiseAtLevel(after - NoiseFloor, 1));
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
    while (end < limit && Level(end) - Level(end + 1) > 3 * pointNoise + fibrePerPoint) ++end;
    return end;
}

int64_t TAuto::RecoveryEnd(int64_t pos, int64_t limit, double slope, int64_t meanPoints) const {
    // A loss moves over one pulse; a reflection rises to its top within the pulse (and holds it
    // while the receiver is overloaded), then the receiver falls back to the backscatter. Where
    // it has, the trace over a short stretch falls no faster than fibre within the noise of
    // its means; a receiver that dipped below the backscatter still rises back.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    limit = std::min<int64_t>(limit, int64_t(PointCount) - 1);
    int64_t top = pos;
    const double peak = MaxInWindow(pos, PP, &top);
    // The top held: the trace stays within 0.01 dB of its highest point so far (a rise that
    // goes on past the pulse, a gain's through the receiver, lifts that point with it).
    int64_t held = top;
    double crest = peak;
    while (held + 1 < limit && Level(held + 1) >= crest - 0.01) {
        ++held;
        crest = std::max(crest, Level(held));
    }
    const int64_t q = meanPoints > 0 ? meanPoints : SettleMeanPoints(PulsePoints);
    const int64_t from = std::max(pos + PP, held + 1);
    for (int64_t i = from; i + 2 * q < limit; ++i)
        if (Settled(i, slope, q)) return i;
    return limit; // not seen to settle before limit
}

bool TAuto::Settled(int64_t i, double slope, int64_t meanPoints) const {
    const int64_t q = meanPoints > 0 ? meanPoints : SettleMeanPoints(PulsePoints);
    const double a1 = Average(i, q, 0), a2 = Average(i + q, q, 0);
    const double fibre = 2 * std::max(slope, 0.0) * double(q);
    const double noise = 2 * NoiseAtLevel(a2 - NoiseFloor, double(q));
    return a1 - a2 <= fibre + noise && a2 - a1 <= noise;
}

bool TAuto::HoldsEvent(int64_t a, int64_t b, double slope) const {
    const int64_t q = SettleMeanPoints(PulsePoints);
    // A stretch shorter than the two means reaches on to hold them: an event whose ramp begins
    // at its end is measured on the points past it.
    b = std::min<int64_t>(std::max(b, a + 2 * q), int64_t(PointCount));
    if (b - a < 2 * q) return false;
    const double first = Average(a, q, 0), last = Average(b - q, q, 0);
    const double noise = 3 * NoiseAtLevel(last - NoiseFloor, double(q));
    const double fall = first - last - std::max(slope, 0.0) * double(b - a - q);
    if (fall > 0.5 * TH.THLoss + noise) return true;
    // A reflection: a peak of its own over the fibre at a (the end of the stretch may lie on it).
    int64_t top = a;
    const double peak = MaxInWindow(a + q, b - a - q, &top);
    return peak - first > 2 * noise + NoiseAtLevel(peak - NoiseFloor, 1);
}

int64_t TAuto::SettledStart(int64_t pos, int64_t start, double slope, int64_t meanPoints) const {
    const int64_t r = RecoveryEnd(pos, start, slope, meanPoints);
    return r < start && HoldsEvent(r, start + PulsePoints, slope) ? r : start;
}

int64_t TAuto::SettledStartBetweenPoints(int64_t pos, int64_t start, double slope) const {
    // A pulse no longer than the two settle means leaves as few as two or three points of fibre
    // between its reflection and an event close behind it, too few for those means: there the
    // trace has settled where one point follows the next like fibre.
    if (PulsePoints > 2 * SettleMeanPoints(PulsePoints)) return start;
    return SettledStart(pos, start, slope, 1);
}

int64_t TAuto::ResolvedStart(int64_t pos, int64_t start, double slope) const {
    const int64_t resolved = StartNearEvent(pos, start, slope);
    return Rules.HeldTopBehind ? StartPastHeldTopFall(resolved, slope) : resolved;
}

int64_t TAuto::StartPastHeldTopFall(int64_t start, double slope) const {
    // A reflection's top that the receiver held longer than the pulse ends in the receiver's
    // fall: most of the drop within an eighth of the pulse, where a loss lowers the trace
    // evenly across the whole pulse as the pulse slides over it. A start before that fall lies
    // on the top, which is no fibre, and the fall is no event of its own (a fall without a
    // peak): the section starts where the trace has settled behind it.
    const int64_t PP = PulsePoints;
    const int64_t n = PP / 8;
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
    if (fastest < 0.6 * whole) return start;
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

int64_t TAuto::StartNearEvent(int64_t pos, int64_t start, double slope) const {
    if (Rules.SettledRestart) {
        const int64_t usual = start;
        start = SettledStart(pos, start, slope);
        if (start == usual) start = SettledStartBetweenPoints(pos, start, slope);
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

int64_t TAuto::FibreStretch() const {
    const int64_t metres300 = PointOf(Dist(0) + 0.3) - PointOf(Dist(0));
    return std::max<int64_t>({3 * std::max<int64_t>(PulsePoints, 1), 12, metres300});
}

int64_t TAuto::BackscatterBehind(int64_t pos, int64_t e, double slope) const {
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const int64_t n = FibreStretch();
    const int64_t last = int64_t(PointCount) - 1;
    const int64_t r = RecoveryEnd(pos, std::min(std::max(e, pos) + 2 * PP + n, last), slope);
    if (r + n > last) return -1;
    double rms = 0, ya = 0, yb = 0;
    if (!FitSectionRms(View(), r, r + n, &rms, &ya, &yb)) return -1;
    const double floor = NoiseFloor + TH.NoiseMargin;
    if (yb < floor + TH.THEnd) return -1;
    // Fibre falls at its attenuation: no faster than twice the fibre before the event, and it
    // does not rise, beyond what the noise of a mean over the stretch hides.
    const double fibre = 2 * std::max(slope, FiberAtt * (Dist(1) - Dist(0))) * double(n);
    const double noise = 3 * NoiseAtLevel(yb - NoiseFloor, double(n) / 2);
    if (ya - yb > fibre + noise || yb - ya > noise) return -1;
    // Straight: its points scatter about the line no more than the noise of single points.
    if (rms > 2 * NoiseAtLevel(yb - NoiseFloor, 1) + 0.005) return -1;
    return r;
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

void TAuto::MoveEndToReflection() {
    if (EndReflection < 0 || Items.GetCount() == 0) return;
    TAutoSection& last = *Items.GetItem(Items.GetCount() - 1);
    // Pruning that ended the fibre at an event before leaves it there.
    if (last.EndDist < EndMetDist || PointOf(last.EndDist) >= EndReflection) return;
    // The fibre's line, read where it stands clear of the noise, goes on to the reflection.
    const double slope = last.Slope();
    EndLineDist = last.EndDist;
    EndBehindNoise = true;
    last.EndDist = Dist(EndReflection);
    last.EndLevel = last.StartLevel - slope * last.Length();
    FiberEnd = last.EndDist;
    SetPeak(EndReflection, WideWindow, last);
    EndPeak = last.PeakLevel;
}

// The running values of the event search: set at its start, then moved on by every pass, each
// of which handles one event.
struct TAuto::TEventSearch {
    explicit TEventSearch(TAutoSection& section) : last(section) {}
    // The section the search follows, from the event before it; the last one (up to the fibre end)
    // when the search ends.
    TAutoSection& last;
    int64_t start = 0;    // point where the search started
    double floor = 0;     // dB: a mean below it lies in the noise (NoiseFloor + NoiseMargin)
    double pointTime = 0; // time units from one point to the next where the trace first reaches the end level
    double pointKm = 0;   // km from one point to the next there
    // Point: where the pass searches from; once its event is placed, where the event begins.
    int64_t pos = 0;
    int64_t window = 0;     // points of the means, as many as the noise at the level asks for
    double levelBefore = 0; // dB: the fibre's level just before the event
    double slope = 0;       // dB per point: the fall of the fibre before the event
    // Points over which the steepest fall of fibre loses the end threshold (first MaxSlope and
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

void TAuto::SearchEvents(TAutoSection& last, int64_t start) {
    TEventSearch s(last);
    bool searching = StartEventSearch(s, start);
    while (searching) searching = SearchPass(s);
    FinishEventSearch(s);
}

bool TAuto::StartEventSearch(TEventSearch& s, int64_t start) {
    s.start = start;
    s.floor = NoiseFloor + TH.NoiseMargin;
    // The spacing where the trace first falls to the end level, the largest fall per point a
    // fibre may show, the typical fall of fibre per point.
    EndLevel = NoiseFloor + TH.THEnd;
    const int64_t firstAtEndLevel = FindFirstBelowAverage(start, NoiseFloor + TH.THEnd, 1);
    const int64_t spacingAt = std::clamp<int64_t>(firstAtEndLevel, 1, std::max<int64_t>(int64_t(PointCount) - 1, 1));
    s.pointTime = Time(spacingAt) - Time(spacingAt - 1);
    s.pointKm = Dist(spacingAt) - Dist(spacingAt - 1);
    const double steepestFibre = std::min(s.pointTime * StartSlope / 8, MaxSlope * s.pointKm);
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

    EndInNoise = false;
    EndReflection = -1;
    EndBehindNoise = false;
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
    const bool strong = fall.nearFront || s.last.PeakLevel - s.levelBefore > 15.0;
    const bool tail = Rules.RecoveryTail && longStay && strong &&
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
        const bool forward = next > s.reached;
        s.reached = next;
        if (!forward) break;
    }
}

void TAuto::PlaceEventStart(TEventSearch& s) {
    // Where the event begins, the level before it and the fibre's slope.
    const double stepKm = Dist(s.reached);
    s.pos = WalkBackToRiseStart(View(), s.reached, s.pos, s.threshold);
    s.slope = std::max(s.slope, 0.2 * s.pointKm);
    const double level = Average(s.pos - s.window, s.window, 1) - double(s.window / 2) * s.slope;
    EndLevel = level;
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
        EndInNoise = true;
    }
    // A reflection that stands clear of the noise further on is the fibre's end: the fibre goes
    // on up to it, too faint to see.
    if (EndInNoise) {
        EndReflection = ClearReflectionBehind(s.reached);
        EndMetDist = Dist(s.reached);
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
    fall.nearFront = FrontPeak - 3 <= s.last.PeakLevel;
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
    if (front.StartDist >= 0)
        AppendSection(front);
    else
        restart = ResolvedStart(s.pos, restart, s.slope);
    if (Rules.PlausibleValues && front.StartDist < 0 && s.step < 0)
        restart = FallenFromHeldTop(restart, s.levelBefore, s.slope);
    s.last.StartDist = Dist(restart);
    return restart;
}

int64_t TAuto::FallenFromHeldTop(int64_t start, double levelBefore, double slope) const {
    // Fibre behind a reflection does not stand above the fibre before it: a start still on a top
    // the receiver held longer than the pulse moves to where the trace has fallen back to the
    // backscatter.
    const int64_t PP = PulsePoints;
    const double noise = 3 * NoiseAtLevel(levelBefore - NoiseFloor, 2);
    if (Average(start, 2, 0) > levelBefore + 0.5 + noise && MinInWindow(start, 2 * PP) < levelBefore - noise)
        return RecoveryEnd(start, std::min<int64_t>(start + 4 * PP, int64_t(PointCount) - 1), slope);
    return start;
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
    if (Rules.SettledEnd && !tail && endFall) settled = SettledBeforeFall(s);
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
    if (Rules.EndOnLastFibrePoint) MoveEndToLastFibrePoint(s);
}

void TAuto::MoveEndToLastFibrePoint(TEventSearch& s) const {
    // The end lies at the last point of fibre: points that still lie on the fibre's line within
    // the noise of single points belong to it.
    const double tol = std::min(s.threshold, 3 * NoiseAtLevel(s.levelBefore - NoiseFloor, 1) + 0.005);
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
    EndSlope = last.Slope();
    last.Loss = last.EndLevel - Average(int64_t(PointCount) - s.window, s.window, 1);
    LowerMaxSlope(EndSlope);
    SearchStart = Dist(s.start);
    FiberEnd = Dist(end);
    SetPeak(end, WideWindow, last);
    EndPeak = last.PeakLevel;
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
            FiberEnd = Dist(f);
            EndPeak = MaxInWindow(f, Window);
            EndLevel = before;
            if (f - end < s.window) {
                s.last.EndDist = FiberEnd;
                s.last.PeakLevel = EndPeak;
            }
        }
    }
}

} // namespace automat
