// Opening trace files in the main window: the open command, command-line names, dropped files
// and the members of a linked group; and the spreadsheet export of a trace.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include "analysis/export/ExcelExport.h"
#include "app/base/DialogTexts.h"
#include "app/base/Prompter.h"
#include "app/base/TraceFileNames.h"
#include "app/MainActionList.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "host/modules/Modules.h"
#include "model/LogFile.h"
#include "model/SorData.h"

std::string LocalFileName(const QUrl& url) {
    // The bytes of the path as the URL carries them percent-encoded: a name that is not valid
    // UTF-8 (written by an older instrument in another code page) keeps its bytes, where
    // toLocalFile would give it replacement characters and so another name.
    std::string name;
    if (!url.host().isEmpty()) name = "//" + url.host(QUrl::FullyEncoded).toStdString();
    name += QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    return name;
}

void TfrmMain::OpenFile(const std::string& name) {
    if (closed) return;
    const std::string path = StripOpenFileQuotes(name);
    // A missing file, a folder, a device or a pipe is refused by the reader with its reason.
    auto ref = std::make_unique<TRef>(path.c_str());
    if (!Modules->Files->LoadDataFile(ref.get())) return; // the reader has told the user

    // The other members of the trace's linked group.
    std::vector<TString> linked;
    if (const TSorBlockQZVParameters* q = ref->SorData->QZVParams) {
        const size_t n = std::min(size_t(q->TNWL), q->Names.size());
        linked.assign(q->Names.begin(), q->Names.begin() + std::ptrdiff_t(n));
    }
    bool openLinked = false;
    if (!linked.empty()) {
        const std::string caption = QFile::decodeName(FilePartOf(path).c_str()).toStdString();
        openLinked = Prompter().MessageBox("Open with linked files", caption, piQuestion, pbYesNo) == prYes;
    }

    TfrmChild* child = NewChild(path);
    child->AddRef(ref.release());
    if (!openLinked) return;
    for (const TString& stored : linked) {
        const std::string member = LinkedFilePath(stored, path);
        if (member.empty()) continue; // too short a name, or no such file
        auto other = std::make_unique<TRef>(member.c_str());
        // A full window refuses (and deletes) the trace.
        if (Modules->Files->LoadDataFile(other.get())) child->AddRef(other.release());
    }
}

TfrmChild* TfrmMain::NewChild(const std::string& name) {
    if (children.empty()) panLeft->show();
    auto* child = new TfrmChild(this);
    child->UserThresholdsFile = AppFile("ThresH.ini");
    child->setWindowTitle(QFile::decodeName(FilePartOf(name).c_str()));
    if (ChildCount() == 1) {
        ShowFullToolbar(true);
        if (Preferences.MaximizeNew) child->showMaximized();
    }
    return child;
}

void TfrmMain::DropFiles(const std::vector<std::string>& files) {
    for (const std::string& file : files) OpenFile(file);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
}

void TfrmMain::dropEvent(QDropEvent* event) {
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(LocalFileName(url));
    if (files.empty()) return;
    event->acceptProposedAction();
    DropFiles(files);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // The space key on the trace list selects that trace.
    if (watched == lbxRefList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        ActionExecute(ActionList->Find("actCmpRefSelect"));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- spreadsheet export ----------------------------------------------------------------------------

void TfrmMain::OpenExcel() { Spreadsheet->OpenExcel(); }

bool TfrmMain::ExportToExcel(const TSorData* trace, const std::string& target) {
    return Spreadsheet->ExportToExcel(trace, target);
}

void TfrmMain::CloseExcel() { Spreadsheet->CloseExcel(); }

bool TfrmMain::ExportTraceToExcel(const TSorData* trace, const std::string& target) {
    return Spreadsheet->ExportTrace(trace, target);
}

bool TfrmMain::WriteTextFile(const TSorData* trace, const std::string& name) {
    return Spreadsheet->WriteTextFile(trace, name);
}
