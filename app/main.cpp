// Vantrel: the program entry. It makes the application, the main window and the close question,
// and runs the event loop. An exception that reaches an event handler is told through the
// program's prompter (a message box, or the log in an unattended run) and the program goes on;
// one that reaches the entry is shown in a message box (written to the error output in an
// unattended run) and the program ends.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <string>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/base/Prompter.h"
#include "app/sd_Main.h"

namespace {

bool g_unattended = false;

void ShowException(const char* what) {
    if (g_unattended) {
        std::fprintf(stderr, "Qirel: %s\n", what);
        return;
    }
    QMessageBox::critical(nullptr, QStringLiteral("Qirel"), QString::fromLocal8Bit(what));
}

class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Prompter().MessageBox(e.what(), "Qirel", piError, pbOk);
        } catch (...) {
            Prompter().MessageBox("Unknown error.", "Qirel", piError, pbOk);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    PrepareApplication(app);
    try {
        // The application has taken its own options out of argv; the rest is the command line.
        g_unattended = AsksAutoStart(CommandLineTokens(CommandLineText(argc, argv)));
        TProgram program(std::string(), argc, argv);
        program.Main()->show();
        return app.exec();
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Unknown error.");
    }
    return g_unattended ? 1 : 0;
}
