/*
 * Holds the workbook as a TSheetTable in book and saves it as an ".xlsx" file. OpenBook reads a
 * tab-separated file into the table. SaveBookAs writes the table with WriteXlsxWorkbook into a
 * temporary file, then copies that file over the target through WriteWholeFile. CloseBook and Quit
 * drop the table. Cell texts pass through WorksheetText on the way out. SaveBookAs needs an open
 * book, and it removes its temporary file whenever one was made.
 */
#include "analysis/export/XlsxApplication.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include "model/FileWrite.h"
#include "model/LogFile.h"
#include "model/SorString.h"
#include "platform/TempFile.h"

namespace {

// Copies the file at source into the open descriptor; 0 or the errno value.
int CopyFileInto(const std::string& source, int fd) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    char buffer[1 << 16];
    int err = 0;
    while (!err) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        // A read of 0 is the end of the file: the loop ends with err still 0.
        if (n == 0) break;
        if (n < 0) {
            // An interrupted read is retried; any other error ends both loops through err.
            if (errno != EINTR) err = errno;
            continue;
        }
        // write may take fewer bytes than asked, so this loop writes the rest of the chunk until
        // it is done or fails.
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t k = ::write(fd, buffer + done, size_t(n - done));
            if (k < 0) {
                if (errno != EINTR) err = errno;
            } else {
                done += k;
            }
        }
    }
    ::close(in);
    return err;
}

} // namespace

std::string WorksheetText(const std::string& cp1251) {
    TString narrow(cp1251.c_str());
    TwString wide = NarrowToWide(narrow);
    std::u16string text(wide.c_str(), size_t(wide.Length()));
    for (char16_t& c : text)
        if (c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF) c = u'?';
    return Utf16ToUtf8(text);
}

bool WriteXlsxWorkbook(const TSheetTable& table, const std::string& path, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (table.Overflow() || table.RowCount() > TSheetTable::kMaxRows || table.MaxColumns() > TSheetTable::kMaxColumns)
        return fail("the table is larger than a worksheet (" + std::to_string(TSheetTable::kMaxRows) + " rows, " +
                    std::to_string(TSheetTable::kMaxColumns) + " columns)");
    lxw_workbook_options options{};
    // In constant-memory mode each row is flushed once a later row is started, so the loops below
    // write strictly row by row, columns in order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (!workbook) return fail("the workbook could not be made");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // A worksheet that could not be added counts as a write error, so the workbook is still closed
    // below.
    lxw_error written = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (int64_t r = 0; r < table.RowCount() && written == LXW_NO_ERROR; ++r) {
        const int cells = table.CellCount(r);
        for (int c = 0; c < cells && written == LXW_NO_ERROR; ++c) {
            const auto row = lxw_row_t(r);
            const auto col = lxw_col_t(c);
            switch (table.Kind(r, c)) {
            case sckNumber: written = worksheet_write_number(sheet, row, col, table.Number(r, c), nullptr); break;
            case sckText:
                // The temporary string from WorksheetText lives until the call returns, so its
                // c_str stays valid.
                written = worksheet_write_string(sheet, row, col, WorksheetText(table.Text(r, c)).c_str(), nullptr);
                break;
            case sckEmpty: break;
            }
        }
    }
    // Closing also frees the workbook, so it runs whatever happened before.
    const lxw_error closed = workbook_close(workbook);
    // When both fail, the cell error is the one reported.
    if (written != LXW_NO_ERROR) return fail(std::string("a cell could not be written: ") + lxw_strerror(written));
    if (closed != LXW_NO_ERROR) return fail(std::string("the workbook could not be written: ") + lxw_strerror(closed));
    return true;
}

bool TXlsxApplication::Start(bool) { return true; }

bool TXlsxApplication::OpenBook(const std::string& fileName) {
    auto table = std::make_unique<TSheetTable>();
    std::string why;
    if (!ReadSheetTable(fileName, *table, &why)) {
        LogError('M', "spreadsheet: the table could not be read", (fileName + ": " + why).c_str());
        return false;
    }
    // The table is replaced only after a successful read, so a failed open keeps the previous
    // book.
    book = std::move(table);
    return true;
}

bool TXlsxApplication::SaveBookAs(const std::string& fileName) {
    // Saving with no open book fails without logging.
    if (!book) return false;
    // The workbook is made in a file of its own first and copied into place whole, so that a
    // failure at any step leaves the target as it was.
    const std::string made = MakeTempFile("vantrel-book", ".xlsx");
    std::string why;
    bool saved = false;
    if (made.empty()) {
        why = std::string("no temporary file: ") + std::strerror(errno);
    } else if (WriteXlsxWorkbook(*book, made, &why)) {
        const char* step = nullptr;
        // CopyFileInto's errno result becomes err; step, when set, names the stage of
        // WriteWholeFile that failed.
        const int err = WriteWholeFile(
            fileName, [&made](int fd) { return CopyFileInto(made, fd); }, rmKeepMode, &step);
        saved = err == 0;
        if (!saved) why = std::string(step ? step : "write failed") + ": " + std::strerror(err);
    }
    if (!made.empty()) ::unlink(made.c_str());
    if (!saved) LogError('M', "spreadsheet: the workbook could not be saved", (fileName + ": " + why).c_str());
    return saved;
}

bool TXlsxApplication::CloseBook() {
    // Closing when no book is open reports false; Quit succeeds either way.
    if (!book) return false;
    book.reset();
    return true;
}

bool TXlsxApplication::Quit() {
    book.reset();
    return true;
}
