// Scoring the key events of an analysis against the events a trace is known to hold: a
// generated trace knows them from its description, a sample trace of another maker from the
// key events its maker's instrument stored. An event counts as found when the analysis put an
// event within two pulse lengths of it (at least 10 m); the fibre end counts as found when the
// last event carries an end code there.
#pragma once

#include <limits>
#include <string>
#include <vector>

class TSorData;
struct TSynthDescription;

struct TKnownEvent {
    double Km = 0;
    double Loss = 0;         // dB
    bool Reflective = false;
    double Reflectance = std::numeric_limits<double>::quiet_NaN(); // dB; NaN for none
};

struct TKnownEvents {
    std::vector<TKnownEvent> Events; // between the fibre start and its end, in order
    double EndKm = std::numeric_limits<double>::quiet_NaN(); // NaN: no end on the trace
    double PulseKm = 0;              // spatial length of the pulse at the start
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
// its launch lead; reflective when the reflectance reaches the threshold.
TKnownEvents DescribedEvents(const TSynthDescription& d, double reflectanceThreshold);

struct TEventScore {
    int Expected = 0, Found = 0, Missed = 0, False = 0;
    bool EndExpected = false, EndFound = false, EndCodedE = false;
    double EndError = 0; // km, found minus known
    std::vector<double> PositionErrors, LossErrors, ReflectanceErrors; // km, dB, dB (found minus known)
    std::string Missing;  // the known events missed and the false events found, as text
};

// Matches found events with known ones. Expected are the reflective known events and those
// whose loss reaches lossThreshold; every known event (expected or not) can take one found
// event, and a found event that takes none is false. The start event (the first found one) is
// not matched; the end event only with the fibre end.
TEventScore ScoreEvents(const TKnownEvents& known, const std::vector<TFoundEvent>& found, double lossThreshold);
// One line per event: "   12.7113 km  loss  0.209 dB  refl   -51.5 dB  1F9999".
std::string EventLines(const std::vector<TFoundEvent>& events);
