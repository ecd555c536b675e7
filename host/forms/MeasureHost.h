// What a measurement run asks of the window that started it. The run's thread calls these
// through a blocking call into the GUI thread, so each runs on the GUI thread while the worker
// waits; none of them may wait for the run itself.
#pragma once

#include <string>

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
};
