#include "analysis/math/EventMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <utility>
#include <vector>

#include "analysis/math/Estimators.h"
#include "analysis/math/EventCode.h"
#include "analysis/math/EventCount.h"
#include "analysis/math/PointClock.h"
#include "analysis/math/Thresholds.h"
#include "analysis/math/TraceLimits.h"
#include "model/Saturate.h"

namespace {

// Truncation toward zero of a point index or a time, held to the 32-bit range.
int32_t Trunc(double v) { return SaturateCast<int32_t>(v); }

// How far below the highest level of a trace a held level still counts as the top of the
// receiver's range (dB): the clipped top of a reflection scatters by less.
constexpr double kHeldTopMargin = 0.5;

// A top must stand this much (dB) above the fibre beside it, besides the scatter of its points,
// to be a reflection: stored levels step by 0.001 dB.
constexpr double kTopAboveFibre = 0.002;

// The receiver has recovered from the start's reflection where the trace falls by less than
// kRecoveredFall (dB) more than the fibre over the next pulse and a point, or over
// kRecoveryPoints points or kRecoveryKm of fibre where those are longer: the tail of a strong
// reflection falls faster than the fibre for tens of metres, whatever the pulse. Where the next
// event leaves no room for kRecoveryKm, the pulse alone is judged.
constexpr double kRecoveredFall = 0.1;
constexpr int64_t kRecoveryPoints = 8;
constexpr double kRecoveryKm = 0.05;
// Levels within this (dB) of each other are the same stored level.
constexpr double kSameLevel = 0.0015;

int EventCount(const TSorData* s) { return s->KeyEvents->Events->GetCount(); }
TSorBlockKeyEvents1E* EventAt(const TSorData* s, int i) { return s->KeyEvents->Events->GetItem(i); }

const TSorBlockKeyEvents1E* EndEvent(const TSorData* s) { return EventAt(s, EndEventIndex(s)); }

// BWU1 of the first measurement-mode record of the vendor parameters (0 without records).
int BWU1(const TSorData* s) { return s->QZVParams->MM.empty() ? 0 : s->QZVParams->MM[0].BWU1; }

// The trace's reflectance threshold; the default one when it stores none (RT 0).
double ReflectanceThreshold(const TSorBlockFixedParameters* f) {
    return f->RT != 0 ? f->GetReflectanceThreshold() : kDefaultReflectanceThreshold;
}

// Whether none of the event's marker fields is set.
bool NoMarkers(const TSorBlockKeyEvents1E* e) {
    return std::all_of(std::begin(e->ML), std::end(e->ML), [](int32_t m) { return m == 0; });
}

// The key event before e in its trace's list; null when e is the first or not in the list.
const TSorBlockKeyEvents1E* EventBefore(const TSorData* s, const TSorBlockKeyEvents1E* e) {
    for (int i = 1; i < EventCount(s); ++i)
        if (EventAt(s, i) == e) return EventAt(s, i - 1);
    return nullptr;
}

// The time of point k as a marker field holds it: whole time units, rounded up so that the
// field still names the point (a time truncated below it names the point before).
double PointTimeField(const TSorData* s, int64_t k) { return std::ceil(s->PointToTime(int32_t(k))); }

// The time of the fixed parameters' time base of a trace time, for the operations of the fixed
// parameters (segment of a time, pulse width at a time).
double FileTime(const TSorData* s, double t) { return t - s->TraceTimeOffset(); }

// km between two times; 0 when the distances are not finite (a damaged time axis).
double DistanceBetween(const TSorData* s, double ta, double tb) {
    double d = s->TimeToDistance(tb) - s->TimeToDistance(ta);
    return std::isfinite(d) ? d : 0.0;
}

} // namespace

int EndEventIndex(const TSorData* s) {
    if (!s) return -1;
    const int count = EventCount(s);
    for (int i = count - 1; i > 0; --i)
        if (EventAt(s, i)->IsEndEvent()) return i;
    return count - 1;
}

double AverageLevel(TSorData* s, int32_t first, int32_t n, int linear) {
    if (!s || n <= 0) return 0;
    const TSorBlockQZVParameters* q = s->QZVParams;
    const double m = q->GetMinLevel();
    auto value = [&](int32_t i) {
        if (linear) return s->GetLinearLevel(i);
        double v = s->GetLevel(i);
        return v <= m ? q->StretchLevel(v) : v;
    };
    // Every point outside the data reads the same level; a window reaching far beyond the data
    // adds those values in one product instead of point by point.
    const int64_t count = HeldPointCount(s);
    const double outside = value(-1);
    const int64_t begin = first, end = int64_t(first) + n;
    double sum = 0;
    auto at = [&](int64_t i) { return i < 0 || i >= count ? outside : value(int32_t(i)); };
    if (n <= count + kPointsBeyondData) {
        for (int64_t i = begin; i < end; ++i) sum += at(i);
    } else {
        int64_t lead = std::max<int64_t>(0, std::min<int64_t>(end, 0) - begin);
        if (lead > 0) sum += outside * double(lead);
        for (int64_t i = std::max<int64_t>(begin, 0); i < std::min(end, count); ++i) sum += value(int32_t(i));
        int64_t tailStart = std::max(begin, count);
        if (end > tailStart) sum += outside * double(end - tailStart);
    }
    double mean = sum / n;
    if (linear) return q->StretchLevel(q->LinearToLevel(mean));
    return mean;
}

double AverageLevelOverTime(TSorData* s, double t, double span, int linear) {
    if (!s) return 0;
    int32_t first = Trunc(s->TimeToPoint(t));
    int32_t n = Trunc(s->TimeToPoint(t + span) - first + 0.5);
    return AverageLevel(s, first, n, linear);
}

void LeastSquaresLine(TSorData* s, double ta, double tb, double* slope, double* intercept) {
    double a = 0, b = 0;
    if (s) {
        const TSorBlockFixedParameters* fxd = s->FxdParams;
        // Points far outside the data all read the same level; the fit starts and stops a while
        // beyond them.
        // The points between the times: from the first at or after ta (a marker holds a
        // point's time truncated, which lies just before that point; the point before it is
        // none of the stretch), or the point at or before both when none lies between them.
        int32_t j = ReachedPoint(s, Trunc(s->TimeToPoint(tb)));
        int32_t i = ReachedPoint(s, MarkerPoint(s, ta));
        if (i > j && ta <= tb) i = std::min(ReachedPoint(s, Trunc(s->TimeToPoint(ta))), j);
        if (i == j) {
            a = 0;
            b = s->DataPts->GetValue(i);
        } else {
            double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
            TPointClock clock(fxd, s->TraceTimeOffset());
            for (int64_t k = i; k <= j; ++k) {
                double x = clock.At(int32_t(k));
                double y = s->DataPts->GetValue(int32_t(k));
                n += 1;
                sx += x;
                sy += y;
                sxx += x * x;
                sxy += x * y;
            }
            double d = sx * sx - n * sxx;
            if (d == 0) {
                a = 1.0;
                b = 0.0;
            } else {
                a = (sy * sx - sxy * n) / d;
                b = (sxy * sx - sy * sxx) / d;
            }
        }
    }
    if (slope) *slope = a;
    if (intercept) *intercept = b;
}

void LineThroughPoints(double x1, double y1, double x2, double y2, double* slope, double* intercept) {
    double a = 0, b = y1;
    if (!(y1 == y2 || x1 == x2)) {
        a = (y1 - y2) / (x1 - x2);
        b = (x2 * y1 - x1 * y2) / (x2 - x1);
    }
    if (slope) *slope = a;
    if (intercept) *intercept = b;
}

int ClipLineToRect(double* x1, double* y1, double* x2, double* y2, double xmin, double ymin, double xmax, double ymax) {
    if (!x1 || !y1 || !x2 || !y2) return 0;
    double slope = 0, c = 0;
    LineThroughPoints(*x1, *y1, *x2, *y2, &slope, &c);
    if (*y1 > *y2) std::swap(*y1, *y2);
    if (*y1 > ymax || *y2 < ymin) return 0;
    *x1 = std::max(*x1, xmin);
    *x2 = std::min(*x2, xmax);
    *y1 = std::max(*y1, ymin);
    *y2 = std::min(*y2, ymax);
    if (slope != 0) {
        double u = (*y1 - c) / slope;
        double v = (*y2 - c) / slope;
        if (u > v) std::swap(u, v);
        *x1 = std::max(*x1, u);
        *x2 = std::min(*x2, v);
    }
    if (*x1 > xmax || *x2 < xmin || *x1 > *x2) return 0;
    *y1 = slope * *x1 + c;
    *y2 = slope * *x2 + c;
    return 1;
}

double TypicalBackscatter(double wavelength) {
    if (wavelength == 850) return -68.0;
    if (wavelength == 1300) return -76.0;
    if (wavelength == 1310) return -79.4;
    if (wavelength == 1550) return -81.7;
    if (wavelength == 1625) return -82.7;
    if (!(wavelength > 0)) return -81.7;
    return -81.7 + 40 * std::log10(1550 / wavelength);
}

double EffectiveBackscatter(double bc, double wavelength) {
    return bc >= kBackscatterLowest && bc <= kBackscatterHighest ? bc : TypicalBackscatter(wavelength);
}

double EffectiveBackscatter(const TSorData* s) {
    if (!s) return 0;
    return EffectiveBackscatter(s->FxdParams->GetBackscatter(), s->GenParams->NW);
}

double ReflectanceThresholdShift(const TSorData* s) {
    if (!s || s->FxdParams->BC == 0) return 0;
    return EffectiveBackscatter(s) - s->FxdParams->GetBackscatter();
}

double ReflectanceCorrectionRatio(double P, double s, double T) {
    double d = 1 - std::pow(10.0, -0.2 * P * s);
    // Without a pulse there is nothing to correct; without a sample time the ratio tends to D.
    if (!(P > 0)) return 0;
    double f = std::min(T, P) / 1.2;
    if (!(f > 0)) return d;
    return d * (1 - std::exp(-f / P)) * (P / f);
}

double ReflectanceCorrection(TSorData* s, double t) {
    if (!s) return 0;
    const TSorBlockFixedParameters* fxd = s->FxdParams;
    double P = fxd->GetPulseWidthAtTime(FileTime(s, t));
    double T = SampleTimeNs(fxd, fxd->GetSegmentOfPoint(Trunc(s->TimeToPoint(t))));
    double slope = ScaleByFive(EstimateStartSlope(s));
    return RatioToDb(ReflectanceCorrectionRatio(P, slope, T));
}

double ReflectanceFromHeight(double H, double pulseWidth, double backscatter) {
    if (!(H > 0)) H = 0.001;
    return 10 * std::log10((std::pow(10.0, 0.2 * H) - 1) * pulseWidth) + backscatter;
}

double EventReflectance(TSorData* s, double t, double H) {
    if (!s) return 0;
    double pw = s->GetPulseWidthAtTime(t);
    double bc = EffectiveBackscatter(s);
    if (!(H > 0)) return bc;
    double c = BWU1(s) != 0 ? ReflectanceCorrection(s, t) : 0;
    // The sampling misses part of the reflection's power, never of the backscatter under it:
    // the correction scales the excess over the backscatter (a height near 0 stays no reflection).
    return ReflectanceFromHeight(H, pw, bc) - 2 * c;
}

double ReflectanceBetween(TSorData* s, double ta, double tb) {
    if (!s) return 0;
    return EventReflectance(s, tb, s->GetLevelAtTime(tb, 1) - s->GetLevelAtTime(ta, 1));
}

double SampleTimeNs(const TSorBlockFixedParameters* fxd, int k) {
    return fxd ? ScaleByFifth(fxd->GetSampleTime(k)) : 0;
}

double PulseTimeAt(const TSorBlockFixedParameters* fxd, double t) {
    return fxd ? ScaleByFive(fxd->GetPulseWidthAtTime(t)) : 0;
}

namespace {

// The plain power of levels, each distinct level raised once per thread: a trace stores its
// points as a few thousand distinct levels, while the echo of a long fibre visits every point. A
// level that meets another in its slot is raised anew; the power is always DbToRatio's of the
// very level, whatever the table held before.
class TLevelPowers {
public:
    // The table of the calling thread.
    TLevelPowers() : slots(ThreadSlots()) {}
    double operator()(double level) {
        const uint64_t bits = std::bit_cast<uint64_t>(level);
        TSlot& slot = slots[size_t((bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits))];
        if (!slot.used || slot.bits != bits) {
            slot.bits = bits;
            slot.power = DbToRatio(level);
            slot.used = true;
        }
        return slot.power;
    }

private:
    static constexpr int kSlotBits = 12;
    struct TSlot {
        uint64_t bits = 0;
        double power = 0;
        bool used = false;
    };
    static std::vector<TSlot>& ThreadSlots() {
        thread_local std::vector<TSlot> table(size_t(1) << kSlotBits);
        return table;
    }
    std::vector<TSlot>& slots;
};

// The echo of the trace between two times in plain power (0 dB = 1): the integral of the power
// of the points over time, per pulse time. It is no point of the trace and follows no scale of
// the trace's vendor: it can lie above the top of the scale (a long fibre's echo lies well
// above its backscatter level), and a trace without a vendor scale has its powers all the same.
double EchoPower(TSorData* s, double ta, double tb) {
    if (!(ta < tb)) return 0;
    TLevelPowers power;
    int32_t i = ReachedPoint(s, Trunc(s->TimeToPoint(ta)));
    int32_t j = ReachedPoint(s, Trunc(s->TimeToPoint(tb)));
    TPointClock clock(s->FxdParams, s->TraceTimeOffset());
    double t0 = clock.At(i);
    double last = t0 + 1;
    double sum = 0;
    double tk = t0;
    for (int64_t k = i; k < j; ++k) {
        double next = clock.At(int32_t(k + 1));
        sum += power(s->GetLevel(int32_t(k))) * (next - tk);
        last = next;
        tk = next;
    }
    if (tb > last) sum += DbToRatio(s->GetLevel(j)) * (tb - last);
    double pulse = PulseTimeAt(s->FxdParams, FileTime(s, t0));
    // A trace without a pulse width has nothing to normalise by.
    return pulse != 0 ? sum / pulse : 0;
}

// Whether the highest level of the points [from, to) is held (within 0.1 dB) over more than
// one pulse: a receiver overloaded by a reflection.
bool HeldAtTop(const TSorData* s, int32_t from, int32_t to) {
    const int64_t count = HeldPointCount(s);
    const int64_t a = std::max<int64_t>(from, 0), b = std::min<int64_t>(to, count);
    if (a >= b) return false;
    int64_t top = a;
    for (int64_t k = a; k < b; ++k)
        if (s->GetLevel(int32_t(k)) > s->GetLevel(int32_t(top))) top = k;
    const double level = s->GetLevel(int32_t(top));
    int64_t run = top;
    while (run < count && s->GetLevel(int32_t(run)) >= level - 0.1) ++run;
    const double pulse = PulseTimeAt(s->FxdParams, FileTime(s, s->PointToTime(int32_t(top))));
    return s->PointToTime(int32_t(run)) - s->PointToTime(int32_t(top)) > pulse;
}

} // namespace

double IntegratedBackscatterLevel(TSorData* s, double ta, double tb) {
    if (!s || !(ta < tb)) return 0;
    const double echo = EchoPower(s, ta, tb);
    return echo > 0 ? RatioToDb(echo) : s->GetLevel(-1);
}

namespace {

// The lowest and the highest level of a window of points that slides along a trace: two queues
// of points whose levels rise (for the lowest) and fall (for the highest) from their fronts.
class TWindowExtremes {
public:
    // A window whose points begin at first.
    TWindowExtremes(const TSorData* trace, int64_t first) : s(trace), next(first) {}
    // The window becomes the points from .. to (inclusive); both ends only move forward.
    void Slide(int64_t from, int64_t to) {
        for (; next <= to; ++next) {
            const double level = Level(next);
            while (!lowest.empty() && Level(lowest.back()) >= level) lowest.pop_back();
            while (!highest.empty() && Level(highest.back()) <= level) highest.pop_back();
            lowest.push_back(next);
            highest.push_back(next);
        }
        while (!lowest.empty() && lowest.front() < from) lowest.pop_front();
        while (!highest.empty() && highest.front() < from) highest.pop_front();
    }
    bool Empty() const { return lowest.empty(); }
    double Lowest() const { return Level(lowest.front()); }
    double Highest() const { return Level(highest.front()); }

private:
    double Level(int64_t k) const { return s->GetLevel(int32_t(k)); }
    const TSorData* s;
    std::deque<int64_t> lowest, highest;
    int64_t next; // the first point not yet taken in
};

// The first point at which the reflection of the start event e0 may have begun to fall, up to
// last: behind the highest level within two pulses of the event and every point that keeps
// that level (a receiver held at the top of its range, a top as long as the pulse), and not
// before the end of the event's pulse.
int64_t ReflectionFallStart(TSorData* s, const TSorBlockKeyEvents1E* e0, double pulse, int64_t last) {
    int32_t top = e0->EPT;
    s->FindMaxLevel(e0->EPT, Trunc(e0->EPT + 2 * pulse), &top);
    int64_t k = std::clamp<int64_t>(Trunc(s->TimeToPoint(top) + 0.5), 0, last);
    const double topLevel = s->GetLevel(int32_t(k));
    while (k < last && std::fabs(s->GetLevel(int32_t(k + 1)) - topLevel) <= kSameLevel) ++k;
    return std::clamp<int64_t>(std::max<int64_t>(k, MarkerPoint(s, e0->EPT + pulse)), 0, last);
}

// How many points after point k the recovery is judged over: a pulse and a point or
// kRecoveryPoints, whichever is longer, and with fibreWide at least kRecoveryKm.
int64_t RecoveryWindowPoints(const TSorData* s, int64_t k, double pulse, bool fibreWide) {
    const double pointsPerUnit = s->FxdParams->SpanToPoints(int32_t(k), 1.0);
    double points = std::max(double(kRecoveryPoints), std::ceil(pulse * pointsPerUnit) + 1);
    if (fibreWide) points = std::max(points, std::ceil(s->DistanceToTime(kRecoveryKm) * pointsPerUnit));
    const double count = double(HeldPointCount(s));
    return std::isfinite(points) ? int64_t(std::min(points, count)) : int64_t(count);
}

// The first point from first on, before last, whose window of the given points after it (up to
// last; with whole set, only points whose window fits before last) lies neither more than
// kRecoveredFall and the fibre's fall below it (by the attenuation, dB/km) nor more than
// kRecoveredFall above it (the undershoot of a receiver that was held at its top rises again);
// -1 when there is none.
int64_t FirstRecoveredPoint(const TSorData* s, int64_t first, int64_t last, int64_t ahead, double attenuation,
                            bool whole) {
    TWindowExtremes window(s, first + 1);
    for (int64_t k = first; k < (whole ? last - ahead + 1 : last); ++k) {
        const int64_t end = std::min(k + ahead, last);
        window.Slide(k + 1, end);
        const double level = s->GetLevel(int32_t(k));
        const double fibreFall = attenuation *
                                 DistanceBetween(s, s->PointToTime(int32_t(k)), s->PointToTime(int32_t(end)));
        if (window.Empty() ||
            (level - window.Lowest() < kRecoveredFall + fibreFall && window.Highest() - level < kRecoveredFall))
            return k;
    }
    return -1;
}

} // namespace

double FibreAfterStartTime(TSorData* s) {
    if (!s || EventCount(s) == 0) return 0;
    const TSorBlockKeyEvents1E* e0 = EventAt(s, 0);
    if (!NoMarkers(e0)) return e0->ML[2];
    const int64_t count = HeldPointCount(s);
    if (count == 0) return e0->EPT;
    // The search ends at the next event: its loss is none of the start's.
    int64_t last = count - 1;
    if (EventCount(s) > 1) last = std::clamp<int64_t>(Trunc(s->TimeToPoint(EventAt(s, 1)->EPT)), 0, last);
    const double pulse = PulseTimeAt(s->FxdParams, FileTime(s, e0->EPT));
    const int64_t first = ReflectionFallStart(s, e0, pulse, last);
    // The fibre itself falls by its attenuation after the event (event 1's).
    const double attenuation = EventCount(s) > 1 ? std::max(0.0, EventAt(s, 1)->GetAttenuation()) : 0.0;
    // Judged over kRecoveryKm of fibre; where the next event leaves no room for that, over the
    // pulse.
    int64_t k = FirstRecoveredPoint(s, first, last, RecoveryWindowPoints(s, first, pulse, true), attenuation, true);
    if (k < 0)
        k = FirstRecoveredPoint(s, first, last, RecoveryWindowPoints(s, first, pulse, false), attenuation, false);
    return PointTimeField(s, k < 0 ? last : k);
}

double ComputeOrl(TSorData* s, double ta, double tb) {
    if (!s) return 0;
    const TSorBlockFixedParameters* fxd = s->FxdParams;
    double pa = PulseTimeAt(fxd, FileTime(s, ta));
    double pb = PulseTimeAt(fxd, FileTime(s, tb));
    int count = EventCount(s);
    if (count == 0) return 0;
    const TSorBlockKeyEvents1E* e0 = EventAt(s, 0);
    const TSorBlockKeyEvents1E* endEvent = EndEvent(s);
    // S: the power that returns, L: the backscatter level at the start of the fibre, both in
    // plain power and one-way dB (the trace's vendor scale would hold S to the top of the scale
    // and is missing altogether in other makers' files).
    const int32_t fibreStart = Trunc(FibreAfterStartTime(s));
    double S = 0, L;
    if (e0->EPT == 0 && ta < pa) {
        int32_t at = 0;
        S = DbToRatio(s->FindMaxLevel(0, fibreStart, &at));
        ta = fibreStart;
        L = s->GetLevelAtTime(fibreStart, 0);
    } else {
        int32_t i = Trunc(s->TimeToPoint(ta));
        int32_t n = Trunc(fxd->SpanToPoints(i, pa / 2) + 1);
        L = AverageLevel(s, i, n, 0);
    }
    if (count > 1) {
        double end = tb;
        if (endEvent->EPT > tb) {
            pb = 0;
        } else {
            tb = endEvent->EPT;
            end = tb + pb;
            // The receiver spreads the end reflection beyond one pulse: when the trace still lies
            // above the level at the end event after that pulse, its echo lasts until it falls
            // back below that level. A receiver held at the top of its range for longer than the
            // pulse shows how long it takes to recover, not more echo: one pulse counts then.
            const double base = s->GetLevelAtTime(tb, 0);
            const int64_t count = HeldPointCount(s);
            const int64_t after = std::max<int64_t>(int64_t(Trunc(s->TimeToPoint(end))) + 1, 0);
            int64_t k = after;
            while (k < count && s->GetLevel(int32_t(k)) > base) ++k;
            if (k > after && !HeldAtTop(s, Trunc(s->TimeToPoint(tb)), after))
                end = std::max(end, s->PointToTime(int32_t(k)));
        }
        S += EchoPower(s, ta, end);
        L += s->TimeToDistance(fibreStart) * EventAt(s, 1)->GetAttenuation();
    }
    // The launched power from the backscatter at the start: L = P0 + B / 2 + 5 log10(pulse).
    L = L - (EffectiveBackscatter(s) * 0.5 + RatioToDb(s->GetPulseWidthAtTime(0)));
    // Nothing returns: no return loss can be given.
    if (!(S > 0)) return 0;
    return 2 * (L - RatioToDb(S));
}

void UpdateOrl(TSorData* s) {
    if (!s) return;
    TSorBlockKeyEvents* ke = s->KeyEvents;
    ke->SetORL(ComputeOrl(s, ke->ELMP1, ke->ELMP2));
    ke->RLMP1 = ke->ELMP1;
    ke->RLMP2 = ke->ELMP2;
}

namespace {

// The time from which the end-to-end loss reads the level of the fibre after the start event,
// over four points that span w: twice as far past the event as where that fibre begins, within
// the stretch of fibre behind it. The stretch runs from the event's marker ML[2] to its ML[3];
// for an event that stores no marker places, from where the receiver has recovered from the
// event's reflection (as the return loss takes it) to a pulse before the next event. With a
// launch lead the first point lies before the event and trace time 0 is not its time: the
// places are spans from the event.
double FibreLevelTime(TSorData* s, double w) {
    const TSorBlockKeyEvents1E* e0 = EventAt(s, 0);
    const double start = e0->EPT;
    double begins = e0->ML[2], ends = e0->ML[3];
    if (NoMarkers(e0)) {
        begins = FibreAfterStartTime(s);
        ends = EventAt(s, 1)->EPT - PulseTimeAt(s->FxdParams, FileTime(s, start));
    }
    const double d = start + 2 * (begins - start);
    if (ends >= d + w) return d;
    // A stretch of fibre shorter than that is read at its end; one that a next event within the
    // reflection leaves none of, no earlier than the event.
    return NoMarkers(e0) ? std::max(start, ends - w) : ends - w;
}

// The end-to-end loss reads the level before the end event over this many points up to the last
// point of fibre before it (LastFibrePointBeforeEnd, defined with the fibre beside an event).
constexpr int32_t kEndLevelPoints = 4;
int32_t LastFibrePointBeforeEnd(TSorData* s, const TSorBlockKeyEvents1E* e);

} // namespace

void ComputeEndToEndLoss(TSorData* s) {
    if (!s) return;
    int count = EventCount(s);
    if (count < 2) return;
    TSorBlockKeyEvents* ke = s->KeyEvents;
    const TSorBlockKeyEvents1E* e1 = EventAt(s, 1);
    const TSorBlockKeyEvents1E* endEvent = EndEvent(s);
    // w: the time three points span. The level of the fibre where it is read is taken back to
    // the end-to-end loss's first marker along the fibre's attenuation.
    double w = s->PointToTime(3) - s->PointToTime(0);
    double d = FibreLevelTime(s, w);
    double start = AverageLevel(s, Trunc(s->TimeToPoint(d)), 4, 0) +
                   s->TimeToDistance(w / 2 + d - ke->ELMP1) * e1->GetAttenuation();
    // Read before the end's reflection where the event stands on it, and taken on to the event's
    // point along its attenuation.
    const int32_t own = Trunc(s->TimeToPoint(endEvent->EPT));
    const int32_t last = LastFibrePointBeforeEnd(s, endEvent);
    const double ahead = s->TimeToDistance(w / 2) +
                         (last < own ? DistanceBetween(s, s->PointToTime(last), s->PointToTime(own)) : 0.0);
    double end = AverageLevel(s, last - (kEndLevelPoints - 1), kEndLevelPoints, 0) - ahead * endEvent->GetAttenuation();
    ke->SetEEL(start - end);
}

void SetBackscatterCoefficient(TSorData* s, double bc) {
    if (!s) return;
    const double nw = s->GenParams->NW;
    const double change = EffectiveBackscatter(bc, nw) - EffectiveBackscatter(s);
    for (int i = 0; i < EventCount(s); ++i) {
        TSorBlockKeyEvents1E* e = EventAt(s, i);
        if (e->ER != 0) e->SetER(e->GetReflectance() + change);
    }
    s->FxdParams->SetBC(bc);
    UpdateOrl(s);
}

void SetGroupIndex(TSorData* s, double n) {
    if (!s) return;
    double old = s->FxdParams->GetGroupIndex();
    // The coefficients of a trace without a group index cannot be rescaled; they stay.
    if (old != 0) {
        for (int i = 0; i < EventCount(s); ++i) {
            TSorBlockKeyEvents1E* e = EventAt(s, i);
            e->SetACI(e->GetAttenuation() / old * n);
        }
    }
    s->FxdParams->SetGI(n);
    // The return loss is a matter of times and levels, which the index does not move: it stays
    // as the trace holds it (or holds none).
}

std::array<double, 5> EventMarkerTimes(const TSorData& s, int index, bool* leftOnFibre) {
    if (leftOnFibre) *leftOnFibre = true;
    const int count = KeyEventCount(&s);
    if (index < 0 || index >= count) return {0, 0, 0, 0, 0};
    const TSorBlockKeyEvents1E& e = *EventAt(&s, index);
    const double t = e.EPT;
    if (!NoMarkers(&e)) return {double(e.ML[0]), double(e.ML[1]), t, double(e.ML[2]), double(e.ML[3])};
    const double pulse = PulseTimeAt(s.FxdParams, FileTime(&s, t));
    const double before = index > 0 ? double(EventAt(&s, index - 1)->EPT) : s.GetStartTime();
    const double after = index + 1 < count ? double(EventAt(&s, index + 1)->EPT) : s.GetEndTime();
    double a = before + 2 * pulse, b = t - pulse;
    // Less than a pulse of fibre there: the fit takes a pulse of it, up to the event at most
    // (a line through a few points close after a reflection follows the end of its fall).
    if (b > a && b - a < pulse) b = std::min(t, a + pulse);
    if (!(b > a)) {
        a = std::min(before, t);
        b = std::max(a, t - pulse);
        if (leftOnFibre) *leftOnFibre = false;
    }
    double c = t + 2 * pulse, d = after - pulse;
    if (!(d > c)) {
        d = std::max(after, t);
        c = std::min(d, t + pulse);
    }
    return {a, b, t, c, d};
}

void RefineEventPosition(TSorData* s, TSorBlockKeyEvents1E* e) {
    if (!s || !e) return;
    int32_t a = Trunc(s->TimeToPoint(e->ML[1]));
    int32_t b = Trunc(s->TimeToPoint(e->ML[4]) + 0.5);
    e->EPT = Trunc(s->PointToTime(FindRiseStart(s, a, b)));
    e->ML[2] = Trunc(1.5 * PulseTimeAt(s->FxdParams, FileTime(s, e->ML[4])) + e->ML[4] +
                     3 * s->FxdParams->GetSampleTime(0));
}

int32_t MarkerPoint(const TSorData* s, double t) {
    if (!s) return 0;
    return SaturateCast<int32_t>(std::ceil(s->TimeToPoint(t) - 1e-9));
}

int32_t PeakTimeBetweenMarkers(const TSorData* s, int32_t t1, int32_t t2) {
    if (!s) return 0;
    // The points the markers stand for: from the event's own to the last before the section
    // after it. Truncated marker times taken as points would start a point early and stop a point
    // short, and miss a top one point wide right before the section after it.
    const int32_t from = MarkerPoint(s, t1);
    const int32_t to = std::max(MarkerPoint(s, t2), from + 1);
    double min = 0, max = 0;
    int32_t minIndex = 0, maxIndex = 0;
    s->DataPts->GetMinMax(min, max, from, to, minIndex, maxIndex);
    return Trunc(s->PointToTime(maxIndex));
}

bool PeakHeldAtTop(const TSorData* s, int32_t peak) {
    if (!s) return false;
    const int64_t count = HeldPointCount(s);
    if (peak < 0 || peak >= count) return false;
    const double level = s->GetLevel(peak);
    int64_t run = peak;
    // The same stored level: a receiver held at its top gives one value, a rounded or noisy
    // top of a reflection does not.
    while (run < count && s->GetLevel(int32_t(run)) >= level - kSameLevel) ++run;
    if (run >= count) return false; // nothing after it: no fall to tell a held level by
    const double pulse = PulseTimeAt(s->FxdParams, FileTime(s, s->PointToTime(peak)));
    const double spacing = s->PointToTime(peak + 1) - s->PointToTime(peak);
    if (s->PointToTime(int32_t(run)) - s->PointToTime(peak) <= pulse + spacing) return false;
    // Quiet fibre at a short pulse also keeps one stored level for longer than the pulse: the
    // level held must be the top of the receiver's range, the highest the trace reaches.
    int32_t at = 0;
    const double top = s->FindMaxLevel(Trunc(s->PointToTime(0)), Trunc(s->PointToTime(int32_t(count - 1))), &at);
    return level >= top - kHeldTopMargin;
}

namespace {

// The fibre on one side of an event as its points next to the event show it: the line of the
// section, the median distance of those points from it (a line that a tail bends or a short
// stretch tilts lies off the fibre there), and how much single points scatter, from the spread
// of their second differences (which hold six times a point's variance, and no step or slope).
// The points next to the event: the last of the section before it, or the first of the section
// after it.
struct TFibreBeside {
    double Slope = 0, Intercept = 0; // the section's line: level = Slope x time + Intercept
    double Offset = 0;               // the median of the points' distances from it
    double Scatter = 0;              // of single points; 0 where too few points tell it
};

constexpr int32_t kPointsBeside = 64;

double MedianOf(std::vector<double>& values) {
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

TFibreBeside FibreBeside(TSorData* s, double ta, double tb, bool before) {
    TFibreBeside f;
    LeastSquaresLine(s, ta, tb, &f.Slope, &f.Intercept);
    const int32_t first = std::max(ReachedPoint(s, MarkerPoint(s, ta)), 0);
    const int32_t last = int32_t(std::min<int64_t>(ReachedPoint(s, Trunc(s->TimeToPoint(tb))), HeldPointCount(s) - 1));
    const int32_t a = before ? std::max(first, last - kPointsBeside + 1) : first;
    const int32_t b = before ? last : std::min(last, first + kPointsBeside - 1);
    if (b - a < 4) return f;
    std::vector<double> values;
    for (int32_t k = a; k <= b; ++k) values.push_back(s->GetLevel(k) - (f.Slope * s->PointToTime(k) + f.Intercept));
    f.Offset = MedianOf(values);
    values.clear();
    for (int32_t k = a; k + 2 <= b; ++k) values.push_back(s->GetLevel(k) - 2 * s->GetLevel(k + 1) + s->GetLevel(k + 2));
    const double centre = MedianOf(values);
    for (double& v : values) v = std::fabs(v - centre);
    f.Scatter = 1.4826 * MedianOf(values) / std::sqrt(6.0);
    return f;
}

// Whether the top at point peak stands above that fibre, at its own point, by more than single
// points scatter (three times their deviation, and the steps of the stored levels). A top that
// does not is no reflection: a fall, or a gain's rise, lifts no point above the fibre.
bool StandsAbove(const TSorData* s, int32_t peak, const TFibreBeside& f, double margin = kTopAboveFibre) {
    const double fibre = f.Slope * s->PointToTime(peak) + f.Intercept + f.Offset;
    return s->GetLevel(peak) - fibre > 3 * f.Scatter + margin;
}

// How far (dB) a point must stand above the fibre before the end event, besides the scatter of
// single points, to be read as part of a reflection: the fibre line, taken on past its section,
// drifts from a smooth trace by thousandths of a dB, and a reflection lower than this changes
// the level read by less.
constexpr double kEndOnReflection = 0.05;

// The event's own point; where the points read up to it hold a reflection (an end moved by hand
// onto the rise, the top or the fall of its own), the point before the first of them that stands
// above the fibre before the event (its section ML[0] to ML[1]), where the reflection's rise
// begins: the level read there is of fibre alone.
int32_t LastFibrePointBeforeEnd(TSorData* s, const TSorBlockKeyEvents1E* e) {
    const int32_t own = Trunc(s->TimeToPoint(e->EPT));
    if (!(e->ML[0] < e->ML[1] && e->ML[1] < e->EPT) || own >= HeldPointCount(s)) return own;
    const TFibreBeside before = FibreBeside(s, e->ML[0], e->ML[1], true);
    const int32_t first = std::max(Trunc(s->TimeToPoint(e->ML[1])), 0);
    int32_t k = own;
    for (int32_t j = own; j > first && j > k - kEndLevelPoints; --j)
        if (StandsAbove(s, j, before, kEndOnReflection)) k = j - 1;
    return k;
}

} // namespace

void ComputeEventReflectance(TSorData* s, TSorBlockKeyEvents1E* e) {
    if (!s || !e) return;
    e->ER = 0;
    if (e->ML[4] == 0) e->ML[4] = PeakTimeBetweenMarkers(s, e->ML[1], e->ML[2]);
    const int32_t peak = MarkerPoint(s, e->ML[4]);
    const double p = s->GetLevel(peak);
    // The base of the peak is the backscatter before the event: the line of its lead-in
    // section where the event begins. The level at ML[1] alone lies on the rising edge when the
    // event's time comes within a point of the rise, as it does at fine spacings.
    double base = s->GetLevelAtTime(e->ML[1], 1);
    bool reflects = true;
    if (e->ML[0] < e->ML[1]) {
        const TFibreBeside before = FibreBeside(s, e->ML[0], e->ML[1], true);
        base = before.Slope * double(e->EPT) + before.Intercept;
        reflects = StandsAbove(s, peak, before);
    }
    // A gain (an event that loses less than nothing) lifts the backscatter: only what stands
    // above the backscatter after it reflects.
    if (e->EL < 0 && !e->IsEndEvent() && e->ML[2] < e->ML[3]) {
        const TFibreBeside after = FibreBeside(s, e->ML[2], e->ML[3], false);
        base = std::max(base, after.Slope * double(e->EPT) + after.Intercept);
        reflects = reflects && StandsAbove(s, peak, after);
    }
    // A pulse shorter than two points leaves the reflection's top between them: its highest
    // point holds only its share of the top, the light of all points around it holds the whole.
    // That height misses nothing of the reflection's power, so no correction for what the
    // sampling misses applies to it.
    // A top that stands above no fibre has no height: the value of no reflection.
    const double between = reflects ? TopLevelBetweenPoints(s, peak) : std::nan("");
    double r = 0;
    if (!reflects)
        r = EffectiveBackscatter(s);
    else if (std::isnan(between))
        r = EventReflectance(s, e->ML[4], p - base);
    else if (between - base > 0)
        r = ReflectanceFromHeight(between - base, s->GetPulseWidthAtTime(e->ML[4]), EffectiveBackscatter(s));
    else
        r = EffectiveBackscatter(s);
    // The threshold in the scale of the value as it is stored.
    const double threshold = ReflectanceThreshold(s->FxdParams) + ReflectanceThresholdShift(s);
    // A top held at the top of the scale is a saturated reflection only where it stands above
    // the fibre beside it: quiet fibre lifted by a gain to the highest level of the trace holds
    // one stored level too.
    char c;
    if (reflects && (p >= -0.2 || PeakHeldAtTop(s, peak) || TopBetweenPoints(s, peak, -0.2)))
        c = '2';
    else if (r > threshold || e->EC.SubString(0, 2) == "1A")
        c = '1';
    else
        c = '0';
    // A top that may have been cut at the top of the scale gives a bound: the reflectance is at
    // least what the height the points show gives. The correction for what the sampling misses
    // is an estimate, which would lift the bound above the reflection itself.
    if (c == '2' && reflects && std::isnan(between))
        r = ReflectanceFromHeight(p - base, s->GetPulseWidthAtTime(e->ML[4]), EffectiveBackscatter(s));
    SetCodeChar(e->EC, 0, c);
    e->SetER(r);
}

namespace {

// The light of a reflection whose pulse is shorter than two points, over the points around its
// peak (linear, 1 the top of the scale): points that sample its top, or hold their samples'
// share of it, carry together the pulse's length of its height. Light is what stands above the
// backscatter: before the peak the backscatter before the reflection, after it the lower of that
// and the backscatter behind the pulse (a loss there is no light missing). False for a pulse of
// two points or more, or where the points around the peak are not all held.
struct TLightAround {
    double Base = 0;  // the backscatter before the reflection
    double Light = 0; // the light above the backscatter, in points' worth
    double Pulse = 0; // the pulse's length in points
};

bool LightAroundPeak(const TSorData* s, int32_t peak, TLightAround* out) {
    if (!s || !s->FxdParams || peak < 0 || int64_t(peak) + 1 >= HeldPointCount(s)) return false;
    const double spacing = s->PointToTime(peak + 1) - s->PointToTime(peak);
    const double pulse = PulseTimeAt(s->FxdParams, FileTime(s, s->PointToTime(peak)));
    if (!(spacing > 0) || !(pulse > 0) || pulse >= 2 * spacing) return false;
    const double p = pulse / spacing;
    const int32_t before = peak - int32_t(std::ceil(p)) - 2;
    if (before < 0) return false;
    auto linear = [s](int32_t i) { return std::pow(10.0, s->GetLevel(i) / 5); };
    const int64_t held = HeldPointCount(s);
    const double base = linear(before);
    const int32_t behind = int32_t(std::min<int64_t>(int64_t(peak) + int32_t(std::ceil(p)) + 3, held - 1));
    const double after = std::min(base, linear(behind));
    const int32_t last = int32_t(std::min<int64_t>(int64_t(peak) + 2, held - 1));
    double light = 0;
    for (int32_t i = std::max(before + 1, peak - 2); i <= last; ++i)
        light += std::max(linear(i) - (i <= peak ? base : after), 0.0);
    *out = {base, light, p};
    return true;
}

} // namespace

bool TopBetweenPoints(const TSorData* s, int32_t peak, double margin) {
    TLightAround a;
    if (!LightAroundPeak(s, peak, &a)) return false;
    // A height that reaches the top of the scale tells a top that may have been cut there.
    return a.Light / a.Pulse >= (1 - a.Base) * std::pow(10.0, margin / 5);
}

double TopLevelBetweenPoints(const TSorData* s, int32_t peak) {
    TLightAround a;
    if (!LightAroundPeak(s, peak, &a) || !(a.Base > 0)) return std::nan("");
    return 5 * std::log10(a.Base + a.Light / a.Pulse);
}

void ComputeLeadInAttenuation(TSorData* s, TSorBlockKeyEvents1E* e) {
    if (!s || !e) return;
    double ta = e->ML[0], tb = e->ML[1];
    if (NoMarkers(e)) {
        // An event without markers (a file of revision 1.0 stores none): its lead-in section is
        // the fibre between the event before it and itself, clear of the dead zones at both
        // ends, as for a new event (one pulse before it, two after the event before).
        const TSorBlockKeyEvents1E* before = EventBefore(s, e);
        if (!before) return;
        const double pulse = PulseTimeAt(s->FxdParams, FileTime(s, e->EPT));
        ta = double(before->EPT) + 2 * pulse;
        tb = double(e->EPT) - pulse;
        // Too short a section to fit: the coefficient stays as it is.
        if (!(tb > ta)) return;
    }
    double span = tb - ta;
    if (span > 0) {
        double slope = 0, c = 0;
        LeastSquaresLine(s, ta, tb, &slope, &c);
        double km = DistanceBetween(s, ta, tb);
        e->SetACI(km != 0 ? -slope * span / km : 0.0);
    } else {
        e->SetACI(0);
    }
}

void ComputeEventLoss(TSorData* s, TSorBlockKeyEvents1E* e) {
    if (!s || !e) return;
    e->EL = 0;
    if (e->ML[3] == 0) return;
    double s1 = 0, c1 = 0, s2 = 0, c2 = 0;
    LeastSquaresLine(s, e->ML[0], e->ML[1], &s1, &c1);
    double end = s->GetEndTime() - 10;
    if (e->IsEndEvent() && e->ML[2] > end && e->ML[3] > end) {
        s2 = 0;
        c2 = s->GetMinLevel();
    } else {
        LeastSquaresLine(s, e->ML[2], e->ML[3], &s2, &c2);
    }
    e->SetEL(e->EPT * (s1 - s2) + c1 - c2);
    e->LMT = "LS";
    ComputeLeadInAttenuation(s, e);
}

void RecomputeEndEvent(TSorData* s, TSorBlockKeyEvents1E* e) {
    if (!s || !e) return;
    e->ML[3] = e->ML[2] = Trunc(s->GetEndTime());
    // The end's top lies behind its own point: the section before it may be read well before
    // that, where its fibre was still clear of the noise.
    e->ML[4] = PeakTimeBetweenMarkers(s, std::max(e->ML[1], e->EPT), e->ML[2]);
    ComputeEventReflectance(s, e);
    ComputeEventLoss(s, e);
    s->KeyEvents->ELMP2 = e->EPT;
    ComputeEndToEndLoss(s);
    UpdateOrl(s);
}

int RecomputeEvent(TSorData* s, TSorBlockKeyEvents1E* e, int refine) {
    if (!s || !e) return 0;
    if (e->IsEndEvent()) {
        RecomputeEndEvent(s, e);
        return 0;
    }
    if (e->EC.c_str()[0] != '0') {
        e->ML[4] = PeakTimeBetweenMarkers(s, e->ML[1], e->ML[2]);
        if (refine == 1 && s->GetLevelAtTime(e->ML[1], 1) < s->GetLevelAtTime(e->ML[4], 1)) RefineEventPosition(s, e);
    }
    ComputeEventReflectance(s, e);
    ComputeEventLoss(s, e);
    return 0;
}

double SectionLoss(TSorData* s, int32_t from, int32_t to, bool leastSquares) {
    if (!leastSquares) return s->GetLevelAtTime(from, 1) - s->GetLevelAtTime(to, 1);
    double slope = 0, c = 0;
    LeastSquaresLine(s, from, to, &slope, &c);
    return (double(from) - double(to)) * slope;
}

int ComputeSectionLoss(TSorData* s, TSorBlockQZVEvents1E* section) {
    if (!s || !section) return 0;
    section->SetEL(SectionLoss(s, section->ML[0], section->ML[1], section->LMT == "LS"));
    return 0;
}
