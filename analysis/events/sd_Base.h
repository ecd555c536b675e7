// The base trace dialog of a trace window: the layout of the monitoring levels of the first
// trace's RFTS parameters (absolute and relative thresholds, a level list and a new level's
// name). It changes nothing; its button closes it.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TRef;
class TSorBlockRFTSParameters;

class TfrmBase : public QDialog {
public:
    // owner: the trace window; ref: its first trace.
    TfrmBase(QWidget* owner, TRef* ref);

    // Handlers without effect.
    void btnOkClick() {}
    void BitBtn1Click() {}
    void cbxEnableLevelClick() {}
    void AbsRelUpdate() {}
    void spnChange() {}

    QDoubleSpinBox *spnAbsLT = nullptr, *spnAbsRT = nullptr, *spnAbsCT = nullptr;
    QDoubleSpinBox *spnRelLT = nullptr, *spnRelRT = nullptr, *spnRelCT = nullptr;
    QRadioButton *rbAbsolute = nullptr, *rbRelative = nullptr;
    QComboBox* cbxLevel = nullptr;
    QCheckBox* cbxEnableLevel = nullptr;
    QLineEdit* edtNewLevelName = nullptr;
    QPushButton *BitBtn1 = nullptr, *btnOk = nullptr;

    TSorBlockRFTSParameters* RFTSParams = nullptr; // the trace's, not owned
};
