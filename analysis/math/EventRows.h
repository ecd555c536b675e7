// The key events and loss sections of a trace as texts, one rule for the event table on the
// screen, the trace report on paper and the check after an analysis:
// - a key event is marked ("*" before its number) when a value it shows is beyond a limit: its
//   loss above the user's loss limit, its reflectance above the user's reflectance limit (both
//   of "ThresH.ini" section UserTH, the warning thresholds of Mode > Thresholds), or the
//   attenuation of the fibre before it above the trace's own attenuation threshold CT;
// - an attenuation above CT also carries "*" itself, in the key event rows and the sections;
// - a value that is a bound keeps its sign: ">" before a saturated reflection's reflectance and
//   before the end threshold an end event shows in place of its loss, "<" before a return loss
//   whose markers hold a saturated reflection;
// - a value the trace does not hold (an end of its field's range, a reflectance of 0 dB or more)
//   is left blank and counts nowhere; a trace without data points (a run refused before its
//   first result) has measured no end-to-end or return loss;
// - event 0 is the trace's start, without loss, attenuation or cumulative loss, only where it
//   lies at the start (the trace's zero or its first point); elsewhere it is an event like the
//   others and the fibre before it counts in the cumulative loss.
#pragma once

#include <string>

class TLenUnit;
class TSorBlockKeyEvents1E;
class TSorData;
class TTHU;

struct TKeyEventRowTexts {
    std::string No, Kind, Location, Loss, Reflectance, Attenuation, CumulativeLoss, Code;
};

struct TSectionRowTexts {
    std::string No, Technique, Begin, End, Loss, Attenuation;
};

// Whether key event index is the trace's start (index 0 lying at the start).
bool IsStartEvent(const TSorData& trace, int index);
// The time the fibre before key event 0 begins: the trace's zero, or its first point when that
// lies later.
double FibreStartTime(const TSorData& trace);
// Whether the event's reflectance is one the trace holds (a reflective event's, below 0 dB).
bool HoldsReflectance(const TSorBlockKeyEvents1E& event);

// The texts of one key event's values; empty where the event shows none.
std::string EventReflectanceText(const TSorData& trace, TLenUnit& unit, int index);
std::string EventLossText(const TSorData& trace, TLenUnit& unit, int index);
std::string EventAttenuationText(const TSorData& trace, TLenUnit& unit, int index);

// Whether key event index is marked by the user's limits and the trace's CT.
bool EventMarked(const TSorData& trace, int index, const TTHU& limits);
// Whether any key event is marked.
bool AnyEventMarked(const TSorData& trace, const TTHU& limits);

// Row index of the key events. cumulative is the running cumulative loss: 0 before row 0, and
// the value this call leaves before the next row.
TKeyEventRowTexts KeyEventRowTexts(const TSorData& trace, TLenUnit& unit, const TTHU& limits, int index,
                                   double& cumulative);
// Row index of the loss sections.
TSectionRowTexts SectionRowTexts(const TSorData& trace, TLenUnit& unit, int index);

// The end-to-end loss and the optical return loss ("<" before a bound); empty when the trace
// holds none.
std::string EndToEndLossText(const TSorData& trace, TLenUnit& unit);
std::string ReturnLossText(const TSorData& trace, TLenUnit& unit);
// A return loss of dB computed between the times from and to (the marker read-out's), shown as
// the key events block would hold it: to 0.001 dB, truncated, so that between the block's own
// markers it reads what the stored one reads; "<" before it as above. Empty for none (0 dB or
// less, or no number).
std::string ReturnLossText(const TSorData& trace, TLenUnit& unit, double dB, double from, double to);
// Whether a saturated reflection (code beginning '2') lies between the times from and to: the
// return loss over them is a bound, it returned more than the trace shows.
bool SaturatedReflectionBetween(const TSorData& trace, double from, double to);
