// The smoothing filter of a trace. The unsmoothed points are kept in the trace's raw copy
// (RawDataPts), which the trace writer stores in place of the smoothed points; the vendor
// parameters record that the trace is shown smoothed, the smoothing strength (FLevel) and the
// FIR kernel (TMC, MC), so that a loaded trace is smoothed again the same way. The filter object
// holds nothing between calls: build it on a trace, call one operation, destroy it.
#pragma once

#include <cstdint>

#include "model/SorAxes.h"
#include "model/SorData.h"

// A causal exponential FIR kernel: weight i is e^((i + 1) ln(0.125) / n), normalised to a sum of 1.
class TFilter {
public:
    explicit TFilter(int n);
    ~TFilter();
    TFilter(const TFilter&) = delete;
    TFilter& operator=(const TFilter&) = delete;

    // A kernel of n weights; n = 1 (and n <= 0) leaves no kernel.
    void Build(int n);

    int32_t count = 0;         // number of weights; 0: no kernel
    double* weights = nullptr; // owned; null when count is 0
};

class TSorFilter : public TFilter {
public:
    explicit TSorFilter(TSorData* trace);

    // -1: the mode the trace's flag says (0 or 1); 0: restores the raw points; 5: smooths
    // adaptively; any other: smooths with the FIR kernel. Smoothing always starts from the raw
    // copy. The trace's smoothed flag := mode != 0.
    void Apply(int mode);
    // The two smoothers; a null trace means the filter's own.
    void SmoothFir(TSorData* trace = nullptr);
    void SmoothAdaptive(TSorData* trace = nullptr);
    // Index (0, 1, 2) of the smoothing level in force; with advance set, first moves to the next
    // level cyclically and smooths (level 0: unsmooths) the trace for it.
    int NextLevel(int advance);
    // Exponent of the kernel in force; 0 when the trace is not smoothed or holds no kernel.
    double GetLevelValue();
    // (pulse width in points + 10.5)^x.
    double KernelLength(double x);
    // A kernel of KernelLength(x) + 0.75 weights (at most the 32767 the trace can store).
    void BuildForLevel(double x);
    // The kernel into the vendor parameters (TMC, MC), and back (the stored, quantised weights).
    void StoreKernel(TSorData* trace = nullptr);
    void LoadKernel(TSorData* trace = nullptr);
    // Zero-level correction of a long-range trace whose floor dips below its minimum level; it
    // changes the data points directly (no raw copy, no flag).
    void CorrectZero(TSorData* trace);

    TSorData* trace; // not owned
};
