// The report builder: previews and prints the report of a trace window. For each report it
// builds a fresh report form for the window's traces and, when the preferences ask for it,
// rearranges the form from a print set-up file: page margins and orientation, a standard report
// with event tables or a group report with one block per trace (in page columns), and the
// content of each band as items: memos filled from field templates and trace pictures. Then it
// shows the form in the print preview or prints it on the program's printer (the one chosen in
// the printer set-up). One exists in the program; the module host owns it, the main window makes
// it for the host and gives it the preferences and colours, and the trace window's Preview and
// Print commands call it.
//
// Geometry and band heights of a set-up are millimetres; what the builder places is cut to
// the page: an item to its band, a band to the printable height, so no set-up makes a picture
// larger than the page or a band that never fits.
#pragma once

#include <memory>
#include <string>

#include "analysis/report/ReportPrinter.h"
#include "view/Canvas.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;
class TIni;
class TQRImage;
class TQRMemo;
class TReportBand;
class TReportComponent;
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
    // user has been told and which is logged: message 3112 when the set-up file cannot be read,
    // 3113 when it cannot be applied, 3111 when the report cannot be shown or printed.
    int PrintReport(TRefList* refs, const TRect* valueRect, const TRect* borderRect, int mode);
    // PrintReport's two halves: the new form, filled and arranged by the set-up file when the
    // preferences say so (1; 0 after message 3112 or 3113), and the preview or print of the form
    // built last (1 shown or printed, 0 after the error message).
    int BuildReport(TRefList* refs, const TRect* valueRect, const TRect* borderRect);
    int ShowReport(int mode);

    // ---- arranging the form from the set-up (each on the current form) ----
    // Margins and orientation from section "report" when it exists (a negative margin is the
    // paper's edge).
    void SetupPage();
    // A band from its section (nothing when the section or the band does not exist): colour,
    // height, page break, frame and items; a band of height 0 then becomes as high as its items
    // reach (the band's Tag) plus 5 pixels.
    void SetupBand(TReportBand* band, const char* section);
    // One item line: a picture for content "IMG", else a memo; an item with fewer than two '|'
    // adds nothing.
    void AddItem(TReportBand* band, const char* item);
    // geometry: left, top, width and height in millimetres (Right and Bottom hold width and
    // height; 0: automatic). Each raises the band's Tag to its bottom edge in pixels.
    TQRMemo* AddMemo(TReportBand* band, const TRect& geometry, const char* memoTemplate, const char* options);
    TQRImage* AddImage(TReportBand* band, const TRect& geometry, const char* letters);
    // The lines of a memo (or the caption of a label) from the template in its hint, for the
    // trace Refs[GroupIndex].
    void FillMemo(TReportComponent* memo);
    // The picture from the letters in its hint.
    void DrawImage(TQRImage* picture);
    // Memos and labels of the band filled again (emptied once GroupIndex is past the traces),
    // pictures drawn again.
    void RefillBand(TReportBand* band);
    // Deletes every label, memo and picture whose Tag is greater than limit.
    void RemoveFormItems(int limit);
    // Every band, label and memo of the form in black and white: colours other than black
    // become white, font colours other than white black.
    void MakeMonochrome();
    // The record handler of a group report: the next trace's block, while there is one.
    void GroupNeedData(bool& more);

    // The program's printer: made on first use, kept for the program's life (renewed with its
    // settings when a failed job left it unable to take new ones); the printer set-up dialog
    // chooses it and the reports print on it, or into the PDF file it names.
    QPrinter& Printer();
    // Where the reports go: the printer and the PDF file it names.
    TReportPrinter& Output() { return output; }
    // The printer set up or about to print for a trace (its file name): a PDF file named after
    // the trace it was chosen for (as the set-up dialog proposes it) takes this trace's name in
    // the same folder, so that no trace's report goes over another trace's file; a name of the
    // user's own stays.
    void FollowTrace(const std::string& traceName);
    // The trace the printer's output file was last chosen or renamed for.
    std::string OutputTrace;

    int GroupIndex = 0;                     // the trace whose group block is being filled
    std::unique_ptr<TIni> Setup;            // the print set-up file, loaded anew by each report that uses it
    TRect ValueRect{};                      // of the last report (the whole range)
    TRect BorderRect{};                     // of the last report (the visible window)
    TRefList* Refs = nullptr;               // the traces of the last report (borrowed)
    std::unique_ptr<TfrmPrint> Form;        // the form of the last report; null before the first
    TRefPreferences* Preferences = nullptr; // the main window's (borrowed)
    // The main window's colours (borrowed), for the event information boxes on the picture.
    const TRefColors* Colors = nullptr;
    // The window the preview dialog belongs to (null: none).
    QWidget* PreviewParent = nullptr;
    // Where mode 1 prints: the program's printer unless a test tool sets another device (a PDF
    // writer); not owned.
    QPagedPaintDevice* OutputDevice = nullptr;
    // The folder of the set-up files, with its trailing '/': the executable's folder.
    std::string ExeDir;

private:
    // The printable area of the page in design pixels: width, height and column width.
    struct TPrintArea {
        double Width = 0, Height = 0, ColumnWidth = 0;
    };
    TPrintArea PrintArea() const;
    // Step 3 of a report: the set-up file loaded and applied (1), or 0 after message 3112 or 3113.
    int ApplySetup();
    void ApplySetupFile();
    // An item's rectangle in pixels on its band, cut to the band (width and height 0 stay
    // automatic).
    TRect PlaceItem(const TReportBand* band, const TRect& geometry) const;
    // The band's height limit in pixels: its own height, or the printable height when automatic.
    int BandLimit(const TReportBand* band) const;
    // The width the band prints in, in pixels: the printable width, or a page column's.
    double BandWidth(const TReportBand* band) const;
    bool PrintsInColour() const;
    // Mode 1 of ShowReport: the form onto OutputDevice when a tool set one, else onto the
    // program's printer or into its PDF file. Empty when printed, else why not.
    std::string PrintForm();

    TReportPrinter output;
};

// A print that failed: logged ("error doing print." with the cause as its detail) and shown in
// message 3111 ("Print error!", caption "!") with the cause under it.
void TellPrintFailure(const std::string& cause);

// How the module host makes and deletes the report builder, whose type it does not know.
TModulePrint* NewModulePrint();
void DeleteModulePrint(TModulePrint* print);
