// Random families of traces for the analysis's accuracy report. Each family draws its traces from
// a fixed seed (trace K of a family is always the same trace), as generated traces (sorsynth's
// descriptions) or as fibres that the simulated reflectometer measures, and knows the events each
// trace holds:
//   pairs           a first event (a splice, or a connector whose peak stands 0-8 dB above the
//                   backscatter) and behind it a second (a splice, a gain or a weak connector), at
//                   a gap from the resolvable minimum to 500 m (generated)
//   measured-pairs  the same, measured at the simulated model's settings
//   ends            a fibre end, reflective or not, with a pulse of 0.2 to 10 points (generated)
//   measured-ends   the same, at the settings of the simulated model that give those ratios
//   launch          a splice or a gain within a few hundred metres of the launch (generated)
//   top-pairs       a connector whose peak reaches the top of the scale (0.5 to 6 dB beyond it) at
//                   pulses of 10 to 300 ns, and behind it a second event of any kind: a splice, a
//                   gain, a weak connector or a strong one (whose peak may reach the top too), at
//                   a gap from the resolvable minimum to 500 m (generated)
//   measured-top-pairs  the same at the simulated model's pulses of 20 to 300 ns, its peak beyond
//                   the top of the simulated receiver's range
//   triples         three events, each within a few pulses of the one before (the resolvable
//                   minimum and up to three pulse lengths more): a splice or a connector, then
//                   splices, gains and weak connectors (generated)
//   measured-triples    the same, measured
//   splices         one to three small splices (a quarter to half the loss threshold: not to be
//                   found) ahead of a larger one (one and a half to three times the threshold),
//                   kilometres apart, at pulses of 1 to 10 us (generated)
//   measured-splices    the same at the simulated model's pulses of 1 to 10 us
// Every gap between events is drawn from the resolvable minimum (see below), so the points show
// settled fibre between any two events: each event is held to its own loss.
// Over pulses of 10 ns to 10 us and points of 0.25 to 20 m (the simulated model offers 20 ns to
// 10 us and 1.27 to 20.3 m), noise 15 to 30 dB below the trace at the events, with and without a
// receiver tail. Losses stand at least half the loss threshold clear of it, reflectances at least
// 5 dB above the reflectance threshold, and each reflection at least 0.1 dB high in the points.
// A measured point holds the mean light of its sample; so does a generated one (integrate=1)
// where the pulse is shorter than two points (else its points might miss a reflection) and on a
// receiver with a tail.
//
// Resolvable: a second event is resolvable when the trace shows the fibre between the two. The
// first event takes one pulse length (the pulse sliding over a loss, or the rectangle of a
// reflection); a reflection's top may outlast the pulse (peakwidth), and the receiver then falls
// back to the backscatter: at its edge rate, and below a recovery tail's depth at the tail's rate,
// until what is left of the reflection lifts the backscatter by no more than 0.01 dB. Behind that
// the fibre must run for a pulse length, and the two events must lie three points apart, so that
// points between them show the level after the first. The gap is therefore at least
//     max(2 pulse lengths, 3 points) + (peakwidth - 1) x pulse length + the receiver's fall,
// the fall taken from the reflection's peak height (none after a loss of a generated trace). A
// measured trace passes every step of light through the simulated receiver (a first-order
// low-pass of 2000 dB/km with the model's shipped filter setting: a loss falls through it as a
// reflection does) and gives each point the mean light of its sample: the fall of the first
// event's step (peak or loss) through that receiver and one more point are added; at pulses up to
// 50 ns, where the measurement smooths the trace point by point (each point keeps 0.6 of the one
// before behind a reflection, a half elsewhere), at least the points over which that smoothing
// brings the step's excess down to 0.01 dB. For the launch
// the first event is the front reflection (or the backscatter building up over the first pulse
// where there is none). Gaps are drawn log-uniformly from that minimum up to 500 m (300 m from the
// launch), or up to one and a half times the minimum where that lies beyond.
//
// Seed sets: the same family drawn again from other seeds. Set k draws a family's traces from its
// seed + 100 k (the families' own seeds lie below 100, so no two families share one); set 0 is
// the family's own seed. Two ranges of sets judge the analysis: the tuning range (set 0), whose
// traces are read one by one when the analysis is mended, and the validation range (sets 21-30,
// 2000 traces a family), whose traces nobody reads one by one: only its figures are shown, so
// that they tell how the analysis does on traces it was not mended on.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Seed sets first to last.
struct TSeedRange {
    int First = 0, Last = 0;
    int Sets() const { return Last - First + 1; }
    bool Holds(int set) const { return set >= First && set <= Last; }
    bool Meets(const TSeedRange& o) const { return First <= o.Last && o.First <= Last; }
    bool operator==(const TSeedRange&) const = default;
    std::string Text() const; // "0", "21-30"
};
constexpr int kSeedSetStride = 100;
constexpr TSeedRange kTuningSeeds{0, 0};
constexpr TSeedRange kValidationSeeds{21, 30};
// Reads "K", "FIRST-LAST", "tuning" or "validation"; false for anything else (or a range that
// runs backwards, or sets beyond 9999).
bool ParseSeedRange(const std::string& text, TSeedRange& range);

enum class TFamilyKind { Pair, End, Launch, TopPair, Triple, Splices };

// An event a family's trace holds (distances from the front panel).
struct TFamilyEvent {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    std::string What; // "splice", "connector", "gain", "weak connector", "end", "reflective end"
    double Km = 0;
    double Loss = 0;            // dB, negative for a gain; 0 for an end
    double Reflectance = kNone; // dB; none for a non-reflective event
    bool End = false;
    // Under the loss threshold (a small splice): not to be found; an event found there is false.
    bool Small = false;
    // Behind an event before it: the gap to that one, and the resolvable minimum it was drawn from.
    double GapKm = 0, MinimumGapKm = 0;
    bool Reflective() const { return Reflectance == Reflectance; }
};

// A setting of the simulated model's set-up dialog: entries of its range, sampling-cycle and
// pulse tables, an averaged or a fast run.
struct TFamilySetting {
    int Range = -1, Cycle = -1, Pulse = -1;
    bool Fast = false;
    double RangeKm = 0;
};

struct TFamilyTrace {
    std::string Family;
    int SeedSet = 0;
    int Index = 0;
    TFamilyKind Kind = TFamilyKind::Pair;
    bool Measured = false;
    // Generated: the trace in sorsynth's keys (thresholds included; `AutomatAccuracy_bench -d`
    // and `sorsynth` make it from this). Measured: the fibre the simulator measures (`instsim
    // --measure --fibre`), its pulse and points the setting's.
    std::string Description;
    TFamilySetting Setting; // measured only
    double PulseNs = 0, SpacingM = 0;
    double NoiseBelowDb = 0; // the noise floor below the trace at the events (at the end: before it)
    bool Tail = false;       // a receiver tail (a top that outlasts the pulse, a recovery tail)
    // Pairs and the launch: the distance from the first event (the launch) to the second, and the
    // resolvable minimum it was drawn from (of the families with more events: the first gap; each
    // event holds its own).
    double GapKm = 0, MinimumGapKm = 0;
    std::vector<TFamilyEvent> Events; // in order; the fibre end last
    std::string Summary;              // one line that says what the trace holds
};

struct TFamily {
    std::string Name;
    TFamilyKind Kind = TFamilyKind::Pair;
    bool Measured = false;
    int Size = 0;      // traces a seed set
    uint64_t Seed = 0; // its own seed (set 0)
    // The thresholds its traces are analysed with: the report's for generated traces, the ones
    // the program ships for measured ones.
    double LossThreshold = 0, ReflectanceThreshold = 0, EndThreshold = 0;
    std::string About; // one line
    int SeedSet = 0;   // the seed set it is drawn from (FamilyAtSeedSet)
};

// Every family, in the report's order.
const std::vector<TFamily>& AccuracyFamilies();
// The family of that name; null when there is none.
const TFamily* FindAccuracyFamily(const std::string& name);
// The family drawn from seed set `set`.
TFamily FamilyAtSeedSet(const TFamily& family, int set);
// Trace `index` (0 .. Size - 1) of a family (of its seed set).
TFamilyTrace DrawFamilyTrace(const TFamily& family, int index);

// The pulse's length on the fibre (km) and the height (dB, 5 log10 of the power ratio) of the
// peak of a reflection above backscatter of coefficient bc.
double FamilyPulseKm(double pulseNs, double groupIndex = 1.4682);
double FamilyPeakHeight(double reflectance, double pulseNs, double bc = -81.0);
