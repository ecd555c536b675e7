/*
 * Moves a trace's OffsetY by a fixed step or resets it from the trace data's shift, then runs the
 * callback. When Ref is null, every action does nothing.
 */
#include "app/dialogs/sd_ShiftCore.h"

#include "app/base/Ref.h"
#include "model/SorData.h"

TRefShiftCore::TRefShiftCore(TRef* ref, int step, std::function<void()> changed)
    : Ref(ref), Step(step < 1 ? 1 : step), changed(std::move(changed)) {}

int TRefShiftCore::StepOf(long double valuesPerPixel) {
    // Examples: 0.4 and NaN give 1, and 3.7 gives 3. A value at the int maximum or above is held
    // there, so the cast cannot overflow.
    if (!(valuesPerPixel >= 1.0L)) return 1; // NaN too
    if (valuesPerPixel >= 2147483647.0L) return 2147483647;
    return int(valuesPerPixel);
}

void TRefShiftCore::ShiftDown() {
    if (!Ref) return;
    Ref->OffsetY += Step;
    Changed();
}

void TRefShiftCore::ShiftUp() {
    if (!Ref) return;
    Ref->OffsetY -= Step;
    Changed();
}

void TRefShiftCore::Restore() {
    if (!Ref) return;
    Ref->OffsetY = Ref->SorData->GetShift() * 1000.0;
    Changed();
}

void TRefShiftCore::Changed() {
    if (changed) changed();
}
