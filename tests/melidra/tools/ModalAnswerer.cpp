// Loaded into a program under test with LD_PRELOAD: answers every modal window the program
// shows, message boxes with OK and other dialogs with Cancel, and writes each answer to stderr
// ("box: caption | text" or "dialog: caption"), so that a test can run a GUI program to its end.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

namespace {

void AnswerModalWindow() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        std::fprintf(stderr, "box: %s | %s\n", qUtf8Printable(box->windowTitle()), qUtf8Printable(box->text()));
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
        std::fprintf(stderr, "dialog: %s\n", qUtf8Printable(dialog->windowTitle()));
        dialog->reject();
    }
    std::fflush(stderr);
}

void StartAnswering() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, &AnswerModalWindow);
    timer->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartAnswering)
