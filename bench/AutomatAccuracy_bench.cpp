// Accuracy of the automatic analysis on generated traces whose events are known: a fixed set of
// fibres with varied pulse widths, point spacings, event spacings, losses, reflectances and
// noise, each analysed as the program analyses a measured trace (command 2: thresholds from the
// trace, full rebuild). Prints the events found and missed, the false events, the events at the
// loss threshold that were found, the events whose class (non-reflective, reflective,
// saturated) came out wrong, and the errors of position, loss and reflectance. A report, not a
// pass/fail test.
//
//   AutomatAccuracy_bench            the whole set, one line per group and the totals
//   AutomatAccuracy_bench -v         also every trace whose events were not all found exactly
//   AutomatAccuracy_bench -k KIND    only the groups of one kind ("plain", "lead", "sat", ...)
//   AutomatAccuracy_bench -n K       case K with its figures and events
//   AutomatAccuracy_bench -D K       the description of case K (for -d or sorsynth)
//   AutomatAccuracy_bench -d "desc"  the events of one generated trace (description text)
//   AutomatAccuracy_bench -s FILE [LT]  a sample trace against its maker's events
//   AutomatAccuracy_bench --baseline   the event-by-event report of the sample traces and of
//                                      the generated accuracy classes (AccuracyClasses), the
//                                      text of the committed baseline
//   AutomatAccuracy_bench --write-baseline FILE   the same written to FILE (replaced only when
//                                      complete); refused when the sample traces are absent.
//                                      The baseline is tests/automat/data/accuracy-baseline.txt.
//   AutomatAccuracy_bench --families   the random families of traces (synth/AccuracyFamilies.h):
//                                      each family's right traces, events lost, false events,
//                                      losses off and wrong classes, and its failure kinds
//   AutomatAccuracy_bench --family NAME[,NAME]  only these families
//       ... --seeds S                  the families drawn from seed sets S (K, FIRST-LAST, tuning,
//                                      validation; default tuning, set 0); on the validation range
//                                      (sets 21-30) only figures and how many traces show each
//                                      failure kind, never a trace one by one
//       ... --jobs N                   N processes side by side (the figures alone)
//       ... --failing [KIND]           also each failing trace (of the failure kinds whose text
//                                      holds KIND) with what reproduces it; refused on the
//                                      validation range
//       ... --case K [--save FILE]     trace K of the family: its events, those found, the verdict
//                                      (and the analysed trace written to FILE); refused on the
//                                      validation range
//       ... --rule-gains RULES|all     each rule switched off alone: a table of what it gains or
//                                      costs each family on the seed sets (--seeds validation)
//   AutomatAccuracy_bench --measure "fibre" --at R,C,P[,fast]   one fibre (instsim's keys) measured
//                                      through the simulated reflectometer at entries R, C, P of
//                                      the model's range, resolution and pulse tables, analysed with
//                                      the shipped thresholds and judged against its own events
//   AutomatAccuracy_bench --write-families FILE [--jobs N]   every family's figures on the tuning
//                                      and the validation range written to FILE (replaced only
//                                      when complete): the committed ones are
//                                      tests/automat/data/accuracy-families.txt
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "automat/AutoTestAccess.h"
#include "korvane/FamilyRuns.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "model/SorSave.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "synth/AccuracyClasses.h"
#include "synth/AccuracyReport.h"
#include "synth/EventScore.h"
#include "synth/FamilyBaseline.h"
#include "synth/SynthTrace.h"

namespace {

constexpr double kNone = TSynthDescription::kNone;

// The thresholds the traces carry (the analysis takes them from the trace).
constexpr double kLossThreshold = 0.1;
constexpr double kReflectanceThreshold = -65.0;
constexpr double kEndThreshold = 5.0;

struct TCase {
    std::string Group;
    TSynthDescription D;
};

// Whether an analysis prints the figures it derived from the trace.
bool gShowFigures = false;

// Analyses a trace as the program does after a measurement (command 2: thresholds from the
// trace, full rebuild) with the given thresholds stored in the trace first.
std::vector<TFoundEvent> AnalyseTrace(TSorData& trace, double lossThreshold, double reflectanceThreshold,
                                      double endThreshold) {
    automat::TAuto a;
    AnalyseForReport(trace, lossThreshold, reflectanceThreshold, endThreshold, a);
    if (gShowFigures) {
        automat::TAutoTestAccess in(a);
        std::printf("figures: noise floor %.2f dB, start slope %.1f dB/km, pulse %d, window %d, wide %d points, "
                    "search start %.4f km, fibre end %.4f km, front peak %.2f dB\n",
                    in.NoiseFloor(), in.StartSlope() * trace.DistanceToTime(1.0), in.PulsePoints(), in.Window(),
                    in.WideWindow(), in.SearchStart(), in.FiberEnd(), in.FrontPeak());
    }
    return KeyEventsOf(trace);
}

std::vector<TFoundEvent> Analyse(const TSynthDescription& d, TSorData& trace) {
    std::string error;
    if (!BuildSynthTrace(d, trace, &error)) {
        std::fprintf(stderr, "bad description: %s\n", error.c_str());
        std::exit(2);
    }
    return AnalyseTrace(trace, kLossThreshold, kReflectanceThreshold, kEndThreshold);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double Worst(const std::vector<double>& v) {
    double w = 0;
    for (double x : v) w = std::max(w, std::fabs(x));
    return w;
}

struct TTally {
    int Traces = 0, Expected = 0, Found = 0, Missed = 0, False = 0, Ends = 0, EndsFound = 0;
    int Either = 0, EitherFound = 0, Coded = 0, Miscoded = 0;
    std::vector<double> PosErr, LossErr, ReflErr, EndErr;

    void Add(const TTally& o) {
        Traces += o.Traces;
        Expected += o.Expected;
        Found += o.Found;
        Missed += o.Missed;
        False += o.False;
        Ends += o.Ends;
        EndsFound += o.EndsFound;
        Either += o.Either;
        EitherFound += o.EitherFound;
        Coded += o.Coded;
        Miscoded += o.Miscoded;
        PosErr.insert(PosErr.end(), o.PosErr.begin(), o.PosErr.end());
        LossErr.insert(LossErr.end(), o.LossErr.begin(), o.LossErr.end());
        ReflErr.insert(ReflErr.end(), o.ReflErr.begin(), o.ReflErr.end());
        EndErr.insert(EndErr.end(), o.EndErr.begin(), o.EndErr.end());
    }

    static void Header() {
        std::printf("%-22s %4s %5s %5s %4s %5s %6s %7s %4s %6s %7s %6s %6s %6s %6s %7s %6s %7s\n", "group", "n",
                    "expct", "found", "miss", "false", "found%", "either", "code", "pos m", "worst", "loss", "worst",
                    "refl", "worst", "ends", "end m", "worst");
    }

    void Print(const char* name) const {
        std::vector<double> absPos, absLoss, absRefl, absEnd;
        for (double x : PosErr) absPos.push_back(std::fabs(x) * 1000);
        for (double x : LossErr) absLoss.push_back(std::fabs(x));
        for (double x : ReflErr) absRefl.push_back(std::fabs(x));
        for (double x : EndErr) absEnd.push_back(std::fabs(x) * 1000);
        const double percent = Expected ? 100.0 * Found / Expected : 100.0;
        char either[16], ends[16];
        std::snprintf(either, sizeof either, "%d/%d", EitherFound, Either);
        std::snprintf(ends, sizeof ends, "%d/%d", EndsFound, Ends);
        std::printf("%-22s %4d %5d %5d %4d %5d %6.1f %7s %4d %6.1f %7.1f %6.3f %6.3f %6.2f %6.2f %7s %6.1f %7.1f\n",
                    name, Traces, Expected, Found, Missed, False, percent, either, Miscoded, Median(absPos),
                    Worst(absPos), Median(absLoss), Worst(absLoss), Median(absRefl), Worst(absRefl), ends,
                    Median(absEnd), Worst(absEnd));
    }
};

TTally Tally(const TEventScore& score) {
    TTally t;
    t.Traces = 1;
    t.Expected = score.Expected;
    t.Found = score.Found;
    t.Missed = score.Missed;
    t.False = score.False;
    t.Either = score.Either;
    t.EitherFound = score.EitherFound;
    t.Coded = score.Coded;
    t.Miscoded = score.Miscoded;
    t.Ends = score.EndExpected ? 1 : 0;
    t.EndsFound = score.EndFound ? 1 : 0;
    t.PosErr = score.PositionErrors;
    t.LossErr = score.LossErrors;
    t.ReflErr = score.ReflectanceErrors;
    if (score.EndFound) t.EndErr.push_back(score.EndError);
    return t;
}

// Compares the key events of one analysis with the description; prints the trace when asked
// and when anything was missed, false or wrongly classed.
TTally Score(const TCase& c, const std::vector<TFoundEvent>& found, bool verbose) {
    const TEventScore score = ScoreEvents(DescribedEvents(c.D, kReflectanceThreshold), found, kLossThreshold);
    if (verbose && !score.Missing.empty()) {
        const TSynthDescription& d = c.D;
        std::printf("  %s seed %llu:", c.Group.c_str(), (unsigned long long)d.Seed);
        for (const TSynthEvent& e : d.Events) {
            std::printf(" [%.4f %.2f", e.Km, e.Loss);
            if (!std::isnan(e.Reflectance)) std::printf(" %.0f", e.Reflectance);
            std::printf("]");
        }
        if (!std::isnan(d.EndKm)) std::printf(" end %.3f", d.EndKm);
        if (!std::isnan(d.EndReflectance)) std::printf(",%.0f", d.EndReflectance);
        if (d.UserOffsetKm > 0) std::printf(" uo %.4f", d.UserOffsetKm);
        std::printf("\n%s", score.Missing.c_str());
    }
    return Tally(score);
}

// A pulse width with the point spacing and fibre length that a reflectometer would use for it.
struct TSetting {
    double PulseNs, SpacingM, LengthKm;
};

const TSetting kSettings[] = {
    {10, 0.25, 4}, {30, 0.5, 12}, {100, 1.0, 30}, {300, 2.0, 60}, {1000, 4.0, 120},
};

// The kinds of traces of the report: plain ones, the kinds that once defeated the analysis, and
// the classes of events it must tell apart: saturated reflections, events in the dead zone of a
// strong reflection, close pairs, and point spacings from 0.025 m to 20 m.
enum TKind { kPlain, kLead, kNoBandwidth, kTopLaunch, kRecovery, kSaturated, kDeadZone, kPairs, kSpacing, kKinds };
const char* const kKindNames[kKinds] = {"", "lead ", "no bw ", "top ", "tail ", "sat ", "dz ", "pair ", "spacing "};
const char* const kKindKeys[kKinds] = {"plain", "lead", "nobw", "top", "tail", "sat", "dz", "pair", "spacing"};

std::string GroupName(TKind kind, const TSetting& s) {
    char group[64];
    std::snprintf(group, sizeof group, "%s%4.0f ns %4.2f m", kKindNames[kind], s.PulseNs, s.SpacingM);
    return group;
}

// A fibre of one setting: the pulse segment, the end at 80 % of the length, the seed.
TCase FibreCase(TKind kind, const TSetting& s, uint64_t& seed) {
    TCase c;
    c.Group = GroupName(kind, s);
    TSynthDescription& d = c.D;
    d.Segments = {TSynthSegment{s.PulseNs, s.SpacingM, int32_t(std::ceil(s.LengthKm * 1000 / s.SpacingM))}};
    d.Level0 = -12;
    d.Rise = true; // a receiver of the bandwidth stored with the trace
    d.Seed = seed++;
    d.EndKm = 0.8 * s.LengthKm;
    return c;
}

// The noise floor that leaves range dB of dynamic range at the fibre end.
void SetRange(TSynthDescription& d, double range) {
    double total = 0;
    for (const TSynthEvent& e : d.Events) total += e.Loss;
    const double endLevel = d.Level0 - 0.19 * d.EndKm - total;
    d.NoiseFloor = std::max(endLevel - range, -62.0);
}

TSynthEvent Event(double km, double loss, double reflectance = kNone) {
    TSynthEvent e;
    e.Km = km;
    e.Loss = loss;
    e.Reflectance = reflectance;
    return e;
}

const double kLosses[] = {0.05, 0.1, 0.2, 0.3, 0.5, 1.0, 2.0, 3.0};
const double kReflectances[] = {kNone, -60, -50, -40, kNone};
// Dynamic range left at the fibre end (dB above the noise floor).
const double kRanges[] = {20, 12, 8, 6};

// The traces of one of the first kinds: for each pulse setting sixteen fibres with events of
// varied spacing, loss and reflectance and a varied dynamic range left at the end. A launch lead
// (a user offset of five pulse lengths, at least 150 m); no bandwidth stored (the start slope
// measured on the launch); the backscatter 3 dB below the top of the scale and no bandwidth
// stored; a strong end reflection whose receiver recovers slowly (20 dB/km, from 0.5 dB below
// the level before it).
std::vector<TCase> BuildFibreCases(TKind kind, uint64_t& seed) {
    std::vector<TCase> cases;
    for (const TSetting& s : kSettings) {
        const double pulseKm = automat::PulseLengthKm(s.PulseNs, 1.4682);
        const double endKm = 0.8 * s.LengthKm;
        // Event spacings: 4, 10 and 30 pulse lengths (at least 40 m), and a sixth of the fibre.
        const double gaps[] = {std::max(4 * pulseKm, 0.04), std::max(10 * pulseKm, 0.1), std::max(30 * pulseKm, 0.3),
                               endKm / 6};
        for (int variant = 0; variant < 16; ++variant) {
            TCase c = FibreCase(kind, s, seed);
            TSynthDescription& d = c.D;
            d.Level0 = kind == kTopLaunch ? -3 : -12;
            if (kind == kNoBandwidth || kind == kTopLaunch) d.Bandwidth = 0;
            if (kind == kLead) d.UserOffsetKm = std::max(5 * pulseKm, 0.15);
            d.EndReflectance = variant % 3 == 0 ? kNone : variant % 3 == 1 ? -45.0 : -14.0;
            if (kind == kRecovery) d.EndReflectance = variant % 2 ? -14.0 : -25.0;
            const double gap = gaps[size_t(variant) % 4];
            // Events from a fifth of the fibre on (close groups start later, where the trace is
            // weaker), losses and reflectances taken in turn.
            double km = variant % 2 ? endKm / 5 : endKm / 2;
            for (int k = 0; k < 6 && km < endKm - std::max(gap, 10 * pulseKm); ++k) {
                d.Events.push_back(
                    Event(km, kLosses[size_t(variant * 3 + k) % 8], kReflectances[size_t(variant + k * 2) % 5]));
                km += gap;
            }
            SetRange(d, kRanges[size_t(variant / 4) % 4]);
            if (kind == kRecovery) {
                d.RecoveryRate = 20;
                d.RecoveryDepth = automat::PeakHeightOfReflectance(d.EndReflectance, s.PulseNs, d.Backscatter) + 0.5;
            }
            cases.push_back(c);
        }
    }
    return cases;
}

// Saturated reflections: connectors and ends strong enough to reach the top of the receiver's
// range, at the top of the scale (0 dB) or at a top below it (a receiver whose range ends there,
// as other makers' traces show it), between weaker events that must keep their own class.
std::vector<TCase> BuildSaturatedCases(uint64_t& seed) {
    std::vector<TCase> cases;
    const double connectors[] = {-20, -30, -40, -55};
    const double ends[] = {-14, -25, -14, kNone};
    for (const TSetting& s : kSettings) {
        const double pulseKm = automat::PulseLengthKm(s.PulseNs, 1.4682);
        for (int variant = 0; variant < 16; ++variant) {
            TCase c = FibreCase(kSaturated, s, seed);
            TSynthDescription& d = c.D;
            d.Level0 = variant % 2 ? -5 : -10;
            if (variant % 4 >= 2) d.Top = -2.5;
            d.EndReflectance = ends[size_t(variant / 4) % 4];
            const double gap = std::max(30 * pulseKm, d.EndKm / 8);
            double km = d.EndKm / 6;
            for (int k = 0; k < 4; ++k, km += gap)
                d.Events.push_back(
                    Event(km, kLosses[size_t(variant + k) % 6 + 2], connectors[size_t(variant + k) % 4]));
            SetRange(d, kRanges[size_t(variant) % 4]);
            cases.push_back(c);
        }
    }
    return cases;
}

// Events in the dead zone of a strong reflection: a splice or a weak connector 2 to 20 pulse
// lengths after a strong connector, after the launch, or after the connection at the end of a
// launch lead. The analysis must find what lies past the receiver's recovery.
std::vector<TCase> BuildDeadZoneCases(uint64_t& seed) {
    std::vector<TCase> cases;
    const double after[] = {2, 3, 5, 8, 12, 20};
    for (const TSetting& s : kSettings) {
        const double pulseKm = automat::PulseLengthKm(s.PulseNs, 1.4682);
        for (int variant = 0; variant < 16; ++variant) {
            TCase c = FibreCase(kDeadZone, s, seed);
            TSynthDescription& d = c.D;
            d.Level0 = variant % 2 ? -8 : -14;
            const double k1 = after[size_t(variant) % 6], k2 = after[size_t(variant + 3) % 6];
            const double followLoss = variant % 3 == 2 ? 0.2 : 0.4;
            const double followRefl = variant % 3 == 2 ? -55.0 : kNone;
            switch (variant % 4) {
            case 0: // after the launch
                d.FrontReflectance = -35;
                d.Events.push_back(Event(k1 * pulseKm, followLoss, followRefl));
                break;
            case 1: // after the connection at the end of a launch lead
                d.UserOffsetKm = std::max(20 * pulseKm, 0.2);
                d.Events.push_back(Event(d.UserOffsetKm, 0.3, -40));
                d.Events.push_back(Event(d.UserOffsetKm + k1 * pulseKm, followLoss, followRefl));
                break;
            default: // after strong connectors along the fibre
                break;
            }
            const double connectors[] = {-25, -35, -45};
            const double gap = std::max(40 * pulseKm, d.EndKm / 5);
            double km = d.EndKm / 5;
            for (int k = 0; k < 3; ++k, km += gap) {
                const double kk = k == 1 ? k2 : after[size_t(variant + 2 * k) % 6];
                d.Events.push_back(Event(km, 0.3, connectors[size_t(variant + k) % 3]));
                d.Events.push_back(Event(km + kk * pulseKm, followLoss, followRefl));
            }
            SetRange(d, kRanges[size_t(variant / 4) % 4]);
            cases.push_back(c);
        }
    }
    return cases;
}

// Close pairs: a reflective connector followed by a splice 1 to 5 pulse lengths later (and one
// 33 m later at 10 ns). Two events closer than the pulse plus the connector's recovery count as
// one (DescribedEvents).
std::vector<TCase> BuildPairCases(uint64_t& seed) {
    std::vector<TCase> cases;
    const double apart[] = {1, 1.5, 2, 3, 4, 5};
    const double connectors[] = {-45, -55, -50, -40};
    const double splices[] = {0.2, 0.3, 0.5, 0.25};
    for (const TSetting& s : kSettings) {
        const double pulseKm = automat::PulseLengthKm(s.PulseNs, 1.4682);
        for (int variant = 0; variant < 16; ++variant) {
            TCase c = FibreCase(kPairs, s, seed);
            TSynthDescription& d = c.D;
            d.EndReflectance = variant % 2 ? -45.0 : kNone;
            const double gap = std::max(40 * pulseKm, d.EndKm / 5);
            double km = d.EndKm / 5;
            for (int k = 0; k < 3; ++k, km += gap) {
                const double a = variant == 15 && k == 0 ? 0.033 / pulseKm : apart[size_t(variant + 2 * k) % 6];
                d.Events.push_back(Event(km, 0.3, connectors[size_t(variant + k) % 4]));
                d.Events.push_back(Event(km + a * pulseKm, splices[size_t(variant + k) % 4]));
            }
            SetRange(d, kRanges[size_t(variant / 4) % 4]);
            cases.push_back(c);
        }
    }
    return cases;
}

// Point spacings from 0.025 m to 20 m: the same fibres sampled finer and coarser than their
// pulse (with a pulse of at least two point spacings); the finest with a trace of 4,000,000
// points.
std::vector<TCase> BuildSpacingCases(uint64_t& seed) {
    const TSetting settings[] = {
        {100, 0.025, 12}, {100, 0.1, 30},    {100, 0.5, 30},    {100, 2.0, 60},
        {300, 5.0, 100},  {1000, 10.0, 120}, {1000, 20.0, 160},
    };
    std::vector<TCase> cases;
    for (const TSetting& s : settings) {
        const double pulseKm = automat::PulseLengthKm(s.PulseNs, 1.4682);
        const int variants = s.SpacingM < 0.05 ? 4 : 8;
        for (int variant = 0; variant < variants; ++variant) {
            TCase c = FibreCase(kSpacing, s, seed);
            TSynthDescription& d = c.D;
            if (s.SpacingM < 0.05 && variant == 0) {
                d.Segments[0].Points = 4000000;
                d.EndKm = 80;
            }
            d.EndReflectance = variant % 2 ? -14.0 : -45.0;
            const double gap = std::max(30 * pulseKm, d.EndKm / 7);
            double km = d.EndKm / 7;
            for (int k = 0; k < 5; ++k, km += gap)
                d.Events.push_back(
                    Event(km, kLosses[size_t(variant + 3 * k) % 6 + 2], kReflectances[size_t(variant + k) % 5]));
            SetRange(d, kRanges[size_t(variant) % 4]);
            cases.push_back(c);
        }
    }
    return cases;
}

std::vector<TCase> BuildCases(TKind kind, uint64_t& seed) {
    switch (kind) {
    case kSaturated: return BuildSaturatedCases(seed);
    case kDeadZone: return BuildDeadZoneCases(seed);
    case kPairs: return BuildPairCases(seed);
    case kSpacing: return BuildSpacingCases(seed);
    default: return BuildFibreCases(kind, seed);
    }
}

std::vector<TCase> BuildCases() {
    std::vector<TCase> cases;
    uint64_t seed = 1;
    for (int kind = kPlain; kind < kKinds; ++kind) {
        std::vector<TCase> more = BuildCases(TKind(kind), seed);
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}

int ShowOne(const std::string& text) {
    TSynthDescription d;
    std::string error;
    if (!ParseSynthDescription(text, d, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    TSorData trace;
    const std::vector<TFoundEvent> found = Analyse(d, trace);
    // The thresholds the report analyses with, whatever the description stores: a trace written
    // from the description (sorsynth) and analysed with its own thresholds (sordump --analyse)
    // may list other events.
    std::printf("thresholds: loss %.3f dB, reflectance %.1f dB, end %.1f dB\n%s", kLossThreshold, kReflectanceThreshold,
                kEndThreshold, EventLines(found).c_str());
    return 0;
}

// The maker's stored events of a sample trace, the events of our analysis with the given loss
// threshold (the trace's own reflectance and end thresholds), and the score.
int ShowSample(const std::string& path, double lossThreshold) {
    TSorData trace;
    if (!sorfix::ReadTraceFile(path, trace)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 2;
    }
    std::printf("%s\nmaker (LT %.3f RT %.3f ET %.3f, UO %d):\n%s", path.c_str(), trace.FxdParams->GetLossThreshold(),
                trace.FxdParams->GetReflectanceThreshold(), trace.FxdParams->GetEndThreshold(),
                int(trace.GenParams->UO), EventLines(KeyEventsOf(trace)).c_str());
    const TKnownEvents known = MakerEvents(trace);
    gShowFigures = true;
    const std::vector<TFoundEvent> found = AnalyseTrace(
        trace, lossThreshold, trace.FxdParams->GetReflectanceThreshold(), trace.FxdParams->GetEndThreshold());
    std::printf("ours (LT %.3f): EEL %.3f ORL %.3f\n%s", lossThreshold, trace.KeyEvents->GetEndToEndLoss(),
                trace.KeyEvents->GetOpticalReturnLoss(), EventLines(found).c_str());
    std::printf("%s", ScoreEvents(known, found, lossThreshold).Missing.c_str());
    return 0;
}

// The folder of the sample traces of other makers (VANTREL_TEST_DATA overrides the default).
std::string SampleDir() {
    const char* env = std::getenv("VANTREL_TEST_DATA");
    return (env && *env ? std::string(env) : std::string(VANTREL_DEFAULT_TEST_DATA)) + "/sor";
}

// The sample traces, sorted; empty when the folder is absent.
std::vector<std::string> SampleFiles() {
    const std::string dir = SampleDir();
    std::error_code ec;
    std::vector<std::string> files;
    if (!std::filesystem::is_directory(dir, ec)) return files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".sor") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The event-by-event report: the generated accuracy classes, then the sample traces (each
// analysed with the thresholds it stores), then the totals of each class.
std::string BaselineText() {
    std::string text = AccuracyReportHeader();
    std::vector<std::pair<std::string, TAccuracyCounts>> totals;
    auto add = [&totals](const std::string& group, const TAccuracyTrace& t) {
        const TAccuracyCounts c = CountRows(t);
        if (totals.empty() || totals.back().first != group) totals.push_back({group, {}});
        TAccuracyCounts& s = totals.back().second;
        s.Expected += c.Expected;
        s.Ok += c.Ok;
        s.Class += c.Class;
        s.Place += c.Place;
        s.Loss += c.Loss;
        s.Missed += c.Missed;
        s.Optional += c.Optional;
        s.OptionalFound += c.OptionalFound;
    };
    for (const TAccuracyClassTrace& c : AccuracyClassTraces()) {
        TAccuracyTrace t = ReportGeneratedTrace(c);
        t.Name = "synth/" + t.Name;
        text += "\n" + FormatAccuracyTrace(t);
        add(t.Name.substr(0, t.Name.rfind('/')), t);
    }
    for (const std::string& path : SampleFiles()) {
        TSorData trace;
        TAccuracyTrace t;
        if (!sorfix::ReadTraceFile(path, trace)) {
            text += "\n# cannot read " + path + "\n";
            continue;
        }
        t = ReportSampleTrace("sor/" + std::filesystem::path(path).filename().string(), trace);
        text += "\n" + FormatAccuracyTrace(t);
        add("sor", t);
    }
    text += "\n# totals: expected events found right (ok), found with another class, placed or measured\n"
            "# outside the tolerance, missed; optional events found\n";
    for (const auto& [group, c] : totals) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "# %-32s expected %3d ok %3d class %2d place %2d loss %2d missed %2d optional %2d/%d\n",
                      group.c_str(), c.Expected, c.Ok, c.Class, c.Place, c.Loss, c.Missed, c.OptionalFound, c.Optional);
        text += line;
    }
    return text;
}

// Writes a text to a temporary file beside the target and renames it over the target.
int WriteWholeFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::fprintf(stderr, "cannot replace %s: %s\n", path.c_str(), ec.message().c_str());
        std::remove(temporary.c_str());
        return 2;
    }
    std::printf("wrote %s\n", path.c_str());
    return 0;
}

// Writes the baseline of the sample traces and the accuracy classes.
int WriteBaseline(const std::string& path) {
    if (SampleFiles().empty()) {
        std::fprintf(stderr, "the sample traces are not in %s: a baseline without them would drop their rows\n",
                     SampleDir().c_str());
        return 2;
    }
    return WriteWholeFile(path, BaselineText());
}

// What the family options ask for.
struct TFamilyRequest {
    bool All = false;                // --families
    std::vector<std::string> Names;  // --family
    TSeedRange Seeds = kTuningSeeds; // --seeds
    int Jobs = 1;                    // --jobs
    bool Failing = false;
    std::string Kind;      // --failing KIND
    int Case = -1;         // --case K
    std::string Write;     // --write-families FILE
    std::string Save;      // --save FILE
    std::string Fibre;     // --measure FIBRE
    std::string At;        // --at R,C,P[,fast]
    std::string RuleGains; // --rule-gains RULES
    bool Bad = false;      // an option the request cannot take
};

// One fibre measured at a setting of the model, as a trace of the measured pairs is, and judged
// against its own events.
// The analysed trace written to `save` when it is given: 0, or 2 when it cannot be written.
int SaveAnalysedTrace(TSorData& trace, const std::string& save) {
    if (save.empty()) return 0;
    if (!WriteSorFile(trace, save.c_str())) {
        std::fprintf(stderr, "cannot write %s\n", save.c_str());
        return 2;
    }
    std::printf("wrote %s\n", save.c_str());
    return 0;
}

int MeasureOneFibre(const TFamilyRequest& r) {
    TFamilyTrace t;
    t.Family = "measured";
    t.Measured = true;
    t.Description = r.Fibre;
    char fast[8] = "";
    if (std::sscanf(r.At.c_str(), "%d,%d,%d,%7s", &t.Setting.Range, &t.Setting.Cycle, &t.Setting.Pulse, fast) < 3) {
        std::fprintf(stderr, "--at takes the range, resolution and pulse entries: R,C,P[,fast]\n");
        return 2;
    }
    t.Setting.Fast = std::string(fast) == "fast";
    TSynthDescription fibre;
    std::string error;
    if (!ParseSynthDescription(r.Fibre, fibre, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    for (const TSynthEvent& e : fibre.Events)
        t.Events.push_back({std::isnan(e.Reflectance) ? "event" : "reflection", e.Km, e.Loss, e.Reflectance, false});
    if (!std::isnan(fibre.EndKm)) t.Events.push_back({"end", fibre.EndKm, 0, fibre.EndReflectance, true});
    t.Summary = "fibre '" + r.Fibre + "' at " + r.At;
    TKorvane korvane;
    std::unique_ptr<TSorData> trace = korvane.loaded
                                          ? MeasureFamilyTrace(korvane, t, ScratchDir("accuracy_families"), &error)
                                          : nullptr;
    if (!trace) {
        std::fprintf(stderr, "not measured: %s\n",
                     korvane.loaded ? error.c_str() : korvane.Library.LastError().c_str());
        return 2;
    }
    const TFamily* shipped = FindAccuracyFamily("measured-pairs");
    std::printf("%s", FamilyTraceText(JudgeFamilyOutcome(*shipped, t, *trace)).c_str());
    return SaveAnalysedTrace(*trace, r.Save);
}

// The families of a request, or a message on stderr for a name no family has.
bool RequestedFamilies(const TFamilyRequest& r, std::vector<const TFamily*>& families) {
    if (r.Names.empty()) {
        for (const TFamily& f : AccuracyFamilies()) families.push_back(&f);
        return true;
    }
    for (const std::string& name : r.Names) {
        const TFamily* f = FindAccuracyFamily(name);
        if (!f) {
            std::fprintf(stderr, "no family %s; the families are:", name.c_str());
            for (const TFamily& g : AccuracyFamilies()) std::fprintf(stderr, " %s", g.Name.c_str());
            std::fprintf(stderr, "\n");
            return false;
        }
        families.push_back(f);
    }
    return true;
}

// One trace of a family made (or measured), analysed and judged; the analysed trace written to
// `save` when it is given.
int ShowFamilyCase(const TFamily& f, int index, TKorvane& korvane, const std::string& dir, const std::string& save) {
    const TFamilyTrace t = DrawFamilyTrace(f, index);
    std::string error;
    std::unique_ptr<TSorData> trace = std::make_unique<TSorData>();
    if (f.Measured)
        trace = korvane.loaded ? MeasureFamilyTrace(korvane, t, dir, &error) : nullptr;
    else if (!BuildSynthTrace(t.Description, *trace, &error))
        trace.reset();
    if (!trace) {
        std::fprintf(stderr, "not made: %s\n", korvane.loaded ? error.c_str() : korvane.Library.LastError().c_str());
        return 2;
    }
    std::printf("%s", FamilyTraceText(JudgeFamilyOutcome(f, t, *trace)).c_str());
    return SaveAnalysedTrace(*trace, save);
}

// A family on one seed set: the unit of work the families are judged in.
struct TBlock {
    const TFamily* Family = nullptr;
    int Set = 0;
};

std::vector<TBlock> BlocksOf(const std::vector<const TFamily*>& families, const TSeedRange& seeds) {
    std::vector<TBlock> blocks;
    for (const TFamily* f : families)
        for (int set = seeds.First; set <= seeds.Last; ++set) blocks.push_back({f, set});
    return blocks;
}

// The figures of one block.
TFamilyFigures BlockFigures(const TBlock& b, TKorvane& korvane, const std::string& dir) {
    const TFamily f = FamilyAtSeedSet(*b.Family, b.Set);
    return FamilyFiguresOf(f.Name, FamilyOutcomes(f, korvane, dir));
}

// The figures of every block, in order, worked out by `jobs` processes side by side (each with
// its own Korvane.so and scratch folder, its figures handed back in a file of the families'
// format); false with a message when a process failed.
bool FiguresOfBlocks(const std::vector<TBlock>& blocks, int jobs, std::vector<TFamilyFigures>& figures) {
    const std::string dir = ScratchDir("accuracy_family_blocks");
    std::vector<pid_t> workers;
    std::fflush(stdout);
    for (int w = 0; w < jobs; ++w) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            return false;
        }
        if (pid > 0) {
            workers.push_back(pid);
            continue;
        }
        TKorvane korvane;
        const std::string scratch = dir + "/worker" + std::to_string(w);
        std::filesystem::create_directories(scratch);
        int status = 0;
        for (size_t i = size_t(w); i < blocks.size(); i += size_t(jobs)) {
            const std::string text = FamilyBaselineText({BlockFigures(blocks[i], korvane, scratch)});
            std::ofstream out(dir + "/block" + std::to_string(i) + ".txt", std::ios::binary);
            out << text;
            status = out.good() ? status : 2;
        }
        std::fflush(stdout);
        _exit(status); // not exit(): the scratch root and its atexit are the parent's
    }
    bool ok = true;
    for (const pid_t pid : workers) {
        int status = 0;
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    for (size_t i = 0; ok && i < blocks.size(); ++i) {
        std::vector<TFamilyFigures> one;
        std::string error;
        ok = ParseFamilyBaseline(ReadFileText(dir + "/block" + std::to_string(i) + ".txt"), one, &error) &&
             one.size() == 1;
        if (ok) figures.push_back(one[0]);
    }
    if (!ok) std::fprintf(stderr, "a process working out the families' figures failed\n");
    return ok;
}

// The figures of each family over a range of seed sets (blocks in BlocksOf's order).
std::vector<TFamilyFigures> RangeFigures(const std::vector<TFamilyFigures>& blocks, const TSeedRange& seeds) {
    std::vector<TFamilyFigures> families;
    for (size_t i = 0; i < blocks.size(); i += size_t(seeds.Sets())) {
        families.push_back(blocks[i]);
        for (int k = 1; k < seeds.Sets(); ++k) families.back().Add(blocks[i + size_t(k)]);
    }
    return families;
}

// The figures of the families over a range, in `jobs` processes.
bool FamilyFigures(const std::vector<const TFamily*>& families, const TSeedRange& seeds, int jobs,
                   std::vector<TFamilyFigures>& figures) {
    std::vector<TFamilyFigures> blocks;
    if (!FiguresOfBlocks(BlocksOf(families, seeds), jobs, blocks)) return false;
    figures = RangeFigures(blocks, seeds);
    return true;
}

// What a rule brings to a family: its figures with the rule against those without it
// ("right +6, lost −6"; "—" when nothing moves).
std::string RuleGain(const TFamilyFigures& with, const TFamilyFigures& without) {
    const std::pair<const char*, int> moves[] = {{"right", with.Right - without.Right},
                                                 {"lost", with.Lost - without.Lost},
                                                 {"false", with.False - without.False},
                                                 {"losses", with.Losses - without.Losses},
                                                 {"classes", with.Classes - without.Classes}};
    std::string text;
    for (const auto& [what, d] : moves) {
        if (d == 0) continue;
        char part[48];
        std::snprintf(part, sizeof part, "%s%s %s%d", text.empty() ? "" : ", ", what, d > 0 ? "+" : "\u2212",
                      std::abs(d));
        text += part;
    }
    return text.empty() ? "\u2014" : text;
}

// Each rule switched off alone against the families over a range: a table of what each brings
// (the rules that move no family are named after it).
int ReportRuleGains(const TFamilyRequest& r, const std::vector<const TFamily*>& families) {
    size_t count = 0;
    const automat::TEngineRules::TName* names = automat::TEngineRules::Names(count);
    std::vector<std::string> rules;
    for (size_t k = 0; k < count; ++k)
        if (r.RuleGains == "all" ||
            ("," + r.RuleGains + ",").find("," + std::string(names[k].Name) + ",") != std::string::npos)
            rules.push_back(names[k].Name);
    std::vector<TFamilyFigures> shipped;
    if (rules.empty() || !FamilyFigures(families, r.Seeds, r.Jobs, shipped)) {
        if (rules.empty()) std::fprintf(stderr, "--rule-gains takes rule names or all\n");
        return 2;
    }
    std::printf("What each rule gains on the families, seeds %s (%d traces a family)\n\n| rule |",
                r.Seeds.Text().c_str(), shipped.empty() ? 0 : shipped[0].Traces);
    for (const TFamily* f : families) std::printf(" %s |", f->Name.c_str());
    std::printf("\n|---|");
    for (size_t k = 0; k < families.size(); ++k) std::printf("---|");
    std::printf("\n");
    std::string unmoved;
    for (const std::string& rule : rules) {
        std::vector<TFamilyFigures> off;
        SwitchReportRules(rule.c_str(), false);
        const bool ok = FamilyFigures(families, r.Seeds, r.Jobs, off);
        SwitchReportRules(rule.c_str(), true);
        if (!ok) return 2;
        std::string row = "| " + rule + " |";
        bool moved = false;
        for (size_t k = 0; k < families.size(); ++k) {
            const std::string gain = RuleGain(shipped[k], off[k]);
            moved = moved || gain != "\u2014";
            row += " " + gain + " |";
        }
        if (moved)
            std::printf("%s\n", row.c_str());
        else
            unmoved += (unmoved.empty() ? "" : ", ") + rule;
        std::fflush(stdout);
    }
    std::printf("\nNo family moves without: %s\n", unmoved.empty() ? "(every rule moves one)" : unmoved.c_str());
    return 0;
}

// The figures of the families on the tuning and the validation range written to a file.
int WriteFamilies(const TFamilyRequest& r, const std::vector<const TFamily*>& families) {
    if (!r.Names.empty()) {
        std::fprintf(stderr, "not written: every family goes into %s\n", r.Write.c_str());
        return 2;
    }
    std::vector<TFamilyFigures> all;
    for (const TSeedRange& seeds : {kTuningSeeds, kValidationSeeds}) {
        std::vector<TFamilyFigures> figures;
        if (!FamilyFigures(families, seeds, r.Jobs, figures)) return 2;
        for (size_t k = 0; k < families.size(); ++k) {
            std::printf("%s", FamilyFiguresText(*families[k], figures[k]).c_str());
            all.push_back(figures[k]);
        }
    }
    std::sort(all.begin(), all.end(), [&](const TFamilyFigures& a, const TFamilyFigures& b) {
        const auto rank = [&](const TFamilyFigures& f) {
            return size_t(
                std::find_if(families.begin(), families.end(), [&](const TFamily* g) { return g->Name == f.Name; }) -
                families.begin());
        };
        return rank(a) != rank(b) ? rank(a) < rank(b) : a.Seeds.First < b.Seeds.First;
    });
    return WriteWholeFile(r.Write, FamilyBaselineText(all));
}

// The families' report, one trace of a family, what each rule gains, or the families' figures
// written to a file.
int ReportFamilies(const TFamilyRequest& r) {
    std::vector<const TFamily*> families;
    if (r.Bad) return 2;
    if (!r.Fibre.empty()) return MeasureOneFibre(r);
    if (!RequestedFamilies(r, families)) return 2;
    if ((r.Failing || r.Case >= 0) && r.Seeds.Meets(kValidationSeeds)) {
        std::fprintf(stderr,
                     "refused: seeds %s are the validation range (%s), whose traces nobody reads one by one; its "
                     "figures are all it shows (--families --seeds validation). Read traces of the tuning range, "
                     "or of sets outside the validation range.\n",
                     r.Seeds.Text().c_str(), kValidationSeeds.Text().c_str());
        return 2;
    }
    if (!r.Write.empty()) return WriteFamilies(r, families);
    if (!r.RuleGains.empty()) return ReportRuleGains(r, families);
    TKorvane korvane;
    const std::string dir = ScratchDir("accuracy_families");
    if (r.Case >= 0) {
        if (families.size() != 1 || r.Case >= families[0]->Size || r.Seeds.Sets() != 1) {
            std::fprintf(stderr, "--case K needs one family of more than K traces and one seed set\n");
            return 2;
        }
        return ShowFamilyCase(FamilyAtSeedSet(*families[0], r.Seeds.First), r.Case, korvane, dir, r.Save);
    }
    if (r.Jobs > 1) {
        std::vector<TFamilyFigures> figures;
        if (!FamilyFigures(families, r.Seeds, r.Jobs, figures)) return 2;
        for (size_t k = 0; k < families.size(); ++k)
            std::printf("%s", FamilyFiguresText(*families[k], figures[k]).c_str());
        return 0;
    }
    for (const TFamily* f : families) {
        const std::clock_t start = std::clock();
        const std::vector<TFamilyOutcome> outcomes = FamilyOutcomes(*f, r.Seeds, korvane, dir);
        const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        std::printf("%s  (%.1f s of CPU)\n", FamilyReportText(*f, outcomes).c_str(), seconds);
        if (r.Failing) std::printf("%s\n", FamilyFailingText(outcomes, r.Kind).c_str());
        std::fflush(stdout);
    }
    return 0;
}

// Reads the family options; false when there are none.
bool FamilyOptions(int argc, char** argv, TFamilyRequest& r) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--families") r.All = true;
        if (a == "--family" && value) {
            const std::string list = argv[++i];
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                r.Names.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        }
        if (a == "--seeds" && value && !ParseSeedRange(argv[++i], r.Seeds)) {
            std::fprintf(stderr, "--seeds takes K, FIRST-LAST, tuning or validation\n");
            r.Bad = true;
        }
        if (a == "--jobs" && value && (r.Jobs = std::atoi(argv[++i])) < 1) {
            std::fprintf(stderr, "--jobs takes a number of processes\n");
            r.Bad = true;
        }
        if (a == "--failing") {
            r.Failing = true;
            if (value && argv[i + 1][0] != '-') r.Kind = argv[++i];
        }
        if (a == "--case" && value) r.Case = std::atoi(argv[++i]);
        if (a == "--write-families" && value) r.Write = argv[++i];
        if (a == "--rule-gains" && value) r.RuleGains = argv[++i];
        if (a == "--measure" && value) r.Fibre = argv[++i];
        if (a == "--save" && value) r.Save = argv[++i];
        if (a == "--at" && value) r.At = argv[++i];
    }
    return r.All || !r.Names.empty() || !r.Write.empty() || !r.Fibre.empty() || !r.RuleGains.empty() || r.Bad;
}

// The sample traces of other makers, when their folder is there: the maker's stored events as
// the reference, each analysed with the thresholds it stores (0.1 dB for a file that stores no
// loss threshold).
void ReportSamples() {
    const std::vector<std::string> files = SampleFiles();
    if (files.empty()) {
        std::printf("\nSample traces of other makers: none (%s is absent)\n", SampleDir().c_str());
        return;
    }
    std::printf("\nSample traces of other makers against their stored key events (their own thresholds)\n");
    std::printf("%-40s %6s %5s %5s %5s %5s %4s %7s %8s %8s %8s %8s\n", "trace", "LT", "expct", "found", "miss", "false",
                "code", "end", "end m", "EEL", "ORL", "maker");
    for (const std::string& path : files) {
        TSorData trace;
        if (!sorfix::ReadTraceFile(path, trace)) continue;
        const TKnownEvents known = MakerEvents(trace);
        const double makerOrl = trace.KeyEvents->GetOpticalReturnLoss();
        const double lossThreshold = trace.FxdParams->LT != 0 ? trace.FxdParams->GetLossThreshold() : kLossThreshold;
        const std::vector<TFoundEvent> found = AnalyseTrace(
            trace, lossThreshold, trace.FxdParams->GetReflectanceThreshold(), trace.FxdParams->GetEndThreshold());
        const TEventScore score = ScoreEvents(known, found, lossThreshold);
        const char* end = !score.EndFound ? "missed" : score.EndCodedE ? "E" : "not E";
        std::printf("%-40s %6.3f %5d %5d %5d %5d %4d %7s %8.1f %8.3f %8.3f %8.3f\n",
                    std::filesystem::path(path).filename().string().c_str(), lossThreshold, score.Expected, score.Found,
                    score.Missed, score.False, score.Miscoded, end, score.EndError * 1000,
                    trace.KeyEvents->GetEndToEndLoss(), trace.KeyEvents->GetOpticalReturnLoss(), makerOrl);
        std::printf("%s", score.Missing.c_str());
    }
    std::printf("(code: events whose class differs from the maker's; end m: our end minus the maker's; ORL: ours\n"
                " and the maker's stored one, 0 for none)\n");
}

} // namespace

int main(int argc, char** argv) {
    // The detection's rules switched for every analysis of the run, the families' too.
    for (int i = 1; i + 1 < argc; ++i) {
        const bool off = std::strcmp(argv[i], "-off") == 0, on = std::strcmp(argv[i], "-on") == 0;
        if ((off || on) && !SwitchReportRules(argv[++i], on)) return 2;
    }
    TFamilyRequest families;
    if (FamilyOptions(argc, argv, families)) return ReportFamilies(families);
    bool verbose = false;
    int only = -1;     // -n K: only case K, with its figures and events
    int describe = -1; // -D K: the description of case K
    int onlyKind = -1; // -k KIND: only the groups of one kind
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-d") == 0 && i + 1 < argc) return ShowOne(argv[i + 1]);
        if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc)
            return ShowSample(argv[i + 1], i + 2 < argc ? std::atof(argv[i + 2]) : kLossThreshold);
        if (std::strcmp(argv[i], "--baseline") == 0) {
            std::printf("%s", BaselineText().c_str());
            return 0;
        }
        if (std::strcmp(argv[i], "--write-baseline") == 0 && i + 1 < argc) return WriteBaseline(argv[i + 1]);
        if ((std::strcmp(argv[i], "-off") == 0 || std::strcmp(argv[i], "-on") == 0) && i + 1 < argc) ++i;
        if (std::strcmp(argv[i], "-v") == 0) verbose = true;
        if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc) only = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "-D") == 0 && i + 1 < argc) describe = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "-k") == 0 && i + 1 < argc) {
            ++i;
            for (int k = 0; k < kKinds; ++k)
                if (std::strcmp(argv[i], kKindKeys[k]) == 0) onlyKind = k;
            if (onlyKind < 0) {
                std::fprintf(stderr, "unknown kind %s\n", argv[i]);
                return 2;
            }
        }
    }
    if (only >= 0 || describe >= 0) {
        std::vector<TCase> cases = BuildCases();
        const int k = only >= 0 ? only : describe;
        if (size_t(k) >= cases.size()) return 2;
        if (describe >= 0) {
            std::printf("%s\n", FormatSynthDescription(cases[size_t(k)].D).c_str());
            return 0;
        }
        gShowFigures = true;
        TSorData trace;
        const std::vector<TFoundEvent> found = Analyse(cases[size_t(k)].D, trace);
        std::printf("%s", EventLines(found).c_str());
        Score(cases[size_t(k)], found, true);
        return 0;
    }
    std::printf("Analysis accuracy on generated traces (thresholds: loss %.2f dB, reflectance %.0f dB, end %.0f dB)\n",
                kLossThreshold, kReflectanceThreshold, kEndThreshold);
    TTally::Header();
    TTally total;
    uint64_t seed = 1;
    int index = 0;
    for (int kind = kPlain; kind < kKinds; ++kind) {
        TTally kindTotal, group;
        std::string current;
        const std::vector<TCase> cases = BuildCases(TKind(kind), seed);
        if (onlyKind >= 0 && kind != onlyKind) {
            index += int(cases.size());
            continue;
        }
        for (const TCase& c : cases) {
            if (c.Group != current) {
                if (!current.empty()) group.Print(current.c_str());
                kindTotal.Add(group);
                group = TTally();
                current = c.Group;
            }
            TSorData trace;
            if (verbose) std::printf("  [case %d]\n", index);
            ++index;
            group.Add(Score(c, Analyse(c.D, trace), verbose));
        }
        group.Print(current.c_str());
        kindTotal.Add(group);
        if (kind != kPlain) kindTotal.Print((std::string(kKindNames[kind]) + "all").c_str());
        total.Add(kindTotal);
    }
    if (onlyKind < 0) total.Print("all");
    std::printf(
        "(found%%: found of expected; either: found of the events neither expected nor false: non-reflective\n"
        " ones whose loss lies within a quarter of the loss threshold of it, and ones in the part of the dead\n"
        " zone of the event before them where they may be told apart; code: events whose class character\n"
        " (0, 1 or 2 for saturated) is wrong; position errors in m: median and worst of |error|; loss and\n"
        " reflectance in dB; lead: a launch lead of UO, no bw: no bandwidth stored, top: backscatter 3 dB\n"
        " below the top of the scale and no bandwidth, tail: a slow receiver recovery after a strong end\n"
        " reflection, sat: saturated connectors and ends, dz: events 2-20 pulse lengths after a strong\n"
        " reflection, pair: a splice 1-5 pulse lengths after a connector, spacing: point spacings 0.025-20 m)\n");
    if (onlyKind < 0) ReportSamples();
    if (onlyKind < 0) std::printf("\n(event by event, with the generated accuracy classes: --baseline)\n");
    return 0;
}
