// Scoring the key events of an analysis against the events a trace is known to hold: a
// generated trace knows them from its description, a sample trace of another maker from the
// key events its maker's instrument stored. An event counts as found when the analysis put an
// event within two pulse lengths of it (at least 10 m); the fibre end counts as found when the
// last event carries an end code there. A non-reflective event whose loss lies within a quarter
// of the loss threshold of it is at the threshold: its measured loss may fall on either side, so
// it is neither expected nor false when found, and it is counted on its own.
#pragma once

#include <limits>
#include <string>
#include <vector>

class TSorData;
struct TSynthDescription;

struct TKnownEvent {
    double Km = 0;
    double Loss = 0; // dB
    bool Reflective = false;
    bool Saturated = false;   // its reflection is seen to reach the top of the receiver's range
    bool MaySaturate = false; // it reaches it (or the top of the scale less 0.2 dB) unseen: 1 or 2 are right
    bool Optional = false;    // an event the one before may still hide, or the lead's end
    double Reflectance = std::numeric_limits<double>::quiet_NaN(); // dB; NaN for none
};

struct TKnownEvents {
    std::vector<TKnownEvent> Events;                         // between the fibre start and its end, in order
    double EndKm = std::numeric_limits<double>::quiet_NaN(); // NaN: no end on the trace
    bool EndReflective = false, EndSaturated = false, EndMaySaturate = false;
    double PulseKm = 0; // spatial length of the pulse at the start
};

// One key event of an analysed trace.
struct TFoundEvent {
    double Km = 0, Loss = 0, Reflectance = 0;
    std::string Code;
    bool IsEnd() const { return Code.size() >= 2 && (Code[1] == 'E' || Code[1] == 'D' || Code[1] == 'O'); }
};

// The key events of a trace as distances, losses, reflectances and codes.
std::vector<TFoundEvent> KeyEventsOf(const TSorData& trace);
// The events the maker stored: the first event when it lies at time 0 is the fibre start and
// is left out; the last event, when its code marks an end, is the fibre end; events after the
// end are left out (nothing is measured beyond the end).
TKnownEvents MakerEvents(const TSorData& trace);
// The events a generated trace was made with, up to its fibre end, at distances from the end of
// its launch lead; reflective when the reflectance reaches the threshold, saturated when its
// peak reaches the top of the receiver's range where a trace shows it: within 0.2 dB of the top
// of the scale, or held at a lower top for two point spacings longer than the pulse (a smaller
// overload leaves a top no flatter than an unclipped one, and may be classed either way). No trace can tell two events apart that lie
// closer than the dead zone of the first: its pulse length plus the time its reflection takes
// the receiver to fall back to within 0.01 dB of the backscatter (at the edge rate, or at the
// recovery tail's rate for the part below its depth), plus the fibre that shows the level before
// the next event: two stretches of a quarter pulse (three points at least each) over which it
// falls like fibre. Such an event counts as part of the one
// before it (its loss added, reflective when either is), and an event inside the dead zone of
// the front reflection or of a saturated launch as part of the fibre start; except that an
// event past the pulse and the fall to the backscatter level of the one before may be told apart
// on what is left of it: it is optional, neither expected nor false (and when it is not found,
// its loss is part of the one before). So is the connection at the end of a launch lead, which
// the start event may carry.
TKnownEvents DescribedEvents(const TSynthDescription& d, double reflectanceThreshold);
// The dead zone (km) after a reflection whose peak stands height dB above the backscatter, at
// km on the trace of a description (height 0: a non-reflective event, one pulse length and the
// fibre before the next).
double EventDeadZoneKm(const TSynthDescription& d, double km, double height);

struct TEventScore {
    int Expected = 0, Found = 0, Missed = 0, False = 0;
    int Either = 0, EitherFound = 0; // events that may be found or not (Optional, at the threshold)
    int Coded = 0, Miscoded = 0;     // found events (and the end) whose class character was checked, and wrong
    bool EndExpected = false, EndFound = false, EndCodedE = false;
    double EndError = 0;                                               // km, found minus known
    std::vector<double> PositionErrors, LossErrors, ReflectanceErrors; // km, dB, dB (found minus known)
    std::string Missing; // the known events missed and the false events found, as text
    // For each known event, in order, the index of the found event matched with it (-1: none);
    // the index of the found end matched with the fibre end (-1: none).
    std::vector<int> Matches;
    int EndMatch = -1;
};

// Matches found events with known ones. Expected are the reflective known events and those
// whose loss lies beyond the threshold's quarter above lossThreshold, unless optional; every
// known event (expected, optional, at the threshold or not) can take one found event, and a found event that takes
// none is false. The start event (the first found one) is not matched; the end event only with
// the fibre end. The class character of every found expected event and of the end is checked:
// '2' for a saturated reflection, '1' for another reflective one, '0' for none.
// Whether a known event must be found: reflective, or a loss beyond the loss threshold's quarter
// above it, and not optional.
bool ExpectedEvent(const TKnownEvent& k, double lossThreshold);
TEventScore ScoreEvents(const TKnownEvents& known, const std::vector<TFoundEvent>& found, double lossThreshold);
// One line per event: "   12.7113 km  loss  0.209 dB  refl   -51.5 dB  1F9999".
std::string EventLines(const std::vector<TFoundEvent>& events);
