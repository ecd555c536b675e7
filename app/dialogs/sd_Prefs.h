// The preferences dialog: four pages that edit a copy of the user preferences. OK copies the
// controls into the copy and writes it into "ref_user.ini"; the owner then takes it over.
// Reset shows the defaults without writing anything. Each check box carries no text of its own:
// its label beside it does, and a click on the label toggles it.
#pragma once

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "app/base/RefPreferences.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;
class QWidget;
class TModules;

class TfrmPreferences : public QDialog {
public:
    // appDir: the program's folder (language and option files are listed from it, with its
    // trailing '/'); iniPath: the settings file OK writes; modules: the module host that
    // registers the file types and creates the desktop shortcut (null: the buttons do nothing).
    TfrmPreferences(QWidget* owner, const std::string& appDir, const std::string& iniPath, TModules* modules);

    // The dialog's copy: the owner assigns the program's preferences before showing the dialog
    // and takes them back after OK.
    TRefPreferences Preferences;

    // Localises the form, fills the lists, shows the preferences and applies the enabling rules.
    void FormShow();
    // Copies the controls into Preferences and saves them (a failed write is reported).
    void Ok();
    // The defaults, shown; nothing written.
    void Reset();
    // The enabling rules: "for new traces only" with the extended Save As, checked and enabled;
    // auto save of numbered traces with autonumbering.
    void cbxSaveAsExClick();
    void cbxFileAutonumberingClick();
    // Toggles the check box of a label (click or double click on it).
    void checkBoxManage(QLabel* label);
    void btnRegExtNowClick();
    void btnCreateShortcutClick();

    QTabWidget* pgcRefInfo = nullptr;
    QWidget* tbsGeneral = nullptr;
    QWidget* tbsRef = nullptr;
    QWidget* tbsStartExit = nullptr;
    QWidget* tbsWindows = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnReset = nullptr;

    QComboBox* cbxDistanceUnit = nullptr;
    QComboBox* cbxLanguageFile = nullptr;
    QCheckBox* cbxFileAutonumbering = nullptr;
    QCheckBox* cbxSaveAfter1st = nullptr;
    QCheckBox* cbxSaveAsEx = nullptr;
    QCheckBox* cbxSaveAsExNewOnly = nullptr;
    QComboBox* cbxSaveAsExSetupFile = nullptr;
    QCheckBox* cbxPrintColor = nullptr;
    QCheckBox* cbxPrintEx = nullptr;
    QComboBox* cbxPrintExSetupFile = nullptr;
    QCheckBox* cbxDoFilter = nullptr;
    QCheckBox* cbxDoAuto = nullptr;
    QCheckBox* cbxCopyDescript = nullptr;
    QCheckBox* cbxDoAutoZoom = nullptr;
    QCheckBox* cbxMaximizeNew = nullptr;
    QCheckBox* cbxMoveOnClick = nullptr; // hidden with its label; keeps its value
    QCheckBox* cbxShowGrid = nullptr;
    QCheckBox* cbxShowEventBar = nullptr;
    QCheckBox* cbxShowEventInfo = nullptr;
    QCheckBox* cbxAutoScrollV = nullptr;
    QComboBox* cbxZoomMode = nullptr;
    QGroupBox* grbMarker = nullptr;
    QSlider* trbMarkerSpeedLo = nullptr;
    QSlider* trbMarkerSpeedHi = nullptr;
    QSlider* trbAccelDelay = nullptr;
    QGroupBox* grbStart = nullptr;
    QCheckBox* cbxCheckDevice = nullptr;
    QGroupBox* grbExit = nullptr;
    QCheckBox* cbxConfirmExit = nullptr;
    QCheckBox* cbxRemindSave = nullptr;
    QCheckBox* cbxKeepPosSize = nullptr;
    QCheckBox* cbxKeepWorkDir = nullptr;
    QCheckBox* cbxRegExtOnStart = nullptr;
    QCheckBox* cbxEnableFilesDrop = nullptr;
    QPushButton* btnRegExtNow = nullptr;
    QPushButton* btnCreateShortcut = nullptr;

    // The label of a check box (by the check box's name without "cbx": "lbl" + the rest).
    QLabel* LabelOf(QCheckBox* box) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    // Step 6 of showing: the controls from Preferences.
    void ShowPreferences();
    QCheckBox* CheckRow(QWidget* page, class QGridLayout* grid, int row, const char* name, int textId, int column = 0);
    QLabel* Label(QWidget* parent, const char* name, int textId);

    std::string appDir, iniPath;
    TModules* modules;
    std::vector<std::string> languages; // the items of cbxLanguageFile, as stored
    std::map<QLabel*, QCheckBox*> labelBoxes;
    bool labelDoubleClicked = false; // the release after a double click is no click
};
