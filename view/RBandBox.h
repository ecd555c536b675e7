// A stand-alone paint box with its own rubber band that reports the band in percentages of its
// client size.
#pragma once

#include "view/Control.h"
#include "view/RBand.h"

class TRubberBandBox : public TPaintControl {
public:
    TRubberBandBox() = default;

    bool Active = false;
    int StartX = 0, StartY = 0;
    int CurX = 0, CurY = 0;
    int BandWidth = 1;
    TRubberBandEvent OnRubberBand;
    // A double click calls the box's OnDblClick.

    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};
