#include "app/base/SettingsReport.h"

#include <cstring>

#include "app/base/DialogTexts.h"
#include "app/base/Prompter.h"
#include "model/Ini.h"
#include "model/LogFile.h"

namespace {

// The system's words for an errno value, as a sentence: "No space left on device."
std::string SystemErrorText(int err) {
    return err ? std::string(std::strerror(err)) + "." : std::string("unknown cause.");
}

} // namespace

int ReportSettingsSave(int result, const std::string& path) {
    if (result == iniSaveOk) return result;
    std::string text = path + " - " + DialogTextUtf8(result == iniSaveDenied ? 3103 : 3102);
    // Text 3103 names its cause; 3102 is followed by the system's words for it.
    const int err = LastIniSaveError();
    if (result != iniSaveDenied && err != 0) text += " " + SystemErrorText(err);
    const std::string cause = result == iniSaveDenied ? "no write permissions." : SystemErrorText(err);
    LogError('M', "error writing settings file:", (path + ": " + cause).c_str());
    Prompter().MessageBox(text, DialogTextUtf8(3001), piError, pbOk);
    return result;
}
