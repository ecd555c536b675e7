// The canvas of the screen: a persistent 32-bit RGB QImage. One-pixel lines, wide lines, dots,
// rectangles, focus rectangles, pixels and bitmap copies are rasterised here, so that copy, XOR
// and NOT-XOR touch every pixel exactly once per call (a second XOR drawing restores the
// picture); ellipses and text go through QPainter on the same image.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>

#include "view/Canvas.h"

class QPainter;

class TImageCanvas : public TCanvas {
public:
    explicit TImageCanvas(int width = 0, int height = 0);
    ~TImageCanvas() override;

    // A new picture of this size filled with fill (0 x 0 allowed).
    void SetSize(int width, int height, TColor fill = clWhite);
    int Width() const { return width; }
    int Height() const { return height; }
    // The whole picture in one colour.
    void Clear(TColor color);
    // The picture, with every drawing so far in it.
    const QImage& Image();
    // Called after each drawing operation (the widget schedules a repaint of the screen).
    std::function<void()> OnChanged;

    std::unique_ptr<TBitmap> CreateBitmap() override;
    TRect ClipRect() const override { return TRect{0, 0, width, height}; }

    // TColor 0x00BBGGRR <-> QRgb 0xFFRRGGBB; system colours come from the application palette.
    static QRgb ToQRgb(TColor color);
    static TColor FromQRgb(QRgb rgb);

protected:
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
    struct TSpan {
        int y, x0, x1; // inclusive columns
    };

    QPainter& Painter();
    void EndPainter();
    void Changed();
    const QFont& CurrentFont();
    void Span(int y, int64_t x0, int64_t x1, uint32_t rgb, TPenMode mode);
    void ThinLine(TPoint from, TPoint to, uint32_t rgb, TPenMode mode, TPenStyle style);
    void WideLines(const TPoint* points, int count, bool closed, int penWidth, uint32_t rgb, TPenMode mode);
    void ApplySpans(std::vector<TSpan>& spans, uint32_t rgb, TPenMode mode);
    void Blit(int x, int y, const QImage& source, const TRect& sourceRect, TCopyMode mode);

    QImage image;
    uint32_t* bits = nullptr;
    int stride = 0; // pixels per row
    int width = 0;
    int height = 0;
    std::unique_ptr<QPainter> painter;
    std::optional<TFont> fontKey;
    QFont font;
};

// A bitmap drawn by TImageCanvas: a second image canvas.
class TImageBitmap : public TBitmap {
public:
    void SetSize(int width, int height) override { canvas.SetSize(width, height, clWhite); }
    int Width() const override { return canvas.Width(); }
    int Height() const override { return canvas.Height(); }
    TCanvas* Canvas() override { return &canvas; }
    TImageCanvas& ImageCanvas() { return canvas; }

private:
    TImageCanvas canvas;
};
