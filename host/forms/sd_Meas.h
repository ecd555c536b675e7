// One measurement of the connected instrument on a worker thread: the step loop of the
// measurement library (sd_MeasCore.h) over the device's trace and view record, each new result
// and the end handed to the GUI thread through a blocking call (the window's TMeasureHost), the
// step error reported there too. The GUI stops a run only through the device's stop request
// and waits for the thread with a wait that keeps serving those calls.
//
// Threads: the worker touches the device's trace and view record and reads the stop request
// and the visible range (atomics the GUI keeps current); everything else runs on the GUI
// thread. The object lives in the GUI thread; whoever starts it deletes it after finished.
#pragma once

#include <QPointer>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class QObject;
class TMeasureHost;
class TOTDR;
class TSorData;

class TMeasure : public QThread {
public:
    // createSuspended: false starts the thread at once. mainForm and device must outlive the
    // run; the target window may go (it is watched).
    TMeasure(bool createSuspended, TMeasureHost* mainForm, QObject* targetWindow, TOTDR* device);
    ~TMeasure() override;

    // ---- the GUI thread's parts ----
    // MeasShowData of the host, then ShowCount + 1; nothing escapes.
    void ShowData();
    // MeasFinish of the host, then the host's copy of the trace for the workbook the worker
    // writes afterwards; nothing escapes.
    void Finish();

    // The window's visible range in 1e-4 km, which the steps after the first result refresh.
    // Written by the GUI thread whenever the window's view changes.
    void SetVisibleRange(int32_t xMin, int32_t xMax);

    // Whether the run ended with an error (a nonzero result of the library); valid from Finish.
    bool Failed() const { return Result != 0; }

    int ShowCount = 0;            // results shown in this run (GUI thread)
    std::atomic<int> RunState{1}; // msStart, or the state a stop request became
    TMeasureHost* MainForm = nullptr;
    QPointer<QObject> TargetWindow;
    TOTDR* Device = nullptr;
    int DoAuto = 0;
    int DoFilter = 0;
    int DoAutoZoom = 0;
    int Restart = 0;
    QPointer<QObject> PrevBox;  // the trace box of the window active before, or null
    std::atomic<int> Result{0}; // the loop's result; 0 for a run that ended normally

protected:
    void run() override;

private:
    std::atomic<int32_t> xBorderMin{0};
    std::atomic<int32_t> xBorderMax{0};
    // Set by Finish on the GUI thread while the worker waits for it; then the worker's alone.
    std::unique_ptr<TSorData> exportTrace;
};
