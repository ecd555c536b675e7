/*
 * Runs the connection dialog: a 500 ms timer polls the device's ConnectionState while its
 * connection thread runs. While the state is connecting, the three busy pictures take turns. On
 * connected or failed, the dialog shows the device's status text and an OK or error icon, relabels
 * the button and stops polling. The dialog closes with ResultCode: mrOk only after a connected
 * poll, otherwise mrCancel. done stops the timer, ends a thread that is still connecting and drops
 * the device, so any later poll does nothing.
 */
#include "host/forms/sd_Conn.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"
#include "host/device/OTDR.h"
#include "host/device/otdr_DevConnThread.h"

namespace {

// Picture n (0..2) of the busy animation: three dots, dot n lit.
QPixmap BusyPicture(int n) {
    // 8-pixel dots at x 4, 20 and 36 across a 48×16 pixmap.
    QPixmap pixmap(48, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == n ? QColor(0, 120, 215) : QColor(190, 190, 190));
        p.drawEllipse(QRectF(4 + 16 * i, 4, 8, 8));
    }
    return pixmap;
}

QLabel* Picture(QWidget* parent, const char* name, const QPixmap& pixmap, const QRect& at) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(at);
    return label;
}

} // namespace

TfrmConnection::TfrmConnection(QWidget* owner, TOTDR* device, TDeviceWindowLink link)
    : QDialog(owner), MainForm(owner), Device(device), Link(std::move(link)) {
    setObjectName(QStringLiteral("frmConnection"));
    // A dialog frame with a title and no border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(340, 150);

    panStatus = new QFrame(this);
    panStatus->setObjectName(QStringLiteral("panStatus"));
    panStatus->setGeometry(8, 8, 324, 52);
    lblStatus = new QLabel(panStatus);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(0, 0, 324, 52);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setWordWrap(true);
    lblStatus->setTextFormat(Qt::PlainText);

    // Both rectangles are centred on x 170, half the 340 width; the busy pictures and the 32-pixel
    // icons share that spot.
    const QRect small(146, 70, 48, 32), large(154, 64, 32, 40);
    Image1 = Picture(this, "Image1", BusyPicture(0), small);
    Image2 = Picture(this, "Image2", BusyPicture(1), small);
    Image3 = Picture(this, "Image3", BusyPicture(2), small);
    imgOK = Picture(this, "imgOK", style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32), large);
    imgError = Picture(this, "imgError", style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32), large);
    // Only Image1 starts visible; CheckConnectionState finds the visible picture to advance.
    Image2->hide();
    Image3->hide();
    imgOK->hide();
    imgError->hide();

    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(132, 114, 76, 25);
    btnCancel->setDefault(true);
    // The argument is ignored; done closes with ResultCode.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    LocalizeById(this, 2902);
    LocalizeById(lblStatus, 2904);
    LocalizeById(btnCancel, 1001);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    // Polling is the only way the dialog learns the state; the thread sends no signal.
    connect(Timer1, &QTimer::timeout, this, [this] { CheckConnectionState(); });
    Timer1->start();

    if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void TfrmConnection::CheckConnectionState() {
    if (!Device) return;
    // Reset on every poll, so a dialog closed before a connected poll returns mrCancel.
    ResultCode = mrCancel;
    const int state = Device->ConnectionState.load(std::memory_order_acquire);
    switch (state) {
    case csConnecting: {
        QLabel* const pictures[3] = {Image1, Image2, Image3};
        int shown = 0;
        while (shown < 3 && !pictures[shown]->isVisibleTo(this)) ++shown;
        if (shown == 3) shown = 2; // none shown: the first comes next
        pictures[shown]->hide();
        pictures[(shown + 1) % 3]->show();
        return;
    }
    case csConnected:
        ResultCode = mrOk;
        // The main window's hook runs before the dialog updates; an empty link skips it.
        if (Link.DeviceConnected) Link.DeviceConnected();
        imgOK->show();
        QApplication::beep();
        ShowResult();
        return;
    // ResultCode stays mrCancel, so the dialog closes as cancelled.
    case csFailed:
        QApplication::beep();
        imgError->show();
        ShowResult();
        return;
    // Any other state changes nothing, and polling continues.
    default: return;
    }
}

void TfrmConnection::ShowResult() {
    // The state is published after the text, so the text is complete here.
    lblStatus->setText(TStringToUnicodeString(Device->StatusText));
    // Relabels the button; it still closes through done.
    LocalizeById(btnCancel, 1000);
    // Stopped so the result, beep and hook happen only once.
    Timer1->stop();
    Timer1->setInterval(0);
    Image1->hide();
    Image2->hide();
    Image3->hide();
}

// QDialog's accept, reject and Escape all pass through this override, so every close ends here.
void TfrmConnection::done(int) {
    Timer1->stop();
    Timer1->setInterval(0);
    // Only a thread that is still connecting is terminated; a finished one is left alone.
    if (Device && Device->ConnectionThread && Device->ConnectionState.load(std::memory_order_acquire) == csConnecting)
        Device->ConnectionThread->Terminate();
    // A timeout already queued then returns at once in CheckConnectionState.
    Device = nullptr;
    QDialog::done(ResultCode);
}
