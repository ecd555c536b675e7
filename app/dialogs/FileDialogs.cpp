#include "app/dialogs/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QStringList>
#include <filesystem>
#include <system_error>

#include "app/base/ModalResult.h"
#include "app/base/Ref.h"
#include "app/base/StringResource.h"
#include "app/base/Vcl_util.h"
#include "app/dialogs/FileFilters.h"
#include "app/dialogs/sd_Save.h"
#include "host/modules/Modules.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "view/CompleterGuard.h"
#include "view/Control.h"
#include "view/OpenPreviewD.h"

namespace {

// The classic filter as the file dialog's name filters: "description (patterns)", the patterns
// separated by blanks; the dialog shows only the description.
QStringList NameFilters(const std::string& filter) {
    QStringList list;
    for (const auto& [description, patterns] : SplitFilter(filter)) {
        QString p = QString::fromLatin1(patterns.c_str()).replace(';', ' ');
        list << TStringToUnicodeString(description.c_str()) + " (" + p + ")";
    }
    return list;
}

// The 1-based index of the dialog's chosen name filter (1 when it cannot be told). While the
// dialog hides the patterns it may name the filter by its description alone.
int ChosenFilterIndex(const QFileDialog& dialog) {
    const QStringList filters = dialog.nameFilters();
    const QString chosen = dialog.selectedNameFilter();
    int index = filters.indexOf(chosen);
    for (int i = 0; index < 0 && i < filters.size(); ++i)
        if (filters[i].left(filters[i].lastIndexOf(" (")) == chosen) index = i;
    return index < 0 ? 1 : index + 1;
}

// The file the dialog gives back, as the bytes of its path. The dialog holds names as text, so
// a folder or a file name whose bytes are not UTF-8 comes back with U+FFFD in their place: the
// folder and the file name of the proposed name that come back as the dialog showed them keep
// the proposed name's bytes.
std::string ChosenFile(const QFileDialog& dialog, const std::string& proposed = std::string()) {
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::string();
    const QString chosen = files.first();
    const qsizetype slash = chosen.lastIndexOf('/');
    if (slash < 0 || proposed.empty()) return QFile::encodeName(chosen).toStdString();
    const QString chosenFolder = chosen.left(slash), chosenName = chosen.mid(slash + 1);
    std::string folder = QFile::encodeName(chosenFolder).toStdString();
    std::string name = QFile::encodeName(chosenName).toStdString();

    const size_t at = proposed.rfind('/');
    std::string proposedFolder = at == std::string::npos ? "." : at == 0 ? "/" : proposed.substr(0, at);
    const std::string proposedName = at == std::string::npos ? proposed : proposed.substr(at + 1);
    if (proposedFolder[0] != '/') {
        std::error_code gone; // a working folder removed meanwhile: the name comes back as chosen
        proposedFolder = std::filesystem::current_path(gone).native() + "/" + proposedFolder;
    }
    if (QDir::cleanPath(QFile::decodeName(proposedFolder.c_str())) == QDir::cleanPath(chosenFolder))
        folder = proposedFolder;
    if (QFile::decodeName(proposedName.c_str()) == chosenName) name = proposedName;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

TFileDialogs::TFileDialogs(TModuleFiles* files, TModules* modules, QWidget* owner)
    : files(files), modules(modules), owner(owner), saveAsEx(std::make_unique<TfrmSaveAsEx>(owner)) {}

TFileDialogs::~TFileDialogs() = default;

TOpenPreviewDialog* TFileDialogs::OpenDialog() {
    if (openDialog) return openDialog.get();
    openDialog = std::make_unique<TOpenPreviewDialog>(owner);
    openDialog->OnSelectionChange = [this](TOpenPreviewDialog*) { PreviewSelectionChange(); };
    openDialog->OnPaintBoxPaint = [this](TOpenPreviewDialog*) { PreviewPaint(); };
    openDialog->OnButtonClick = [this](TOpenPreviewDialog*) { PreviewInfoClick(); };
    openDialog->setOption(QFileDialog::HideNameFilterDetails, true);
    if (OpenFilter.empty())
        BuildFilters(); // which gives the dialog its filters
    else
        openDialog->setNameFilters(NameFilters(OpenFilter));
    return openDialog.get();
}

QFileDialog* TFileDialogs::SaveDialog() {
    if (saveDialog) return saveDialog.get();
    saveDialog = std::make_unique<QFileDialog>(owner);
    saveDialog->setObjectName("SaveDialog");
    saveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    saveDialog->setOption(QFileDialog::HideNameFilterDetails, true);
    // The save asks about every file it would replace once the name is known (the name takes the
    // filter's extension, and several traces go to files named after their wavelengths), so the
    // dialog does not ask about the name typed.
    saveDialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveDialog->setFileMode(QFileDialog::AnyFile);
    new TCompleterGuard(saveDialog.get());
    if (SaveFilter.empty())
        BuildFilters();
    else
        saveDialog->setNameFilters(NameFilters(SaveFilter));
    return saveDialog.get();
}

void TFileDialogs::BuildFilters() {
    OpenFilter = OpenDialogFilter(files, StringTable());
    SaveFilter = SaveDialogFilter(files, StringTable());
    if (openDialog) openDialog->setNameFilters(NameFilters(OpenFilter));
    if (saveDialog) saveDialog->setNameFilters(NameFilters(SaveFilter));
}

int TFileDialogs::ExecuteOpenDialog(std::string& name) {
    TOpenPreviewDialog& dialog = *OpenDialog();
    // The dialog opens in the working folder, and the folder of the file chosen becomes the
    // working folder: the next Open starts there, and the preferences keep it at exit.
    dialog.setDirectory(QDir::currentPath());
    if (!dialog.Execute()) return 0;
    std::string chosen = ChosenFile(dialog);
    if (chosen.empty()) return 0;
    name = chosen;
    QDir::setCurrent(QFileInfo(QFile::decodeName(chosen.c_str())).absolutePath());
    return ChosenFilterIndex(dialog);
}

int TFileDialogs::ExecuteSaveDialog(std::string& name, bool structured) {
    if (structured && saveAsEx->VisibleCount > 0) {
        if (saveAsEx->Execute() != mrOk) return 0;
        name = saveAsEx->ComposedName;
        return 1;
    }
    QFileDialog& dialog = *SaveDialog();
    dialog.selectFile(QFile::decodeName(name.c_str()));
    if (dialog.exec() != QDialog::Accepted) return 0;
    std::string chosen = ChosenFile(dialog, name);
    if (chosen.empty()) return 0;
    const int index = ChosenFilterIndex(dialog);
    const std::string ext = SaveFilterExtension(files, index);
    name = ext.empty() ? chosen : ReplaceExtension(chosen, ext);
    // The name saved under is the memory of the numbered names.
    saveFileName = name;
    return index;
}

void TFileDialogs::SetSaveAsExSetup(const std::string& setupFile) {
    saveAsEx->SetupFile = (files ? files->ExeDir : std::string()) + setupFile;
    saveAsEx->Suffix = ".sor";
    saveAsEx->LoadSetup();
}

void TFileDialogs::PreviewSelectionChange() {
    TOpenPreviewDialog& open = *OpenDialog();
    previewRef.reset();
    if (!open.IsValidFile) return;
    try {
        auto ref = std::make_unique<TRef>(open.CurrentFile().c_str());
        if (!files || !files->Read(ref.get())) {
            open.IsValidFile = false;
            return;
        }
        // A distance unit of its own only when none was lent: making one resets the unit names
        // that every unit shares.
        if (!LenUnit && !ownUnit) ownUnit = std::make_unique<TLenUnit>();
        std::string text = PreviewDescription(*ref->SorData, LenUnit ? *LenUnit : *ownUnit);
        open.SetFileDescription(TString(text.c_str()));
        previewRef = std::move(ref);
    } catch (...) {
        open.IsValidFile = false;
    }
}

void TFileDialogs::PreviewPaint() {
    TOpenPreviewDialog& open = *OpenDialog();
    TPaintControl* box = open.GetPaintBox();
    if (!box->Canvas) return;
    preview.SetCanvas(box->Canvas, box->ClientRect());
    if (open.IsValidFile && previewRef)
        preview.DrawTrace(previewRef.get(), nullptr, nullptr, 10000, 1000, 0, true, false, true);
}

void TFileDialogs::PreviewInfoClick() {
    if (OpenDialog()->IsValidFile && previewRef && modules) modules->RunInfo(previewRef.get(), nullptr, true);
}
