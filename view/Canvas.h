// The drawing surface of the trace view components: a canvas with the classic model of pens,
// brushes and fonts. Colours are TColor values 0x00BBGGRR; pens draw in copy, XOR or NOT-XOR
// mode, so a mark drawn twice with an XOR pen leaves no trace. Lines drawn with MoveTo/LineTo
// leave out their end pixel. Implementations: TImageCanvas (a persistent QImage) and
// TRecordingCanvas (records the calls, for tests).
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Color.h"
#include "model/Saturate.h"

// ---- conversions that saturate -----------------------------------------------------------------

// Truncation toward zero into a 32-bit integer: values beyond the range give its ends, NaN gives 0.
inline int32_t TruncToInt32(long double v) { return SaturateCast<int32_t>(v); }
inline int32_t ClampToInt32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// ---- geometry ----------------------------------------------------------------------------------

struct TPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const TSize&) const = default;
};

// A rectangle whose right column and bottom row lie outside it.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }

// ---- pens, brushes, fonts ----------------------------------------------------------------------

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// Copy the pen colour; XOR it with what lies beneath; NOT of that XOR.
enum TPenMode { pmCopy, pmXor, pmNotXor };
enum TBrushStyle { bsSolid, bsClear };
enum TCopyMode { cmSrcCopy, cmSrcInvert };

// Width 0 and 1 draw one pixel wide; wider pens have round ends.
struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
    bool operator==(const TPen&) const = default;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    bool operator==(const TBrush&) const = default;
};

enum TFontStyle : uint32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum TFontQuality { fqDefault, fqNonAntialiased };

// Height > 0 is the height of a text line in pixels, Height < 0 the height of the characters.
struct TFont {
    std::string Name = "Tahoma";
    int Height = -11;
    TColor Color = clWindowText;
    uint32_t Style = 0; // TFontStyle bits
    TFontQuality Quality = fqDefault;
    // Angle of the text's baseline in tenths of a degree, counter-clockwise: 900 runs the text
    // upwards. A turned text turns about its reference point (x, y) of TextOut and TextRect;
    // TextExtent measures it along its baseline.
    int Orientation = 0;

    // Size in points at 96 pixels per inch.
    int GetSize() const;
    void SetSize(int points);
    bool operator==(const TFont&) const = default;
};

// ---- bitmaps and the canvas --------------------------------------------------------------------

class TCanvas;

// An off-screen picture with a canvas of its own, made by the canvas it is drawn on.
class TBitmap {
public:
    virtual ~TBitmap();
    virtual void SetSize(int width, int height) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual TCanvas* Canvas() = 0;
};

class TCanvas {
public:
    TPen Pen;
    TBrush Brush;
    TFont Font;
    TCopyMode CopyMode = cmSrcCopy;

    virtual ~TCanvas();

    TPoint PenPos() const { return penPos; }
    void MoveTo(int x, int y);
    // A line from the pen position to (x, y) without the pixel at (x, y); the pen moves there.
    void LineTo(int x, int y);
    // Lines through the points (two at least); the last point is left out and the pen position
    // does not change.
    void Polyline(const TPoint* points, int count);
    void Polyline(const std::vector<TPoint>& points) { Polyline(points.data(), int(points.size())); }
    // Outline with the pen, inside with the brush; the right column and bottom row are outside.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    // The rectangle in the brush colour, whatever the pen mode.
    void FillRect(const TRect& r);
    // A dotted rectangle that inverts what lies beneath; drawing it again removes it.
    void DrawFocusRect(const TRect& r);
    // The ellipse inside the bounding rectangle, outlined with the pen and filled with the brush.
    void Ellipse(int x1, int y1, int x2, int y2);
    TColor GetPixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    // Text in the font's colour with its top-left corner at (x, y), on the brush colour unless
    // the brush is clear (the background of text turned by other than a multiple of 90 degrees
    // is left as it is). Text is UTF-8.
    void TextOut(int x, int y, std::string_view text);
    // The same, clipped to r; r is filled with the brush first unless the brush is clear.
    void TextRect(const TRect& r, int x, int y, std::string_view text);
    TSize TextExtent(std::string_view text);
    int TextWidth(std::string_view text) { return TextExtent(text).cx; }
    int TextHeight(std::string_view text) { return TextExtent(text).cy; }

    // An empty bitmap that this canvas can draw.
    virtual std::unique_ptr<TBitmap> CreateBitmap() = 0;
    // The bitmap at (x, y), combined by CopyMode (source copy or source XOR destination).
    void Draw(int x, int y, TBitmap& bitmap);
    // sourceRect of source into dest (stretched when the sizes differ), combined by CopyMode.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    // The area drawing can reach.
    virtual TRect ClipRect() const = 0;

protected:
    virtual void DoMoveTo(TPoint) {}
    virtual void DoLine(TPoint from, TPoint to) = 0;
    virtual void DoPolyline(const TPoint* points, int count) = 0;
    virtual void DoRectangle(const TRect& r) = 0;
    virtual void DoFillRect(const TRect& r) = 0;
    virtual void DoFocusRect(const TRect& r) = 0;
    virtual void DoEllipse(const TRect& r) = 0;
    virtual TColor DoGetPixel(int x, int y) = 0;
    virtual void DoSetPixel(int x, int y, TColor color) = 0;
    // Text without background (the caller filled it), clipped to clip when it is given.
    virtual void DoTextOut(int x, int y, std::string_view text, const TRect* clip) = 0;
    virtual TSize DoTextExtent(std::string_view text) = 0;
    virtual void DoDraw(int x, int y, TBitmap& bitmap) = 0;
    virtual void DoCopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) = 0;

private:
    TPoint penPos;
};
