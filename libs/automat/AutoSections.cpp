// The work on the sections that the event search found: a second look inside every section for
// a weaker event hidden in it, the loss of each event from the lines of the sections on either
// side, and the pruning that merges sections across events below the thresholds, cuts the list
// at the fibre end and drops a last section that cannot be fibre.
#include <algorithm>
#include <cmath>
#include <vector>

#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "libs/automat/LevelStep.h"
#include "libs/automat/TraceMath.h"

namespace automat {

namespace {

// The centred sums of one side of a step: the means of x (points) and y (levels), and the sums
// of squares and products about them.
struct TSideSums {
    double mx = 0, my = 0, sxx = 0, sxy = 0, syy = 0;
};

// Two lines of one slope through the side before a step (P1) and the side after it (P2): the
// step between them and the sum of squares of the points about them.
struct TTwoLines {
    double step = 0, rss = 0;
};
TTwoLines OneSlopeLines(const TSideSums& P1, const TSideSums& P2) {
    const double beta = (P1.sxy + P2.sxy) / (P1.sxx + P2.sxx);
    return {P1.my - P2.my + beta * (P2.mx - P1.mx), P1.syy + P2.syy - beta * (P1.sxy + P2.sxy)};
}

// Running sums of y, x y and y y over the points [0, v) of a stretch (x the point in it, y its
// level about the level at its start).
struct TPrefixSums {
    double y = 0, xy = 0, yy = 0;
    void Add(size_t x, double v) {
        y += v;
        xy += double(x) * v;
        yy += v * v;
    }
};

// The centred sums over [u, v) from the running sums below u (lo) and below v (hi).
inline TSideSums CentredSums(size_t u, size_t v, const TPrefixSums& lo, const TPrefixSums& hi) {
    const double m = double(v - u);
    const double sx = (double(v) * double(v - 1) - double(u) * double(u - 1)) / 2;
    const double sxx = (double(v - 1) * double(v) * double(2 * v - 1) -
                        (u > 0 ? double(u - 1) * double(u) * double(2 * u - 1) : 0.0)) /
                       6;
    const double sy = hi.y - lo.y;
    return TSideSums{sx / m, sy / m, sxx - sx * sx / m, (hi.xy - lo.xy) - sx * sy / m, (hi.yy - lo.yy) - sy * sy / m};
}

// Whether the fibre before a step of the two-line look at point best of the stretch of n points
// from a (the fibre behind it a gap further on; all, the stretch's sums), shorter than a side of
// that look, falls no faster than the fibre behind the step, beyond what its line can tell: the
// receiver's tail after the reflection before falls faster (rule TwoLines).
bool ShortFibreFallsAsFibre(const TAutoTrace& t, int64_t a, size_t n, size_t best, size_t gap, const TPrefixSums& all) {
    const double base = t.Level(a);
    auto y = [&](size_t x) { return t.Level(a + int64_t(x)) - base; };
    TPrefixSums below, behind;
    for (size_t x = 0; x < best + gap; ++x) {
        if (x < best) below.Add(x, y(x));
        behind.Add(x, y(x));
    }
    const TPrefixSums none;
    const TSideSums L = CentredSums(0, best, none, below), R = CentredSums(best + gap, n, behind, all);
    const double sl = L.sxy / L.sxx, sr = R.sxy / R.sxx; // level per point, falling below 0
    const double spread = std::sqrt(std::max(L.syy - sl * L.sxy, 0.0) / double(best - 2) / L.sxx);
    return !(sr - sl > spread);
}

// The best fit of the points lo0 .. b with a line and, below it from a start p in [first, last]
// on (last: b - ramp unless given), a fall that grows evenly over one pulse (P points) to a loss:
// its start (-1 when none fits), the sum of squares about it, the loss and the loss's deviation.
// offset: where between p and the next point the fall begins (0 to 1, a fraction of a point).
struct TRampFit {
    int64_t p = -1;
    long double rss = 0, loss = 0, se = 0;
};
TRampFit FitRampBeforeEnd(const TAutoTrace& t, int64_t lo0, int64_t first, int64_t b, double P, int64_t ramp,
                          int64_t last = -1, double offset = 0) {
    // Running sums over the points from lo0 to b of u, u u, y, u y and y y, u := k - b and
    // y := L(k) - L(b): every sum the fit needs over any run of points. The sums of u and u u
    // are whole numbers, exact in double.
    const auto count = size_t(b - lo0 + 1);
    std::vector<double> su(count + 1), suu(count + 1), sy(count + 1), suy(count + 1), syy(count + 1);
    const double base = t.Level(b);
    for (size_t j = 0; j < count; ++j) {
        const double u = double(lo0 + int64_t(j) - b), y = t.Level(lo0 + int64_t(j)) - base;
        su[j + 1] = su[j] + u;
        suu[j + 1] = suu[j] + u * u;
        sy[j + 1] = sy[j] + y;
        suy[j + 1] = suy[j] + u * y;
        syy[j + 1] = syy[j] + y * y;
    }
    struct TRun {
        long double n = 0, u = 0, uu = 0, y = 0, uy = 0, yy = 0;
    };
    auto run = [&](int64_t i, int64_t j) { // the points i to j
        TRun r;
        if (j < i) return r;
        const auto x = size_t(i - lo0), z = size_t(j - lo0 + 1);
        r.n = (long double)(j - i + 1);
        r.u = (long double)su[z] - su[x];
        r.uu = (long double)suu[z] - suu[x];
        r.y = (long double)sy[z] - sy[x];
        r.uy = (long double)suy[z] - suy[x];
        r.yy = (long double)syy[z] - syy[x];
        return r;
    };
    auto det3 = [](const long double M[3][3]) {
        return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
               M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
    };
    TRampFit best;
    // Every start is fitted over the same points, so that their scatters compare.
    const TRun all = run(lo0, b);
    if (last < 0) last = b - ramp;
    for (int64_t p = first; p <= last; ++p) {
        // level = c + beta u - loss r, r rising from 0 at p + offset evenly to 1 a pulse later.
        const int64_t q = std::min(b, p + int64_t(std::floor(P + offset)));
        const TRun fall = run(p + 1, q), after = run(q + 1, b);
        const long double up = (long double)(p - b) + offset, iP = 1.0L / (long double)P;
        // The sums with r: over the fall r = (u - up) / P, after it r = 1.
        const long double sr = (fall.u - up * fall.n) * iP + after.n;
        const long double sur = (fall.uu - up * fall.u) * iP + after.u;
        const long double srr = (fall.uu - 2 * up * fall.u + up * up * fall.n) * iP * iP + after.n;
        const long double sry = (fall.uy - up * fall.y) * iP + after.y;
        const long double S[3][3] = {{all.n, all.u, -sr}, {all.u, all.uu, -sur}, {-sr, -sur, srr}};
        const long double T[3] = {all.y, all.uy, -sry};
        const long double d = det3(S);
        if (!(std::fabs(d) > 0)) continue;
        long double coef[3];
        for (int c = 0; c < 3; ++c) {
            long double M[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) M[i][j] = j == c ? T[i] : S[i][j];
            coef[c] = det3(M) / d;
        }
        const long double rss = std::max(all.yy - coef[0] * T[0] - coef[1] * T[1] - coef[2] * T[2], 0.0L);
        // The loss's deviation: the scatter about the fit times the inverse's diagonal.
        const long double inv = (S[0][0] * S[1][1] - S[0][1] * S[1][0]) / d;
        const long double se = std::sqrt(std::max(rss / (all.n - 3) * inv, 0.0L));
        if (best.p < 0 || rss < best.rss) best = {p, rss, coef[2], se};
    }
    return best;
}

} // namespace

void TAuto::RecheckSections(int64_t fallEndStart) {
    int i = 0;
    while (i < Items.GetCount()) {
        TAutoSection* item = Items.GetItem(i);
        TAutoSection found = *item;
        // Each split moves the item's start on by at least one point, so the walk ends.
        TStepBehind behind;
        while (RecheckSection(found, *item, i > 0 ? Items.GetItem(i - 1) : nullptr, fallEndStart, &behind) != '_') {
            Items.Insert(new TAutoSection(found), i);
            ++i;
        }
        if (!item->FallOnly) FitSectionLine(*item);
        ++i;
    }
    if (Rules.TwoLines) LookWithTwoLines();
}

void TAuto::LookWithTwoLines() {
    // A step lower than the search's windows see, between two stretches of fibre long enough to
    // show it: a last look at every section with two lines of one slope.
    for (int j = 0; j < Items.GetCount(); ++j) {
        TAutoSection* item = Items.GetItem(j);
        TAutoSection found = *item;
        if (SplitByTwoLines(found, *item)) Items.Insert(new TAutoSection(found), j);
    }
}

int64_t TAuto::FibreSidePoints(bool with50m) const {
    const int64_t least = std::max<int64_t>({2 * int64_t(Window), 4 * std::max<int64_t>(PulsePoints, 1), 12});
    return with50m ? std::max(least, PointOf(Dist(0) + 0.05) - PointOf(Dist(0))) : least;
}

TAuto::TOneSlopeSplit TAuto::BestOneSlopeSplit(int64_t a, int64_t b, int64_t lside, int64_t side, int64_t gap) const {
    // Sums of y, x y and y y (x = k - a, y the level about the level at a) over [0, v), kept
    // running for the end of the first side and the start of the second, and over the stretch.
    TOneSlopeSplit split;
    if (b - a < lside + side + gap) return split;
    const auto n = size_t(b - a);
    const double base = Level(a);
    auto y = [&](size_t x) { return Level(a + int64_t(x)) - base; };
    TPrefixSums all, left, right;
    for (size_t x = 0; x < n; ++x) all.Add(x, y(x));
    size_t best = 0;
    const TPrefixSums none;
    size_t l = 0, r = 0; // left holds [0, l), right [0, r)
    for (size_t p = size_t(lside); p + size_t(gap + side) <= n; ++p) {
        for (; l < p; ++l) left.Add(l, y(l));
        for (; r < p + size_t(gap); ++r) right.Add(r, y(r));
        const TTwoLines lines = OneSlopeLines(CentredSums(0, p, none, left),
                                              CentredSums(p + size_t(gap), n, right, all));
        if (lines.step <= 0) continue;
        if (split.Rss < 0 || lines.rss < split.Rss) {
            split.Rss = lines.rss;
            split.Step = lines.step;
            best = p;
        }
    }
    // A best split at either end of the stretch the sides allow is a step beyond it (an event
    // closer to the stretch's end than a side, the tail of the one before): none here.
    if (split.Rss < 0 || best == size_t(lside) || best + size_t(gap + side) == n) return TOneSlopeSplit();
    split.At = int64_t(best);
    return split;
}

bool TAuto::SplitByTwoLines(TAutoSection& found, TAutoSection& s) const {
    const int64_t a = PointOf(s.StartDist), b = PointOf(s.EndDist);
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    // The step's fall takes a pulse; each side is fibre over two windows and 50 m at least (a
    // shorter stretch may still be the tail of the event before it).
    const int64_t gap = PP + 1;
    const int64_t side = FibreSidePoints();
    // The fibre before the step may be shorter, down to two windows, where it shows itself as
    // fibre (below): an event close behind the one that starts the section.
    const int64_t lside = Rules.TwoLines ? FibreSidePoints(false) : side;
    if (b - a < lside + side + gap) return false;
    if (Average(b - Window, Window, 0) - NoiseFloor < TH.NoiseMargin + TH.THEnd) return false;
    const TOneSlopeSplit split = BestOneSlopeSplit(a, b, lside, side, gap);
    if (split.At < 0) return false;
    const auto n = size_t(b - a), best = size_t(split.At);
    if (!TwoLineStepStandsOut(split.Step, split.Rss, int64_t(n) - gap, a + split.At, side, gap)) return false;
    if (Rules.TwoLines && best < size_t(side)) {
        TPrefixSums all;
        for (size_t x = 0; x < n; ++x) all.Add(x, Level(a + int64_t(x)) - Level(a));
        if (!ShortFibreFallsAsFibre(View(), a, n, best, size_t(gap), all)) return false;
    }
    const int64_t pos = a + split.At - 1;
    found = EventSection(s, pos, split.Step, true);
    s.StartDist = Dist(pos + 1 + gap);
    FitSectionLine(s);
    return true;
}

bool TAuto::TwoLineStepStandsOut(double step, double rss, int64_t points, int64_t at, int64_t side, int64_t gap) const {
    // Out of the band of the points' noise about the lines (two deviations either side) twice,
    // and clear of the fibre's own variation around the step: above the threshold by two of its
    // deviations.
    const double rms = std::sqrt(std::max(rss, 0.0) / double(points - 3));
    if (step < TH.THLoss || step < 2 * rms) return false;
    return !(step < WanderBand(kTwoLineClearOfWander, at, side, gap));
}

double TAuto::WanderBand(const TClearOfWander& use, int64_t at, int64_t m, int64_t gap, int64_t from, int64_t to,
                         double* usualFall) const {
    const int64_t reach = use.reach > 0 ? use.reach * std::max(m, gap) : 0;
    return TH.THLoss + use.times * FibreVariation(at, m, gap, reach, from, to, usualFall);
}

double TAuto::FibreVariation(int64_t at, int64_t m, int64_t gap, int64_t reach, int64_t from, int64_t to,
                             double* usualFall) const {
    // The fibre's own level wanders along it by a few hundredths of a dB, slowly: single points
    // about a section's lines show little of it, and long sides do not average it out. Means
    // over m points a gap apart differ by it (and by their noise) all along the fibre around
    // the step; their spread is what a step found there must stand clear of. Median deviations,
    // so that the events the stretch holds count as little as they can.
    const int64_t first = PointOf(Items.GetItem(0)->StartDist);
    const int64_t last = PointOf(Items.GetItem(Items.GetCount() - 1)->EndDist);
    if (reach <= 0) reach = 12 * m;
    const int64_t lo = std::max({first, from, at - reach}), hi = std::min({last, to, at + gap + reach});
    if (hi - lo < 2 * m + gap) return 0;
    std::vector<double> d;
    double before = 0, after = 0;
    for (int64_t k = 0; k < m; ++k) {
        before += Level(lo + k);
        after += Level(lo + m + gap + k);
    }
    for (int64_t p = lo + m;; ++p) {
        // before holds [p - m, p), after [p + gap, p + gap + m); both clear of the step's own.
        if (p + gap + m <= at || p - m >= at + gap) d.push_back((before - after) / double(m));
        if (p + gap + m >= hi) break;
        before += Level(p) - Level(p - m);
        after += Level(p + gap + m) - Level(p + gap);
    }
    if (d.size() < size_t(m)) return 0;
    if (usualFall) {
        std::nth_element(d.begin(), d.begin() + std::ptrdiff_t(d.size() / 2), d.end());
        *usualFall = d[d.size() / 2];
    }
    return MedianSpread(d);
}

TAutoSection TAuto::EventSection(const TAutoSection& s, int64_t pos, double loss, bool lines) const {
    TAutoSection found = s;
    found.Lines = lines;
    found.EndDist = Dist(pos);
    SetPeak(pos, Window + 2, found);
    found.Loss = loss;
    FitSectionLine(found);
    return found;
}

char TAuto::RecheckSection(TAutoSection& found, TAutoSection& s, const TAutoSection* before, int64_t fallEndStart,
                           TStepBehind* behind) {
    if (s.FallOnly) return '_';
    int64_t a = SectionSearchStart(s, before != nullptr);
    const int64_t b = PointOf(s.EndDist);
    const bool last = &s == Items.GetItem(Items.GetCount() - 1);
    // A section with an event at either end: the looks between events, and the end a gain's rise
    // moves back to its foot (EndAtFootOfRise), are its own.
    const bool betweenEvents = before != nullptr && !last;
    // The step found behind the part split off last ends this part.
    if (behind && behind->pos > a && behind->pos < b) {
        const TStepBehind step = *behind;
        *behind = {};
        found = EventSection(s, step.pos, step.step, false);
        s.StartDist = Dist(std::max(FibreStartBehind(found, step.pos, step.step), step.pos + 1));
        if (s.StartDist > s.EndDist) s.StartDist = Dist(step.pos + 1);
        return 'R';
    }
    if (behind) *behind = {};
    if (b - a < TH.MinPin) {
        // A section between two events too short for the means may still show a step of its own,
        // with its points up to the one the next event stands on: a point short of it, the fibre
        // behind a step a few points before that event is one point, too few to show its level.
        // A gain the event search found ends the section a point or two up its rise: a step
        // before those points had no level behind it (a gain a few points behind a connector
        // went into the connector's loss, and the section rising into the gain merged that one
        // away too). The section ends at the foot of the rise, where the gain begins.
        if (!Rules.CloseEvents || !betweenEvents) return '_';
        const int64_t end = EndAtFootOfRise(s, a, b);
        int64_t pos = a, fibreStart = end;
        double step = 0;
        if (!SearchShortSection(a, end, pos, step, fibreStart)) return '_';
        found = EventSection(s, pos, step, false);
        s.StartDist = Dist(fibreStart);
        return step >= 0 ? 'R' : 'N';
    }
    // A first section that starts where the trace held still behind the front reflection's fall
    // starts on no tail of it.
    const bool first = before == nullptr;
    // Its distance may read back a hair short of that point, onto the last of the fall.
    if (first && PeakPoint(s.StartDist) == fallEndStart) a = fallEndStart;
    int64_t pos = a;
    double step = 0;
    // A section that starts inside the fall of the event before it, where a second fall begins,
    // starts on no tail: that second event ends it.
    const bool onsetAtStart = Rules.CloseEvents && !first && SearchOnsetAtStart(*before, a, b, pos, step);
    // A start placed past that onset moves back to it.
    if (onsetAtStart && pos <= a) {
        a = pos - 1;
        s.StartDist = Dist(a);
    }
    // The fibre's own fall, as the section before shows it (FibreSlopeBefore). The look close
    // behind the start holds its means to it, and a rise is held against the fibre before it
    // falling so: at points of 10 m and more, or a few pulses out at a long pulse, fibre steeper
    // than the usual falls by more than the noise of the means, or lies below a line drawn at the
    // usual fall by more than a gain lifts it.
    const double fibreSlope = FibreSlopeBefore(before);
    int k = 0;
    // The start where the trace held still behind the front's fall lies on a tail after all where
    // the trace eases off from it from quarter pulse to quarter pulse, its first quarter falling as
    // an event's does: a receiver recovering slowly from the front reflection also holds still
    // from point to point over points of a fraction of a metre. The section starts past that tail.
    bool tailStandsOut = false;
    bool tailAtRampFoot = false;
    const bool easesAtFallEnd = first && a == fallEndStart &&
                                FallEasesOff(a, FibrePerPoint(a), false, &tailStandsOut) && tailStandsOut;
    if (!onsetAtStart && Rules.TailStart && (!(first && a == fallEndStart) || easesAtFallEnd)) {
        const int64_t usual = a;
        const double usualDist = s.StartDist;
        a = StartPastTail(s, a, b, easesAtFallEnd, &tailAtRampFoot);
        // A fall from the start longer than a pulse and a half is also what two steps a few points
        // apart leave, with a point of fibre or none between their ramps: where the look close
        // behind the start tells the first from the second, the section starts where it did and
        // that first step ends it.
        if (a > usual && Rules.CloseEvents && !first &&
            SearchCloseBehind(usual, b, pos, step, fibreSlope, true, true) == 1) {
            a = usual;
            s.StartDist = usualDist;
            k = 1;
        }
    }
    if (!onsetAtStart && k == 0) pos = a;
    // A step the fit behind the launch finds stands out of the points' noise already.
    // The fibre before that step begins where the fit began, past the last of the front's fall.
    // Behind an event, a start walked past the receiver's tail to the foot of a loss's ramp inside
    // it (StartPastTail) has that ramp on its first points, with no fibre before it for any look's
    // means: the third event close behind a weak connector went into the connector's loss. The
    // same fit reads that ramp (at a pulse within a point, the look between single points below).
    int64_t fitFrom = a;
    const bool rampAtTailFoot = !first && k == 0 && tailAtRampFoot && !PulseWithinAPoint();
    const bool rampFitted = ((Rules.FrontFallEnd && first) || rampAtTailFoot) &&
                            SearchBehindLaunch(fitFrom, b, pos, step, first && a == fallEndStart);
    if (rampFitted && fitFrom > a) {
        a = fitFrom;
        s.StartDist = Dist(a);
    }
    // A ramp that falls from the fit's first point at once (the front's fall or the receiver's tail
    // ended at its foot) has that point for its event: the section starts a point before it, on
    // that fall.
    if (rampFitted && pos <= a) {
        a = pos - 1;
        s.StartDist = Dist(a);
    }
    if (rampFitted || onsetAtStart) k = 1;
    // At a pulse within a point every event is a step between two neighbouring points, and events
    // a few points apart leave two or three points of fibre between them, too few for any mean:
    // close behind a start that lies close behind the event before (no receiver's tail kept it
    // away), the step is looked for between single points. The fibre behind that event begins
    // where its pulse has passed, up to a pulse before the start placed behind it (a generous
    // margin at such a pulse), and the section starts where the side before the step does.
    if (k == 0 && Rules.CloseEvents && !first && PulseWithinAPoint()) {
        const int64_t start = PeakPoint(s.StartDist), eventBefore = PeakPoint(before->EndDist);
        int64_t from = std::max(eventBefore + PulsePoints, start - PulsePoints), fibreStart = b;
        if (start - eventBefore <= PointLookReach() &&
            SearchShortSection(from, b, pos, step, fibreStart, TPointLook::BehindStart) && pos < b) {
            s.StartDist = Dist(std::min(std::max(start, from), pos));
            found = EventSection(s, pos, step, false);
            s.StartDist = Dist(fibreStart);
            return step >= 0 ? 'R' : 'N';
        }
    }
    if (k == 0 && Rules.CloseEvents) k = SearchCloseBehind(a, b, pos, step, fibreSlope, !first);
    if (k == 0) k = SearchSection(a, b, pos, step);
    // A candidate turned down ends nothing: the search goes on behind it, behind the fall of a
    // loss (a search from inside that fall, which lasts the pulse, reads its end as a rise against
    // the fall fitted before it: at long pulses an event a pulse early). A rise turned down at
    // a short pulse may be a gain that a loss a few points before it hides (the fibre before that
    // loss, which the rise is held against, lies above both): that loss comes first, and the gain
    // is looked for close behind it.
    int64_t next = b;
    for (int64_t from = a; !rampFitted && pos > from && pos < b;) {
        if (!TurnedDown(k, from, pos, step, b, fibreSlope)) break;
        int64_t before = pos;
        double beforeStep = 0;
        if (Rules.CloseEvents && k < 0 && PulsePoints <= 3 && SearchCloseBefore(from, pos, before, beforeStep)) {
            next = pos;
            pos = before;
            step = beforeStep;
            k = 1;
            break;
        }
        from = k == 0 && step > 0 ? std::min(pos + std::max<int64_t>(PulsePoints, 1), b - 1) : pos + 1;
        k = SearchSection(from, b, pos, step);
    }
    // An event must lie inside the section, or the section would not get shorter.
    if (k == 0 || pos <= a || pos >= b) {
        double loss = 0;
        if (Rules.CloseEvents && last && SearchBeforeEnd(a, b, pos, loss)) {
            SplitBeforeEnd(found, s, pos, b, loss);
            return 'R';
        }
        if (!(Rules.CloseEvents && !last && SearchCloseBefore(a, b, pos, step, behind))) {
            // Between two events, a section too short for the close look's means may still show
            // a step of its own between two levels, as a section too short for any means does;
            // each level holds a mean's points, as the look's would (at a pulse of a few points the
            // level before it as few as the look's mean before a step close behind a start takes:
            // two points of fibre behind a connector and a splice behind them are all such a
            // section may hold, and the splice went into the connector). Else, at a pulse within a
            // point, the step is looked for between single points close before the end, where the
            // first of the steps there comes first.
            // Where no look found an event before the end, a gain the event search ended the
            // section on lies a point or two up its rise, as behind a section too short for any
            // means: the section ends at the rise's foot.
            int64_t fibreStart = b, n = 0, nBefore = 0, from = a;
            const bool lookBetween = Rules.CloseEvents && betweenEvents;
            const int64_t end = lookBetween ? EndAtFootOfRise(s, a, b) : std::max(b, LastPointOf(s));
            const bool shortSection = lookBetween && TooShortForCloseLook(a, b, n, nBefore) &&
                                      SearchShortSection(from, end, pos, step, fibreStart) &&
                                      pos + 1 - a >= (PulseOfAFewPoints() ? nBefore : n) && end + 1 - fibreStart >= n;
            if (!shortSection) {
                from = a;
                fibreStart = b;
            }
            if (shortSection ||
                (Rules.CloseEvents && !last && PulseWithinAPoint() &&
                 SearchShortSection(from, end, pos, step, fibreStart, TPointLook::BeforeEnd) && pos > a && pos < b)) {
                found = EventSection(s, pos, step, false);
                s.StartDist = Dist(fibreStart);
                return step >= 0 ? 'R' : 'N';
            }
            FitSectionLine(s);
            return '_';
        }
        // The part behind it reaches the step behind it, which ends that part.
        if (behind && behind->pos > pos + 1) next = behind->pos - 1;
    }
    // The windows that found a loss (or, at a short pulse, a rise) may hold a step a few points
    // before it: that step comes first, and the event is found again close behind it.
    const bool gainBehind = Rules.CloseEvents && k < 0 && PulsePoints <= 3;
    if (Rules.CloseEvents && next == b && ((k > 0 && step > 0) || gainBehind) && pos > a && pos < b) {
        int64_t before = pos;
        double beforeStep = 0;
        if (SearchCloseBefore(a, pos, before, beforeStep)) {
            next = pos;
            pos = before;
            step = beforeStep;
        }
    }
    // The fall is read a pulse past where the fibre would resume behind the loss: a gain whose
    // rise begins where the fall ends turns it into a rise within that pulse.
    if (Rules.CloseEvents && next == b && step > 0 && pos > a && pos < b) {
        int64_t onset = pos;
        const int64_t fibreStart = FibreStartBehind(EventSection(s, pos, step, false), pos, step);
        if (OnsetInFall(pos, std::min(fibreStart + int64_t(PulsePoints), b - 1), onset))
            next = std::max(pos + 1, onset - 1);
    }
    // The step's means end on a gain's rise: the fibre before it ends where the rise begins. A rise
    // too close before the event that ends the section for fibre to follow it is that event's own;
    // the ramp fit has placed its event before the ramp already.
    if (!rampFitted && step < 0 && pos > a + 1 && pos + 2 * int64_t(Window) < b) pos = RiseStart(pos, a + 1);
    const char code = step >= 0 ? 'R' : 'N';
    found = EventSection(s, pos, step, false);
    int64_t start = StartBeforeCloseStep(found, pos, step, std::min(FibreStartBehind(found, pos, step), next), b);
    // The loss's edge smoothed point by point may still fall there.
    if (step > 0 && start + 2 < b) start = PastSmoothedEdge(pos, start, b - 2);
    s.StartDist = Dist(start);
    if (s.StartDist > s.EndDist) s.StartDist = Dist(pos + PulsePoints);
    if (s.StartDist > s.EndDist) s.StartDist = Dist(pos + 1);
    return code;
}

double TAuto::FibreSlopeBefore(const TAutoSection* before) const {
    // Where the section before falls no faster than a settled trace (twice the usual fibre: a
    // short stretch between two events is no measure of it), and no slower than the usual fibre.
    const bool fibreBefore = before && before->Slope() <= kSettled.fibre * FiberAtt;
    return fibreBefore ? std::max(FiberAtt, before->Slope()) : FiberAtt;
}

int64_t TAuto::StartBeforeCloseStep(const TAutoSection& found, int64_t pos, double step, int64_t start,
                                    int64_t b) const {
    // Two steps whose ramps lie a point apart or touch read as one step to the search's windows,
    // and the fibre resumes past both: the second's loss went into the first's. The section
    // behind the first begins where its pulse has passed; where the look close behind that point
    // (SearchCloseBehind, as before a start moves past a long fall) tells a step of its own before
    // the fibre start or right on it, the section starts there, and the look finds that step when
    // it searches it: a step on a section's first point has no point before it to be found by.
    // A high peak's top and the receiver's fall from it lie past the pulse: no fibre there.
    const int64_t passed = pos + std::max<int64_t>(PulsePoints, 1);
    if (!Rules.CloseEvents || step <= 0 || start <= passed || passed >= b || HighPeak(found)) return start;
    int64_t at = passed;
    double close = 0;
    const bool apart = SearchCloseBehind(passed, b, at, close, FibreSlopeBefore(&found), true, true) == 1;
    return apart && at <= start ? passed : start;
}

bool TAuto::HighPeak(const TAutoSection& found) const { return found.PeakLevel - (found.EndLevel - found.Loss) >= 1.5; }

int64_t TAuto::RiseStart(int64_t pos, int64_t lo) const {
    // The walk back over a gain's rise, as over a loss's fall: points that lie below the next by
    // more than twice the noise of single points are the rise's.
    const double pointNoise = OffFibre(Level(pos), kGainRisePoint);
    return std::max(lo, WalkBackToRiseStart(View(), pos, lo - 1, pointNoise));
}

int64_t TAuto::RiseTop(int64_t k, int64_t last, double level) const {
    // The walk forward over a gain's rise, by the same measure as the walk back.
    const double off = OffFibre(level, kGainRisePoint);
    double steepest = 0;
    for (; k < last; ++k) {
        const double step = Level(k + 1) - Level(k);
        if (!(step > off)) break;
        // A rise that has eased off to half its steepest and steepens again is a second gain's.
        const double eased = k > 0 ? Level(k) - Level(k - 1) : step;
        if (steepest > 0 && eased < 0.5 * steepest && step > eased + off && step > 0.5 * steepest) break;
        steepest = std::max(steepest, step);
    }
    return k;
}

bool TAuto::RisenFromFibre(int64_t k) const { return Level(k) - Level(k - 1) > OffFibre(Level(k - 1), kRiseFromFibre); }

int64_t TAuto::FootOfRise(int64_t k, int64_t first) const {
    while (k - 1 > first && RisenFromFibre(k)) --k;
    return k;
}

int64_t TAuto::EndAtFootOfRise(TAutoSection& s, int64_t a, int64_t b) const {
    // The walk back with the step's threshold stops on a gain's rise where the points still rise
    // by less than that threshold: those points are the rise's, no fibre, and the fibre before
    // the gain ends at their foot. At least four points stay in the section.
    const int64_t end = std::max(b, LastPointOf(s));
    const int64_t foot = FootOfRise(end, a + 3);
    if (foot >= b) return end;
    s.EndDist = Dist(foot);
    return foot;
}

int TAuto::SearchOnsetAtStart(const TAutoSection& before, int64_t a, int64_t b, int64_t& pos, double& step) const {
    // A section that starts inside the fall of the event that ends the section before it ends
    // where a second fall (or a gain's rise) begins inside that one. A start placed further behind (past the slow
    // fall of a receiver from a reflection) may lie past that onset: the onset counts where it
    // lies clear of the first event's own pulse and the fall of its peak, two pulses behind it.
    const int64_t e = PointOf(before.EndDist);
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const int64_t reach = int64_t(Window) + PP;
    if (e <= 0 || e >= a) return 0;
    const bool startNear = a - e <= reach;
    int64_t onset = a;
    if (!OnsetInFall(e, std::min(a + reach, b - 1), onset, true) || onset + reach >= b) return 0;
    // An onset within those two pulses is the first event's own: the receiver's fall that ends a
    // top it held past the pulse steepens the fall again there. The fall is read on from it, for
    // a loss whose ramp begins on the slow recovery behind that fall (a splice 74 m behind a weak
    // connector at 245 ns went into the connector's loss).
    for (int64_t from = e; !startNear && onset <= e + 2 * PP && onset > from;) {
        from = onset;
        if (!OnsetInFall(e, std::min(a + reach, b - 1), onset, true, from) || onset + reach >= b) return 0;
    }
    if (startNear ? onset <= a : onset <= e + 2 * PP) return 0;
    const double fibre = FibrePerPoint(onset);
    step = Level(onset) - Level(onset + reach) - fibre * double(reach);
    // A fall of the end threshold is the end: over the reach, or beyond the fibre's fall from the
    // onset to the section's end (behind a reflective end whose receiver recovers slowly, the
    // trace falls into the noise more slowly than the reach shows).
    const double toEnd = Level(onset) - Average(b - PP, PP, 0) - fibre * double(b - PP / 2 - onset);
    if (step == 0 || step >= TH.THEnd || toEnd >= TH.THEnd) return 0;
    // A top the receiver held longer than the pulse ends in a fall of its own, within an eighth of
    // the pulse (seen at a pulse of two points an eighth and more): an onset where the trace has
    // not yet come down below the fibre before the event, beyond a point's own wander, is on that
    // top, and the fall behind it is the event's.
    if (PP / kReceiverFall.pulseParts >= 2 &&
        before.EndLevel - fibre * double(onset - e) - Level(onset) <= OffFibre(Level(onset), kPointOffFibre))
        return 0;
    pos = onset;
    return 1;
}

bool TAuto::OnsetInFall(int64_t pos, int64_t end, int64_t& onset, bool endsSection, int64_t fallFrom) const {
    // One event's fall, the pulse sliding over it and smoothed by the receiver (over more points
    // than the pulse), grows to its steepest and then eases off down to the fibre. A loss inside
    // that fall, behind the first's steepest, makes it steeper again before it has settled: the
    // second fall begins where the first fell most gently. A gain inside it turns the fall into a
    // rise before it has settled: the gain begins where the trace stopped falling. The fall is read over means of a
    // quarter pulse (single points at a short pulse).
    const int64_t q = std::max<int64_t>(PulsePoints / 4, 1);
    const double fibre = FibrePerPoint(pos) * double(q);
    const double noise = NoiseAtLevel(Level(pos) - NoiseFloor, double(q));
    auto drop = [&](int64_t k) { return Average(k - q, q, 0) - Average(k, q, 0) - fibre; };
    if (end + q >= int64_t(PointCount)) return false;
    // How much those falls scatter on the fibre before the event (noise the level alone does
    // not tell, such as a receiver's wander).
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    int64_t fibreEnd = pos - PP, fibreStart = std::max<int64_t>(q, fibreEnd - 16 * q);
    // Where the event ends a section and the event before that section lies inside that
    // stretch, its falls there are that event's step, no scatter of fibre: they are read on the
    // fibre before that event.
    if (endsSection) {
        for (int j = Items.GetCount() - 1; j >= 1; --j) {
            const TAutoSection& s = *Items.GetItem(j);
            if (PointOf(s.StartDist) > pos || PointOf(s.EndDist) < pos) continue;
            const TAutoSection& earlier = *Items.GetItem(j - 1);
            if (const int64_t e = PointOf(earlier.EndDist); e >= fibreStart) {
                fibreEnd = e - PP;
                fibreStart = std::max<int64_t>({q, PointOf(earlier.StartDist), fibreEnd - 16 * q});
            }
            break;
        }
    }
    if (fibreEnd - fibreStart < 4) return false;
    double sum = 0, sumSquares = 0;
    for (int64_t k = fibreStart; k < fibreEnd; ++k) {
        sum += drop(k);
        sumSquares += drop(k) * drop(k);
    }
    const double count = double(fibreEnd - fibreStart);
    const double scatter = std::sqrt(std::max(sumSquares / count - (sum / count) * (sum / count), 0.0));
    const double thr = std::max({4 * noise, 4 * scatter, 0.25 * TH.THLoss});
    // A reflection first rises to its top within the pulse: its fall begins there, or where the
    // caller reads it from.
    int64_t top = pos;
    if (fallFrom > pos)
        top = fallFrom;
    else
        MaxInWindow(pos, PP + 1, &top);
    int64_t k = std::max(pos + 1, top + 1);
    // Up to the steepest point of the first fall.
    while (k < end && drop(k + 1) >= drop(k)) ++k;
    const double steepest = drop(k);
    // The fall has ended where it is no faster than fibre that has settled, within the noise.
    const double settled = std::max({fibre, 2 * noise, 2 * scatter});
    double gentlest = steepest;
    int64_t at = k;
    int64_t bottom = -1; // the last point the fall reached before the trace rose
    for (++k; k <= end; ++k) {
        const double d = drop(k);
        if (bottom < 0 && d < 0) bottom = k - 1;
        if (bottom >= 0 && d < -thr) {
            onset = bottom + q - 1;
            return true;
        }
        // Only a fall that has eased off to half its steepest has left its ramp (the noise of a
        // long ramp makes it steeper and gentler by turns).
        if (2 * gentlest <= steepest && d - gentlest > thr) {
            onset = at + q - 1;
            return true;
        }
        if (d < gentlest) {
            gentlest = d;
            at = k;
        }
        // Settled: no faster than fibre, and rising no more than the noise.
        // A fall never rises: a gain that rises from the first point the trace holds still on has
        // its foot there, and turns the fall into a rise before it has settled (at a pulse within
        // a point each event is a step between two points, which the looks between single points
        // read).
        if (gentlest <= settled && d >= -settled) {
            if (!PulseWithinAPoint() && k + 1 <= end && drop(k + 1) < -thr) {
                onset = k + q - 1;
                return true;
            }
            return false;
        }
    }
    return false;
}

bool TAuto::TurnedDown(int found, int64_t from, int64_t pos, double step, int64_t b, double fibreSlope) const {
    // A step that measured below the drop threshold at its second look (rule SearchOn), or a
    // rise that does not lift the trace for the pulse, a spike of the noise (rule StandsOut). A
    // rise found as a step (the look close behind the start) is placed where its ramp begins.
    if (found == 0) return Rules.SearchOn && step != 0 && pos + Window <= b;
    return step < 0 && Rules.StandsOut && !RiseHolds(from, pos, -step, found > 0, fibreSlope);
}

void TAuto::SplitBeforeEnd(TAutoSection& found, TAutoSection& s, int64_t pos, int64_t b, double loss) const {
    // The rest of the last section is the loss's fall, which the end cuts short; its line is the
    // fibre's before the loss, lowered by it.
    found = EventSection(s, pos, loss, false);
    SetPeak(pos, b - 1 - pos, found); // the end's rise is none of its peak
    const double slope = std::max(found.Slope(), 0.0);
    s.StartDist = Dist(pos + 1);
    s.StartLevel = found.EndLevel - loss - slope * (s.StartDist - found.EndDist);
    s.EndLevel = s.StartLevel - slope * s.Length();
    s.FallOnly = true;
}

int64_t TAuto::FibreStartBehind(const TAutoSection& found, int64_t pos, double step) const {
    // Where the fibre resumes after the event: past the pulse (a whole window after a high or
    // saturated peak), past the fall that the loss and the peak take, then where the trace
    // falls like the fibre before it.
    int64_t j = pos + (HighPeak(found) ? Window : PulsePoints);
    if (found.PeakLevel >= TH.RefSat) j += Window;
    const double perPoint = (Time(j + 1) - Time(j)) * StartSlope;
    int64_t peakFall = 0;
    if (perPoint > 0) {
        j += TruncIndex(2 * step / perPoint + 0.5);
        const double v = Average(j, Window, 0);
        peakFall = TruncIndex(2 * (found.PeakLevel - v) / perPoint + 0.5);
        j += peakFall;
    }
    j = std::max(j, pos + 1);
    const double fs = found.Slope();
    j = FindFiberSlope(j, Window / 2 + 1, j + 2 * int64_t(Window) + peakFall, 1.2 * fs, 0.5 * fs);
    // That margin is generous; when the trace holds another event inside it, the section starts
    // where the event's loss has settled and its reflection has passed, so that the next look
    // finds that event.
    const double fibre = FibrePerPoint(pos, std::max(fs, FiberAtt));
    const int64_t resolved = ResolvedStart(pos, j, fibre);
    return StartBehindRise(pos, resolved, step);
}

bool TAuto::RiseHolds(int64_t from, int64_t pos, double rise, bool atRampStart, double fibreSlope) const {
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const double fibre = FibrePerPoint(pos, fibreSlope); // dB per point
    // The fibre before the rise, clear of a rise placed up to two pulses late (a gain rises over
    // a pulse, and its start may be placed at its top); closer when the section is shorter.
    int64_t end = pos - 2 * PP;
    if (end - from < 1) end = pos;
    const int64_t w = std::min<int64_t>(PP, end - from);
    if (w < 1) return true;
    const double before = Average(end - w, w, 0);
    const double centre = double(end) - double(w) / 2;
    // The pulse after the rise, or the pulse before its placed start (the top of a late one; a
    // reflection whose loss follows it inside the pulse), above that fibre's line; at a pulse of
    // a point or two, the pulse from the rise's first point (its start is the last point of
    // fibre, half of such a short mean); for a rise placed where its ramp begins, the pulse past
    // that ramp.
    auto above = [&](int64_t k) { return Average(k, PP, 0) + fibre * (double(k) + double(PP) / 2 - centre) - before; };
    double lifted = -1e300;
    for (const int64_t k : {pos - PP, pos, pos + 1, atRampStart ? pos + PP : pos})
        if (k >= end) lifted = std::max(lifted, above(k));
    if (lifted == -1e300) lifted = above(pos);
    // A loss that follows a weak reflection inside its pulse lowers the mean over the pulse by
    // half of it (the pulse slides across the step) and the fibre a pulse on by all of it: the
    // reflection's own lift is the mean over the pulse with that half given back. (A fall past
    // the end threshold is the fibre's end, no loss.)
    if (pos + 2 * PP <= int64_t(PointCount)) {
        const double loss = -above(pos + PP);
        if (loss > 0 && loss < TH.THEnd) lifted = std::max(lifted, above(pos) + loss / 2);
    }
    return lifted >= 0.5 * rise;
}

int TAuto::SearchCloseBehind(int64_t a, int64_t b, int64_t& pos, double& step, double fibreSlope, bool behindEvent,
                             bool apartOnly) const {
    // The step lowers the trace by its loss over one pulse; the fibre before it may be shorter
    // than the search's windows. Means over n points before a point and n points one pulse after
    // it differ by the loss (and the fibre's fall) where the step begins, and by less on either
    // side of it.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const double level = Average(a, PP, 0);
    if (level - TH.THEnd < NoiseFloor + TH.NoiseMargin) return 0;
    const int64_t n = QuietMeanPoints(level, 3, Window / 2 + 4);
    // Where the noise is larger, only steps that stand out of it by four times are taken.
    const double noise = NoiseAtLevel(level - NoiseFloor, double(n));
    // The last points of the fall of a reflection just before the start are none of the fibre.
    const double pointNoise = PointNoise(level);
    const double usual = FibrePerPoint(a); // dB per point
    // The means, a pulse and more apart, are held to the fibre's own fall (fibreSlope, dB/km): at
    // points of 10 m and more, a fibre a tenth of a dB/km steeper than the usual falls by more
    // than their noise between them. At a pulse longer than four means the fall before a step is
    // its own ramp, judged against the usual fibre.
    const bool longPulse = PP > 4 * n;
    // Over a long fall from the start, only steps a few points apart are told from a receiver's
    // tail: at a longer pulse that fall is the tail.
    if (apartOnly && longPulse) return 0;
    const double slope = longPulse ? usual : FibrePerPoint(a, fibreSlope);
    // A loss stands out of the fibre's own fall all the same: over a pulse of several microseconds,
    // fibre a tenth of a dB/km or more steeper than the usual falls by more than the threshold,
    // and the look took that fall for a step at the start of the section behind a connector. Its
    // split moved the search behind it onto the rise of a gain a few pulses on, and the gain went
    // into the connector's loss.
    const double lossSlope = std::max(slope, FibrePerPoint(a, fibreSlope));
    a = PastLastOfFall(a, n, usual, pointNoise);
    // Closer than n points behind the start, the mean before the step takes the fibre there, down
    // to as few points as hold their noise below the same mark.
    const int64_t nBefore = QuietMeanPoints(level, 1, n);
    // The steps lie up to a window and a pulse behind the start, each with the means after it and
    // a window of fibre before the event that ends the section; a section too short for that
    // reach (three events a few pulses apart) is searched as far as it holds them.
    int64_t last = a + n + PP + Window;
    const bool shortSection = last + PP + n + Window >= b;
    if (shortSection) last = b - PP - n - int64_t(Window) - 1;
    if (last < a + nBefore) return 0;
    const double thr = std::max(0.5 * TH.THLoss, 4 * noise);
    auto before = [&](int64_t k) { return std::min(n, k - a); };
    // A gain raises the trace as a loss lowers it (a reflection's rise is over within the pulse,
    // before the mean after it); it is taken only behind a full mean of fibre, where the trace is
    // seen to hold before it (a receiver coming back from below the backscatter rises too), at
    // any pulse: a gain a pulse or two behind a loss leaves the section search too little fibre.
    auto stepAt = [&](int64_t k) {
        const int64_t m = before(k);
        const double d = Average(k - m, m, 0) - Average(k + PP, n, 0) - slope * (double(PP) + double(m + n) / 2);
        if (d > 0) return std::max(0.0, d - (lossSlope - slope) * (double(PP) + double(m + n) / 2));
        return Rules.CloseEvents && m == n ? d : 0.0;
    };
    double best = 0;
    int64_t at = -1;
    for (int64_t k = a + nBefore; k <= last; ++k) {
        const double d = stepAt(k);
        if (std::fabs(d) > thr && std::fabs(d) > std::fabs(best)) {
            best = d;
            at = k;
        }
    }
    if (at < 0) return 0;
    // At a pulse no longer than four means, events a few points apart each show a step of their
    // own in them (at a longer pulse, a fall just before a step is the step's own ramp).
    const bool stepsApart = !longPulse;
    // A step leaves fibre before it (within the noise of its means) and after it; the slow tail
    // of a receiver recovering from the reflection before keeps falling on both sides. The
    // step's own edges, sampled and smoothed by the receiver, leave a residue of a few hundredths
    // of the step in the means beside it: no tail (on a quiet trace it outweighs the noise).
    auto edgeResidue = [&] { return 0.02 * std::fabs(best); };
    // How far the fibre from the start falls before the mean ahead of a step at k, beyond its own
    // fall.
    auto fallBefore = [&](int64_t k) {
        const int64_t m = before(k);
        return Average(a, m, 0) - Average(k - m, m, 0) - slope * double(k - m - a);
    };
    // Where the fibre before the largest loss rises instead, by as much as a step, a reflection
    // lies close behind the start: at a pulse no longer than two means, its top, held by the
    // receiver, lifts the mean before its fall far above its loss (at a longer pulse the rise is
    // a step's own ramp). The loss is that reflection's, where its rise begins: the largest one
    // whose mean before still lies on the fibre from the start.
    const double startLevel = Average(a, nBefore, 0);
    auto onRise = [&](int64_t k) {
        const int64_t m = before(k);
        const double fromStart = double(k - m - a) + 0.5 * double(m - nBefore);
        return Average(k - m, m, 0) - (startLevel - slope * fromStart) > thr;
    };
    const bool reflectionAhead = PP <= 2 * n && best > 0 && onRise(at);
    if (reflectionAhead) {
        const int64_t rise = at;
        best = 0;
        at = -1;
        for (int64_t k = a + nBefore; k < rise && !onRise(k); ++k) {
            const double d = stepAt(k);
            if (d > thr && d > best) {
                best = d;
                at = k;
            }
        }
        if (at < 0) return 0;
    }
    // Where the means of the largest step take in a second one close to it, the first of the two
    // comes first: it begins at the last point before the trace first leaves the fibre from the
    // start, the point after it lying (mk + 3) / 2 points past the middle of the mean before it.
    auto firstLeaving = [&] {
        auto leaves = [&](int64_t k) {
            const int64_t mk = before(k);
            return std::fabs(Average(k - mk, mk, 0) - slope * double(mk + 3) / 2 - Level(k + 1)) >
                   OffBy(kMovedOffFibre, pointNoise);
        };
        int64_t k = a + nBefore;
        while (k < at && !leaves(k)) ++k;
        return k;
    };
    // So where the fibre before the largest step does not hold but falls: a step of its own lies
    // in it (the means after it, a pulse on, take in the larger one too and find it late).
    if (stepsApart && fallBefore(at) > std::max(noise, edgeResidue())) {
        at = firstLeaving();
        best = stepAt(at);
        if (!(std::fabs(best) > thr)) return 0;
    }
    // A section that short may still start on the slow tail of a receiver recovering from the
    // reflection before it, which the means behind a step reach past: there a step is taken only
    // behind three points and more that hold on the fibre from the start.
    auto fibreFromStart = [&] {
        return at - a >= 2 && HoldsOnFibre(a, at, slope, OffBy(kFibreBeforeRamp, pointNoise));
    };
    if (shortSection && !fibreFromStart()) return 0;
    const bool gain = best < 0;
    // A step a few points behind this one lies in the means after it: where the trace past them
    // falls (or rises) by a step, the fibre behind this one is held over fewer points, down to as
    // few as hold their noise below the mark.
    auto tolOver = [&](int64_t q) { return std::max(2 * NoiseAtLevel(level - NoiseFloor, double(q)), edgeResidue()); };
    // Behind a loss the trace may still fall on the slow tail of a receiver recovering from the
    // reflection before: its fall eases off from one mean to the next, as fibre's does not, and
    // there the trace is held to the usual fall.
    auto eases = [&](int64_t q) {
        auto drop = [&](int64_t k) { return Average(k, q, 0) - Average(k + q, q, 0); };
        return drop(at + PP) - drop(at + PP + q) > tolOver(q);
    };
    // A fall that eases off from where the step would begin, fastest first, is the receiver
    // recovering from the reflection before, however slowly it comes down by the end of the pulse:
    // a loss lowers the trace evenly across the pulse (where the pulse spans quarters of its own;
    // at a pulse of a few points the quarters are single points, and every step eases so). Behind
    // the launch, a recovery whose first quarter stands out as an event's fall does is the front's
    // tail, which the launch's own judgements read; a fainter one is none of theirs.
    bool fallStandsOut = false;
    if (!gain && longPulse && FallEasesOff(at, usual, false, &fallStandsOut) && (behindEvent || !fallStandsOut))
        return 0;
    const bool onTail = FallEasesOff(at + PP, usual) || eases(n) || eases(2 * n);
    const double slopeAfter = gain || !onTail ? slope : usual;
    auto fallAfter = [&](int64_t q) {
        const double d = Average(at + PP, q, 0) - Average(at + PP + q, q, 0) - slopeAfter * double(q);
        return gain ? std::fabs(d) : d;
    };
    // A next step whose ramp begins only at the end of those means shows there as a small part of
    // itself; a pulse on, the trace has fallen (or risen) by the whole of it, and faster per point
    // than between the two means, where a receiver's tail eases off instead. Held to the points
    // before it, the fibre behind this step took that part for a fall of its own, and the step and
    // the next went into the loss of the event before the section (0.345 and 0.375 dB splices
    // 20 m apart behind a 0.725 dB connector at 50 ns: 1.444 dB).
    auto nextStepPast = [&] {
        const double m1 = Average(at + PP, n, 0), m2 = Average(at + PP + n, n, 0);
        const double m3 = Average(at + 2 * PP + n, n, 0);
        const double between = std::fabs(m1 - m2 - slopeAfter * double(n)) / double(n);
        const double past = std::fabs(m2 - m3 - slopeAfter * double(PP)) / double(PP);
        return past > between && std::fabs(m1 - m3 - slopeAfter * double(n + PP)) > thr;
    };
    int64_t q = n;
    const bool nextClose = stepsApart && (fallAfter(n) > thr || nextStepPast());
    while (nextClose && q > nBefore && fallAfter(q) > tolOver(q)) --q;
    // And where the fibre behind it does not hold even over the fewest points: the largest step
    // spans two, the mean before it on the ramp of the first and the mean after it past the
    // second (also where the second lowers the means a pulse on by less than a step: its ramp
    // begins within them). The fibre behind the first (a step of the same sign) is held over
    // fewer points again.
    if (stepsApart && fallAfter(q) > tolOver(q)) {
        const int64_t k = firstLeaving();
        if (k < at && (stepAt(k) < 0) == gain) {
            at = k;
            best = stepAt(k);
            if (!(std::fabs(best) > thr)) return 0;
            for (q = n; q > nBefore && fallAfter(q) > tolOver(q);) --q;
        }
    }
    // Two losses whose ramps lie a point apart leave one point of fibre between them, too few for
    // any mean: from the step's steepest the fall eases off from point to point up to that point
    // and falls faster again from it (FallEasesOffTo: a loss inside a fall), as a pulse past the
    // step, with a loss's ramp from it and fibre behind (RampThenFibre). That point is the fibre
    // behind this step, and the next one begins there.
    auto lossRightBehind = [&] {
        if (gain) return false;
        const int64_t foot = at + PP + q;
        const int64_t k = FallEasesOffTo(at, foot);
        return k < foot && k >= at + PP - 1 && RampThenFibre(k, usual, PointNoise(Average(k, PP, 0)));
    };
    // A step's edge smoothed point by point (the receiver's, or a measurement's smoothing of the
    // trace) goes on falling past the pulse, each point by less than the one before: at a pulse of
    // a few points, where the fall eases off from the step's steepest all the way through the
    // means behind it (FallEasesOffTo: a second loss in them makes it steeper again), that fall
    // is the step's own, not the fibre's. A recovery tail eases off so too, from the start on: the
    // step must begin behind points of fibre, as the look at a short section holds it.
    auto ownTail = [&] {
        const int64_t foot = at + PP + 2 * q;
        return !gain && PulseOfAFewPoints() && fibreFromStart() && FallEasesOffTo(at, foot) >= foot;
    };
    if (std::fabs(fallBefore(at)) > std::max(noise, edgeResidue()) ||
        (fallAfter(q) > tolOver(q) && !lossRightBehind() && !ownTail()))
        return 0;
    // A loss lowers the trace across the whole pulse, as the pulse slides over it; a fall of most
    // of the step within a few points is where the top of the reflection before, held by the
    // receiver, ends. Read over the means at a long pulse, and over an eighth of the pulse (two
    // points at least: the receiver's fall may straddle a point) where the pulse spans three such
    // parts or more, so that a loss's even ramp keeps well below that share. A top ends in a
    // fall without first rising from the fibre before the step: a reflection of the step's own
    // rises before it falls.
    const int64_t part = longPulse ? n : std::max<int64_t>(PP / kReceiverFall.pulseParts, 2);
    if (!gain && PP >= 3 * part) {
        int64_t fallAt = -1;
        const double fastest = FastestFall(at, at + PP, part, slope, &fallAt);
        const int64_t m = before(at);
        const bool risesFirst = fallAt > at && MaxInWindow(at, fallAt - 1 - at) >
                                                   Average(at - m, m, 0) + OffBy(kPointOffFibre, pointNoise);
        if (fallAt >= 0 && !risesFirst && fastest > kReceiverFall.share * best) return 0;
    }
    // The step stands clear of the fibre's own variation as the same means show it on the
    // section (the event before left out). A gain at a pulse longer than the means is held
    // against the fibre over those few points only, where a slow rise of the backscatter's own
    // wander across the pulse shows as one: it stands clear by half as much again.
    const TClearOfWander& clearOfWander = gain && PP > n ? kGainClearOfWander : kStepClearOfWander;
    if (std::fabs(best) < WanderBand(clearOfWander, at, n, PP, a, b)) return 0;
    // At a pulse of a point or two the means find the step a point late, on its fall (or rise): a
    // point already moved clearly off the fibre before it is the step's, and the step begins at
    // the point of fibre before it. So does a reflection's loss found on the first point of its
    // rise.
    // A reflection lifts the trace before the fall at the end of its pulse, which would pass for a
    // loss.
    const int64_t m = before(at);
    const double fibreBefore = Average(at - m, m, 0) - slope * double(m + 1) / 2;
    const double moved = gain ? Level(at) - fibreBefore : fibreBefore - Level(at);
    const bool risen = reflectionAhead && RisenFromFibre(at);
    if (at - 1 > a && (risen || moved > std::max(0.25 * std::fabs(best), OffBy(kMovedOffFibre, pointNoise)))) --at;
    pos = at;
    step = best;
    return 1;
}

bool TAuto::SearchCloseBefore(int64_t a, int64_t b, int64_t& pos, double& step, TStepBehind* behind) const {
    // The event that ends the section lifts or lowers the trace from b on; a step a few points
    // before it leaves too little fibre behind it for the search's windows, which take in that
    // event as well. Means over n points before a point and over the fibre one pulse after it,
    // up to b (down to as few points as hold their noise below the mark), differ by the loss
    // where the step begins.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const double level = Average(b - PP, PP, 0);
    if (level - TH.THEnd < NoiseFloor + TH.NoiseMargin) return false;
    const int64_t n = QuietMeanPoints(level, 3, Window / 2 + 4);
    const int64_t nAfter = QuietMeanPoints(level, 2, n);
    const double noise = NoiseAtLevel(level - NoiseFloor, double(n));
    const double pointNoise = PointNoise(level);
    const double slope = FibrePerPoint(b - 1); // dB per point
    const double thr = std::max(0.5 * TH.THLoss, 4 * noise);
    // Only where the section search cannot look: its windows behind the step reach b.
    const int64_t lo = std::max(a + 2 * n, b - 2 * PP - 2 * int64_t(Window) - n);
    const int64_t hi = b + 1 - PP - nAfter;
    auto after = [&](int64_t k) { return std::min(n, b + 1 - k - PP); };
    double best = 0;
    int64_t at = -1;
    for (int64_t k = lo; k <= hi; ++k) {
        const int64_t m = after(k);
        const double d = Average(k - n, n, 0) - Average(k + PP, m, 0) - slope * (double(PP) + double(m + n) / 2);
        if (d > thr && d > best) {
            best = d;
            at = k;
        }
    }
    if (at < 0) return false;
    // Fibre on both sides: before the step as far back as its mean again, and behind it up to b
    // falling no faster than a settled trace (the ramp of the event at b is none of it).
    const double fallBefore = Average(at - 2 * n, n, 0) - Average(at - n, n, 0) - slope * double(n);
    if (std::fabs(fallBefore) > std::max(noise, 0.02 * best)) {
        // The fibre before it falls by a step of its own: that one comes first, and this one
        // ends the section behind it. The means that took in both put this one early, on the
        // first one's ramp, and would leave the first too few points of fibre behind it: this one
        // begins where the trace leaves the fibre between them, the last point from there on that
        // the next falls from by no more than the fibre and a point off it as the walk over a
        // step measures it.
        if (!behind || fallBefore <= thr) return false;
        int64_t onset = at;
        while (onset + 1 < b && Level(onset) - Level(onset + 1) - slope <= OffFibre(Level(onset), kStepWalkPoint))
            ++onset;
        TStepBehind next{onset, best};
        if (!SearchCloseBefore(a, onset, pos, step, &next)) return false;
        *behind = next;
        return true;
    }
    const int64_t q = std::max<int64_t>(1, std::min<int64_t>(n, (b + 1 - at - PP) / 2));
    const double fallAfter = Average(at + PP, q, 0) - Average(b + 1 - q, q, 0);
    if (fallAfter > 2 * slope * double(b + 1 - q - at - PP) + 3 * NoiseAtLevel(level - NoiseFloor, double(q)))
        return false;
    // The step stands clear of what the fibre itself does over the same means along the section
    // (its wander, and its fall measured there rather than assumed).
    double usualFall = slope * double(PP + n);
    const double band = WanderBand(kStepClearOfWander, at, n, PP, a, b, &usualFall);
    if (best + slope * double(PP + n) - usualFall < band) return false;
    const double fibreBefore = Average(at - n, n, 0) - slope * double(n + 1) / 2;
    if (fibreBefore - Level(at) > std::max(0.25 * best, OffBy(kMovedOffFibre, pointNoise))) --at;
    pos = at;
    step = best;
    return true;
}

bool TAuto::TooShortForCloseLook(int64_t a, int64_t b, int64_t& n, int64_t& nBefore) const {
    // The look close behind a start needs a mean before the step, the pulse, the mean after it
    // and a window of fibre before the event that ends the section. At a pulse longer than four
    // means the section between two events is the events' own ramps, no two levels.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const double level = Average(a, PP, 0);
    if (level - TH.THEnd < NoiseFloor + TH.NoiseMargin) return false; // no look so close to the noise
    n = QuietMeanPoints(level, 3, Window / 2 + 4);
    nBefore = QuietMeanPoints(level, 1, n);
    return PP <= 4 * n && b - a <= nBefore + PP + n + int64_t(Window);
}

int64_t TAuto::PointLookReach() const { return 2 * (int64_t(Window) + std::max<int64_t>(PulsePoints, 1)) + 2; }

bool TAuto::SearchShortSection(int64_t& a, int64_t b, int64_t& pos, double& step, int64_t& fibreStart,
                               TPointLook look) const {
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    // Close to an end of a longer section the look reads as far as the means of the looks beside
    // it cannot tell a step from the next: a window and a pulse either way, and a point on each side.
    const int64_t reach = PointLookReach();
    if (look == TPointLook::BeforeEnd) a = std::max(a, b - reach);
    const int64_t end = look == TPointLook::BehindStart ? std::min(b, a + reach) : b;
    const double fibre = FibrePerPoint(a); // dB per point
    const double tol = OffFibre(Average(a, end - a + 1, 0), kShortSectionSide);
    // The points i to j lie on one level: within the tolerance and the fibre's fall over them.
    auto level = [&](int64_t i, int64_t j, double& mean) {
        double lo = Level(i), hi = lo, sum = 0;
        for (int64_t k = i; k <= j; ++k) {
            lo = std::min(lo, Level(k));
            hi = std::max(hi, Level(k));
            sum += Level(k);
        }
        mean = sum / double(j - i + 1);
        return hi - lo <= tol + fibre * double(j - i);
    };
    const double thr = std::max(0.5 * TH.THLoss, 2 * tol);
    // In a short section the side before a step runs from its start and the side behind it to its
    // end. Close to an end of a longer section each side runs as far as its points hold on one
    // level (the side before begins on no point of the change before it), and the first step that
    // stands out is the one looked for: the look ends past its points of change.
    const bool open = look != TPointLook::Whole;
    double best = 0;
    int64_t bestChange = PP + 2, side = a, bestSide = a;
    // Two points on either side at least; the change between them over g points, the fewest
    // that leave a level behind it. A step between two points changes the fewest points: of the
    // splits that stand out of the tolerance, the one over the fewest points of change is the
    // step (a split a point early reads it over the point of fibre before it as well).
    for (int64_t k = a + 1; k + 3 <= end; ++k) {
        if (open && bestChange <= PP + 1 && k > pos + bestChange) break;
        double before = 0;
        if (open) {
            while (side < k && !level(side, k, before)) ++side;
            if (side == k) continue;
        } else if (!level(a, k, before)) {
            break; // the side before only grows
        }
        for (int64_t g = 1; g <= PP + 1 && k + g + 2 <= end; ++g) {
            double after = 0;
            int64_t j = open ? k + g + 2 : end;
            if (!level(k + g + 1, j, after)) continue;
            for (double longer = 0; open && j < end && level(k + g + 1, j + 1, longer); ++j) after = longer;
            // The fibre falls between the sides' middles too.
            const double d = before - after - fibre * double(j - side + g + 1) / 2;
            const bool standsOut = std::fabs(d) > thr;
            if ((standsOut && g < bestChange) || (g <= bestChange && std::fabs(d) > std::fabs(best))) {
                best = d;
                if (standsOut) bestChange = g;
                pos = k;
                bestSide = side;
                fibreStart = k + g + 1;
            }
            break; // the fewest points of change that leave fibre behind
        }
    }
    a = bestSide;
    if (!(std::fabs(best) > thr)) return false;
    step = best;
    return true;
}

bool TAuto::SearchBehindLaunch(int64_t& start, int64_t b, int64_t& pos, double& step, bool fallEnded) const {
    int64_t a = start;
    // An event a few points behind the search start lies inside the launch's pulse: its ramp
    // begins before the search's windows have fibre in front of it. The trace from a over the
    // ramp and the least fibre behind it is fitted with a line and, from point p on, a change
    // that grows evenly over one pulse to the step; the p that fits best is the event when the
    // points scatter about the fit by no more than their noise and the step stands out of it
    // and of the fibre's own variation.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const int64_t reach = FibreSidePoints(), behind = FibreSidePoints(false);
    const double spacing = Time(a + 1) - Time(a);
    const double P = spacing > 0 ? View().PulseTimeAt(Time(a)) / spacing : 0.0; // the pulse in points
    if (!(P > 0)) return false;
    const int64_t ramp = int64_t(std::floor(P)) + 1;
    // The fit starts where the front reflection's fall has ended: no point falls to the next by
    // more than the noise of single points, or at the foot of a loss's ramp that the trace falls
    // from at once, the last point before the ramp: where the search started at the foot the
    // front's fall eased off to, or where the section starts at the foot that ended the
    // receiver's tail (the trace falls from it faster than it fell to it).
    const double pointNoise = PointNoise(Average(a, PP, 0));
    const double fibrePerPoint = FibrePerPoint(a);
    const bool steeperFromStart = a > 0 && FallsFasterFrom(a, Level(a - 1) - Level(a));
    const bool rampAtStart = StillFalling(a, fibrePerPoint, pointNoise, kFrontFall) && (fallEnded || steeperFromStart);
    if (!rampAtStart) a = FallEnd(a, std::min(a + PP, b - 1), pointNoise, fibrePerPoint);
    // The least points of fibre before the ramp: two; at a pulse of a few points, one past a
    // start where the search saw the front's fall end (the trace holds still from it, and a ramp
    // may begin at the next point); none before a ramp that falls from the start at once.
    const int64_t before = rampAtStart ? 0 : fallEnded && PulseOfAFewPoints() ? 1 : 2;
    const int64_t end = std::min(b - 1, a + before + reach + ramp + behind);
    const int64_t last = std::min(a + before + reach, end - ramp - behind);
    if (last <= a + before) return false;
    if (MinInWindow(a, end - a) - NoiseFloor < TH.NoiseMargin + TH.THEnd) return false;
    // Where points hold the mean light of their sample, the fall spreads over a pulse and a point,
    // beginning half a point before the event, and a pulse shorter than a point begins anywhere
    // inside one: the ramp of a pulse or of a pulse and a point, begun on a point or a quarter,
    // half or three quarters of the way to the next, that fits best. The event lies on the last
    // point before it.
    TRampFit best;
    int64_t eventPoint = -1;
    for (const double rampPoints : {P, P + 1})
        for (const double offset : {0.0, 0.25, 0.5, 0.75}) {
            const TRampFit fit = FitRampBeforeEnd(View(), a, a + before, end, rampPoints, 1, last, offset);
            if (fit.p < 0 || (best.p >= 0 && !(fit.rss < best.rss))) continue;
            best = fit;
            const double spread = rampPoints > P ? 0.5 : 0.0;
            eventPoint = fit.p + int64_t(std::floor(offset + spread));
        }
    if (best.p < a + before || best.p >= last) return false;
    const double fitted = double(best.loss);
    if (!(std::fabs(fitted) >= TH.THLoss) || !(std::fabs(fitted) >= 6 * double(best.se))) return false;
    const double rms = std::sqrt(double(best.rss) / double(std::max<int64_t>(end - a - 2, 1)));
    if (rms > OffBy(kStraightFibre, pointNoise)) return false;
    if (std::fabs(fitted) < WanderBand(kStepClearOfWander, best.p, PP, PP, a, b)) return false;
    // A line and a ramp also fit the first pulse of a receiver's slow recovery from the front
    // reflection within the points' noise, at the start or past the points the fit holds as fibre:
    // a loss's ramp ends within its pulse and the fibre behind it holds, where the recovery still
    // falls; and where a pulse spans more points than the settle means, a loss falls evenly
    // across its pulse, where the recovery eases off from quarter to quarter (FallEasesOff).
    if (!HoldsBehindRamp(eventPoint, fibrePerPoint) ||
        (!PulseOfAFewPoints() && FallEasesOff(eventPoint, fibrePerPoint, false)))
        return false;
    pos = eventPoint;
    step = fitted;
    start = a;
    return true;
}

int TAuto::SearchBeforeEnd(int64_t a, int64_t b, int64_t& pos, double& loss) const {
    // A loss lowers the trace over one pulse as the pulse slides across it; less than a pulse or
    // two before the end, the end's rise or fall cuts that ramp short, and the search's windows,
    // which need a pulse and two windows behind a step, do not reach it. Here the trace from the
    // fibre before it up to the end is fitted with a line and, below it from point p on, a fall
    // that grows evenly over one pulse to the loss. The p that fits best is the step when its
    // loss stands out of the scatter of the points about the fit.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const int64_t fibre = FibreSidePoints(false);
    const int64_t fibreMin = std::max<int64_t>({int64_t(Window), 2 * PP, 12});
    const int64_t ramp = std::max<int64_t>(4, PP / 4); // the fall's points up to the end, at least
    if (a < 0 || b >= int64_t(PointCount) || b - a < fibreMin + ramp) return 0;
    const double spacing = Time(b) - Time(b - 1);
    const double P = spacing > 0 ? View().PulseTimeAt(Time(b)) / spacing : 0.0; // the pulse in points
    if (!(P >= 2)) return 0;
    const int64_t first = std::max(a + fibreMin, b - int64_t(Window) - 2 * PP);
    // The end's own fall lies behind b: every point looked at is still well above the noise.
    const int64_t lo0 = std::max(a, first - fibre);
    if (MinInWindow(first, b - first) - NoiseFloor < TH.NoiseMargin + TH.THEnd) return 0;

    const TRampFit best = FitRampBeforeEnd(View(), lo0, first, b, P, ramp);
    // A fall past the end threshold is the end's own.
    if (best.p < 0 || !(best.loss >= TH.THLoss) || !(best.loss < TH.THEnd) || !(best.loss >= 6 * best.se)) return 0;
    if (!EndFallStandsOut(a, b, best.p)) return 0;
    if (FallFromAPeak(lo0, best.p)) return 0;
    if (!EndCutsFallShort(best.p, b)) return 0;
    pos = best.p;
    loss = double(best.loss);
    return 1;
}

bool TAuto::FallFromAPeak(int64_t a, int64_t p) const {
    // A loss lowers the trace from the fibre's level; the end's reflection first lifts it, and
    // its fall, cut short by where the end is placed, fits a ramp as well. The fall is the end's
    // own when a point just before its start p, or p itself, stands above the mean of the fibre
    // before it by more than four deviations of single points, read from the differences of
    // neighbouring points on that fibre (the fibre's own fall cancels out of them).
    const int64_t m = std::max<int64_t>(8, PulsePoints / 2);
    const int64_t top = p - 2;
    if (top - m - 1 < a) return false;
    double sum = 0, diffs = 0, diffs2 = 0;
    for (int64_t k = top - m; k < top; ++k) {
        const double d = Level(k) - Level(k - 1);
        sum += Level(k);
        diffs += d;
        diffs2 += d * d;
    }
    const double n = double(m), fibre = sum / n, meanDiff = diffs / n;
    const double pointNoise = std::sqrt(std::max(diffs2 / n - meanDiff * meanDiff, 0.0) / 2);
    double highest = Level(top);
    for (int64_t k = top; k <= p; ++k) highest = std::max(highest, Level(k));
    return highest - fibre > 4 * pointNoise;
}

bool TAuto::EndCutsFallShort(int64_t p, int64_t b) const {
    // A loss falls at its own rate up to the end, and behind the end the trace rises (a
    // reflection) or falls far faster as the pulse leaves the fibre. An end placed part way down
    // its own fall has that fall before it as well: the trace falls on behind it at about the rate
    // it fell before it, a few times that rate at most as the fall steepens. Over as many points
    // behind the end as the fall has before it, the trace rises above the end's level by more
    // than the fall, or falls by six times as much.
    const int64_t m = b - p, to = std::min(b + m, int64_t(PointCount) - 1);
    if (m < 1 || to <= b) return true;
    const double fall = Level(p) - Level(b);
    const double highest = MaxInWindow(b + 1, to - b - 1); // points b + 1 to to
    return highest - Level(b) > fall || Level(b) - Level(to) > 6 * fall;
}

bool TAuto::EndFallStandsOut(int64_t a, int64_t b, int64_t p) const {
    // Scatter about a fit counts each point as if alone; the points of a receiver that smooths
    // them wander together, and the fibre's own level wanders too. The fall the trace shows at
    // the end, from a mean over m points before the start p to a mean over the last m points up
    // to b, stands out of the same difference taken all along the fibre before it (from a) by
    // three and a half of its deviations (the best of many starts was taken).
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const int64_t m = std::max<int64_t>(2, std::min<int64_t>((b - p) / 2, PP));
    const int64_t gap = b - m + 1 - p;
    const int64_t from = std::max(a, p - 12 * (2 * m + gap));
    std::vector<double> sum(size_t(p - from + 1));
    for (size_t j = 1; j < sum.size(); ++j) sum[j] = sum[j - 1] + Level(from + int64_t(j) - 1);
    double n = 0, s1 = 0, s2 = 0;
    for (int64_t k = from; k + 2 * m + gap <= p; ++k) {
        const auto i = size_t(k - from);
        const double d = (sum[i + size_t(m)] - sum[i] - sum[i + size_t(2 * m + gap)] + sum[i + size_t(m + gap)]) /
                         double(m);
        n += 1;
        s1 += d;
        s2 += d * d;
    }
    if (n < double(m)) return false;
    const double centre = s1 / n, spread = std::sqrt(std::max(s2 / n - centre * centre, 0.0));
    double last = 0;
    for (int64_t k = b - m + 1; k <= b; ++k) last += Level(k);
    const double shown = (sum.back() - sum[sum.size() - 1 - size_t(m)] - last) / double(m) - centre;
    return shown >= 3.5 * spread;
}

// The running values of the search of one section (SearchSection): set at its start, then moved
// on by every pass, each of which searches on from the step the pass before found.
struct TAuto::TSectionSearch {
    TSectionSearch(int64_t from, int64_t to, double& stepFound) : a(from), b(to), step(stepFound) {}
    const int64_t a;    // the section's first point
    const int64_t b;    // its last point, where the event that ends it lies
    double& step;       // dB: the step found, positive for a drop, negative for a rise
    double floor = 0;   // dB: a mean below it lies in the noise (NoiseFloor + NoiseMargin)
    double pointKm = 0; // km from one point to the next at the section's end
    // The mean one window past the section's start, and its points.
    double startLevel = 0;   // dB
    int64_t startWindow = 0; // points
    // Passes that look only within two windows of the start, with the shortest window the noise
    // allows, until they find nothing there.
    bool nearStart = true;
    int64_t cur = 0;        // point the pass searches from; then the step it found
    int64_t window = 0;     // points of the means
    double slope = 0;       // dB per point: the fibre's fall the step detector allows for
    double fitSlope = 0;    // dB per point: the slope of the line fitted to the fibre before cur
    double rise = 0;        // dB: a rise beyond it is a step
    double drop = 0;        // dB: a drop beyond it is a step
    bool dropFound = false; // the pass before found a drop beyond the drop threshold
    bool riseFound = false; // or a rise beyond the rise threshold within two windows of the start
};

int TAuto::SearchSection(int64_t a, int64_t b, int64_t& pos, double& step) {
    TSectionSearch s(a, b, step);
    if (!StartSectionSearch(s)) return 0;
    bool searching = true;
    while (searching) searching = SectionSearchPass(s);
    pos = s.cur;
    if (b - s.cur < Window) return 0;
    if (Rules.StandsOut) {
        const int verdict = JudgeAgainstWander(s);
        if (verdict <= 0) return verdict;
    }
    if (step < 0.5 * s.drop) return step <= -s.rise ? -1 : 0;
    pos = PlaceSectionEvent(s);
    return 1;
}

bool TAuto::StartSectionSearch(TSectionSearch& s) {
    const double pointTime = Time(s.b) - Time(s.b - 1);
    s.pointKm = Dist(s.b) - Dist(s.b - 1);
    s.slope = pointTime * StartSlope / 8;
    s.floor = NoiseFloor + TH.NoiseMargin;
    s.cur = s.a;
    // The mean one window past the start, over as many points as the noise at the start asks for.
    const int64_t firstWindow = std::min<int64_t>(TH.MaxPoints, Window);
    s.window = NoiseWindow(Average(s.a, firstWindow, 0), 0.05, Window / 2 + 4, TH.MaxPoints);
    s.startWindow = s.window;
    s.startLevel = Average(s.a + Window, s.window, 0);
    s.step = 0;
    return !(s.startLevel < s.floor);
}

bool TAuto::SectionSearchPass(TSectionSearch& s) {
    const int64_t passFrom = s.cur;
    const int64_t windowBefore = s.cur - s.window;
    const double level = windowBefore < s.a ? s.startLevel : Average(windowBefore, s.window, 0);
    const int64_t limit = ChooseSectionWindow(s, level);
    const int64_t from = FitFibreBeforeCur(s, level, windowBefore);
    FindSectionStep(s, from, limit);
    if (s.cur >= limit && s.nearStart) {
        // Nothing near the start: the search goes on with the usual windows.
        s.nearStart = false;
        s.cur = passFrom + 1;
    }
    s.dropFound = s.cur < limit && s.step > s.drop;
    s.riseFound = s.cur < limit && -s.step > s.rise && s.cur < s.a + 2 * int64_t(Window);
    return passFrom < s.cur && !s.nearStart;
}

int64_t TAuto::ChooseSectionWindow(TSectionSearch& s, double level) {
    // As many points as the noise at the level asks for, enough for the fibre's fall to show; near
    // the start the fewest the noise allows, over two windows from the start. Means that the fall
    // alone widens to more than twice what the noise asks for reach back no further than the
    // section's start: on a quiet trace slowly falling fibre asks for tens of metres, and a
    // section that starts behind a loss with gains a few pulses behind it read them as one rise.
    const int64_t forNoise = NoiseWindow(level, 0.05, Window / 2 + 4, TH.MaxPoints);
    s.window = forNoise;
    if (s.slope > 0 && double(s.window) * s.slope < 0.004) {
        s.window = TruncIndex(0.004 / s.slope);
        if (s.window > 2 * forNoise) s.window = std::max(std::min(s.window, s.cur - s.a), forNoise);
        // Behind a drop the pass before found, the widened means, the fibre behind the step and
        // the fit that places it reach past it by the pulse and two windows: where a second event
        // lies within that reach (a splice a few pulses before a larger loss), the fit slides onto
        // the larger step and the first is never seen again. The means the noise asks for, which
        // found the drop, place it again there.
        if (Rules.SearchOn && s.dropFound && s.window > forNoise && WideMeansReachNextStep(s)) s.window = forNoise;
    }
    const int64_t fewest = NoiseWindow(level, 0.05, TH.MinPin, TH.MaxPoints);
    if (s.window <= fewest) s.nearStart = false;
    int64_t limit = s.b;
    if (s.nearStart) {
        limit = 2 * s.window + s.a;
        s.window = fewest;
    }
    // Behind a step the pass before found, the means stay within the points before it: wider ones
    // would reach over it. A rise close behind the start (a gain whose rise the mean at the start
    // already reads) keeps as many as the noise allows: wider means take its top and the fall of
    // an event close behind it for one stretch of fibre.
    if (Rules.SearchOn && (s.dropFound || s.riseFound) && s.cur > s.a)
        s.window = std::min<int64_t>(s.window, std::max<int64_t>((s.cur - s.a) / 2, s.riseFound ? fewest : 2));
    return limit;
}

bool TAuto::WideMeansReachNextStep(const TSectionSearch& s) const {
    const int64_t from = s.cur + std::max<int64_t>(PulsePoints, 1);
    // The drop is one step of its own where the trace has settled behind its pulse, over single
    // points at a pulse no longer than the settle means, as a start between points reads it (a
    // step that runs on into the next is both, and the looks close behind and before events part
    // them); the event that ends the section is not read: the look close before it finds the
    // steps there.
    return Settled(from, s.slope, PulseOfAFewPoints() ? 1 : 0) &&
           HoldsEvent(from, std::min(s.b, from + 2 * s.window), s.slope, false);
}

int64_t TAuto::FitFibreBeforeCur(TSectionSearch& s, double level, int64_t windowBefore) {
    const double meanNoise = NoiseAtLevel(level - s.floor, 4);
    int64_t from = s.window < Window ? s.cur - s.window - Window : s.cur - 2 * s.window;
    from = std::max(from, s.a);

    // The noise and slope of the fibre before cur.
    double noise = 0;
    BestFitNoise(from, 2 * s.window, s.a, noise, s.fitSlope);
    if (s.nearStart) {
        double earlierNoise = 0, earlierSlope = 0;
        BestFitNoise(from - s.window, 2 * s.window, s.a - s.window, earlierNoise, earlierSlope);
        if (earlierNoise < noise) {
            noise = earlierNoise;
            s.fitSlope = earlierSlope;
        }
    } else if (Rules.FibreSlope) {
        SkipFasterFallAtStart(s, from, noise);
    }
    // Fibre does not rise: a fit that rises holds a gain's rise, and taken for the fibre's slope
    // it would walk the start of the next event back over the fibre before it to that rise's top.
    s.fitSlope = std::max(s.fitSlope, 0.0);
    s.slope = s.fitSlope;
    if (2 * s.window < from - s.a) {
        // The mean fall between the window at the start and the window before cur.
        const double centres = (double(windowBefore) + double(s.window) / 2) -
                               (double(s.a + Window) + double(s.startWindow) / 2);
        if (centres != 0) s.slope = (s.startLevel - level) / centres;
    }
    // Fibre is taken to fall by 0.16 dB/km at least, against a slope the noise hides. A fibre
    // that falls more slowly, by more than the fit's noise over its windows, keeps the slope
    // the fit measures: the lowest slope would tilt the trace into rises of its own.
    double lowest = 0.16 * s.pointKm;
    if (Rules.FibreSlope && s.fitSlope > 0 && s.fitSlope < lowest &&
        (lowest - s.fitSlope) * double(2 * s.window) > noise)
        lowest = s.fitSlope;
    s.slope = std::max(s.slope, lowest);

    // The thresholds of the step detector: the noise of the fit and of the means; twice that near
    // the start and within two pulses of the section's end.
    s.rise = s.drop = noise + meanNoise;
    if (s.b - from < 2 * int64_t(PulsePoints) || s.nearStart) {
        s.rise *= 2;
        s.drop *= 2;
    }
    return from;
}

void TAuto::SkipFasterFallAtStart(TSectionSearch& s, int64_t& from, double& noise) const {
    if (s.dropFound || from != s.a || from + 4 * s.window > s.b) return;
    // The scatter about a straight line is noise only where the trace is straight. A section that
    // begins on the tail of the event before it (a launch or a receiver still recovering) falls
    // faster and curves there; that curve would count as noise over the whole section and could
    // pass for a step at its start. When the next two windows fall more slowly and scatter less,
    // their noise and slope are the fibre's, and the search begins where the trace first falls
    // like that fibre. Fibre does not rise either: where the first two windows rise by half their
    // scatter or more, that scatter is mostly the rise of a gain close behind the start, whose
    // step would count as noise and raise the thresholds past it.
    double laterNoise = 0, laterSlope = 0;
    FitNoise(from + 2 * s.window, from + 4 * s.window, laterNoise, laterSlope);
    const bool rises = -s.fitSlope * double(2 * s.window) > noise / 2;
    if (laterNoise > 0 && laterNoise < noise && (laterSlope < s.fitSlope || rises)) {
        from = SkipFasterFall(from, from + 2 * s.window, s.window, std::max(laterSlope, 0.0), laterNoise);
        noise = laterNoise;
        s.fitSlope = laterSlope;
    }
}

void TAuto::FindSectionStep(TSectionSearch& s, int64_t from, int64_t limit) {
    s.cur = FindLevelStep(View(), from, limit, s.window, s.rise, s.drop, s.floor, s.slope, &s.step);
    if ((s.rise < -s.step && -s.step < 2 * s.rise) || s.step > s.drop) LookAgainAroundStep(s, limit);
}

void TAuto::LookAgainAroundStep(TSectionSearch& s, int64_t limit) {
    // A second look around the step with the end threshold as the drop: a rise there beyond the
    // step (or beyond twice the rise threshold, for a rise) is taken instead. Otherwise a drop is
    // looked for again from a little before it, with half the drop threshold. A rise behind the
    // drop inside the section is no reflection's, which rises before it falls, but a gain's behind
    // a loss: the loss stays, and the next pass, searching on from it, finds the gain (taken first,
    // the gain had the loss's fall in the fibre the next pass fits before it, whose scatter hid
    // both). A rise at the section's end is the rise of the event that ends it, taken where the look
    // close before that event finds the steps just before it; where that look finds none, the drop
    // stays, as the first of those steps (taken, the rise left them all to the event's loss).
    const int64_t reach = std::max<int64_t>(int64_t(Window) + TH.MinPin, s.window);
    const double riseThreshold = s.step < 0 ? 2 * s.rise : s.rise;
    double aroundStep = 0;
    const int64_t around = FindLevelStep(View(), s.cur - s.window - 4, s.cur + reach, s.window, riseThreshold, TH.THEnd,
                                         s.floor, s.slope, &aroundStep);
    const bool riseTaken = (s.step > 0 && -aroundStep > s.step) || (s.step < 0 && -aroundStep > riseThreshold);
    auto riseBehindDrop = [&] {
        if (!(s.step > 0 && around > s.cur)) return false;
        if (around < s.b) return true;
        int64_t beforePos = 0;
        double beforeStep = 0;
        TStepBehind behind;
        return Rules.CloseEvents && !SearchCloseBefore(s.a, s.b, beforePos, beforeStep, &behind);
    };
    if (riseTaken && !riseBehindDrop()) {
        s.step = aroundStep;
        s.cur = around;
    } else if (s.step > 0 && s.cur - s.window - 4 >= s.a) {
        s.cur = FindLevelStep(View(), s.cur - s.window - 4, limit, s.window, s.rise, 0.5 * s.drop, s.floor, s.slope,
                              &s.step);
    }
}

int TAuto::JudgeAgainstWander(const TSectionSearch& s) const {
    // A step must stand clear of the fibre's own variation as the same means show it along the
    // section: beyond the loss threshold by two of its deviations. Where the section is fibre
    // long enough to show that variation (as much as the two-line look needs on either side of
    // a step), a step within it is turned down, and the caller looks on behind it.
    const int64_t P = std::max<int64_t>(PulsePoints, 1);
    const int64_t side = FibreSidePoints();
    if (!((s.step >= 0.5 * s.drop || s.step <= -s.rise) && s.b - s.a >= 2 * side + P)) return 1;
    // A rise whose top would make a reflection of the reflectance threshold is judged by its
    // reflectance, not by its step. (The highest point over the window after it, above the mean
    // before it, errs towards a reflection.)
    if (s.step < 0) {
        int64_t top = s.cur;
        const double h = MaxInWindow(s.cur, Window + 2, &top) - Average(s.cur - s.window, s.window, 0);
        if (EventReflectance(View(), Time(top), h) >= TH.THRef) return -1;
    }
    const double band = WanderBand(kStepClearOfWander, s.cur, s.window, P, s.a, s.b);
    if (std::fabs(s.step) >= band) return 1;
    // A step within the band is judged again by where the trace stands two pulses behind it,
    // against what the fibre usually does over that distance along the section (the median
    // change of the same means, the same gap apart): a loss or gain clear of the fibre's
    // variation at both scales is an event even where the means over a window shorter than the
    // pulse saw only part of it (a long pulse spreads a step over hundreds of points), and a loss
    // behind a rise ends a weak reflection. The fibre's usual fall is read from the section, not from the slope the
    // step detector allows for: near a launch or a receiver's tail that slope is the tail's.
    const double before = Average(s.cur - s.window, s.window, 0);
    const double behind = Average(s.cur + 2 * P, s.window, 0);
    double usualFall = s.slope * double(2 * P + s.window);
    const double bandAcross = WanderBand(kStepClearOfWander, s.cur, s.window, 2 * P, s.a, s.b, &usualFall);
    return std::fabs(before - behind - usualFall) >= std::max(band, bandAcross) ? 1 : 0;
}

int64_t TAuto::PlaceSectionEvent(const TSectionSearch& s) const {
    // The event: past the peak to where the trace falls, back over the fall, back to where a rise
    // begins.
    const int64_t lo = s.cur - s.window;
    // Points before the fall that lie above the next by no more than the noise of single points
    // are fibre: the walk over the fall would take them in and place the event early.
    int64_t p = SkipToFall(s.cur, s.cur + s.window);
    if (Rules.WalkBack && SkippedNoPeak(s.cur, p)) p = s.cur;
    const double pointNoise = OffFibre(Level(p), kStepWalkPoint);
    p = WalkBackSteep(p, lo, s.fitSlope, Rules.WalkBack ? pointNoise : 0.0);
    if (Rules.EventStart) p = WalkBackOverRamp(p, lo, s.step, s.fitSlope, pointNoise);
    return WalkBackToRiseStart(View(), p, lo - 1, pointNoise);
}

bool TAuto::SkippedNoPeak(int64_t cur, int64_t p) const {
    // Only a peak is skipped: behind a loss without one (a pulse shorter than a point), points
    // that wander within the noise of single points are the fibre after it.
    return View().PulseTimeAt(Time(cur)) < Time(cur + 1) - Time(cur) && p > cur &&
           MaxInWindow(cur, p - cur + 1) <= Level(cur) + OffFibre(Level(cur), kStepWalkPoint);
}

int64_t TAuto::WalkBackOverRamp(int64_t p, int64_t lo, double step, double fibreSlope, double pointNoise) const {
    // A long pulse spreads the fall over so many points that each drops by little more than the
    // noise of single points, and the walk over a steep fall stops on it: means over a few points
    // still show the fall. The means span as many points as the fall takes to drop by four times
    // that noise, within a quarter of the pulse. A fall slower than that is no edge such means
    // find: on a short pulse or on the backscatter's own wander (a few hundredths of a dB over the
    // pulse), means cut short to a quarter of the pulse moved the event by a few points along
    // whatever the trace did there.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const double perPoint = step / double(PP);
    if (!(perPoint > 0 && perPoint < 2 * pointNoise)) return p;
    const int64_t q = TruncIndex(std::ceil(4 * pointNoise / perPoint));
    if (q >= 2 && q <= PP / 4)
        while (p - q > lo && Average(p - q, q, 0) - Average(p, q, 0) > (0.6 * perPoint + fibreSlope) * double(q)) --p;
    return p;
}

int64_t TAuto::SkipFasterFall(int64_t i, int64_t lim, int64_t w, double slope, double noise) const {
    const int64_t q = std::max<int64_t>(w / 4, 1);
    const double allowed = 1.2 * slope * double(w) + noise;
    double a1 = Average(i, q, 0), a2 = Average(i + w, q, 0);
    while (i < lim && a1 - a2 > allowed) {
        a1 = RunningAverage(i + 1, q, 0, a1);
        a2 = RunningAverage(i + 1 + w, q, 0, a2);
        ++i;
    }
    return i;
}

void TAuto::BestFitNoise(int64_t a, int64_t n, int64_t lo, double& noise, double& slope) const {
    const int64_t lo2 = std::max(lo, a - 4 * n);
    const int64_t start = std::min((a + lo) / 2, lo2);
    FitNoise(start, a + n, noise, slope);
    if (SlopeNoiseFloor() < noise && n >= TH.MinPin) {
        double noise2 = 0, slope2 = 0;
        FitNoise(a, a + n, noise2, slope2);
        if (noise2 < noise) noise = noise2;
    }
}

double TAuto::SlopeNoiseFloor() const {
    const double pw = View().FxdPulseWidthAtTime(0);
    return pw > 0 ? 0.5 / std::sqrt(pw) + 0.002 : 0.502;
}

int64_t TAuto::SkipToFall(int64_t i, int64_t lim) const {
    const double v = Level(i);
    while (i < lim - 2 && (Level(i + 1) >= v || Level(i + 2) >= v)) ++i;
    return i;
}

double TAuto::ScatterAround(const TAutoSection& A, const TAutoSection& B) const {
    // Means over windows of a pulse and its recovery, about the lines of the sections, over up to
    // four windows of each next to the event: the scatter a step of that width must stand out
    // of. Noise that wanders over more than a point counts fully, as it does for a step.
    const int64_t w = std::max<int64_t>(Window, PulsePoints);
    double sum = 0;
    int64_t count = 0;
    auto add = [&](const TAutoSection& s, int64_t from, int64_t to) {
        // Only points on the section: where it starts between two points, the one before its
        // start still belongs to the event before it.
        from = std::max(from, FirstPointOf(s));
        for (int64_t k = from; k + w <= to + 1; k += w) {
            const double d = Average(k, w, 0) - s.LineAt(Dist(k + w / 2));
            sum += d * d;
            ++count;
        }
    };
    const int64_t aEnd = PointOf(A.EndDist), bStart = PointOf(B.StartDist);
    add(A, aEnd - 4 * w, aEnd - 1);
    add(B, bStart, std::min(bStart + 4 * w, PointOf(B.EndDist)) - 1);
    return count > 1 ? std::sqrt(sum / double(count)) : 0.0;
}

bool TAuto::LineBent(const TAutoSection& s) const {
    const int64_t points = PointOf(s.EndDist) - PointOf(s.StartDist) + 1;
    if (points < 2 || !(FiberAtt > 0)) return false;
    const double level = 0.5 * (s.StartLevel + s.EndLevel);
    return (s.Slope() - FiberAtt) * s.Length() > 3 * NoiseAtLevel(level - NoiseFloor, double(points));
}

// The least share of the loss threshold a loss too small to find must reach to bend a section: a
// long section's many points let a far smaller step stand out of their noise, which is no loss but
// the backscatter's own slow curve.
constexpr double kSmallLossShare = 0.2;

int64_t TAuto::FibreStartPastSmallLosses(const TAutoSection& s) const {
    // A loss too small to find lowers the points behind it but the line over the whole section
    // only in part: the line leans and lies off the fibre at the section's end, below it for a
    // loss in the section's first two thirds and above it for one closer to the end, and the
    // event there is read against it. The stretch is split where two lines of one slope fit it
    // best, and the fibre taken from behind that loss's fall, as long as the loss stands out of
    // what the lines' points let a step tell (three deviations of it): the step tells the bend,
    // not a slope above typical fibre's, which fibre of a lower attenuation never reaches. The
    // first split keeps the two-line look's fibre before it (the start may lie on the tail of the
    // event before). The fibre behind a loss needs half a pulse (twelve points at least) to show
    // its line, and tells the next one: at long pulses a small loss a few pulses ahead of an
    // event leaves little more than that before it.
    const int64_t pulse = std::max<int64_t>(PulsePoints, 1);
    const int64_t gap = pulse + 1, side = std::max<int64_t>(pulse / 2, 12);
    const int64_t start = PointOf(s.StartDist), b = PointOf(s.EndDist);
    int64_t a = start;
    for (;;) {
        const TOneSlopeSplit split = BestOneSlopeSplit(a, b, a == start ? FibreSidePoints() : side, side, gap);
        if (split.At < 0) break;
        const double before = double(split.At), behind = double(b - a - split.At - gap);
        const double rms = std::sqrt(std::max(split.Rss, 0.0) / (before + behind - 3));
        // A step between two lines of one slope deviates by about the points' noise about them
        // times sqrt(4 / n1 + 4 / n2), n1 and n2 the points of its sides.
        if (!(split.Step > 3 * rms * std::sqrt(4 / before + 4 / behind)) || split.Step < kSmallLossShare * TH.THLoss)
            break;
        a += split.At + gap;
    }
    return a;
}

bool TAuto::StepOnTwoLines(const TAutoSection& A, const TAutoSection& B) const {
    const int64_t side = FibreSidePoints();
    const int64_t e = PointOf(A.EndDist), s = PointOf(B.StartDist);
    if (e - PointOf(A.StartDist) < side || PointOf(B.EndDist) - s < side || s <= e) return false;
    // Centred sums of the last side of A and the first side of B (x in points from e).
    auto part = [&](int64_t from) {
        TSideSums p;
        for (int64_t k = from; k < from + side; ++k) {
            p.mx += double(k - e);
            p.my += Level(k);
        }
        p.mx /= double(side);
        p.my /= double(side);
        for (int64_t k = from; k < from + side; ++k) {
            const double dx = double(k - e) - p.mx, dy = Level(k) - p.my;
            p.sxx += dx * dx;
            p.sxy += dx * dy;
            p.syy += dy * dy;
        }
        return p;
    };
    // The same marks as a step of that look.
    const TTwoLines lines = OneSlopeLines(part(e - side), part(s));
    return TwoLineStepStandsOut(lines.step, lines.rss, 2 * side, e, side, s - e);
}

void TAuto::ComputeLosses() {
    const int n = Items.GetCount();
    for (int i = 0; i + 1 < n; ++i) {
        TAutoSection& A = *Items.GetItem(i);
        TAutoSection& B = *Items.GetItem(i + 1);
        const double lenA = A.Length(), lenB = B.Length();
        if (B.ShortBehind(A) && lenA + lenB != 0) {
            // A short section after a long gap: its start level leans on the line through its
            // end with the slope of the section before.
            double sa = float(A.Slope());
            if (!(sa > 0)) sa = FiberAtt;
            B.StartLevel = (B.StartLevel * lenB + (lenB * sa + B.EndLevel) * lenA) / (lenB + lenA);
        }
        A.Loss = A.EndLevel - (B.Slope() * (B.StartDist - A.EndDist) + B.StartLevel);
    }
}

void TAuto::MergeRiseAndFall(TSearchEnd& end) {
    // Fibre does not gain several dB: a rise of that size followed within a few pulses by a fall
    // of about its height, back to the same backscatter, is the top of one reflection (a top that
    // the receiver held longer than the pulse). The event keeps the rise's place and the top as
    // its peak; its loss is what the two steps leave.
    const double PKm = std::max(Dist(PulsePoints) - Dist(0), 0.0);
    for (int i = 0; i + 1 < Items.GetCount(); ++i) {
        TAutoSection& A = *Items.GetItem(i);
        const TAutoSection& B = *Items.GetItem(i + 1);
        const bool last = i + 2 == Items.GetCount();
        const double gain = -A.Loss;
        if (!(gain >= 1.0) || B.Length() > 4 * PKm + (B.StartDist - A.EndDist)) continue;
        if (!(B.Loss >= 0.5 * gain)) continue;
        if (B.PeakLevel > A.PeakLevel) {
            A.PeakLevel = B.PeakLevel;
            A.PeakDist = B.PeakDist;
        }
        A.PeakLevel = std::max(A.PeakLevel, std::max(B.StartLevel, B.EndLevel));
        A.Loss = A.Loss + B.Loss;
        if (last) {
            A.Loss = B.Loss - gain;
            end.dist = A.EndDist;
            end.peak = A.PeakLevel;
        }
        Items.Delete(i + 1);
        if (!last) ComputeLosses();
        --i;
    }
}

double TAuto::TraceEndLevel() const {
    const int64_t w = std::max<int64_t>(Window, 1);
    return Average(int64_t(PointCount) - w, w, 1);
}

void TAuto::PruneEvents(TSearchEnd& end, double lossThreshold, double gainThreshold) {
    ComputeLosses();
    // A reflection taken for a gain and a fall is one event before its fall is judged as an end.
    if (Rules.PlausibleValues) MergeRiseAndFall(end);
    int n = Items.GetCount();
    int i = 0;
    int splits = n;
    while (i < n - 1) {
        TAutoSection& A = *Items.GetItem(i);
        TAutoSection& B = *Items.GetItem(i + 1);
        if (A.Loss > TH.THEnd) {
            // The fibre ends at this event.
            Items.SetCount(i + 1);
            end.dist = A.EndDist;
            end.peak = A.PeakLevel;
            end.level = A.EndLevel;
            return;
        }
        const double sA = A.Slope();
        // A section that rises clearly is no fibre flatter than it: it holds a gain's rise that
        // the searches took for no event. The gain is split off where its rise begins, so that
        // neither the event before it nor the one that ends the section merges away with it.
        // Each split counts against the sections the pruning began with, so the walk ends.
        if (splits > 0 && sA < 0 && -sA * A.Length() > lossThreshold && FlatStandsOut(A) && SplitAtRise(i)) {
            --splits;
            ComputeLosses();
            n = Items.GetCount();
            continue;
        }
        if (EventMerges(A, B, lossThreshold, gainThreshold, end.maxSlope)) {
            // The event goes: B takes A's start (unless A was steeper than fibre) and its line.
            if (sA < end.maxSlope) {
                B.FallOnly = false;
                B.StartDist = A.StartDist;
                FitSectionLine(B);
            }
            Items.Delete(i);
            ComputeLosses();
            n = Items.GetCount();
            i = 0;
            continue;
        }
        if (A.Length() * FiberAtt > lossThreshold) LowerMaxSlope(end.maxSlope, sA);
        ++i;
    }
    if (Rules.PlausibleValues) {
        MergeRiseAndFall(end);
        n = Items.GetCount();
    }
    if (n >= 2) DropLastIfNoFibre(end);
}

bool TAuto::SplitAtRise(int i) {
    // The rise: from where it begins (walked back from the point that passes halfway up the
    // section's line) to the top where the trace stops rising. A gain lifts the trace over its
    // pulse; a slower rise is no gain's. The part before keeps a point of fibre of its own, the
    // part behind its top and the point the section ends on.
    TAutoSection& A = *Items.GetItem(i);
    const int64_t a = PointOf(A.StartDist), b = PointOf(A.EndDist);
    // Behind a reflection the receiver's recovery rises too.
    if (b - a < 3 || (i > 0 && PrunedReflective(*Items.GetItem(i - 1), A))) return false;
    const double mid = (A.StartLevel + A.EndLevel) / 2;
    int64_t k = a + 1;
    while (k < b && Level(k) < mid) ++k;
    if (k >= b) return false;
    const int64_t pos = RiseStart(k, a + 1);
    const int64_t top = RiseTop(k, b, Level(k));
    if (pos <= a || top >= b || top <= pos || top - pos > std::max<int64_t>(PulsePoints, 1) + 1) return false;
    TAutoSection found = EventSection(A, pos, A.EndLevel - A.StartLevel, false);
    A.StartDist = Dist(top);
    FitSectionLine(A);
    Items.Insert(new TAutoSection(found), i);
    return true;
}

bool TAuto::EventMerges(const TAutoSection& A, const TAutoSection& B, double lossThreshold, double gainThreshold,
                        double& maxSlope) const {
    const bool reflective = PrunedReflective(A, B);
    const double sA = A.Slope(), sB = B.Slope();
    const bool slopeSeen = !Rules.StandsOut || SlopeStandsOut(A, maxSlope);
    const bool flatSeen = !Rules.StandsOut || FlatStandsOut(A);
    if (slopeSeen && sA > maxSlope && sA < sB) maxSlope = 1.001 * sA;
    // A step no larger than twice the scatter of the trace about the lines on either side of it
    // (both lines may lie off by it) is noise, whatever the thresholds.
    const bool inNoise = Rules.StandsOut && StepInScatter(A, B, reflective);
    return inNoise || (-gainThreshold < A.Loss && A.Loss < lossThreshold && !reflective) ||
           (flatSeen && sA < kFlatSlope && A.Loss < (sB - sA) * A.Length() + lossThreshold) ||
           (slopeSeen && sA > maxSlope && !reflective && TailDownInside(A, maxSlope) < 0);
}

bool TAuto::PrunedReflective(const TAutoSection& A, const TAutoSection& B) const {
    double h = A.PeakLevel - A.EndLevel;
    if (A.Loss < 0) h += A.Loss;
    double r = EventReflectance(View(), View().DistanceToTime(A.PeakDist), h);
    if (r >= TH.THRef && std::fabs(A.Loss) < 0.4 && A.PeakLevel - A.EndLevel < 0.4)
        r = SmallReflectance(View(), PointOf(A.EndDist), A.EndLevel, PointOf(B.StartDist), B.StartLevel, A.Loss);
    return r >= TH.THRef && !(Rules.StandsOut && PeakInPointNoise(A, h));
}

bool TAuto::PeakInPointNoise(const TAutoSection& A, double height) const {
    // Near the noise the backscatter is low, so a spike of the noise reads as a high reflectance:
    // a rise is a reflection only where its peak stands above the noise of single points at its
    // level (a weak reflection 10 dB above the noise stands at twice it, a spike 3 dB above it at
    // less than half).
    return height <= PointNoise(A.EndLevel);
}

bool TAuto::SlopeStandsOut(const TAutoSection& A, double maxSlope) const {
    // A slope above maxSlope tells an event zone from fibre only where the section is long enough
    // for the excess fall to stand out of the noise of its points.
    const int64_t points = PointOf(A.EndDist) - PointOf(A.StartDist) + 1;
    return (A.Slope() - maxSlope) * A.Length() >
           3 * NoiseAtLevel(A.EndLevel - NoiseFloor, double(std::max<int64_t>(points, 1)));
}

bool TAuto::FlatStandsOut(const TAutoSection& A) const {
    // A section that falls more slowly than fibre can is no fibre, but only where it is long
    // enough for that to stand out of the noise of its points: the few points of a short section
    // hold no slope. The fall of a line fitted over n points deviates by the noise of single
    // points times sqrt(12 (n - 1) / (n (n + 1))).
    const int64_t points = PointOf(A.EndDist) - PointOf(A.StartDist) + 1;
    return (kFlatSlope - A.Slope()) * A.Length() > 3 * LineFallNoise(A.EndLevel, points);
}

bool TAuto::StepInScatter(const TAutoSection& A, const TAutoSection& B, bool reflective) const {
    // A step that two lines of one slope found was judged against the noise of the points about
    // those lines, over 50 m of fibre and more on either side.
    if (A.Lines || !(std::fabs(A.Loss) <= 2 * ScatterAround(A, B)) || reflective) return false;
    return !(Rules.BentLineStep && StepBesideBentLine(A, B));
}

bool TAuto::StepBesideBentLine(const TAutoSection& A, const TAutoSection& B) const {
    // A line bent by a loss too small to find reads a loss against it short (the line lies below
    // the points at the end of A, above them at the start of B): such a loss is judged on lines of
    // one slope over the fibre next to it instead.
    return A.Loss > 0 && (LineBent(A) || LineBent(B)) && StepOnTwoLines(A, B);
}

void TAuto::DropLastIfNoFibre(TSearchEnd& end) {
    const int n = Items.GetCount();
    const TAutoSection& A = *Items.GetItem(n - 2);
    TAutoSection& B = *Items.GetItem(n - 1);
    if (!(B.Slope() < 0 || B.Slope() > end.maxSlope)) return;
    const int64_t fibreEnd = Rules.PlausibleValues ? BackscatterEnd(B) : -1;
    if (fibreEnd >= 0) {
        EndBackscatterAt(B, fibreEnd, end);
        return;
    }
    end.dist = A.EndDist;
    end.peak = A.PeakLevel;
    end.level = A.EndLevel;
    // What followed was no fibre (a receiver recovering from the end's reflection): the fibre
    // ends at A.
    Items.Delete(n - 1);
}

void TAuto::EndBackscatterAt(TAutoSection& B, int64_t fibreEnd, TSearchEnd& end) {
    // The last section begins as fibre and takes in the fall at its end: the fibre ends where its
    // backscatter ends, not at the event before it.
    B.EndDist = Dist(fibreEnd);
    FitSectionLine(B);
    B.Loss = B.EndLevel - TraceEndLevel();
    end.slope = B.Slope();
    end.dist = B.EndDist;
    end.level = B.EndLevel;
    SetPeak(fibreEnd, std::max<int64_t>(PulsePoints, 1), B);
    end.peak = B.PeakLevel;
    ComputeLosses();
}

} // namespace automat
