// Folder of the running executable, where settings, language files and libraries live.
#pragma once

#include <string>

// The folder of the running program, with a trailing '/'.
std::string ExecutableDir();
// A name that is not an absolute path, taken relative to folder (given with its trailing '/').
std::string ResolveInFolder(const std::string& folder, const std::string& name);
// A name that is not an absolute path, taken relative to the executable's folder.
std::string ResolveNextToExecutable(const std::string& name);
// Makes numbers in files and dumps use '.' whatever the user's locale.
void UseCNumericLocale();
// Whether the numeric locale in force writes '.' as its decimal point. Only reads the locale,
// so any thread may ask while no thread changes it.
bool DecimalPointIsDot();
