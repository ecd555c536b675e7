// The trace window: an MDI child of the main window in which up to eight traces of one TRefList
// are drawn by one trace panel (TRefBox), the first being the window's own trace and the others
// comparison traces. The window keeps the panel's ranges, zoom limits, markers, approximation
// lines and event strip in step with its traces, shows a status bar and two view-area lines of
// its own, and while it is the active window fills the main window's trace list, value
// read-out, unit labels and thumbnail and binds the event table to its current trace.
//
// The arithmetic lives in sd_ChildCore (status bar, view-area lines, event marks, zoom limits),
// MarkerReadout (the read-out), ChildCommands (the trace commands' rules) and ChildSave (saving
// and the close question); this class wires them to the widgets.
//
// The main window forwards its trace commands by tag: DoAction executes one, UpdateActionState
// enables and checks an action for this window (both also take any action type with a Tag).
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/events/EventWindowLink.h"
#include "analysis/report/Eventinf.h"
#include "app/base/Ref.h"
#include "app/ChildCommands.h"
#include "app/ChildFrameLink.h"
#include "app/MarkerReadout.h"
#include "model/SorString.h"
#include "host/forms/sd_AVR.h"
#include "view/RefBox.h"

class QAction;
class QFrame;
class QLabel;
class TStatusPanels;
struct TChildSaveContext;
struct TWindowLine;

class TfrmChild : public QMdiSubWindow {
public:
    // Builds the form in the frame's window area with an empty trace list, applies the
    // language and the preferences, sets the panel to the length regime, and shows and activates
    // the window.
    explicit TfrmChild(TChildFrameLink* frame);
    // Frees what the window still holds (also when it is deleted without being closed).
    ~TfrmChild() override;

    // ---- controls ----
    TRefBox* RefBox = nullptr;
    QFrame* panBottom = nullptr; // the two view-area lines
    QLabel* lblViewAreaX = nullptr;
    QLabel* lblViewAreaY = nullptr;
    TStatusPanels* StatusBar = nullptr; // nine panels, 0 to 7 used

    // ---- state ----
    std::unique_ptr<TRefEventInfoDraw> EventInfo; // the event information boxes
    bool LinearView = false;                      // the thumbnail shows the current trace in linear scale
    bool SelectingMark = false;                   // the window itself selects an event mark
    bool Activating = false;                      // FormActivate runs
    bool AddedToBatch = false;                    // the current trace went into the batch list
    TString OfText;                               // language text 2500 ("of")
    TString DivText;                              // language text 2501 ("div"), per division in the view-area lines
    bool Modified = false;                        // traces or events changed since the last save
    bool CloseAllowed = true;                     // cleared while a measurement writes into the window
    QPointer<TfrmAVR> AVR;                        // the noise window, made by the statistics command; owned
    std::unique_ptr<TRefList> RefList;            // the traces; emptied when the window closes
    TMarkerReadout Readout;                       // the value read-out as last computed
    // The file of the user's warning limits (the thresholds dialog writes them, the check after
    // an analysis reads them); empty: "ThresH.ini" in the executable's folder.
    std::string UserThresholdsFile;

    // Whether this is the main window's active trace window.
    bool IsActive() const;
    // Whether the window holds a trace: false for an empty list, and for a window whose own trace
    // is a measurement that brought no points (a run refused or stopped before its first result)
    // and that no run fills now. Such a window has nothing to save, print, analyse or paste.
    bool HoldsTrace() const;
    // The list's current trace, or null for an empty list.
    TRef* CurrentRef() const;
    TSorData* CurrentSorData() const;

    // ---- operations of the main window and the trace commands ----
    // Takes the trace over and shows it (null: only the ranges are recomputed); a full list
    // deletes it and changes nothing.
    void AddRef(TRef* ref);
    // The traces changed: ranges and zoom limits again; full also resets the window, markers
    // and zoom (a measurement's first result).
    void ResetView(bool full);
    // The list's value range into the panel, then the view-area lines and a repaint.
    void ApplyRanges();
    // The main window's trace list box: one line per trace (its file name) with its colour, the
    // current index as the box's Tag; then the thumbnail and the status bar.
    void FillRefList();
    void UpdateStatusBar();
    // Rebuilds the event information boxes and the event strip's marks from the current trace;
    // with rebindTable, an active window binds the event table to it.
    void FillEventBar(bool rebindTable);
    // The event table edited the events.
    void EventsChanged();
    // The event table chose a row: selects its mark and with place > 0 puts the markers on it.
    void SelectEvent(int index, bool keyEvent, int place);
    void UpdateOverview();
    // Distance of marker i in km.
    double MarkerKm(int i) const;
    // View-area lines (unless regimeChanged), marker read-out and status bar; with
    // regimeChanged also the main window's unit labels for the panel's regime.
    void RefreshReadouts(bool regimeChanged);
    void Localize();
    void ApplyColors();
    void ApplyPreferences();
    // The view value of a level x 1000 for the current trace (10.0 for an empty list).
    double LevelToViewValue(double v) const;
    // Takes the trace at index (1 or more) out of the list; the event table lets go of it first.
    // The caller frees it by dropping the result. Null for index 0 or one beyond the list.
    std::unique_ptr<TRef> RemoveRef(int index);
    // Repaints the panel.
    void RepaintBox();

    // ---- trace commands ----
    // Executes the command of the tag for this window (see ChildCommands for the tags).
    void DoAction(int tag);
    template <class TActionT> void DoAction(TActionT* action) {
        if (action) DoAction(action->Tag);
    }
    // What the enabling rules see of this window, and the state of the tag's actions.
    TChildCommandState CommandState() const;
    TChildActionState ActionState(int tag) const;
    // Sets the action's Enabled (and Checked for the tags that check) for this window.
    void UpdateActionState(QAction* action, int tag);
    template <class TActionT> void UpdateActionState(TActionT* action) {
        if (action) UpdateActionState(action, action->Tag);
    }
    // The command bodies.
    void InsertEvent();  // an event at the markers of the regime
    void DeleteEvents(); // the events between markers 1 and 3
    void PasteRef();     // the main window's buffer as a comparison trace
    void DeleteRef();    // the current comparison trace
    void SelectRef();    // the trace of the main window's trace list box's selected line
    void ZoomByTag(int tag);
    // After an analysis: the event table is shown when an event exceeds the user's limits.
    void CheckUserThresholds();
    // The device's count of failed block checksums (service 11); 0 without a device object or
    // while a measurement runs (its thread is inside the measurement library).
    int TransmitFaults() const;

    // ---- saving ----
    // Writes the window's own traces under their names (ask: offer revision 2.00 for an older
    // trace). A failed write is reported and leaves the window modified.
    void Save(bool ask);
    // Asks for a name (save dialog or structured save-as) and saves under it.
    void SaveAs();
    // After a save that was not cancelled, with the spreadsheet option: trace 0's stored points
    // as a workbook beside its file (".xlsx").
    void ExportSaved();
    // The save command (103), also the Yes of the close question: SaveAs while the first trace
    // was never written to a file (a measurement), else Save with the revision question.
    void SaveCommand();

    // ---- handlers of the panel's events ----
    void RefBoxPaint(TPaintControl* Sender);
    // The marker read-out into the main window (Marker null: a full refresh).
    void RefBoxMarkerPositionChanged(TMarker* Marker, int32_t UPosition);
    void RefBoxViewAreaChanged(int32_t XBorderMin, int32_t XBorderMax, int32_t XValueMin, int32_t XValueMax,
                               int32_t YBorderMin, int32_t YBorderMax, int32_t YValueMin, int32_t YValueMax);
    int RefBoxNeedValueForPosition(int32_t Position);
    void RefBoxApproxLineNeedData(TApproxLine* ApproxLine);
    int RefBoxClipLine(TApproxLine* ApproxLine, TRect ClipRect);
    void RefBoxEventMarkSelected(int Mark, bool& CanDraw);

    // The link the event table and the event dialogs reach this window through, with the
    // distance unit unit (not owned).
    TTraceWindowLink TraceWindowLink(TLenUnit* unit);

    // ---- form events ----
    void FormActivate();
    void FormDeactivate();
    // Refuses to close while a measurement writes into the window; asks whether to save a
    // modified window (yes, no, no to all, cancel) when the preferences say so.
    void FormCloseQuery(bool& CanClose);
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs the command of a tag inside DoAction's frame; true when the frame ends at once (the
    // window closed, or the event table was just shown).
    bool RunCommand(int tag);
    TChildSaveContext SaveContext();
    // The thumbnail of the current trace with its view frame and marker lines.
    void DrawOverview(bool linear);
    // The panel takes the keyboard again unless the event table window is active (only the
    // active window's panel holds the keyboard).
    void RestoreKeys();
    // Copies the current trace into the main window's buffer (or template slot) and names it.
    void CopyToSlot(TRef* slot);
    void ViewAreaFromBox();
    void PlaceMainMarkers();
    // Narrows the view around the five marker places of an event so that they stand apart at
    // their places; false when the view is narrow enough already (or cannot help).
    bool ZoomForMarkers(const std::array<int32_t, 5>& target);
    // The screen the zoom limits are computed for.
    static QSize ScreenSize();

    TChildFrameRef frame;
    TColor infoColour1 = clBlack, infoColour2 = clBlack; // colours of the event information boxes
    // Markers 0 and 1 as an event's markers were placed where no splice loss can be read.
    bool spliceUnreadable = false;
    std::array<int32_t, 2> unreadableAt = {0, 0};
    bool readoutRegimeSwitch = false;
    bool closed = false;
};

// One line per trace window (the file name of its first trace, the window's index in windows),
// in the order given; except is left out. The window list and the window paste dialogs show these.
std::vector<TWindowLine> TraceWindowLines(const std::vector<TfrmChild*>& windows, const TfrmChild* except = nullptr);
// The window list over the frame's trace windows (command 804), with the keyboard taken from the
// active trace panel while it is open: the chosen window is shown (not minimised) and activated.
void ShowWindowList(TChildFrameLink* frame);
