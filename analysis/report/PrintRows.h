// The rows of the trace report's two event tables without the report: which records and rows
// print, the texts of each row of the key event table and of the vendor section table, the
// running cumulative loss, which table titles are enabled and when the column header prints.
// The trace report form derives from this state and copies the texts into its labels; tests
// drive it directly.
//
// A standard report prints one record per table pass: its header band with the titles, then one
// row per call of NextRow. In landscape both tables print side by side, one row of each per
// report row; in portrait the key event table prints first and the vendor table under it.
// Counts are the smaller of the stored count and the events held (KeyEventCount, SectionCount).
// The row texts and their marks are those of the event table (analysis/math/EventRows.h).
#pragma once

#include <string>

#include "analysis/math/EventRows.h"
#include "analysis/math/Thresholds.h"

class TLenUnit;
class TSorData;

// Which tables' titles (title, column titles, unit labels) are enabled for the next record.
struct TTableTitles {
    bool KeyEvents = false;
    bool Sections = false;
};

// The unit labels of both tables.
struct TReportUnitTexts {
    std::string Location;    // the distance unit's name
    std::string Level;       // the level unit's name
    std::string Attenuation; // level unit "/" km unit
};
TReportUnitTexts ReportUnitTexts(TLenUnit& unit);

class TPrintRows {
public:
    // ---- the state of the report's tables (members of the report form) ----
    TSorData* SorData = nullptr; // the trace of the report
    int KeyEventsPass = 1;       // portrait: 1 while the key event table prints, 0 the vendor table
    double CumulativeLoss = 0.0; // running cumulative loss of the key event table, dB
    int EvTbl1 = 1;              // print the key event table
    int EvTbl2 = 1;              // print the vendor table
    int RowIndex = 0;            // row counter of the tables
    int Group = 0;               // group report

    // The distance unit of the texts (not owned); without one the rows hold no numbers.
    TLenUnit* RowUnit = nullptr;
    // The page is portrait (the report's orientation at the time).
    bool Portrait = false;
    // The user's warning limits that mark the key events, as the event table marks them (the
    // report reads them from "ThresH.ini"; defaults until then).
    TTHU Limits;

    // N and M: key events and vendor sections of the trace that may be read.
    int KeyEventRows() const;
    int SectionRows() const;

    // The start of every generation: first pass, first row, no loss yet.
    void StartRows();
    // The report asks for its next record: the titles enabled for it, and whether there is one.
    TTableTitles RecordTitles() const;
    bool MoreRecords() const;
    // The sub-detail asks for its next row: fills both row texts (blanking a table's row that
    // does not print) and says whether the row prints; moves to the next row or pass.
    bool NextRow();
    // The texts of row RowIndex of each table when more is set and the table has that row;
    // blanks otherwise. Returns whether the row is filled.
    bool FillKeyEventRow(bool more);
    bool FillVendorEventRow(bool more);
    // The column header prints from the third row on, when a table's title is enabled.
    bool ColumnHeaderPrints(bool keyTitle, bool sectionTitle) const {
        return RowIndex >= 2 && (keyTitle || sectionTitle);
    }

    TKeyEventRowTexts KeyRow;
    TSectionRowTexts SectionRow;
};
