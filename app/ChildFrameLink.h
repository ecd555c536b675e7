// What a trace window (TfrmChild) needs of the frame it lives in: the shared state and
// process-wide objects it reads, the shared controls of the bottom panel it writes while it is
// the active window (trace list, value read-out, unit labels, thumbnail, slot names), the event
// table, and the calls that keep the frame's list of trace windows in step. The main window
// implements it; a trace window holds this link, never the main window itself.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/Color.h"
#include "model/SorString.h"

class TfrmChild;
class TLenUnit;
class TModules;
class TOTDR;
class TRef;
class TRefOverview;
class TSorData;
class TStringResource;
struct TMainState;
struct TMarkerReadout;

// The event table window (TfrmEventsTable) as the main window and the trace windows use it.
// Whoever creates the table window fills the link (SetRef: the table's SetRef with the window's
// trace window link; SelectEventRow and UpdateUnitLabels: the table's calls of those names); a
// call left empty does nothing.
struct TEventsTableLink {
    // The table's window: shown and hidden by the trace windows; null while there is none.
    QWidget* Window = nullptr;
    // Binds the table to the trace of ref shown in window; (null, null) unbinds it.
    std::function<void(TRef* ref, TfrmChild* window)> SetRef;
    // Shows the page of key events (keyEvent) or of vendor sections and selects the row of
    // event index on it.
    std::function<void(bool keyEvent, int index)> SelectEventRow;
    // The distance unit changed: the table refills its pages and unit labels.
    std::function<void()> UpdateUnitLabels;
    // The bound trace got a new file name: the table's caption follows it.
    std::function<void()> UpdateCaption;
};

// One line of the trace list box: the trace's file name and its colour.
struct TTraceListLine {
    QString Name;
    TColor Color = 0;
};

class TChildFrameLink {
public:
    virtual ~TChildFrameLink() = default;

    // ---- the frame and what it owns ----
    // The frame's window: the owner of the dialogs a trace window opens over all trace windows.
    // A trace window stops using the link once this window is destroyed.
    virtual QWidget* FrameWindow() = 0;
    // Preferences, colours and the flags the trace windows share with the frame.
    virtual TMainState& FrameState() = 0;
    virtual TStringResource* LanguageTable() = 0;
    virtual TLenUnit* DistanceUnit() = 0;
    virtual TModules* ModuleHost() = 0;
    // The device object; null while there is none.
    virtual TOTDR* Device() = 0;
    // The trace buffer (copy and paste between windows) and the template slot.
    virtual TRef* BufferSlot() = 0;
    virtual TRef* TemplateSlot() = 0;
    // Names the trace now in slot (the buffer or the template slot) under it: the file part of
    // path, the whole path as its tool tip; an empty path clears the name.
    virtual void ShowSlotName(const TRef* slot, const std::string& path) = 0;

    // ---- the trace windows ----
    // The trace windows in z-order: the active one first.
    virtual std::vector<TfrmChild*> Children() const = 0;
    virtual int ChildCount() const = 0;
    // The active trace window; null while none is.
    virtual TfrmChild* ActiveChild() const = 0;
    // A new trace window joins the list and the frame's window area (before it is shown).
    virtual void ChildCreated(TfrmChild* child) = 0;
    // Brings the window to the front of the area and runs its activation.
    virtual void ActivateChild(TfrmChild* child) = 0;
    // A trace window closed (or is being deleted): the frame lets go of it.
    virtual void ChildClosed(TfrmChild* child) = 0;
    // Switches the keyboard handling of the active window's trace panel on or off.
    virtual void SetRefBoxKeys(bool on) = 0;
    // A trace window's visible range changed (a running measurement refreshes it).
    virtual void MeasViewChanged(TfrmChild* child, int32_t xMin, int32_t xMax) = 0;

    // ---- the shared controls (written by the active trace window) ----
    // The trace list box: its lines, and the index of the current trace ("^" before it).
    virtual void ShowTraceList(const std::vector<TTraceListLine>& lines, int current) = 0;
    // The line selected in the trace list box (-1: none), and selecting one.
    virtual int TraceListRow() const = 0;
    virtual void SelectTraceListRow(int row) = 0;
    // Moves the current-trace mark of the trace list box to index.
    virtual void MarkCurrentTrace(int index) = 0;
    // The bottom panel goes away with the last trace window.
    virtual void HideBottomPanel() = 0;
    // A passing message in the frame's status bar for ms milliseconds.
    virtual void ShowStatusMessage(const QString& text, int ms) = 0;
    virtual void ShowReadout(const TMarkerReadout& readout) = 0;
    // The unit labels of the value read-out for a panel regime (0: after a change of
    // preferences or language).
    virtual void UpdateUnitLabels(int regime) = 0;
    // The thumbnail ready to draw on; null before it has a canvas.
    virtual TRefOverview* SyncOverview() = 0;

    // ---- event table, batch list, spreadsheet ----
    virtual const TEventsTableLink& EventsTableLink() const = 0;
    // Binds the event table to ref shown in window ((null, null) unbinds) and remembers both.
    virtual void SetEventsTableRef(TRef* ref, TfrmChild* window) = 0;
    virtual TRef* EventsTableRef() const = 0;
    // A new batch entry with a copy of the trace and the texts as its fields (null: empty).
    virtual void AddToBatch(TRef* ref, const std::vector<TString>* texts = nullptr, bool analyse = true) = 0;
    // The trace as a workbook (see TfrmMain); false when it could not be written.
    virtual bool ExportTraceToExcel(const TSorData* trace, const std::string& target) = 0;
};

// A trace window's hold on its frame: null once the frame's window is destroyed, so that a trace
// window deleted after it does not call back into it.
class TChildFrameRef {
public:
    explicit TChildFrameRef(TChildFrameLink* link) : link(link), window(link ? link->FrameWindow() : nullptr) {}
    TChildFrameLink* get() const { return window ? link : nullptr; }
    TChildFrameLink* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    TChildFrameLink* link;
    QPointer<QWidget> window;
};
