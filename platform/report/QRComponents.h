// The printable components of a band report: text labels, memos of several lines and pictures.
// Each is owned by its report and placed on one band (its parent); positions and sizes are
// design pixels (96 per inch) from the band's top-left corner, scaled to the device when the
// page is drawn. A disabled component is not printed.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
class TReportBand;

enum TReportAlignment : int { raLeft = 0, raRight, raCenter };

// Lines drawn on the sides of a band or a component.
struct TReportFrame {
    bool Top = false;
    bool Bottom = false;
    bool Left = false;
    bool Right = false;
    QColor Color = Qt::black;
    void SetAll(bool on) { Top = Bottom = Left = Right = on; }
    bool Any() const { return Top || Bottom || Left || Right; }
    // The lines that are on, inside r (design pixels).
    void Paint(QPainter& painter, const QRectF& r) const;
};

// A font as the components keep it: its height in design pixels, styles, colour and the
// character set that settings name (kept only: the font's own glyphs hold every script).
struct TReportFont {
    QString Name = QStringLiteral("Courier New");
    int PixelHeight = 12;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    QColor Color = Qt::black;
    int Charset = 1;

    // Size in points at 96 pixels per inch, and back.
    int GetSize() const;
    void SetSize(int points);
    QFont ToQFont() const;
};

class TReportComponent {
public:
    virtual ~TReportComponent();
    // The component's class name as the walks over a report's components test it
    // ("TQRLabel", "TQRMemo", "TQRImage").
    virtual const char* ClassName() const = 0;
    // The rectangle it prints in (design pixels, relative to its band), for a band of that width.
    virtual QRectF PrintRect(double bandWidth) const;
    // The lowest edge its band (of that width) must reach for it to print whole: 0 for
    // components that are cut at the band's edge, the bottom of the last line for a memo that
    // stretches its band.
    virtual double NeededBottom(double) const { return 0.0; }
    // Draws it into the band whose rectangle is band (design pixels).
    virtual void Paint(QPainter& painter, const QRectF& band) const = 0;

    QString Name;
    int Tag = 0;
    TReportBand* Parent = nullptr;
    int Left = 0;
    int Top = 0;
    int Width = 65;
    int Height = 17;
    bool Enabled = true;
    QString Hint;
    TReportFont Font;
    QColor Color = Qt::white;
    bool Transparent = false;
    TReportFrame Frame;

protected:
    // Background (unless transparent) and frame around r.
    void PaintBox(QPainter& painter, const QRectF& r) const;
};

class TQRLabel : public TReportComponent {
public:
    const char* ClassName() const override { return "TQRLabel"; }
    QRectF PrintRect(double bandWidth) const override;
    void Paint(QPainter& painter, const QRectF& band) const override;

    QString Caption;
    TReportAlignment Alignment = raLeft;
    // The width follows the text (a right-aligned label keeps its right edge, a centred one its
    // centre) and the height the font's line.
    bool AutoSize = true;
    // Aligned within the whole width of the band rather than its own rectangle.
    bool AlignToBand = false;
};

class TQRMemo : public TReportComponent {
public:
    const char* ClassName() const override { return "TQRMemo"; }
    QRectF PrintRect(double bandWidth) const override;
    double NeededBottom(double bandWidth) const override;
    void Paint(QPainter& painter, const QRectF& band) const override;
    // The height of the lines as they print on a band of that width: one font line each, more
    // where word wrap breaks one.
    double TextHeight(double bandWidth) const;

    QStringList Lines;
    TReportAlignment Alignment = raLeft;
    bool WordWrap = true;
    // The width follows the longest line, up to the band's right edge (where word wrap breaks
    // the longer lines), and the height the lines.
    bool AutoSize = false;
    // The band grows so that every line prints.
    bool AutoStretch = false;

private:
    double LineHeight() const;
    int WrappedLineCount(double width) const;
    // The width it prints in on a band of that width.
    double PrintWidth(double bandWidth) const;
};

class TQRImage : public TReportComponent {
public:
    TQRImage() { Transparent = true; }
    const char* ClassName() const override { return "TQRImage"; }
    void Paint(QPainter& painter, const QRectF& band) const override;

    // The picture, held in memory; drawn stretched over the component's rectangle.
    QImage Picture;
};
