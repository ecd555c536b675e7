// The vertical shift without widgets: moves the drawing offset of one trace up or down by a
// step of view values, or back to the trace's own shift. Only the TRef's OffsetY changes; the
// trace's data and the window's modified state stay as they are.
#pragma once

#include <functional>

class TRef;

class TRefShiftCore {
public:
    // changed runs after every move (the trace window re-fits its markers and repaints).
    TRefShiftCore(TRef* ref, int step, std::function<void()> changed = {});

    // The step of one click: the view values one pixel spans, truncated, and at least 1.
    static int StepOf(long double valuesPerPixel);

    // The lower arrow: OffsetY += Step (the trace is drawn lower).
    void ShiftDown();
    // The upper arrow: OffsetY -= Step.
    void ShiftUp();
    // OffsetY := the trace's own vertical shift x 1000.
    void Restore();

    TRef* Ref; // not owned
    int Step;

private:
    void Changed();
    std::function<void()> changed;
};
