// The report builder: previews and prints the report of a trace window. For each report it
// builds a fresh report form for the window's traces and shows it in the print preview or
// prints it on the program's printer (the one chosen in the printer set-up). One exists in the
// program; the module host owns it, the main window makes it for the host and gives it the
// preferences and colours, and the trace window's Preview and Print commands call it.
#pragma once

#include <memory>

#include "view/Canvas.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;
class TIni;
class TRefColors;
class TRefList;
class TRefPreferences;
class TfrmPrint;

class TModulePrint {
public:
    // An empty print set-up (no file yet), no form.
    TModulePrint();
    // Deletes the form of the last report, then the set-up.
    ~TModulePrint();
    TModulePrint(const TModulePrint&) = delete;
    TModulePrint& operator=(const TModulePrint&) = delete;

    // Builds the report of refs (a trace window's list; V and B its drawing surface's value and
    // border rectangles) and previews it (mode 0) or prints it (mode 1); any other mode only
    // builds it. 1 when the report was shown or printed (or built), 0 after an error, which the
    // user has been told (message 3111) and which is logged.
    int PrintReport(TRefList* refs, const TRect* valueRect, const TRect* borderRect, int mode);
    // PrintReport's two halves: the new form, filled (1; 0 without a form), and the preview or
    // print of the form built last (1 shown or printed, 0 after the error message).
    int BuildReport(TRefList* refs, const TRect* valueRect, const TRect* borderRect);
    int ShowReport(int mode);
    // Every band, label and memo of the form in black and white: colours other than black
    // become white, font colours other than white black.
    void MakeMonochrome();

    // The program's printer: made on first use, kept for the program's life; the printer
    // set-up dialog chooses it and the reports print on it.
    QPrinter& Printer();

    int GroupIndex = 0;            // the trace whose group block is being filled
    std::unique_ptr<TIni> Setup;   // the print set-up file, loaded anew by each report that uses it
    TRect ValueRect{};             // of the last report (the whole range)
    TRect BorderRect{};            // of the last report (the visible window)
    TRefList* Refs = nullptr;      // the traces of the last report (borrowed)
    std::unique_ptr<TfrmPrint> Form; // the form of the last report; null before the first
    TRefPreferences* Preferences = nullptr; // the main window's (borrowed)
    // The main window's colours (borrowed), for the event information boxes on the picture.
    const TRefColors* Colors = nullptr;
    // The window the preview dialog belongs to (null: none).
    QWidget* PreviewParent = nullptr;
    // Where mode 1 prints: the program's printer unless a test tool sets another device (a PDF
    // writer); not owned.
    QPagedPaintDevice* OutputDevice = nullptr;

private:
    std::unique_ptr<QPrinter> printer;
};

// How the module host makes and deletes the report builder, whose type it does not know.
TModulePrint* NewModulePrint();
void DeleteModulePrint(TModulePrint* print);
