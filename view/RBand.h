// The rubber band: a rectangle of nested focus rectangles that the user drags over a surface;
// on release it reports its two corners in pixels (clamped to the surface, not ordered).
#pragma once

#include <functional>

#include "view/Control.h"

// (XFrom, XTo, YFrom, YTo): pixels for TRubberBand, percentages for TRubberBandBox.
using TRubberBandEvent = std::function<void(int XPercentFrom, int XPercentTo, int YPercentFrom, int YPercentTo)>;

class TRubberBand {
public:
    // The band is drawn on canvas (or, while that is null, on the control's canvas) and is
    // bounded by the control's client area. Neither is owned.
    TRubberBand(TPaintControl* control, TCanvas* canvas);

    TRubberBandEvent OnRubberBand;
    int BandWidth = 1; // nested focus rectangles
    bool Enabled = true;
    bool Active = false;
    int StartX = 0, StartY = 0;
    int EndX = 0, EndY = 0;
    int CurX = 0, CurY = 0;
    TCanvas* Canvas;
    TPaintControl* Control;

    void Assign(const TRubberBand& source);
    // Clamps (x, y) into the control's client area.
    void NormalizeXY(int& x, int& y) const;
    // BandWidth nested focus rectangles (one when below 2), corners ordered first.
    void DrawRubberband(int x1, int y1, int x2, int y2);
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseMove(TShiftState Shift, int X, int Y);
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    // The last reported band once more.
    void XorRedraw();

private:
    TCanvas* Target() const;
};

// Draws BandWidth nested focus rectangles for the corners (x1, y1), (x2, y2), ordered first.
void DrawBand(TCanvas* canvas, int bandWidth, int x1, int y1, int x2, int y2);
