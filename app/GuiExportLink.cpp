/*
 * Sends the export's status text to the main window's status bar and its write errors to a
 * prompter error box, running each directly on the window's thread or queuing it there from any
 * other thread.
 */
#include "app/GuiExportLink.h"

#include <QMainWindow>
#include <QMetaObject>
#include <QStatusBar>
#include <QThread>

#include "app/base/DialogTexts.h"
#include "app/base/Prompter.h"

void TGuiExportLink::OnGuiThread(std::function<void()> show) {
    if (QThread::currentThread() == window->thread())
        show();
    else
        QMetaObject::invokeMethod(window, std::move(show), Qt::QueuedConnection);
}

void TGuiExportLink::ShowStatus(const std::string& text) {
    QMainWindow* w = window;
    // The lambda captures the pointer and a copy of the text, because a queued call may run after
    // this method returns.
    OnGuiThread([w, text] { w->statusBar()->showMessage(QString::fromStdString(text)); });
}

void TGuiExportLink::ShowWriteError(const std::string& name) {
    OnGuiThread([name] { Prompter().MessageBox(WriteErrorText(name), DialogTextUtf8(3001), piError, pbOk); });
}
