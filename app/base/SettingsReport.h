// Telling the user that a settings file could not be saved, as every part of the program that
// writes one does.
#pragma once

#include <string>

// Reports a settings file that could not be saved (result of TIni::Save, TIni::LoadForUpdate
// and the writers built on them): 4 shows text 3103 "Error writing file: no write
// permissions.", any other failure text 3102 "Error writing file.", each after the path and
// " - ", with caption 3001 "Error!" and the error icon, through the prompter; the failure is
// logged. 0 shows nothing. Returns the result.
int ReportSettingsSave(int result, const std::string& path);
