/*
 * Backs the event table window without widgets. TEventGrid holds a table of texts, the Build*Rows
 * functions fill the grids for key events, sections and QX events from a trace, and
 * TEventTableCore keeps the three grids in step with the trace. The core also holds the selected
 * row of each page, the comment text and the enable flags. SetRef must run first, because every
 * other member does nothing while SorData is null. Comment edits, deletions and moves go into the
 * trace and reach the trace window through the TTraceWindowLink callbacks. The Generation counters
 * let the form notice changes.
 */
#include "analysis/events/EvTblCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/math/EventCode.h"
#include "analysis/math/EventCount.h"
#include "analysis/math/EventEdit.h"
#include "analysis/math/EventMath.h"
#include "analysis/math/EventRows.h"
#include "analysis/math/Thresholds.h"
#include "app/base/DialogTexts.h"
#include "app/base/Ref.h"
#include "app/base/StringResource.h"
#include "model/LenUnit.h"
#include "model/Saturate.h"
#include "model/SorData.h"
#include "platform/ExeDir.h"
#include "platform/GccFalseWarnings.h"
#include "view/RefBoxCore.h"

namespace {

const std::string kEmpty;

// "no signal": the older family's event without a position.
const char* const kNoSignal = "\xED\xE5\xF2 \xF1\xE8\xE3\xED\xE0\xEB\xE0";

// 16 bytes hold any int written with "%d".
std::string Number(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

// Bounds-checked: any index outside 0..count-1, including -1 for the row before the first, gives
// nullptr.
TSorBlockQZVEvents1E* Section(const TSorData* s, int i) {
    return i >= 0 && i < SectionCount(s) ? s->QZVEvents->Events->GetItem(i) : nullptr;
}

TSorBlockKeyEvents1E* KeyEvent(const TSorData* s, int i) {
    return i >= 0 && i < KeyEventCount(s) ? s->KeyEvents->Events->GetItem(i) : nullptr;
}

// The widest conversion a caption may ask for.
constexpr long kMaxCaptionWidth = 4096;

// True when no conversion of a printf format asks for a width above max.
bool WidthsWithin(const char* format, long max) {
    // Walks every conversion, skipping "%%" and the flag characters, then reads the width digits.
    // The width is capped at max + 1, so a long run of digits cannot overflow. Example: "%5000s"
    // with max 4096 fails, while "%s" reads width 0 and passes.
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        // A '%' at the very end leaves p on the terminator; the checks below stop there before the
        // loop's increment.
        if (*++p == '%') continue;
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        long width = 0;
        for (; *p >= '0' && *p <= '9'; ++p) width = std::min(width * 10 + (*p - '0'), max + 1);
        if (width > max) return false;
        if (!*p) break;
    }
    return true;
}

// The user's warning limits as the thresholds dialog last stored them.
TTHU UserLimits(const std::string& file) {
    // Read on every call, so each fill sees the limits as last saved.
    TTHU limits(file.c_str());
    limits.ReadWrite("UserTH", "r");
    return limits;
}

} // namespace

// ---- TEventGrid ------------------------------------------------------------------------------

TEventGrid::TEventGrid(int columns) : columns(std::max(1, columns)), cells(size_t(this->columns)) {}

// The grid always keeps at least one row. Listed tells whether the rows are real: Reset(0) gives
// one empty row with Listed false.
void TEventGrid::Reset(int rows) {
    Listed = rows > 0;
    cells.assign(size_t(std::max(1, rows)) * size_t(columns), std::string());
    ++Generation;
}

// An out-of-range read returns a shared empty string instead of failing.
const std::string& TEventGrid::Cell(int col, int row) const {
    if (col < 0 || col >= columns || row < 0 || row >= RowCount()) return kEmpty;
    return cells[size_t(row) * size_t(columns) + size_t(col)];
}

void TEventGrid::SetCell(int col, int row, std::string text) {
    // Out-of-range writes are dropped, and Generation grows only when a cell is actually written.
    if (col < 0 || col >= columns || row < 0 || row >= RowCount()) return;
    cells[size_t(row) * size_t(columns) + size_t(col)] = std::move(text);
    ++Generation;
}

// Every cell, the last of a row included, is followed by a tab, and every row ends in CRLF. The
// reserve covers the cells, the tabs and two bytes per row.
std::string TEventGrid::ClipboardText() const {
    size_t length = 0;
    for (const std::string& cell : cells) length += cell.size() + 1;
    std::string text;
    text.reserve(length + 2 * size_t(RowCount()));
    for (int r = 0; r < RowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            text += Cell(c, r);
            text += '\t';
        }
        text += "\r\n";
    }
    return text;
}

// ---- rows ------------------------------------------------------------------------------------

void BuildKeyEventRows(TSorData* s, TLenUnit* unit, const TTHU& limits, TEventGrid& grid, std::string* eel,
                       std::string* orl) {
    // Without a trace or a unit the grid becomes one empty row.
    if (!s || !unit) {
        grid.Reset(1);
        return;
    }
    const int count = KeyEventCount(s);
    grid.Reset(count);
    double cumulative = 0.0;
    for (int i = 0; i < count; ++i) {
        TKeyEventRowTexts row = KeyEventRowTexts(*s, *unit, limits, i, cumulative);
        // The order of these pointers is the grid's column order, 0..7.
        std::string* cells[] = {&row.No,   &row.Kind,        &row.Location,       &row.Reflectance,
                                &row.Loss, &row.Attenuation, &row.CumulativeLoss, &row.Code};
        for (int c = 0; c < 8; ++c) grid.SetCell(c, i, std::move(*cells[c]));
    }
    // The end-to-end and return loss texts are produced only for the outputs given.
    if (eel) *eel = EndToEndLossText(*s, *unit);
    if (orl) *orl = ReturnLossText(*s, *unit);
}

void BuildSectionRows(TSorData* s, TLenUnit* unit, TEventGrid& grid) {
    if (!s || !unit) {
        grid.Reset(1);
        return;
    }
    const int count = SectionCount(s);
    grid.Reset(count);
    for (int i = 0; i < count; ++i) {
        TSectionRowTexts row = SectionRowTexts(*s, *unit, i);
        grid.SetCell(0, i, std::move(row.No));
        grid.SetCell(1, i, std::move(row.Begin));
        grid.SetCell(2, i, std::move(row.End));
        grid.SetCell(3, i, std::move(row.Loss));
        grid.SetCell(4, i, std::move(row.Attenuation));
        grid.SetCell(5, i, std::move(row.Technique));
    }
}

void BuildQXRows(TSorData* s, TLenUnit* unit, TEventGrid& grid) {
    if (!s || !unit) {
        grid.Reset(1);
        return;
    }
    const TSorBlockQZVParameters* p = s->QZVParams;
    // The row count is held to both TQX and the events actually stored, and it is never negative.
    const int count = std::max(0, std::min<int>(p->TQX, int(p->QXEvents.size())));
    grid.Reset(count);
    for (int i = 0; i < count; ++i) {
        const TQZVQXEvent& e = p->QXEvents[size_t(i)];
        grid.SetCell(0, i, Number(i + 1));
        // Type 1 shows R, types 2 and 3 show S, and any other type leaves the kind cell empty.
        switch (e.TypeEvent) {
        case 1: grid.SetCell(1, i, "R"); break;
        case 2:
        case 3: grid.SetCell(1, i, "S"); break;
        default: break;
        }
        // Type 4 shows the fixed no-position text instead of a distance.
        grid.SetCell(2, i,
                     e.TypeEvent == 4 ? std::string(kNoSignal) : DistanceText(*unit, s->PointToDistance(e.PosInPoint)));
    }
}

std::string FileNamePart(const std::string& path) {
    // Both slash kinds count as separators; a path with neither is returned whole.
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string EventTableCaption(const std::string& path) {
    const std::string format = DialogText(27000).c_str();
    const std::string name = FileNamePart(path);
    // The language table takes a text for this id only with the one "%s" of the built-in text;
    // a width beyond any caption's is shown as it stands rather than padded out (formatting
    // alone would take seconds and the caption gigabytes).
    if (FormatSignature(format.c_str()) != "s" || !WidthsWithin(format.c_str(), kMaxCaptionWidth)) return format;
    // The text is measured first, then formatted into a buffer with room for the terminator, and
    // the terminator is dropped.
    int n = std::snprintf(nullptr, 0, format.c_str(), name.c_str());
    if (n < 0) return format;
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), name.c_str());
    text.resize(size_t(n));
    return text;
}

// ---- TInputBlock -----------------------------------------------------------------------------

TInputBlock::TInputBlock(std::function<void(bool)> e) : enable(std::move(e)) {
    // The main window is disabled on construction and enabled again in the destructor, so the
    // block lasts exactly as long as the object.
    if (enable) enable(false);
}

TInputBlock::~TInputBlock() {
    if (enable) enable(true);
}

// ---- TEventTableCore -------------------------------------------------------------------------

TEventTableCore::TEventTableCore(TLenUnit* unit) : LenUnit(unit), ThresholdsFile(ExecutableDir() + "ThresH.ini") {}

// A table destroyed in the middle of a comment edit still enables the main window again.
TEventTableCore::~TEventTableCore() { EndCommentEditing(); }

void TEventTableCore::SetRef(TRef* ref, const TTraceWindowLink* window) {
    // A null ref ends comment editing and forgets the trace and the window link.
    if (!ref) {
        EndCommentEditing();
        Ref = nullptr;
        SorData = nullptr;
        HasWindow = false;
        Window = TTraceWindowLink();
        return;
    }
    Ref = ref;
    SorData = ref->GetSorData();
    HasWindow = window != nullptr;
    Window = window ? *window : TTraceWindowLink();
    RFTSTabVisible = false;
    // A nonzero QXFL shows the QX tab, with 1 and 2 choosing the caption flag; any other nonzero
    // value keeps the previous flag. Hiding the tab moves the table off the QX page.
    const int16_t qxfl = SorData->QZVParams->GetQXFL();
    if (qxfl != 0) {
        QXTabVisible = true;
        if (qxfl == 1) QXCaptionKPL = 1;
        if (qxfl == 2) QXCaptionKPL = 0;
    } else {
        if (Page == etpQX) Page = etpKeyEvents;
        QXTabVisible = false;
    }
    // All three grids are filled before PageChanged, which reads the counts and the selected rows.
    FillEventsQX();
    FillKeyEvents();
    FillSections();
    Caption = EventTableCaption(Ref->FileName.c_str());
    PageChanged();
    CommentModified = false;
}

void TEventTableCore::ClampRow(int slot, const TEventGrid& grid) {
    // Every grid has at least one row, so the range is never empty. Example: row 7 on a three-row
    // grid becomes 2.
    Row[slot] = std::clamp(Row[slot], 0, grid.RowCount() - 1);
}

void TEventTableCore::FillKeyEvents() {
    if (!SorData) return;
    BuildKeyEventRows(SorData, LenUnit, UserLimits(ThresholdsFile), KeyEventsGrid, &EELText, &ORLText);
    ClampRow(0, KeyEventsGrid);
}

void TEventTableCore::FillSections() {
    if (!SorData) return;
    BuildSectionRows(SorData, LenUnit, SectionsGrid);
    ClampRow(1, SectionsGrid);
}

void TEventTableCore::FillEventsQX() {
    if (!SorData) return;
    BuildQXRows(SorData, LenUnit, QXGrid);
    ClampRow(2, QXGrid);
}

void TEventTableCore::NotifyChild() {
    // Every notification also clears the pending comment edit flag.
    if (HasWindow && Window.EventsChanged) Window.EventsChanged();
    CommentModified = false;
}

void TEventTableCore::SetCommentText(std::string text) {
    CommentText = std::move(text);
    ++CommentGeneration;
}

void TEventTableCore::PageChanged() {
    if (!SorData) return;
    if (Page == etpQX) {
        // The QX page cannot be edited. On the other pages the comment is enabled only when the
        // page has entries, and moving is possible only on the key event page.
        MoveEnabled = DelEnabled = MarkersEnabled = false;
        CommentEnabled = false;
        SetCommentText("");
    } else {
        const bool keyPage = Page == etpKeyEvents;
        const int count = keyPage ? KeyEventCount(SorData) : SectionCount(SorData);
        CommentEnabled = count > 0;
        if (CommentEnabled)
            SelectCell(Row[RowSlot()]);
        else
            SetCommentText("");
        MoveEnabled = keyPage;
        DelEnabled = MarkersEnabled = true;
    }
    // A disabled comment edit ends the input block, so the main window takes input again.
    if (!CommentEnabled) EndCommentEditing();
}

void TEventTableCore::SelectCell(int row) {
    if (!SorData) return;
    // The row is stored even when it has no entry; the comment text then stays as it was.
    Row[RowSlot()] = row;
    if (Page == etpKeyEvents) {
        if (const TSorBlockKeyEvents1E* e = KeyEvent(SorData, row)) SetCommentText(e->CMT.c_str());
    } else if (const TSorBlockQZVEvents1E* e = Section(SorData, row)) {
        SetCommentText(e->CMT.c_str());
    }
    // The trace window is asked to select the event only while the table is visible.
    if (HasWindow && Visible && Window.SelectEvent) Window.SelectEvent(row, Page == etpKeyEvents, 0);
}

void TEventTableCore::CommentEnter() {
    // A second enter during an edit is ignored, so only one block ever exists.
    if (!SorData || inputBlock) return;
    inputBlock = std::make_unique<TInputBlock>(EnableMainWindow);
}

void TEventTableCore::CommentChanged() {
    if (SorData) CommentModified = true;
}

void TEventTableCore::EndCommentEditing() { inputBlock.reset(); }

void TEventTableCore::CommentExit(const std::string& text) {
    // The main window takes input again before anything else can go wrong.
    EndCommentEditing();
    // An unmodified comment is not written back and sends no notification.
    if (!SorData || !CommentModified) return;
    if (Page == etpKeyEvents) {
        if (TSorBlockKeyEvents1E* e = KeyEvent(SorData, Row[0])) e->CMT = text.c_str();
    } else if (Page == etpSections) {
        if (TSorBlockQZVEvents1E* e = Section(SorData, Row[1])) e->CMT = text.c_str();
    }
    NotifyChild();
}

void TEventTableCore::EventDel() {
    if (!SorData || Page == etpQX) return;
    if (Page == etpKeyEvents) {
        const int r = Row[0];
        const TSorBlockKeyEvents1E* e = KeyEvent(SorData, r);
        // Row 0 and a missing row are never deleted; the end event is skipped as well. In the
        // first of these cases the window is notified twice.
        if (!e || r <= 0) {
            NotifyChild();
        } else if (!e->IsEndEvent()) {
            DeleteEvent(SorData, r, 1);
            FillKeyEvents();
        }
    } else {
        const int r = Row[1];
        if (!Section(SorData, r)) {
            NotifyChild();
        } else {
            DeleteEvent(SorData, r, 0);
            FillSections();
        }
    }
    // The comment edit and the buttons follow a list that became empty.
    if (KeyEventCount(SorData) == 0 || (Page == etpSections && SectionCount(SorData) == 0)) PageChanged();
    NotifyChild();
}

void TEventTableCore::EventMarkers() {
    if (!SorData || !HasWindow || Page == etpQX) return;
    if (Page != etpKeyEvents) {
        if (Window.SelectEvent) Window.SelectEvent(Row[1], false, 1);
        return;
    }
    if (Window.SelectEvent) Window.SelectEvent(Row[0], true, 1);
    const TSorBlockKeyEvents1E* e = KeyEvent(SorData, Row[0]);
    // For the end event, marker 4 goes to the trace's end and marker 3 to one position before it;
    // the 64-bit subtraction avoids an overflow at INT32_MIN.
    if (e && e->IsEndEvent() && Window.RefBox) {
        const int32_t end = SaturateCast<int32_t>(SorData->TimeToDistance(SorData->GetEndTime()) * 10000.0);
        TMarkersBox* box = Window.RefBox->MarkersBox.get();
        box->SetMarkerPosition(4, end);
        box->SetMarkerPosition(3, SaturateCast<int32_t>(int64_t(end) - 1));
    }
}

bool TEventTableCore::GetMoveLimits(TEventMoveLimits* limits) const {
    // The limits are the neighbours' distances, or the trace's start and end. A null limits
    // pointer only tests whether a move is possible.
    if (!SorData || !HasWindow || Page != etpKeyEvents) return false;
    const int r = Row[0];
    const TSorBlockKeyEvents1E* e = KeyEvent(SorData, r);
    if (!e) return false;
    const TSorBlockKeyEvents1E* previous = KeyEvent(SorData, r - 1);
    const TSorBlockKeyEvents1E* next = KeyEvent(SorData, r + 1);
    TEventMoveLimits l;
    l.Left = SorData->TimeToDistance(previous ? double(previous->EPT) : SorData->GetStartTime());
    l.Right = SorData->TimeToDistance(next ? double(next->EPT) : SorData->GetEndTime());
    l.IsEndEvent = e->IsEndEvent();
    l.IsFirstEvent = r == 0;
    if (limits) *limits = l;
    return true;
}

void TEventTableCore::ApplyMove(const int32_t positions[5]) {
    if (!SorData || Page != etpKeyEvents) return;
    const int r = Row[0];
    TSorBlockKeyEvents1E* e = KeyEvent(SorData, r);
    if (!e) return;
    auto timeAt = [this](int32_t position) {
        // Converts a marker position to a time, saturated to int32.
        return SaturateCast<int32_t>(SorData->DistanceToTime(position * 0.0001));
    };
    // The event keeps its place in the list: its time stays between its neighbours' (the
    // trace's start and end for the first and the last event), whatever the rounding of the
    // distances in the dialog did.
    const TSorBlockKeyEvents1E* previous = KeyEvent(SorData, r - 1);
    const TSorBlockKeyEvents1E* next = KeyEvent(SorData, r + 1);
    // Rounding the trace's start up and its end down keeps the clamp bounds whole times inside the
    // trace.
    const long double low = previous ? previous->EPT : std::ceil((long double)SorData->GetStartTime());
    const long double high = next ? next->EPT : std::floor((long double)SorData->GetEndTime());
    int32_t t = timeAt(positions[2]);
    // The clamp is applied only when the bounds are in order.
    if (low <= high) t = SaturateCast<int32_t>(std::clamp<long double>(t, low, high));
    const bool end = e->IsEndEvent();
    e->EPT = t;
    // Code character 1 becomes 'D' for the end event and 'M' otherwise, and character 0 becomes
    // '0'.
    SetCodeChar(e->EC, 1, end ? 'D' : 'M');
    SetCodeChar(e->EC, 0, '0');
    e->ML[0] = timeAt(positions[0]);
    e->ML[1] = timeAt(positions[1]);
    e->ML[2] = timeAt(positions[3]);
    e->ML[3] = timeAt(positions[4]);
    // Markers 0, 1, 3 and 4 fill ML[0..3], and ML[4] is cleared.
    e->ML[4] = 0;
    RecomputeEvent(SorData, e, 0);
    if (HasWindow && Window.EventsChanged) Window.EventsChanged();
    FillKeyEvents();
}

// Any page other than key events or QX shows the sections grid.
const TEventGrid& TEventTableCore::ActiveGrid() const {
    if (Page == etpKeyEvents) return KeyEventsGrid;
    if (Page == etpQX) return QXGrid;
    return SectionsGrid;
}
