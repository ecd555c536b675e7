/*
 * Runs the open dialog with its trace preview and the save dialogs for the module file services.
 * Filters are built once, on first use, from the filter strings into Qt name filters; an Execute
 * call returns 0 when cancelled, and otherwise the 1-based index of the chosen filter. When the
 * selection changes in the open dialog, the file is read into previewRef, which the paint and
 * info-button handlers then use; a failed read clears the dialog's IsValidFile flag. The save
 * dialog puts the chosen filter's extension on the name and remembers that name in saveFileName.
 */
#include "app/FileDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include "app/FileFilters.h"
#include "app/ModalResult.h"
#include "app/Ref.h"
#include "app/StringResource.h"
#include "app/Vcl_util.h"
#include "app/sd_Save.h"
#include "host/Modules.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "view/Control.h"
#include "view/OpenPreviewD.h"

namespace {

// The classic filter as the file dialog's name filters: "description (patterns)", the patterns
// separated by blanks; the dialog shows only the description.
QStringList NameFilters(const std::string& filter) {
    QStringList list;
    for (const auto& [description, patterns] : SplitFilter(filter)) {
        // The patterns of one entry are separated by ';' in the filter and by blanks in a Qt name
        // filter, so *.sor;*.dat becomes *.sor *.dat.
        QString p = QString::fromLatin1(patterns.c_str()).replace(';', ' ');
        list << QStringFromText(description.c_str()) + " (" + p + ")";
    }
    return list;
}

// The 1-based index of the dialog's chosen name filter (1 when it cannot be told). While the
// dialog hides the patterns it may name the filter by its description alone.
int ChosenFilterIndex(const QFileDialog& dialog) {
    const QStringList filters = dialog.nameFilters();
    const QString chosen = dialog.selectedNameFilter();
    // An exact match is tried first; only when there is none are the entries compared by their
    // description alone.
    int index = filters.indexOf(chosen);
    for (int i = 0; index < 0 && i < filters.size(); ++i)
        if (filters[i].left(filters[i].lastIndexOf(" (")) == chosen) index = i;
    // The position is turned into the 1-based index the filter strings use; an unmatched name
    // falls back to 1.
    return index < 0 ? 1 : index + 1;
}

std::string ChosenFile(const QFileDialog& dialog) {
    const QStringList files = dialog.selectedFiles();
    // The name is converted to the file system's local 8-bit encoding; when nothing is selected
    // the result is empty, and the Execute calls treat that as cancelled.
    return files.isEmpty() ? std::string() : QFile::encodeName(files.first()).toStdString();
}

} // namespace

TFileDialogs::TFileDialogs(TModuleFiles* files, TModules* modules, QWidget* owner)
    : files(files), modules(modules), openDialog(std::make_unique<TOpenPreviewDialog>(owner)),
      saveDialog(std::make_unique<QFileDialog>(owner)), saveAsEx(std::make_unique<TfrmSaveAsEx>(owner)) {
    // The open dialog's hooks send its selection, paint and button events to the preview methods
    // below.
    openDialog->OnSelectionChange = [this](TOpenPreviewDialog*) { PreviewSelectionChange(); };
    openDialog->OnPaintBoxPaint = [this](TOpenPreviewDialog*) { PreviewPaint(); };
    openDialog->OnButtonClick = [this](TOpenPreviewDialog*) { PreviewInfoClick(); };
    openDialog->setOption(QFileDialog::HideNameFilterDetails, true);

    saveDialog->setObjectName("SaveDialog");
    saveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    saveDialog->setOption(QFileDialog::HideNameFilterDetails, true);
    // Accept-save mode with any file lets the user type a name for a file that does not exist yet.
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog->setFileMode(QFileDialog::AnyFile);
}

TFileDialogs::~TFileDialogs() = default;

void TFileDialogs::BuildFilters() {
    // Both filter strings are built from the file services and the string table; the Execute calls
    // rebuild them only while they are empty.
    OpenFilter = OpenDialogFilter(files, StringTable());
    SaveFilter = SaveDialogFilter(files, StringTable());
    openDialog->setNameFilters(NameFilters(OpenFilter));
    saveDialog->setNameFilters(NameFilters(SaveFilter));
}

int TFileDialogs::ExecuteOpenDialog(std::string& name) {
    if (OpenFilter.empty()) BuildFilters();
    if (!openDialog->Execute()) return 0;
    std::string chosen = ChosenFile(*openDialog);
    if (chosen.empty()) return 0;
    name = chosen;
    return ChosenFilterIndex(*openDialog);
}

int TFileDialogs::ExecuteSaveDialog(std::string& name, bool structured) {
    // The structured form is used only when it shows at least one entry; it always reports filter
    // 1 and leaves saveFileName unchanged.
    if (structured && saveAsEx->VisibleCount > 0) {
        if (saveAsEx->Execute() != mrOk) return 0;
        name = saveAsEx->ComposedName;
        return 1;
    }
    if (SaveFilter.empty()) BuildFilters();
    // The dialog opens with the current name already selected.
    saveDialog->selectFile(QFile::decodeName(name.c_str()));
    if (saveDialog->exec() != QDialog::Accepted) return 0;
    std::string chosen = ChosenFile(*saveDialog);
    if (chosen.empty()) return 0;
    const int index = ChosenFilterIndex(*saveDialog);
    const std::string ext = SaveFilterExtension(files, index);
    // When the chosen filter has no extension, the name is kept exactly as it was typed.
    name = ext.empty() ? chosen : ReplaceExtension(chosen, ext);
    // The name saved under is the memory of the numbered names.
    saveFileName = name;
    return index;
}

void TFileDialogs::SetSaveAsExSetup(const std::string& setupFile) {
    // The setup file is looked up in the program's directory; without file services the bare name
    // is used.
    saveAsEx->SetupFile = (files ? files->ExeDir : std::string()) + setupFile;
    saveAsEx->Suffix = ".sor";
    saveAsEx->LoadSetup();
}

void TFileDialogs::PreviewSelectionChange() {
    // The old preview is dropped first, so a failed read leaves nothing for the paint and info
    // handlers to show.
    previewRef.reset();
    if (!openDialog->IsValidFile) return;
    try {
        auto ref = std::make_unique<TRef>(openDialog->CurrentFile().c_str());
        // A file the services cannot read is marked invalid, so painting and the info button skip
        // it.
        if (!files || !files->Read(ref.get())) {
            openDialog->IsValidFile = false;
            return;
        }
        // A distance unit of its own only when none was lent: making one resets the unit names
        // that every unit shares.
        if (!LenUnit && !ownUnit) ownUnit = std::make_unique<TLenUnit>();
        std::string text = PreviewDescription(*ref->SorData, LenUnit ? *LenUnit : *ownUnit);
        openDialog->SetFileDescription(TString(text.c_str()));
        // The trace is kept only after its description has been set.
        previewRef = std::move(ref);
    } catch (...) {
        openDialog->IsValidFile = false;
    }
}

void TFileDialogs::PreviewPaint() {
    TPaintControl* box = openDialog->GetPaintBox();
    // Without a canvas there is nothing to draw on.
    if (!box->Canvas) return;
    preview.SetCanvas(box->Canvas, box->ClientRect());
    if (openDialog->IsValidFile && previewRef)
        preview.DrawTrace(previewRef.get(), nullptr, nullptr, 10000, 1000, 0, true, false, true);
}

void TFileDialogs::PreviewInfoClick() {
    // The info module runs on the trace being previewed, and only when that trace was read
    // successfully.
    if (openDialog->IsValidFile && previewRef && modules) modules->RunInfo(previewRef.get(), nullptr, true);
}
