/*
 * Answers, for each command tag of a trace window, whether its action is enabled and checked, and
 * runs the command bodies that need only a trace. ChildActionState checks in order: no traces, a
 * window holding no trace, a measurement in progress (FirstTable alone), then the second table,
 * which falls back to FirstTable's answer. Zoom tags go through ZoomPair with one of two step
 * tables: one gives the commands to run, the other the pair that the panel's CanDoZoom checks. The
 * event bodies turn marker positions into trace times through MarkerTime.
 */
#include "app/ChildCommands.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "analysis/math/EventEdit.h"
#include "analysis/math/MeasuredPoints.h"
#include "analysis/math/EventRows.h"
#include "analysis/math/Thresholds.h"
#include "model/AnalysisStamp.h"
#include "model/SorData.h"
#include "view/Canvas.h"

namespace {

// HasChecked stays false, so the action's check mark is left alone.
TChildActionState Enabled(bool on) {
    TChildActionState s;
    s.Enabled = on;
    return s;
}

TChildActionState EnabledChecked(bool on, bool checked) {
    TChildActionState s;
    s.Enabled = on;
    s.HasChecked = true;
    s.Checked = checked;
    return s;
}

// A zoom tag is enabled only with a panel and a known check pair: tag 603 asks
// CanDoZoom(zcOutLarge, zcNone).
bool CanZoom(int tag, const TChildCommandState& state) {
    if (!state.Box) return false;
    const auto [x, y] = ZoomCheckOfTag(tag);
    if (x == zcNone && y == zcNone) return false;
    return state.Box->CanDoZoom(x, y);
}

// The pair of a zoom tag: 601..605 the five steps horizontally, 606..610 vertically, 611 all
// in both.
std::pair<TZoomCommand, TZoomCommand> ZoomPair(int tag, const TZoomCommand (&steps)[5]) {
    // The index is the offset into the five steps: tag 608 gives (zcNone, steps[2]).
    if (tag >= 601 && tag <= 605) return {steps[tag - 601], zcNone};
    if (tag >= 606 && tag <= 610) return {zcNone, steps[tag - 606]};
    if (tag == 611) return {zcAll, zcAll};
    return {zcNone, zcNone};
}

// The first table: what stays available while a measurement fills a trace of the window.
TChildActionState FirstTable(int tag, const TChildCommandState& state) {
    // Regimes are always enabled, checked only for the window's current regime.
    switch (tag) {
    case ctModeLength: return EnabledChecked(true, state.Regime == rgLength);
    case ctModeApprox: return EnabledChecked(true, state.Regime == rgApprox);
    case ctModeDamping: return EnabledChecked(true, state.Regime == rgDamping);
    case ctModeReflection: return EnabledChecked(true, state.Regime == rgReflection);
    case ctModeInfo: return Enabled(state.InfoLoaded);
    case ctModeAveraging:
    case ctModeDeadZone:
    case ctModeLinearView:
    case ctModeTransmitFaults:
    case ctMaxDb:
    case ctCorrectZero: return Enabled(true);
    case ctModeFilter: return EnabledChecked(!state.CurrentMeasuring, state.Smoothed);
    // Paste needs a trace in the buffer and room in the window, which takes at most 8 traces.
    case ctCmpRefPaste: return Enabled(!state.BufferEmpty && state.TraceCount < 8);
    case ctCmpRefDelete:
    // The trace at index 0 is neither deleted nor shifted.
    case ctCmpRefShift: return Enabled(state.CurrentIndex != 0);
    case ctCmpTemplateClear: return Enabled(!state.TemplateEmpty);
    case ctCmpRefSelect: return Enabled(state.Regime != rgDeadZone);
    default: break;
    }
    // Tags 612..699 map to (zcNone, zcNone) and stay disabled, like any tag not listed.
    if (IsZoomTag(tag)) return Enabled(CanZoom(tag, state));
    return Enabled(false);
}

} // namespace

std::pair<TZoomCommand, TZoomCommand> ZoomCommandsOfTag(int tag) {
    // Order of the five steps: in large, in small, out small, out large, all.
    static const TZoomCommand steps[5] = {zcInLarge, zcInSmall, zcOutSmall, zcOutLarge, zcAll};
    return ZoomPair(tag, steps);
}

std::pair<TZoomCommand, TZoomCommand> ZoomCheckOfTag(int tag) {
    // In-steps are checked with the small step, out-steps with the large one.
    static const TZoomCommand checks[5] = {zcInSmall, zcInSmall, zcOutLarge, zcOutLarge, zcAll};
    return ZoomPair(tag, checks);
}

TChildActionState ChildActionState(int tag, const TChildCommandState& state) {
    // The order matters: a window with no traces disables every tag, even the three that a window
    // holding no trace keeps.
    if (state.TraceCount <= 0) return Enabled(false);
    if (state.NoTrace) return Enabled(tag == ctFileClose || tag == ctModeTransmitFaults || tag == ctCorrectZero);
    TChildActionState first = FirstTable(tag, state);
    // During a measurement only the first table applies.
    if (state.Measuring) return first;
    switch (tag) {
    case ctFileClose:
    case ctFileSave:
    case ctFileSaveAs:
    case ctFilePreview:
    case ctFilePrint:
    case ctModeRefractiveIndex:
    case ctModeBackscatter:
    case ctModeBaseRef:
    case ctCmpRefCopy:
    case ctCmpTemplateCopy:
    case ctCmpWndPaste:
    case ctBatchAdd:
    case ctModeDeleteEvents:
    case ctModeThresholds: return Enabled(true);
    case ctModeTable: return EnabledChecked(true, state.TableVisible);
    case ctModeORL: return EnabledChecked(true, state.Regime == rgORL);
    case ctCmpTemplateApply:
    case ctCmpTemplateClear: return Enabled(!state.TemplateEmpty);
    case ctModeInsertEvent: return Enabled(state.Regime != rgDeadZone && state.Regime != rgORL);
    case ctModeAnalyse: return Enabled(state.AnalysisLoaded);
    // Tags missing from this switch keep the first table's answer, which also covers the zoom
    // tags.
    default: return first;
    }
}

// Positions are scaled by 0.0001 before conversion: position 25000 becomes a distance of 2.5.
int32_t MarkerTime(const TSorData& s, int32_t position) { return TruncToInt32(s.DistanceToTime(position * 0.0001)); }

int InsertEventAtMarkers(TSorData* s, TRefRegime regime, const int32_t positions[TRefBoxCore::kMarkersCount]) {
    if (!s) return -1;
    // Its values are read on the points as measured, as the read-out between the markers shows
    // them, also while the trace is shown smoothed.
    const TMeasuredPointsScope measured(s);
    // Every marker time is read while the measured-points scope is held.
    auto t = [&](int marker) { return MarkerTime(*s, positions[marker]); };
    switch (regime) {
    case rgLength:
    case rgApprox: {
        // The unique_ptr frees the section when the list refuses it.
        auto section = std::make_unique<TSorBlockQZVEvents1E>();
        const bool length = regime == rgLength;
        section->EC = length ? "GU9999" : "DU9999";
        section->LMT = length ? "2P" : "LS";
        section->ML[0] = t(1);
        section->ML[1] = t(3);
        section->ML[2] = 0;
        section->CMT = " ";
        if (InsertQzvEvent(s, section.get()) != 0) return 1;
        // The pointer is released only after a successful insert, so it is owned exactly once.
        section.release(); // the list owns it
        return 0;
    }
    case rgDamping:
    case rgReflection: {
        auto event = std::make_unique<TSorBlockKeyEvents1E>();
        if (regime == rgDamping) {
            event->EPT = t(2);
            event->EC = "0A9999";
            // Damping keeps markers 0, 1, 3 and 4 in the first four slots; reflection sets only
            // slots 1 and 4, from markers 1 and 3.
            const int32_t ml[5] = {t(0), t(1), t(3), t(4), 0};
            std::copy(ml, ml + 5, event->ML);
        } else {
            event->EPT = t(1);
            event->EC = "1A9999";
            const int32_t ml[5] = {0, t(1), 0, 0, t(3)};
            std::copy(ml, ml + 5, event->ML);
        }
        event->LMT = "??";
        event->CMT = " ";
        event->ACI = 0;
        // The last argument 1 selects the key-event list; DeleteEventsBetween uses 0 for vendor
        // sections.
        if (InsertEvent(s, event.get(), 1) != 0) return 1;
        event.release();
        return 0;
    }
    default: return -1;
    }
}

TAnalyseOutcome AnalyseTrace(TSorData* s, const std::function<int(TSorData*)>& run) {
    if (!s || !run) return aoNoResult;
    // The old revision text is kept so that it can be put back if the run leaves no new stamp.
    const TString before = s->SupParams->SR;
    RemoveAnalysisStamp(s->SupParams->SR);
    const int result = run(s);
    // A stamp after the run means the library analysed the trace; the old text is not restored
    // then.
    if (HasAnalysisStamp(s->SupParams->SR)) return result != 0 ? aoAnalysed : aoNoResult;
    s->SupParams->SR = before;
    return result != 0 ? aoNotAnalysed : aoNoResult;
}

int DeleteEventsBetween(TSorData* s, int32_t position1, int32_t position3) {
    if (!s) return 0;
    const int32_t t1 = MarkerTime(*s, position1), t3 = MarkerTime(*s, position3);
    int deleted = 0;
    auto& keys = *s->KeyEvents->Events;
    // The loop starts at index 1, so the first key event is never deleted.
    for (int i = 1; i < keys.GetCount();) {
        const TSorBlockKeyEvents1E& e = *keys.GetItem(i);
        if (e.EPT >= t1 && e.EPT <= t3 && !e.IsEndEvent()) {
            const int before = keys.GetCount();
            DeleteEvent(s, i, 1);
            // The index advances only when the list did not shrink, so a refused delete cannot
            // loop forever.
            if (keys.GetCount() < before) {
                ++deleted;
                continue; // its successor moved into index i
            }
        }
        ++i;
    }
    auto& sections = *s->QZVEvents->Events;
    for (int i = 0; i < sections.GetCount();) {
        const TSorBlockQZVEvents1E& e = *sections.GetItem(i);
        // Only sections lying wholly inside [t1, t3] are deleted.
        if (e.ML[0] >= t1 && e.ML[1] <= t3) {
            const int before = sections.GetCount();
            DeleteEvent(s, i, 0);
            if (sections.GetCount() < before) {
                ++deleted;
                continue;
            }
        }
        ++i;
    }
    return deleted;
}

bool ExceedsUserThresholds(const TSorData& s, const TTHU& limits) { return AnyEventMarked(s, limits); }

void ToggleLevelRange(TSorData& s) {
    // At the full-range bottom the data's own levels are restored; otherwise the bottom drops to
    // -65.535.
    if (s.GetMinLevel() == kFullRangeMinLevel)
        s.ResetLevels();
    else
        s.SetMinLevel(kFullRangeMinLevel);
}

std::string TransmitFaultsText(int count) {
    char text[32];
    // The count is preceded by seven spaces; the 32-byte buffer holds any int.
    std::snprintf(text, sizeof text, "       %d", count);
    return text;
}

const char* CorrectZeroText(bool on) { return on ? "CorrectZero = ON" : "CorrectZero = OFF"; }
