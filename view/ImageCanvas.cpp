/*
 * Rasterises a TCanvas onto a Format_RGB32 QImage, writing pixels directly through bits and stride
 * for lines, rectangles, focus rectangles, single pixels and bitmap copies, and through a lazily
 * opened QPainter for ellipses, text and scaled copies. The painter stays open across
 * painter-based calls; Image, SetSize, Clear, DoGetPixel, DoDraw and DoCopyRect end it before
 * touching the pixels as a whole. Thin lines use a clipped Bresenham stepper with optional dash
 * patterns; wide lines become per-row spans that are merged, so XOR drawing touches each pixel
 * once. Drawing operations that reach their end call Changed, which calls OnChanged.
 */
#include "view/ImageCanvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {

// Format_RGB32 pixels are 0xFFRRGGBB; copy writes this alpha byte, while the XOR modes get colours
// masked with kRgbMask so the alpha byte is never flipped.
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kRgbMask = 0x00FFFFFFu;

// Both XOR modes undo themselves when applied twice with the same colour; a NOT-XOR with white
// (rgb 0x00FFFFFF) flips nothing and leaves the pixel unchanged.
inline void Apply(uint32_t& p, uint32_t rgb, TPenMode mode) {
    switch (mode) {
    case pmCopy: p = kOpaque | rgb; break;
    case pmXor: p ^= rgb; break;
    case pmNotXor: p ^= ~rgb & kRgbMask; break;
    }
}

// The on/off runs of the dashed and dotted one-pixel pens, starting with "on".
struct TDashPattern {
    // Run lengths alternate on, off, on...; period is their sum, so the walk below ends within one
    // pass over the runs.
    const int* runs = nullptr;
    int count = 0;
    int period = 0;
    // k is the step index from the line's start; an empty pattern means solid. Example with dash
    // {18, 6}: k = 20 leaves at = 2 in the second run, so the pixel is off.
    bool On(int64_t k) const {
        if (!count) return true;
        int64_t at = k % period;
        for (int i = 0;; i = (i + 1) % count) {
            if (at < runs[i]) return (i & 1) == 0;
            at -= runs[i];
        }
    }
};

// Every period equals the sum of its runs; psSolid and any other style yield the empty pattern,
// which draws solid.
TDashPattern PatternOf(TPenStyle style) {
    static const int dash[] = {18, 6};
    static const int dot[] = {3, 3};
    static const int dashDot[] = {9, 6, 3, 6};
    static const int dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case psDash: return {dash, 2, 24};
    case psDot: return {dot, 2, 6};
    case psDashDot: return {dashDot, 4, 24};
    case psDashDotDot: return {dashDotDot, 6, 24};
    default: return {};
    }
}

// Used only for painter-drawn ellipses; modes other than the two XORs replace the destination.
QPainter::CompositionMode CompositionOf(TPenMode mode) {
    switch (mode) {
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_Source;
    }
}

} // namespace

// The fill colour takes its default from the header, so a new canvas starts white.
TImageCanvas::TImageCanvas(int width, int height) { SetSize(width, height); }

TImageCanvas::~TImageCanvas() { EndPainter(); }

// System colours are read from the palette only when a QGuiApplication exists; otherwise, and for
// system colours not listed, ColorToRGB converts them. Example: TColor 0x000000FF gives R = 255,
// so qRgb returns 0xFFFF0000.
QRgb TImageCanvas::ToQRgb(TColor color) {
    if ((color & clSystemColor) && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QPalette pal = QGuiApplication::palette();
        switch (color) {
        case clBtnFace: return pal.color(QPalette::Button).rgb();
        case clWindow: return pal.color(QPalette::Base).rgb();
        case clWindowText: return pal.color(QPalette::Text).rgb();
        case clBtnText: return pal.color(QPalette::ButtonText).rgb();
        case clHighlight: return pal.color(QPalette::Highlight).rgb();
        case clHighlightText: return pal.color(QPalette::HighlightedText).rgb();
        default: break;
        }
    }
    TColor c = ColorToRGB(color);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The alpha byte is dropped, so the result is a plain 0x00BBGGRR colour.
TColor TImageCanvas::FromQRgb(QRgb rgb) { return RGB(uint8_t(qRed(rgb)), uint8_t(qGreen(rgb)), uint8_t(qBlue(rgb))); }

// The painter is ended first because it is bound to the image being replaced. Negative sizes clamp
// to 0, but the QImage is at least 1 x 1 so bits is never null; width and height stay 0, so every
// bounds check then rejects all pixels.
void TImageCanvas::SetSize(int w, int h, TColor fill) {
    EndPainter();
    width = std::max(0, w);
    height = std::max(0, h);
    image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(ToQRgb(fill));
    bits = reinterpret_cast<uint32_t*>(image.bits());
    stride = int(image.bytesPerLine() / 4);
    Changed();
}

void TImageCanvas::Clear(TColor color) {
    EndPainter();
    image.fill(ToQRgb(color));
    Changed();
}

// Ending the painter flushes any QPainter drawing into the image before callers read it.
const QImage& TImageCanvas::Image() {
    EndPainter();
    return image;
}

QPainter& TImageCanvas::Painter() {
    // Kept open between calls: QPainter writes straight into the image's pixels, which the
    // rasterising below also uses.
    if (!painter) painter = std::make_unique<QPainter>(&image);
    return *painter;
}

void TImageCanvas::EndPainter() {
    if (painter) {
        painter->end();
        painter.reset();
    }
}

void TImageCanvas::Changed() {
    if (OnChanged) OnChanged();
}

// Bitmaps made here are TImageBitmap, the only kind DoDraw accepts.
std::unique_ptr<TBitmap> TImageCanvas::CreateBitmap() { return std::make_unique<TImageBitmap>(); }

// ---- rasterising -------------------------------------------------------------------------------

void TImageCanvas::Span(int y, int64_t x0, int64_t x1, uint32_t rgb, TPenMode mode) {
    // Columns are inclusive and arrive as int64 so unclipped ends of long lines cannot overflow.
    // Example: x0 = -5, x1 = 3 on a width of 10 fills columns 0..3.
    if (y < 0 || y >= height) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, width - 1);
    if (x0 > x1) return;
    uint32_t* row = bits + size_t(y) * size_t(stride);
    for (int64_t x = x0; x <= x1; ++x) Apply(row[x], rgb, mode);
}

// The pixels from `from` up to `to`, without `to`: Bresenham along the longer axis, rounding
// half steps away from the start; only the part inside the picture is visited.
void TImageCanvas::ThinLine(TPoint from, TPoint to, uint32_t rgb, TPenMode mode, TPenStyle style) {
    // Differences are computed in 64 bits because two extreme int coordinates can differ by more
    // than an int holds.
    int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
    int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // A zero-length line draws nothing, so a LineTo to the current point leaves the picture as it
    // was.
    if (adx == 0 && ady == 0) return;
    const TDashPattern pattern = PatternOf(style);
    // The end pixel is left out in both directions: (4,2) to (4,6) fills rows 2..5, and (4,6) to
    // (4,2) fills rows 3..6.
    if (dx == 0 && !pattern.count) { // a solid vertical line: the strokes of a dense trace
        if (from.x < 0 || from.x >= width) return;
        int64_t y0 = dy > 0 ? from.y : int64_t(to.y) + 1, y1 = dy > 0 ? int64_t(to.y) - 1 : from.y;
        y0 = std::max<int64_t>(y0, 0);
        y1 = std::min<int64_t>(y1, height - 1);
        uint32_t* p = bits + size_t(from.x);
        for (int64_t y = y0; y <= y1; ++y) Apply(p[size_t(y) * size_t(stride)], rgb, mode);
        return;
    }
    if (dy == 0 && !pattern.count) {
        int64_t x0 = dx > 0 ? from.x : int64_t(to.x) + 1, x1 = dx > 0 ? int64_t(to.x) - 1 : from.x;
        Span(from.y, x0, x1, rgb, mode);
        return;
    }
    // Exact diagonals count as x-major; the major axis advances one pixel per step.
    const bool xMajor = adx >= ady;
    const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    const int64_t majorStart = xMajor ? from.x : from.y, minorStart = xMajor ? from.y : from.x;
    const int majorDir = (xMajor ? dx : dy) < 0 ? -1 : 1, minorDir = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t majorLimit = xMajor ? width : height, minorLimit = xMajor ? height : width;

    // Steps k = 0 .. major - 1 whose major coordinate lies inside the picture.
    int64_t k0 = 0, k1 = major - 1;
    // For k to be drawable, majorStart + majorDir * k must lie in 0 .. majorLimit - 1. Example:
    // width 100, from.x = 120 heading left with major 50 gives k0 = 20 and k1 = 49.
    if (majorDir > 0) {
        k0 = std::max(k0, -majorStart);
        k1 = std::min(k1, majorLimit - 1 - majorStart);
    } else {
        k0 = std::max(k0, majorStart - (majorLimit - 1));
        k1 = std::min(k1, majorStart);
    }
    if (k0 > k1) return;
    // With no minor movement every pixel shares one minor coordinate, so if it is outside, nothing
    // can be drawn.
    if (minor == 0 && (minorStart < 0 || minorStart >= minorLimit)) return; // a straight line outside

    // Minor offset at step k: floor((2 k minor + major) / (2 major)), kept incrementally.
    const __int128 twoMajor = 2 * (__int128)major;
    __int128 num = 2 * (__int128)k0 * minor + major;
    int64_t offset = int64_t(num / twoMajor);
    int64_t rest = int64_t(num % twoMajor);
    const int64_t twoMinor = 2 * minor, twoMajor64 = 2 * major;

    // The dash phase follows k from this segment's start, so clipping does not shift the pattern,
    // but each call, and so each polyline segment, starts with "on".
    for (int64_t k = k0; k <= k1; ++k) {
        int64_t m = minorStart + minorDir * offset;
        // Pixels whose minor coordinate is outside are skipped, but stepping goes on because a
        // slanted line can enter the picture later.
        if (m >= 0 && m < minorLimit && pattern.On(k)) {
            int64_t M = majorStart + majorDir * k;
            int64_t x = xMajor ? M : m, y = xMajor ? m : M;
            Apply(bits[size_t(y) * size_t(stride) + size_t(x)], rgb, mode);
        }
        rest += twoMinor;
        if (rest >= twoMajor64) {
            rest -= twoMajor64;
            ++offset;
        }
    }
}

// Lines of a pen wider than one pixel: the pixels within half the pen width of a segment (round
// ends), each pixel once however many segments cover it. Even widths sample pixel corners.
void TImageCanvas::WideLines(const TPoint* points, int count, bool closed, int penWidth, uint32_t rgb, TPenMode mode) {
    // The tiny epsilon keeps pixels at exactly half the width despite rounding. Sampling at (x +
    // o, y + o): a width of 3 on a horizontal line at y = 5 covers rows 4..6, and a width of 2
    // covers rows 4 and 5.
    const double r = penWidth / 2.0 + 1e-7;
    const double o = penWidth % 2 == 0 ? 0.5 : 0.0;
    std::vector<TSpan> spans;
    auto segment = [&](TPoint p, TPoint q) {
        const double px = p.x, py = p.y, qx = q.x, qy = q.y;
        const double dx = qx - px, dy = qy - py, len2 = dx * dx + dy * dy, len = std::sqrt(len2);
        // Rows are widened by r (and o below) on each side and then clipped to the picture.
        int64_t y0 = int64_t(std::floor(std::min(py, qy) - r - o)), y1 = int64_t(std::ceil(std::max(py, qy) + r));
        y0 = std::max<int64_t>(y0, 0);
        y1 = std::min<int64_t>(y1, height - 1);
        for (int64_t y = y0; y <= y1; ++y) {
            const double yc = double(y) + o;
            double a = INFINITY, b = -INFINITY;
            // Each end is a disc of radius r; at this row it covers the chord ex - h .. ex + h.
            for (const TPoint& e : {p, q}) { // the round ends
                double d = yc - e.y;
                if (std::fabs(d) <= r) {
                    double h = std::sqrt(r * r - d * d);
                    a = std::min(a, e.x - h);
                    b = std::max(b, e.x + h);
                }
            }
            // The rounded segment is convex, so its cut through one row is a single interval, and
            // the minimum and maximum of body and caps cover it exactly.
            if (len > 0) { // the body: 0 <= along <= len2 and |across| <= r * len
                double lo = -INFINITY, hi = INFINITY;
                // Solves the linear inequality for x; a zero coefficient means the term does not
                // depend on x, so the whole row is either in or out, and out empties the interval.
                auto bound = [&](double coef, double c, double from, double to) {
                    // from <= coef * (x - px) + c <= to
                    if (coef == 0) {
                        if (c < from || c > to) lo = INFINITY;
                        return;
                    }
                    double u = (from - c) / coef + px, v = (to - c) / coef + px;
                    lo = std::max(lo, std::min(u, v));
                    hi = std::min(hi, std::max(u, v));
                };
                bound(dx, (yc - py) * dy, 0, len2);
                bound(-dy, (yc - py) * dx, -r * len, r * len);
                if (lo <= hi) {
                    a = std::min(a, lo);
                    b = std::max(b, hi);
                }
            }
            if (a > b) continue;
            // Pixel x is included when its sample point x + o lies in a .. b.
            double xs = std::ceil(a - o), xe = std::floor(b - o);
            if (xe < 0 || xs > width - 1 || xs > xe) continue;
            spans.push_back(TSpan{int(y), int(std::max(xs, 0.0)), int(std::min(xe, double(width - 1)))});
        }
    };
    // A single point draws a disc of the pen width; closed adds the edge from the last point back
    // to the first.
    if (count == 1) segment(points[0], points[0]);
    for (int i = 0; i + 1 < count; ++i) segment(points[i], points[i + 1]);
    if (closed && count > 2) segment(points[count - 1], points[0]);
    // Spans of all segments are applied together so pixels at the joints are touched once.
    ApplySpans(spans, rgb, mode);
}

// Spans are sorted by row and start, then overlapping or touching ones merge. Example on one row:
// [2,6], [5,9], [10,12] become [2,12].
void TImageCanvas::ApplySpans(std::vector<TSpan>& spans, uint32_t rgb, TPenMode mode) {
    std::sort(spans.begin(), spans.end(),
              [](const TSpan& a, const TSpan& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    for (size_t i = 0; i < spans.size();) {
        TSpan s = spans[i++];
        while (i < spans.size() && spans[i].y == s.y && spans[i].x0 <= s.x1 + 1) s.x1 = std::max(s.x1, spans[i++].x1);
        Span(s.y, s.x0, s.x1, rgb, mode);
    }
}

// ---- the operations ----------------------------------------------------------------------------

void TImageCanvas::DoLine(TPoint from, TPoint to) {
    if (Pen.Style == psClear) return;
    // The colour is masked so that XOR modes leave the alpha byte alone.
    uint32_t rgb = ToQRgb(Pen.Color) & kRgbMask;
    // Wide pens go through WideLines, which takes no style, so they draw solid; equal ends become
    // a single dot, while a thin line of equal ends draws nothing.
    if (Pen.Width > 1) {
        TPoint ends[2] = {from, to};
        WideLines(ends, from == to ? 1 : 2, false, Pen.Width, rgb, Pen.Mode);
    } else {
        ThinLine(from, to, rgb, Pen.Mode, Pen.Style);
    }
    Changed();
}

void TImageCanvas::DoPolyline(const TPoint* points, int count) {
    if (Pen.Style == psClear) return;
    uint32_t rgb = ToQRgb(Pen.Color) & kRgbMask;
    if (Pen.Width > 1) {
        WideLines(points, count, false, Pen.Width, rgb, Pen.Mode);
    } else {
        // Each segment leaves out its end pixel, so a shared vertex is drawn once, by the segment
        // starting there.
        for (int i = 0; i + 1 < count; ++i) ThinLine(points[i], points[i + 1], rgb, Pen.Mode, Pen.Style);
    }
    Changed();
}

void TImageCanvas::DoRectangle(const TRect& rect) {
    // Corners are normalised, so either corner order gives the same rectangle.
    TRect r{std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom), std::max(rect.Left, rect.Right),
            std::max(rect.Top, rect.Bottom)};
    if (r.Right == r.Left || r.Bottom == r.Top) return;
    const uint32_t penRgb = ToQRgb(Pen.Color) & kRgbMask, brushRgb = ToQRgb(Brush.Color) & kRgbMask;
    // right and bottom are the last column and row; Right and Bottom themselves are exclusive.
    const int64_t right = int64_t(r.Right) - 1, bottom = int64_t(r.Bottom) - 1;
    // The brush is applied with the pen's mode as well.
    auto fill = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb) { // inclusive
        for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min<int64_t>(y1, height - 1); ++y)
            Span(int(y), x0, x1, rgb, Pen.Mode);
    };
    if (Pen.Style == psClear) {
        // Without an outline the inside reaches one pixel less far to the right and bottom.
        if (Brush.Style != bsClear) fill(r.Left, r.Top, right - 1, bottom - 1, brushRgb);
    } else if (Pen.Width > 1) {
        // Example: a width of 3 covers up to Left + 1 around the left edge, and the brush starts
        // at Left + 2.
        const int64_t inset = Pen.Width / 2 + 1;
        if (Brush.Style != bsClear) fill(r.Left + inset, r.Top + inset, right - inset, bottom - inset, brushRgb);
        TPoint corners[4] = {{r.Left, r.Top}, {int(right), r.Top}, {int(right), int(bottom)}, {r.Left, int(bottom)}};
        WideLines(corners, 4, true, Pen.Width, penRgb, Pen.Mode);
    } else if (right == r.Left || bottom == r.Top) {
        fill(r.Left, r.Top, right, bottom, penRgb); // one pixel wide or high: all outline
    } else {
        if (Brush.Style != bsClear) fill(r.Left + 1, r.Top + 1, right - 1, bottom - 1, brushRgb);
        TPoint corners[5] = {
            {r.Left, r.Top}, {int(right), r.Top}, {int(right), int(bottom)}, {r.Left, int(bottom)}, {r.Left, r.Top}};
        // Each side leaves out its end, which the next side starts with, so every corner is drawn
        // once; dash patterns restart on each side.
        for (int i = 0; i < 4; ++i) ThinLine(corners[i], corners[i + 1], penRgb, Pen.Mode, Pen.Style);
    }
    Changed();
}

void TImageCanvas::DoFillRect(const TRect& r) {
    // Right and Bottom are exclusive; the brush always copies, whatever the pen mode.
    if (Brush.Style == bsClear || r.Right <= r.Left || r.Bottom <= r.Top) return;
    uint32_t rgb = ToQRgb(Brush.Color) & kRgbMask;
    int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, height);
    for (int y = y0; y < y1; ++y) Span(y, r.Left, int64_t(r.Right) - 1, rgb, pmCopy);
    Changed();
}

void TImageCanvas::DoFocusRect(const TRect& r) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    // Every other pixel of the outline inverted, each outline pixel once.
    auto dot = [&](int64_t x, int64_t y) {
        if (x >= 0 && x < width && y >= 0 && y < height && ((x + y) & 1) == 0)
            bits[size_t(y) * size_t(stride) + size_t(x)] ^= kRgbMask;
    };
    const int64_t right = int64_t(r.Right) - 1, bottom = int64_t(r.Bottom) - 1;
    const int64_t x0 = std::max<int64_t>(r.Left, 0), x1 = std::min<int64_t>(right, width - 1);
    // Top and bottom rows take the whole width; the side loop below leaves those rows out, so no
    // corner is inverted twice and drawing the same focus rectangle again restores the picture.
    for (int64_t x = x0; x <= x1; ++x) {
        dot(x, r.Top);
        if (bottom > r.Top) dot(x, bottom);
    }
    const int64_t y0 = std::max<int64_t>(int64_t(r.Top) + 1, 0), y1 = std::min<int64_t>(bottom - 1, height - 1);
    for (int64_t y = y0; y <= y1; ++y) {
        dot(r.Left, y);
        if (right > r.Left) dot(right, y);
    }
    Changed();
}

void TImageCanvas::DoEllipse(const TRect& r) {
    QPainter& p = Painter();
    // A pen width of 0 is Qt's cosmetic one-pixel pen; the rectangle passed is one pixel narrower
    // and lower than r.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(CompositionOf(Pen.Mode));
    if (Pen.Style == psClear)
        p.setPen(Qt::NoPen);
    else
        p.setPen(QPen(QColor(ToQRgb(Pen.Color)), Pen.Width > 1 ? Pen.Width : 0));
    if (Brush.Style == bsClear)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(QColor(ToQRgb(Brush.Color)));
    int x1 = std::min(r.Left, r.Right), x2 = std::max(r.Left, r.Right);
    int y1 = std::min(r.Top, r.Bottom), y2 = std::max(r.Top, r.Bottom);
    if (x2 - x1 >= 1 && y2 - y1 >= 1) p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    Changed();
}

TColor TImageCanvas::DoGetPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return clInvalid;
    // Pending painter drawing must reach the pixels before one is read.
    EndPainter();
    return FromQRgb(bits[size_t(y) * size_t(stride) + size_t(x)]);
}

void TImageCanvas::DoSetPixel(int x, int y, TColor color) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    bits[size_t(y) * size_t(stride) + size_t(x)] = kOpaque | (ToQRgb(color) & kRgbMask);
    Changed();
}

const QFont& TImageCanvas::CurrentFont() {
    // The QFont is rebuilt only when the whole TFont differs from the cached key.
    if (fontKey && *fontKey == Font) return font;
    QFont f(QString::fromStdString(Font.Name));
    int pixels = Font.Height < 0 ? -Font.Height : Font.Height;
    if (pixels == 0) pixels = 11;
    f.setPixelSize(pixels);
    // Example: height 10 with a metric line height of 12 gives round(10 * 10 / 12) = 8 pixels.
    if (Font.Height > 0) {
        // A positive height is the whole line: scale the characters so that the line fits.
        int line = QFontMetrics(f).height();
        if (line > 0) f.setPixelSize(std::max(1, int(std::lround(double(pixels) * pixels / line))));
    }
    f.setBold(Font.Style & fsBold);
    f.setItalic(Font.Style & fsItalic);
    f.setUnderline(Font.Style & fsUnderline);
    f.setStrikeOut(Font.Style & fsStrikeOut);
    if (Font.Quality == fqNonAntialiased) f.setStyleStrategy(QFont::NoAntialias);
    font = f;
    fontKey = Font;
    return font;
}

void TImageCanvas::DoTextOut(int x, int y, std::string_view text, const TRect* clip) {
    if (text.empty()) return;
    QPainter& p = Painter();
    const QFont& f = CurrentFont();
    p.setFont(f);
    // Text blends onto the image whatever the pen mode; y is the top of the text, so the baseline
    // lies one ascent lower.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::TextAntialiasing, Font.Quality != fqNonAntialiased);
    p.setPen(QColor(ToQRgb(Font.Color)));
    if (clip) p.setClipRect(QRect(clip->Left, clip->Top, clip->Width(), clip->Height()));
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (Font.Orientation % 3600 == 0) {
        p.drawText(QPoint(x, y + QFontMetrics(f).ascent()), s);
    } else {
        // Turned about (x, y): the painter turns clockwise for positive angles.
        p.save();
        p.translate(x, y);
        // Orientation is in tenths of a degree; 900 turns by -90 so the text runs upward.
        p.rotate(-Font.Orientation / 10.0);
        p.drawText(QPoint(0, QFontMetrics(f).ascent()), s);
        p.restore();
    }
    // The clip is set only for this call and switched off again so later painter drawing is not
    // clipped.
    if (clip) p.setClipping(false);
    Changed();
}

TSize TImageCanvas::DoTextExtent(std::string_view text) {
    QFontMetrics fm(CurrentFont());
    // The width is the advance of the text and the height is the font's line height.
    return TSize{fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))), fm.height()};
}

// Rows and columns are clipped to both the source image and this picture, keeping each pixel's
// offset from sourceRect's corner; cmSrcInvert XORs the RGB, any other mode copies opaque. Callers
// end the painter and call Changed.
void TImageCanvas::Blit(int x, int y, const QImage& source, const TRect& sourceRect, TCopyMode mode) {
    for (int sy = std::max(sourceRect.Top, 0); sy < std::min(sourceRect.Bottom, source.height()); ++sy) {
        int64_t dy = int64_t(y) + (sy - sourceRect.Top);
        if (dy < 0 || dy >= height) continue;
        const uint32_t* src = reinterpret_cast<const uint32_t*>(source.constScanLine(sy));
        uint32_t* dst = bits + size_t(dy) * size_t(stride);
        for (int sx = std::max(sourceRect.Left, 0); sx < std::min(sourceRect.Right, source.width()); ++sx) {
            int64_t dx = int64_t(x) + (sx - sourceRect.Left);
            if (dx < 0 || dx >= width) continue;
            if (mode == cmSrcInvert)
                dst[dx] ^= src[sx] & kRgbMask;
            else
                dst[dx] = kOpaque | src[sx];
        }
    }
}

void TImageCanvas::DoDraw(int x, int y, TBitmap& bitmap) {
    auto* b = dynamic_cast<TImageBitmap*>(&bitmap);
    // Bitmaps not made by a TImageCanvas are ignored.
    if (!b) return;
    TImageCanvas& source = b->ImageCanvas();
    EndPainter();
    Blit(x, y, source.Image(), TRect{0, 0, source.Width(), source.Height()}, CopyMode);
    Changed();
}

void TImageCanvas::DoCopyRect(const TRect& dest, TCanvas& sourceCanvas, const TRect& sourceRect) {
    auto* source = dynamic_cast<TImageCanvas*>(&sourceCanvas);
    if (!source) return;
    EndPainter();
    // A copy, so that a canvas can copy onto itself.
    QImage src = source->Image().copy(0, 0, source->Width(), source->Height());
    // Equal sizes are copied pixel by pixel; otherwise QPainter scales the source into dest.
    if (dest.Width() == sourceRect.Width() && dest.Height() == sourceRect.Height()) {
        Blit(dest.Left, dest.Top, src, sourceRect, CopyMode);
    } else {
        QPainter& p = Painter();
        p.setCompositionMode(CopyMode == cmSrcInvert ? QPainter::RasterOp_SourceXorDestination
                                                     : QPainter::CompositionMode_Source);
        p.drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), src,
                    QRect(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height()));
    }
    Changed();
}
