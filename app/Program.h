// The program as its entry builds it: the application's title and number format, the main
// window and the close question of the trace windows. The program's main() and the test tools
// that picture the program build it the same way.
#pragma once

#include <memory>
#include <string>

class QApplication;
class TfrmMain;
class TPrompter;

// Right after the application object is made: numbers with '.' whatever the user's locale, the
// application's title "Qirel".
void PrepareApplication(QApplication& app);

class TProgram {
public:
    // The main window (settings, language files and libraries in appDir; empty: the
    // executable's folder), then the close question of the trace windows (CloseConfirm());
    // message boxes of the program's units are shown as real boxes.
    explicit TProgram(const std::string& appDir = std::string());
    // The same, with the program's arguments (argv as the application left it, its own options
    // taken out) as the main window's command line: their bytes stay as they are, so a file name
    // that is not valid UTF-8 still names its file. A command line that asks for the automatic
    // start ("/AUTO") makes the run unattended from the start: every message box of the program
    // goes to the log instead (TUnattendedPrompter) and nobody is asked; every error logged is
    // also written to standard error (SetErrorEcho).
    TProgram(const std::string& appDir, int argc, const char* const* argv);
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    TfrmMain* Main() const { return main.get(); }

private:
    void Make(const std::string& appDir, bool unattended);

    std::unique_ptr<TPrompter> prompter;
    std::unique_ptr<TfrmMain> main;
    bool echoesErrors = false; // this program set the error echo
};
