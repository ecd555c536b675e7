// Vantrel: the program entry. It makes the application, the main window and the close question,
// and runs the event loop. An exception that reaches an event handler or the entry is shown in
// a message box; the program goes on (from a handler) or ends (from the entry).
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <string>

#include "app/Program.h"
#include "app/sd_Main.h"

namespace {

void ShowException(const char* what) {
    QMessageBox::critical(nullptr, QStringLiteral("Qirel"), QString::fromLocal8Bit(what));
}

class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ShowException(e.what());
        } catch (...) {
            ShowException("Unknown error.");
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
        TProgram program(std::string(), argc, argv);
        program.Main()->show();
        return app.exec();
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Unknown error.");
    }
    return 0;
}
