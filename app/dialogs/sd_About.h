// The about box: the program's icon, name, version, copyright line, web and mail links and
// comment, read from the program's version record.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

class TfrmAbout : public QDialog {
public:
    // moduleFile: the file whose version record is shown; empty for the running program.
    explicit TfrmAbout(QWidget* owner, const std::string& moduleFile = std::string());

    // Open the web link, and the mail link with "mailto:" before the address, through OpenUrl.
    void WebSiteClick();
    void EmailClick();

    // Opens a link with the desktop's handler (QDesktopServices::openUrl); tests replace it.
    std::function<void(const QString& url)> OpenUrl;
    // OK is also the cancel button: Escape ends the box with mrOk.
    void reject() override;

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* WebSite = nullptr;
    QLabel* Email = nullptr;
    QLabel* Comments = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
