#include "analysis/math/EventRows.h"

#include <algorithm>
#include <cmath>

#include "analysis/math/EventCode.h"
#include "analysis/math/EventCount.h"
#include "analysis/math/EventMath.h"
#include "analysis/math/Thresholds.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "platform/GccFalseWarnings.h"

namespace {

const TSorBlockKeyEvents1E* KeyEvent(const TSorData& s, int i) {
    return i >= 0 && i < KeyEventCount(&s) ? s.KeyEvents->Events->GetItem(i) : nullptr;
}

bool Reflective(const TSorBlockKeyEvents1E& e) { return CodeChar(e.EC, 0) != '0'; }

// An end event that shows the end threshold, a bound, in place of its loss.
bool ShowsEndThreshold(const TSorBlockKeyEvents1E& e) { return e.IsEndEvent() && CodeChar(e.EC, 1) != 'O'; }

bool AboveAttenuationThreshold(const TSorData& s, double perKm) {
    return perKm > s.QZVParams->GetAttenuationThreshold();
}

} // namespace

double FibreStartTime(const TSorData& s) { return std::max(0.0, s.GetStartTime()); }

// Nothing reflects all it receives: 0 dB or more is no reflectance.
bool HoldsReflectance(const TSorBlockKeyEvents1E& e) {
    return Reflective(e) && e.HasReflectance() && e.GetReflectance() < 0;
}

bool IsStartEvent(const TSorData& s, int index) {
    const TSorBlockKeyEvents1E* e = KeyEvent(s, index);
    if (!e || index != 0) return false;
    // Within a pulse (or two points) of the start: the front of the fibre, not an event on it.
    const double start = FibreStartTime(s);
    const double pulse = PulseTimeAt(s.FxdParams, start - s.TraceTimeOffset());
    const double reach = std::max(pulse, 2 * s.FxdParams->GetSampleTime(0));
    return double(e->EPT) <= start + reach;
}

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
std::string EventReflectanceText(const TSorData& s, TLenUnit& u, int i) {
    const TSorBlockKeyEvents1E* e = KeyEvent(s, i);
    if (!e || !HoldsReflectance(*e)) return std::string();
    return (CodeChar(e->EC, 0) == '2' ? ">" : "") + LevelText(u, e->GetReflectance());
}

std::string EventLossText(const TSorData& s, TLenUnit& u, int i) {
    const TSorBlockKeyEvents1E* e = KeyEvent(s, i);
    if (!e || IsStartEvent(s, i)) return std::string();
    if (ShowsEndThreshold(*e)) return ">" + LevelText(u, s.FxdParams->GetEndThreshold());
    return e->HasLoss() ? LevelText(u, e->GetLoss()) : std::string();
}

std::string EventAttenuationText(const TSorData& s, TLenUnit& u, int i) {
    const TSorBlockKeyEvents1E* e = KeyEvent(s, i);
    if (!e || IsStartEvent(s, i) || !e->HasAttenuation()) return std::string();
    return (AboveAttenuationThreshold(s, e->GetAttenuation()) ? "*" : "") + LevelText(u, e->GetAttenuation());
}
VANTREL_GCC12_FALSE_WARNING_END

bool EventMarked(const TSorData& s, int i, const TTHU& limits) {
    const TSorBlockKeyEvents1E* e = KeyEvent(s, i);
    if (!e) return false;
    if (HoldsReflectance(*e) && e->GetReflectance() > limits.THRef) return true;
    if (IsStartEvent(s, i)) return false;
    if (!ShowsEndThreshold(*e) && e->HasLoss() && e->GetLoss() > limits.THLoss) return true;
    return e->HasAttenuation() && AboveAttenuationThreshold(s, e->GetAttenuation());
}

bool AnyEventMarked(const TSorData& s, const TTHU& limits) {
    for (int i = 0; i < KeyEventCount(&s); ++i)
        if (EventMarked(s, i, limits)) return true;
    return false;
}

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
TKeyEventRowTexts KeyEventRowTexts(const TSorData& s, TLenUnit& u, const TTHU& limits, int i, double& cumulative) {
    TKeyEventRowTexts row;
    const TSorBlockKeyEvents1E* e = KeyEvent(s, i);
    if (!e) return row;
    const double km = s.TimeToDistance(e->EPT);
    row.No = (EventMarked(s, i, limits) ? "*" : "") + std::to_string(i);
    row.Kind = Reflective(*e) ? "R" : "S";
    row.Location = DistanceText(u, km);
    row.Reflectance = EventReflectanceText(s, u, i);
    row.Loss = EventLossText(s, u, i);
    row.Attenuation = EventAttenuationText(s, u, i);
    if (!IsStartEvent(s, i)) {
        // The fibre from the event before (or from the start) to this one, then its loss. The
        // link ends at its end event: what lies behind it (the fall into the noise, the events
        // other makers list there) adds nothing, and those events show the link's loss.
        const int end = EndEventIndex(&s);
        const double before = i > 0 ? s.TimeToDistance(KeyEvent(s, i - 1)->EPT) : s.TimeToDistance(FibreStartTime(s));
        if (e->HasAttenuation() && i <= end) cumulative += e->GetAttenuation() * (km - before);
        row.CumulativeLoss = LevelText(u, cumulative);
        if (e->HasLoss() && i < end) cumulative += e->GetLoss();
    }
    const char second = CodeChar(e->EC, 1);
    if (second) row.Code = std::string(1, second);
    return row;
}

TSectionRowTexts SectionRowTexts(const TSorData& s, TLenUnit& u, int i) {
    TSectionRowTexts row;
    if (i < 0 || i >= SectionCount(&s)) return row;
    const TSorBlockQZVEvents1E& e = *s.QZVEvents->Events->GetItem(i);
    const double begin = s.TimeToDistance(e.ML[0]), end = s.TimeToDistance(e.ML[1]);
    row.No = std::to_string(i + 1);
    row.Technique = e.LMT.c_str();
    row.Begin = DistanceText(u, begin);
    row.End = DistanceText(u, end);
    row.Loss = LevelText(u, e.GetLoss());
    const double length = end - begin;
    if (length > 0) {
        const double perKm = e.GetLoss() / length;
        row.Attenuation = (AboveAttenuationThreshold(s, perKm) ? "*" : "") + LevelText(u, perKm);
    } else {
        row.Attenuation = "?";
    }
    return row;
}

std::string EndToEndLossText(const TSorData& s, TLenUnit& u) {
    const TSorBlockKeyEvents& ke = *s.KeyEvents;
    // A file that measured none stores 0, as it does for the return loss.
    const bool held = ke.EEL != 0 && ke.HasEndToEndLoss() && s.GetPointCount() > 0;
    return held ? LevelText(u, ke.GetEndToEndLoss()) : std::string();
}

std::string ReturnLossText(const TSorData& s, TLenUnit& u) {
    const TSorBlockKeyEvents& ke = *s.KeyEvents;
    if (!ke.HasOpticalReturnLoss() || s.GetPointCount() == 0) return std::string();
    return (SaturatedReflectionBetween(s, ke.RLMP1, ke.RLMP2) ? "<" : "") + LevelText(u, ke.GetOpticalReturnLoss());
}

std::string ReturnLossText(const TSorData& s, TLenUnit& u, double dB, double from, double to) {
    if (!(dB > 0) || !std::isfinite(dB)) return std::string();
    // To the 0.001 dB the key events block keeps, truncated as it stores one.
    const double stored = std::trunc(dB * 1000) * 0.001;
    return (SaturatedReflectionBetween(s, from, to) ? "<" : "") + LevelText(u, stored);
}
VANTREL_GCC12_FALSE_WARNING_END

// A saturated reflection returned more than the trace shows: a return loss over it is at most
// the value.
bool SaturatedReflectionBetween(const TSorData& s, double from, double to) {
    for (int i = 0; i < KeyEventCount(&s); ++i) {
        const TSorBlockKeyEvents1E* e = KeyEvent(s, i);
        if (CodeChar(e->EC, 0) == '2' && e->EPT >= from && e->EPT <= to) return true;
    }
    return false;
}
