#include "host/forms/sd_Meas.h"

#include <exception>

#include "host/abi/RangeView.h"
#include "host/device/OTDR.h"
#include "host/device/sd_MeasCore.h"
#include "host/forms/MeasureHost.h"
#include "model/LogFile.h"
#include "model/SorData.h"

TMeasure::TMeasure(bool createSuspended, TMeasureHost* mainForm, QObject* targetWindow, TOTDR* device)
    : MainForm(mainForm), TargetWindow(targetWindow), Device(device) {
    if (!createSuspended) start();
}

TMeasure::~TMeasure() {
    // The owner deletes a run only after it finished; a run still going is asked to end first.
    requestInterruption();
    wait();
}

void TMeasure::SetVisibleRange(int32_t xMin, int32_t xMax) {
    xBorderMin.store(xMin);
    xBorderMax.store(xMax);
}

namespace {

// Runs a call of the host on the GUI thread: nothing it raises may reach the event loop.
template <class Call> void Guarded(const char* what, Call call) {
    try {
        call();
    } catch (const std::exception& e) {
        LogError('M', what, e.what());
    } catch (...) {
        LogError('M', what, "unknown exception");
    }
}

} // namespace

void TMeasure::ShowData() {
    Guarded("showing a measured result failed:", [this] {
        if (MainForm) MainForm->MeasShowData(*this);
    });
    ++ShowCount;
}

void TMeasure::Finish() {
    Guarded("the end of a measurement failed:", [this] {
        if (MainForm) MainForm->MeasFinish(*this);
    });
    Guarded("the trace of the measurement workbook was not taken:", [this] {
        if (MainForm) exportTrace = MainForm->MeasExportTrace(*this);
    });
}

void TMeasure::run() {
    // Runs the call on the GUI thread (where this object lives) and waits for it.
    auto onGui = [this](auto call) { QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection); };
    TRangeView& view = *Device->View;
    SetWholeView(view);
    TStepLoopCalls calls;
    calls.Step = [this](int* state) { return Device->MeasStep(state); };
    calls.SetVisibleView = [this, &view] {
        SetVisibleView(view, *Device->Trace, xBorderMin.load(), xBorderMax.load());
    };
    calls.HandOver = [this](int state) { return IsHandOver(state, *Device->Trace); };
    calls.ShowData = [this, onGui] { onGui([this] { ShowData(); }); };
    calls.Terminated = [this] { return isInterruptionRequested(); };
    calls.StopRequest = &Device->StopRequest;
    const TStepLoopEnd end = RunStepLoop(calls);
    RunState = end.RunState;
    Result = end.Result;
    if (end.Result == kMeasRaised)
        LogError('M', "the measurement step raised too often in a row:", end.RaisedText.c_str());
    if (end.Result != 0) {
        const int code = end.Result;
        const std::string raised = end.RaisedText;
        onGui([this, code, raised] {
            Guarded("reporting a measurement error failed:", [&] {
                if (MainForm) MainForm->MeasStepError(*this, code, raised);
            });
        });
    }
    onGui([this] { Finish(); });
    // The workbook is written here, from the copy Finish took: the window may change meanwhile.
    if (exportTrace && MainForm) {
        try {
            MainForm->MeasExport(*exportTrace);
        } catch (const std::exception& e) {
            LogError('M', "the measurement workbook was not written:", e.what());
        } catch (...) {
            LogError('M', "the measurement workbook was not written:", "unknown exception");
        }
    }
    exportTrace.reset();
}
