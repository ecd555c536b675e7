// The rules of a measurement run, without widgets and without threads: the step loop that turns
// stop requests into step states and hands new results over, the view record before each step,
// the progress position, the arithmetic of keeping the user's zoom on a restart and of taking
// over the previous window's view, the threshold fields a measured trace gets, the condition of
// the automatic numbered save and the name of a new measured trace. The measurement thread
// (sd_Meas.h) runs the loop and calls these rules on the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "host/abi/RangeView.h"

class TSorData;
class TTH;
struct TRangeView;

// ---- the step loop ------------------------------------------------------------------------------

// Points a step returns at most, over the whole range or over the window's visible range.
inline constexpr int32_t kViewPoints = 1500;
// Passes in a row that raise before a run is ended as failed.
inline constexpr int kMaxRaisesInARow = 10;
// The result of a run ended by passes that raised kMaxRaisesInARow times in a row.
inline constexpr int kMeasRaised = 990;
// The measurement library's result for a noise window lit to its end: the fibre reaches into the
// last tenth of the range (or past it), so the trace has no zero to read its levels against.
inline constexpr int kMeasFibreBeyondRange = 33;

// The view of the first steps: the whole range.
void SetWholeView(TRangeView& view);
// The view once a result was shown: the window's visible range, xMin .. xMax in 1e-4 km, as
// two-way times in ns of the trace.
void SetVisibleView(TRangeView& view, const TSorData& trace, int32_t xMin, int32_t xMax);

// A stop request taken into the step state (StopState): stopCancel cancels, any other request
// finishes. The state and the run state become that value and the request is cleared; false
// (and nothing changes) when no request is there.
bool TakeStopRequest(std::atomic<TStopRequest>& request, int& state, int& runState);

// Whether a step's result is handed over: the state says so and the trace holds averaged
// points.
bool IsHandOver(int state, const TSorData& trace);

// What the loop asks of its caller.
struct TStepLoopCalls {
    // One step of the measurement library with the address of the step state; its result.
    std::function<int(int* state)> Step;
    // The view record set before a step once a result has been shown.
    std::function<void()> SetVisibleView;
    // Whether the step state and the trace hand a result over (IsHandOver).
    std::function<bool(int state)> HandOver;
    // Hands a result over (on the GUI thread, waiting for it).
    std::function<void()> ShowData;
    // The thread is asked to end (no further pass).
    std::function<bool()> Terminated;
    // The GUI's stop request.
    std::atomic<TStopRequest>* StopRequest = nullptr;
};

struct TStepLoopEnd {
    int Result = 0;         // 0, the library's nonzero result, or kMeasRaised
    int State = 0;          // the step state at the end
    int RunState = 0;       // msStart, or the state a stop request became
    int HandOvers = 0;      // results shown
    std::string RaisedText; // with kMeasRaised: what the last pass raised
};

// The loop of a run: passes until a step gives a nonzero result or the state is msDone (or the
// thread is asked to end). Each pass: the visible view once a result was shown, a stop request
// into the state, the step, the hand-over. A pass that raises is dropped; kMaxRaisesInARow in a
// row end the run with kMeasRaised.
TStepLoopEnd RunStepLoop(const TStepLoopCalls& calls);

// What the user is told of a run that ended with a nonzero result: the words for the results
// that have them, in the language in force (raised: what the last pass raised), else "Code: n",
// followed by " - " and MeasCodeCause where the code has one.
std::string MeasErrorText(int code, const std::string& raised);
// What a code of the measurement library says failed, in words (the text after "Code: N - "):
// empty for a code without words of its own.
std::string MeasCodeCause(int code);
// Whether the trace of a run that ended with this result may be analysed and saved: not when
// its levels have no zero (the fibre reaches into the noise window).
bool MeasTraceUsable(int code);

// ---- progress -----------------------------------------------------------------------------------

// The progress position after a hand-over. A fast run (mode 2) cycles: back to 0 once the
// maximum was reached, then one on. An averaged run shows the averaging steps done, nav /
// nasf; with nasf 0 the position stays.
int ProgressPosition(uint32_t mode, int position, int maximum, int32_t nav, int32_t nasf);

// ---- the box's view -----------------------------------------------------------------------------

// The border (visible) and value (whole) rectangles of a trace box, 1e-4 km and 0.001 dB.
struct TBoxView {
    int32_t XBorderMin = 0, XBorderMax = 0, XValueMin = 0, XValueMax = 0;
    int32_t YBorderMin = 0, YBorderMax = 0, YValueMin = 0, YValueMax = 0;

    bool WholeX() const { return XBorderMin == XValueMin && XBorderMax == XValueMax; }
    bool WholeY() const { return YBorderMin == YValueMin && YBorderMax == YValueMax; }
    bool operator==(const TBoxView&) const = default;
};

// A restart keeps the user's zoom: the value rectangle becomes the new trace's (start and end
// in km, minimum level and vertical shift in dB), the Y values moved so that the top is 0. A box
// that showed its whole Y range still does; otherwise the Y borders move with the values.
TBoxView RestartView(const TBoxView& box, double startKm, double minLevel, double endKm, double shift);

// The first result of a run in a new window takes over the view of the window that was active
// before (prev): its visible rectangle, held to the new trace's values where it reaches beyond
// them. False, and nothing changed, when prev's visible rectangle encloses box's whole range;
// the caller then adjusts the borders and takes over the regime and the markers.
bool TakeOverView(TBoxView& box, const TBoxView& prev);

// ---- the end of a run ---------------------------------------------------------------------------

// The thresholds of the threshold set as a measured trace stores them (0.001 dB, held to the
// 16-bit fields).
struct TTraceThresholds {
    uint16_t ET = 0, RT = 0, LT = 0, CT = 0;
};
TTraceThresholds TraceThresholds(const TTH& thresholds);

// The automatic numbered save after a run: the preference is on, the trace was never saved, a
// trace was saved through the save-as dialog since the start (a base name exists) and saving
// after the first one is on.
bool AutoSaveWanted(bool fileAutonumbering, bool traceNotSaved, bool savedAsOnce, bool saveAfter1st);

// The name of a new measured trace: format with the number when it holds exactly one integer
// conversion (and otherwise only literal text and "%%"), else "meas%02d.sor".
std::string MeasuredTraceName(const char* format, int number);
