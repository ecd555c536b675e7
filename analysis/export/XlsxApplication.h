// The program's spreadsheet application behind TExcel: starting and quitting it need nothing;
// opening a workbook reads a tab-separated text file into a table in memory (SheetTable);
// saving writes that table as the one worksheet of an ".xlsx" workbook with libxlsxwriter in
// its constant-memory mode, rows in order, and puts the workbook in place whole or not at all
// (FileWrite): a workbook that could not be written, or a table with more rows or columns than
// a worksheet holds, is a failure and leaves the file that was there as it was. Texts of the
// table are the program's code page 1251 and go into the workbook as UTF-8, with control
// characters (which a workbook cannot hold) as '?'.
#pragma once

#include <memory>
#include <string>

#include "analysis/export/Excel.h"
#include "analysis/export/SheetTable.h"

class TXlsxApplication : public TExcelApplication {
public:
    bool Start(bool visible) override;
    bool OpenBook(const std::string& fileName) override;
    bool SaveBookAs(const std::string& fileName) override;
    bool CloseBook() override;
    bool Quit() override;

    // The workbook's table; null while none is open.
    const TSheetTable* Book() const { return book.get(); }

private:
    std::unique_ptr<TSheetTable> book;
};

// A text of the table as a worksheet holds it: code page 1251 to UTF-8, control characters as
// '?' (the tab, which never reaches a cell, included).
std::string WorksheetText(const std::string& cp1251);
// Writes the table as the one worksheet of a new workbook at path (libxlsxwriter, constant
// memory); false with a reason when the table does not fit a worksheet or the workbook could
// not be written. The file at path is written in place: callers give a new file.
bool WriteXlsxWorkbook(const TSheetTable& table, const std::string& path, std::string* error);
