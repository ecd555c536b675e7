// The marker read-out without widgets: what lies between the markers of a trace window, as the
// seven texts of the main window's value panel (distances of markers 1 and 3 and between them,
// two values that depend on the panel's regime, the optical return loss and the reflectance of
// the section's highest peak). The trace window gathers the markers and line fits of its panel,
// calls ComputeMarkerReadout and writes the texts into the labels. Every value is read on the
// trace's points as measured, also while the trace is shown smoothed; the loss between markers
// 1 and 3 and its loss per km read as a loss section inserted at the markers would hold them.
#pragma once

#include <cstdint>
#include <string>

#include "view/RefBoxCore.h"

class TLenUnit;
class TSorData;

// The texts of the value panel (code page 1251), in the order of its labels.
struct TMarkerReadout {
    std::string L1;   // lblL1Value: distance of marker 1
    std::string L2;   // lblL2Value: distance of marker 3
    std::string DL;   // lblDLValue: from marker 1 to marker 3
    std::string DB;   // lblDBValue: first regime value
    std::string DBL;  // lblDBLValue: second regime value
    std::string ORL;  // lblORL_cValue: optical return loss of the section
    std::string Refl; // lblRefl_cValue: reflectance of the section's peak

    void Clear() { *this = TMarkerReadout(); }
    bool operator==(const TMarkerReadout&) const = default;
};

// A level fit of an approximation line: level (dB) = Slope x time + Offset.
struct TLineFit {
    double Slope = 0.0;
    double Offset = 0.0;
};

// What the read-out looks at.
struct TMarkerReadoutInput {
    TSorData* Trace = nullptr;
    TLenUnit* Unit = nullptr;
    TRefRegime Regime = rgLength;
    int32_t Positions[5] = {0, 0, 0, 0, 0}; // markers 0 .. 4
    // The panel's lines A and B (the splice-loss regime's fits before and after the event) and
    // C (the dead-zone line), fitted on the measured points.
    TLineFit LineA, LineB, DeadZoneLine;
    // The marker that moved (its index in the panel) and its new position; -1 for a full
    // refresh. Only markers 1 and 3 change L1 and L2, and only when one of them moved or for a
    // full refresh.
    int MovedMarker = -1;
    int32_t MovedPosition = 0;
    // In the splice-loss regime: the markers stand where no splice loss can be read (the fit
    // before the event would start on the reflection before it); the loss shows "?".
    bool SpliceUnreadable = false;
    // In the dead-zone regime: whether the user placed marker 0, where its values are read;
    // both stay empty until then.
    bool MarkerZeroPlaced = true;
};

// Updates the texts for the input: L1 and L2 as said above, every other text recomputed. A
// trace without data points (or no trace or unit) empties all seven.
void ComputeMarkerReadout(const TMarkerReadoutInput& in, TMarkerReadout& out);
