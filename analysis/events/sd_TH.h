// The analysis thresholds dialog of a trace window: the loss, reflectance and end thresholds of
// the window's first trace and the user's warning limits of "ThresH.ini" section "UserTH".
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "analysis/events/EvDlgCore.h"

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TRef;
class TTHU;

class TfrmTH : public QDialog {
public:
    // owner: the trace window; ref: its first trace; window: its link (the distance unit).
    // thresholdsFile: the threshold file, by default "ThresH.ini" in the executable's folder.
    TfrmTH(QWidget* owner, TRef* ref, const TTraceWindowLink& window, const std::string& thresholdsFile = "");
    ~TfrmTH() override;

    // OK: the trace takes the thresholds the user changed, and the user's limits are written
    // when one of them changed; the dialog closes with OK. A limit file that cannot be written
    // is reported.
    void Ok();
    // Cancel and Escape end the dialog with mrCancel.
    void reject() override;
    // The values the edits show.
    TThresholdValues Values() const;

    QGroupBox* lblCaption = nullptr;
    QDoubleSpinBox *EditLT = nullptr, *EditRT = nullptr, *EditET = nullptr, *EditCT = nullptr;
    QDoubleSpinBox *EditLTU = nullptr, *EditRTU = nullptr;
    QLabel *lblLT = nullptr, *lblRT = nullptr, *lblET = nullptr, *lblCT = nullptr;
    QLabel *lblLTU = nullptr, *lblRTU = nullptr, *lblETU = nullptr, *lblCTU = nullptr;
    QLabel *lblLTUs = nullptr, *lblRTUs = nullptr, *lblLTUU = nullptr, *lblRTUU = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

    TRef* Ref;
    std::unique_ptr<TTHU> Limits;
    // The values as read and as the boxes first showed them.
    TThresholdValues Loaded, Shown;
};
