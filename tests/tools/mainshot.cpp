// mainshot OUT.png [--dir DIR] [--size WxH] [--wait MS] [--action NAME]... [--] [ARGUMENTS...]:
// builds the program as its entry does (application title and numbers, main window, close
// question) with its settings and libraries in DIR (default: the folder of the built program),
// hands it the program arguments as its command line, shows it, lets the first activation run
// (trace files on the command line open), runs the named actions in order (actModeTable shows
// the event table), and writes a picture of the main window, with the event table beside it
// when that is shown, into OUT.png. Message boxes are answered Yes/OK and printed on the error
// output ("mainshot: box ..."; "mainshot: error box ..." for an error). The picture is of the
// traces: the first activation does not connect to an instrument (a serial port without one
// takes most of a minute to give up); a connection dialog that "-n" opens all the same is
// closed once it shows its result, which is printed.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/events/sd_EvTbl.h"
#include "app/base/Prompter.h"
#include "app/CommandLine.h"
#include "app/MainActionList.h"
#include "app/Program.h"
#include "app/sd_Main.h"
#include "host/forms/sd_Conn.h"

#ifndef MAINSHOT_PROGRAM_DIR
#define MAINSHOT_PROGRAM_DIR ""
#endif

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: mainshot OUT.png [--dir DIR] [--size WxH] [--wait MS] [--action NAME]... [--] [ARGUMENTS...]\n");
    return 2;
}

class TAnsweringPrompter : public TPrompter {
public:
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon icon,
                   TPromptButtons buttons) override {
        std::fprintf(stderr, "mainshot: %sbox \"%s\": %s\n", icon == piError ? "error " : "", caption.c_str(),
                     text.c_str());
        return buttons == pbYesNo || buttons == pbYesNoCancel ? prYes : prOk;
    }
};

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const char* out = argv[1];
    std::string dir = MAINSHOT_PROGRAM_DIR;
    int width = 1100, height = 760, wait = 300;
    std::vector<const char*> programArgs = {"Vantrel"};
    std::vector<std::string> actions;
    bool options = true;
    for (int i = 2; i < argc; ++i) {
        if (options && std::strcmp(argv[i], "--") == 0) {
            options = false;
        } else if (options && std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = argv[++i];
        } else if (options && std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 200 || height < 150) return Usage();
        } else if (options && std::strcmp(argv[i], "--action") == 0 && i + 1 < argc) {
            actions.push_back(argv[++i]);
        } else if (options && std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
            wait = std::atoi(argv[++i]);
        } else {
            programArgs.push_back(argv[i]);
        }
    }

    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    PrepareApplication(app);
    TProgram program(dir);
    TAnsweringPrompter prompter;
    SetPrompter(&prompter);
    QTimer connectionCloser;
    QObject::connect(&connectionCloser, &QTimer::timeout, [] {
        auto* d = dynamic_cast<TfrmConnection*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d->Timer1->isActive()) return;
        std::fprintf(stderr, "mainshot: connection: %s\n", d->lblStatus->text().toLocal8Bit().constData());
        d->close();
    });
    connectionCloser.start(20);
    TfrmMain* main = program.Main();
    main->ProcessCommandLine = CommandLineText(int(programArgs.size()), programArgs.data());
    main->Preferences.KeepPosSize = 0; // the picture has the size asked for
    main->Preferences.CheckDevice = 0;
    main->resize(width, height);
    main->show();
    QElapsedTimer t;
    t.start();
    while (main->FirstActivation == 1 && t.elapsed() < 10000) Pump(20);
    for (const std::string& name : actions) {
        TAction* action = main->ActionTable().Find(name);
        if (!action) {
            std::fprintf(stderr, "mainshot: no action %s\n", name.c_str());
            return 2;
        }
        main->ActionExecute(action);
        Pump(50);
    }
    Pump(wait);

    QImage shot = main->grab().toImage();
    if (main->EventsTableForm && main->EventsTableForm->isVisible()) {
        QImage table = main->EventsTableForm->grab().toImage();
        QImage both(shot.width() + table.width() + 8, std::max(shot.height(), table.height()), QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawImage(0, 0, shot);
        p.drawImage(shot.width() + 8, 0, table);
        p.end();
        shot = both;
    }
    SetPrompter(nullptr);
    QSaveFile file(QString::fromLocal8Bit(out));
    if (!file.open(QIODevice::WriteOnly) || !shot.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "mainshot: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %dx%d, %d trace window(s)\n", out, shot.width(), shot.height(), main->ChildCount());
    return 0;
}
