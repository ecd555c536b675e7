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

void TMeasure::ShowData() {
    try {
        if (MainForm) MainForm->MeasShowData(*this);
    } catch (const std::exception& e) {
        LogError('M', "showing a measured result failed:", e.what());
    } catch (...) {
        LogError('M', "showing a measured result failed", "");
    }
    ++ShowCount;
}

void TMeasure::Finish() {
    try {
        if (MainForm) MainForm->MeasFinish(*this);
    } catch (const std::exception& e) {
        LogError('M', "the end of a measurement failed:", e.what());
    } catch (...) {
        LogError('M', "the end of a measurement failed", "");
    }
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
    if (end.Result == kMeasRaised) LogError('M', "the measurement step raised too often in a row:", end.RaisedText.c_str());
    if (end.Result != 0) {
        const int code = end.Result;
        const std::string raised = end.RaisedText;
        onGui([this, code, raised] {
            try {
                if (MainForm) MainForm->MeasStepError(*this, code, raised);
            } catch (...) {
                LogError('M', "reporting a measurement error failed", "");
            }
        });
    }
    onGui([this] { Finish(); });
}
