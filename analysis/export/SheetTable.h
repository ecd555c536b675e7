// A worksheet's cells in memory, read from a tab-separated text file: one row per line, one
// cell per tab-separated field; a field that is a whole finite decimal number is a number, any
// other non-empty field a text, an empty field no cell. Lines may be of any length. The table is
// kept compact (8 bytes and a kind byte per cell, in blocks that never move, so that growing it
// copies nothing): a trace of a million points takes about 36 MB.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

enum TSheetCellKind : uint8_t { sckEmpty = 0, sckNumber, sckText };

class TSheetTable {
public:
    // Rows a worksheet holds; lines beyond them are counted but not kept (Overflow).
    static constexpr int64_t kMaxRows = 1048576;
    // Columns a worksheet holds.
    static constexpr int kMaxColumns = 16384;

    int64_t RowCount() const { return int64_t(rowEnd.size()); }
    // Cells of row r (0-based): its fields, the empty ones included.
    int CellCount(int64_t r) const;
    TSheetCellKind Kind(int64_t r, int c) const { return kind[CellIndex(r, c)]; }
    double Number(int64_t r, int c) const { return value[CellIndex(r, c)]; }
    const std::string& Text(int64_t r, int c) const { return texts[size_t(value[CellIndex(r, c)])]; }

    // Appends one line (without its line break; a trailing carriage return is dropped).
    void AddLine(std::string_view line);
    void Clear();
    // The lines were more than a worksheet has rows (those beyond kMaxRows were dropped), or a
    // line had more fields than it has columns (those beyond kMaxColumns were dropped).
    bool Overflow() const { return overflow; }
    // The widest row's field count.
    int MaxColumns() const { return maxColumns; }

private:
    size_t CellIndex(int64_t r, int c) const { return size_t((r > 0 ? rowEnd[size_t(r - 1)] : 0) + uint64_t(c)); }

    std::deque<uint64_t> rowEnd; // cells before the end of each row
    std::deque<double> value;    // a number, or the index of a text
    std::deque<TSheetCellKind> kind;
    std::vector<std::string> texts;
    int maxColumns = 0;
    bool overflow = false;
};

// Reads the file into the table (emptied first); false with a reason in error when it cannot be
// opened or read.
bool ReadSheetTable(const std::string& path, TSheetTable& table, std::string* error);
