/*
 * Builds the AVR window by hand at a fixed 356×327 size: an image label above a bottom panel with
 * four text lines and an Ok button. DrawRef gets the texts and chart from AVRFigures and paints
 * the chart into a pixmap the size of the image. It scales the chart's own units (x as log2
 * repetitions 0..L, y in 0.001 dB below Hi) to pixels. The constructor draws once when given a
 * trace; each later DrawRef replaces the texts and picture.
 */
#include "host/forms/sd_AVR.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "app/base/Ref.h"
#include "app/base/Vcl_util.h"
#include "host/forms/sd_AVRCore.h"

namespace {

// Leaves the image 327 - 61 = 266 pixels high.
constexpr int kPanelHeight = 61;
// The panel's font, small enough (7.5 points at 96 dpi) that its longest lines (the dynamic
// ranges and the noise of a long trace) fit the window's width.
constexpr int kPanelFontPixels = 10;
// The button beside the first two lines; the last two lines pass under it at full width.
constexpr int kButtonWidth = 52, kButtonHeight = 25, kButtonMargin = 4;

// Lines are 14 pixels high at tops 4, 18, 32 and 46, so the four stack inside the 61-pixel panel.
QLabel* Label(QWidget* parent, const char* name, int top, int width) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(3, top, width, 14);
    return label;
}

} // namespace

TfrmAVR::TfrmAVR(QWidget* owner, TRef* ref, double marker1Km, double marker3Km) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAVR"));
    setWindowTitle(QStringLiteral("AVR"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(356, 327);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(0, 0, width(), height() - kPanelHeight);
    panBottom = new QFrame(this);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    panBottom->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
    QFont font = panBottom->font();
    font.setPixelSize(kPanelFontPixels);
    panBottom->setFont(font);
    // 356 - 52 - 4 = 300; the first two lines are 293 wide and end before the button, while the
    // last two get 350.
    const int buttonX = width() - kButtonWidth - kButtonMargin;
    lblX = Label(panBottom, "lblX", 4, buttonX - 3 - kButtonMargin);
    lblY = Label(panBottom, "lblY", 18, buttonX - 3 - kButtonMargin);
    lblDB = Label(panBottom, "lblDB", 32, width() - 6);
    lblDR98 = Label(panBottom, "lblDR98", 46, width() - 6);
    btnOk = new QPushButton(QStringLiteral("Ok"), panBottom);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(buttonX, 4, kButtonWidth, kButtonHeight);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // Centred on the primary screen; without a screen the default position stays.
    if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    // Without a trace the labels stay empty and the image has no pixmap.
    if (ref) DrawRef(ref, marker1Km, marker3Km);
}

void TfrmAVR::btnOkClick() { hide(); }

void TfrmAVR::DrawRef(TRef* ref, double marker1Km, double marker3Km) {
    // A missing trace or trace data changes nothing: the caption, texts and picture of the last
    // draw stay.
    if (!ref || !ref->SorData) return;
    setWindowTitle(TStringToUnicodeString(ref->FileName));
    const TAVRFigures f = AVRFigures(*ref->SorData, marker1Km, marker3Km);
    lblX->setText(QString::fromStdString(f.LabelX));
    lblY->setText(QString::fromStdString(f.LabelY));
    lblDB->setText(QString::fromStdString(f.LabelDB));
    lblDR98->setText(QString::fromStdString(f.LabelDR98));

    QPixmap picture(Image->size());
    picture.fill(Qt::white);
    const TAVRChart& c = f.Chart;
    // Guards both divisions below; when nothing is shown only the note may be drawn.
    if (c.Shown && c.L > 0 && c.Hi > c.Lo) {
        QPainter p(&picture);
        // Pixels per doubling; for example L = 4 (16 repetitions) gives 356 / 4 = 89.
        const double kx = picture.width() / c.L;
        // Hi - Lo is D × 5000, so with D = 1 the full 266-pixel height spans 5 dB.
        const double ky = picture.height() / double(c.Hi - c.Lo);
        const double span = c.Hi - c.Lo;
        auto at = [&](double x, double y) { return QPoint(int(x * kx), int(y * ky)); };
        p.setPen(QColor(128, 128, 0));
        // Six horizontal lines D dB apart, counted up from the bottom, and vertical lines at
        // fifths of L.
        for (int k = 0; k <= 5; ++k) {
            const double y = span - k * c.D * 1000.0;
            p.drawLine(at(0, y), at(c.L, y));
            const double x = c.L * 0.2 * k;
            p.drawLine(at(x, 0), at(x, span));
        }
        p.setPen(Qt::red);
        for (size_t i = 1; i < c.Curve.size(); ++i)
            p.drawLine(at(c.Curve[i - 1].first, c.Curve[i - 1].second), at(c.Curve[i].first, c.Curve[i].second));
        // The ideal averaging lines drop G over the full width, from the last point back to x 0
        // and from the first point out to L.
        p.setPen(QColor(0, 128, 0));
        const auto& first = c.Curve.front();
        const auto& last = c.Curve.back();
        p.drawLine(at(last.first, last.second), at(0, c.G + last.second));
        p.drawLine(at(0, first.second), at(c.L, first.second - c.G));
    }
    // Only when there is no chart; otherwise the picture stays blank white.
    if (!c.Shown && !c.Note.empty()) {
        QPainter p(&picture);
        p.setPen(Qt::black);
        p.drawText(picture.rect(), Qt::AlignCenter, QString::fromStdString(c.Note));
    }
    // Replaces any earlier picture.
    Image->setPixmap(picture);
}
