// The front end of a trace (the launch pulse, the front reflection and what follows them until
// the backscatter falls steadily) and the search for the first stretch of plain fibre.
#include <algorithm>
#include <cmath>

#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"

namespace automat {

namespace {

// Lowest and highest level over [from, end) for an end that only grows: each call scans only
// the points added since the last one, and the result is that of one scan over the whole range.
class TGrowingRange {
public:
    TGrowingRange(const TAutoTrace& t, int64_t from) : t(t), from(from), end(from) {}

    void Extend(int64_t e, double& lo, int64_t& ilo, double& hi, int64_t& ihi) {
        if (end == from || e <= from) {
            t.GetMinMax(min, max, from, e, imin, imax);
            end = std::max(e, from + 1);
        } else if (e > end) {
            double m1 = 0, m2 = 0;
            int64_t i1 = end, i2 = end;
            t.GetMinMax(m1, m2, end, e, i1, i2);
            // The earlier part wins ties, as in one scan from the start.
            if (m1 < min) {
                min = m1;
                imin = i1;
            }
            if (m2 > max) {
                max = m2;
                imax = i2;
            }
            end = e;
        }
        lo = min;
        ilo = imin;
        hi = max;
        ihi = imax;
    }

private:
    const TAutoTrace& t;
    int64_t from, end;
    double min = 0, max = 0;
    int64_t imin = 0, imax = 0;
};

} // namespace

int64_t TAuto::FindFrontEnd(int64_t a, int64_t b, double x, TAutoSection& front, double* edge) {
    const int64_t WW = WideWindow;
    const int64_t PP = std::max<int32_t>(PulsePoints, 1);
    // No front section until one is found, also when the front end reaches past b.
    front.StartDist = -1;

    // The launch peak: in the wide window from a, or, when the window holds nothing clearly
    // above the bottom of the scale, in the two windows after its highest point.
    int64_t p0 = PointOf(0.0);
    if (p0 < a) p0 = 0;
    double min1 = 0, pk = 0;
    int64_t imin1 = a, ip = a;
    view.GetMinMax(min1, pk, a, a + WW + p0, imin1, ip);
    if (a == 0 && pk <= view.MinLevel() + 5.0) view.GetMinMax(min1, pk, ip, ip + 2 * WW, imin1, ip);
    const int64_t ip0 = ip;

    double lo = 0;
    int64_t ilo = ip;
    // The peak over a window and the low after it. A window that still rises (a gain right behind
    // a launch without a front reflection, whose backscatter has just built up) has its low before
    // its peak: the low after the peak is read from the peak on.
    const auto peakAndLowAfter = [&](int64_t from, int64_t to) {
        view.GetMinMax(lo, pk, from, to, ilo, ip);
        while (ilo < ip && ip + WW < b) view.GetMinMax(lo, pk, ip, ip + WW, ilo, ip);
    };
    peakAndLowAfter(ip, ip + WW);

    // The rising edge of the launch pulse, halfway between the lows before and after the peak.
    int64_t j = a;
    if (a < WW) {
        const double mid = (lo + min1) / 2;
        j = FindPrevBelow(ip, mid);
        const double lj = Level(j), lj1 = Level(j + 1);
        const double frac = lj1 != lj ? (mid - lj) / (lj1 - lj) : 0.0;
        if (edge) *edge = Dist(j) + frac * (Dist(j + 1) - Dist(j));
    }

    // Pulse widths for which the peak stays within 0.5 dB of its top (a saturated receiver).
    int64_t k = 0;
    if (pk > -0.5) k = (FindFirstBelowAverage(ip, pk - 0.5, 1) - ip) / PP;

    if (ilo == ip) peakAndLowAfter(ip0 + WW, ip0 + 2 * WW + 10);

    // After a long saturation the receiver dips below the noise: skip that dip.
    if (lo < NoiseFloor && k > 1) {
        ilo = FindPrevBelow(ilo + 2 * PP * (k - 1), NoiseFloor) + 1;
        view.GetMinMax(lo, pk, ilo, ilo + WW + 10, ilo, ip);
        view.GetMinMax(lo, pk, ip, ip + WW + 10, ilo, ip);
    }

    lo = std::max(lo, NoiseFloor);
    const int64_t ie = FindFirstBelowAverage(ip, (pk + lo) / 2, 1);

    // The falling tail: the range grows while its lowest point is its last one and the level
    // still falls by at least one point's worth.
    TGrowingRange tail(view, ip);
    int64_t n = 0, e = 0, ihi = ip;
    double prev = 0, hi = 0;
    do {
        n = TruncIndex(std::ceil((pk - lo + 0.5) / x));
        e = TruncIndex(0.1 * double(PP) + double(ie) + double(n) + 10);
        prev = lo;
        tail.Extend(e, lo, ilo, hi, ihi);
        lo = std::max(lo, NoiseFloor);
    } while (ilo == e - 1 && prev - lo >= x && x > 0); // the range grows only for x > 0

    // Behind an event (the search restarting behind a reflection) a second reflection a pulse or
    // two behind lies inside that tail, whose low is then read behind it: the second was taken
    // into the first's fall, and the section behind both started at the foot of its rise, where
    // the search's first means already hold it. The low is read where the fall from the peak
    // first turns into that rise (higher than the end threshold, within a window and a pulse, the
    // point before the low come down to within a receiver's fall), and the second reflection
    // stands on the front end.
    int64_t secondTop = -1;
    if (a > 0) {
        int64_t k = std::max<int64_t>(ie, ip + 1);
        while (k + 1 < ilo && Level(k + 1) <= Level(k)) ++k;
        int64_t top2 = k;
        if (k > ip && k + 1 < ilo &&
            MaxInWindow(k + 1, ilo - k - 1, &top2) - Level(k) > std::max(RefHeight, TH.THEnd) &&
            Level(k) < (pk + lo) / 2 && top2 - k <= int64_t(Window) + PP &&
            Level(k - 1) - Level(k) <= kReceiverFall.drop) {
            ilo = k;
            lo = std::max(Level(k), NoiseFloor);
            ihi = k;
            secondTop = top2;
        }
    }
    const int64_t top = FindFirstBelowAverage(ip, pk - 0.1, 1);
    if (e >= b) return b - 1;

    // A top that outlasts the tail's low is held by the receiver: the search starts where the
    // trace leaves it.
    int64_t r = 0;
    if (top > ilo && (!Rules.HeldTop || HeldTopFalls(ip, top, pk)))
        r = top;
    else if (ilo == e - 1)
        r = e;
    else
        r = FindPrevBelow(ilo, lo + 0.1) + 1;
    if (Level(r + 1) < Level(r)) ++r;
    r = std::max(r, a + WW);

    // A second reflection on the front end: the trace resumes where it has fallen from it.
    ihi = std::max(ihi, ilo);
    FindFrontSection(ip, ilo, lo, ihi, (ilo - j) + n, front, r);
    if (secondTop >= 0 && front.StartDist >= 0) {
        // The front section holds the fibre between the two, from the point before the low; the
        // search resumes where the second's fall ends (past a top the receiver held),
        // not at the lowest point behind it, which a third event close behind may have lowered.
        front.StartDist = Dist(std::max(PointOf(front.StartDist), ilo - 1));
        const double perPoint = FibrePerPoint(r);
        const int64_t fallEnd = FallEnd(HeldTopEnd(secondTop, r), r, PointNoise(Level(r)), perPoint);
        r = std::min(r, ResolvedStart(secondTop, fallEnd, perPoint));
    }
    return FirstSteadyFall(r, b);
}

bool TAuto::HeldTopFalls(int64_t ip, int64_t top, double pk) const {
    // A reflection held at the top of the receiver's scale ends in the receiver's fall from it.
    // A launch without a front reflection tops out where its backscatter has built up and
    // leaves that level only by the fibre's slow fall and its events' losses: a start where it
    // has fallen 0.1 dB would lie past the events close to the launch.
    const int64_t PP = std::max<int32_t>(PulsePoints, 1);
    return top <= ip + 10 * PP && ReceiverFallFromTop(top, top + PP + 1, pk, top, 0, kReceiverFall.drop) <= top + PP;
}

void TAuto::FindFrontSection(int64_t ip, int64_t ilo, double lo, int64_t from, int64_t count, TAutoSection& front,
                             int64_t& resume) const {
    // A peak after the tail that falls again within the range, high enough for the reflectance
    // threshold.
    const int64_t PP = std::max<int32_t>(PulsePoints, 1);
    double lo2 = 0, pk2 = 0;
    int64_t il2 = from, ih2 = from;
    view.GetMinMax(lo2, pk2, from, from + count, il2, ih2);
    const bool dark = Rules.HeldTop && il2 - ih2 >= PP && FallsIntoDark(ih2, pk2);
    if (il2 - ih2 < PP || dark) return;
    const double h = ReflectanceToPeakHeight(view, 0, TH.THRef);
    double d = pk2 - lo;
    int64_t q = FindPrevBelow(ih2, lo + 0.05 * d + TH.THLoss) - 1;
    int64_t m = 0;
    if (q > ilo) {
        m = ih2 - q;
        lo = Level(q);
        d = pk2 - lo;
    } else {
        q = ilo;
        m = ih2 - ilo;
    }
    const int64_t m3 = m / 3;
    // m3 > 0 means m >= 3: the last test never divides by zero.
    if (!(d > 0.5 * h && d > TH.THLoss && (pk2 >= -0.1 || m3 == 0 || Level(q + m3) > double(m3) * d / double(m) + lo)))
        return;
    front.PeakLevel = pk2;
    front.PeakDist = Dist(ih2);
    resume = il2;
    double l1 = 0, l2 = 0;
    view.GetMinMax(l1, l2, ip, ilo, ilo, ip);
    const int64_t s = FindFirstBelowAverage(ip, Level(ilo) + TH.THLoss, 1);
    ilo = std::min(ilo, s);
    front.StartDist = Dist(ilo);
    front.EndDist = Dist(q);
    front.StartLevel = front.EndLevel = lo;
    front.Loss = 0;
}

int64_t TAuto::FirstSteadyFall(int64_t r, int64_t b) const {
    // The first point from r after which the trace falls and stays lower over g points.
    const int64_t PP = std::max<int32_t>(PulsePoints, 1);
    const int64_t g = PP / 5 + 1;
    for (; r <= b - 3; ++r) {
        if (!(Level(r + 1) < Level(r))) continue;
        int64_t jj = 1;
        while (jj < g && Level(r) >= Level(r + jj + 1)) ++jj;
        const int64_t e2 = r + jj + 1;
        if (Level(e2) < Level(r) && view.SumLevels(e2, g) < view.SumLevels(r, g)) return r;
    }
    return b - 2;
}

bool TAuto::FallsIntoDark(int64_t top, double peak) const {
    // A peak that falls into the dark has no fibre behind it: it is the fibre's end, seen from a
    // launch that held the receiver at the top of its scale for most of the fibre.
    const int64_t PP = std::max<int32_t>(PulsePoints, 1);
    const int64_t fall = FindFirstBelowAverage(top, peak - 3, 1);
    return fall <= top + 2 * PP && fall + 2 * PP <= PointCount && Average(fall + PP, PP, 1) <= NoiseFloor;
}

int64_t TAuto::FindFiberSlope(int64_t i, int64_t w, int64_t limit, double hi, double lo) const {
    const double D = Dist(i + w) - Dist(i);
    const int64_t m = std::max<int64_t>(w / 10 + 1, 1);
    double A1 = Average(i, m, 0);
    double A2 = Average(i + w, m, 0);
    auto S = [this](int64_t k) { return view.Stretch(Level(k)); };
    while (i < limit - w - m) {
        const double drop = A1 - A2;
        if (lo * D < drop && drop < hi * D) break;
        A1 += (S(i + m) - S(i)) / double(m);
        A2 += (S(i + w + m) - S(i + w)) / double(m);
        ++i;
    }
    return i;
}

int64_t TAuto::FindRiseAboveLine(int64_t i, int64_t end, double level, double att, int64_t n) const {
    n = std::max<int64_t>(n, 1);
    const double dd = (Dist(i + 1) - Dist(i)) * att;
    double acc = double(n / 2) * dd;
    end = std::min<int64_t>(end, PointCount);
    long double sum = 0;
    for (int64_t j = i;; ++j) {
        if (j >= end - n) return end - n;
        if (j == i) {
            for (int64_t k = i; k < i + n; ++k) sum += view.Linear(k);
        } else {
            sum += view.Linear(j + n - 1) - view.Linear(j - 1);
        }
        const double v = view.Stretch(view.LinearToLevel(double(sum / n)));
        if (v > level - acc) return j + n / 2;
        acc += dd;
    }
}

} // namespace automat
