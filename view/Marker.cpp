/*
 * Draws and erases markers as XOR lines, so drawing the same shape twice restores the pixels
 * beneath it. Show asks its owner through OnNeedPaintData for the canvas and coordinates, stores
 * them in the public fields and draws. Hide draws again at those stored coordinates without
 * asking, so it erases what Show drew even if the owner's geometry has changed since. SetPosition
 * and SetVisible pair Hide and Show around every change.
 */
#include "view/Marker.h"

TIntersection::TIntersection() {
    Pen.Color = 0x00C0C0;
    Pen.Mode = pmXor;
    Pen.Style = psSolid;
    Pen.Width = 5;
}

void TIntersection::Draw(TCanvas* canvas, int X, int Y, bool savePen) {
    if (!canvas) return;
    // Keep the canvas pen so the dot leaves it as found when savePen is set.
    TPen saved = canvas->Pen;
    canvas->Pen = Pen;
    canvas->MoveTo(X, Y);
    canvas->LineTo(X, Y); // a zero-length segment: the wide pen makes it a dot
    // With savePen false the canvas keeps the wide pen; TMarker::Draw relies on Show or Hide
    // restoring the pen afterwards.
    if (savePen) canvas->Pen = saved;
}

TMarker::TMarker() {
    Pen.Color = clWhite;
    Pen.Mode = pmXor;
    Pen.Style = psSolid;
    Pen.Width = 1;
}

void TMarker::Show() {
    if (!readyForDrawing || !OnNeedPaintData) return;
    // The owner overwrites X, Y, Top, Bottom and Canvas; Hide later reuses exactly these.
    OnNeedPaintData(this, Canvas, X, Y, Top, Bottom);
    if (!Canvas) return;
    TPen saved = Canvas->Pen;
    Canvas->Pen = Pen;
    Draw();
    Canvas->Pen = saved;
}

void TMarker::Hide() {
    if (!readyForDrawing || !Canvas) return;
    TPen saved = Canvas->Pen;
    Canvas->Pen = Pen;
    Draw();
    Canvas->Pen = saved;
}

void TMarker::Draw() {
    // X starts at -1, so a Hide before any Show draws nothing rather than XOR-ing a stray line.
    if (!readyForDrawing || !Canvas || X < 0 || X > 32000) return;
    Canvas->MoveTo(X, Top);
    Canvas->LineTo(X, Bottom);
    if (ShowIntersection && Intersection) Intersection->Draw(Canvas, X, Y, false);
}

void TMarker::Paint() {
    // No Hide first: a full repaint starts from a cleared image, so the marker is drawn afresh.
    if (readyForDrawing && visible) Show();
}

void TMarker::SetPosition(int32_t p) {
    if (p != position) {
        if (visible) Hide();
        position = p;
        if (visible) Show();
    }
    // Reported even when p equals the current position.
    if (OnPositionChanged) OnPositionChanged(this, position);
}

void TMarker::SetVisible(bool v) {
    if (v == visible) return;
    visible = v;
    if (v)
        Show();
    else
        Hide();
}
