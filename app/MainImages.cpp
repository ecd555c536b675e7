/*
 * Draws every picture of the main window's image list with QPainter instead of loading files.
 * MainImagePixmap makes a transparent square pixmap and scales the painter so a 24-unit grid fills
 * it. It then hands the painter to Draw, which picks the picture in a switch over TMainImage and
 * builds it from TPicture's shape helpers. The helpers set pen and brush themselves before each
 * shape, so a raw QPainter call that follows a helper uses whatever pen and brush that helper
 * left. MainImageIcon gathers the same picture at three sizes into one icon.
 */
#include "app/MainImages.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Every picture is drawn on a 24 x 24 grid and scaled to the size asked for.
constexpr double kGrid = 24.0;

// The palette shared by the pictures; kInk outlines most shapes and kPaper fills pages, windows
// and tables.
const QColor kInk(40, 48, 64);
const QColor kPaper(252, 252, 246);
const QColor kBlue(31, 90, 170);
const QColor kGreen(36, 140, 60);
const QColor kRed(200, 40, 36);
const QColor kOrange(225, 130, 20);
const QColor kYellow(238, 196, 70);
const QColor kTeal(20, 128, 128);
const QColor kPurple(120, 60, 150);

// Shape helpers bound to one painter. Each helper sets its own pen and brush, and its coordinates
// are grid units because the painter is already scaled.
class TPicture {
public:
    explicit TPicture(QPainter& p) : p(p) {}

    // Round caps and joins keep short strokes from looking clipped at small sizes. w is in grid
    // units and scales with the picture: at 16 pixels a 1.5-unit pen is 1 pixel wide.
    void Pen(const QColor& c, double w = 1.5) {
        QPen pen(c, w);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
    }
    void NoBrush() { p.setBrush(Qt::NoBrush); }
    void Brush(const QColor& c) { p.setBrush(c); }

    // A sheet of paper with a folded corner.
    void Page(double x, double y, double w, double h) {
        Pen(kInk, 1.2);
        Brush(kPaper);
        QPainterPath path;
        path.moveTo(x, y);
        // The top right corner is cut 4 units in both directions, and the two lines drawn after
        // the path draw the fold inside that cut.
        path.lineTo(x + w - 4, y);
        path.lineTo(x + w, y + 4);
        path.lineTo(x + w, y + h);
        path.lineTo(x, y + h);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(x + w - 4, y), QPointF(x + w - 4, y + 4));
        p.drawLine(QPointF(x + w - 4, y + 4), QPointF(x + w, y + 4));
    }
    // A small falling trace with one reflection, inside a rectangle.
    void Trace(double x, double y, double w, double h, const QColor& c = kBlue) {
        Pen(c, 1.6);
        NoBrush();
        QPolygonF line;
        // Each point is a fraction of the rectangle, x from its left and y from its top. Because y
        // grows to 1.0, the line falls toward the lower right; the upward step at x 0.54, from y
        // 0.55 to 0.3, is the reflection.
        const double pts[][2] = {{0, 0.1},    {0.08, 0.1}, {0.12, 0.0},  {0.16, 0.35}, {0.5, 0.55},
                                 {0.54, 0.3}, {0.58, 0.7}, {0.85, 0.85}, {1.0, 1.0}};
        for (const auto& pt : pts) line << QPointF(x + pt[0] * w, y + pt[1] * h);
        p.drawPolyline(line);
    }
    // A rounded badge with a short text.
    void Badge(const QString& text, const QColor& back, const QColor& fore = Qt::white) {
        Pen(back.darker(130), 1.0);
        Brush(back);
        // The badge rectangle is fixed at (2, 3), 20 by 18 units, so a badge fills the picture and
        // must be drawn before any mark placed over it.
        p.drawRoundedRect(QRectF(2, 3, 20, 18), 4, 4);
        QFont f(QStringLiteral("Liberation Sans"));
        f.setBold(true);
        // Longer texts get smaller type so they fit the 20-unit width: "S" is 14 units, "TH" is
        // 11, and "LSA" or "ORL" is 8.
        f.setPixelSize(text.size() <= 1 ? 14 : text.size() == 2 ? 11 : 8);
        p.setFont(f);
        // This pen replaces the outline pen set above; the brush keeps the badge colour, but text
        // drawing does not use it.
        p.setPen(fore);
        p.drawText(QRectF(2, 3, 20, 18), Qt::AlignCenter, text);
    }
    void Circle(double cx, double cy, double r, const QColor& fill, const QColor& line) {
        Pen(line, 1.2);
        Brush(fill);
        p.drawEllipse(QPointF(cx, cy), r, r);
    }
    void Text(const QRectF& r, const QString& text, const QColor& c, int px, bool bold = true) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setBold(bold);
        f.setPixelSize(px);
        p.setFont(f);
        p.setPen(c);
        p.drawText(r, Qt::AlignCenter, text);
    }
    // A magnifier with its lens centred at (cx, cy).
    void Magnifier(double cx, double cy) {
        Pen(kInk, 2.2);
        // The handle starts about 7.1 units from the centre, just outside the 6.5-unit lens, and
        // runs 5 more units down-right. It is drawn first, so the lens outline lies over its round
        // cap.
        p.drawLine(QPointF(cx + 5, cy + 5), QPointF(cx + 10, cy + 10));
        Circle(cx, cy, 6.5, QColor(225, 238, 250), kInk);
    }
    // A double arrow across (x1, y1) - (x2, y2).
    void DoubleArrow(QPointF a, QPointF b, const QColor& c) {
        Pen(c, 1.6);
        p.drawLine(a, b);
        QLineF l(a, b);
        // For each end, back is a 3.2-unit line from that tip toward the other end, and its
        // 2.4-unit normal offsets the base on both sides to give the two barbs. For a=(19,3) and
        // b=(19,21), the base is (19, 6.2) and the barbs end at (21.4, 6.2) and (16.6, 6.2).
        for (const QPointF& tip : {a, b}) {
            QLineF back = tip == a ? QLineF(a, b) : QLineF(b, a);
            back.setLength(3.2);
            QLineF n = back.normalVector();
            n.setLength(2.4);
            QPointF base = back.p2();
            p.drawLine(tip, base + (n.p2() - n.p1()));
            p.drawLine(tip, base - (n.p2() - n.p1()));
        }
    }
    void Cross(double cx, double cy, double r, const QColor& c) {
        Pen(c, 2.2);
        p.drawLine(QPointF(cx - r, cy - r), QPointF(cx + r, cy + r));
        p.drawLine(QPointF(cx - r, cy + r), QPointF(cx + r, cy - r));
    }
    void Plus(double cx, double cy, double r, const QColor& c) {
        Pen(c, 2.2);
        p.drawLine(QPointF(cx - r, cy), QPointF(cx + r, cy));
        p.drawLine(QPointF(cx, cy - r), QPointF(cx, cy + r));
    }
    void Minus(double cx, double cy, double r, const QColor& c) {
        Pen(c, 2.2);
        p.drawLine(QPointF(cx - r, cy), QPointF(cx + r, cy));
    }
    void Floppy(double x, double y, const QColor& c) {
        Pen(c.darker(150), 1.2);
        Brush(c);
        p.drawRoundedRect(QRectF(x, y, 16, 16), 1.5, 1.5);
        Brush(Qt::white);
        p.drawRect(QRectF(x + 3, y + 1, 10, 6));
        Brush(c.darker(160));
        p.drawRect(QRectF(x + 4, y + 10, 8, 6));
    }
    void Printer(double x, double y) {
        Pen(kInk, 1.2);
        Brush(kPaper);
        // Drawn back to front: first the paper feeding in, then the body over its lower part, then
        // the printed sheet coming out of the front with one blue line of print.
        p.drawRect(QRectF(x + 4, y, 12, 7));
        Brush(QColor(170, 176, 190));
        p.drawRoundedRect(QRectF(x, y + 7, 20, 9), 2, 2);
        Brush(kPaper);
        p.drawRect(QRectF(x + 4, y + 12, 12, 7));
        Pen(kBlue, 1.0);
        p.drawLine(QPointF(x + 6, y + 15), QPointF(x + 14, y + 15));
    }
    void Window(double x, double y, double w, double h) {
        Pen(kInk, 1.1);
        Brush(kPaper);
        p.drawRect(QRectF(x, y, w, h));
        Brush(kBlue);
        p.drawRect(QRectF(x, y, w, 3));
    }
    void Clipboard(double x, double y) {
        Pen(kInk, 1.2);
        Brush(QColor(196, 150, 90));
        p.drawRoundedRect(QRectF(x, y + 1, 14, 18), 2, 2);
        Brush(QColor(200, 200, 200));
        p.drawRect(QRectF(x + 4, y, 6, 3));
    }
    void Play(double x, double y, double s, const QColor& c) {
        Pen(c.darker(140), 1.0);
        Brush(c);
        QPolygonF t;
        // A right-pointing triangle s wide and 2s/1.4 tall, with its left edge at x. For imRun (6,
        // 4, 12), the tip is at (18, about 12.6) and the base spans y 4 to about 21.1.
        t << QPointF(x, y) << QPointF(x + s, y + s / 1.4) << QPointF(x, y + 2 * s / 1.4);
        p.drawPolygon(t);
    }

    // The painter is held by reference, so a TPicture must not outlive the QPainter it was built
    // on; Draw reaches it directly for shapes no helper covers.
    QPainter& p;
};

// Paints one picture in grid units on a painter that is already scaled. Raw QPainter calls in a
// case come after the pen and brush they need are set, because the painter keeps whatever the
// previous helper left.
void Draw(TPicture& d, TMainImage image) {
    QPainter& p = d.p;
    switch (image) {
    case imOpen:
        d.Pen(QColor(150, 110, 20), 1.2);
        d.Brush(kYellow.darker(110));
        p.drawRect(QRectF(2, 5, 18, 14));
        d.Brush(kYellow);
        // The open flap is a parallelogram over the back of the folder; its top edge is shifted 3
        // units right of its bottom edge to look tilted.
        p.drawPolygon(QPolygonF({QPointF(5, 10), QPointF(23, 10), QPointF(20, 19), QPointF(2, 19)}));
        break;
    case imClose:
        d.Page(4, 2, 14, 19);
        d.Trace(6, 8, 10, 8);
        d.Cross(17, 17, 3.5, kRed);
        break;
    case imSave: d.Floppy(4, 4, kBlue); break;
    case imSaveAs:
        d.Floppy(2, 2, kBlue);
        d.Pen(kOrange, 2.4);
        p.drawLine(QPointF(13, 21), QPointF(21, 13));
        break;
    case imPrintSetup:
        d.Printer(2, 2);
        d.Circle(19, 19, 3.5, kYellow, kInk);
        break;
    case imPreview:
        d.Page(3, 2, 14, 19);
        d.Magnifier(14, 13);
        break;
    case imPrint: d.Printer(2, 3); break;
    case imExit:
        d.Pen(kInk, 1.4);
        d.Brush(QColor(180, 140, 100));
        p.drawRect(QRectF(4, 3, 10, 18));
        d.Pen(kRed, 2.2);
        p.drawLine(QPointF(11, 12), QPointF(21, 12));
        p.drawLine(QPointF(21, 12), QPointF(17, 8));
        p.drawLine(QPointF(21, 12), QPointF(17, 16));
        break;
    case imRun: d.Play(6, 4, 12, kGreen); break;
    case imFast:
        d.Play(2, 5, 10, kOrange);
        d.Play(11, 5, 10, kOrange);
        break;
    case imStop:
        d.Pen(kRed.darker(140), 1.0);
        d.Brush(kRed);
        p.drawRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
        break;
    case imSetup:
        d.Pen(kInk, 1.4);
        // Three slider rails 6 units apart, with each knob placed 5 units further right than the
        // one above it.
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(4, 6 + 6 * i), QPointF(20, 6 + 6 * i));
        d.Brush(kYellow);
        for (int i = 0; i < 3; ++i) p.drawRect(QRectF(6 + 5 * i, 4 + 6 * i, 4, 4));
        break;
    case imModeP: d.Badge(QStringLiteral("2P"), kBlue); break;
    case imModeD: d.Badge(QStringLiteral("LSA"), kTeal); break;
    case imModeS: d.Badge(QStringLiteral("S"), kGreen); break;
    case imModeR: d.Badge(QStringLiteral("R"), kRed); break;
    case imRefrIndex: d.Badge(QStringLiteral("n"), kPurple); break;
    case imInfo:
        d.Circle(12, 12, 9, kBlue, kBlue.darker(140));
        d.Text(QRectF(3, 3, 18, 18), QStringLiteral("i"), Qt::white, 14);
        break;
    case imInsert:
        d.Trace(2, 4, 20, 14);
        d.Pen(kRed, 1.2);
        p.drawLine(QPointF(12, 2), QPointF(12, 22));
        d.Plus(18, 17, 3.5, kGreen);
        break;
    case imDelMarks:
        d.Trace(2, 4, 20, 14);
        d.Pen(kRed, 1.2);
        p.drawLine(QPointF(12, 2), QPointF(12, 22));
        d.Cross(18, 17, 3, kRed);
        break;
    case imTable:
        d.Pen(kInk, 1.1);
        d.Brush(kPaper);
        p.drawRect(QRectF(3, 4, 18, 16));
        d.Brush(kBlue);
        p.drawRect(QRectF(3, 4, 18, 4));
        // Rows are split at y 12 and 16 below the 4-unit header, with one column line at x 9.
        for (int i = 1; i < 3; ++i) p.drawLine(QPointF(3, 8 + 4 * i), QPointF(21, 8 + 4 * i));
        p.drawLine(QPointF(9, 8), QPointF(9, 20));
        break;
    case imAuto: d.Badge(QStringLiteral("A"), kOrange); break;
    case imThresholds: d.Badge(QStringLiteral("TH"), kInk); break;
    case imBackscatter: d.Badge(QStringLiteral("BC"), kPurple); break;
    case imORL: d.Badge(QStringLiteral("ORL"), kTeal); break;
    case imDeadZone: d.Badge(QStringLiteral("DZ"), kInk); break;
    case imFilter:
        d.Pen(kInk, 1.2);
        d.Brush(QColor(120, 170, 220));
        p.drawPolygon(QPolygonF(
            {QPointF(3, 4), QPointF(21, 4), QPointF(14, 12), QPointF(14, 20), QPointF(10, 18), QPointF(10, 12)}));
        break;
    case imCopy:
        d.Page(2, 2, 13, 15);
        d.Page(8, 7, 13, 15);
        d.Trace(10, 12, 9, 7);
        break;
    case imPaste:
        d.Clipboard(2, 2);
        d.Page(10, 8, 12, 14);
        d.Trace(12, 12, 8, 7);
        break;
    case imDelete:
        d.Page(3, 2, 14, 19);
        d.Trace(5, 7, 10, 9);
        d.Cross(17, 17, 3.5, kRed);
        break;
    case imTemplateCopy:
        d.Badge(QStringLiteral("T"), kTeal);
        d.Plus(18, 18, 3, kGreen);
        break;
    case imTemplateApply:
        d.Badge(QStringLiteral("T"), kTeal);
        d.Pen(kOrange, 2.2);
        p.drawLine(QPointF(14, 19), QPointF(21, 19));
        p.drawLine(QPointF(21, 19), QPointF(18, 16));
        break;
    case imTemplateClear:
        d.Badge(QStringLiteral("T"), kTeal);
        d.Cross(18, 18, 3, kRed);
        break;
    case imShift:
        d.Trace(2, 8, 14, 10);
        d.DoubleArrow(QPointF(19, 3), QPointF(19, 21), kRed);
        break;
    case imQuickPaste:
        d.Clipboard(2, 2);
        d.Pen(kOrange.darker(120), 1.0);
        d.Brush(kYellow);
        p.drawPolygon(QPolygonF({QPointF(16, 6), QPointF(11, 15), QPointF(15, 15), QPointF(13, 22), QPointF(21, 11),
                                 QPointF(16, 11), QPointF(19, 6)}));
        break;
    case imClipboard:
        d.Pen(kInk, 1.2);
        d.Brush(QColor(90, 96, 110));
        p.drawRoundedRect(QRectF(2, 7, 20, 13), 2, 2);
        p.drawRect(QRectF(8, 4, 7, 3));
        d.Circle(12, 13.5, 4, QColor(150, 200, 240), kInk);
        break;
    case imZoomXIn:
    case imZoomXOut:
    case imZoomYIn:
    case imZoomYOut: {
        d.Magnifier(9, 9);
        // The four zoom pictures share the magnifier. Plus or minus inside it gives the direction,
        // and the red arrow gives the axis: horizontal along the bottom for X, vertical down the
        // right for Y.
        const bool in = image == imZoomXIn || image == imZoomYIn;
        if (in)
            d.Plus(9, 9, 3.2, kInk);
        else
            d.Minus(9, 9, 3.2, kInk);
        if (image == imZoomXIn || image == imZoomXOut)
            d.DoubleArrow(QPointF(13, 21), QPointF(23, 21), kRed);
        else
            d.DoubleArrow(QPointF(21, 12), QPointF(21, 23), kRed);
        break;
    }
    case imZoomXOff:
        d.DoubleArrow(QPointF(3, 12), QPointF(21, 12), kBlue);
        d.Pen(kInk, 1.6);
        p.drawLine(QPointF(2, 6), QPointF(2, 18));
        p.drawLine(QPointF(22, 6), QPointF(22, 18));
        break;
    case imZoomYOff:
        d.DoubleArrow(QPointF(12, 3), QPointF(12, 21), kBlue);
        d.Pen(kInk, 1.6);
        p.drawLine(QPointF(6, 2), QPointF(18, 2));
        p.drawLine(QPointF(6, 22), QPointF(18, 22));
        break;
    case imZoomOff:
        d.Magnifier(9, 9);
        d.Text(QRectF(3, 3, 12, 12), QStringLiteral("1"), kInk, 9);
        break;
    case imPort:
        d.Pen(kInk, 1.2);
        d.Brush(QColor(160, 166, 180));
        p.drawRoundedRect(QRectF(3, 8, 12, 9), 2, 2);
        d.Pen(kInk, 1.6);
        p.drawLine(QPointF(15, 10), QPointF(21, 10));
        p.drawLine(QPointF(15, 15), QPointF(21, 15));
        p.drawLine(QPointF(3, 12.5), QPointF(1, 12.5));
        break;
    case imColors:
        d.Circle(8, 9, 5, kRed, kInk);
        d.Circle(16, 9, 5, kGreen, kInk);
        d.Circle(12, 16, 5, kBlue, kInk);
        break;
    case imPreferences:
        d.Pen(kInk, 1.1);
        d.Brush(kPaper);
        p.drawRect(QRectF(3, 3, 18, 18));
        for (int i = 0; i < 3; ++i) {
            d.Brush(Qt::white);
            p.drawRect(QRectF(5, 5.5 + 5 * i, 3.5, 3.5));
            d.Pen(kInk, 1.1);
            p.drawLine(QPointF(10.5, 7 + 5 * i), QPointF(19, 7 + 5 * i));
        }
        d.Pen(kGreen, 1.6);
        p.drawLine(QPointF(5.5, 7), QPointF(6.8, 8.5));
        p.drawLine(QPointF(6.8, 8.5), QPointF(9, 4.8));
        break;
    case imCascade:
        d.Window(2, 2, 13, 11);
        d.Window(6, 6, 13, 11);
        d.Window(10, 10, 12, 11);
        break;
    case imTile:
        d.Window(2, 3, 9, 18);
        d.Window(13, 3, 9, 18);
        break;
    case imArrange:
        d.Window(2, 15, 9, 6);
        d.Window(13, 15, 9, 6);
        d.Window(2, 3, 20, 9);
        break;
    case imWindowList:
        d.Window(3, 3, 18, 18);
        d.Pen(kInk, 1.2);
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(6, 10 + 4 * i), QPointF(18, 10 + 4 * i));
        break;
    case imHelp:
        d.Circle(12, 12, 9, kYellow, kInk);
        d.Text(QRectF(3, 3, 18, 18), QStringLiteral("?"), kInk, 14);
        break;
    case imAbout:
        d.Circle(12, 12, 9, kTeal, kTeal.darker(140));
        d.Text(QRectF(3, 3, 18, 18), QStringLiteral("i"), Qt::white, 14);
        break;
    case imMonitor:
        d.Pen(kInk, 1.4);
        d.Brush(Qt::white);
        p.drawEllipse(QPointF(12, 12), 10, 6);
        d.Circle(12, 12, 3.5, kBlue, kInk);
        break;
    case imAddBatch:
        d.Page(2, 5, 12, 15);
        d.Page(5, 2, 12, 15);
        d.Plus(18, 18, 4, kGreen);
        break;
    case imMeasuring:
        d.Pen(kInk, 1.0);
        d.Brush(QColor(20, 30, 20));
        p.drawRoundedRect(QRectF(1, 3, 22, 18), 2, 2);
        d.Trace(3, 6, 18, 12, QColor(90, 240, 110));
        break;
    case imProgram:
        d.Pen(QColor(58, 74, 102), 1.6);
        d.Brush(QColor(244, 241, 218));
        p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 3, 3);
        d.Trace(3.5, 4, 17, 16, QColor(31, 79, 160));
        break;
    // These draw nothing. Naming them lets the switch handle every enumerator, and MainImagePixmap
    // returns before reaching Draw for them anyway.
    case imNone:
    case kMainImageCount: break;
    }
}

} // namespace

QPixmap MainImagePixmap(TMainImage image, int size) {
    // Returns a null pixmap without painting for imNone, kMainImageCount, any value outside the
    // list, and a zero or negative size.
    if (image <= imNone || image >= kMainImageCount || size <= 0) return QPixmap();
    QPixmap pixmap(size, size);
    // The transparent fill makes only the drawn shapes show, since a new QPixmap's contents are
    // undefined.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Maps the 24-unit grid onto the pixmap. For size 16 the factor is 16/24, so the point (12,
    // 12) lands at (8, 8) and a 1.5-unit pen becomes 1 pixel wide.
    p.scale(size / kGrid, size / kGrid);
    TPicture d(p);
    Draw(d, image);
    return pixmap;
}

QIcon MainImageIcon(TMainImage image) {
    if (image <= imNone || image >= kMainImageCount) return QIcon();
    QIcon icon;
    // Each size is painted from the grid on its own rather than scaled from one bitmap, so small
    // icons stay sharp; QIcon picks among them by the size asked for.
    for (int size : {16, 24, 32}) icon.addPixmap(MainImagePixmap(image, size));
    return icon;
}
