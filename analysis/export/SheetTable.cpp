/*
 * Reads a tab-separated text file into a flat table. Each cell's number and kind go into the
 * parallel vectors value and kind; a text cell's value is its index in texts. rowEnd holds the
 * running cell count at the end of each row, so row r spans cells rowEnd[r-1] up to rowEnd[r].
 * Rows and columns past the limits are dropped and set overflow.
 */
#include "analysis/export/SheetTable.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A field is a number when the whole of it is a finite decimal number ("-3.25", "1e-3"). A
// zero is a zero whatever its sign: "-0.000000" (a level just below 0 dB as six decimals write
// it, or the top of the scale) is no "-0" in a cell.
bool ParseNumber(std::string_view field, double& v) {
    if (field.empty()) return false;
    const char* end = field.data() + field.size();
    auto [p, ec] = std::from_chars(field.data(), end, v, std::chars_format::general);
    // This turns -0 into +0.
    if (v == 0) v = 0;
    return ec == std::errc() && p == end && std::isfinite(v);
}

} // namespace

// With rowEnd {3, 5}, row 1 starts at cell 3 and has 5 - 3 = 2 cells.
int TSheetTable::CellCount(int64_t r) const {
    const uint64_t start = r > 0 ? rowEnd[size_t(r - 1)] : 0;
    return int(rowEnd[size_t(r)] - start);
}

void TSheetTable::AddLine(std::string_view line) {
    // Removes the carriage return of CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Rows past kMaxRows are dropped whole, but overflow still records that they existed.
    if (RowCount() >= kMaxRows) {
        overflow = true;
        return;
    }
    int columns = 0;
    size_t start = 0;
    while (true) {
        // An empty line still yields one empty cell, because the search finds no tab and the
        // remaining field is empty.
        const size_t tab = line.find('\t', start);
        const std::string_view field = line.substr(start, tab == std::string_view::npos ? std::string_view::npos
                                                                                        : tab - start);
        // Fields past kMaxColumns are dropped, and the row keeps its first kMaxColumns cells.
        if (columns == kMaxColumns) {
            overflow = true;
            break;
        }
        double number = 0;
        if (field.empty()) {
            value.push_back(0);
            kind.push_back(sckEmpty);
        } else if (ParseNumber(field, number)) {
            value.push_back(number);
            kind.push_back(sckNumber);
        } else {
            // A text cell's value is the index of its string in texts.
            value.push_back(double(texts.size()));
            kind.push_back(sckText);
            texts.emplace_back(field);
        }
        ++columns;
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    rowEnd.push_back(uint64_t(value.size()));
    if (columns > maxColumns) maxColumns = columns;
}

void TSheetTable::Clear() {
    rowEnd.clear();
    value.clear();
    kind.clear();
    texts.clear();
    // shrink_to_fit releases the memory of a large table as well as emptying it.
    rowEnd.shrink_to_fit();
    value.shrink_to_fit();
    kind.shrink_to_fit();
    texts.shrink_to_fit();
    maxColumns = 0;
    overflow = false;
}

bool ReadSheetTable(const std::string& path, TSheetTable& table, std::string* error) {
    table.Clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t n;
    // getline grows the buffer to fit lines of any length, and n counts the newline it keeps.
    while ((n = ::getline(&buffer, &capacity, f)) >= 0) {
        std::string_view line(buffer, size_t(n));
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        table.AddLine(line);
    }
    const bool failed = std::ferror(f) != 0;
    // errno is saved before free and fclose can change it.
    const int err = errno;
    std::free(buffer);
    std::fclose(f);
    if (failed) {
        if (error) *error = std::strerror(err);
        // After a read error, the partly read rows are cleared so the caller gets an empty table.
        table.Clear();
        return false;
    }
    return true;
}
