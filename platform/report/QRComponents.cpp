/*
 * Sizes and draws the band report's components and converts their fonts and frames into Qt terms.
 * Each Paint asks PrintRect for its rectangle relative to the band, shifts it to the band's
 * corner, paints background and frame, then clips to that rectangle and draws. Fonts become QFonts
 * without hinting so glyph widths match on every device. A memo's height comes from counting the
 * font lines its text needs, and the same count drives both NeededBottom and the drawing, so the
 * band and the text agree.
 */
#include "platform/report/QRComponents.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// raLeft and any value outside the enum both fall to left alignment.
Qt::Alignment HorizontalFlags(TReportAlignment a) {
    switch (a) {
    case raRight: return Qt::AlignRight;
    case raCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// A line of text is as high as the font's line.
double FontLineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

double TextWidth(const QFont& font, const QString& text) {
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

} // namespace

// ---- frame and font ------------------------------------------------------------------------------

void TReportFrame::Paint(QPainter& painter, const QRectF& r) const {
    // With no side on, the painter's state is left untouched.
    if (!Any()) return;
    painter.save();
    QPen pen(Color);
    pen.setWidthF(1.0);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // Lines lie inside the rectangle: half a pixel in from each edge.
    const double l = r.left() + 0.5, t = r.top() + 0.5, rr = r.right() - 0.5, b = r.bottom() - 0.5;
    // Top and bottom lines run the full width, left and right the full height, so corners overlap.
    if (Top) painter.drawLine(QPointF(r.left(), t), QPointF(r.right(), t));
    if (Bottom) painter.drawLine(QPointF(r.left(), b), QPointF(r.right(), b));
    if (Left) painter.drawLine(QPointF(l, r.top()), QPointF(l, r.bottom()));
    if (Right) painter.drawLine(QPointF(rr, r.top()), QPointF(rr, r.bottom()));
    painter.restore();
}

// Points are pixels times 72/96: 12 pixels give 9 points, and SetSize(9) gives 12 pixels back,
// never below 1 pixel.
int TReportFont::GetSize() const { return int(std::lround(PixelHeight * 72.0 / 96.0)); }

void TReportFont::SetSize(int points) { PixelHeight = std::max(1, int(std::lround(points * 96.0 / 72.0))); }

QFont TReportFont::ToQFont() const {
    QFont font(Name);
    font.setPixelSize(std::max(1, PixelHeight));
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    font.setStrikeOut(StrikeOut);
    // The same glyph widths on the screen, in pictures and on paper: pages lay out alike everywhere.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// ---- components ----------------------------------------------------------------------------------

TReportComponent::~TReportComponent() = default;

QRectF TReportComponent::PrintRect(double) const { return QRectF(Left, Top, Width, Height); }

void TReportComponent::PaintBox(QPainter& painter, const QRectF& r) const {
    if (!Transparent) painter.fillRect(r, Color);
    Frame.Paint(painter, r);
}

// AlignToBand wins over AutoSize for the width: the band's full width from 0. Example of AutoSize:
// right-aligned, Left 10, Width 65, text 40 wide gives left 35, keeping the right edge at 75.
QRectF TQRLabel::PrintRect(double bandWidth) const {
    const QFont font = Font.ToQFont();
    const double height = AutoSize ? FontLineHeight(font) : Height;
    if (AlignToBand) return QRectF(0, Top, bandWidth, height);
    if (!AutoSize) return QRectF(Left, Top, Width, Height);
    const double width = TextWidth(font, Caption);
    double left = Left;
    if (Alignment == raRight) left = Left + Width - width;
    if (Alignment == raCenter) left = Left + (Width - width) / 2.0;
    return QRectF(left, Top, width, height);
}

void TQRLabel::Paint(QPainter& painter, const QRectF& band) const {
    const QRectF r = PrintRect(band.width()).translated(band.topLeft());
    // Without a caption no clip or font is set up.
    if (Caption.isEmpty()) {
        PaintBox(painter, r); // no text to place: only the box shows
        return;
    }
    painter.save();
    PaintBox(painter, r);
    // The clip keeps a caption longer than its rectangle from spilling onto neighbours.
    painter.setClipRect(r, Qt::IntersectClip);
    painter.setFont(Font.ToQFont());
    painter.setPen(Font.Color);
    painter.drawText(r, int(HorizontalFlags(Alignment) | Qt::AlignTop | Qt::TextSingleLine), Caption);
    painter.restore();
}

double TQRMemo::LineHeight() const { return FontLineHeight(Font.ToQFont()); }

int TQRMemo::WrappedLineCount(double width) const {
    // Without word wrap, or with no width to wrap in, each entry of Lines counts as one line.
    if (!WordWrap || width <= 0) return int(Lines.size());
    const QFontMetricsF metrics(Font.ToQFont());
    const double line = LineHeight();
    int count = 0;
    for (const QString& text : Lines) {
        const QRectF used = metrics.boundingRect(QRectF(0, 0, width, 1e6), int(Qt::TextWordWrap), text);
        // The wrapped height is turned into whole lines, at least one each: a height of 43.8 with
        // a 15-pixel line rounds to 3.
        count += std::max(1, int(std::lround(used.height() / std::max(1.0, line))));
    }
    return count;
}

double TQRMemo::PrintWidth(double bandWidth) const {
    if (!AutoSize) return Width;
    const QFont font = Font.ToQFont();
    double width = 0;
    for (const QString& text : Lines) width = std::max(width, TextWidth(font, text));
    // A line longer than the room to the band's edge breaks there (and is cut there without
    // word wrap), rather than running off the band.
    return std::min(width, std::max(1.0, bandWidth - Left));
}

QRectF TQRMemo::PrintRect(double bandWidth) const {
    if (!AutoSize) return QRectF(Left, Top, Width, Height);
    return QRectF(Left, Top, PrintWidth(bandWidth), TextHeight(bandWidth));
}

// Without AutoSize, PrintWidth is simply Width, so the count uses the memo's own width.
double TQRMemo::TextHeight(double bandWidth) const { return WrappedLineCount(PrintWidth(bandWidth)) * LineHeight(); }

double TQRMemo::NeededBottom(double bandWidth) const {
    // Zero makes no demand on the band's height.
    if (!AutoStretch) return 0.0;
    return Top + std::max<double>(Height, TextHeight(bandWidth));
}

void TQRMemo::Paint(QPainter& painter, const QRectF& band) const {
    QRectF r = PrintRect(band.width()).translated(band.topLeft());
    // Stretching grows the rectangle even when AutoSize is off, so the lines whose height
    // NeededBottom reserved are drawn, not clipped.
    if (AutoStretch) r.setHeight(std::max(r.height(), TextHeight(band.width())));
    painter.save();
    PaintBox(painter, r);
    painter.setClipRect(r, Qt::IntersectClip);
    const QFont font = Font.ToQFont();
    painter.setFont(font);
    painter.setPen(Font.Color);
    const QFontMetricsF metrics(font);
    const double line = LineHeight();
    const int flags = int(HorizontalFlags(Alignment) | Qt::AlignTop) | (WordWrap ? int(Qt::TextWordWrap) : 0);
    double y = r.top();
    for (const QString& text : Lines) {
        // Lines that would start below the rectangle are skipped; a partly fitting line is cut by
        // the clip.
        if (y >= r.bottom()) break;
        double height = line;
        if (WordWrap) {
            const QRectF used = metrics.boundingRect(QRectF(0, 0, r.width(), 1e6), flags, text);
            // The same rounding as WrappedLineCount, so drawn lines take exactly the measured
            // height.
            height = std::max(1, int(std::lround(used.height() / std::max(1.0, line)))) * line;
        }
        painter.drawText(QRectF(r.left(), y, r.width(), height), flags | (WordWrap ? 0 : int(Qt::TextSingleLine)),
                         text);
        y += height;
    }
    painter.restore();
}

void TQRImage::Paint(QPainter& painter, const QRectF& band) const {
    const QRectF r = PrintRect(band.width()).translated(band.topLeft());
    painter.save();
    // Background first, then the picture, then the frame over both.
    if (!Transparent) painter.fillRect(r, Color);
    if (!Picture.isNull()) {
        // Scaling picks nearest pixels, keeping scaled pictures sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(r, Picture);
    }
    Frame.Paint(painter, r);
    painter.restore();
}
