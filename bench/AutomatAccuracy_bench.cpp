// Accuracy of the automatic analysis on generated traces whose events are known: a fixed set of
// fibres with varied pulse widths, point spacings, event spacings, losses, reflectances and
// noise, each analysed as the program analyses a measured trace (command 2: thresholds from the
// trace, full rebuild). Prints the events found and missed, the false events and the errors of
// position, loss and reflectance. A report, not a pass/fail test.
//
//   AutomatAccuracy_bench            the whole set, one line per group and the totals
//   AutomatAccuracy_bench -v         also every trace whose events were not all found exactly
//   AutomatAccuracy_bench -d "desc"  the events of one generated trace (description text)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "model/SorData.h"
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

struct TFound {
    double Km, Loss, Reflectance;
    std::string Code;
};

std::vector<TFound> Analyse(const TSynthDescription& d, TSorData& trace) {
    std::string error;
    if (!BuildSynthTrace(d, trace, &error)) {
        std::fprintf(stderr, "bad description: %s\n", error.c_str());
        std::exit(2);
    }
    trace.FxdParams->SetLossThreshold(kLossThreshold);
    trace.FxdParams->SetReflectanceThreshold(kReflectanceThreshold);
    trace.FxdParams->SetEndThreshold(kEndThreshold);
    automat::TAuto a;
    a.Analyse(&trace, nullptr, 1, 1);
    std::vector<TFound> found;
    for (int i = 0; i < trace.KeyEvents->Events->GetCount(); ++i) {
        const TSorBlockKeyEvents1E* e = trace.KeyEvents->Events->GetItem(i);
        found.push_back({trace.TimeToDistance(e->EPT), e->GetLoss(), e->GetReflectance(), e->EC.c_str()});
    }
    return found;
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
    std::vector<double> PosErr, LossErr, ReflErr, EndErr;

    void Add(const TTally& o) {
        Traces += o.Traces;
        Expected += o.Expected;
        Found += o.Found;
        Missed += o.Missed;
        False += o.False;
        Ends += o.Ends;
        EndsFound += o.EndsFound;
        PosErr.insert(PosErr.end(), o.PosErr.begin(), o.PosErr.end());
        LossErr.insert(LossErr.end(), o.LossErr.begin(), o.LossErr.end());
        ReflErr.insert(ReflErr.end(), o.ReflErr.begin(), o.ReflErr.end());
        EndErr.insert(EndErr.end(), o.EndErr.begin(), o.EndErr.end());
    }

    void Print(const char* name) const {
        std::vector<double> absPos, absLoss, absRefl, absEnd;
        for (double x : PosErr) absPos.push_back(std::fabs(x) * 1000);
        for (double x : LossErr) absLoss.push_back(std::fabs(x));
        for (double x : ReflErr) absRefl.push_back(std::fabs(x));
        for (double x : EndErr) absEnd.push_back(std::fabs(x) * 1000);
        std::printf("%-22s %4d %5d %5d %5d %5d %6.1f %7.1f %6.3f %6.3f %6.2f %6.2f %3d/%-3d %6.1f %7.1f\n", name, Traces,
                    Expected, Found, Missed, False, Median(absPos), Worst(absPos), Median(absLoss), Worst(absLoss),
                    Median(absRefl), Worst(absRefl), EndsFound, Ends, Median(absEnd), Worst(absEnd));
    }
};

// Compares the key events of one analysis with the description; prints the trace when asked
// and when anything was missed or false.
TTally Score(const TCase& c, const std::vector<TFound>& found, double pulseKm, bool verbose) {
    TTally t;
    t.Traces = 1;
    const TSynthDescription& d = c.D;
    // An event counts as found within two pulse lengths (at least 10 m).
    const double tol = std::max(2 * pulseKm, 0.010);
    std::vector<bool> used(found.size(), false);
    if (!found.empty()) used[0] = true; // the start event
    // The fibre end: the last event, with an end code. An end event is compared with the fibre
    // end only: where the analysis ends the fibre early, its loss is the fall to the noise, not
    // the loss of the event it lies on, so it counts as a false event there.
    bool endOk = false;
    const bool endCoded = found.size() >= 2 && found.back().Code.size() >= 2 &&
                          (found.back().Code[1] == 'E' || found.back().Code[1] == 'O');
    if (!std::isnan(d.EndKm)) {
        ++t.Ends;
        if (endCoded) {
            const double err = found.back().Km - d.EndKm;
            if (std::fabs(err) <= tol) {
                endOk = true;
                ++t.EndsFound;
                t.EndErr.push_back(err);
                used.back() = true;
            }
        }
    }
    // The end event takes part in no event match (a fibre end at the wrong place stays false).
    std::vector<bool> matchable(found.size(), true);
    if (endCoded) matchable.back() = false;
    bool bad = !endOk && !std::isnan(d.EndKm);
    for (const TSynthEvent& e : d.Events) {
        if (!std::isnan(d.EndKm) && e.Km >= d.EndKm) continue;
        const bool reflective = !std::isnan(e.Reflectance) && e.Reflectance >= kReflectanceThreshold;
        const bool expected = reflective || std::fabs(e.Loss) >= kLossThreshold;
        int best = -1;
        for (size_t i = 1; i < found.size(); ++i) {
            if (used[i] || !matchable[i] || std::fabs(found[i].Km - e.Km) > tol) continue;
            if (best < 0 || std::fabs(found[i].Km - e.Km) < std::fabs(found[size_t(best)].Km - e.Km)) best = int(i);
        }
        if (best >= 0) {
            used[size_t(best)] = true;
            if (expected) {
                ++t.Expected;
                ++t.Found;
                t.PosErr.push_back(found[size_t(best)].Km - e.Km);
                t.LossErr.push_back(found[size_t(best)].Loss - e.Loss);
                // A saturated peak (code 2) shows no reflectance to compare.
                if (reflective && found[size_t(best)].Code[0] != '2')
                    t.ReflErr.push_back(found[size_t(best)].Reflectance - e.Reflectance);
            }
        } else if (expected) {
            ++t.Expected;
            ++t.Missed;
            bad = true;
        }
    }
    for (size_t i = 1; i < found.size(); ++i)
        if (!used[i]) {
            ++t.False;
            bad = true;
        }
    if (verbose && bad) {
        std::printf("  %s seed %llu:", c.Group.c_str(), (unsigned long long)d.Seed);
        for (const TSynthEvent& e : d.Events) {
            std::printf(" [%.3f %.2f", e.Km, e.Loss);
            if (!std::isnan(e.Reflectance)) std::printf(" %.0f", e.Reflectance);
            std::printf("]");
        }
        if (!std::isnan(d.EndKm)) std::printf(" end %.3f", d.EndKm);
        std::printf("\n    found:");
        for (const TFound& f : found) std::printf(" [%.4f %.3f %.1f %s]", f.Km, f.Loss, f.Reflectance, f.Code.c_str());
        std::printf("\n");
    }
    return t;
}

// A pulse width with the point spacing and fibre length that a reflectometer would use for it.
struct TSetting {
    double PulseNs, SpacingM, LengthKm;
};

std::vector<TCase> BuildCases() {
    const TSetting settings[] = {
        {10, 0.25, 4}, {30, 0.5, 12}, {100, 1.0, 30}, {300, 2.0, 60}, {1000, 4.0, 120},
    };
    const double losses[] = {0.05, 0.1, 0.2, 0.3, 0.5, 1.0, 2.0, 3.0};
    const double reflectances[] = {kNone, -60, -50, -40, kNone};
    // Dynamic range left at the fibre end (dB above the noise floor).
    const double ranges[] = {20, 12, 8, 6};
    std::vector<TCase> cases;
    uint64_t seed = 1;
    for (const TSetting& s : settings) {
        char group[64];
        std::snprintf(group, sizeof group, "%4.0f ns %4.2f m", s.PulseNs, s.SpacingM);
        const double pulseKm = automat::PulseLengthKm(s.PulseNs, 1.4682);
        const double endKm = 0.8 * s.LengthKm;
        // Event spacings: 4, 10 and 30 pulse lengths (at least 40 m), and a sixth of the fibre.
        const double gaps[] = {std::max(4 * pulseKm, 0.04), std::max(10 * pulseKm, 0.1), std::max(30 * pulseKm, 0.3),
                               endKm / 6};
        for (int variant = 0; variant < 16; ++variant) {
            TCase c;
            c.Group = group;
            TSynthDescription& d = c.D;
            d.Segments = {TSynthSegment{s.PulseNs, s.SpacingM, int32_t(std::ceil(s.LengthKm * 1000 / s.SpacingM))}};
            d.Level0 = -12;
            d.Seed = seed++;
            d.EndKm = endKm;
            d.EndReflectance = variant % 3 == 0 ? kNone : variant % 3 == 1 ? -45.0 : -14.0;
            const double gap = gaps[size_t(variant) % 4];
            // Events from a fifth of the fibre on (close groups start later, where the trace is
            // weaker), losses and reflectances taken in turn.
            double km = variant % 2 ? endKm / 5 : endKm / 2;
            double total = 0;
            for (int k = 0; k < 6 && km < endKm - std::max(gap, 10 * pulseKm); ++k) {
                TSynthEvent e;
                e.Km = km;
                e.Loss = losses[size_t(variant * 3 + k) % 8];
                e.Reflectance = reflectances[size_t(variant + k * 2) % 5];
                d.Events.push_back(e);
                total += e.Loss;
                km += gap;
            }
            const double endLevel = d.Level0 - 0.19 * endKm - total;
            d.NoiseFloor = std::max(endLevel - ranges[size_t(variant / 4) % 4], -62.0);
            cases.push_back(c);
        }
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
    std::vector<TFound> found = Analyse(d, trace);
    for (const TFound& f : found)
        std::printf("%9.4f km  loss %7.3f dB  reflectance %7.2f dB  %s\n", f.Km, f.Loss, f.Reflectance, f.Code.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-d") == 0 && i + 1 < argc) return ShowOne(argv[i + 1]);
        if (std::strcmp(argv[i], "-v") == 0) verbose = true;
    }
    std::printf("Analysis accuracy on generated traces (thresholds: loss %.2f dB, reflectance %.0f dB, end %.0f dB)\n",
                kLossThreshold, kReflectanceThreshold, kEndThreshold);
    std::printf("%-22s %4s %5s %5s %5s %5s %6s %7s %6s %6s %6s %6s %7s %6s %7s\n", "group", "n", "expct", "found",
                "miss", "false", "pos m", "worst", "loss", "worst", "refl", "worst", "ends", "end m", "worst");
    std::vector<TCase> cases = BuildCases();
    TTally total, group;
    std::string current;
    for (const TCase& c : cases) {
        if (c.Group != current) {
            if (!current.empty()) group.Print(current.c_str());
            total.Add(group);
            group = TTally();
            current = c.Group;
        }
        TSorData trace;
        std::vector<TFound> found = Analyse(c.D, trace);
        const double pulseKm = automat::PulseLengthKm(c.D.Segments[0].PulseNs, c.D.GroupIndex);
        group.Add(Score(c, found, pulseKm, verbose));
    }
    group.Print(current.c_str());
    total.Add(group);
    total.Print("all");
    std::printf("(position errors in m: median and worst of |error|; loss and reflectance in dB)\n");
    return 0;
}
