// The connection dialog: shown modally while the connection procedure runs on its own thread.
// Every 500 ms it reads the device object's connection state: a busy animation while it is 0;
// at 1 the OK picture, the status text, a beep and the main window told; at 2 the error picture,
// the status text and a warning beep. Its result is OK (1) only after it has seen state 1,
// else Cancel (2), however it is closed. Cancel or closing while the procedure still runs asks
// the procedure to end.
#pragma once

#include <QDialog>

#include "host/forms/DeviceWindowLink.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TOTDR;

class TfrmConnection : public QDialog {
public:
    // ResultCode 2; the timer at 500 ms, running; Image1 shown, the other pictures hidden;
    // captions 2902 ("Connect"), 2904 ("Establishing a connection...") and 1001 ("&Cancel").
    // Centred on the screen, without border icons.
    TfrmConnection(QWidget* owner, TOTDR* device, TDeviceWindowLink link = {});

    // The timer's event: see the class comment. Nothing once Device is null.
    void CheckConnectionState();
    // The close handler, whatever closed the dialog: stops the timer, asks a procedure that
    // still runs to end, forgets Device, and ends with ResultCode.
    void done(int result) override;

    QTimer* Timer1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* imgOK = nullptr;
    QLabel* imgError = nullptr;
    QFrame* panStatus = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnCancel = nullptr;

    QWidget* MainForm = nullptr; // the owner
    TOTDR* Device = nullptr;     // null once the dialog closed
    int ResultCode = 2;
    TDeviceWindowLink Link;

private:
    // Shows the outcome: the status text, "&OK", the timer stopped, the animation hidden.
    void ShowResult();
};
