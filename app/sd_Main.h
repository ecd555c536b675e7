// The main window: the MDI frame in which the trace windows (TfrmChild) live, with the
// process-wide objects the trace windows use (language table, distance unit, module host,
// batch list, trace buffer and template slot, preferences and colours) and the controls they
// fill while they are active: the trace list box, the whole-trace thumbnail and the value
// read-out with its unit labels on the bottom panel.
//
// Only the active trace window writes to the shared controls. The main window keeps the trace
// windows in z-order (the active one first) and runs their activation handlers when the MDI area
// activates another one.
#pragma once

#include <QListWidget>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/RefPreferences.h"
#include "model/SorString.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class TBatchDataList;
class TfrmChild;
class TLenUnit;
class TModules;
class TPaintBoxWidget;
class TPaintControl;
class TRef;
class TRefOverview;
class TStringResource;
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
};

// The trace list box: one line per trace of the active trace window, a square of the trace's
// colour (item data Qt::UserRole, a TColor) before its name, "^" before the current trace.
class TRefListBox : public QListWidget {
public:
    explicit TRefListBox(QWidget* parent = nullptr);
    // Index of the current trace of the active window.
    int Tag = 0;
    // The text a line shows: "^" before the current trace's name.
    QString LineText(int row) const;
};

class TfrmMain : public QMainWindow {
public:
    // Builds the window and the process-wide objects: the language table with the built-in
    // English texts (published as StringTable()), the thumbnail, the trace buffer and template
    // slot (both Empty), the distance unit, the module host (nothing loaded), the batch list,
    // default preferences and colours. Reads no file.
    explicit TfrmMain(QWidget* parent = nullptr);
    // Deletes the trace windows first (their traces go with them), then the objects.
    ~TfrmMain() override;

    // ---- controls ----
    QMdiArea* MdiArea = nullptr;
    QWidget* panLeft = nullptr; // the bottom panel, hidden until the first trace window opens
    QLabel* lblRefListCaption = nullptr;
    TRefListBox* lbxRefList = nullptr;
    TPaintBoxWidget* OverviewBox = nullptr;
    QLabel* lblRefBufferName = nullptr;
    QLabel* lblRefTemplateName = nullptr;
    QLabel* lblL1Value = nullptr;
    QLabel* lblL2Value = nullptr;
    QLabel* lblDLValue = nullptr;
    QLabel* lblDBValue = nullptr;
    QLabel* lblDBLValue = nullptr;
    QLabel* lblORL_cValue = nullptr;
    QLabel* lblRefl_cValue = nullptr;
    QLabel* lblL1Unit = nullptr;
    QLabel* lblL2Unit = nullptr;
    QLabel* lblDLUnit = nullptr;
    QLabel* lblDBUnit = nullptr;
    QLabel* lblDBLUnit = nullptr;
    QLabel* lblORL_cUnit = nullptr;
    QLabel* lblRefl_cUnit = nullptr;

    // ---- process-wide objects (owned) ----
    std::unique_ptr<TStringResource> Strings;
    std::unique_ptr<TRefOverview> Overview; // draws into OverviewBox
    std::unique_ptr<TRef> BufferRef;        // copy and paste between trace windows
    std::unique_ptr<TRef> TemplateRef;      // the template slot
    std::unique_ptr<TLenUnit> LenUnit;
    std::unique_ptr<TModules> Modules;
    std::unique_ptr<TBatchDataList> BatchList;
    TEventsTableLink EventsTable;
    TRefColors Colors;
    TRefPreferences Preferences;

    // ---- state the trace windows share ----
    int32_t NoToAll = 0;            // no-to-all answer of the trace windows' save questions
    int32_t CorrectZero = 0;        // zero-level correction during measurements
    uint8_t SavedAsOnce = 0;        // a numbered trace has been saved under a chosen name
    uint8_t ExcelExport = 0;        // export saved and measured traces to a workbook
    TfrmChild* MeasChild = nullptr; // the trace window that receives measurements; not owned
    int32_t OverviewDragging = 0;   // the mouse button is held on the thumbnail

    // ---- trace windows ----
    // The trace windows in z-order: the active one first, then the one active before it, ...
    std::vector<TfrmChild*> Children() const { return children; }
    int ChildCount() const { return int(children.size()); }
    // The active trace window: the one activated last, until it closes; null while none is.
    TfrmChild* ActiveChild() const { return active; }

    // Switches the keyboard handling of the active window's trace panel on or off (around
    // modal dialogs).
    void SetRefBoxKeys(bool on);
    // Sets the unit labels of the value read-out for a panel regime (0: after a change of
    // preferences or language, which also applies the preferred distance unit and lets every
    // trace window refresh its read-outs).
    void UpdateUnitLabels(int regime);
    // Writes the value read-out's seven texts.
    void ShowReadout(const TMarkerReadout& readout);
    // A new batch entry with a copy of the trace (analysed) and the texts as its fields (null:
    // four empty fields).
    void AddToBatch(TRef* ref, const std::vector<TString>* texts = nullptr);

    // Binds the event table to ref shown in window ((null, null) unbinds) and remembers both.
    void SetEventsTableRef(TRef* ref, TfrmChild* window);
    TRef* EventsTableRef() const { return tableRef; }
    TfrmChild* EventsTableWindow() const { return tableWindow; }

    // The thumbnail on the current size of OverviewBox, its brush the box's colour; null
    // before the box has a canvas.
    TRefOverview* SyncOverview();

    // ---- calls of the trace windows ----
    void ChildCreated(TfrmChild* child);
    // The MDI area activated a window: the previous one's deactivation, then its activation.
    void ChildActivated(TfrmChild* child);
    // A trace window closed (or is being deleted): it leaves the z-order, the measurement and
    // the event table.
    void ChildClosed(TfrmChild* child);

private:
    void BuildBottomPanel();
    void SubWindowActivated(QMdiSubWindow* window);
    void OverviewBoxPaint(TPaintControl* sender);
    void OverviewBoxMouse(int x, int y);

    std::vector<TfrmChild*> children; // z-order
    TfrmChild* active = nullptr;
    TRef* tableRef = nullptr;
    TfrmChild* tableWindow = nullptr;
    bool unitLabelsRefreshing = false;
};

// The main window while it exists (set by its constructor, cleared by its destructor).
TfrmMain* MainForm();
