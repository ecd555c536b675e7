#include "app/Program.h"

#include <QApplication>

#include "app/CommandLine.h"
#include "app/base/Prompter.h"
#include "app/dialogs/QtPrompter.h"
#include "app/dialogs/sd_ClsC.h"
#include "app/MainImages.h"
#include "app/sd_Main.h"
#include "model/LogFile.h"
#include "platform/ExeDir.h"

void PrepareApplication(QApplication& app) {
    UseCNumericLocale();
    app.setApplicationName(QStringLiteral("Qirel"));
    app.setWindowIcon(MainImageIcon(imProgram));
}

TProgram::TProgram(const std::string& appDir) { Make(appDir, false); }

TProgram::TProgram(const std::string& appDir, int argc, const char* const* argv) {
    const std::string commandLine = CommandLineText(argc, argv);
    Make(appDir, AsksAutoStart(CommandLineTokens(commandLine)));
    main->ProcessCommandLine = commandLine;
}

void TProgram::Make(const std::string& appDir, bool unattended) {
    // Boxes shown while the main window is made (a language file that cannot be read) are real
    // boxes already, or logged ones in an unattended run.
    if (unattended)
        prompter = std::make_unique<TUnattendedPrompter>();
    else
        prompter = std::make_unique<TQtPrompter>(nullptr);
    // Nobody watches an unattended run's log, which a full disk may not even take: its errors
    // also go to standard error.
    if (unattended) SetErrorEcho(stderr);
    echoesErrors = unattended;
    SetPrompter(prompter.get());
    main = std::make_unique<TfrmMain>(nullptr, appDir.empty() ? ExecutableDir() : appDir);
    CloseConfirm();
}

TProgram::~TProgram() {
    if (&Prompter() == prompter.get()) SetPrompter(nullptr);
    main.reset();
    if (echoesErrors) SetErrorEcho(nullptr);
}
