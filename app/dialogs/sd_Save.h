// The structured save-as dialog: a scrolling list of rows, each a label with a drop-down list
// or a typed field, as a "._sa" set-up file describes them (TSaveAsExSetup), and below them the
// composed file name, a button that chooses the folder the name starts with, OK and Cancel.
// The module host's file dialogs create one for the run and show it when the structured
// save-as is asked for and it has a visible row; on OK the caller takes ComposedName.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "app/dialogs/sd_SaveCore.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

class TfrmSaveAsEx : public QDialog, public TSaveAsExSetup {
public:
    explicit TfrmSaveAsEx(QWidget* owner = nullptr);
    ~TfrmSaveAsEx() override;

    // Rebuilds the rows and their controls from SetupFile, sizes the form to them and composes
    // the name.
    void LoadSetup();
    // Takes the controls' texts and choices into the rows, composes the name and shows it.
    void ComposeName();
    // The folder browser (title BffTitle, BaseDir preselected): a chosen folder becomes BaseDir;
    // the name is composed again either way.
    void BrowseForFolder();
    // Shows the dialog modally: mrOk or mrCancel. On Cancel the rows' texts and choices, BaseDir
    // and ComposedName go back to what they were when it opened.
    int Execute();

    // How a folder is chosen: true with the folder when one was chosen. By default the
    // platform's folder dialog; tests answer it themselves.
    std::function<bool(QWidget* parent, const QString& title, QString& folder)> ChooseFolder;

    // The controls (tests drive them).
    QScrollArea* ScrollBox = nullptr;
    QWidget* panBottom = nullptr;
    QLineEdit* EditFileName = nullptr;
    QToolButton* btnBrowseForFolder = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    // Per row: its label and its control (a QLineEdit or a QComboBox); null for hidden rows.
    std::vector<QLabel*> RowLabels;
    std::vector<QWidget*> RowControls;

    void accept() override;
    void reject() override;

private:
    void ClearControls();
    // Shows the rows' texts and choices in their controls.
    void RowsToControls();
    void ControlsToRows();

    QWidget* rowsPanel = nullptr;
};
