// The event detection as a whole: the figures derived from the trace before the search, the
// front end and the first fibre section, and the figures of the start of the trace after it.
#include <algorithm>
#include <cmath>

#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "model/SorAxes.h"
#include "model/SorData.h"

namespace automat {

namespace {

// A window in points from a span in points: at least one point, and never longer than the
// trace (a longer one would only read past its end).
int32_t WindowPoints(double points, int32_t count) {
    return std::clamp<int32_t>(CeilInt(points), 1, std::max<int32_t>(count, 1));
}

} // namespace

double TAuto::FiberAttenuation(double wavelength) {
    if (!(wavelength > 0)) return 0; // no wavelength: the detection refuses such a trace
    if (wavelength == 850) return 3.0;
    if (wavelength == 1300) return 1.0;
    if (wavelength == 1310) return 0.33;
    if (wavelength == 1550) return 0.2;
    if (wavelength == 1625) return 0.21;
    return 0.2 * std::pow(1550 / wavelength, 3);
}

const char* TAuto::TraceFaultText(TTraceFault fault) {
    switch (fault) {
    case tfNone: return "";
    case tfNoTrace: return "no trace";
    case tfNoPoints: return "no data points";
    case tfPointCount: return "the point count differs from the data points";
    case tfShortData: return "the data points hold fewer values than their count";
    case tfSegments: return "no pulse-width segment";
    case tfSampleSpacing: return "a point spacing of 0";
    case tfPulseWidth: return "a pulse width of 0";
    case tfWavelength: return "a wavelength of 0";
    case tfGroupIndex: return "a group index of 0";
    }
    return "a damaged trace";
}

bool TAuto::DetectEvents(int rebuild) {
    Found = TDetection();
    DetectFault = "no trace";
    if (!Trace) return false;
    TH.Event = TH.THLoss;
    if (TH.THEnd < 1.0) TH.THEnd = 1.0;
    Items.Clear();
    if (!SetUpDetection()) return false;
    // The fibre under test begins at trace time 0, where a launch lead ends, or at the trace's
    // start when that lies later, and every event is placed there or behind it: a trace whose
    // last point lies before it shows none of the fibre.
    if (std::max(view.StartTime(), 0.0) > Time(PointCount - 1)) {
        DetectFault = "the trace ends before its fibre begins";
        return false;
    }

    TSearchStart start = FindSearchStart();
    const int64_t i0 = start.point;
    if (i0 < 0 || i0 >= PointCount) {
        DetectFault = "the trace ends before its fibre begins";
        return false;
    }
    int64_t peak = 0;
    start.frontPeak = MaxInWindow(0, i0, &peak);
    start.frontPeakTime = Time(peak);

    TAutoSection sec;
    TSearchEnd end = SearchEvents(sec, i0, start.frontPeak);
    if (!rebuild && Items.GetCount() > 0) {
        sec.StartDist = Items.GetItem(0)->StartDist;
        sec.StartLevel = Items.GetItem(0)->StartLevel;
        Items.Clear();
    }
    Items.Add(new TAutoSection(sec));
    if (rebuild && PointOf(end.dist) - PointOf(end.searchStart) >= 2 * int64_t(TH.MinPin))
        RecheckSections(start.fallEnd);
    PruneEvents(end, TH.THLoss, TH.THLoss);
    MoveEndToReflection(end);

    TStartFigures figures;
    SetStartFigures(i0, end, figures);
    Found.start = start;
    Found.end = end;
    Found.figures = figures;
    Found.done = true;
    TSorBlockFixedParameters* f = view.Fxd();
    f->SetLossThreshold(TH.THLoss);
    f->SetReflectanceThreshold(TH.THRef);
    f->SetEndThreshold(TH.THEnd);
    DetectFault.clear();
    return true;
}

bool TAuto::SetUpDetection() {
    if (const TTraceFault fault = view.Attach(Trace); fault != tfNone) {
        DetectFault = TraceFaultText(fault);
        return false;
    }
    PointCount = view.Count();
    const double S = view.SampleTime(0);
    double P = view.PulseTimeAt(0);
    FiberAtt = FiberAttenuation(Trace->GenParams->NW);

    NoiseFloor = EstimateNoiseFloor(view);
    TSorBlockQZVParameters* q = view.Qzv();
    if (q->MAX == 0) q->SetMinLevel(view.MinValue());
    NoiseFloor = std::max(NoiseFloor, q->GetMinLevel());

    StartSlope = view.CachedStartSlope();
    // The estimate is never negative; 0 means that the trace shows no fall at all.
    if (!(StartSlope > 0) || !std::isfinite(StartSlope)) {
        DetectFault = "start slope 0";
        return false;
    }
    if (q->IsFiltered()) {
        // A smoothed trace counts as averaged over its pulse.
        if (!(P / S > 0)) {
            DetectFault = "a smoothed trace without a pulse";
            return false;
        }
        NoiseFloor -= 0.5 * RatioToDb(P / S);
        P *= 1.6;
    }

    SlopeSpan = 1.5 / StartSlope;
    PulsePoints = WindowPoints(P / S + 1, PointCount);
    TH.MaxPoints = std::max(TH.MaxPoints, PulsePoints);
    Window = WindowPoints((P + SlopeSpan) / S + 1, PointCount);
    WideWindow = WindowPoints((P + 3 * SlopeSpan) / S + 1, PointCount);
    RefHeight = ReflectanceToPeakHeight(view, 0, TH.THRef);
    Polar = TH.polar;
    return true;
}

TSearchStart TAuto::FindSearchStart() {
    const double S = view.SampleTime(0);
    TAutoSection front;
    TSearchStart start;
    double edge = 0;
    int64_t i0 = FindFrontEnd(0, PointCount, StartSlope * S, front, &edge);
    if (front.StartDist >= 0) Items.Add(new TAutoSection(front));

    i0 = FindFiberSlope(i0, Window, i0 + 3 * int64_t(Window), kMaxSlopeStart, 0.16);

    // Does the trace rise above the fibre line within four windows? If not, the start may still
    // lie on the tail of the front end: move it on to where the trace falls like fibre.
    const int64_t nq = Window / 3 + 1;
    const double D = view.TimeToDistance(S);
    const double v = Average(i0, nq, 0) + double(nq) * D * 0.5 * FiberAtt;
    const int64_t e = FindRiseAboveLine(i0, i0 + 4 * int64_t(Window), v, FiberAtt, nq);
    if (i0 + 3 * int64_t(Window) + nq < e) {
        for (int pass = 0; pass < 3; ++pass) {
            const double level = Average(i0, Window, 0);
            const int64_t w = NoiseWindow(level, 0.05, Window / 2 + 2, TH.MaxPoints);
            if (level < view.Fxd()->GetNF() + 7.5) break;
            const double s = std::max(WindowSlope(i0 + Window, i0 + 2 * int64_t(Window) + 4, w, 0) / D, 0.2);
            const int64_t i1 = FindFiberSlope(i0, Window, i0 + 3 * int64_t(WideWindow), s, 0.5 * s);
            if (i1 == i0) break;
            i0 = i1;
        }
    }

    if (Rules.SettledRestart && front.StartDist < 0 && i0 > 0 && i0 < PointCount)
        i0 = SettledSearchStart(i0, D, edge, start.fallEnd);
    if (Rules.HeldTop && front.StartDist < 0 && i0 > 0 && i0 + 2 < PointCount) i0 = StartPastHeldTop(i0, D);
    start.point = i0;
    return start;
}

int64_t TAuto::SettledSearchStart(int64_t i0, double pointKm, double frontEdge, int64_t& fallEnd) {
    // That start is a generous margin past the front reflection (the launch, or the connection
    // at the end of a launch lead). When the trace holds an event before it, the search starts
    // where the front reflection has passed, so that the event is found.
    // (Not after a launch that overloaded the receiver so far that it dipped towards the noise
    // after it: the trace rising back from the dip is no event.)
    int64_t peak = 0;
    const double top = MaxInWindow(0, i0, &peak);
    const int64_t rise = std::max<int64_t>(FindPrevBelow(peak, (top + Average(i0, Window, 0)) / 2), 0);
    if (!(MinInWindow(peak, i0 - peak) > NoiseFloor + TH.THEnd)) return i0;
    const int64_t settled = SettledStart(rise, i0, FiberAtt * pointKm);
    if (!Rules.FrontFallEnd) return settled;
    // Behind a launch without a front reflection, the highest point may be the top of a gain
    // behind the build-up: a start settled behind it lies past that gain.
    const int64_t frontTop = BuildUpTop(peak, pointKm, frontEdge);
    if (settled < i0 && frontTop == peak) return settled;
    const int64_t atFallEnd = StartAtFrontFallEnd(frontTop, i0, pointKm, frontEdge);
    if (atFallEnd >= i0) return settled;
    fallEnd = atFallEnd;
    return atFallEnd;
}

int64_t TAuto::BuildUpTop(int64_t peak, double pointKm, double frontEdge) const {
    // A launch without a front reflection rises over about a pulse to its backscatter and falls
    // from there with the fibre; a gain behind it raises the trace again, above that top. The
    // front's top is the first point from the rising edge that the trace does not rise above
    // within the next half pulse, where the trace holds its level from there up to the highest
    // point (a front reflection falls from its top; its peak stays the top). The build-up rises
    // over that half pulse by far more than the noise up to its last points, and a gain a pulse
    // behind the top has not yet begun to rise inside it.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const double noise = OffFibre(Level(peak), kBuildUpRise);
    int64_t top = std::clamp<int64_t>(PointOf(frontEdge), 0, peak);
    const int64_t ahead = std::max<int64_t>(PP / 2, 1);
    // (The window from top + 1 reaches ahead - 1 points on: the next half pulse, no further, so
    // that a gain rising a pulse behind the top is none of its build-up.) The build-up lasts the
    // pulse from the edge and half a pulse more where the receiver rounds it, a point more at
    // least for the sampling: at pulses of a point or two, a rise that goes on past that is a
    // gain's close behind the launch.
    const TFrontPulse front = FrontPulse(pointKm, frontEdge);
    const double lastTop = front.edge + front.width + std::max(1.0, 0.5 * front.width);
    while (top < peak && double(top + 1) <= lastTop && MaxInWindow(top + 1, ahead - 1) > Level(top) + noise) ++top;
    if (top == peak) return peak;
    const double fibre = FiberAtt * pointKm * double(peak - top);
    return MinInWindow(top, peak - top) >= Level(top) - fibre - noise ? top : peak;
}

int64_t TAuto::StartAtFrontFallEnd(int64_t peak, int64_t i0, double pointKm, double frontEdge) const {
    // An event less than two settling means behind the front reflection's fall lies where the
    // trace has not yet been seen to settle. Where the fall has ended (no point falls to the next
    // by more than the noise of single points and the fibre) and the trace holds still over the
    // next points, the front reflection has passed: the search starts there when the stretch up
    // to the start holds an event.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    const double fibrePerPoint = FiberAtt * pointKm;
    const double pointNoise = PointNoise(Average(i0, PP, 0));
    // Where single points scatter by a sixth of the loss threshold or more, they show no end of
    // the fall.
    if (!(3 * pointNoise < 0.5 * TH.THLoss)) return i0;
    // The still points run up to the start at most (an event's ramp may begin there).
    const int64_t still = 2;
    auto stillAt = [&](int64_t k) {
        return std::fabs(Level(k) - Level(k + 1) - fibrePerPoint) <= OffBy(kFrontHoldsStill, pointNoise);
    };
    auto rampThenFibre = [&](int64_t k) { return RampThenFibre(k, fibrePerPoint, pointNoise); };
    auto holdsStill = [&](int64_t from) {
        if (from + still > i0) return false;
        // A fall and the receiver's tail behind it never rise: one point that the trace does not
        // fall from and rises from over the next pulse is past them, on the fibre before a gain's
        // rise (or on the last of a build-up that the gain's rise runs on from).
        const bool notFalling = Level(from) - Level(from + 1) - fibrePerPoint <= OffBy(kFrontHoldsStill, pointNoise);
        if (notFalling && Average(from + 2, PP, 0) - Level(from + 1) > OffBy(kFrontHoldsStill, pointNoise)) return true;
        // A fall eases off and does not fall faster again: one still point that the trace falls
        // from again over the next pulse by more than three such noises, and that holds as fibre
        // does over the pulse behind that ramp (where a receiver's recovery would still fall), is
        // past the fall, on the fibre before a loss's ramp.
        if (stillAt(from) && rampThenFibre(from + 1)) return true;
        for (int64_t k = from; k < from + still; ++k)
            if (!stillAt(k)) return false;
        return true;
    };
    // A top the backscatter built up to that the trace holds from on has no fall behind it: a
    // fall that follows is an event's. It holds as the end of a fall does: a weak front
    // reflection widened by the receiver also tops out half a pulse behind its edge, and one
    // point still on its rounded top is no fibre (the reflection falls on from there).
    int64_t end = peak;
    const bool builtUp = TopBuiltUp(peak, pointKm, frontEdge) && holdsStill(peak);
    bool lossInFall = false;
    if (!builtUp) {
        const double half = (Level(peak) + Average(i0, PP, 0)) / 2;
        while (end + 1 < i0 && Level(end) >= half) ++end;
        const int64_t fallEnd = FallEnd(end, i0 - 1, pointNoise, fibrePerPoint);
        // A loss close behind the front lowers the trace before the front's fall has come down:
        // the fall ends at the foot of that loss's ramp, which the trace falls from at once.
        end = FallEasesOffTo(peak, fallEnd);
        lossInFall = end < fallEnd && rampThenFibre(end);
    }
    if (!builtUp && !lossInFall && !holdsStill(end)) return i0;
    return HoldsEvent(end, i0 + PP, fibrePerPoint) ? end : i0;
}

TAuto::TFrontPulse TAuto::FrontPulse(double pointKm, double frontEdge) const {
    const double S = view.SampleTime(0);
    return {S > 0 ? view.PulseTimeAt(0) / S : 0.0, (frontEdge - Dist(0)) / pointKm};
}

bool TAuto::TopBuiltUp(int64_t top, double pointKm, double frontEdge) const {
    // The backscatter of a launch builds up over the pulse: its top lies at least half a pulse
    // (less a point for the sampling) behind the rising edge, where a front reflection's top
    // comes at once; a top that fills the receiver's scale (within 0.5 dB of it) is held; and a
    // top the trace falls from within the next pulse by three tenths of the end threshold or more
    // is a reflection's, however short the pulse. Backscatter falls behind its top by the fibre
    // and the events close behind the launch only, a splice's loss; a weak front reflection at a
    // pulse of a few points, whose top comes as late as a build-up's, stands a few dB above the
    // backscatter, often less than the end threshold.
    constexpr double kReflectionFall = 0.3; // of the end threshold
    const TFrontPulse front = FrontPulse(pointKm, frontEdge);
    const int64_t next = std::max<int64_t>(PulsePoints, 1) + 1;
    const bool fallsAsReflection = Level(top) - MinInWindow(top, next) >= kReflectionFall * TH.THEnd;
    return double(top) - front.edge >= 0.5 * front.width - 1 && !(Level(top) > -0.5) && !fallsAsReflection;
}

int64_t TAuto::StartPastHeldTop(int64_t i0, double pointKm) const {
    // A start still on the top of the front reflection (a receiver that held it longer than the
    // pulse) is no fibre: the search starts where the trace has fallen from it and settled.
    // The top of a reflection that does not fill the receiver's scale (within 0.5 dB of its top
    // level) rides on the backscatter under it, and falls along with it: no faster than twice
    // the fibre from its peak on.
    const int64_t PP = std::max<int64_t>(PulsePoints, 1);
    int64_t peak = 0;
    const double top = MaxInWindow(0, i0, &peak);
    const bool fillsScale = top > -0.5;
    const double fibre = fillsScale ? 0.0 : 2 * FiberAtt * pointKm;
    auto topAt = [&](int64_t k) { return top - fibre * double(k - peak); };
    const double noise = 3 * NoiseAtLevel(top - NoiseFloor, 2);
    const int64_t limit = std::min<int64_t>(i0 + 4 * PP, int64_t(PointCount) - 1);
    if (!(Average(i0, 2, 0) >= topAt(i0) - 0.1 - noise)) return i0;
    const int64_t f = ReceiverFallFromTop(i0, limit, top, peak, fibre, std::max(kReceiverFall.drop, 2 * noise));
    // A held top is a reflection's: flat up to the receiver's fall from it. A launch without a
    // front reflection tops out where its backscatter has built up, and the trace leaves that
    // level by the fibre's fall and its events' losses, spread over a pulse, which the search
    // must see.
    const int64_t g = std::max(i0, f - PP / 4 - 1);
    const bool again = Rules.HeldTop && TopReachedAgain(i0, f, noise);
    if (f < limit && Average(g, 2, 0) >= topAt(g) - 0.1 - noise && !again)
        return RecoveryEnd(f, std::min<int64_t>(f + 4 * PP, int64_t(PointCount) - 1), FiberAtt * pointKm);
    return i0;
}

bool TAuto::TopReachedAgain(int64_t i0, int64_t f, double noise) const {
    // A top the trace leaves and reaches again is fibre up to a reflection of its own.
    if (!(f > i0 + 1)) return false;
    int64_t lowest = i0;
    const double low = MinInWindow(i0, f - i0 - 1, &lowest);
    return MaxInWindow(lowest, f - 1 - lowest) - low > 0.2 + 2 * noise;
}

void TAuto::SetStartFigures(int64_t i0, TSearchEnd& end, TStartFigures& figures) const {
    if (Items.GetCount() == 0) return;
    const TAutoSection& first = *Items.GetItem(0);

    // Dead zones: walking back from the middle of the first section, where the trace first
    // leaves its line by 0.1 dB and by 0.5 dB.
    int64_t k = std::min(PointOf((first.StartDist + first.EndDist) / 2), 2 * i0);
    k = std::min<int64_t>(k, int64_t(PointCount) - 1);
    bool have01 = false;
    for (; k >= 0; --k) {
        const double dev = std::fabs(Level(k) - first.LineAt(Dist(k)));
        if (!have01 && dev >= 0.1) {
            figures.deadZone01 = Dist(k + 1);
            have01 = true;
        }
        if (dev >= 0.5) {
            figures.deadZone05 = Dist(k + 1);
            break;
        }
    }

    figures.startLevel = std::min(std::max(first.LineAt(Dist(0)), NoiseFloor), 1.0);
    end.level = std::min(end.level, figures.startLevel);
    figures.dynamicRange = figures.startLevel - NoiseFloor;
    figures.totalLoss = figures.startLevel - Items.GetItem(Items.GetCount() - 1)->EndLevel;
}

} // namespace automat
