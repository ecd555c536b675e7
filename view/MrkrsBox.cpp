/*
 * Maps an integer window of positions (horizontal) and values (vertical) onto the client pixels
 * and back, and owns the markers drawn over it. SetMarkerPosition is the single gate for moving a
 * marker: it keeps the marker inside XValueMin..XValueMax and MinMarkersSpace pixels from its
 * visible neighbours. The markers ask MarkerNeedPaintData where to draw, using the same
 * conversions. Mouse events either drag a marker or go to the owner's handlers. Nothing is drawn
 * or reported until SetReadyForDrawing.
 */
#include "view/MrkrsBox.h"

namespace {
constexpr TShiftState kModifiers = ssShift | ssAlt | ssCtrl;
// Converted to positions by PositionsInPixels before the hit test, so the tolerance follows the
// zoom.
constexpr int kHitPixels = 3; // a marker is hit within this many pixels on either side
} // namespace

TMarkersBox::TMarkersBox(int count)
    : Intersection(std::make_unique<TIntersection>()), Markers(std::make_unique<TMarkersSet>(count)) {
    for (auto& m : Markers->Items) {
        m->OnPositionChanged = [this](TMarker* marker, int32_t position) { MarkerPositionChanged(marker, position); };
        m->OnNeedPaintData = [this](TMarker* marker, TCanvas*& canvas, int& X, int& Y, int& Top, int& Bottom) {
            MarkerNeedPaintData(marker, canvas, X, Y, Top, Bottom);
        };
        m->Intersection = Intersection.get();
    }
}

TMarkersBox::~TMarkersBox() {
    // Markers go first because they hold raw pointers to Intersection.
    Markers.reset();
    Intersection.reset();
}

// The differences are exact 64-bit integers, products and quotients extended floating point.
long double TMarkersBox::PositionToPixel(int32_t position) const {
    int64_t range = int64_t(XBorderMax) - XBorderMin;
    if (range == 0) return 1.0L;
    // Example: borders 0..100, ClientWidth 200, position 50 gives 200*50/100 = 100.0. An empty
    // window (range 0) answers 1 instead of dividing.
    return (long double)ClientWidth * (long double)(int64_t(position) - XBorderMin) / (long double)range;
}

long double TMarkersBox::ValueToPixel(int32_t value) const {
    int64_t range = int64_t(YBorderMax) - YBorderMin;
    if (range == 0) return 1.0L;
    return (long double)ClientHeight * (long double)(int64_t(value) - YBorderMin) / (long double)range;
}

long double TMarkersBox::PositionsInPixels(double distance) const {
    if (ClientWidth == 0) return 1.0L;
    // Example: range 100, width 200, distance 3 gives 1.5 + 1 = 2.5, which the callers truncate to
    // 2.
    return (long double)(int64_t(XBorderMax) - XBorderMin) * distance / ClientWidth + 1.0L;
}

long double TMarkersBox::ValuesInPixels(int distance) const {
    if (ClientHeight == 0) return 1.0L;
    return (long double)distance * (long double)(int64_t(YBorderMax) - YBorderMin) / ClientHeight + 1.0L;
}

// Example: borders 0..100, width 200, x = 100 gives 50 + 1 + 0 - 0.5 = 50.5, truncated to position
// 50.
long double TMarkersBox::PixelToPosition(int x) const { return PositionsInPixels(x) + XBorderMin - 0.5L; }

long double TMarkersBox::PixelToValue(int y) const { return ValuesInPixels(y) + YBorderMin - 0.5L; }

void TMarkersBox::SetMarkerPosition(int i, int32_t position) {
    TMarker* marker = GetMarker(i);
    if (!marker) return;
    int64_t p = position;
    if (p < XValueMin) p = XValueMin;
    if (p > XValueMax) p = XValueMax;
    // Pixel spacing becomes a number of positions at the current zoom.
    int64_t gap = TruncToInt32(PositionsInPixels(MinMarkersSpace));
    if (TMarker* next = Markers->GetNextMarker(i); next && p > next->GetPosition() - gap) p = next->GetPosition() - gap;
    // Applied after the next-neighbour limit, so it wins. Example: prev at 40, next at 50, gap 8,
    // request 45: next lowers p to 42, then prev raises it to 48.
    if (TMarker* prev = Markers->GetPrevMarker(i); prev && p < prev->GetPosition() + gap) p = prev->GetPosition() + gap;
    // A neighbour at the end of the range may push the marker past it; the marker stays on the
    // trace (on its neighbour, if need be): a marker before the start or after the end would
    // measure levels the trace does not have.
    if (p < XValueMin) p = XValueMin;
    if (p > XValueMax) p = XValueMax;
    // p is 64-bit so neighbour ± gap cannot overflow; it is narrowed only here.
    marker->SetPosition(ClampToInt32(p));
}

void TMarkersBox::ShiftMarker(int i, int32_t d) {
    if (TMarker* marker = GetMarker(i)) SetMarkerPosition(i, ClampToInt32(int64_t(marker->GetPosition()) + d));
}

void TMarkersBox::ShiftMarkers(int32_t d) {
    int count = Markers->GetMarkersCount();
    if (d != 0) {
        // From the last index down: each marker is checked against a higher neighbour that has
        // already moved and a lower one that has not.
        for (int i = count - 1; i >= 0; --i) ShiftMarker(i, d);
    } else {
        // A zero shift only re-applies the range and spacing limits, in index order.
        for (int i = 0; i < count; ++i) ShiftMarker(i, 0);
    }
}

void TMarkersBox::SetBorderRect(const TRect& r) {
    SetXBorderMin(r.Left);
    SetYBorderMin(r.Top);
    SetXBorderMax(r.Right);
    SetYBorderMax(r.Bottom);
}

void TMarkersBox::SetValueRect(const TRect& r) {
    SetXValueMin(r.Left);
    SetYValueMin(r.Top);
    SetXValueMax(r.Right);
    SetYValueMax(r.Bottom);
}

void TMarkersBox::SetXValueMin(int32_t v) {
    XValueMin = v;
    // The window is pulled inside the new range; Y borders get the same treatment below, but only
    // X setters move markers, since markers sit at positions.
    if (XBorderMin < v) XBorderMin = v;
    ShiftMarkers(0);
}

void TMarkersBox::SetXValueMax(int32_t v) {
    XValueMax = v;
    if (XBorderMax > v) XBorderMax = v;
    ShiftMarkers(0);
}

void TMarkersBox::SetYValueMin(int32_t v) {
    YValueMin = v;
    if (YBorderMin < v) YBorderMin = v;
}

void TMarkersBox::SetYValueMax(int32_t v) {
    YValueMax = v;
    if (YBorderMax > v) YBorderMax = v;
}

void TMarkersBox::SetReadyForDrawing() {
    // Markers are drawn only after this, both box and each marker flag being set.
    ReadyForDrawing = 1;
    Markers->SetReadyForDrawing();
}

void TMarkersBox::MarkerPositionChanged(TMarker* marker, int32_t position) {
    // Moves made while setting up are not reported to the owner.
    if (ReadyForDrawing && OnMarkerPositionChanged) OnMarkerPositionChanged(marker, position);
}

void TMarkersBox::MarkerNeedPaintData(TMarker* marker, TCanvas*& canvas, int& X, int& Y, int& Top, int& Bottom) {
    canvas = Canvas;
    X = TruncToInt32(PositionToPixel(marker->GetPosition()));
    if (OnNeedValueForPosition)
        Y = TruncToInt32(ValueToPixel(OnNeedValueForPosition(marker->GetPosition())));
    else
        Y = ClientHeight / 3;
    if (marker->Length == 0) {
        Top = 0;
        Bottom = ClientHeight;
    } else {
        // Example: Y 50, Length 11 gives Top 45, Bottom 55 (11 / 2 = 5); the 64-bit sum cannot
        // overflow before clamping.
        Top = ClampToInt32(int64_t(Y) - marker->Length / 2);
        Bottom = ClampToInt32(int64_t(Y) + marker->Length / 2);
    }
}

void TMarkersBox::Paint() {
    TPaintControl::Paint();
    if (!ReadyForDrawing) return;
    // The owner paints the trace first; the XOR markers then go on top of it.
    if (OnDoPaint) OnDoPaint(this);
    for (auto& m : Markers->Items) m->Paint();
}

TMarker* TMarkersBox::MarkerNearPixel(int x) const {
    return Markers->FindMarkerAtPosition(TruncToInt32(PixelToPosition(x)), TruncToInt32(PositionsInPixels(kHitPixels)));
}

void TMarkersBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!ReadyForDrawing) return;
    // Modifier keys leave the press to the owner even over a marker.
    if (Button == mbLeft && !(Shift & kModifiers)) {
        if (TMarker* m = MarkerNearPixel(X)) {
            Dragging = true;
            SetMouseCapture(true);
            // The index, not the pointer, is kept; MouseMove passes it to SetMarkerPosition.
            DraggedMarker = m->Index;
            SetCursor(crHSplit);
            return;
        }
    }
    if (OnDoMouseDown) OnDoMouseDown(this, Button, Shift, X, Y);
}

void TMarkersBox::MouseMove(TShiftState Shift, int X, int Y) {
    if (!ReadyForDrawing) return;
    if (Dragging)
        SetMarkerPosition(DraggedMarker, TruncToInt32(PixelToPosition(X)));
    else
        SetCursor(MarkerNearPixel(X) ? crHSplit : crDefault);
    // The owner receives moves during a drag too.
    if (OnDoMouseMove) OnDoMouseMove(this, Shift, X, Y);
}

void TMarkersBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!ReadyForDrawing) return;
    // Any release of the left button ends a drag, with or without modifier keys held: a drag
    // that outlived its button would keep the mouse captured.
    if (Button == mbLeft && Dragging) {
        Dragging = false;
        SetMouseCapture(false);
        SetCursor(crDefault);
        return;
    }
    if (OnDoMouseUp) OnDoMouseUp(this, Button, Shift, X, Y);
}
