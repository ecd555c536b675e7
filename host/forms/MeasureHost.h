// What a measurement run asks of the window that started it. The run's thread calls these
// through a blocking call into the GUI thread, so each runs on the GUI thread while the worker
// waits; none of them may wait for the run itself. MeasExport alone runs on the run's thread.
#pragma once

#include <memory>
#include <string>

#include "model/SorData.h"

class TMeasure;

class TMeasureHost {
public:
    virtual ~TMeasureHost() = default;
    // A new result of the device's trace: copy it into the run's trace and show it.
    virtual void MeasShowData(TMeasure& run) = 0;
    // The run ended with a nonzero code of the measurement library (or kMeasRaised, with what
    // the passes raised); called before MeasFinish.
    virtual void MeasStepError(TMeasure& run, int code, const std::string& raised) = 0;
    // The end of the run: thresholds, analysis, files, redraw, the series, the beeps.
    virtual void MeasFinish(TMeasure& run) = 0;
    // Right after MeasFinish, also after a quick stop: a copy of the trace the run exports as
    // the measurement workbook (the window's first trace), or null when nothing is exported.
    virtual std::unique_ptr<TSorData> MeasExportTrace(TMeasure&) { return nullptr; }
    // On the run's own thread, after the GUI thread's part has ended: writes that copy as the
    // measurement workbook. Failures are reported without waiting for the GUI thread.
    virtual void MeasExport(const TSorData&) {}
};
