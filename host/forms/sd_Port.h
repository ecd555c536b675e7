// The port settings dialog: how the instrument is reached (one of four serial ports or a serial
// device present with a speed, USB, or TCP/IP with an address and a TCP port), kept in section
// hardware of Vantrel.ini (PortSettings.h). The settings are written only by OK and Reconnect; Reconnect then connects
// at once while the dialog stays open. A typed address or TCP port that cannot be right is
// refused with a message and nothing is written; a file that cannot be read or written is
// reported.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "host/forms/DeviceWindowLink.h"
#include "host/forms/PortSettings.h"
#include "platform/SerialPorts.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TfrmPort : public QDialog {
public:
    // Builds the form, sets the captions (22001 .. 22004, 1000, 1001) and runs FormCreate on
    // the settings file at iniPath (Vantrel.ini in the program's folder); serialDevices are the
    // serial devices present.
    TfrmPort(QWidget* owner, TDeviceWindowLink link, std::string iniPath,
             std::vector<std::string> serialDevices = SerialDevicePaths());

    // Appends "TCP/IP" and the device rows to the port list and shows what the settings file
    // holds.
    void FormCreate();
    // The TCP fields are shown exactly for the TCP/IP item, the speed exactly for the others.
    void cbxPortChange();
    // Writes the settings: false (nothing written, a message shown) when a typed value is
    // refused; a file that could not be read or saved is reported and gives true.
    bool btnOkClick();
    // btnOkClick, then (unless it refused) the main window's connect operation.
    void btnReconnectClick();
    // Reconnect is enabled only while a connection may start.
    void UpdateReconnect();

    // The choice the controls show.
    TPortChoice Choice() const;

    QFrame* pan0 = nullptr;
    QLabel* lblPort = nullptr;
    QComboBox* cbxPort = nullptr;
    QFrame* pan1 = nullptr;
    QLabel* lblSpeed = nullptr;
    QComboBox* cbxComSpeed = nullptr;
    QFrame* panTCP = nullptr;
    QLabel* lblIP = nullptr;
    QLineEdit* editIP = nullptr;
    QLabel* lblTCPport = nullptr;
    QLineEdit* editTCPport = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnReconnect = nullptr;

    TDeviceWindowLink Link;
    std::string IniPath;
    std::vector<std::string> SerialDevices; // present
    std::vector<std::string> Devices;       // the rows after TCP/IP (DeviceRows)

private:
    QTimer* reconnectTimer = nullptr;
};
