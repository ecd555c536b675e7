#include "app/Program.h"

#include <QApplication>

#include "app/CommandLine.h"
#include "app/dialogs/QtPrompter.h"
#include "app/dialogs/sd_ClsC.h"
#include "app/MainImages.h"
#include "app/sd_Main.h"
#include "platform/ExeDir.h"

void PrepareApplication(QApplication& app) {
    UseCNumericLocale();
    app.setApplicationName(QStringLiteral("Qirel"));
    app.setWindowIcon(MainImageIcon(imProgram));
}

TProgram::TProgram(const std::string& appDir) {
    // Boxes shown while the main window is made (a language file that cannot be read) are real
    // boxes already.
    prompter = std::make_unique<TQtPrompter>(nullptr);
    SetPrompter(prompter.get());
    main = std::make_unique<TfrmMain>(nullptr, appDir.empty() ? ExecutableDir() : appDir);
    CloseConfirm();
}

TProgram::TProgram(const std::string& appDir, int argc, const char* const* argv) : TProgram(appDir) {
    main->ProcessCommandLine = CommandLineText(argc, argv);
}

TProgram::~TProgram() {
    if (&Prompter() == prompter.get()) SetPrompter(nullptr);
    main.reset();
}
