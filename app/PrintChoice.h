// Where the reports went when the program last ended: the printer chosen in the printer
// set-up, or the PDF file it named (and the trace that file was named after), kept in section
// print of "ref_user.ini", so that the next start prints to the same place.
#pragma once

#include <string>

struct TPrintChoice {
    std::string Printer; // a printer's name; empty with a PDF file
    std::string Pdf;     // the PDF file the reports are written into; empty: a printer
    std::string Trace;   // the trace the PDF file was chosen or renamed for
    bool Empty() const { return Printer.empty() && Pdf.empty(); }
};

// The choice the file keeps; empty when it keeps none (or cannot be read).
TPrintChoice LoadPrintChoice(const std::string& iniPath);
// Writes the choice into section print, the rest of the file as it was; a TIniSaveResult (a
// file that exists but cannot be read is not written over).
int SavePrintChoice(const std::string& iniPath, const TPrintChoice& choice);
