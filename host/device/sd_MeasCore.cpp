#include "host/device/sd_MeasCore.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "analysis/math/Thresholds.h"
#include "app/base/DialogTexts.h"
#include "host/abi/RangeView.h"
#include "model/Saturate.h"
#include "model/SorData.h"

namespace {

// The fields of a measured trace's thresholds: trunc(x x 1000 + 0.5) held to 16 bits.
uint16_t Field(double x) { return SaturateCast<uint16_t>(std::trunc(x * 1000.0 + 0.5)); }

// The texts of the results told in words.
enum : int {
    kTextFibreBeyondRange = 3705,
    kTextStepFailed = 3706, // a format of the count and the reason
    kTextNoReason = 3707,
};

// What failed, by the measurement library's code: the text after "Code: N - ".
struct TCodeCause {
    int Code;
    int Text;
};
const TCodeCause kCodeCauses[] = {
    {1, 3730},  // no answer on the link
    {2, 3736},  // a download step without trace or view
    {3, 3737},  // an unusable link, or no answer to 0x80
    {4, 3738},  // no answer to 0x08
    {5, 3739},  // a model outside the library's range
    {6, 3740},  // a memory read failed
    {7, 3741},  // no whole answer to 0x50
    {8, 3742},  // the program did not answer after its start
    {10, 3743}, // the program file, or its load
    {11, 3744}, // the parameter file does not fit the model or the module
    {12, 3745}, // the program did not start
    {13, 3746}, // no answer to the laser switch
    {18, 3731}, // no acknowledge of the set-up
    {19, 3732}, // the accumulation did not end in time
    {20, 3733}, // zero or noise sum missing or spoiled
    {21, 3734}, // no 5-byte sum answer
    {22, 3735}, // a download failed after all its attempts
    {23, 3747}, // the module's EEPROM record not readable
    {27, 3748}, // no answer to the DAC
    {32, 3749}, // no answer to the ping after the mode byte
};

// Digits of a width or precision at most.
constexpr int kMaxDigits = 3;

// The integer conversions of a format: their count, or -1 when it holds anything else than
// literal text, "%%" and integer conversions without a length.
int IntegerConversions(const char* format) {
    int count = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        int digits = 0;
        while (*p >= '0' && *p <= '9') ++p, ++digits;
        if (digits > kMaxDigits) return -1;
        if (*p == '.') {
            ++p;
            digits = 0;
            while (*p >= '0' && *p <= '9') ++p, ++digits;
            if (digits > kMaxDigits) return -1;
        }
        if (!*p || !std::strchr("diouxX", *p)) return -1;
        ++count;
    }
    return count;
}

} // namespace

// ---- the step loop ------------------------------------------------------------------------------

void SetWholeView(TRangeView& view) {
    view.Kind = 2;
    view.Points = kViewPoints;
}

void SetVisibleView(TRangeView& view, const TSorData& trace, int32_t xMin, int32_t xMax) {
    view.Kind = 3;
    view.Points = kViewPoints;
    view.ViewStart = trace.DistanceToTime(xMin * 0.0001) * 0.2;
    view.ViewEnd = trace.DistanceToTime(xMax * 0.0001) * 0.2;
}

bool TakeStopRequest(std::atomic<TStopRequest>& request, int& state, int& runState) {
    const TStopRequest asked = request.exchange(stopNone);
    if (asked == stopNone) return false;
    state = StopState(asked);
    runState = state;
    return true;
}

bool IsHandOver(int state, const TSorData& trace) {
    return state == msResult && trace.FxdParams && trace.FxdParams->NAV != 0 && trace.DataPts &&
           trace.DataPts->TNDP != 0;
}

TStepLoopEnd RunStepLoop(const TStepLoopCalls& calls) {
    TStepLoopEnd end;
    int state = msStart;
    end.RunState = msStart;
    int raised = 0;
    while (end.Result == 0 && state != msDone) {
        try {
            if (end.HandOvers != 0 && calls.SetVisibleView) calls.SetVisibleView();
            if (calls.StopRequest) TakeStopRequest(*calls.StopRequest, state, end.RunState);
            end.Result = calls.Step ? calls.Step(&state) : 24;
            if (calls.HandOver && calls.HandOver(state)) {
                if (calls.ShowData) calls.ShowData();
                ++end.HandOvers;
            }
            raised = 0;
        } catch (const std::exception& e) {
            end.RaisedText = e.what();
            ++raised;
        } catch (...) {
            end.RaisedText = "unknown exception";
            ++raised;
        }
        if (raised >= kMaxRaisesInARow) {
            end.Result = kMeasRaised;
            break;
        }
        if (calls.Terminated && calls.Terminated()) break;
    }
    end.State = state;
    return end;
}

std::string MeasErrorText(int code, const std::string& raised) {
    if (code == kMeasRaised) {
        // The language's text takes only the count and the reason (FormatTextAccepted), so it
        // is safe as a format.
        const std::string format = DialogTextUtf8(kTextStepFailed);
        const std::string why = raised.empty() ? DialogTextUtf8(kTextNoReason) : raised;
        const int n = std::snprintf(nullptr, 0, format.c_str(), kMaxRaisesInARow, why.c_str());
        if (n <= 0) return format;
        std::string text(size_t(n), '\0');
        std::snprintf(text.data(), text.size() + 1, format.c_str(), kMaxRaisesInARow, why.c_str());
        return text;
    }
    if (code == kMeasFibreBeyondRange) return DialogTextUtf8(kTextFibreBeyondRange);
    const std::string text = "Code: " + std::to_string(code);
    const std::string cause = MeasCodeCause(code);
    return cause.empty() ? text : text + " - " + cause;
}

std::string MeasCodeCause(int code) {
    for (const TCodeCause& c : kCodeCauses)
        if (c.Code == code) return DialogTextUtf8(c.Text);
    return std::string();
}

bool MeasTraceUsable(int code) { return code != kMeasFibreBeyondRange; }

// ---- progress -----------------------------------------------------------------------------------

int ProgressPosition(uint32_t mode, int position, int maximum, int32_t nav, int32_t nasf) {
    if (mode == 2) {
        if (position >= maximum) position = 0;
        return position + 1;
    }
    if (nasf == 0) return position;
    return int(nav / nasf);
}

// ---- the box's view -----------------------------------------------------------------------------

TBoxView RestartView(const TBoxView& box, double startKm, double minLevel, double endKm, double shift) {
    TBoxView b = box;
    const bool wholeY = box.WholeY();
    const int64_t s0 = int64_t(box.YValueMin) + box.YValueMax;
    b.XValueMin = SaturateCast<int32_t>(startKm * 10000.0);
    b.YValueMin = SaturateCast<int32_t>(minLevel * 1000.0);
    b.XValueMax = SaturateCast<int32_t>(endKm * 10000.0);
    b.YValueMax = SaturateCast<int32_t>(shift * 1000.0);
    b.YValueMin = SaturateCast<int32_t>(double(b.YValueMin) - b.YValueMax);
    b.YValueMax = 0;
    if (wholeY) {
        b.YBorderMin = b.YValueMin;
        b.YBorderMax = b.YValueMax;
    } else {
        const double d = double(int64_t(b.YValueMin) + b.YValueMax - s0);
        b.YBorderMin = SaturateCast<int32_t>(b.YBorderMin + d);
        b.YBorderMax = SaturateCast<int32_t>(b.YBorderMax + d);
    }
    return b;
}

bool TakeOverView(TBoxView& b, const TBoxView& p) {
    const int64_t pSum = int64_t(p.YValueMin) + p.YValueMax;
    const int64_t ylo = pSum - p.YBorderMax;
    const int64_t yhi = pSum - p.YBorderMin;
    const int64_t sigma = int64_t(b.YValueMin) + b.YValueMax - pSum;
    if (p.XBorderMin < b.XValueMin && ylo < b.YValueMin && p.XBorderMax > b.XValueMax && yhi > b.YValueMax)
        return false;
    auto shifted = [](int64_t v) { return SaturateCast<int32_t>(double(v)); };
    b.XBorderMin = p.XBorderMin;
    b.XBorderMax = p.XBorderMax;
    b.YBorderMin = p.YBorderMin;
    b.YBorderMax = p.YBorderMax;
    if (p.XBorderMin < b.XValueMin) b.XBorderMin = b.XValueMin;
    if (p.XBorderMax > b.XValueMax) b.XBorderMax = b.XValueMax;
    if (ylo < b.YValueMin) b.YBorderMax = shifted(int64_t(b.YValueMax) - sigma);
    if (p.WholeY()) {
        b.YBorderMin = b.YValueMin;
        b.YBorderMax = b.YValueMax;
    }
    if (p.WholeX()) {
        b.XBorderMin = b.XValueMin;
        b.XBorderMax = b.XValueMax;
    }
    b.YBorderMin = shifted(b.YBorderMin + sigma);
    b.YBorderMax = shifted(b.YBorderMax + sigma);
    if (yhi < b.YValueMin) {
        b.YBorderMin = b.YValueMin;
        b.YBorderMax = b.YValueMax;
    }
    if (p.XBorderMin > b.XValueMax || p.XBorderMax < b.XValueMin) {
        b.XBorderMin = b.XValueMin;
        b.XBorderMax = b.XValueMax;
    }
    return true;
}

// ---- the end of a run ---------------------------------------------------------------------------

TTraceThresholds TraceThresholds(const TTH& th) {
    TTraceThresholds t;
    t.ET = Field(th.THEnd);
    t.RT = Field(-th.THRef);
    t.LT = Field(th.THLoss);
    t.CT = Field(th.dBkm);
    return t;
}

bool AutoSaveWanted(bool fileAutonumbering, bool traceNotSaved, bool savedAsOnce, bool saveAfter1st) {
    return fileAutonumbering && traceNotSaved && savedAsOnce && saveAfter1st;
}

std::string MeasuredTraceName(const char* format, int number) {
    const char* use = format && IntegerConversions(format) == 1 ? format : "meas%02d.sor";
    const int size = std::snprintf(nullptr, 0, use, number);
    if (size < 0) return std::string();
    std::string out(size_t(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), use, number);
    out.resize(size_t(size));
    return out;
}
