// The spreadsheet export object: five operations on a spreadsheet application (start it, open a
// workbook from a file, save the workbook under another name, close the workbook, quit), each
// answering with a boolean and keeping an English error text for the caller; two flags tell
// whether the application runs and whether a workbook is open.
//
// The application behind it is a TExcelApplication: the program's own is TXlsxApplication
// (XlsxApplication.h), which opens the tab-separated text the program writes and saves it as an
// ".xlsx" workbook; tests give their own to see and fail the calls.
#pragma once

#include <memory>
#include <string>

#include "model/SorString.h"

// What TExcel asks of the application; every call may fail (false) and may throw, which TExcel
// turns into a failure.
class TExcelApplication {
public:
    virtual ~TExcelApplication() = default;
    virtual bool Start(bool visible) = 0;
    virtual bool OpenBook(const std::string& fileName) = 0;
    virtual bool SaveBookAs(const std::string& fileName) = 0;
    virtual bool CloseBook() = 0;
    virtual bool Quit() = 0;
};

class TExcel {
public:
    // Idle: not running, no workbook, no error. Without an application the program's own is made.
    explicit TExcel(std::unique_ptr<TExcelApplication> application = nullptr);
    // Releases the application without quitting it.
    ~TExcel();
    TExcel(const TExcel&) = delete;
    TExcel& operator=(const TExcel&) = delete;

    // Starts the application (visible or not); running := true. Failure: "Error while opening
    // Excel application", running := false.
    bool Start(bool visible);
    // Without a running application: "Error while opening Excel book <name>: Excel is not
    // running." and no call of the application. Else opens the file as the workbook; book open
    // := true. Failure: "Error while opening Excel book <name>".
    bool OpenBook(const std::string& fileName);
    // Saves the workbook under the name. Failure (no workbook, or it could not be written):
    // "Error while saving Excel book".
    bool SaveBookAs(const std::string& fileName);
    // Closes the workbook; book open := false. Failure: "Error while closing Excel book".
    bool CloseBook();
    // Quits the application; running := false. Failure: "Error while closing Excel application"
    // (running stays as it was).
    bool Quit();

    bool IsRunning() const { return running; }
    bool IsBookOpen() const { return bookOpen; }
    // The message of the last failed operation; a success never clears it.
    const TString& GetLastError() const { return lastError; }

private:
    bool Fail(const std::string& text);

    std::unique_ptr<TExcelApplication> application;
    bool running = false;
    bool bookOpen = false;
    TString lastError;
};
