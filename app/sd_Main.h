// The main window: the MDI frame in which the trace windows (TfrmChild) live. It owns the
// process-wide objects (language table, thumbnail, trace buffer and template slot, log,
// distance unit, analysis thresholds, module host, event table window, batch list), reads
// Vantrel.ini and loads the analysis and information libraries when it is made, does the
// one-time work of its first activation (command line, placements, working folder, file
// types, dropped files, connection), holds every command of the program as an action with a
// numeric tag, forwards the trace commands to the active trace window, and on closing asks the
// trace windows, stores its placement and the preferences and deletes its objects in order.
//
// Only the active trace window writes to the shared controls: the trace list box, the value
// read-out with its unit labels and the whole-trace thumbnail on the bottom panel. It does so
// through the main window's TChildFrameLink; the controls themselves are the main window's own.
// The main window keeps the trace windows in z-order (the active one first) and runs their
// activation handlers when the MDI area activates another one.
#pragma once

#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/base/RefPreferences.h"
#include "app/ChildFrameLink.h"
#include "app/MainActions.h"
#include "app/MainStartup.h"
#include "app/MainState.h"
#include "host/forms/DeviceWindowLink.h"
#include "host/forms/MeasureHost.h"
#include "host/forms/sd_Meas.h"
#include "model/SorString.h"

class QFileDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QUrl;
class QTimer;
class TAction;
class TArrayParameters;
class TBatchDataList;
class TExcelExport;
class TFileDialogs;
class TGuiExportLink;
class TfrmEventsTable;
class TLogFile;
class TMeasure;
class TMeasureSession;
class TMainActionList;
class TQProgressBar;
class TQtBusyCursor;
class TQtUtilMenu;
class TQtWorkerWait;
class TTH;
class TfrmChild;
class TLenUnit;
class TModules;
class TOTDR;
class TPaintBoxWidget;
class TPaintControl;
class TRef;
class TRefOverview;
class TSorData;
class TStringResource;
struct TMarkerReadout;

// The trace list box: one line per trace of the active trace window, a square of the trace's
// colour (item data Qt::UserRole, a TColor) before its name, "^" before the current trace.
class TRefListBox : public QListWidget {
public:
    explicit TRefListBox(QWidget* parent = nullptr);
    // Index of the current trace of the active window.
    int Tag = 0;
    // The text a line shows: "^" before the current trace's name.
    QString LineText(int row) const;
    // The line's text as drawn in its width: shortened in the middle where it is too long, so
    // that names that differ only at their ends stay apart (the whole name is the tooltip).
    QString ShownLineText(int row) const;
    // The width the text of a line has (the colour square takes the rest).
    int LineTextWidth() const;
};

class TfrmMain : public QMainWindow, public TMainState, public TMeasureHost, public TChildFrameLink {
public:
    // Builds the window, its actions, menus, tool bars, bottom panel and status bar, then the
    // process-wide objects in order (language table, thumbnail, buffer and template traces, log
    // "Vantrel.log", distance unit, thresholds of "ThresH.ini", module host, colours and
    // preferences of "ref_user.ini", event table window, batch list), reads Vantrel.ini (log
    // level, the analysis and information libraries, the file formats, the spreadsheet flag)
    // and applies the language. appDir is the folder of the settings, language files and
    // libraries (the executable's folder; tests give their own). When the analysis library
    // cannot be loaded the first activation is dropped.
    explicit TfrmMain(QWidget* parent = nullptr);
    TfrmMain(QWidget* parent, const std::string& appDir);
    // Deletes the trace windows, then (unless the window was closed, which deleted them) the
    // process-wide objects in the close order.
    ~TfrmMain() override;

    // The commands as actions with their tags, the menus and the two tool bars (read by tests
    // and tools; only the window changes them).
    const TMainActionList& ActionTable() const { return *ActionList; }

    // ---- process-wide objects (owned) ----
    std::unique_ptr<TStringResource> Strings;
    std::unique_ptr<TRefOverview> Overview; // draws into OverviewBox
    std::unique_ptr<TRef> BufferRef;        // copy and paste between trace windows
    std::unique_ptr<TRef> TemplateRef;      // the template slot
    std::unique_ptr<TLogFile> Log;          // "Vantrel.log", published as ModelLog()
    std::unique_ptr<TLenUnit> LenUnit;
    std::unique_ptr<TTH> Thresholds; // "ThresH.ini"; lent to the device object
    // The device object: made with the window, replaced by every connection.
    std::unique_ptr<TOTDR> Otdr;
    std::unique_ptr<TModules> Modules;
    // The measurement parameter choices of the connected model; rebuilt by every successful
    // connection.
    std::unique_ptr<TArrayParameters> Parameters;
    std::unique_ptr<TFileDialogs> FileDialogs;  // the module host's trace file dialogs
    TfrmEventsTable* EventsTableForm = nullptr; // owned; a window of its own
    std::unique_ptr<TBatchDataList> BatchList;
    TEventsTableLink EventsTable;
    // The spreadsheet export (its export object is the Excel of the commands).
    std::unique_ptr<TExcelExport> Spreadsheet;
    // Makes and deletes the objects above in their order; its history tells what happened.
    TMainLifetime Lifetime;

    // The process's command line as one text (CommandLineText of the program's arguments, which
    // the program sets; empty: no arguments); read at the first activation.
    std::string ProcessCommandLine;

    // ---- trace windows ----
    // The trace windows in z-order: the active one first, then the one active before it, ...
    std::vector<TfrmChild*> Children() const override { return children; }
    int ChildCount() const override { return int(children.size()); }
    // The active trace window: the one activated last, until it closes; null while none is.
    TfrmChild* ActiveChild() const override { return active; }

    // Sets the unit labels of the value read-out for a panel regime (0: after a change of
    // preferences or language, which also applies the preferred distance unit and lets every
    // trace window refresh its read-outs).
    void UpdateUnitLabels(int regime) override;
    // A new batch entry with a copy of the trace (analysed unless analyse is false) and the texts
    // as its fields (null: four empty fields).
    void AddToBatch(TRef* ref, const std::vector<TString>* texts = nullptr, bool analyse = true) override;
    // The trace the event table is bound to; null while it is unbound.
    TRef* EventsTableRef() const override { return tableRef; }

    // ---- actions (sd_MainActions.cpp) ----
    // Runs the action's handler (a proxy goes to the active trace window), then refreshes the
    // state of every action.
    void ActionExecute(TAction* action);
    // Enables and checks every action by its update rule (also run by a short timer, as idle
    // time would).
    void UpdateActions();
    // The full tool bar with the Mode, Compare, Zoom and Window menus (true), or the small one
    // without them (false).
    void ShowFullToolbar(bool full);
    bool FullToolbarShown() const;
    void FilePrintSetup();
    // The printer or PDF file the printer set-up chose last (kept in "ref_user.ini") becomes the
    // program's printer again; a printer no longer installed leaves the default one.
    void RestorePrintChoice();
    // Starts a measurement (the sender's tag 201: fast, else averaged) into a new trace of the
    // measurement window (a new window for the first run of a series): nothing while an averaged
    // run goes; a fast run is quick-stopped and restarted averaged into the same trace. A start
    // the device refuses opens the set-up (code 11) or says there is no connection.
    void MeasStart(TAction* sender);
    // Ask the run to finish (stop) or to end without its results (quick stop), then wait for it
    // while the window keeps serving it.
    void MeasStop();
    void MeasStopQuick();
    // The run's calls on the GUI thread.
    void MeasShowData(TMeasure& run) override;
    void MeasStepError(TMeasure& run, int code, const std::string& raised) override;
    void MeasFinish(TMeasure& run) override;
    std::unique_ptr<TSorData> MeasExportTrace(TMeasure& run) override;
    void MeasExport(const TSorData& trace) override;
    // A trace window's visible range changed: the running measurement refreshes it.
    void MeasViewChanged(TfrmChild* child, int32_t xMin, int32_t xMax) override;
    // Waits, serving the run's calls, until the running measurement has ended. Nothing when
    // none runs.
    void WaitForMeasure();
    QPointer<TMeasure> Measure; // the newest run; each deletes itself once finished
    // The measurement set-up: connects first when no connection was made or tried; without a
    // device object nothing happens. The full set-up dialog for a model above 200, else the
    // reduced one, modal (the trace windows' keys off meanwhile); OK: StateChanged(2).
    void MeasSetup();
    void MeasProxy(TAction* sender);
    void MeasProxyUpdate(TAction* sender);
    // Connects to the instrument: a new device object (the old one deleted) with the thresholds
    // and the module host, the connection procedure on its own thread behind the connection
    // dialog (in an unattended run no dialog: the window waits for the outcome), whose outcome
    // is also logged. OK: Connected := 1, new parameter tables, the first laser of the module's
    // series selected, its parameter set saved into the measurement parameter file (a failed
    // save reported), the device line of the status bar. Otherwise the procedure is stopped
    // (the window keeps running while it ends), the link freed, Connected := 0. Refused (nothing
    // changes; a measurement logged as a warning) while a measurement or a connection runs.
    // Returns Connected.
    int ConnectDevice();
    // Whether a connection may start: neither a measurement nor a connection runs.
    bool CanConnect() const { return !Measuring && !connecting && !closed && !measWaiting; }
    // The calls of the instrument dialogs back into the window.
    TDeviceWindowLink DeviceLink();
    // Whether the running measurement is fast (repeated): the device object's averaging flag.
    bool MeasRunIsFast() const;
    // After the preferences dialog ended with OK: takes the preferences over, applies the
    // language and the units, lets every trace window refresh and take them, gives the
    // structured save-as its setup file and accepts dropped files when asked.
    void TakePreferences(const TRefPreferences& preferences);

    // ---- files (sd_MainFiles.cpp) ----
    // Reads the trace file into a new trace window; when the trace lists linked files and the
    // user agrees, they open into the same window. A failure is reported by the reader.
    void OpenFile(const std::string& name);
    // A new trace window captioned with the name's file part; the first one shows the bottom
    // panel and the full tool bar (and is maximised when the preferences say so).
    TfrmChild* NewChild(const std::string& name);

    // ---- spreadsheet export (sd_MainFiles.cpp) ----
    // The trace windows' save (with ExcelExport set) and the measurement thread after a run
    // export a trace as a workbook through this, each from its own thread: ExportTraceToExcel
    // runs OpenExcel, ExportToExcel and CloseExcel under one lock of the window (see
    // TExcelExport). Messages reach the GUI thread without the caller waiting for it. A target
    // ending in ".xls" names an ".xlsx" workbook.
    bool ExportTraceToExcel(const TSorData* trace, const std::string& target) override;
    // The trace as the export's tab-separated text file; false after the message (text 3102).
    bool WriteTextFile(const TSorData* trace, const std::string& name);

    // ---- life cycle (sd_Main.cpp) ----
    // The one-time work of the first activation (does nothing after it).
    void FormActivate();
    // Stores the placements and the working folder (as the preferences ask), saves the
    // preferences (a failed save is reported), closes the trace windows and deletes the
    // process-wide objects in the close order. Once.
    void FormClose();
    // The end of an automatic run ("/AUTO"): the close without questions, then the program
    // ends.
    void AutoFinish();
    bool Closed() const { return closed; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string AppDir; // with its trailing '/'
    // The path of a file next to the program.
    std::string AppFile(const char* name) const { return AppDir + name; }
    // The help file: the program's folder + text 5 (empty by default: no help).
    std::string HelpFile;
    // Where the spreadsheet export's messages go.
    std::unique_ptr<TGuiExportLink> ExportLink;

    // ---- actions (sd_MainActions.cpp) ----
    // What the update rules look at: the window's state, and which commands have what they work
    // with in this build.
    TMainActionContext ActionContext() const;
    // A trace command goes to the active trace window (TfrmChild::DoAction and
    // UpdateActionState); without one it does nothing and is disabled. What the window raises
    // is dropped.
    void ChildActionProxyExecute(TAction* action);
    void ChildActionProxyUpdate(TAction* action);
    // The trace window the trace commands go to: the active one; null without trace windows.
    TfrmChild* CommandWindow() const;
    void FileOpen();
    void FileExit();
    void ZoomSelectExecute(TAction* action);
    void CmpRefListUpDown(TAction* action);
    void Window(TAction* action);
    void HelpExecute();
    void HelpAbout();
    void SetupPort();
    void SetupColors();
    void SetupPreferences();
    // 1100 preview and 1101 print of the batch list's cable protocol, 1106 the batch list
    // dialog, 1107 every open trace into the list, 1108 the protocol as an RTF file.
    void actBatchExecute(TAction* action);
    void actBatchAddModeExecute(TAction* action);
    // The save dialog of the protocol's RTF file (dlgRTFSave), made at its first use.
    QFileDialog* RtfSaveDialog();
    // A hook with an empty body: 0 at start-up and after a language change, 1 after a
    // connection, 2 after an accepted measurement set-up.
    void StateChanged(int reason);
    // After the colours dialog ended with OK: takes them over; every trace window applies them.
    void TakeColors(const TRefColors& colors);

    // ---- texts (sd_Main.cpp) ----
    // Reloads the language table (built-in English, then the language of the preferences) and
    // gives every caption and hint of the window, the trace windows, the event table, the
    // module host's filters and the distance unit's names the new texts.
    void ApplyLanguage();

    // ---- files and spreadsheet export (sd_MainFiles.cpp) ----
    // Opens every dropped file in order.
    void DropFiles(const std::vector<std::string>& files);
    // The three steps ExportTraceToExcel runs under one lock of the window.
    void OpenExcel();
    bool ExportToExcel(const TSorData* trace, const std::string& target);
    void CloseExcel();

    // ---- life cycle (sd_Main.cpp) ----
    // The main window's own close question (ConfirmExit): true allows closing.
    bool FormCloseQuery();
    // Every trace window's close query, then the main window's: true when all allow closing.
    // A refused exit clears NoToAll.
    bool QueryClose();
    // The end of an unattended run, once: its outcome logged, AutoFinish, and the program's exit
    // status 1 when the run failed or an error box was logged on the way (the prompter in force
    // counts them, TUnattendedPrompter), else 0.
    void EndUnattendedRun(bool failed);

    // ---- the trace windows ----
    void ChildCreated(TfrmChild* child) override;
    // The MDI area activated a window: the previous one's deactivation, then its activation.
    void ChildActivated(TfrmChild* child);
    // A trace window closed (or is being deleted): it leaves the z-order, the measurement and
    // the event table.
    void ChildClosed(TfrmChild* child) override;
    // Switches the keyboard handling of the active window's trace panel on or off (around
    // modal dialogs).
    void SetRefBoxKeys(bool on) override;
    // Writes the value read-out's seven texts.
    void ShowReadout(const TMarkerReadout& readout) override;
    // Binds the event table to ref shown in window ((null, null) unbinds) and remembers both.
    void SetEventsTableRef(TRef* ref, TfrmChild* window) override;
    // The thumbnail on the current size of OverviewBox, its brush the box's colour; null
    // before the box has a canvas.
    TRefOverview* SyncOverview() override;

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
    QLabel* lblBuffer = nullptr;   // "Buffer:"
    QLabel* lblTemplate = nullptr; // "Template:"
    // The status bar's four panels: device text, measurement picture, progress bar, hint.
    QLabel* StatusDevice = nullptr;
    QLabel* MeasImage = nullptr;
    TPaintBoxWidget* ProgressBox = nullptr;
    TQProgressBar* ProgressBar = nullptr; // drawn in ProgressBox
    QLabel* StatusHint = nullptr;

    // Every command as an action with its tag; the menus and the two tool bars.
    std::unique_ptr<TMainActionList> ActionList;
    // ---- the trace windows' link to the frame (see TChildFrameLink) ----
    QWidget* FrameWindow() override { return this; }
    TMainState& FrameState() override { return *this; }
    TStringResource* LanguageTable() override { return Strings.get(); }
    TLenUnit* DistanceUnit() override { return LenUnit.get(); }
    TModules* ModuleHost() override { return Modules.get(); }
    TOTDR* Device() override { return Otdr.get(); }
    TRef* BufferSlot() override { return BufferRef.get(); }
    TRef* TemplateSlot() override { return TemplateRef.get(); }
    void ShowSlotName(const TRef* slot, const std::string& path) override;
    void ActivateChild(TfrmChild* child) override;
    void ShowTraceList(const std::vector<TTraceListLine>& lines, int current) override;
    int TraceListRow() const override;
    void SelectTraceListRow(int row) override;
    void MarkCurrentTrace(int index) override;
    void HideBottomPanel() override;
    void ShowStatusMessage(const QString& text, int ms) override;
    const TEventsTableLink& EventsTableLink() const override { return EventsTable; }

    void Construct();
    void BindLifetime();
    void BuildStatusBar();
    void BuildBottomPanel();
    void ConnectActions();
    void RestorePlacement();
    void StorePlacement();
    void BindEventsTable();
    void SubWindowActivated(QMdiSubWindow* window);
    void OverviewBoxPaint(TPaintControl* sender);
    void OverviewBoxMouse(int x, int y);
    // Tells the user once that the analysis library did not load, which one and why; an
    // unattended run then ends as failed, since its first activation does not happen.
    void ReportAnalysisLibraryFailure();
    // The measurement session, its link filled with this window's objects and handlers.
    void MakeMeasureSession();

    std::vector<TfrmChild*> children; // z-order
    TfrmChild* active = nullptr;
    TRef* tableRef = nullptr;
    TfrmChild* tableWindow = nullptr;
    bool unitLabelsRefreshing = false;
    bool placementStored = false;                        // ref_user.ini holds the main window's placement (WPS)
    bool tablePlacementStored = false;                   // ... and the event table's (EPS)
    std::pair<std::string, std::string> autoLoadFailure; // the analysis library and why it did not load
    bool closed = false;
    bool unattendedEnded = false; // EndUnattendedRun ran
    bool connecting = false;      // ConnectDevice runs
    bool measWaiting = false;     // a stop waits for the run: starts, stops and connections wait too
    // The series and the trace the runs fill, and what a result and a run's end make of them.
    std::unique_ptr<TMeasureSession> MeasSession;
    bool updating = false;
    QTimer* idleTimer = nullptr;
    QFileDialog* rtfSaveDialog = nullptr;
    std::unique_ptr<TQtBusyCursor> busyCursor;
    std::unique_ptr<TQtWorkerWait> workerWait; // how the device object waits for its procedure
    std::unique_ptr<TQtUtilMenu> utilMenu;     // the utilities menu as the module host fills it
};

// The file name of a local file URL (a dropped file) as the bytes of its path.
std::string LocalFileName(const QUrl& url);

// The main window while it exists (set by its constructor, cleared by its destructor).
TfrmMain* MainForm();
