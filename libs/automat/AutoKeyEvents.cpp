// The key events that the detected sections give: one event per section end (and a start event
// for a full rebuild), each classified as non-reflective, reflective or saturated, the last one
// marked as fibre end or out of range, with the five marker locations, the end-to-end loss with
// its markers, the optical return loss, and the thresholds the analysis used.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/math/EventMath.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "libs/automat/TraceMath.h"
#include "model/SorData.h"
#include "model/SorGuard.h"

namespace automat {

namespace {

int32_t TimeField(double t) { return SaturateCast<int32_t>(std::trunc(t)); }

void AppendKeyEvent(TSorBlockKeyEvents* ke, TSorBlockKeyEvents1E* ev) {
    ke->Events->Add(ev);
    ke->TNKE = int16_t(ke->Events->GetCount());
}

bool EventListFull(const TSorBlockKeyEvents* ke) {
    return ke->Events->GetCount() >= std::numeric_limits<int16_t>::max();
}

} // namespace

void TAuto::SetEventReflectance(TSorBlockKeyEvents1E* ev, double peak, double base, TSorData* trace,
                                int64_t peakPoint) {
    if (!trace) trace = Trace;
    if (!ev || !trace) return;
    const double t = double(ev->EPT);
    // The value is stored as the program computes it, with the coefficient fibre can have (a
    // trace may store one no fibre has), and the class follows it against the threshold in the
    // same scale, as every recomputed event's does.
    const double toFibreScale = EffectiveBackscatter(trace) - trace->FxdParams->GetBackscatter();
    double r = 0;
    if (View().Trace() == trace) {
        r = EventReflectance(View(), t, peak - base) + toFibreScale;
    } else {
        TAutoTrace other(trace);
        // A trace the analysis cannot read still gets the program's own estimate.
        r = other.IsAttached() ? EventReflectance(other, t, peak - base) + toFibreScale
                               : ::EventReflectance(trace, t, peak - base);
    }
    ev->SetER(r);
    const bool held = Rules.ReflectiveEnd && peakPoint >= 0 && PeakHeldAtTop(trace, SaturateCast<int32_t>(peakPoint));
    // A top cut at the top of the scale reflects at least what its height gives: where it stands
    // above the fibre by more than the noise of single points it is a saturated reflection, below
    // the threshold too.
    const bool saturated = peak >= TH.RefSat || held;
    if (saturated && peak - base > NoiseAtLevel(base - NoiseFloor, 1))
        ev->EC = "2";
    else if (r < TH.THRef + ReflectanceThresholdShift(trace))
        ev->EC = "0";
    else
        ev->EC = saturated ? "2" : "1";
}

int64_t TAuto::ClearOfNoiseEnd(const TAutoSection& s) const {
    const int64_t a = std::max<int64_t>(PointOf(s.StartDist), 0);
    const int64_t b = std::min<int64_t>(PointOf(s.EndDist), int64_t(PointCount) - 1);
    const int64_t w = std::max<int64_t>(Window, 4);
    if (b - a < 4 * w) return b;
    // 6 dB above the noise floor a single point's noise is a fifth of its light or less, and
    // the mean of the logs of its light lies within a few hundredths of a dB of the fibre's line;
    // nearer the noise it rises above it.
    const double clear = NoiseFloor + 6.0;
    int64_t k = a;
    while (k + w <= b && Average(k, w, 1) >= clear) k += w / 2;
    if (k + w > b) return b;
    return k - a >= 2 * w ? k : b;
}

void TAuto::BuildKeyEvents(int rebuild) {
    const int n = Items.GetCount();
    if (n == 0 || !Trace || View().Trace() != Trace) return;
    TSorBlockKeyEvents* ke = Trace->KeyEvents;

    // With a full rebuild the start event comes first. With a launch lead (a user offset) it lies
    // at trace time 0, where the fibre under test begins: an event found within a pulse before
    // it (the connection at the end of the lead, a point or two early) is placed at the start,
    // and events further inside the lead are none of the fibre's; so the events stay in time
    // order behind the start.
    int32_t firstTime = std::numeric_limits<int32_t>::min();
    double leadLimit = -std::numeric_limits<double>::infinity();
    int counter = 0;
    if (rebuild) {
        firstTime = AppendStartEvent(ke);
        leadLimit = double(firstTime) - View().PulseTimeAt(double(firstTime));
        counter = 1;
    } else {
        // Appended events go after every event the list holds. They lie at the trace's start or
        // behind it, as those of a full rebuild do: a negative acquisition offset puts points
        // before the start, which the trace does not show.
        counter = ke->Events->GetCount();
        firstTime = TimeField(View().StartTime());
    }

    for (int i = 0; i < n && !EventListFull(ke); ++i) {
        const TAutoSection& s = *Items.GetItem(i);
        const bool last = i == n - 1;
        if (!last && double(TimeOfDist(s.EndDist)) < leadLimit) continue;
        auto* ev = new TSorBlockKeyEvents1E;
        ev->EN = SaturateCast<int16_t>(counter + 1);
        ++counter;
        ev->ML[0] = TimeOfDist(s.StartDist);
        ev->ML[1] = TimeOfDist(s.EndDist);
        // The line before the first event is the start event's line after the launch.
        if (rebuild && i == 0 && ke->Events->GetCount() > 0)
            ev->ML[0] = std::max(ev->ML[0], ke->Events->GetItem(0)->ML[2]);
        ev->EPT = std::max(ev->ML[1], firstTime);
        // A reflection found on or past its top: its rise is no part of the line before it.
        if (s.StartDist < s.EndDist) ev->ML[1] = LineEndBeforeRise(s, ev->ML[1]);
        // A section bent by losses too small to find gives the event that ends it the line of the
        // fibre behind the last of them. Not the fibre's end: the last section may fade into the
        // noise, whose points are no fibre to split.
        if (Rules.BentLineStep && !last && s.StartDist < s.EndDist)
            ev->ML[0] = std::max(ev->ML[0], TimeOfDist(Dist(FibreStartPastSmallLosses(s))));
        // A section read flat by the event before it gives its own event the level of its last
        // point of fibre: the event's, or, where the event's own point already lies on its rise
        // (a gain's, or a reflection's a few points behind), the last before that rise; where it
        // has already fallen from the point before it (a loss's fall, whose event lies a hair
        // before that point), the point before, though not before the point the event before
        // reads the section at. On that fall a splice of 0.74 dB behind another read 0.67 dB.
        // Where the points from the one the event before reads to this one hold on the fibre
        // (settled points past that event's tail), the line before the event is read over them:
        // a single point, with no scatter to hold a top to, let a splice behind it read a
        // reflection.
        if (i > 0 && s.StartDist == s.EndDist) {
            int64_t k = FirstPointAtTime(ev->ML[1]);
            const int64_t from = PointOf(Items.GetItem(i - 1)->EndDist);
            // Where the event before reads this section: the start of its line after it.
            const auto readBefore = ke->Events->GetCount();
            const int64_t readAt = readBefore > 0 ? FirstPointAtTime(ke->Events->GetItem(readBefore - 1)->ML[2]) : -1;
            if (k < PointCount) k = FootOfRise(k, from);
            if (k < PointCount && k - 1 > from && readAt >= 0 && k - 1 >= readAt &&
                Level(k - 1) - Level(k) > OffFibre(Level(k - 1), kMovedOffFibre))
                --k;
            ev->ML[0] = ev->ML[1] = TimeReadingPoint(k);
            if (readAt > from && readAt < k &&
                HoldsOnFibre(readAt, k, FibrePerPoint(readAt), OffFibre(Level(readAt), kFibreBeforeRamp)))
                ev->ML[0] = TimeReadingPoint(readAt);
        }
        ev->SetACI(s.Slope());
        ev->SetEL(s.Loss);
        // An event's top lies on its own points, no earlier than the end of the line before it:
        // a point read flat a hair past the event's time already reads the event.
        ev->ML[4] = std::max(TimeOfDist(s.PeakDist), ev->ML[1]);
        if (!last)
            FillEventBefore(ev, s, *Items.GetItem(i + 1), i + 1 == n - 1, firstTime, FibreSlopeShown(i));
        else
            FillEndEvent(ev, s);
        ev->LMT = "LS";
        ev->CMT = Comment;
        AppendKeyEvent(ke, ev);
    }

    ke->SetEEL(Found.figures.totalLoss);
    // The end-to-end loss is that of the fibre under test: from its start event, which a launch
    // lead places after the first point.
    ke->ELMP1 = std::max(TimeField(View().PointToTime(0)), firstTime);
    ke->ELMP2 = TimeOfDist(Found.end.dist);
    UpdateOrl(Trace);

    TSorBlockFixedParameters* f = Trace->FxdParams;
    f->SetLossThreshold(TH.THLoss);
    f->SetReflectanceThreshold(TH.THRef);
    f->SetEndThreshold(TH.THEnd);
    Trace->QZVParams->SetAttenuationThreshold(TH.dBkm);
}

int32_t TAuto::TimeOfDist(double km) const { return TimeField(View().DistanceToTime(km)); }

int32_t TAuto::TimeReadingPoint(int64_t p) const { return TimeField(std::floor(Time(p)) + 1); }

int32_t TAuto::AppendStartEvent(TSorBlockKeyEvents* ke) {
    ke->Events->Clear();
    ke->TNKE = 0;
    TAutoSection& first = *Items.GetItem(0);
    auto* ev = new TSorBlockKeyEvents1E;
    ev->EN = 1;
    ev->EPT = std::max(TimeField(View().StartTime()), 0);
    const double pulseKm = PulseLengthKm(View().FxdPulseWidthAtTime(0), Trace->FxdParams->GetGroupIndex());
    SetEventReflectance(ev, Found.start.frontPeak, Found.figures.startLevel - first.Slope() * pulseKm);
    ev->EC += "F9999";
    ev->LMT = "LS";
    ev->ML[0] = 0;
    ev->ML[1] = 0;
    ev->ML[2] = TimeOfDist(first.StartDist);
    ev->ML[3] = TimeOfDist(first.EndDist);
    // The receiver's fall behind the front reflection is no part of the line after it either,
    // where an event ends that line.
    if (ev->EC.c_str()[0] != '0' && Items.GetCount() > 1) {
        const int64_t fibre = LaunchTailDown(first);
        ev->ML[2] = std::max(ev->ML[2], TimeField(Time(fibre)));
        // The first section starts there too: its line, which the first event is read against
        // and whose slope stands for the fibre's behind that event, leaves the fall out. The
        // level behind that event stays where the losses put it.
        if (fibre > PointOf(first.StartDist)) {
            const double endLevel = first.EndLevel;
            first.StartDist = Dist(fibre);
            FitSectionLine(first);
            first.Loss += first.EndLevel - endLevel;
        }
    }
    ev->ML[4] = TimeField(Found.start.frontPeakTime);
    ev->CMT = Comment;
    AppendKeyEvent(ke, ev);
    return ev->EPT;
}

double TAuto::FibreSlopeShown(int i) const {
    // A section read flat by the event before it (the receiver's tail took it) shows no slope:
    // the fibre before that event, the same fibre, does.
    const TAutoSection& next = *Items.GetItem(i + 1);
    for (int j = i; j >= 0; --j) {
        const TAutoSection& s = *Items.GetItem(j);
        if (s.Slope() > 0 && s.Length() >= next.Length()) return s.Slope();
        if (s.Length() > 0) break;
    }
    return 0;
}

void TAuto::FillEventBefore(TSorBlockKeyEvents1E* ev, const TAutoSection& s, TAutoSection& next, bool nextIsLast,
                            int32_t firstTime, double slopeShown) {
    int64_t flat = Rules.ShortSectionLine ? SettledPointOnTail(s, next) : -1;
    SetEventReflectance(ev, s.PeakLevel, s.EndLevel, nullptr, PeakPoint(s.PeakDist));
    if (ev->EC.c_str()[0] != '0') MoveReflectionToLastFibrePoint(ev, s, firstTime);
    ev->EC += "F9999";
    ev->ML[2] = TimeOfDist(next.StartDist);
    ev->ML[3] = TimeOfDist(next.EndDist);
    ev->ML[3] = LineEndBeforeRise(next, ev->ML[3]);
    // The last section alone runs on towards the noise: the line behind the event before it is
    // read over its fibre clear of the noise.
    if (Rules.EndWhereNoiseMeets && nextIsLast) ev->ML[3] = std::min(ev->ML[3], TimeField(Time(ClearOfNoiseEnd(next))));
    // Behind the noise up to the reflection at the fibre's end the last section shows no line: it
    // is read over its fibre before the noise.
    if (Rules.EndWhereNoiseMeets && nextIsLast && Found.end.behindNoise)
        ev->ML[3] = std::min(ev->ML[3], TimeOfDist(Found.end.lineDist));
    const bool reflective = ev->EC.c_str()[0] != '0';
    const int64_t lineEnd = TruncIndex(View().TimeToPoint(double(ev->ML[3])));
    // The receiver's fall behind a reflection is no part of the line after it: that line stands
    // on the section's fibre only.
    if (reflective) ev->ML[2] = std::max(ev->ML[2], TimeField(Time(FibreStartPastTail(s, next, lineEnd))));
    // A short section that the receiver's tail takes most of carries no slope of the fibre's:
    // the fibre after the event is read at its level, where the tail comes down to it, and the
    // section gives the next event no line of its own. Where the tail comes down to that level
    // before the section starts, the event reads it there and the section keeps its line. A
    // section that keeps its line past a tail that takes its first points starts where the tail
    // has come down: the line after the event and the one before the next leave the tail out.
    if (flat < 0 && reflective) {
        int64_t fibreFrom = -1;
        const int64_t level = LevelPointOnTail(s, next, lineEnd, slopeShown, &fibreFrom);
        if (fibreFrom > PointOf(next.StartDist)) {
            next.StartDist = Dist(fibreFrom);
            ev->ML[2] = std::max(ev->ML[2], TimeReadingPoint(fibreFrom));
        }
        if (level > PointOf(next.StartDist))
            flat = level;
        else if (level >= 0)
            ev->ML[2] = ev->ML[3] = TimeReadingPoint(level);
    }
    if (flat >= 0) ReadFlatAt(ev, next, flat);
    // A section shorter than the tail before it takes the fibre's level at the event from the
    // line before (ComputeLosses); a line fitted over its points would lean with a tail that
    // still comes down across them. The event reads that level where the tail comes down to it,
    // or, where the tail falls past that level between two points and the fibre behind it holds
    // a line, over that fibre (FibrePastTailStep).
    else if (reflective && next.ShortBehind(s)) {
        const double atEvent = s.EndLevel - s.Loss;
        const int64_t level = TailPointThroughLevel(std::max<int64_t>(PointOf(next.StartDist), 0), lineEnd, atEvent);
        const int64_t fibre = level >= 0 ? FibrePastTailStep(s, level, lineEnd, atEvent, slopeShown) : -1;
        if (fibre >= 0)
            ev->ML[2] = std::max(ev->ML[2], TimeField(Time(fibre)));
        else if (level >= 0)
            ev->ML[2] = ev->ML[3] = TimeReadingPoint(level);
    }
    // Behind a loss whose fall the fibre end cuts short, the trace nowhere reaches the fibre's
    // line after it: its lowest point, the last before the end, stands for it.
    if (next.FallOnly) ev->ML[2] = ev->ML[3];
    // The event's top lies on its own points, before the line after it starts: the window its
    // peak was read over may reach past that onto the fibre behind it or the next event's rise
    // or reflection, whose top no splice or gain has.
    if (ev->ML[4] > ev->ML[2]) ev->ML[4] = PeakTimeBetweenMarkers(Trace, ev->ML[1], ev->ML[2]);
}

void TAuto::MoveReflectionToLastFibrePoint(TSorBlockKeyEvents1E* ev, const TAutoSection& s, int32_t firstTime) const {
    // A reflection lies at the last point of fibre before its rise: a point that has not risen
    // from the one before it beyond the noise of points is still fibre.
    const int64_t p = PointOf(s.EndDist);
    const double x = OffFibre(Level(p), kRiseFromFibre);
    if (p + 2 < PointCount && std::fabs(Level(p + 1) - Level(p)) <= x && Level(p + 2) - Level(p + 1) > 3 * x)
        ev->EPT = std::max(TimeField(Time(p + 1)), firstTime);
}

int32_t TAuto::LineEndBeforeRise(const TAutoSection& s, int32_t end) const {
    const int64_t p = std::min<int64_t>(PointOf(s.EndDist), int64_t(PointCount) - 1);
    const int64_t first = std::max<int64_t>(PointOf(s.StartDist), 0);
    if (p - first < 4) return end;
    // The top of the reflection, within a pulse before the event, and back from it over the
    // points that rise to the next beyond the noise of points: the lowest is the last of the
    // fibre, where the rise stands out by several times that noise.
    int64_t top = p;
    for (int64_t k = std::max(first, p - std::max<int64_t>(PulsePoints, 1)); k < p; ++k)
        if (Level(k) > Level(top)) top = k;
    const auto rise = [&](int64_t k) { return OffFibre(Level(k), kRiseFromFibre); };
    const int64_t k = FootOfRise(top, first);
    if (k == top || Level(top) - Level(k) <= 4 * rise(k)) return end;
    return std::min(end, TimeReadingPoint(k));
}

void TAuto::ReadFlatAt(TSorBlockKeyEvents1E* ev, TAutoSection& next, int64_t flat) const {
    // The line after the event is read flat at one settled point (its fall along the short
    // stretch is less than its points show), and the section gives the next event no slope of
    // its own: it starts at its end.
    ev->ML[2] = ev->ML[3] = TimeReadingPoint(flat);
    next.StartDist = next.EndDist;
}

void TAuto::FillEndEvent(TSorBlockKeyEvents1E* ev, const TAutoSection& s) {
    // Nothing but the fall of the event before lies between it and the end: no fibre to take the
    // attenuation before the end from.
    if (s.FallOnly) ev->ML[0] = ev->ML[1];
    // A fibre that faded into the noise before the reflection at its end: its line is read over
    // its fibre clear of the noise.
    if (Rules.EndWhereNoiseMeets && Found.end.behindNoise) ev->ML[1] = std::min(ev->ML[1], LineSeenBeforeNoise(s));
    SetEventReflectance(ev, Found.end.peak, Found.end.level, nullptr, PeakPoint(s.PeakDist));
    // Out of range only when the trace does not show the end: a loss short of the end threshold,
    // and no reflection that took the receiver to the top of its range (an open end or
    // connector, whose recovery may last to the trace's end).
    const bool saturated = Rules.ReflectiveEnd && ev->EC.c_str()[0] == '2';
    const bool dark = Rules.ReflectiveEnd && ev->EC.c_str()[0] == '1' && (EndsInDark(s) || EndsOnTail(s));
    // Backscatter that has faded into the noise ends where it meets it: nothing behind that point
    // is seen, so the end is placed there and loses all that was left.
    const bool faded = Rules.EndWhereNoiseMeets && Found.end.inNoise;
    ev->EC += s.Loss < TH.THEnd && !saturated && !dark && !faded ? "O9999" : "E9999";
    const double pulse = View().PulseTimeAt(double(ev->EPT));
    ev->ML[2] = TimeField(double(ev->EPT) + pulse);
    ev->ML[3] = TimeField(double(ev->ML[2]) + pulse);
}

int32_t TAuto::LineSeenBeforeNoise(const TAutoSection& s) const {
    TAutoSection seen = s;
    seen.EndDist = Found.end.lineDist;
    return TimeField(Time(ClearOfNoiseEnd(seen)));
}

bool TAuto::EndsOnTail(const TAutoSection& s) const {
    // A reflection behind which the trace falls as a receiver recovers, steadily and far faster
    // than the fibre before it, up to the trace's end: nothing behind it is fibre, though the
    // trace ends before that recovery has fallen by the end threshold.
    const int64_t last = int64_t(PointCount) - 1;
    const int64_t behind = FindFirstBelow(PointOf(s.EndDist) + std::max<int64_t>(PulsePoints, 1), Found.end.level);
    const double slope = std::max(s.Slope(), FiberAtt) * (Dist(last) - Dist(0)) / double(std::max<int64_t>(last, 1));
    return behind < last && IsRecoveryTail(behind, last, slope);
}

bool TAuto::EndsInDark(const TAutoSection& s) const {
    // A reflection that falls by the end threshold into nothing but dark points (from a pulse past
    // it to the trace's end) ends the fibre, though the backscatter before it, still above the
    // noise, was too close to it to lose the end threshold.
    const int64_t behind = PointOf(s.EndDist) + 2 * std::max<int64_t>(PulsePoints, 1);
    return Found.end.level > NoiseFloor && Found.end.peak - NoiseFloor >= TH.THEnd && behind + Window < PointCount &&
           Average(behind, int64_t(PointCount) - behind, 1) <= NoiseFloor;
}

} // namespace automat
