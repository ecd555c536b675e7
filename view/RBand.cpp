/*
 * Tracks a rubber band dragged with the left button and draws it as nested focus rectangles.
 * MouseDown records the start point and sets Active. Each MouseMove draws the previous band again,
 * which erases it, and then draws the new one. MouseUp erases the band still on screen and reports
 * the start and end corners through OnRubberBand. The target canvas is looked up on every draw, so
 * with no canvas given the band follows whatever canvas the control has at the time.
 */
#include "view/RBand.h"

#include <utility>

void DrawBand(TCanvas* canvas, int bandWidth, int x1, int y1, int x2, int y2) {
    if (!canvas) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (bandWidth < 2) {
        canvas->DrawFocusRect(TRect{x1, y1, x2, y2});
        return;
    }
    // Each rectangle is inset by one more pixel on every side; bandWidth 3 draws rectangles inset
    // by 0, 1 and 2.
    for (int i = 0; i < bandWidth; ++i) canvas->DrawFocusRect(TRect{x1 + i, y1 + i, x2 - i, y2 - i});
}

TRubberBand::TRubberBand(TPaintControl* control, TCanvas* canvas) : Canvas(canvas), Control(control) {}

void TRubberBand::Assign(const TRubberBand& source) {
    Canvas = source.Canvas;
    Control = source.Control;
    Enabled = source.Enabled;
    BandWidth = source.BandWidth;
    OnRubberBand = source.OnRubberBand;
}

TCanvas* TRubberBand::Target() const {
    if (Canvas) return Canvas;
    return Control ? Control->Canvas : nullptr;
}

void TRubberBand::NormalizeXY(int& x, int& y) const {
    if (Control)
        Control->ClampToClient(x, y);
    else
        x = y = 0; // no area to move in
}

void TRubberBand::DrawRubberband(int x1, int y1, int x2, int y2) { DrawBand(Target(), BandWidth, x1, y1, x2, y2); }

void TRubberBand::MouseDown(TMouseButton Button, TShiftState, int X, int Y) {
    if (!Enabled || Button != mbLeft) return;
    // Cur starts at the press point, so the first move erases the empty band at the start point
    // before it draws the real one.
    StartX = CurX = X;
    StartY = CurY = Y;
    Active = true;
}

void TRubberBand::MouseMove(TShiftState, int X, int Y) {
    if (!Enabled || !Active) return;
    NormalizeXY(X, Y);
    // The old band has to be drawn first: drawing it again removes it, and only then is the new
    // band drawn at the clamped point.
    DrawRubberband(StartX, StartY, CurX, CurY);
    DrawRubberband(StartX, StartY, X, Y);
    CurX = X;
    CurY = Y;
}

void TRubberBand::MouseUp(TMouseButton Button, TShiftState, int X, int Y) {
    if (!Enabled || Button != mbLeft || !Active) return;
    Active = false;
    NormalizeXY(X, Y);
    // Erase the band that is on the screen: the one of the last move, which is where the
    // release lands unless the release came at another point.
    DrawRubberband(StartX, StartY, CurX, CurY);
    EndX = X;
    EndY = Y;
    // The arguments go in the order x-from, x-to, y-from, y-to, with the corners not ordered.
    if (OnRubberBand) OnRubberBand(StartX, EndX, StartY, EndY);
}

// Draws the last reported band once more; a second call removes it again.
void TRubberBand::XorRedraw() { DrawRubberband(StartX, StartY, EndX, EndY); }
