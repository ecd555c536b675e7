// The measurement session below the main window: the state of a series of runs (counters, the
// trace the newest run fills) and what each result, a step error and the end of a run make of
// that trace: thresholds, smoothing, analysis, "meas.sor" and "damp.txt", the numbered save, the
// next laser of a series, the trace of the measurement workbook and the end tones. It works
// without widgets: the window it measures into is reached through TMeasureWindowLink, as the
// event table reaches its trace window through TTraceWindowLink.
//
// Threads: every call runs on the GUI thread (the measurement thread reaches the session only
// through its blocking calls into that thread), so nothing here is guarded.
#pragma once

#include <optional>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TArrayParameters;
class TModules;
class TOTDR;
class TRef;
class TRefList;
class TSorData;
class TTH;
struct TRefPreferences;

// The counters of a measurement series (the main window's state carries them).
struct TMeasureSeries {
    uint8_t StopRequested = 0; // 1 after the stop command, until the next start
    int32_t SeriesCount = 0;   // runs done in the current multi-wavelength series
    int32_t MeasNumber = 0;    // number of the last measured trace
};

// What the session needs of the window it measures into: the program's objects it owns, the
// settings in force, and the few calls back into it. A call left empty does nothing (a getter
// left empty gives null, false or 0).
struct TMeasureWindowLink {
    // ---- the program's objects (owned by the window, replaced by a reconnection) ----
    std::function<TOTDR*()> Device;
    std::function<TModules*()> Modules;
    std::function<const TTH*()> Thresholds;
    std::function<TArrayParameters*()> Parameters;
    // The traces of the measurement window; null while there is none.
    std::function<TRefList*()> Traces;

    // ---- the settings in force ----
    std::function<const TRefPreferences*()> Preferences;
    // The run is unattended ("/AUTO"): nobody answers a box, messages go to the log only.
    std::function<bool()> Unattended;
    // The trace windows correct the zero level of what they show.
    std::function<bool()> CorrectZero;
    // A numbered trace has been saved under a chosen name since the start.
    std::function<bool()> SavedAsOnce;
    // The measurement workbook is written after each run.
    std::function<bool()> ExcelExport;
    // The full path of a file next to the program.
    std::function<std::string(const char* name)> AppFile;

    // ---- calls back into the window ----
    // The progress bar: shown for a run (averaged: the averaging steps, else the fast run's
    // cycle), moved on, hidden.
    std::function<void(bool averaged, int maximum)> ProgressBegin;
    std::function<void(int position)> ProgressMove;
    std::function<void()> ProgressEnd;
    // The measurement window's title, after the numbered save named its trace.
    std::function<void(const std::string& title)> SetTitle;
    // The measurement window's traces changed since the last save (false: all saved).
    std::function<void(bool modified)> SetModified;
    // The measurement window's list of traces follows changed names.
    std::function<void()> TracesRenamed;
    // A message in the window's status bar.
    std::function<void(const std::string& text)> StatusMessage;
    // The next run of a series starts (fast or averaged, as the parameter choices say); called
    // from RunEnded, once the thread of the run before has ended.
    std::function<void(bool fast)> StartNext;
};

// What the session knows of a run that ended (the measurement thread's outcome).
struct TMeasureRunEnd {
    bool Cancelled = false; // a quick stop: no results are kept
    int Result = 0;         // 0, the library's nonzero result or kMeasRaised
    bool DoAuto = false;    // analyse even a trace that has an end (the preference at the start)
    bool DoFilter = false;  // smooth the trace (the preference at the start)
    bool Failed() const { return Result != 0; }
};

class TMeasureSession {
public:
    TMeasureSession(TMeasureSeries& series, TMeasureWindowLink link);

    TMeasureSeries& Series;
    TMeasureWindowLink Link;
    TRef* MeasRef = nullptr; // the trace the newest run writes into (checked before each use)

    // The trace the newest run writes into while the measurement window still holds it, else null.
    TRef* HeldTrace() const;

    // ---- the start of a run ----
    // What the window does after the device refused a start.
    enum TStartRefusal { srTold, srOpenSetup, srEndUnattendedRun };
    // The device refused the start: code 11 (the parameter file does not fit) opens the set-up,
    // anything else is told (StartRefusalText); an unattended run logs either and ends.
    TStartRefusal StartRefused();
    // What a refused start tells, in UTF-8: the connection's own failure where it reached the
    // instrument and its initialisation failed (the status text of that connection, its code
    // with its words); the code and its words where the library refused the start; "No
    // connection with the OTDR" where no library was connected.
    static std::string StartRefusalText(const TOTDR* device);
    // The trace a new run measures into: the device's trace without points, named with the next
    // number when a new series begins (nameFormat: text 2520), not saved. The window adds it to
    // the measurement window and then makes it MeasRef.
    std::unique_ptr<TRef> NewTrace(const char* nameFormat);
    // The measurement window holds its eight traces and took no new one named name: the series
    // ends, logged and (attended) shown in a box.
    void RefuseFullWindow(const std::string& name);

    // ---- the results and the end of a run ----

    // A new result of the device's trace (measured): copied into the held trace with its progress,
    // the zero corrected when the windows correct it; the first result of a run also names the
    // maker, resets the levels and shows the progress bar. The held trace, or null (nothing done)
    // when the window no longer holds it.
    TRef* ShowData(const TSorData& measured, bool first);
    // After the window redrew a result: the progress bar moves on.
    void MoveProgress(const TSorData& measured);

    // A run ended with a nonzero code: logged with "Code: n" once and its words, and shown in a
    // box unless the run is unattended. A code that refuses the trace (the fibre reaches past the
    // range) ends the held trace's run first: it holds the points that came, no longer the run's
    // plan, and the window shows it so (redraw) while the box tells why.
    void StepError(int code, const std::string& raised, const std::function<void()>& redraw = nullptr);

    // The end of a run, after the window took its run off the screen. ownWindow: the run measured
    // into the measurement window (its trace may be finished); redraw redraws the run's window.
    // Thresholds, analysis of the measured points and smoothing of a usable trace, meas.sor and
    // damp.txt, the numbered save (over a file that is already there only when the user agrees;
    // the name counts as used all the same); then (attended) the redraw, the progress bar hidden, the next
    // laser of the series (whose run RunEnded starts) and the end tones. True when the run left a
    // new meas.sor.
    bool Finish(const TMeasureRunEnd& run, bool ownWindow, const std::function<void()>& redraw);

    // The run's thread has ended (the workbook written): the next run of the series starts now
    // when the run's finish chose one. The finish never starts it itself: the thread of the run
    // that ends still waits in the finish and writes its workbook afterwards.
    void RunEnded();
    // Whether a run of a series finished and the next waits for that run's thread to end.
    bool NextRunPending() const { return nextRun.has_value(); }
    // The stop command (endSeries) or the quick stop came before the next run of a series
    // started: it does not start. A stop ends the series as a stopped run does (the first laser
    // again, the series' traces named by their wavelengths); a quick stop leaves the series as
    // it is. Nothing when no next run waits.
    void CancelNextRun(bool endSeries);

    // The copy of the trace the run exports as the measurement workbook: the first of the run's
    // window's traces, with the points its file stores; null when nothing is exported (the option
    // is off, no window, a failed run or a trace without points: the last good workbook stays).
    std::unique_ptr<TSorData> ExportTrace(const TRefList* traces, bool failed) const;

private:
    // After a run that was not cancelled: the next laser of the series, or the series' traces
    // named by their wavelengths and the first laser again when it is complete (or failed or
    // was stopped).
    void MeasurementDone(bool failed);
    // The laser after the run that ended (first: the first laser again, the series ends); when
    // the series is complete, its traces are named by their wavelengths. True when it goes on.
    bool NextLaser(TOTDR& device, TArrayParameters& parameters, bool first);
    // Whether the trace holds measured points and averages.
    static bool HasMeasuredData(const TSorData& trace);
    // Whether the numbered save may write the trace to path: no file is there, or the file is as
    // the trace last read or wrote it, or the user agrees to replace it (a box: Yes/No); an
    // unattended run replaces nothing and logs it.
    bool MayReplace(const TRef& ref, const std::string& path) const;
    // meas.sor and damp.txt of a good run; a failed or empty run, or a file that cannot be
    // written, keeps the last good files and says so in the status bar. True when both were
    // written.
    bool WriteMeasuredFiles(TSorData& trace, bool failed);
    // The path of a file next to the program (the name alone without the window's answer).
    std::string AppFile(const char* name) const;

    int progressPosition = 0;
    int progressMaximum = 0;
    // The next run of the series, waiting for RunEnded: whether it is a fast one.
    std::optional<bool> nextRun;
};
