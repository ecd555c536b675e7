// The form both measurement set-up dialogs share: its controls, the steps that fill them from the
// parameter tables and the handlers of the user's changes. The full dialog (TfrmMeasSetup) and
// the reduced one of the small models (TfrmMeasSetupQX) differ in which controls they show and
// in the rules of opening, averaging and OK (sd_SetupCore.h), chosen by the kind.
//
// Threshold edits go into the device's threshold set at once, and a laser chosen stays the
// module's current one; Cancel undoes neither. The parameter choices live in the dialog's own
// tables and reach the files only through OK.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "host/forms/sd_SetupCore.h"
#include "model/SorString.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TArrayParameters;
class TLenUnit;
class TOTDR;
class TTH;
class TUnitOTDR;

class TMeasSetupForm : public QDialog {
public:
    ~TMeasSetupForm() override;

    // ---- handlers (user actions) ----
    // The wavelength chosen: its laser becomes current, its stored choices are read, and the
    // form and the thresholds are filled again. No selection changes nothing.
    void UnitChange();
    void cbxSelectAllClick();
    // A label's click toggles its check box and runs the box's handler.
    void checkBoxManage(QCheckBox* box);
    void BCChange();
    void GIChange();
    // tag 0 the range, 1 the section begin, 2 the section end.
    void LenChange(int tag);
    void cbxLresChange();
    void cbxPulseChange();
    // tag 0 the averaging mode, 1 the count, 2 the time.
    void AverChange(int tag);
    void pnlN4096Click();
    void pnlTimeClick();
    void RefreshTimeChange();
    // tag 1 LT, 2 RT, 3 ET, 4 CT: the edit's value into the device's threshold set.
    void THValueChange(int tag);
    void MModeChanged();
    // The writes of OK (sd_SetupCore.h SetupOk); the dialog then ends with OK.
    void Ok();

    // ---- steps, each re-runnable ----
    void SetCaptions();
    void SetUnitLabels();
    void FillControls();
    void FillSection(int which);
    void FillResolution();
    void FillPulse();
    void UpdateAveraging();
    void FillRefresh();
    void ReadModeFlags();
    void ReadThresholds();

    // The averaging mode the radio group shows (0 count, 1 time).
    int AverIndex() const;

    std::unique_ptr<TArrayParameters> Parameters;
    TUnitOTDR* UnitOTDR = nullptr; // the device's module record, borrowed
    TString InitialFile;           // the laser-settings file
    std::vector<int> LresIndex;    // per item of the resolution list: its cycle entry

    QLabel* lblUnit = nullptr;
    QComboBox* cbxUnit = nullptr;
    QCheckBox* cbxSelectAll = nullptr;
    QLabel* lblSelectAllWL = nullptr;
    QLabel* lblBC = nullptr;
    QDoubleSpinBox* EditBC = nullptr;
    QLabel* lblBCUnit = nullptr;
    QLabel* lblGI = nullptr;
    QDoubleSpinBox* EditGI = nullptr;
    QLabel* lblLmax = nullptr;
    QComboBox* cbxLmax = nullptr;
    QLabel* lblLmaxUnit = nullptr;
    QLabel* lblL1 = nullptr;
    QComboBox* cbxL1 = nullptr;
    QLabel* lblL1Unit = nullptr;
    QLabel* lblL2 = nullptr;
    QComboBox* cbxL2 = nullptr;
    QLabel* lblL2Unit = nullptr;
    QLabel* lblLres = nullptr;
    QComboBox* cbxLres = nullptr;
    QLabel* lblLresUnit = nullptr;
    QLabel* lblPulse = nullptr;
    QComboBox* cbxPulse = nullptr;
    QLabel* lblPulseUnit = nullptr;
    QGroupBox* rgAver = nullptr;
    QRadioButton* rgAverItem0 = nullptr;
    QRadioButton* rgAverItem1 = nullptr;
    QButtonGroup* rgAverGroup = nullptr;
    QLabel* pnlN4096 = nullptr;
    QLabel* pnlTime = nullptr;
    QLabel* lblNum = nullptr; // the reduced dialog's label of the count list
    QComboBox* cbxNum = nullptr;
    QComboBox* cbxTime = nullptr;
    QGroupBox* grbFast = nullptr;
    QLabel* lblRefresh = nullptr;
    QComboBox* cbxRefreshTime = nullptr;
    QLabel* lblRefreshUnit = nullptr;
    QGroupBox* lblCaption = nullptr;
    QLabel* lblLT = nullptr;
    QDoubleSpinBox* EditLT = nullptr;
    QLabel* lblLTU = nullptr;
    QLabel* lblRT = nullptr;
    QDoubleSpinBox* EditRT = nullptr;
    QLabel* lblRTU = nullptr;
    QLabel* lblET = nullptr;
    QDoubleSpinBox* EditET = nullptr;
    QLabel* lblETU = nullptr;
    QLabel* lblCT = nullptr;
    QDoubleSpinBox* EditCT = nullptr;
    QLabel* lblCTU = nullptr;
    QGroupBox* gbxMMode = nullptr;
    QCheckBox* cbxHiRes = nullptr;
    QLabel* lblHiRes = nullptr;
    QCheckBox* cbxLoPow = nullptr;
    QLabel* lblLoPow = nullptr;
    QFrame* panBottom = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    enum TSetupKind { skFull, skReduced };

    // Builds the form of the kind on the device object (its model, files, module record and
    // threshold set). measuring: a measurement runs, so the measurement library is not asked
    // for estimates (its own thread is inside it); the dialog's own estimates apply.
    TMeasSetupForm(QWidget* owner, TOTDR& device, TLenUnit& lenUnit, bool measuring, TSetupKind kind);
    // Construction steps 3 to 5: the stored choices of the laser, Select All, FillControls and
    // ReadThresholds.
    void Open();

private:
    void BuildControls();
    // After the captions: every label gets the width of its text (the form's grid of the other
    // platform is narrower than its texts in this one's fonts), the columns and the form grow
    // to take them, and labels with a mnemonic lead to their control.
    void FitTexts();
    void Connect();
    // Sets a spin edit's value without running its handler.
    static void ShowValue(QDoubleSpinBox* edit, double value);
    static void ShowList(QComboBox* box, const TSetupList& list);
    TString CurrentLaserName() const;

    TSetupKind kind;
    TOTDR* device = nullptr;
    TTH* thresholds = nullptr;
    TLenUnit* lenUnit = nullptr;
    TSetupService service;
};
