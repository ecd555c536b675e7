/*
 * Implements the widget-free cores of the event dialogs. TSpinValue keeps a value clamped and
 * rounded the way a spin box does. TEventMoveCore fills five such values from the trace panel's
 * markers in Show, and on each MarkerPosExit it moves one marker and re-chains its neighbours'
 * limits, so RefBox and the limits must be set before Show. The thresholds code loads the trace's
 * and the user's thresholds, works out which ones the user edited and writes them back. The
 * refractive index and backscatter cores build read-outs for a value being edited, and their Apply
 * changes the trace and notifies the window through the TTraceWindowLink callbacks.
 */
#include "analysis/events/EvDlgCore.h"

#include <algorithm>
#include <cmath>

#include "analysis/math/EventMath.h"
#include "analysis/math/Thresholds.h"
#include "model/LenUnit.h"
#include "model/Saturate.h"
#include "model/SorData.h"
#include "view/RefBoxCore.h"

namespace {

// Rounds by scaling. Non-finite input, and a scaled result that overflows (1e308 with 15
// decimals), come back unrounded. Example: 1.2345 with 2 decimals scales to 123.45, rounds to 123
// and gives 1.23.
double RoundTo(double v, int decimals) {
    if (!std::isfinite(v)) return v;
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(v * scale) / scale;
    return std::isfinite(r) ? r : v;
}

// A distance as the unit writes it; empty without a unit.
std::string Distance(TLenUnit* unit, double km) { return unit ? DistanceText(*unit, km) : std::string(); }

// Runs a window callback only when it is set, so a link with empty members is allowed.
void Notify(const std::function<void()>& f) {
    if (f) f();
}

} // namespace

// ---- TSpinValue ------------------------------------------------------------------------------

void TSpinValue::SetValue(double v) {
    // A NaN would pass straight through std::clamp, so it is taken as the minimum instead.
    if (std::isnan(v)) v = Min;
    Value = std::clamp(RoundTo(v, Decimals), Min, Max);
}

// The new minimum is rounded to the current decimals before the comparison. A minimum above the
// maximum drags the maximum along, so std::clamp never gets Min > Max.
void TSpinValue::SetMin(double v) {
    Min = RoundTo(v, Decimals);
    if (Max < Min) Max = Min;
    Value = std::clamp(Value, Min, Max);
}

void TSpinValue::SetMax(double v) {
    Max = RoundTo(v, Decimals);
    if (Min > Max) Min = Max;
    Value = std::clamp(Value, Min, Max);
}

// Decimals are held to 0..15 (20 becomes 15). The limits and then the value are rounded again in
// that order, so the value ends inside the rounded range.
void TSpinValue::SetDecimals(int d) {
    Decimals = std::clamp(d, 0, 15);
    SetMin(Min);
    SetMax(Max);
    SetValue(Value);
}

// ---- TEventMoveCore --------------------------------------------------------------------------

TEventMoveCore::TEventMoveCore(TLenUnit* unit) : LenUnit(nullptr) { SetLenUnit(unit); }

// Only the decimals change here. The values keep their numbers in the old unit until Show reads
// the markers again.
void TEventMoveCore::SetLenUnit(TLenUnit* unit) {
    LenUnit = unit;
    for (TSpinValue& e : Edits) e.SetDecimals(unit ? unit->GetDecimals() : 1);
}

// A position is km x 10000: 12345 is 1.2345 km, then converted to the unit when one is set.
double TEventMoveCore::ShownValue(int32_t position) {
    const double km = position * 0.0001;
    return LenUnit ? LenUnit->FromKm(km) : km;
}

void TEventMoveCore::Show() {
    if (!RefBox) return;
    TopVisible = !IsFirstEvent;
    BottomVisible = !IsEndEvent;
    // For the end event only edits 0..2 are read and chained; edits 3 and 4 keep their earlier
    // values.
    const int last = IsEndEvent ? kMain : kRight;
    for (int i = 0; i <= last; ++i) Edits[i].SetValue(ShownValue(RefBox->GetMarker(i)->GetPosition()));

    // One screen pixel of the trace panel, in the unit the edits show; an edit moves by at least
    // its last decimal, or its buttons would not move the marker at all.
    const double pixelKm = double(RefBox->MarkersBox->PositionsInPixels(1)) * 0.0001;
    // Every edit gets the same step. Example: with 1 decimal and a pixel of 0.03 km, the step is
    // 0.1.
    for (TSpinValue& e : Edits) {
        const double step = LenUnit ? LenUnit->FromKm(pixelKm) : pixelKm;
        e.Step = std::max(step, std::pow(10.0, -e.Decimals));
    }

    // The limits are km; the edits show the unit in force.
    Edits[kLeft].SetMin(LenUnit ? LenUnit->FromKm(LeftLimit) : LeftLimit);
    // The chain runs left to right, each edit's maximum taken from the next edit's value. Markers
    // out of order therefore leave the left edit clamped down to the right one's value.
    for (int i = kLeft; i < last; ++i) {
        Edits[i].SetMax(Edits[i + 1].Value);
        Edits[i + 1].SetMin(Edits[i].Value);
    }
    Edits[last].SetMax(LenUnit ? LenUnit->FromKm(RightLimit) : RightLimit);
}

void TEventMoveCore::MarkerPosExit(int tag, double v) {
    // Tags outside 0..4 and a missing trace panel are ignored.
    if (!RefBox || tag < 0 || tag >= kEdits) return;
    TSpinValue& edit = Edits[tag];
    // The value is first held inside the edit's own limits and decimals, and only then converted
    // to km.
    edit.SetValue(v);
    double km = LenUnit ? LenUnit->ToKm(edit.Value) : edit.Value;
    // Only the central marker is held between LeftLimit and RightLimit, and only when those limits
    // are in order; the other markers rely on the edits' limits.
    if (tag == kMain && LeftLimit <= RightLimit) km = std::clamp(km, LeftLimit, RightLimit);
    // km x 10000 is computed in long double and saturated, so a huge value cannot overflow int32.
    RefBox->MarkersBox->SetMarkerPosition(tag, SaturateCast<int32_t>((long double)km * 10000));
    // The edit shows the position the markers box actually kept, not the value that was asked for.
    edit.SetValue(ShownValue(RefBox->GetMarker(tag)->GetPosition()));

    // Only the moved edit's direct neighbours are re-limited. For the end event, edit 3 is left
    // alone after the central one moves, because that edit is hidden.
    switch (tag) {
    case kLeft: Edits[kLeftMain].SetMin(edit.Value); break;
    case kLeftMain:
        Edits[kLeft].SetMax(edit.Value);
        Edits[kMain].SetMin(edit.Value);
        break;
    case kMain:
        Edits[kLeftMain].SetMax(edit.Value);
        if (!IsEndEvent) Edits[kRightMain].SetMin(edit.Value);
        break;
    case kRightMain:
        Edits[kMain].SetMax(edit.Value);
        Edits[kRight].SetMin(edit.Value);
        break;
    case kRight: Edits[kRightMain].SetMax(edit.Value); break;
    default: break;
    }
}

// ---- thresholds ------------------------------------------------------------------------------

void TThresholdValues::Load(const TSorData* trace, const TTHU& limits) {
    // The trace and its parameter blocks must exist; nothing here checks for null.
    LT = trace->FxdParams->GetLossThreshold();
    RT = trace->FxdParams->GetReflectanceThreshold();
    ET = trace->FxdParams->GetEndThreshold();
    CT = trace->QZVParams->GetAttenuationThreshold();
    LTU = limits.THLoss;
    RTU = limits.THRef;
    UserCT = limits.THEnd;
}

TThresholdValues TThresholdValues::Edited(const TThresholdValues& shown, const TThresholdValues& loaded) const {
    TThresholdValues v;
    // A box still showing what it was given counts as unedited, so the unrounded loaded value is
    // kept. Example: loaded 0.123 and shown 0.12; an unchanged 0.12 gives back 0.123.
    auto pick = [](double now, double was, double as) { return now == was ? as : now; };
    v.LT = pick(LT, shown.LT, loaded.LT);
    v.RT = pick(RT, shown.RT, loaded.RT);
    v.ET = pick(ET, shown.ET, loaded.ET);
    v.CT = pick(CT, shown.CT, loaded.CT);
    v.LTU = pick(LTU, shown.LTU, loaded.LTU);
    v.RTU = pick(RTU, shown.RTU, loaded.RTU);
    // The user's attenuation limit takes the edited CT; when CT was not edited, the limit keeps
    // its loaded value.
    v.UserCT = CT == shown.CT ? loaded.UserCT : CT;
    return v;
}

int ApplyThresholds(const TThresholdValues& values, const TThresholdValues& loaded, TSorData* trace, TTHU& limits) {
    TSorBlockFixedParameters& fx = *trace->FxdParams;
    // Only values that differ from the loaded ones are written into the trace.
    if (values.LT != loaded.LT) fx.SetLossThreshold(values.LT);
    if (values.RT != loaded.RT) fx.SetReflectanceThreshold(values.RT);
    if (values.ET != loaded.ET) fx.SetEndThreshold(values.ET);
    if (values.CT != loaded.CT) trace->QZVParams->SetAttenuationThreshold(values.CT);
    // With all three user limits unchanged the ini file is not touched at all, and the result is
    // 0.
    if (values.LTU == loaded.LTU && values.RTU == loaded.RTU && values.UserCT == loaded.UserCT) return 0;
    limits.THLoss = values.LTU;
    limits.THRef = values.RTU;
    limits.THEnd = values.UserCT;
    return limits.ReadWrite("UserTH", "w");
}

// ---- markers ---------------------------------------------------------------------------------

double MarkerTime(const TSorData* trace, const TRefBoxCore* box, int marker) {
    // Gives 0 when the trace, the panel or the marker is missing. Otherwise the position is turned
    // into km, then into time.
    if (!trace || !box || !box->GetMarker(marker)) return 0.0;
    return trace->DistanceToTime(box->GetMarker(marker)->GetPosition() * 0.0001);
}

// ---- refractive index ------------------------------------------------------------------------

TRefractiveIndexCore::TRefractiveIndexCore(TSorData* trace, TRefBoxCore* box, TLenUnit* unit)
    : Trace(trace), Box(box), LenUnit(unit) {
    // The times are taken once, with the trace's index at construction. The read-outs and Apply
    // then place these same times using the new index.
    for (int i = 0; i < 5; ++i) Times[i] = MarkerTime(trace, box, i);
}

// Marker 1's stored time as a distance at the edited index; the text is empty without a unit.
std::string TRefractiveIndexCore::LeftReadout(double index) const {
    return Distance(LenUnit, TimeToDistance(Times[1], index));
}

std::string TRefractiveIndexCore::RightReadout(double index) const {
    return Distance(LenUnit, TimeToDistance(Times[3], index));
}

bool TRefractiveIndexCore::Apply(double index, const TTraceWindowLink& window) {
    // The index as the trace would store it: an edit's rounding of the same value is no change.
    if (!Trace || SaturateCast<int32_t>(index / 0.00001 + 0.5) == Trace->FxdParams->GI) return false;
    // Every distance of the trace moves: the X axis follows (the view's ranges are made again),
    // and the window keeps the stretch of fibre it showed, its edges at their times.
    const double old = Trace->FxdParams->GetGroupIndex();
    // Places to the nearest position: a marker stands where the dialog's read-out said.
    auto position = [](double t, double n) {
        return SaturateCast<int32_t>(std::floor((long double)TimeToDistance(t, n) * 10000 + 0.5L));
    };
    // With no trace panel the saved borders stay zero and are never used.
    double left = 0, right = 0;
    int32_t top = 0, bottom = 0;
    if (Box) {
        // The X borders become times under the old index, so they can be placed again under the
        // new one.
        left = DistanceToTime(Box->GetXBorderMin() * 0.0001, old);
        right = DistanceToTime(Box->GetXBorderMax() * 0.0001, old);
        top = Box->GetYBorderMin();
        bottom = Box->GetYBorderMax();
    }
    SetGroupIndex(Trace, index);
    // The saved borders are put back only when there is a panel and the old index was nonzero;
    // ResetView is told which case applies.
    if (window.ResetView) window.ResetView(Box != nullptr && old != 0);
    if (Box) {
        if (old != 0) {
            Box->SetXBorderMin(position(left, index));
            Box->SetXBorderMax(position(right, index));
            Box->SetYBorderMin(top);
            Box->SetYBorderMax(bottom);
            Box->AdjustBordersX();
            Box->AdjustBordersY();
            Box->ViewAreaChanged();
        }
        // Every marker shown keeps its time (the splice-loss regime's five among them); each
        // is held between its neighbours, so those that move right go from the right and those
        // that move left from the left, twice for a neighbour that moved the other way.
        TMarkersBox& markers = *Box->MarkersBox;
        int32_t target[5];
        // Each marker's target is its stored time converted at the new index.
        for (int i = 0; i < 5; ++i) target[i] = position(Times[i], index);
        // Markers 1 and 3 always move; the others move only when visible.
        auto shown = [&markers](int i) { return i == 1 || i == 3 || markers.GetMarker(i)->GetVisible(); };
        // Rightward moves run from marker 4 down, so a marker's right neighbour is already out of
        // its way; leftward moves run from 0 up. The second pass catches a marker that was blocked
        // by a neighbour moving the other way.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 4; i >= 0; --i)
                if (shown(i) && target[i] > markers.GetMarker(i)->GetPosition())
                    markers.SetMarkerPosition(i, target[i]);
            for (int i = 0; i < 5; ++i)
                if (shown(i) && target[i] < markers.GetMarker(i)->GetPosition())
                    markers.SetMarkerPosition(i, target[i]);
        }
    }
    Notify(window.Reactivate);
    Notify(window.MarkersChanged);
    Notify(window.SetModified);
    return true;
}

// ---- backscatter coefficient -----------------------------------------------------------------

TBackscatterCore::TBackscatterCore(TSorData* trace, TRefBoxCore* box, TLenUnit* unit)
    : Trace(trace), Box(box), LenUnit(unit) {
    // Outside the reflection regime Reflectance stays 0, and Readout then returns empty.
    if (trace && box && box->GetRegime() == rgReflection)
        Reflectance = ReflectanceBetween(trace, MarkerTime(trace, box, 1), MarkerTime(trace, box, 3));
}

std::string TBackscatterCore::Readout(double bc) {
    if (Reflectance == 0.0 || !LenUnit) return std::string();
    // The current reflectance between markers 1 and 3 is recomputed, then shifted by the
    // difference between the trace's effective backscatter and the one for bc at the trace's NW.
    const double r = ReflectanceBetween(Trace, MarkerTime(Trace, Box, 1), MarkerTime(Trace, Box, 3)) -
                     EffectiveBackscatter(Trace) + EffectiveBackscatter(bc, Trace->GenParams->NW);
    return LevelText(*LenUnit, r);
}

bool TBackscatterCore::Apply(double bc, const TTraceWindowLink& window) {
    // The coefficient as the trace would store it.
    if (!Trace || SaturateCast<int16_t>(bc / -0.1 + 0.5) == Trace->FxdParams->BC) return false;
    SetBackscatterCoefficient(Trace, bc);
    Notify(window.Reactivate);
    Notify(window.MarkersChanged);
    Notify(window.SetModified);
    return true;
}
