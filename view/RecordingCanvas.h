// A canvas that draws nothing and records every call with the pen, brush and font in force, so
// that tests can check what a component drew without looking at pixels.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "view/Canvas.h"

enum class TCanvasOp {
    MoveTo,
    Line,
    Polyline,
    Rectangle,
    FillRect,
    FocusRect,
    Ellipse,
    SetPixel,
    Text,
    Draw,
    CopyRect
};

struct TCanvasCall {
    TCanvasOp Op = TCanvasOp::MoveTo;
    TPoint From, To;            // MoveTo (To), Line
    std::vector<TPoint> Points; // Polyline
    TRect Rect;                 // Rectangle, FillRect, FocusRect, Ellipse, Text clip, Draw/CopyRect target
    TRect SourceRect;           // CopyRect
    bool Clipped = false;       // Text drawn with TextRect
    std::string Text;           // Text
    TColor Color = 0;           // SetPixel
    TCanvas* Source = nullptr;  // Draw (the bitmap's canvas), CopyRect
    TPen Pen;
    TBrush Brush;
    TFont Font;
    TCopyMode CopyMode = cmSrcCopy;
};

class TRecordingCanvas : public TCanvas {
public:
    TRecordingCanvas() = default;
    TRecordingCanvas(int width, int height) : Width(width), Height(height) {}

    std::vector<TCanvasCall> Calls;
    int Width = 640; // the clip rectangle is (0, 0, Width, Height)
    int Height = 480;
    int CharWidth = 6;   // text extent: CharWidth per character ...
    int LineHeight = 13; // ... and one line of this height

    void Clear() { Calls.clear(); }
    size_t Count(TCanvasOp op) const;
    std::vector<TCanvasCall> Of(TCanvasOp op) const;

    std::unique_ptr<TBitmap> CreateBitmap() override;
    TRect ClipRect() const override { return TRect{0, 0, Width, Height}; }

protected:
    void DoMoveTo(TPoint to) override;
    void DoLine(TPoint from, TPoint to) override;
    void DoPolyline(const TPoint* points, int count) override;
    void DoRectangle(const TRect& r) override;
    void DoFillRect(const TRect& r) override;
    void DoFocusRect(const TRect& r) override;
    void DoEllipse(const TRect& r) override;
    TColor DoGetPixel(int x, int y) override;
    void DoSetPixel(int x, int y, TColor color) override;
    void DoTextOut(int x, int y, std::string_view text, const TRect* clip) override;
    TSize DoTextExtent(std::string_view text) override;
    void DoDraw(int x, int y, TBitmap& bitmap) override;
    void DoCopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) override;

private:
    TCanvasCall& Add(TCanvasOp op);
    std::map<std::pair<int, int>, TColor> pixels;
};

// The bitmap of a recording canvas: its canvas records too.
class TRecordingBitmap : public TBitmap {
public:
    void SetSize(int width, int height) override;
    int Width() const override { return canvas.Width; }
    int Height() const override { return canvas.Height; }
    TCanvas* Canvas() override { return &canvas; }
    TRecordingCanvas& Recording() { return canvas; }

private:
    TRecordingCanvas canvas{0, 0};
};
