/*
 * Builds the port dialog in code with fixed geometry: a port list, a speed panel and a TCP panel
 * that share one place, and three buttons. FormCreate fills the list from the settings file, and
 * the list's row decides which of the two panels is shown. Choice reads the controls back into a
 * TPortChoice, which btnOkClick checks and saves; OK and Reconnect both go through that check. A
 * 250 ms timer keeps Reconnect enabled only while the window link allows a connection.
 */
#include "host/forms/sd_Port.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "app/base/DialogTexts.h"
#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/base/SettingsReport.h"
#include "model/Ini.h"

namespace {

// Creates a child of parent with an object name and fixed geometry; the parent owns it and deletes
// it with itself, and Label and Button below do the same.
QFrame* Panel(QWidget* parent, const char* name, const QRect& at) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(at);
    return frame;
}

QLabel* Label(QWidget* parent, const char* name, const QRect& at) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(at);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QRect& at) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(at);
    return button;
}

} // namespace

TfrmPort::TfrmPort(QWidget* owner, TDeviceWindowLink link, std::string iniPath, std::vector<std::string> serialDevices)
    : QDialog(owner), Link(std::move(link)), IniPath(std::move(iniPath)), SerialDevices(std::move(serialDevices)) {
    setObjectName(QStringLiteral("frmPort"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(300, 136);

    pan0 = Panel(this, "pan0", QRect(8, 8, 284, 30));
    lblPort = Label(pan0, "lblPort", QRect(0, 4, 90, 22));
    cbxPort = new QComboBox(pan0);
    cbxPort->setObjectName(QStringLiteral("cbxPort"));
    cbxPort->setGeometry(96, 4, 188, 22);
    // Only the items before kPortTcp go in here; FormCreate appends the TCP/IP item and then the
    // device rows, so the rows keep the order that Choice maps back.
    for (int i = 0; i < kPortTcp; ++i) cbxPort->addItem(QString::fromLatin1(kPortItems[i]));

    pan1 = Panel(this, "pan1", QRect(8, 40, 284, 56));
    lblSpeed = Label(pan1, "lblSpeed", QRect(0, 4, 90, 22));
    cbxComSpeed = new QComboBox(pan1);
    cbxComSpeed->setObjectName(QStringLiteral("cbxComSpeed"));
    cbxComSpeed->setGeometry(96, 4, 188, 22);
    for (const char* speed : kSpeedItems) cbxComSpeed->addItem(QString::fromLatin1(speed));

    // Over pan1, hidden until TCP/IP is chosen.
    panTCP = Panel(this, "panTCP", QRect(8, 40, 284, 56));
    lblIP = Label(panTCP, "lblIP", QRect(0, 4, 90, 22));
    lblIP->setText(QStringLiteral("IP"));
    editIP = new QLineEdit(panTCP);
    editIP->setObjectName(QStringLiteral("editIP"));
    editIP->setGeometry(96, 4, 188, 22);
    lblTCPport = Label(panTCP, "lblTCPport", QRect(0, 30, 90, 22));
    editTCPport = new QLineEdit(panTCP);
    editTCPport->setObjectName(QStringLiteral("editTCPport"));
    editTCPport->setGeometry(96, 30, 188, 22);
    panTCP->hide();

    btnOk = Button(this, "btnOk", QRect(8, 104, 88, 25));
    btnCancel = Button(this, "btnCancel", QRect(104, 104, 88, 25));
    btnReconnect = Button(this, "btnReconnect", QRect(200, 104, 92, 25));
    btnOk->setDefault(true);
    // OK closes only when the choice was accepted; a refused value keeps the dialog open with the
    // focus on the field at fault.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (btnOkClick()) done(mrOk);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnReconnect, &QPushButton::clicked, this, [this] { btnReconnectClick(); });
    // Connected before FormCreate runs, so the index it sets already switches the panels.
    connect(cbxPort, &QComboBox::currentIndexChanged, this, [this] { cbxPortChange(); });

    LocalizeById(this, 22001);
    LocalizeById(lblPort, 22002);
    LocalizeById(lblSpeed, 22003);
    LocalizeById(btnCancel, 1001);
    LocalizeById(btnOk, 1000);
    // The TCP port label shares text 22002 with the port label, and the IP label keeps its literal
    // text.
    LocalizeById(lblTCPport, 22002);
    LocalizeById(btnReconnect, 22004);

    FormCreate();

    // A measurement may start or end while the dialog is open.
    reconnectTimer = new QTimer(this);
    reconnectTimer->setInterval(250);
    connect(reconnectTimer, &QTimer::timeout, this, [this] { UpdateReconnect(); });
    reconnectTimer->start();
    // Run once at once, so the button is right before the first tick.
    UpdateReconnect();

    // Puts the dialog's centre on the centre of the primary screen's free area; with no screen it
    // stays where it is.
    if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void TfrmPort::FormCreate() {
    cbxPort->addItem(QString::fromLatin1(kPortItems[kPortTcp]));
    TIni ini(IniPath.c_str());
    ini.Load(); // a file that cannot be read shows the defaults
    const TPortChoice choice = ReadPortChoice(ini);
    Devices = DeviceRows(SerialDevices, choice.Device);
    for (const std::string& device : Devices) cbxPort->addItem(QString::fromLocal8Bit(device.c_str()));
    int row = choice.Port;
    // A device row is kPortDevice plus the device's position in Devices, the mapping that Choice
    // undoes.
    if (choice.Port == kPortDevice)
        row = kPortDevice + int(std::find(Devices.begin(), Devices.end(), choice.Device) - Devices.begin());
    cbxPort->setCurrentIndex(row);
    // Called directly as well: setCurrentIndex signals nothing when the row is already current,
    // and the panels must still match it.
    cbxPortChange();
    editTCPport->setText(QString::fromLocal8Bit(choice.TcpPort.c_str()));
    editIP->setText(QString::fromLocal8Bit(choice.Address.c_str()));
    cbxComSpeed->setCurrentIndex(choice.Speed);
}

void TfrmPort::cbxPortChange() {
    const bool tcp = TcpFieldsShown(cbxPort->currentIndex());
    panTCP->setVisible(tcp);
    pan1->setVisible(!tcp);
}

TPortChoice TfrmPort::Choice() const {
    TPortChoice choice;
    const int row = cbxPort->currentIndex();
    // Every device row collapses to kPortDevice, and the device travels by name; for example, row
    // kPortDevice + 2 gives Devices[2].
    choice.Port = std::min(row, kPortDevice);
    if (row >= kPortDevice && size_t(row - kPortDevice) < Devices.size())
        choice.Device = Devices[size_t(row - kPortDevice)];
    choice.Speed = cbxComSpeed->currentIndex();
    choice.Address = editIP->text().toLocal8Bit().toStdString();
    choice.TcpPort = editTCPport->text().toLocal8Bit().toStdString();
    return choice;
}

bool TfrmPort::btnOkClick() {
    const TPortChoice choice = Choice();
    const TPortCheck check = CheckPortChoice(choice);
    if (check != pcValid) {
        Prompter().MessageBox(PortCheckMessage(check), DialogTextUtf8(3001), piError, pbOk);
        (check == pcBadAddress ? editIP : editTCPport)->setFocus();
        return false;
    }
    // The outcome of the save is only reported, and the choice still counts as accepted.
    ReportSettingsSave(SavePortChoice(IniPath, choice), IniPath);
    return true;
}

void TfrmPort::btnReconnectClick() {
    if (!btnOkClick()) return;
    // Refreshed now rather than up to 250 ms later by the timer, so a connection that became
    // impossible is not started.
    UpdateReconnect();
    if (!btnReconnect->isEnabled()) return;
    if (Link.Reconnect) Link.Reconnect();
}

// A link without a CanReconnect callback leaves the button always enabled.
void TfrmPort::UpdateReconnect() { btnReconnect->setEnabled(!Link.CanReconnect || Link.CanReconnect()); }
