/*
 * Keeps a control's size, look and handlers apart from any widget. Changes the screen must see
 * (repaint, cursor, mouse capture) go to Host when one is attached and otherwise only update the
 * fields. The mouse and paint virtuals call their events only when these are set.
 */
#include "view/Control.h"

TControlHost::~TControlHost() = default;

TPaintControl::TPaintControl() = default;

TPaintControl::~TPaintControl() = default;

// Frees any canvas given by an earlier call; a canvas assigned to Canvas directly is replaced but
// not freed.
void TPaintControl::SetCanvas(std::unique_ptr<TCanvas> canvas) {
    ownedCanvas = std::move(canvas);
    Canvas = ownedCanvas.get();
}

void TPaintControl::SetClientSize(int width, int height) {
    // Negative sizes become 0, and Resize runs only on a real change: SetClientSize(-5, 10) on a 0
    // x 10 control does nothing.
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    if (width == ClientWidth && height == ClientHeight) return;
    ClientWidth = width;
    ClientHeight = height;
    Resize();
}

void TPaintControl::ClampToClient(int& x, int& y) const {
    x = x < 0 ? 0 : (x > ClientWidth ? ClientWidth : x);
    y = y < 0 ? 0 : (y > ClientHeight ? ClientHeight : y);
}

void TPaintControl::Invalidate() {
    if (Host) Host->Invalidate();
}

void TPaintControl::SetCursor(TCursor cursor) {
    if (cursor == Cursor) return;
    Cursor = cursor;
    if (Host) Host->SetCursor(cursor);
}

void TPaintControl::SetMouseCapture(bool capture) {
    MouseCapture = capture;
    if (Host) Host->SetMouseCapture(capture);
}

void TPaintControl::Paint() {
    // As a paint box does: the canvas takes the control's font and colour, then the owner paints.
    if (Canvas) {
        Canvas->Font = Font;
        Canvas->Brush.Color = Color;
        Canvas->Brush.Style = bsSolid;
    }
    if (OnPaint) OnPaint(this);
}

void TPaintControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TPaintControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TPaintControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TPaintControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
