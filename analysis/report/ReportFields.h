// The report fields: every piece of trace information that a report can print, named by a short
// token ("CID", "LMAX", "EV_EL7"). A token gives a field code, a code its caption (a language
// text) and, for one trace, its value text; the trace report fills its memos and labels with
// them, and print setups name the fields to print by their tokens. Texts are code page 1251,
// numbers in the program's distance unit in force (ProcessLenUnit) and captions from its
// language table.
#pragma once

#include "model/SorString.h"
#include "view/Canvas.h"

class TRef;

// Codes of the fixed fields.
enum TReportField : int {
    rfNone = 0,
    rfFN = 1,
    rfFFN = 2,
    rfCID = 3,
    rfFID = 4,
    rfFT = 5,
    rfOL = 6,
    rfTL = 7,
    rfCDF = 8,
    rfTT = 9,
    rfOP = 10,
    rfCMT = 11,
    rfVRX = 12,
    rfVRXS = 13,
    rfVRY = 14,
    rfVRYS = 15,
    rfMFID = 20,
    rfOTDR = 21,
    rfSOB = 22,
    rfMFIDOTDR = 23,
    rfDTS = 30,
    rfRI = 31,
    rfNW = 32,
    rfNAV = 33,
    rfL1 = 34,
    rfL2 = 35,
    rfLMAX = 36,
    rfDL = 37,
    rfTP = 38,
    rfBC = 39,
    rfLT = 40,
    rfRT = 41,
    rfET = 42,
    rfCT = 43,
    rfEEL = 50,
    rfORL = 51,
};

// The four families of event fields: the base plus the key event's index n (0 to 99).
enum TReportEventField : int {
    rfEventLocation = 1100,    // "EV_EPL" n: the event's distance
    rfEventAttenuation = 1200, // "EV_ACI" n: the attenuation before it
    rfEventLoss = 1300,        // "EV_EL" n: its loss
    rfEventReflectance = 1400, // "EV_ER" n: its reflectance
};

// The code of a token: an exact (case-sensitive) fixed token, or a family's prefix followed by a
// decimal number from 0 to 99 (leading blanks and a sign allowed, anything after the number
// ignored). 0 for anything else, a number outside 0..99 or one too large for an int included.
int ReportFieldCode(const char* token);
// The language text of id code + 7000, each event family using its base code.
TString ReportFieldCaption(int code);
// The value of the field for the trace of ref. V and B are the trace view's value rectangle
// (the whole range) and border rectangle (the visible window): distances in km x 10000, levels
// x 1000 on the view's axis; only codes 12 to 15 read them, and give an empty value when they
// are null. Unknown codes, event indexes beyond the events held and a missing unit give an
// empty value.
TString ReportFieldValue(int code, const TRef* ref, const TRect* V, const TRect* B);
// Caption immediately followed by the value.
TString ReportFieldText(int code, const TRef* ref, const TRect* V, const TRect* B);
