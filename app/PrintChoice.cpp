/*
 * Keeps the print choice in section print of an ini file, loaded and saved through TIni; a named
 * PDF file takes the place of a printer, so the printer is cleared on load and written empty on
 * save.
 */
#include "app/PrintChoice.h"

#include "model/Ini.h"

namespace {
const char kSection[] = "print";
} // namespace

TPrintChoice LoadPrintChoice(const std::string& iniPath) {
    TPrintChoice choice;
    TIni ini(iniPath.c_str());
    if (ini.Load() != 0) return choice;
    TIniSection* section = ini.FindSection(kSection);
    if (!section) return choice;
    choice.Printer = section->ReadString("printer", "");
    choice.Pdf = section->ReadString("pdf", "");
    choice.Trace = section->ReadString("trace", "");
    if (!choice.Pdf.empty()) choice.Printer.clear();
    return choice;
}

int SavePrintChoice(const std::string& iniPath, const TPrintChoice& choice) {
    TIni ini(iniPath.c_str());
    const int loaded = ini.LoadForUpdate();
    // Any load result other than iniSaveOk is returned before anything is written.
    if (loaded != iniSaveOk) return loaded;
    TIniSection* section = ini.GetSection(kSection);
    section->WriteString("printer", choice.Pdf.empty() ? choice.Printer.c_str() : "");
    section->WriteString("pdf", choice.Pdf.c_str());
    section->WriteString("trace", choice.Pdf.empty() ? "" : choice.Trace.c_str());
    return ini.Save();
}
