// The main window's spreadsheet commands: a trace written as a tab-separated text file
// (WriteTextFile) and exported through the spreadsheet export object (TExcel) as a workbook of
// its data points. The trace windows' save and the measurement thread each run the sequence
// OpenExcel, ExportToExcel, CloseExcel on the one object, from their own threads: ExportTrace
// runs the three under one lock, so that neither deletes the object the other is using, and
// the temporary text file of every export has a name of its own.
//
// What the user must be told (a text file that could not be written, a spreadsheet that would
// not start or save) goes to the log and to the link, which shows it on the GUI thread; it is
// handed over after the lock is released, so that no message box waits inside an export.
//
// The text file ("%ld\t%lf\t%lf" per point, numbers always with '.'):
//   TNDP<tab><number of point lines>
//   #<tab>km<tab>dB                       (the units of the two columns)
//   <i><tab><distance of point i, km><tab><level of point i, dB>
// for the points the trace window shows, from the trace's start to its end (i counts from the
// trace's first point: a trace whose points begin before its start, as some makers' begin
// before the time base's zero, starts later than point 0, where the window's axis starts).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TExcel;
class TExcelApplication;
class TSorData;

// Where the export's messages go. Either call may come from any thread; the texts of the
// language table are looked up by the link, on the GUI thread.
class TExcelExportLink {
public:
    virtual ~TExcelExportLink() = default;
    // The status bar's simple text (the export object's English error text).
    virtual void ShowStatus(const std::string& text) = 0;
    // The message box of a file that could not be written: name + " - " + text 3102, caption
    // text 3001, error icon.
    virtual void ShowWriteError(const std::string& name) = 0;
};

class TExcelExport {
public:
    // Messages go to link (not owned; null: the log only).
    explicit TExcelExport(TExcelExportLink* link = nullptr);
    ~TExcelExport();
    TExcelExport(const TExcelExport&) = delete;
    TExcelExport& operator=(const TExcelExport&) = delete;

    // Without an export object: a new one, started invisibly; when it does not start, its error
    // text goes to the status bar and the object stays (later calls do nothing).
    void OpenExcel();
    // The trace as text in a new file of the system's temporary folder, opened as the workbook,
    // saved as target (a name ending in ".xls" becomes ".xlsx"; the old file is replaced only by
    // a workbook written whole), closed; the temporary file is removed. Without an export object
    // nothing is written. False when the workbook was not saved (the reason is logged and shown
    // in the status bar, or told by WriteTextFile).
    bool ExportToExcel(const TSorData* trace, const std::string& target);
    // Quits the export object's application and deletes the object.
    void CloseExcel();
    // OpenExcel, ExportToExcel and CloseExcel under one lock: the entry of the trace windows'
    // save and of the measurement thread.
    bool ExportTrace(const TSorData* trace, const std::string& target);

    // Writes the text file; false, after the message name + " - " + text 3102 with caption 3001,
    // when it could not be written whole.
    bool WriteTextFile(const TSorData* trace, const std::string& name);

    // Makes the application of each new export object (null, or a maker that gives null: the
    // program's own). Tests set it before the first export.
    std::function<std::unique_ptr<TExcelApplication>()> MakeApplication;

private:
    struct TNotice {
        bool WriteError; // the file Text names could not be written; else a status text
        std::string Text;
    };
    using TNotices = std::vector<TNotice>;

    void Open(TNotices& notices);
    bool Export(const TSorData* trace, const std::string& target, TNotices& notices);
    void Close();
    bool WriteText(const TSorData* trace, const std::string& name, TNotices& notices);
    void Deliver(const TNotices& notices);

    TExcelExportLink* link;
    std::mutex lock; // guards excel over each call, and over a whole ExportTrace
    std::unique_ptr<TExcel> excel;
};

// The workbook name of an export target: a name ending in ".xls" (any case) gets an "x".
std::string SpreadsheetFileName(const std::string& target);
