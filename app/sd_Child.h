// The trace window: an MDI child of the main window in which up to eight traces of one TRefList
// are drawn by one trace panel (TRefBox), the first being the window's own trace and the others
// comparison traces. The window keeps the panel's ranges, zoom limits, markers, approximation
// lines and event strip in step with its traces, shows a status bar and two view-area lines of
// its own, and while it is the active window fills the main window's trace list, value
// read-out, unit labels and thumbnail and binds the event table to its current trace.
//
// The arithmetic lives in sd_ChildCore (status bar, view-area lines, event marks, zoom limits)
// and MarkerReadout (the read-out); this class wires it to the widgets.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <cstdint>
#include <memory>

#include "analysis/Eventinf.h"
#include "app/MarkerReadout.h"
#include "app/Ref.h"
#include "model/SorString.h"
#include "view/RefBox.h"

class QFrame;
class QLabel;
class TfrmMain;
class TStatusPanels;

class TfrmChild : public QMdiSubWindow {
public:
    // Builds the form in the main window's MDI area with an empty trace list, applies the
    // language and the preferences, sets the panel to the length regime, and shows and activates
    // the window.
    explicit TfrmChild(TfrmMain* owner);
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
    TString DivText;                   // language text 2501 ("div"), per division in the view-area lines
    bool Modified = false;             // traces or events changed since the last save
    bool CloseAllowed = true;          // cleared while a measurement writes into the window
    std::unique_ptr<TRefList> RefList; // the traces; emptied when the window closes
    TMarkerReadout Readout;            // the value read-out as last computed

    TfrmMain* Main() const { return main; }
    // Whether this is the main window's active trace window.
    bool IsActive() const;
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

    // ---- form events ----
    void FormActivate();
    void FormDeactivate();
    // Refuses to close while a measurement writes into the window. The question whether to
    // save a modified window belongs with Save and SaveAs.
    void FormCloseQuery(bool& CanClose);
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ViewAreaFromBox();
    void PlaceMainMarkers();
    // The screen the zoom limits are computed for.
    static QSize ScreenSize();

    QPointer<TfrmMain> main;
    TColor infoColour1 = clBlack, infoColour2 = clBlack; // colours of the event information boxes
    bool readoutRegimeSwitch = false;
    bool closed = false;
};
