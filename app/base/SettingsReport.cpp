#include "app/base/SettingsReport.h"

#include "app/base/DialogTexts.h"
#include "app/base/Prompter.h"
#include "model/Ini.h"
#include "model/LogFile.h"

int ReportSettingsSave(int result, const std::string& path) {
    if (result == iniSaveOk) return result;
    std::string text = path + " - " + DialogTextUtf8(result == iniSaveDenied ? 3103 : 3102);
    LogError('M', "error writing settings file:", path.c_str());
    Prompter().MessageBox(text, DialogTextUtf8(3001), piError, pbOk);
    return result;
}
