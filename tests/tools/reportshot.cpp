// reportshot [--portrait | --setup FILE._pe] OUT.pdf SOURCE...: renders, offscreen, the trace
// report of one trace window holding the traces of the sources into a PDF, exactly as the Print
// command does (the main window's report builder with the window's value and border
// rectangles), the printer being a PDF writer. A SOURCE is a SOR file or "gen:N", a generated
// long-haul trace of N points. --setup applies a print set-up file (a path) as the preferences
// do with one chosen next to the program: its folder becomes the builder's folder of set-up
// files and its name the preference. --portrait applies the portrait set-up that ships next to
// the program (PortraitReport._pe in build/bin), the way to print the report in portrait. A
// set-up that cannot be read or applied ends the tool with 1 and the builder's message on
// stderr. The PDF is written whole or not at all.
//
// reportshot --cable LIST.rfl OUT.pdf: the cable protocol of a batch list, as the batch print
// command makes it from the main window's list (the list loaded as the batch dialog's Open
// does, every trace analysed again).
#include <QApplication>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/batch/BatchProtocol.h"
#include "analysis/batch/Refbatch.h"
#include "analysis/report/ModulePrint.h"
#include "analysis/report/sd_PrintR.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "host/modules/Modules.h"
#include "tools/ToolTrace.h"

namespace {

// The builder's messages go to stderr.
class TStderrPrompter : public TPrompter {
public:
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon, TPromptButtons) override {
        std::fprintf(stderr, "reportshot: %s: %s\n", caption.c_str(), text.c_str());
        return prOk;
    }
};

int Usage() {
    std::fprintf(stderr, "usage: reportshot [--portrait | --setup FILE._pe] OUT.pdf FILE|gen:POINTS...\n"
                         "       reportshot --cable LIST.rfl OUT.pdf\n");
    return 2;
}

// The cable protocol of the list into out.
int CableReport(int argc, char** argv, const char* list, const char* out) {
    QApplication app(argc, argv);
    TfrmMain frame;
    if (!frame.BatchList->LoadFromFile(list)) {
        std::fprintf(stderr, "reportshot: cannot read %s\n", list);
        return 1;
    }
    for (const std::string& skipped : frame.BatchList->Skipped)
        std::fprintf(stderr, "reportshot: left out %s\n", skipped.c_str());
    QSaveFile file(QString::fromLocal8Bit(out));
    bool printed = false;
    if (file.open(QIODevice::WriteOnly)) {
        TfrmPrintR form(ProtocolListOf(*frame.BatchList));
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("reportshot"));
        printed = form.Print(writer);
    }
    if (!printed || !file.commit()) {
        std::fprintf(stderr, "reportshot: the protocol could not be written to %s\n", out);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--cable") == 0) {
        if (argc != 4) return Usage();
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return CableReport(argc, argv, argv[2], argv[3]);
    }
    const char* setup = nullptr;
    int arg = 1;
    for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg) {
        const char* chosen = nullptr;
        if (std::strcmp(argv[arg], "--portrait") == 0)
            chosen = REPORTSHOT_PORTRAIT_SETUP;
        else if (std::strcmp(argv[arg], "--setup") == 0 && arg + 1 < argc)
            chosen = argv[++arg];
        if (!chosen || setup) return Usage(); // one set-up at most
        setup = chosen;
    }
    if (argc - arg < 2) return Usage();
    const char* out = argv[arg++];
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    TStderrPrompter prompter;
    SetPrompter(&prompter);
    TfrmMain frame;
    frame.resize(1100, 760);
    frame.show();
    if (setup) {
        const QFileInfo file(QString::fromLocal8Bit(setup));
        frame.Preferences.PrintEx = 1;
        frame.Preferences.PrintExSetupFile = file.fileName().toLocal8Bit().constData();
        frame.Modules->Print->ExeDir = file.absolutePath().toLocal8Bit().toStdString() + "/";
    }
    auto* child = new TfrmChild(&frame);
    for (; arg < argc; ++arg) {
        auto ref = std::make_unique<TRef>(argv[arg]);
        std::string error;
        if (!LoadToolTrace(*ref->SorData, argv[arg], error)) {
            std::fprintf(stderr, "reportshot: %s: %s\n", argv[arg], error.c_str());
            return 1;
        }
        child->AddRef(ref.release()); // a ninth trace is refused and deleted
    }
    child->showMaximized();
    QApplication::processEvents();

    QSaveFile file(QString::fromLocal8Bit(out));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "reportshot: cannot write %s\n", out);
        return 1;
    }
    TModulePrint& print = *frame.Modules->Print;
    int printed = 0;
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("reportshot"));
        print.OutputDevice = &writer;
        const TRect values = child->RefBox->MarkersBox->GetValueRect();
        const TRect window = child->RefBox->MarkersBox->GetBorderRect();
        if (print.BuildReport(child->RefList.get(), &values, &window)) printed = print.ShowReport(1);
        print.OutputDevice = nullptr;
    }
    if (!printed || !file.commit()) {
        std::fprintf(stderr, "reportshot: the report could not be written to %s\n", out);
        return 1;
    }
    return 0;
}
