/*
 * Holds the trace report's table state. StartRows resets it, and RecordTitles and MoreRecords
 * answer the report band. NextRow fills KeyRow and SectionRow through FillKeyEventRow and
 * FillVendorEventRow, then advances RowIndex and, in portrait, the pass.
 */
#include "analysis/report/PrintRows.h"

#include "analysis/math/EventCount.h"
#include "model/LenUnit.h"
#include "model/SorData.h"

TReportUnitTexts ReportUnitTexts(TLenUnit& unit) {
    TReportUnitTexts t;
    t.Location = unit.GetName();
    t.Level = unit.GetLevelUnitName();
    t.Attenuation = t.Level + "/" + unit.GetNameOf(0);
    return t;
}

int TPrintRows::KeyEventRows() const { return SorData ? KeyEventCount(SorData) : 0; }

int TPrintRows::SectionRows() const { return SorData ? SectionCount(SorData) : 0; }

void TPrintRows::StartRows() {
    KeyEventsPass = 1;
    RowIndex = 0;
    CumulativeLoss = 0.0;
}

TTableTitles TPrintRows::RecordTitles() const {
    const int r = RowIndex;
    TTableTitles t;
    // In landscape each title depends only on the row and its table flag; in portrait only the
    // current pass's table may have its titles.
    t.KeyEvents = (!Portrait || KeyEventsPass == 1) && r < KeyEventRows() && EvTbl1;
    t.Sections = (!Portrait || KeyEventsPass == 0) && r < SectionRows() && EvTbl2;
    return t;
}

// True while RowIndex is at most both counts: with 3 key events and 2 sections, for RowIndex 0 to
// 2.
bool TPrintRows::MoreRecords() const { return RowIndex <= KeyEventRows() && RowIndex <= SectionRows(); }

bool TPrintRows::NextRow() {
    const int r = RowIndex;
    if (!Portrait) {
        // In landscape both rows are filled or blanked on each call, and the row prints while
        // either enabled table still has row r.
        FillKeyEventRow(true);
        FillVendorEventRow(true);
        RowIndex = r + 1;
        return (r < KeyEventRows() && EvTbl1) || (r < SectionRows() && EvTbl2);
    }
    if (KeyEventsPass == 1) {
        // In the first portrait pass the section row is always blanked, so only the key event
        // table prints.
        FillVendorEventRow(false);
        const bool more = FillKeyEventRow(true);
        if (!more && SectionRows() > 0 && EvTbl2) {
            // The key event table is done: the report's next record prints the vendor table.
            KeyEventsPass = 0;
            RowIndex = 0;
            return false;
        }
        ++RowIndex;
        return more;
    }
    FillKeyEventRow(false);
    const bool more = FillVendorEventRow(true);
    ++RowIndex;
    return more;
}

bool TPrintRows::FillKeyEventRow(bool more) {
    const int r = RowIndex;
    if (more) more = r >= 0 && r < KeyEventRows() && EvTbl1 && RowUnit;
    KeyRow = TKeyEventRowTexts();
    if (!more) return false;
    KeyRow = KeyEventRowTexts(*SorData, *RowUnit, Limits, r, CumulativeLoss);
    return true;
}

bool TPrintRows::FillVendorEventRow(bool more) {
    const int r = RowIndex;
    if (more) more = r >= 0 && r < SectionRows() && EvTbl2 && RowUnit;
    SectionRow = TSectionRowTexts();
    if (!more) return false;
    SectionRow = SectionRowTexts(*SorData, *RowUnit, r);
    return true;
}
