/*
 * Hands links to the desktop's default programs through QDesktopServices and starts the on-screen
 * keyboard as a detached process found on the search path.
 */
#include "app/ShellLinks.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "model/LogFile.h"

bool OpenWebLink(const std::string& link) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(link)));
}

std::string MailLink(const std::string& address) { return "mailto:" + address; }

bool OpenMailLink(const std::string& address) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(MailLink(address))));
}

bool StartOnScreenKeyboard() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("onboard"));
    // Not found: logged and reported as not started; nothing else runs.
    if (program.isEmpty()) {
        LogMessage('M', "on-screen keyboard not installed:", "onboard");
        return false;
    }
    return QProcess::startDetached(program, {});
}
