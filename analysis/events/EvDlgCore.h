// The event dialogs without their widgets: the chain of marker edits of the event move dialog,
// the values of the thresholds dialog, and the read-outs and changes of the refractive index
// and backscatter coefficient dialogs. The forms show these values in their spin edits and pass
// the user's values in; tests drive them directly.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/events/EventWindowLink.h"

class TLenUnit;
class TRefBoxCore;
class TSorData;
class TTHU;

// A spin edit's value with its limits, kept as a Qt spin box keeps them: the value always lies
// in [Min, Max] and is rounded to Decimals; a new minimum above the maximum moves the maximum
// up (and the reverse).
struct TSpinValue {
    double Value = 0.0;
    double Min = 0.0;
    double Max = 1e20;
    double Step = 1.0;
    int Decimals = 1;

    void SetValue(double v);
    void SetMin(double v);
    void SetMax(double v);
    void SetDecimals(int d);
};

// The event move dialog's five marker edits (tags 0..4: additional left, left, central, right,
// additional right), chained so that each lies between its neighbours and the event between
// the limits, in the distance unit in force.
class TEventMoveCore {
public:
    enum : int { kEdits = 5, kLeft = 0, kLeftMain = 1, kMain = 2, kRightMain = 3, kRight = 4 };

    explicit TEventMoveCore(TLenUnit* unit);

    // The unit of the edits: their decimals follow it (1 without a unit).
    void SetLenUnit(TLenUnit* unit);

    // When shown: which panels are visible, each edit's value from its marker, the step of one
    // screen pixel and the chain of limits. Nothing without a trace panel.
    void Show();
    // An edit was left (or stepped) with value v: the marker of its tag moves there (the central
    // one no further than the limits), the edit shows where the marker went, and its neighbours'
    // limits follow.
    void MarkerPosExit(int tag, double v);

    TRefBoxCore* RefBox = nullptr;
    TLenUnit* LenUnit;
    double LeftLimit = 0.0;  // km
    double RightLimit = 0.0; // km
    int IsEndEvent = 0;
    int IsFirstEvent = 0;

    TSpinValue Edits[kEdits];
    bool TopVisible = true;    // markers 0, 1, 2: hidden for event 0
    bool BottomVisible = true; // markers 3, 4: hidden for the end event

private:
    double ShownValue(int32_t position);
};

// The thresholds dialog's values: the trace's loss, reflectance, end and attenuation thresholds
// (the attenuation threshold CT marks the trace's sections, analysis/math/EventRows.h), and the
// user's warning limits. The user's attenuation limit of the file follows CT when CT is edited.
struct TThresholdValues {
    double LT = 0.0, RT = 0.0, ET = 0.0; // the trace's thresholds, dB
    double CT = 0.0;                     // the trace's attenuation threshold, dB/km
    double LTU = 0.0, RTU = 0.0;         // the user's loss and reflectance limits, dB
    double UserCT = 0.0;                 // the user's attenuation limit (THEnd), dB/km

    // From the trace and the user's limits as read.
    void Load(const TSorData* trace, const TTHU& limits);
    // These values as the user left them: each value still equal to what its box showed
    // (rounded to the box's decimals) is the loaded value again; an edited CT is also the user's
    // attenuation limit.
    TThresholdValues Edited(const TThresholdValues& shown, const TThresholdValues& loaded) const;
};

// OK of the dialog: the values that differ from the loaded ones go into the trace and the
// limits; the limits are written into section "UserTH" of their file only when one of them
// changed. Returns the ini save result (0 when written or nothing to write).
int ApplyThresholds(const TThresholdValues& values, const TThresholdValues& loaded, TSorData* trace, TTHU& limits);

// The refractive index dialog: the times of markers 1 and 3 taken once with the trace's index,
// shown as distances for the index being edited; the times of the other markers are kept too.
class TRefractiveIndexCore {
public:
    TRefractiveIndexCore(TSorData* trace, TRefBoxCore* box, TLenUnit* unit);

    std::string LeftReadout(double index) const;
    std::string RightReadout(double index) const;
    // True when the index differs from the trace's, as the trace stores it. Then: the trace
    // takes it, the view is reset, every marker shown keeps its time (markers 1 and 3 stand
    // where the dialog said), the window is reactivated, its read-out runs and it is marked
    // modified.
    bool Apply(double index, const TTraceWindowLink& window);

    TSorData* Trace;
    TRefBoxCore* Box;
    TLenUnit* LenUnit;
    double Times[5] = {0, 0, 0, 0, 0}; // the times of markers 0 .. 4 (1 and 3 those of the read-outs)
};

// The backscatter coefficient dialog: the reflectance between markers 1 and 3 (only in the
// reflection regime) as it would be with the coefficient being edited.
class TBackscatterCore {
public:
    TBackscatterCore(TSorData* trace, TRefBoxCore* box, TLenUnit* unit);

    // The read-out for a coefficient: empty without a reflectance.
    std::string Readout(double bc);
    // True when the coefficient differs from the trace's, as the trace stores it. Then: the trace
    // and its events take it, the window is reactivated, its read-out runs and it is marked
    // modified.
    bool Apply(double bc, const TTraceWindowLink& window);

    TSorData* Trace;
    TRefBoxCore* Box;
    TLenUnit* LenUnit;
    double Reflectance = 0.0; // 0: none
};

// The time of a trace panel marker on a trace (its position is a distance x 10000).
double MarkerTime(const TSorData* trace, const TRefBoxCore* box, int marker);
