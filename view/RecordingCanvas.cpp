/*
 * Every Do* override appends a TCanvasCall through Add, which stores the pen, brush, font and copy
 * mode in force at that moment; the override then fills in the fields for that operation. Count
 * and Of filter the log by operation. Pixels that are set are remembered, so a later GetPixel
 * reads them back. The text extent is a fixed-width estimate, so tests can predict where text is
 * placed.
 */
#include "view/RecordingCanvas.h"

size_t TRecordingCanvas::Count(TCanvasOp op) const {
    size_t n = 0;
    for (const TCanvasCall& c : Calls) n += c.Op == op;
    return n;
}

std::vector<TCanvasCall> TRecordingCanvas::Of(TCanvasOp op) const {
    std::vector<TCanvasCall> out;
    for (const TCanvasCall& c : Calls)
        if (c.Op == op) out.push_back(c);
    return out;
}

TCanvasCall& TRecordingCanvas::Add(TCanvasOp op) {
    // The returned reference points into Calls and is filled in at once: a later emplace_back may
    // reallocate the vector and invalidate it.
    TCanvasCall& c = Calls.emplace_back();
    c.Op = op;
    c.Pen = Pen;
    c.Brush = Brush;
    c.Font = Font;
    c.CopyMode = CopyMode;
    return c;
}

std::unique_ptr<TBitmap> TRecordingCanvas::CreateBitmap() { return std::make_unique<TRecordingBitmap>(); }

void TRecordingCanvas::DoMoveTo(TPoint to) { Add(TCanvasOp::MoveTo).To = to; }

void TRecordingCanvas::DoLine(TPoint from, TPoint to) {
    TCanvasCall& c = Add(TCanvasOp::Line);
    c.From = from;
    c.To = to;
}

void TRecordingCanvas::DoPolyline(const TPoint* points, int count) {
    // The count points are copied into the call; a count of 0 records an empty list.
    Add(TCanvasOp::Polyline).Points.assign(points, points + count);
}

void TRecordingCanvas::DoRectangle(const TRect& r) { Add(TCanvasOp::Rectangle).Rect = r; }

void TRecordingCanvas::DoFillRect(const TRect& r) { Add(TCanvasOp::FillRect).Rect = r; }

void TRecordingCanvas::DoFocusRect(const TRect& r) { Add(TCanvasOp::FocusRect).Rect = r; }

void TRecordingCanvas::DoEllipse(const TRect& r) { Add(TCanvasOp::Ellipse).Rect = r; }

TColor TRecordingCanvas::DoGetPixel(int x, int y) {
    auto it = pixels.find({x, y});
    // A pixel that was never set reads as clWhite.
    return it == pixels.end() ? clWhite : it->second;
}

void TRecordingCanvas::DoSetPixel(int x, int y, TColor color) {
    TCanvasCall& c = Add(TCanvasOp::SetPixel);
    c.To = TPoint{x, y};
    c.Color = color;
    pixels[{x, y}] = color;
}

void TRecordingCanvas::DoTextOut(int x, int y, std::string_view text, const TRect* clip) {
    TCanvasCall& c = Add(TCanvasOp::Text);
    c.To = TPoint{x, y};
    c.Text = std::string(text);
    c.Clipped = clip != nullptr;
    if (clip) c.Rect = *clip;
}

TSize TRecordingCanvas::DoTextExtent(std::string_view text) {
    int chars = 0;
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) are counted, so a two-byte
    // character counts once. Example: "ab" with the default sizes gives 12 by 13.
    for (unsigned char ch : text) chars += (ch & 0xC0) != 0x80; // code points of UTF-8
    return TSize{chars * CharWidth, LineHeight};
}

void TRecordingCanvas::DoDraw(int x, int y, TBitmap& bitmap) {
    TCanvasCall& c = Add(TCanvasOp::Draw);
    // The recorded rectangle covers the bitmap at its current size. Source points at the bitmap's
    // canvas and stays valid only while that bitmap lives.
    c.Rect = TRect{x, y, x + bitmap.Width(), y + bitmap.Height()};
    c.Source = bitmap.Canvas();
}

void TRecordingCanvas::DoCopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
    TCanvasCall& c = Add(TCanvasOp::CopyRect);
    c.Rect = dest;
    c.SourceRect = sourceRect;
    c.Source = &source;
}

void TRecordingBitmap::SetSize(int width, int height) {
    // Negative sizes are stored as 0.
    canvas.Width = width < 0 ? 0 : width;
    canvas.Height = height < 0 ? 0 : height;
}
