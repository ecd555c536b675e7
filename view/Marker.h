// A marker: a vertical XOR line at a position of the drawing surface, optionally with a 5-pixel
// XOR dot where it crosses the trace. Drawing a marker a second time at the same place erases it,
// so a visible marker remembers where it was last drawn.
#pragma once

#include <cstdint>
#include <functional>

#include "view/Canvas.h"

// The crossing dot, shared by the markers of one surface.
class TIntersection {
public:
    TIntersection();
    TPen Pen; // 0x00C0C0, XOR, solid, 5 pixels wide
    // A dot at (X, Y) in the intersection's pen; with savePen the canvas pen is kept.
    void Draw(TCanvas* canvas, int X, int Y, bool savePen);
};

class TMarker;
using TMarkerPositionChangedEvent = std::function<void(TMarker* Marker, int32_t Position)>;
using TMarkerNeedPaintDataEvent =
    std::function<void(TMarker* Marker, TCanvas*& Canvas, int& X, int& Y, int& Top, int& Bottom)>;

class TMarker {
public:
    TMarker();

    bool ShowIntersection = false;
    int Length = 0;                        // pixels, centred on the crossing point; 0 = the whole client height
    TIntersection* Intersection = nullptr; // not owned
    TPen Pen;                              // white, XOR, solid, width 1
    TMarkerPositionChangedEvent OnPositionChanged;
    TMarkerNeedPaintDataEvent OnNeedPaintData;
    int Index = 0;
    // Where the marker was last drawn.
    int X = -1;
    int Y = -1;
    int Top = -1;
    int Bottom = -1;
    TCanvas* Canvas = nullptr;

    int32_t GetPosition() const { return position; }
    // Moves the marker (hiding and showing it when visible), then reports the position.
    void SetPosition(int32_t p);
    bool GetVisible() const { return visible; }
    void SetVisible(bool v);
    bool GetReadyForDrawing() const { return readyForDrawing; }
    void SetReadyForDrawing() { readyForDrawing = true; }

    // Asks where to draw, draws and remembers it.
    void Show();
    // Draws once more where the marker was last drawn.
    void Hide();
    // The line (and dot) at the remembered coordinates with the canvas pen.
    void Draw();
    // Shows the marker when it is visible (a full repaint of the surface).
    void Paint();

private:
    int32_t position = 0;
    bool visible = false;
    bool readyForDrawing = false;
};
