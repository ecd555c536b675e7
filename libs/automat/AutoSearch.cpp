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
                // (its end may already lie past the fall of a short reflection).
                const double mid = (before + after) / 2;
                int64_t top = i + 2 * n + g - 1;
                if (Rules.RiseFromTop) MaxInWindow(j, n - 1, &top);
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

int64_t TAuto::RecoveryEnd(int64_t pos, int64_t limit, double slope) const {
    // A loss moves over one pulse; a reflection rises to its top within the pulse (and holds it
    // while the receiver is overloaded), then the receiver falls back to the backscatter. Where
    // it has, the trace over a short stretch falls no faster than fibre within the noise of
    // its means; a receiver that dipped below the backscatter still rises back.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    limit = std::min<int64_t>(limit, int64_t(PointCount) - 1);
    int64_t top = pos;
    const double peak = MaxInWindow(pos, PP, &top);
    int64_t held = top;
    while (held + 1 < limit && Level(held + 1) >= peak - 0.01) ++held;
    const int64_t q = SettleMeanPoints(PulsePoints);
    const int64_t from = std::max(pos + PP, held + 1);
    for (int64_t i = from; i + 2 * q < limit; ++i)
        if (Settled(i, slope)) return i;
    return limit; // not seen to settle before limit
}

bool TAuto::Settled(int64_t i, double slope) const {
    const int64_t q = SettleMeanPoints(PulsePoints);
    const double a1 = Average(i, q, 0), a2 = Average(i + q, q, 0);
    const double fibre = 2 * std::max(slope, 0.0) * double(q);
    const double noise = 2 * NoiseAtLevel(a2 - NoiseFloor, double(q));
    return a1 - a2 <= fibre + noise && a2 - a1 <= noise;
}

bool TAuto::HoldsEvent(int64_t a, int64_t b, double slope) const {
    const int64_t q = SettleMeanPoints(PulsePoints);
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

int64_t TAuto::SettledStart(int64_t pos, int64_t start, double slope) const {
    const int64_t r = RecoveryEnd(pos, start, slope);
    return r < start && HoldsEvent(r, start + PulsePoints, slope) ? r : start;
}

int64_t TAuto::ResolvedStart(int64_t pos, int64_t start, double slope) const {
    if (Rules.SettledRestart) start = SettledStart(pos, start, slope);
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

void TAuto::SearchEvents(TAutoSection& last, int64_t start) {
    const double floor = NoiseFloor + TH.NoiseMargin;
    const int64_t PP = PulsePoints;

    // Set-up: the spacing where the trace first falls to the end level, the largest fall per
    // point a fibre may show, the typical fall of fibre per point.
    EndLevel = NoiseFloor + TH.THEnd;
    const int64_t e0 = FindFirstBelowAverage(start, NoiseFloor + TH.THEnd, 1);
    const int64_t ed = std::clamp<int64_t>(e0, 1, std::max<int64_t>(int64_t(PointCount) - 1, 1));
    const double dt = Time(ed) - Time(ed - 1);
    const double dd = Dist(ed) - Dist(ed - 1);
    const double lim = std::min(dt * StartSlope / 8, MaxSlope * dd);
    const double att = FiberAtt * dd;
    int64_t nEnd = lim > 0 ? TruncIndex(TH.THEnd / lim) : 0;

    int64_t w = Window;
    double A = Average(start, Window, 0);
    int64_t pos = start;
    const double B = Average(start + Window, Window, 0);
    double slope = (A - B) / double(Window);
    if (slope < 0.8 * att || slope > 1.5 * att) slope = att;
    last.StartDist = Dist(start);

    EndInNoise = false;
    EndReflection = -1;
    EndBehindNoise = false;
    int64_t e = e0;
    double step = 0;
    if (B > floor) {
        for (;;) {
            double C = Average(pos - w, w, 0);
            if (C < floor) break;
            w = NoiseWindow(C - 0.5 * TH.THEnd, 0.5 * TH.THEnd, Window, TH.MaxPoints);
            double thr = NoiseAtLevel(C - NoiseFloor, double(w)) + TH.Event;

            // The next step that stands out of the noise.
            e = FindStep(TH.THEnd, thr, pos, PointCount, w, PP, WideWindow, slope, step);
            if (e - start < 3 * w) e = FindStep(TH.THEnd, thr, pos, PointCount, w / 3 + 1, PP, WideWindow, slope, step);

            // Refinement with the noise and slope of the fibre just before the step.
            const int64_t k = std::max(e - 2 * w, pos);
            for (int pass = 0; pass < kMaxRefinePasses; ++pass) {
                C = Average(e - w, w, 1);
                if (C < floor) break;
                const double nz = NoiseAtLevel(C - floor - double(PP) * slope, 4);
                double noise = 0, fitted = 0;
                FitNoise(k, e, noise, fitted);
                if (pos + w < k) {
                    double noise2 = 0, fitted2 = 0;
                    FitNoise(k - w, e, noise2, fitted2);
                    if (fitted2 < fitted || noise2 < noise) {
                        noise = noise2;
                        fitted = fitted2;
                    }
                }
                slope = fitted;
                thr = noise + nz;
                int64_t next = FindLevelStep(View(), k, PointCount, w, thr, TH.THEnd, floor, slope, &step);
                if (step > 0) next = FindLevelStep(View(), k, PointCount, w, thr, thr, floor, slope, &step);
                const bool forward = next > e;
                e = next;
                if (!forward) break;
            }

            // Where the event begins, the level before it and the fibre's slope.
            const double pe = Dist(e);
            const int64_t prevPos = pos;
            pos = WalkBackToRiseStart(View(), e, pos, thr);
            slope = std::max(slope, 0.2 * dd);
            const double A2 = Average(pos - w, w, 1) - double(w / 2) * slope;
            EndLevel = A2;
            const double span = pe - double(start + Window / 2) * dd;
            if (span > 0) slope = std::min(slope, ((A - A2) / span) * dd);
            slope = std::max(slope, 0.2 * dd);
            nEnd = TruncIndex(TH.THEnd / (10 * slope));
            A = A2;

            // Where the backscatter has fallen by the end threshold.
            if (A - TH.Event < floor) {
                // The level before the step is already within the noise margin: the step is
                // the noise's, and the fibre ends where its backscatter meets the noise.
                if (Rules.EndWhereNoiseMeets) {
                    const int64_t meets = FindFirstBelowAverage(prevPos, floor, w);
                    if (meets < e) {
                        e = std::max(meets, prevPos);
                        EndInNoise = true;
                    }
                    // A reflection that stands clear of the noise further on is the fibre's
                    // end: the fibre goes on up to it, too faint to see.
                    if (EndInNoise) {
                        EndReflection = ClearReflectionBehind(e);
                        EndMetDist = Dist(e);
                    }
                }
                break;
            }
            const int64_t w2 = NoiseWindow(A - TH.THEnd, 0.5 * TH.THEnd, w, TH.MaxPoints);
            e = FindFirstBelowAverage(e, A - TH.THEnd, w2, floor);
            if (e == pos) break;

            C = std::min(Average(e, w2, 0), Average(e - w, w, 1));
            const int64_t j1 = FindPrevBelow(e, A);
            const int64_t j2 = FindFirstBelowAverage(pos + PP, A, 1);
            SetPeak(pos, j2 - pos + w2 / 2, last);
            bool big = FrontPeak - 3 <= last.PeakLevel;

            int64_t next = pos;
            // The trace stays between A and A - THEnd for long after the event: a second event
            // close behind it, or the receiver recovering from a strong reflection at the fibre
            // end. Only a reflection that stands far above the backscatter (nearly as high as the
            // front one, or 15 dB above it, as the end decision below counts it) leaves a tail
            // that holds the trace up that long; such a tail goes on to the end decision.
            const bool longStay = double(j1 - j2) > 2.0 * double(w) * (double(big) + 1) + double(PP);
            const bool strong = big || last.PeakLevel - A > 15.0;
            const bool tail = Rules.RecoveryTail && longStay && strong && IsRecoveryTail(j2, j1, slope);
            if (longStay && !tail) {
                // Two events close together.
                if (-step <= 3 * thr) {
                    next = j2;
                } else {
                    last.EndDist = Dist(pos);
                    AppendSection(last);
                    TAutoSection front;
                    int64_t e2 = FindFrontEnd(pos, PointCount, StartSlope * dt, front);
                    if (front.StartDist >= 0)
                        AppendSection(front);
                    else
                        e2 = ResolvedStart(pos, e2, slope);
                    if (Rules.PlausibleValues && front.StartDist < 0 && step < 0) {
                        // Fibre behind a reflection does not stand above the fibre before it: a
                        // start still on a top the receiver held longer than the pulse moves to
                        // where the trace has fallen back to the backscatter.
                        const double noise = 3 * NoiseAtLevel(A - NoiseFloor, 2);
                        if (Average(e2, 2, 0) > A + 0.5 + noise && MinInWindow(e2, 2 * PP) < A - noise)
                            e2 = RecoveryEnd(e2, std::min<int64_t>(e2 + 4 * PP, int64_t(PointCount) - 1), slope);
                    }
                    last.StartDist = Dist(e2);
                    next = e2;
                }
            } else {
                const double ref = std::max(C, floor);
                big = big || last.PeakLevel - ref > 15.0;
                const int64_t nA = TruncIndex((last.PeakLevel - ref) * 2 / 3 * SlopeSpan / dt + 1);
                int64_t m = big ? nEnd + PP : 3 * nA;
                const int64_t nB = TruncIndex((last.PeakLevel - A) * 2 / 3 * SlopeSpan / dt + 1);
                m += nB;
                if (!big && !tail) {
                    const int64_t d = FindDip(pos, j1, Window, 0.5f);
                    if (d != 0) {
                        // The trace dips between two reflections: a short section at the dip.
                        last.EndDist = Dist(pos);
                        AppendSection(last);
                        TAutoSection dip;
                        dip.StartDist = Dist(d - 1);
                        dip.EndDist = Dist(d);
                        dip.Loss = 0;
                        SetPeak(d, Window, dip);
                        AppendSection(dip);
                        last.StartDist = Dist(e);
                        pos = e;
                    }
                }
                const int64_t half = last.PeakLevel - A > 2 * thr || m >= PP ? PP / 2 : PP / 10;
                if (!tail && m + PP + half + nB < e - pos) {
                    // The backscatter resumes well before e: a reflection with its own front end.
                    TAutoSection unused;
                    e = FindFrontEnd(pos, PointCount, StartSlope * dt, unused);
                    e = ResolvedStart(pos, e, slope);
                    if (-step > 3 * thr) {
                        last.EndDist = Dist(pos);
                        last.StartLevel = Level(start);
                        AppendSection(last);
                        last.StartDist = Dist(e);
                    }
                    next = e;
                } else {
                    C = std::min(Average(e, w2, 1), Average(e + w2, w2, 1));
                    // The fall to e ends the fibre at this event only when the trace does not
                    // settle into fibre between them. Back to fibre above the end level once the
                    // event has passed, it goes on to further events that together fall further.
                    int64_t settled = e;
                    if (Rules.SettledEnd && !tail && (A - C >= TH.THEnd || C < floor || big)) {
                        const int64_t r = RecoveryEnd(pos, e, slope);
                        const double after = Average(r, PP, 1);
                        if (r + PP < e && after > A - TH.THEnd && after > floor + TH.THEnd) settled = r;
                    }
                    // A fibre end is where the backscatter ends: a fall behind which the trace
                    // goes on as fibre clear of the noise is an event (a reflection whose top the
                    // receiver held longer than the pulse, a connector taken for the end); what
                    // it loses is judged with the sections on either side.
                    bool goesOn = settled < e;
                    if (!goesOn && Rules.PlausibleValues && !tail) {
                        const int64_t r = BackscatterBehind(pos, e, slope);
                        if (r > pos) {
                            settled = r;
                            goesOn = true;
                        }
                    }
                    if (goesOn) {
                        last.EndDist = Dist(pos);
                        last.StartLevel = Level(start);
                        AppendSection(last);
                        last.StartDist = Dist(settled);
                        next = settled;
                    } else if (A - C >= TH.THEnd || C < floor || big) {
                        // The fibre end.
                        if (step >= 0) {
                            e = WalkBackSteep(j1, pos - PP, slope);
                            if (NoiseFloor < A && !big) {
                                const int64_t f = FindFirstBelow(j1, View().MinLevel());
                                int64_t sp = j1;
                                FindSteepestSlope(View(), j1, f, 1, &sp);
                                const int64_t np = TruncIndex(
                                    std::ceil(View().PulseTimeAt(0) / View().SampleTime(0) + 0.99));
                                e = std::min(e, sp - np);
                            }
                            if (step > 0) e = pos;
                            // The end lies at the last point of fibre: points that still lie on
                            // the fibre's line within the noise of single points belong to it.
                            if (Rules.EndOnLastFibrePoint) {
                                const double tol = std::min(thr, 3 * NoiseAtLevel(A - NoiseFloor, 1) + 0.005);
                                while (e + 1 < int64_t(PointCount) &&
                                       std::fabs(Level(e + 1) - (A - double(e + 1 - pos) * slope)) <= tol)
                                    ++e;
                            }
                        } else {
                            e = last.PeakLevel - A <= thr ? pos : FindFirstBelow(pos, (A + last.PeakLevel) / 2);
                            e = WalkBackToRiseStart(View(), e, pos - 2, thr);
                            if (Level(e + 1) <= A - double(pos - e - 1) * slope) ++e;
                        }
                        break;
                    }
                    next = e;
                }
            }
            // Every pass moves on; a position that does not is the end of what can be searched.
            if (next <= prevPos || next >= PointCount) {
                e = std::min<int64_t>(std::max(next, pos), int64_t(PointCount) - 1);
                break;
            }
            pos = next;
        }
    }

    // The last section, from its start to the fibre end.
    last.StartLevel = Level(start);
    last.EndDist = Dist(e);
    FitSectionLine(last);
    EndSlope = last.Slope();
    last.Loss = last.EndLevel - Average(int64_t(PointCount) - w, w, 1);
    LowerMaxSlope(EndSlope);
    SearchStart = Dist(start);
    FiberEnd = Dist(e);
    SetPeak(e, WideWindow, last);
    EndPeak = last.PeakLevel;

    // When the level before e is already in the noise, the end moves to the last point below
    // the noise floor before the first point that lies less than 3 dB above it.
    const double before = Average(e - w, w, 1);
    if (before - NoiseFloor <= TH.NoiseMargin) {
        int64_t f = FindFirstBelow(e, NoiseFloor + 3);
        if (f < PointCount) {
            f = FindPrevBelow(f, NoiseFloor);
            FiberEnd = Dist(f);
            EndPeak = MaxInWindow(f, Window);
            EndLevel = before;
            if (f - e < w) {
                last.EndDist = FiberEnd;
                last.PeakLevel = EndPeak;
            }
        }
    }
}

} // namespace automat
