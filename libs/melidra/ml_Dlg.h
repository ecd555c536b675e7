// The trace information dialog: the general, supplier, measurement and analysis parameters of
// one trace on four tabs. The general parameters (and for one instrument model the optical
// module's serial) can be edited; a clipboard of general parameters is kept between runs in
// "Vantrel._sv" next to the executable.
//
// Two callers: the program hands over a trace it holds (ShowTrace), the viewer a file path
// (ShowFile, and OK writes the file). Either prepares the form, which the caller then shows
// modally (exec() == mrOk when it ended with OK) and reads Changed afterwards.
#pragma once

#include <QDialog>
#include <map>
#include <memory>

#include "model/SorString.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TLenUnit;
class TRef;
class TSorData;
class TStringResource;

class TfrmMelidra : public QDialog {
public:
    // Builds the form, the distance unit and language table it uses, and Clipboard from
    // "Vantrel._sv" (read, not written). The General tab is the current one.
    explicit TfrmMelidra(QWidget* owner = nullptr);
    // FormDestroy.
    ~TfrmMelidra() override;

    // Host mode: the holder's trace is shown, and edited in place.
    void ShowTrace(TRef* holder, int readOnly);
    // File mode: reads the file (the path without blanks at its ends, which is also where OK
    // writes). False, after message 3101 with the path as caption, when it cannot be read.
    bool ShowFile(const char* path, const char* displayName, int readOnly);
    // After a show: the trace shown is let go (the caller's is not touched again, the one file
    // mode read is freed).
    void EndShow();

    // Changed := 0; preferences, language texts and unit labels read anew.
    void Prepare();
    void LoadTexts();
    // Widens the pages (and the form) where the tabs' texts need more than their width.
    void FitPagesToTabs();
    void SetUnitLabels();
    // The controls from Trace, enabled and coloured for ReadOnly.
    void FillControls();
    // Unless read-only: the values of the controls the user changed go back into Trace;
    // Changed := 1.
    void CollectControls();

    // The buttons' handlers.
    void Ok();
    void Copy();
    void Paste();
    // A number box that lost the focus keeps the integer its text begins with.
    void IntValueEditExit(QLineEdit* sender);
    // Writes the clipboard file.
    void FormDestroy();

    // The tool-window border for this and every later show.
    void SetToolWindow();

    QTabWidget* pgcRefInfo;
    QWidget* tbsGenParams;
    QWidget* tbsSupParams;
    QWidget* tbsMeasParams;
    QWidget* tbsAnalyseParams;

    QLabel *lblDTS, *lblCID, *lblFID, *lblFT, *lblOL, *lblTL, *lblCDF, *lblTT, *lblOP, *lblCMT, *lblNW, *lblCCD, *lblUO;
    QLineEdit *EditDTS, *EditCID, *EditFID, *EditOL, *EditTL, *EditOP, *EditCMT, *EditNW, *EditCCD, *EditUO;
    QComboBox *cbxFT, *cbxCDF, *cbxTT;

    QLabel *lblSN, *lblMFID, *lblOTDR, *lblOMID, *lblOMSN, *lblSR, *lblOT;
    QLineEdit *EditSN, *EditMFID, *EditOTDR, *EditOMID, *EditOMSN, *EditSR, *EditOT;

    QLabel *lblAW, *lblGI, *lblLmax, *lblL1, *lblL2, *lblLres, *lblPulse, *lblNAV, *lblTime, *lblRefresh;
    QLineEdit *EditAW, *EditGI, *EditLmax, *EditL1, *EditL2, *EditLres, *EditPulse, *EditNAV, *EditTime, *EditRefresh;
    QLabel *lblAWUnit, *lblLmaxUnit, *lblL1Unit, *lblL2Unit, *lblLresUnit, *lblPulseUnit;
    QFrame* panBottom;
    QCheckBox *cbxHiRes, *cbxLoPow;

    QLabel* lblBC;
    QLineEdit* EditBC;
    QLabel* lblBCU;
    QGroupBox* lblTH;
    QLabel *lblLT, *lblRT, *lblET, *lblCT;
    QLineEdit *EditLT, *EditRT, *EditET, *EditCT;
    QLabel *lblLTU, *lblRTU, *lblETU, *lblCTU;

    QFrame* panButtons;
    QPushButton *btnOk, *btnCancel, *btnCopy, *btnPaste;
    QLabel* lblFileName;

    TSorData* Trace = nullptr;           // the trace shown (the caller's, or fileTrace)
    std::unique_ptr<TSorData> Clipboard; // only its general parameters and trace type are used
    int FileMode = 0;                    // 1: the trace came from a file
    int ReadOnly = 0;
    TString FilePath;    // file mode: the file read and written
    TString DisplayName; // the name in the caption (code page 1251)
    int Changed = 0;     // the dialog changed the trace

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildGeneralTab();
    void BuildSupplierTab();
    void BuildMeasurementTab();
    void BuildAnalysisTab();
    void BuildButtons();
    // What the editable controls show now, to tell the user's changes from it.
    void RememberShownValues();
    bool TextChanged(const QLineEdit* edit) const;
    bool ItemChanged(const QComboBox* box) const;

    std::unique_ptr<TLenUnit> LenUnit;
    std::unique_ptr<TStringResource> Strings;
    std::unique_ptr<TSorData> fileTrace;
    TString clipboardName; // whose values the clipboard holds (lblFileName)
    TString languageFile;  // the preference LanguageFile of the last Prepare
    std::map<const QLineEdit*, QString> shownTexts;
    std::map<const QComboBox*, int> shownItems;
};
