// The program's file dialogs as the module host's trace files use them (TModuleFiles::Init
// takes them): the open dialog with trace preview, the save dialog, and the structured save-as
// dialog, with the filters built from the SOR types and the format table.
//
// The main window makes one TFileDialogs after the module host, hands it to
// TModuleFiles::Init, calls BuildFilters after every language change (TModules::ApplyLanguage
// does) and SetSaveAsExSetup(preference SaveAsExSetupFile) at its first activation and after
// the preferences change. The trace window then asks TModuleFiles::ExecuteSaveDialog and
// NextNumberedName; the main window's open command asks TModuleFiles::ExecuteOpenDialog.
#pragma once

#include <memory>
#include <string>

#include "host/modules/ModuleFiles.h"
#include "view/Refoview.h"

class QFileDialog;
class QWidget;
class TLenUnit;
class TModules;
class TOpenPreviewDialog;
class TRef;
class TfrmSaveAsEx;

class TFileDialogs : public TModuleFileDialogs {
public:
    // files: the trace files whose format table the filters list and whose reader the preview
    // uses; modules: the host whose information library the preview's button calls (may be
    // null); owner: the parent of the dialogs. Nothing is owned but the dialogs.
    TFileDialogs(TModuleFiles* files, TModules* modules, QWidget* owner = nullptr);
    ~TFileDialogs() override;

    // The open dialog with trace preview: the chosen file into name and the chosen filter's
    // 1-based index; 0 when cancelled (name unchanged).
    int ExecuteOpenDialog(std::string& name) override;
    // structured with a visible row in the structured dialog: that dialog; OK gives 1 and its
    // composed name. Otherwise the save dialog opened on name: the chosen file with the chosen
    // filter's extension in place of its own, and the filter's 1-based index (1, 2, 3: SOR
    // revisions 2.00, 1.10, 1.00). 0 when cancelled (name unchanged). Neither dialog asks about
    // a file that is there: the save asks about every file it would replace.
    int ExecuteSaveDialog(std::string& name, bool structured) override;
    // Both filters from the format table and the language in force.
    void BuildFilters() override;
    // The structured save-as dialog's set-up file := the executable's folder + name, its suffix
    // ".sor"; it rebuilds its rows.
    void SetSaveAsExSetup(const std::string& setupFile) override;
    // The save dialog's file name: the name it last saved under (with the extension it put
    // on), or what NextNumberedName(-1) set.
    std::string GetSaveFileName() const override { return saveFileName; }
    void SetSaveFileName(const std::string& name) override { saveFileName = name; }

    // The preview's handlers (the open dialog calls them; tests too).
    void PreviewSelectionChange();
    void PreviewPaint();
    void PreviewInfoClick();

    // The dialogs, each made at its first use (a file dialog reads its folder and its stored
    // state when it is made, which the program's start need not wait for) with the filters
    // built last.
    TOpenPreviewDialog* OpenDialog();
    QFileDialog* SaveDialog();
    TfrmSaveAsEx* SaveAsEx() const { return saveAsEx.get(); }
    // The trace the preview shows; null while the selection is not a readable trace.
    TRef* PreviewRef() const { return previewRef.get(); }

    // The filters in the classic form "description|patterns|...".
    std::string OpenFilter;
    std::string SaveFilter;
    // The distance unit of the preview's description (not owned); null: kilometres, with a unit
    // made at the first preview.
    TLenUnit* LenUnit = nullptr;

private:
    TModuleFiles* files;
    TModules* modules;
    QWidget* owner;
    std::unique_ptr<TOpenPreviewDialog> openDialog;
    std::unique_ptr<QFileDialog> saveDialog;
    std::unique_ptr<TfrmSaveAsEx> saveAsEx;
    std::unique_ptr<TRef> previewRef;
    std::unique_ptr<TLenUnit> ownUnit;
    TRefOverview preview;
    std::string saveFileName;
};
