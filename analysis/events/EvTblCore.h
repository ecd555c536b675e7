// The event table without its widgets: the rows of its three pages (key events, the maker's loss
// sections, the older instrument family's events), the warning and limit marks, the end-to-end
// loss and ORL read-outs, the clipboard text of a page, the state of the comment edit and the
// buttons for each page, and the commands (comment, delete, markers, move) on the bound trace.
// TfrmEventsTable shows this state in its grids and controls and passes the user's actions in;
// tests drive it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/events/EventWindowLink.h"

class TLenUnit;
class TRef;
class TSorData;
class TTHU;

// The texts of one page of the table: a fixed number of columns and at least one row (an empty
// list shows one blank row). Texts are code page 1251.
class TEventGrid {
public:
    explicit TEventGrid(int columns);

    int ColCount() const { return columns; }
    int RowCount() const { return int(cells.size() / size_t(columns)); }
    // rows rows (at least one) of empty cells.
    void Reset(int rows);
    // The cell's text; empty outside the grid.
    const std::string& Cell(int col, int row) const;
    // Cells outside the grid are not written.
    void SetCell(int col, int row, std::string text);
    // The page as clipboard text: every cell of every row followed by a tab, each row ended by
    // CR LF. Its length follows the cells; there is no fixed room per row.
    std::string ClipboardText() const;

    // Grows with every change, so that a view redraws only a grid that changed.
    int Generation = 0;
    // Whether the last Reset asked for rows: false while the page lists nothing and shows only
    // its blank row, which a view does not select.
    bool Listed = false;

private:
    int columns;
    std::vector<std::string> cells; // row by row
};

// The key events page (8 columns: number with the warning mark, S/R, distance, reflectance,
// loss, attenuation, cumulative loss, the code's second character) and the end-to-end loss and
// ORL read-outs, by the rule of analysis/math/EventRows.h (the trace report prints the same):
// limits are the user's loss and reflectance limits, the attenuation is marked above the trace's
// CT. Without a trace or a unit the grid gets one blank row and the read-outs stay.
void BuildKeyEventRows(TSorData* trace, TLenUnit* unit, const TTHU& limits, TEventGrid& grid, std::string* eel,
                       std::string* orl);
// The sections page (6 columns: number, begin, end, loss, loss per km or "?", technique), the
// loss per km marked above the trace's CT.
void BuildSectionRows(TSorData* trace, TLenUnit* unit, TEventGrid& grid);
// The older family's events (3 columns: number, R/S, distance or "no signal").
void BuildQXRows(TSorData* trace, TLenUnit* unit, TEventGrid& grid);

// The file name part of a path (after the last '/' or '\').
std::string FileNamePart(const std::string& path);
// The table's caption for a trace's file: text 27000 with the file name part for its "%s".
std::string EventTableCaption(const std::string& path);

// While it lives the main window takes no input: built when comment editing starts, destroyed
// however it ends, so that no path leaves the main window disabled.
class TInputBlock {
public:
    explicit TInputBlock(std::function<void(bool)> enable);
    ~TInputBlock();
    TInputBlock(const TInputBlock&) = delete;
    TInputBlock& operator=(const TInputBlock&) = delete;

private:
    std::function<void(bool)> enable;
};

enum TEventTablePage : int { etpKeyEvents = 0, etpSections = 1, etpQX = 2, etpRFTS = 3 };

// Where the event move dialog may place the event: between its neighbours (the trace's start
// and end for the first and last event), km.
struct TEventMoveLimits {
    double Left = 0.0;
    double Right = 0.0;
    int IsEndEvent = 0;
    int IsFirstEvent = 0;
};

class TEventTableCore {
public:
    // unit: the distance unit in force (not owned). The threshold file defaults to "ThresH.ini"
    // in the executable's folder.
    explicit TEventTableCore(TLenUnit* unit);
    virtual ~TEventTableCore();
    TEventTableCore(const TEventTableCore&) = delete;
    TEventTableCore& operator=(const TEventTableCore&) = delete;

    // Binds the table to a trace and the window that shows it (window may be null), or unbinds
    // it (ref null), which also ends comment editing.
    void SetRef(TRef* ref, const TTraceWindowLink* window);
    void FillKeyEvents();
    void FillSections();
    void FillEventsQX();
    // Tells the bound window that its events changed; clears the comment-modified flag.
    void NotifyChild();

    // The page switch (pgcEventsChange) for Page: the comment edit and the buttons, and the
    // current row selected again.
    void PageChanged();
    // A row of the active page's grid became current.
    void SelectCell(int row);
    // Comment editing: Enter blocks the main window's input; Exit gives it back whatever else
    // happens, then stores a changed comment (text in code page 1251) into the current row's
    // event or section and tells the window.
    void CommentEnter();
    void CommentChanged();
    void CommentExit(const std::string& text);
    // Ends comment editing without storing (the edit was disabled, the table unbound).
    void EndCommentEditing();
    bool CommentEditing() const { return inputBlock != nullptr; }

    void EventDel();
    void EventMarkers();
    // The limits for moving the current key event; false when there is no such event or the
    // table is not on the key events page with a window bound.
    bool GetMoveLimits(TEventMoveLimits* limits) const;
    // Applies the five marker positions (1e-4 km) of the event move dialog to the current key
    // event: its time from marker 2 (kept between its neighbours), its code, its marker
    // locations; recomputes it, tells the window and refills the page.
    void ApplyMove(const int32_t positions[5]);

    // The grid of the active page and its clipboard text.
    const TEventGrid& ActiveGrid() const;
    std::string CopyText() const { return ActiveGrid().ClipboardText(); }
    int CurrentRow() const { return Row[RowSlot()]; }

    TLenUnit* LenUnit;
    std::string ThresholdsFile;
    // Called with false when comment editing starts and with true when it ends.
    std::function<void(bool enabled)> EnableMainWindow;

    TRef* Ref = nullptr;
    TSorData* SorData = nullptr;
    bool HasWindow = false;
    TTraceWindowLink Window;
    int QXCaptionKPL = 0; // the third page's caption: 1 text 27021, 0 text 27017
    bool CommentModified = false;

    TEventGrid KeyEventsGrid{8};
    TEventGrid SectionsGrid{6};
    TEventGrid QXGrid{3};
    std::string EELText, ORLText;
    std::string Caption;

    int Page = etpKeyEvents;
    int Row[3] = {0, 0, 0}; // current row of the key events, sections and QX grids
    bool QXTabVisible = false;
    bool RFTSTabVisible = true;
    bool CommentEnabled = false;
    std::string CommentText; // what the comment edit shows; set when CommentGeneration grows
    int CommentGeneration = 0;
    bool DelEnabled = true, MarkersEnabled = true, MoveEnabled = true;
    bool Visible = false; // the table is shown

private:
    int RowSlot() const { return Page == etpKeyEvents ? 0 : Page == etpQX ? 2 : 1; }
    void SetCommentText(std::string text);
    void ClampRow(int slot, const TEventGrid& grid);

    std::unique_ptr<TInputBlock> inputBlock;
};
