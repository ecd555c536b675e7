// The drawing surface of the trace panel: a window (the borders) onto two integer axes
// (positions horizontally, values vertically) with the conversions between them and pixels, and
// a set of markers that the user drags with the left mouse button.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "view/Control.h"
#include "view/Marker.h"
#include "view/MrkrsSet.h"

using TNeedValueForPositionEvent = std::function<int(int32_t Position)>;

class TMarkersBox : public TPaintControl {
public:
    explicit TMarkersBox(int count);
    ~TMarkersBox() override;

    TMarkerPositionChangedEvent OnMarkerPositionChanged;
    TMouseEvent OnDoMouseDown;     // presses that did not start a marker drag
    TMouseMoveEvent OnDoMouseMove; // every move
    TMouseEvent OnDoMouseUp;       // releases that did not end a marker drag
    TNeedValueForPositionEvent OnNeedValueForPosition;
    TNotifyEvent OnDoPaint; // the owner's painting, before the markers
    bool Dragging = false;
    int DraggedMarker = 0;
    // Visible window (borders) and whole ranges; the borders are stored without checks.
    int32_t XBorderMin = 0, XBorderMax = 100, XValueMin = 0, XValueMax = 100;
    int32_t YBorderMin = 0, YBorderMax = 30, YValueMin = 0, YValueMax = 30;
    int ReadyForDrawing = 0;
    std::unique_ptr<TIntersection> Intersection;
    std::unique_ptr<TMarkersSet> Markers;
    int MinMarkersSpace = 0; // least pixels between a marker and its visible neighbours

    // ---- conversions (extended precision; callers truncate) ----
    long double PositionToPixel(int32_t position) const;
    long double ValueToPixel(int32_t value) const;
    // Inclusive count of positions within distance pixels.
    long double PositionsInPixels(double distance) const;
    long double ValuesInPixels(int distance) const;
    // The position (value) whose pixel is nearest to x (y), plus one half.
    long double PixelToPosition(int x) const;
    long double PixelToValue(int y) const;

    // ---- markers ----
    TMarker* GetMarker(int i) const { return Markers->GetMarker(i); }
    // Moves marker i, kept away from its visible neighbours (the previous one wins when both
    // bind) and inside the range (which wins over both).
    void SetMarkerPosition(int i, int32_t position);
    void ShiftMarker(int i, int32_t d);
    void ShiftMarkers(int32_t d);

    // ---- window and range ----
    TRect GetBorderRect() const { return TRect{XBorderMin, YBorderMin, XBorderMax, YBorderMax}; }
    TRect GetValueRect() const { return TRect{XValueMin, YValueMin, XValueMax, YValueMax}; }
    void SetBorderRect(const TRect& r);
    void SetValueRect(const TRect& r);
    void SetXBorderMin(int32_t v) { XBorderMin = v; }
    void SetXBorderMax(int32_t v) { XBorderMax = v; }
    void SetYBorderMin(int32_t v) { YBorderMin = v; }
    void SetYBorderMax(int32_t v) { YBorderMax = v; }
    // These also pull the window inside the new end; the X setters re-apply the marker limits.
    void SetXValueMin(int32_t v);
    void SetXValueMax(int32_t v);
    void SetYValueMin(int32_t v);
    void SetYValueMax(int32_t v);

    void SetReadyForDrawing();
    void MarkerPositionChanged(TMarker* marker, int32_t position);
    void MarkerNeedPaintData(TMarker* marker, TCanvas*& canvas, int& X, int& Y, int& Top, int& Bottom);

    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    TMarker* MarkerNearPixel(int x) const;
};
