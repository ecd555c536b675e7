/*
 * Repeats the rubber-band drag of TRubberBand inside a paint control of its own. The base handlers
 * run first, so the control's own mouse events still fire. The mouse is captured for the length of
 * the drag, and on release the corners are reported as percentages of the client size.
 */
#include "view/RBandBox.h"

void TRubberBandBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TPaintControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    StartX = CurX = X;
    StartY = CurY = Y;
    Active = true;
    // With the mouse captured, moves and the release keep arriving even when the pointer leaves
    // the box during the drag.
    SetMouseCapture(true);
}

void TRubberBandBox::MouseMove(TShiftState Shift, int X, int Y) {
    TPaintControl::MouseMove(Shift, X, Y);
    if (!Active) return;
    ClampToClient(X, Y);
    DrawBand(Canvas, BandWidth, StartX, StartY, CurX, CurY);
    DrawBand(Canvas, BandWidth, StartX, StartY, X, Y);
    CurX = X;
    CurY = Y;
}

void TRubberBandBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TPaintControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !Active) return;
    Active = false;
    SetMouseCapture(false);
    ClampToClient(X, Y);
    DrawBand(Canvas, BandWidth, StartX, StartY, CurX, CurY);
    // Percentages need a client area to divide by.
    if (ClientWidth <= 0 || ClientHeight <= 0) return;
    // The products are taken in 64 bits. Example: width 400, start 100 and release at 300 report
    // 25 and 75.
    if (OnRubberBand)
        OnRubberBand(int(int64_t(StartX) * 100 / ClientWidth), int(int64_t(X) * 100 / ClientWidth),
                     int(int64_t(StartY) * 100 / ClientHeight), int(int64_t(Y) * 100 / ClientHeight));
}
