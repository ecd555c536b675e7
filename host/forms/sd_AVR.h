// The noise and dynamic-range window of a trace window: a stay-on-top window "AVR" with the
// chart of noise against averaging repetitions and four lines of figures (sd_AVRCore.h). Its
// button and Escape only hide it; the trace window keeps it and redraws it with its first trace
// whenever its view is reset.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QFrame;
class TRef;

class TfrmAVR : public QDialog {
public:
    // With a trace: caption := its path and DrawRef. Distances of markers 1 and 3 in km.
    TfrmAVR(QWidget* owner, TRef* ref, double marker1Km, double marker3Km);

    // Clears the image and draws the figures of the trace; the caption follows the trace.
    void DrawRef(TRef* ref, double marker1Km, double marker3Km);
    void btnOkClick();

    QLabel* Image = nullptr;
    QFrame* panBottom = nullptr;
    QLabel* lblX = nullptr;
    QLabel* lblY = nullptr;
    QLabel* lblDB = nullptr;
    QLabel* lblDR98 = nullptr;
    QPushButton* btnOk = nullptr;
};
