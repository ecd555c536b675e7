#include "view/Canvas.h"

#include <cstdlib>

TColor ColorToRGB(TColor color) {
    if (!(color & clSystemColor)) return color & 0xFFFFFF;
    switch (color & 0xFF) {
    case 5: return clWhite;             // window background
    case 8: return clBlack;             // window text
    case 13: return RGB(0, 120, 215);   // selection
    case 14: return clWhite;            // selected text
    case 15: return RGB(240, 240, 240); // button face
    case 18: return clBlack;            // button text
    default: return RGB(240, 240, 240);
    }
}

int TFont::GetSize() const {
    int h = Height < 0 ? -Height : Height;
    return (h * 72 + 48) / 96;
}

void TFont::SetSize(int points) { Height = -((std::abs(points) * 96 + 36) / 72); }

TBitmap::~TBitmap() = default;

TCanvas::~TCanvas() = default;

void TCanvas::MoveTo(int x, int y) {
    penPos = TPoint{x, y};
    DoMoveTo(penPos);
}

void TCanvas::LineTo(int x, int y) {
    TPoint to{x, y};
    DoLine(penPos, to);
    penPos = to;
}

void TCanvas::Polyline(const TPoint* points, int count) {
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
        auto at = [](int v, int64_t d) { return ClampToInt32(int64_t(v) + d); };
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

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
