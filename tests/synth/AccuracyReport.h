// The accuracy report of the automatic analysis, event by event: each trace is analysed as the
// program analyses a measured trace (command 2: the thresholds from the trace, full rebuild) and
// every reference event (the key events the maker's instrument stored in a sample trace, or the
// events a generated trace was made with) is held against the event the analysis put there.
//
// An event is found when the analysis put one within the window of two pulse lengths (at least
// 10 m) of it (ScoreEvents); it is found right ("ok") when its class character is the
// reference's (the end's also coded 'E'), it lies within the trace's placement tolerance (when
// it has one) and its loss within the loss tolerance (ends: no loss compared). Otherwise its
// status is the first of "missed", "class", "place", "loss". Expected events are reflective ones
// and losses beyond the loss threshold's quarter above it; the others are "optional" (they may be
// found or not). Found events matched with none are "extra". Values no fibre can give are
// "impossible" (ImpossibleValues).
//
// The text of a trace (FormatAccuracyTrace) is stable and diff-friendly: fixed columns, fixed
// decimals, one line per event:
//   trace synth/wide-top/2-pulse
//     setting pulse 1000 ns  spacing 4.000 m  lt 0.100 dB  rt -65.0 dB  et 5.000 dB  window 0.2043 km
//     event  1 ref   45.0000 km  loss  0.700 dB  refl  -41.5 dB  1F expected  ours   45.0001 km ...  1F  ok
//     event  2 ref ...                                                        ours  -  missed
//     end      ref   80.0000 km  loss  0.000 dB  refl  -14.0 dB  2E expected  ours ...  2E  ok
//     extra                                                               ours   45.1600 km ...  0E
//     impossible   45.1600 km  gain 5.450 dB
//     summary expected 2 ok 1 class 0 place 0 loss 0 missed 1 optional 0/0 extra 1 impossible 1
// A reference class '+' stands for "1 or 2" (a reflection that may reach the top of the receiver's
// range unseen).
#pragma once

#include <string>
#include <vector>

#include "libs/automat/AutoEngineRules.h"
#include "synth/EventScore.h"

class TSorData;
struct TAccuracyClassTrace;
namespace automat {
class TAuto;
}

struct TAccuracyRow {
    bool End = false;
    int Index = 0; // 1 .. for events, 0 for the end
    double Km = 0, Loss = 0, Reflectance = 0;
    bool Reflective = false; // the reference's reflectance is shown
    std::string Code;        // the reference's class and kind: "0F", "1F", "2F", "+F", "2E", ...
    bool Expected = false;
    bool Found = false;
    TFoundEvent Ours;   // the event the analysis put there, when found
    std::string Status; // ok, missed, class, place, loss
    std::string Line;   // the row's text (set by FormatAccuracyTrace, or as read from a baseline)
};

struct TAccuracyTrace {
    std::string Name;
    double PulseNs = 0, SpacingM = 0;
    double LossThreshold = 0, ReflectanceThreshold = 0, EndThreshold = 0;
    double WindowKm = 0;
    std::vector<TAccuracyRow> Rows;
    std::vector<TFoundEvent> Extra;
    std::vector<std::string> Impossible; // "   45.1600 km  gain 5.450 dB"
};

// The counts of a trace's rows.
struct TAccuracyCounts {
    int Expected = 0, Ok = 0, Class = 0, Place = 0, Loss = 0, Missed = 0, Optional = 0, OptionalFound = 0;
};
TAccuracyCounts CountRows(const TAccuracyTrace& t);

// Analyses a sample trace of another maker (read from its file, its key events still the maker's)
// with the thresholds it stores (a loss threshold of 0.1 dB when it stores none) and reports it
// against the maker's events.
TAccuracyTrace ReportSampleTrace(const std::string& name, TSorData& trace);
// Builds and analyses a generated trace and reports it against its description's events.
TAccuracyTrace ReportGeneratedTrace(const TAccuracyClassTrace& c);
// Reports found events against known ones (the analysis done; trace holds its key events):
// placeKm the placement tolerance (0: none), sample the looser loss tolerance of a maker's
// events (0.1 dB or a quarter of the loss; a generated event's: 0.05 dB or 15 %).
TAccuracyTrace ReportEvents(const std::string& name, const TSorData& trace, const TKnownEvents& known,
                            const std::vector<TFoundEvent>& found, double placeKm, bool sample);

// The values of the analysed trace's key events that no fibre gives: a reflectance of 0 dB or
// more, a gain of more than 2 dB, a code that is not a class character ('0', '1', '2') followed
// by 'F' (every event but the last) or by 'E' or 'O' (the last), and an end behind which the
// trace still runs as backscatter (a straight, quiet stretch at most 2 dB/km steep that lies
// within the end threshold below the level before the end). One line each.
std::vector<std::string> ImpossibleValues(const TSorData& trace);

// The report's text: the header that explains it, and one trace.
std::string AccuracyReportHeader();
// The detection's rules the report's analyses run with: the shipped defaults unless a tool
// switches one to see what it gains and costs.
automat::TEngineRules& ReportRules();
// Analyses a trace as the program does after a measurement (command 2: thresholds from the
// trace, full rebuild) with the given thresholds stored in the trace first, by the analysis
// object given (its figures stay there) with ReportRules().
void AnalyseForReport(TSorData& trace, double lossThreshold, double reflectanceThreshold, double endThreshold,
                      automat::TAuto& a);
// Switches the rules of a comma-separated list of names in ReportRules() on or off; false, with a
// message on stderr, for a name no rule has.
bool SwitchReportRules(const char* list, bool on);
std::string FormatAccuracyTrace(TAccuracyTrace& t);
