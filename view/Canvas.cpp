/*
 * Forwards each public drawing call to the protected virtual Do-hooks that an implementation
 * supplies, and keeps two things here so that every implementation gets them the same way: the pen
 * position and the text background. MoveTo and LineTo share the stored pen position. TextOut and
 * TextRect fill their background with the brush before the text is drawn, unless the brush is
 * clear.
 */
#include "view/Canvas.h"

#include <cstdlib>

// Converts pixels to points at 96 pixels per inch, rounding to nearest, whatever the sign of
// Height: 11 pixels gives (792 + 48) / 96 = 8 points.
int TFont::GetSize() const {
    int h = Height < 0 ? -Height : Height;
    return (h * 72 + 48) / 96;
}

// Converts points to a negative (character) height, rounded, with the sign of points dropped: 8
// points gives -((768 + 36) / 72) = -11, which GetSize turns back into 8.
void TFont::SetSize(int points) { Height = -((std::abs(points) * 96 + 36) / 72); }

TBitmap::~TBitmap() = default;

TCanvas::~TCanvas() = default;

void TCanvas::MoveTo(int x, int y) {
    penPos = TPoint{x, y};
    DoMoveTo(penPos);
}

void TCanvas::LineTo(int x, int y) {
    TPoint to{x, y};
    // The line starts at the old position before the pen moves, so successive LineTo calls chain
    // end to start.
    DoLine(penPos, to);
    penPos = to;
}

void TCanvas::Polyline(const TPoint* points, int count) {
    // A null array or fewer than two points draws nothing.
    if (points && count > 1) DoPolyline(points, count);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) { DoRectangle(TRect{x1, y1, x2, y2}); }

void TCanvas::FillRect(const TRect& r) { DoFillRect(r); }

void TCanvas::DrawFocusRect(const TRect& r) { DoFocusRect(r); }

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) { DoEllipse(TRect{x1, y1, x2, y2}); }

TColor TCanvas::GetPixel(int x, int y) { return DoGetPixel(x, y); }

void TCanvas::SetPixel(int x, int y, TColor color) { DoSetPixel(x, y, color); }

void TCanvas::TextOut(int x, int y, std::string_view text) {
    if (Brush.Style != bsClear) {
        TSize size = DoTextExtent(text);
        // Box edges are summed in 64 bits and clamped, so text placed near the ends of the int
        // range does not wrap around.
        auto at = [](int v, int64_t d) { return ClampToInt32(int64_t(v) + d); };
        // Orientation is brought into 0..3599 even when it is negative (-900 becomes 2700), and
        // only quarter turns get a background box; for 900 the text runs upward, so the box spans
        // y - cx .. y in height and x .. x + cy in width.
        switch ((Font.Orientation % 3600 + 3600) % 3600) {
        case 0: DoFillRect(TRect{x, y, at(x, size.cx), at(y, size.cy)}); break;
        case 900: DoFillRect(TRect{x, at(y, -size.cx), at(x, size.cy), y}); break;
        case 1800: DoFillRect(TRect{at(x, -size.cx), at(y, -size.cy), x, y}); break;
        case 2700: DoFillRect(TRect{at(x, -size.cy), y, x, at(y, size.cx)}); break;
        default: break;
        }
    }
    DoTextOut(x, y, text, nullptr);
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
    if (Brush.Style != bsClear) DoFillRect(r);
    DoTextOut(x, y, text, &r);
}

TSize TCanvas::TextExtent(std::string_view text) { return DoTextExtent(text); }

void TCanvas::Draw(int x, int y, TBitmap& bitmap) { DoDraw(x, y, bitmap); }

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
    DoCopyRect(dest, source, sourceRect);
}
