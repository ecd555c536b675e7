// The whole-trace thumbnail: a small picture of one trace in a rectangle of a canvas, one
// min/max stroke per pixel column, with a dotted frame showing the part the trace window
// displays, dotted lines at the two main markers, an optional dotted grid and small glyphs for
// the events along the bottom edge; or the trace in the linear view (levels from 0 to 1). The
// frame and the marker lines are XOR drawings that the object removes itself.
#pragma once

#include <cstdint>

#include "view/Canvas.h"

class TRef;
class TSorData;

class TRefOverview {
public:
    TRefOverview() = default;

    TCanvas* Canvas = nullptr; // not owned
    TRect Rect{};              // target rectangle (left and top 0 for every user)
    TRect FrameRect{};         // the view frame as last drawn
    TColor MarkerColor = clBlack;
    bool LinearMode = false; // the last picture is the linear view: no frame, no markers
    int Marker1X = -1;       // pixel offsets of the marker lines as last drawn
    int Marker2X = -1;
    int X0 = 0; // position and value at the rectangle's top-left corner
    int Y0 = 0;
    double ScaleX = 0.0; // pixels per position and per value
    double ScaleY = 0.0;

    // Stores the canvas and the rectangle, which is also the frame from now on.
    void SetCanvas(TCanvas* canvas, const TRect& rect);
    int PosToX(int32_t p) const;
    int ValToY(int32_t v) const;

    // The thumbnail of ref over valueRect (positions and values; null: the trace's own distance
    // and level range), with the view frame at frameRect when drawFrame. The scales have the
    // meaning they have in DrawRefTrace. Nothing for a trace without data points or a value
    // window of no width or height.
    void DrawTrace(const TRef* ref, const TRect* valueRect, const TRect* frameRect, double positionScale,
                   double valueScale, double valueOffset, bool useRefColour, bool drawFrame, bool fill);
    // The linear view: normalized levels from 0 (bottom) to 1 (top), and the zero level.
    void DrawLinearTrace(const TRef* ref);
    // Removes the frame last drawn (erase) and draws it at the border rectangle rect.
    void DrawViewFrame(bool erase, const TRect& rect);
    // Moves the two marker lines to positions p1 and p2 (NOT-XOR dotted lines).
    void DrawMarkers(int32_t p1, int32_t p2, bool savePen);
    // A dotted grid of rows x columns cells.
    void DrawGrid(int rows, int columns, TColor colour);
    // Glyphs of the key events (from the second one on) and of the vendor events.
    void DrawEvents(const TRef* ref, bool keyEvents, bool vendorEvents);
    // The glyph of key event keyIndex and of vendor event vendorIndex (each when >= 0).
    void DrawEventMark(const TSorData* trace, int keyIndex, int vendorIndex);

private:
    void MarkerLine(int offset);
};
