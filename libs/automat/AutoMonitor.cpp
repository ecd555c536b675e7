// The monitoring comparison of a trace with its base trace (command 8): the monitoring
// parameters, the choice of the level, the link check, the pairing of the events, their
// deviations and the judgement against the level's thresholds. The alignment of the trace to
// the base that the full comparison runs first is in AutoAlign.
#include "libs/automat/AutoMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/math/EventEdit.h"
#include "analysis/math/EventMath.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoAlign.h"
#include "libs/automat/AutoFilter.h"
#include "libs/automat/AutoMath.h"
#include "libs/automat/AutoTrace.h"
#include "model/LogFile.h"
#include "model/Saturate.h"
#include "model/SorData.h"

namespace automat {

// ---- Lists of a trace ------------------------------------------------------------------------

int KeyEventCount(const TSorData* t) {
    // Bounds the stored key-event count by the real list size and by zero, so a stored count past
    // the list or below zero never indexes outside it; 0 when a block is missing.
    if (!t || !t->KeyEvents || !t->KeyEvents->Events) return 0;
    return std::clamp<int>(t->KeyEvents->TNKE, 0, t->KeyEvents->Events->GetCount());
}

// Null when the trace has no key events.
TSorBlockKeyEvents1E* LastKeyEvent(const TSorData* t) {
    const int n = KeyEventCount(t);
    return n > 0 ? t->KeyEvents->GetEvent(n - 1) : nullptr;
}

// The stored count is only bounded above by the list size; MonitoredEvent returns null for any
// index outside 0 .. count - 1.
int MonitoredEventCount(const TSorData* t) {
    if (!t || !t->RFTSEvents || !t->RFTSEvents->Events) return 0;
    return std::min<int>(t->RFTSEvents->GetTNRFTSE(), t->RFTSEvents->Events->GetCount());
}

TSorBlockRFTSEvents1E* MonitoredEvent(const TSorData* t, int i) {
    return i >= 0 && i < MonitoredEventCount(t) ? t->RFTSEvents->GetEvent(i) : nullptr;
}

// An index past the last set takes the last one, e.g. with 3 sets i = 5 gives set 2; null when the
// level holds no sets or i is negative.
TThresholdsRFTSSet* EventThresholdSet(const TRFTSLevel* level, int i) {
    if (!level || !level->EventSets) return nullptr;
    const int n = std::min<int>(level->GetTNTS(), level->EventSets->GetCount());
    if (n <= 0 || i < 0) return nullptr;
    return level->GetThresholdSet(std::min(i, n - 1));
}

// ---- Parameters ------------------------------------------------------------------------------

bool UniversalValue(const TSorData* trace, const char* name, double* value) {
    // False when the parameter is absent, has a Scale of 0 or a value that is not finite; *value
    // is then left untouched, which keeps the defaults ReadMonitorParams has already placed.
    if (!trace || !trace->RFTSParams || !name) return false;
    const TRFTSUniversalParameter* p = trace->RFTSParams->FindUniversalParameter(TString(name));
    // Value / Scale: a Scale of 0 has no value.
    if (!p || p->Scale == 0) return false;
    const double v = p->GetValue();
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Defaults derived from the trace itself: a third of the pulse length, three sample distances, or
// a step table on the pulse width. Any other name returns false with *value untouched.
bool GetMonitorDefault(double* value, const char* name, TSorData* trace) {
    if (!value || !name || !trace || !trace->FxdParams || !trace->QZVParams || !trace->GenParams) return false;
    const std::string_view key(name);
    if (key == "EvtDetectDeltaLen") {
        *value = PulseLengthKm(trace->GetPulseWidthAtTime(0), trace->FxdParams->GetGroupIndex()) / 3;
        return true;
    }
    if (key == "EvtRDetectDeltaLen") {
        *value = trace->FxdParams->GetSampleDistance() * 3;
        return true;
    }
    if (key == "NoLinkDistance") {
        const double w = trace->GetPulseWidthAtTime(0);
        *value = w <= 300 ? 0.5 : w <= 1000 ? 1.0 : w <= 3000 ? 1.5 : w <= 10000 ? 2.5 : 5.0;
        return true;
    }
    return false;
}

// Three layers, later ones winning: the struct's own defaults, the trace-derived defaults, then
// any value the base holds as a universal parameter, so a base's own EvtDetectDeltaLen overrides
// the one derived from its pulse.
TMonitorParams ReadMonitorParams(TSorData* base) {
    TMonitorParams params;
    GetMonitorDefault(&params.EvtDetectDeltaLen, "EvtDetectDeltaLen", base);
    GetMonitorDefault(&params.EvtRDetectDeltaLen, "EvtRDetectDeltaLen", base);
    GetMonitorDefault(&params.NoLinkDistance, "NoLinkDistance", base);

    // The parameters a base trace may set, in the order they are looked up.
    static constexpr struct {
        const char* name;
        double TMonitorParams::*member; // null: CorrectMarkers
    } kParameters[] = {
        {"EvtDetectDeltaCT", &TMonitorParams::EvtDetectDeltaCT},
        {"EvtSearchStep", &TMonitorParams::EvtSearchStep},
        {"EvtDetectDeltaLen", &TMonitorParams::EvtDetectDeltaLen},
        {"EvtRDetectDeltaLen", &TMonitorParams::EvtRDetectDeltaLen},
        {"AutoLT", &TMonitorParams::AutoLT},
        {"AutoRT", &TMonitorParams::AutoRT},
        {"AutoCT", &TMonitorParams::AutoCT},
        {"AutoET", &TMonitorParams::AutoET},
        {"NoLinkDistance", &TMonitorParams::NoLinkDistance},
        {"NoLinkDeltaDB", &TMonitorParams::NoLinkDeltaDB},
        {"EventRT", &TMonitorParams::EventRT},
        {"CorrectMarkers", nullptr},
        {"EvtChangeLT", &TMonitorParams::EvtChangeLT},
        {"EvtChangeET", &TMonitorParams::EvtChangeET},
        {"EvtChangeCT", &TMonitorParams::EvtChangeCT},
    };
    // Parameters the base lacks are skipped; CorrectMarkers becomes true for any nonzero value.
    for (const auto& p : kParameters) {
        double v = 0;
        if (!UniversalValue(base, p.name, &v)) continue;
        if (p.member)
            params.*p.member = v;
        else
            params.CorrectMarkers = v != 0;
    }
    return params;
}

// Time of the fibre end: by default the position of the last key event. The EOFLMN parameter names
// a landmark number (-1 for none); a matching landmark with REN 0 gives its own location, one with
// REN 1 .. n the position of that (1-based) key event. When several landmarks match, the last one
// wins. 0 without key events.
double GetEndOfFibreTime(TSorData* trace) {
    const int n = KeyEventCount(trace);
    if (n == 0) return 0;
    double t = trace->KeyEvents->GetEvent(n - 1)->EPT;
    double v = 0;
    if (!UniversalValue(trace, "EOFLMN", &v) || !trace->LnkParams || !trace->LnkParams->Landmarks) return t;
    // Saturates, so a huge stored value cannot overflow the landmark number.
    const int64_t number = SaturateCast<int64_t>(v);
    if (number == -1) return t;
    const TSorBlockLinkParameters* links = trace->LnkParams;
    const int count = std::clamp<int>(links->TNL, 0, links->Landmarks->GetCount());
    for (int k = 0; k < count; ++k) {
        const TSorBlockLinkParamLandmark* mark = links->GetLandmark(k);
        if (mark->LMN != number) continue;
        if (mark->REN == 0)
            t = mark->LML;
        else if (mark->REN >= 1 && mark->REN <= n) // a reference outside the events is passed over
            t = trace->KeyEvents->GetEvent(mark->REN - 1)->EPT;
    }
    return t;
}

// ---- Set-up of the comparison ----------------------------------------------------------------

bool SelectLevel(TSorData* base, TSorData* trace, TRFTSLevel** level) {
    // The base's active level decides the thresholds; its name is written into the trace's
    // monitored events so the result names the level it was judged against.
    TRFTSLevel* active = base->RFTSParams->GetActiveLevel();
    if (!active) return false;
    trace->RFTSEvents->LevelName = active->LevelName;
    if (level) *level = active;
    return true;
}

// The link exists when both traces read within NoLinkDeltaDB of each other at NoLinkDistance; a
// larger gap means the trace no longer reaches that point.
bool CheckLink(const TMonitorParams& params, TSorData* base, TSorData* trace) {
    const double a = base->GetLevelAtDistance(params.NoLinkDistance, 1);
    const double b = trace->GetLevelAtDistance(params.NoLinkDistance, 1);
    return std::fabs(a - b) <= params.NoLinkDeltaDB;
}

void ResmoothTrace(TSorData* trace) {
    // Only a trace marked as filtered is filtered again.
    if (trace->QZVParams->IsFiltered()) TSorFilter(trace).Apply(5);
}

// End and loss thresholds come from the monitoring parameters, reflectance and attenuation
// thresholds from the base's own blocks.
void TakeBaseThresholds(const TMonitorParams& params, TSorData* trace, TSorData* base) {
    trace->FxdParams->SetEndThreshold(params.AutoET);
    trace->FxdParams->SetReflectanceThreshold(base->FxdParams->GetReflectanceThreshold());
    trace->FxdParams->SetLossThreshold(params.AutoLT);
    trace->QZVParams->SetAttenuationThreshold(base->QZVParams->GetAttenuationThreshold());
}

// Clears the alarm and every monitored event before a full comparison.
void ResetMonitorEvents(TSorData* trace) {
    trace->RFTSEvents->SetAlarm(0);
    trace->RFTSEvents->ClearEvents();
}

// ---- Events --------------------------------------------------------------------------------

int FindEventAtTime(TSorData* trace, int32_t time) {
    // Matches positions exactly, which is why the events are copied from the base before pairing;
    // the first match wins, -1 when none.
    const int n = KeyEventCount(trace);
    for (int i = 0; i < n; ++i)
        if (trace->KeyEvents->GetEvent(i)->EPT == time) return i;
    return -1;
}

// Base event i is paired with the trace event at the same position j; the monitored event is taken
// by the trace index j, the threshold set by the base index i. The outputs are written only on
// success, and a failure ends the judging loop in MonitorCompare.
bool PairEvents(int i, TSorData* base, TSorData* trace, TRFTSLevel* level, TSorBlockKeyEvents1E** baseEvent,
                TSorBlockKeyEvents1E** event, TSorBlockRFTSEvents1E** monitored, TThresholdsRFTSSet** set) {
    TSorBlockKeyEvents1E* b = i < KeyEventCount(base) ? base->KeyEvents->GetEvent(i) : nullptr;
    if (!b) return false;
    const int j = FindEventAtTime(trace, b->EPT);
    if (j < 0) return false;
    TSorBlockRFTSEvents1E* m = MonitoredEvent(trace, j);
    TThresholdsRFTSSet* s = EventThresholdSet(level, i);
    // Without a monitored event or a threshold set nothing can be judged, as without a partner.
    if (!m || !s) return false;
    *baseEvent = b;
    *event = trace->KeyEvents->GetEvent(j);
    *monitored = m;
    *set = s;
    return true;
}

bool IsReflectiveEvent(TSorData* trace, TSorBlockKeyEvents1E* event, double minHeight) {
    // ML[4] of 0 marks a peak not yet found: it is searched between ML[1] and ML[2] and stored in
    // the event, so this check changes the event.
    if (event->ML[4] == 0) trace->FindMaxLevel(event->ML[1], event->ML[2], &event->ML[4]);
    return trace->GetLevelAtTime(event->ML[4], 1) - trace->GetLevelAtTime(event->ML[1], 1) > minHeight;
}

double PeakReflectance(TSorData* trace, TSorBlockKeyEvents1E* event, double minHeight) {
    if (event->ML[4] == 0) trace->FindMaxLevel(event->ML[1], event->ML[2], &event->ML[4]);
    const double h = trace->GetLevelAtTime(event->ML[4], 1) - trace->GetLevelAtTime(event->ML[1], 1);
    // The height is raised to minHeight, so an event with a smaller peak is given the reflectance
    // of a minHeight peak.
    return ::EventReflectance(trace, event->ML[4], std::max(h, minHeight));
}

bool IsNearEvent(const TMonitorParams& params, int32_t time, TSorData* trace, TSorBlockKeyEvents1E* event) {
    // A reflective event gets the window EvtRDetectDeltaLen, any other EvtDetectDeltaLen; the
    // kilometres are turned into trace time before the positions are compared.
    const double km = IsReflectiveEvent(trace, event, params.EventRT) ? params.EvtRDetectDeltaLen
                                                                      : params.EvtDetectDeltaLen;
    return std::fabs(double(event->EPT) - double(time)) <= trace->DistanceToTime(km);
}

// ---- Deviations ------------------------------------------------------------------------------

uint16_t DeviationBits(double x, double lo, double hi) {
    // Clamped to [lo, hi], then kept as 16 bits: a negative value lands in two's complement, e.g.
    // -1500 becomes 64036 (0xFA24), which Signed turns back into -1500.
    return uint16_t(SaturateCast<int32_t>(std::clamp(x, lo, hi)));
}

namespace {

// The limits keep signed deviations inside int16 and unsigned ones inside uint16, so the 16-bit
// store never wraps.
constexpr double kSignedLimit = 32500;
constexpr double kUnsignedLimit = 65000;

// A deviation: an absolute value of the trace (flags bit 0) or a difference from the base.
TShortDeviation MakeDeviation(bool absolute, double x, double lo, double hi) {
    TShortDeviation d;
    d.Flags = absolute ? 1 : 0;
    // Values are stored in thousandths of their unit, with 0.5 added before the conversion.
    d.Deviation = DeviationBits(x * 1000 + 0.5, lo, hi);
    return d;
}

// Reads the stored bits of a relative deviation as the signed value they encode.
int16_t Signed(uint16_t bits) { return int16_t(bits); }

// |deviation| > threshold, both signed.
bool BeyondRelative(uint16_t deviation, int16_t threshold) { return std::abs(int(Signed(deviation))) > threshold; }

} // namespace

// Each deviation is either the trace's own value (absolute threshold) or its difference from the
// base event (relative). A relative loss is not set for a base end event, so its loss deviation
// stays as it was.
void ComputeDeviations(const TMonitorParams& params, TSorData* base, TSorData* trace, TSorBlockRFTSEvents1E* monitored,
                       TThresholdsRFTSSet* set, TSorBlockKeyEvents1E* baseEvent, TSorBlockKeyEvents1E* event) {
    if (!monitored || !set || !baseEvent || !event) return;
    if (set->GetLossThreshold()->IsAbsolute())
        monitored->SetLossDeviation(MakeDeviation(true, event->GetLoss(), -kSignedLimit, kSignedLimit));
    else if (!baseEvent->IsEndEvent()) // the loss of an end event is no loss of the fibre
        monitored->SetLossDeviation(
            MakeDeviation(false, event->GetLoss() - baseEvent->GetLoss(), -kSignedLimit, kSignedLimit));

    if (set->GetReflectanceThreshold()->IsAbsolute()) {
        // Reflectances are stored negated, so a reflectance of -45 dB becomes the positive 45000.
        monitored->SetReflectanceDeviation(MakeDeviation(true, -event->GetReflectance(), 0, kUnsignedLimit));
    } else {
        // The relative deviation compares peak reflectances, not stored ones; working them out may
        // fill ML[4] on both events.
        const double now = PeakReflectance(trace, event, params.EventRT);
        const double then = PeakReflectance(base, baseEvent, params.EventRT);
        monitored->SetReflectanceDeviation(MakeDeviation(false, now - then, -kSignedLimit, kSignedLimit));
    }

    if (set->GetAttenuationThreshold()->IsAbsolute())
        monitored->SetAttenuationDeviation(MakeDeviation(true, event->GetAttenuation(), 0, kUnsignedLimit));
    else
        monitored->SetAttenuationDeviation(
            MakeDeviation(false, event->GetAttenuation() - baseEvent->GetAttenuation(), -kSignedLimit, kSignedLimit));
}

// Marks the event checked and sets the evaluated and exceeded flags of each deviation. Absolute
// deviations are compared unsigned, relative ones by magnitude.
void JudgeDeviations(TSorBlockRFTSEvents1E* monitored, TThresholdsRFTSSet* set, TSorData* trace) {
    if (!monitored || !set) return;
    monitored->SetChecked(1);
    // The last monitored event has its loss left unjudged; its loss flag keeps whatever state it
    // had.
    const bool last = monitored == MonitoredEvent(trace, MonitoredEventCount(trace) - 1);

    TShortDeviation* att = monitored->GetAttenuationDeviation();
    const TShortThreshold* attLimit = set->GetAttenuationThreshold();
    att->SetEvaluated(1);
    // An absolute attenuation fails when it lies above its threshold.
    att->SetExceeded(attLimit->IsAbsolute() ? att->GetDeviation() > uint16_t(attLimit->GetThreshold())
                                            : BeyondRelative(att->GetDeviation(), attLimit->GetThreshold()));

    TShortDeviation* loss = monitored->GetLossDeviation();
    if (!last) {
        loss->SetEvaluated(1);
        // Loss is one-sided: only a deviation above the threshold fails, a smaller loss never
        // does.
        loss->SetExceeded(Signed(loss->GetDeviation()) > set->GetLossThreshold()->GetThreshold());
    }

    TShortDeviation* refl = monitored->GetReflectanceDeviation();
    const TShortThreshold* reflLimit = set->GetReflectanceThreshold();
    refl->SetEvaluated(1);
    // Since the stored value is the negated reflectance, falling below the threshold means a
    // stronger reflection than allowed.
    refl->SetExceeded(reflLimit->IsAbsolute() ? refl->GetDeviation() < uint16_t(reflLimit->GetThreshold())
                                              : BeyondRelative(refl->GetDeviation(), reflLimit->GetThreshold()));

    // Fail follows the judgement, so a re-evaluation against raised thresholds clears it.
    const bool failed = att->IsExceeded() || loss->IsExceeded() || refl->IsExceeded();
    monitored->SetFail(failed);
    // The alarm is only raised here; it is cleared at the start of each comparison.
    if (failed) trace->RFTSEvents->SetAlarm(1);
}

// ---- The comparison --------------------------------------------------------------------------

namespace {

// Whether a trace can take part in a comparison; logs why not.
bool CanCompare(const TSorData* t, const char* role) {
    // The checks run in order and only the first failing reason is logged.
    const char* why = nullptr;
    if (!t)
        why = "no trace";
    else if (!t->KeyEvents || !t->RFTSParams || !t->RFTSEvents || !t->LnkParams || !t->QZVEvents)
        why = "a block is missing";
    else if (CheckTrace(t) != tfNone)
        why = "the trace cannot be analysed";
    else if (KeyEventCount(t) == 0)
        why = "the trace has no key events";
    if (!why) return true;
    LogError('M', "automat: no monitoring comparison", (std::string(role) + ": " + why).c_str());
    return false;
}

} // namespace

// The thresholds and rules are handed to each alignment of a full comparison.
TMonitorComparison::TMonitorComparison(const TTH& thresholds, const TEngineRules& rules)
    : Thresholds(thresholds), Rules(rules) {}

// Returns 0 when either trace cannot take part, otherwise the result code, which is also stored in
// the trace. With reuse false the traces are refiltered, thresholds and events reset, the link
// checked and the trace aligned to the base; with reuse true the stored alignment and result are
// kept and only the deviations are judged again.
int TMonitorComparison::MonitorCompare(TSorData* base, TSorData* trace, bool reuse) {
    if (!CanCompare(base, "base") || !CanCompare(trace, "trace")) return 0;
    // A trace compared with itself is compared with a copy of itself: the alignment replaces
    // the trace's events while it reads those of the base.
    std::unique_ptr<TSorData> ownBase;
    if (base == trace) {
        ownBase = std::make_unique<TSorData>();
        ownBase->Assign(*trace);
        base = ownBase.get();
    }
    // The outcome goes into trace->RFTSEvents, fetched anew each time: undoing an insertion
    // during the alignment replaces the trace's blocks.
    auto finish = [trace](int result) {
        trace->RFTSEvents->SetMonitorResult(result);
        return result;
    };
    int result = mrDone;
    // Refiltering comes before the parameters and thresholds are read, so every later step sees
    // the filtered levels.
    if (!reuse) {
        ResmoothTrace(trace);
        ResmoothTrace(base);
    }
    const TMonitorParams params = ReadMonitorParams(base);
    if (!reuse) {
        TakeBaseThresholds(params, trace, base);
        ResetMonitorEvents(trace);
    } else {
        trace->RFTSEvents->SetAlarm(0);
    }

    TRFTSLevel* level = nullptr;
    if (!SelectLevel(base, trace, &level)) return finish(mrNoLevel);

    int32_t limit = 0;
    if (!reuse) {
        // Order matters: the lists are resynced, the link checked, the base's events copied in,
        // new events searched, then the fibre end compared, which yields the trim point, the
        // judging limit and possibly a new result.
        ResyncEventLists(trace);
        if (!CheckLink(params, base, trace)) return finish(mrNoLink);
        CopyEventsFrom(trace, base);
        TMonitorAlignment alignment(params, Thresholds, Rules);
        alignment.FindNewEvents(base, trace);
        int32_t end = 0;
        alignment.CompareFibreEnd(base, trace, &end, &limit, &result);
        TrimEventsAfter(trace, end);
    } else {
        // An earlier no-link result is returned as it stands; it is already stored, so finish is
        // not needed.
        if (trace->RFTSEvents->GetMonitorResult() == mrNoLink) return mrNoLink;
        // Raises "Index out of bounds" when the trace does not hold the base's level.
        trace->RFTSParams->SetActiveLevel(base->RFTSParams->FindLevel(level->LevelName));
        // The judging limit is the base's fibre end, lowered to the trace's last key event when
        // the trace ends sooner.
        limit = SaturateCast<int32_t>(GetEndOfFibreTime(base));
        const TSorBlockKeyEvents1E* last = LastKeyEvent(trace);
        if (last && last->EPT < limit) limit = last->EPT;
        // A fibre-end result from the earlier comparison is kept and raises the alarm again, since
        // the alarm was cleared above.
        if (trace->RFTSEvents->GetMonitorResult() == mrFiberEnd) {
            result = mrFiberEnd;
            trace->RFTSEvents->SetAlarm(1);
        }
    }

    // The start of the fibre is never compared.
    const int count = KeyEventCount(base);
    // The loop stops at the first base event that cannot be paired, so no later event is judged
    // either.
    for (int i = 1; i < count; ++i) {
        TSorBlockKeyEvents1E* baseEvent = nullptr;
        TSorBlockKeyEvents1E* event = nullptr;
        TSorBlockRFTSEvents1E* monitored = nullptr;
        TThresholdsRFTSSet* set = nullptr;
        if (!PairEvents(i, base, trace, level, &baseEvent, &event, &monitored, &set)) break;
        ComputeDeviations(params, base, trace, monitored, set, baseEvent, event);
        // Deviations are always computed; they are judged only when the set is enabled and the
        // base event lies before the limit or within its detection window of it.
        if (set->IsEnabled() && (baseEvent->EPT < limit || IsNearEvent(params, limit, base, baseEvent)))
            JudgeDeviations(monitored, set, trace);
    }
    return finish(result);
}

} // namespace automat
