// The measured trace against the fibre the simulator was given, across the choices the set-up
// dialog offers for the simulated model: every range (shorter and longer than the fibre), every
// resolution, every pulse, averaged and fast runs, both lasers (each with its wavelength's fibre),
// gain passes and the interleaved reads of double point density, every pulse of the long range also
// from an instrument that shifts its zero and noise sums whole; and the fibres that test the
// events: reflections and ends that reach the top of the scale, a fibre end in the last tenth of
// the range, pulses of three points or fewer, close pairs, gainers, splices at the loss
// threshold and splices with a weak reflection at long pulses; noisy fibres ending inside the
// range or going on past it, fast and averaged, at every range and resolution.
//
// Each trace is read back from its file and held against the fibre by its data points: section
// slopes within 0.01 dB/km, events within a point with their losses within 0.05 dB and the
// reflections that stay below the top of the scale within 1 dB (a reflection at the top gives a
// bound below the fibre's), the end within a point with darkness past it. Then the program ends
// the run as it ships (automatic analysis and smoothing on, the analysis library of the build):
// the events "meas.sor" stores are those a new analysis of its points finds (also in the window
// that shows them smoothed, and in the file opened again), and they are the fibre's
// (EventMatch.h); the noise floor it stores is the one its dark points show. A range
// whose noise window the fibre leaves no darkness is refused, and no trace with an end is made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "korvane/EventMatch.h"
#include "korvane/ModelRuns.h"
#include "korvane/ProgramEnd.h"
#include "korvane/RelmoBench.h"
#include "synth/FibreMatch.h"
#include "synth/SynthTrace.h"

namespace {

// The model's ranges (km), in the order of its range table.
const double kRanges[] = {2, 5, 10, 20, 40, 80, 120, 160, 240};

// A fibre ending at 70 % of a range: a splice at a quarter, a reflective connector at 55 %; dim
// enough that no peak reaches the top of the scale.
TSynthDescription FibreFor(double rangeKm) {
    TSynthDescription d = SimTestFibre();
    d.Level0 = -16;
    d.Events = {{0.25 * rangeKm, 0.3, TSynthEvent::kNone, TSynthEvent::kNone},
                {0.55 * rangeKm, 0.5, -50.0, TSynthEvent::kNone}};
    d.EndKm = 0.7 * rangeKm;
    return d;
}

// The test fibre 8 dB dimmer: the peaks of the shortest pulses stay below the top of the scale.
TSynthDescription DimFibre() {
    TSynthDescription d = SimTestFibre();
    d.Level0 = -20;
    return d;
}

// The test fibre bright enough to hold the receiver at the top of its scale for its first 10 km:
// only the gain pass of the gain switch (5.21 dB down) sees it there.
TSynthDescription BrightFibre() {
    TSynthDescription d = SimTestFibre();
    d.Level0 = -3;
    d.Events[1].Reflectance = -55;
    return d;
}

struct TRow {
    std::string Name;
    TSynthDescription Fibre; // what the laser of the choice sees
    TModelChoice Choice;
    bool Fast = false;
    bool Refused = false; // the fibre leaves the noise window no darkness
    // The instrument shifts each zero and noise sum as a whole and rounds it (rather than each
    // point before summing): the halves of a sum then miss the whole by a code.
    bool ShiftWholeSums = false;
    // The fibre of each laser of the module (empty: Fibre for both).
    std::vector<TSynthDescription> Fibres;
    // Events of the fibre whose place and loss the points cannot show (a weak reflection inside a
    // long pulse, a loss at the far edge of the noise): by their distance; only the stored events
    // are held against them.
    std::vector<double> Unfitted;
    // Events close together: each is held to the fibre where the points show settled fibre
    // between it and its neighbour (three points or more), otherwise only the stored events are.
    std::vector<double> Close;
    TEventTolerance Tolerance;
    // Slopes of the sections the points show (dB/km); a section of 100 m between close events
    // shows the noise of its points in its slope.
    double SlopeDbKm = 0.01;
    // The darkness the points show past the fibre's end (dB below the light before it): less
    // where the light at the end lies only a few codes of the read above the dark.
    double DarkDb = 5.0;
    // Events of the fibre that must not be stored (below the loss threshold), and those that may
    // or may not be (at it): by their distance.
    std::vector<double> Below, Either;
};

TRow Row(std::string name, TSynthDescription fibre) {
    TRow row;
    row.Name = std::move(name);
    row.Fibre = std::move(fibre);
    return row;
}

// The row measured at entries of the model's range, sampling-cycle and pulse tables (-1: the
// model's default entry).
TRow At(TRow row, int range, int cycle, int pulse = -1) {
    row.Choice.Range = range;
    row.Choice.Cycle = cycle;
    row.Choice.Pulse = pulse;
    return row;
}

// Points of the raw sweep that the instrument's ring holds (two banks of 8K words less the
// processor's own).
constexpr double kRingPoints = 16384 - 576;

// Events and the end within one point; within one and a half where the interleaved phases of
// ModeZ are read (more points than the ring holds, in more than one phase): that read ends by
// averaging each point with the one before it, which places the trace half a point further out.
double PlaceTolerance(const TParametersMF& set) {
    const double points = set.LmaxNS * set.Serial / (49.75 * set.Takt);
    return set.Modes.ModeZ && set.Serial > 1 && points > kRingPoints ? 1.5 : 1.0;
}

// Reflectances within 1 dB; within 1.5 dB where the interleaved phases of ModeZ are read: the
// mean of each point with the one before it spreads a reflection's top over two samples (each
// holding the light of its own sample), and a pulse of two samples then reads up to 1.4 dB low.
double ReflectanceTolerance(const TParametersMF& set) { return PlaceTolerance(set) > 1 ? 1.5 : 1.0; }

// The noise floor the dark points past the fibre's end show (dB): 2.4 dB above their rms level,
// in the trace's own linear scale (which also holds the points below its zero).
double DarkNoiseFloor(const TSorData& t, double fromKm) {
    double sum = 0;
    int count = 0;
    for (int32_t i = 0; i < t.GetPointCount(); ++i)
        if (t.PointToDistance(i) >= fromKm) {
            const double v = t.GetLinearLevel(i);
            sum += v * v;
            ++count;
        }
    if (count < 8 || !(sum > 0)) return std::nan("");
    return t.QZVParams->GetMinLevel() + 5 * std::log10(std::sqrt(sum / count)) + 2.4;
}

// The receiver's time constant in points of a measured trace: it lags the light by that.
double ReceiverLag(const TRelmoBench& bench, const TSorData& trace) {
    return bench.measure->ReceiverNs() / (trace.FxdParams->GetSampleTime(0) * 0.2);
}

// Where the dark points past a fibre's end begin: past the end's pulse and the receiver's fall
// from a top beyond the scale (some 16 time constants down to the noise).
double DarkFromKm(double endKm, double pulseKm, double spacingKm, double lag) {
    return endKm + 2 * pulseKm + (2 + 16 * lag) * spacingKm + 0.002;
}

// The largest deviations of the points from the fibre.
struct TPointDeviation {
    double SlopeDbKm = 0, PlacePoints = 0, LossDb = 0, ReflectanceDb = 0;
    int Rows = 0, Refused = 0;
    void Add(const TFibreMatch& m) {
        for (const TFibreMatch::TSection& x : m.Sections)
            SlopeDbKm = std::max(SlopeDbKm, std::fabs(x.Slope - x.Expected));
        for (const TFibreMatch::TEvent& e : m.Events) {
            if (std::isfinite(e.FoundKm))
                PlacePoints = std::max(PlacePoints, std::fabs(e.FoundKm - e.Km) / m.SpacingKm);
            if (std::isfinite(e.Loss)) LossDb = std::max(LossDb, std::fabs(e.Loss - e.ExpectedLoss));
            if (!std::isnan(e.ExpectedReflectance))
                ReflectanceDb = std::max(ReflectanceDb, std::fabs(e.Reflectance - e.ExpectedReflectance));
        }
        if (std::isfinite(m.FoundEndKm))
            PlacePoints = std::max(PlacePoints, std::fabs(m.FoundEndKm - m.EndKm) / m.SpacingKm);
    }
    std::string Text() const {
        char line[200];
        std::snprintf(line, sizeof line,
                      "%d rows (%d refused): slopes within %.4f dB/km, places within %.2f points, losses within "
                      "%.3f dB, reflectances within %.2f dB",
                      Rows, Refused, SlopeDbKm, PlacePoints, LossDb, ReflectanceDb);
        return line;
    }
};

// Measures one row over the in-process link, holds the trace against its fibre, ends the run as
// the program does and holds what it stored against the fibre. The deviations of the points and
// of the stored events gather in *points and *deviation.
void MeasureRow(TKorvane& k, TProgramEnd& program, const TRow& row, TPointDeviation* points,
                TEventDeviation* deviation) {
    ++points->Rows;
    SCOPED_TRACE(row.Name);
    TRelmoBench bench(2, kSimIdentityText, kSimModuleText, true);
    bench.measure->UseSetup(SimReflectometerSetup(2, true, row.Fibre));
    bench.measure->Setup.Fibres = row.Fibres;
    bench.measure->Setup.ShiftWholeSums = row.ShiftWholeSums;
    const std::string dir = ScratchDir("measure_table");
    // A fast run is stopped once it showed as many results as a user watches before stopping it.
    const TModelRun run = RunModel(k, &bench.link, bench.info, row.Choice, row.Fast, dir, row.Fast ? 25 : 2);
    ASSERT_EQ(run.Why, "");
    if (row.Refused) {
        ++points->Refused;
        EXPECT_EQ(run.Result, 33);
        EXPECT_EQ(run.Trace->GetPointCount(), 0) << "no trace of a fibre that leaves no dark noise window";
        return;
    }
    ASSERT_EQ(run.Result, 0);
    ASSERT_GT(run.Trace->GetPointCount(), 100);
    EXPECT_EQ(!bench.measure->Banks.empty(), PlaceTolerance(run.Set) > 1)
        << "the memory banks of the interleaved phases";
    const double pulseNs = bench.measure->PulseNs();
    TFibreMatch m = MatchFibre(*run.Trace, row.Fibre, pulseNs);
    std::erase_if(m.Events, [&](const TFibreMatch::TEvent& e) {
        auto listed = [&](const std::vector<double>& kms) {
            return std::any_of(kms.begin(), kms.end(), [&](double km) { return std::fabs(km - e.Km) < 1e-6; });
        };
        return listed(row.Unfitted) || (std::isnan(e.Loss) && listed(row.Close));
    });
    const double lag = ReceiverLag(bench, *run.Trace);
    EXPECT_EQ(m.Failures(row.SlopeDbKm, 0.05, ReflectanceTolerance(run.Set), PlaceTolerance(run.Set) + lag, row.DarkDb),
              "")
        << m.Text();
    points->Add(m);
    // A reflection the points sample (a pulse of two points or more) shows its peak: its
    // reflectance is held against the fibre's, or, at the top of the scale, its bound.
    for (const TFibreMatch::TEvent& e : m.Events)
        if (!std::isnan(e.FibreReflectance) && m.PulseKm >= 2 * m.SpacingKm) {
            EXPECT_TRUE(!std::isnan(e.ExpectedReflectance) || e.Clipped)
                << "the reflection at " << e.Km << " km has no peak in the points\n"
                << m.Text();
        }

    // A reflection that the receiver held at the top of the scale for a whole sample shows at the
    // top in the points: the filters that smooth the samples after the read keep it there. (Not
    // where a gain pass extends the scale above that top, nor where the interleaved phases are
    // read, each point then the mean of two samples.)
    if (row.Choice.Flags.empty() && PlaceTolerance(run.Set) <= 1) {
        TSynthDescription reflections = row.Fibre;
        if (!std::isnan(row.Fibre.EndKm) && !std::isnan(row.Fibre.EndReflectance))
            reflections.Events.push_back({row.Fibre.EndKm, 0, row.Fibre.EndReflectance, TSynthEvent::kNone});
        const double nsPerKm = 2000 * row.Fibre.GroupIndex / 0.299792458;
        const double spacingNs = m.SpacingKm * nsPerKm;
        for (const TSynthEvent& e : reflections.Events) {
            if (std::isnan(e.Reflectance)) continue;
            const double from = e.Km * nsPerKm, to = from + pulseNs + 2 * spacingNs;
            bool clipped = false;
            for (int i = 0; i < int(bench.measure->Ring.size()) && !clipped; ++i) {
                const double t = bench.measure->TimeOfPoint(i);
                clipped = t >= from && t <= to && bench.measure->SampleLight(i) >= 1;
            }
            if (!clipped) continue;
            double top = -1e9;
            for (int32_t i = 0; i < run.Trace->GetPointCount(); ++i) {
                const double km = run.Trace->PointToDistance(i);
                if (km >= e.Km - m.SpacingKm && km <= e.Km + m.PulseKm + 3 * m.SpacingKm)
                    top = std::max(top, run.Trace->GetLevel(i));
            }
            EXPECT_GE(top, -0.01) << "the reflection at " << e.Km << " km that the receiver clipped";
        }
    }

    // The end of the run as the program ships: what meas.sor stores is what its points give.
    const TProgramEnd::TResult stored = program.Finish(*run.Trace, dir);
    ASSERT_TRUE(stored.Written);
    EXPECT_EQ(EventDifferences(stored.Events, stored.Again), "");
    // Analysed again where it is shown smoothed, in its window or opened from its file, it gives
    // the same events: the smoothing is the display's only.
    EXPECT_EQ(EventDifferences(stored.Events, stored.InWindow), "") << "in the measurement window";
    EXPECT_EQ(EventDifferences(stored.Events, stored.Opened), "") << "opened again";
    TSynthDescription wanted = row.Fibre;
    std::erase_if(wanted.Events, [&](const TSynthEvent& e) {
        auto near = [&](double km) { return std::fabs(km - e.Km) < 1e-6; };
        return std::any_of(row.Below.begin(), row.Below.end(), near) ||
               std::any_of(row.Either.begin(), row.Either.end(), near);
    });
    EXPECT_EQ(EventFailures(*stored.Saved, stored.Events, wanted, pulseNs, row.Tolerance, deviation, row.Either), "")
        << "stored:\n"
        << EventsText(stored.Events);
    // The noise floor it stores is its dark points'.
    if (!std::isnan(row.Fibre.EndKm) && !std::isnan(m.EndKm)) {
        const double dark = DarkNoiseFloor(*stored.Saved, DarkFromKm(row.Fibre.EndKm, m.PulseKm, m.SpacingKm, lag));
        const double floor = stored.Saved->FxdParams->GetNF();
        EXPECT_NEAR(floor, dark, 1.5) << "the stored noise floor";
    }
}

std::string Km(double km) { return std::to_string(int(km)) + " km"; }

// Every range on the 20 km test fibre: those up to the fibre's length refused, the longer ones
// measured, each with the resolution and pulse the dialog picks for it; and the short ranges on
// fibres that end inside them.
std::vector<TRow> RangeRows() {
    std::vector<TRow> rows;
    for (int r = 0; r < int(std::size(kRanges)); ++r) {
        TRow row = Row("range " + Km(kRanges[r]) + ", 20 km fibre", SimTestFibre());
        row.Choice.Range = r;
        row.Refused = kRanges[r] <= 20;
        rows.push_back(row);
    }
    for (int r = 0; r < 4; ++r) {
        TRow row = Row("range " + Km(kRanges[r]) + ", fibre of 70 %", FibreFor(kRanges[r]));
        row.Choice.Range = r;
        rows.push_back(row);
    }
    return rows;
}

// Every resolution, at the longest range the dialog offers it for.
std::vector<TRow> ResolutionRows() {
    const int range[] = {4, 5, 7, 7, 8, 8}; // per cycle entry of the model
    std::vector<TRow> rows;
    for (int c = 0; c < int(std::size(range)); ++c) {
        const double km = kRanges[range[c]];
        TRow row = Row("resolution " + std::to_string(c) + " at " + Km(km), km > 20 ? SimTestFibre() : FibreFor(km));
        row.Choice.Range = range[c];
        row.Choice.Cycle = c;
        rows.push_back(row);
    }
    return rows;
}

// Every pulse at 120 km, where the dialog offers them all.
std::vector<TRow> PulseRows() {
    std::vector<TRow> rows;
    for (int p = 0; p < 7; ++p) {
        TRow row = Row("pulse " + std::to_string(p) + " at 120 km", DimFibre());
        row.Choice.Range = 6;
        row.Choice.Pulse = p;
        // The most averages: a loss spread over a long pulse is placed within a point only
        // well above the noise.
        row.Choice.Averages = 6;
        rows.push_back(row);
    }
    return rows;
}

// The same from an instrument that shifts its zero and noise sums as a whole: the long range's
// sums are shifted, and each is rounded to a code of its own.
std::vector<TRow> WholeSumPulseRows() {
    std::vector<TRow> rows = PulseRows();
    for (TRow& row : rows) {
        row.Name += ", sums shifted whole";
        row.ShiftWholeSums = true;
    }
    return rows;
}

// Fast runs at every refresh time, the fewest and the most averages, both lasers, gain passes.
std::vector<TRow> RunRows() {
    std::vector<TRow> rows;
    for (int f = 0; f < 4; ++f) {
        TRow row = Row("fast, refresh " + std::to_string(f), SimTestFibre());
        row.Choice.Refresh = f;
        row.Fast = true;
        rows.push_back(row);
    }
    // Fast runs of a quiet fibre (its noise far below a code of one sweep) that ends halfway
    // along the range and beyond: measured like the averaged runs of the same fibre.
    for (const auto& [range, endKm, noise] :
         {std::tuple{4, 20.0, -28.0}, {4, 30.0, -30.0}, {5, 40.0, -30.0}, {5, 60.0, -28.0}}) {
        TSynthDescription d;
        d.Attenuation = 0.2;
        d.Events = {{5, 0.3, TSynthEvent::kNone, TSynthEvent::kNone}};
        d.EndKm = endKm;
        d.NoiseFloor = noise;
        char name[96];
        std::snprintf(name, sizeof name, "fast, %s, quiet fibre (%.0f dB) ending at %.0f km",
                      Km(kRanges[range]).c_str(), noise, endKm);
        TRow row = At(Row(name, d), range, 2, 2);
        row.Fast = true;
        rows.push_back(row);
        row.Name += ", averaged";
        row.Fast = false;
        rows.push_back(row);
    }
    for (int a : {0, 6}) {
        TRow row = Row("averages " + std::to_string(a), SimTestFibre());
        row.Choice.Averages = a;
        rows.push_back(row);
    }
    // Each laser with its wavelength's fibre (0.33 dB/km at 1310 nm, 0.2 at 1550 nm).
    for (int l : {0, 1}) {
        TRow row = Row("laser " + std::to_string(l), SimTestFibres()[size_t(l)]);
        row.Fibres = SimTestFibres();
        row.Choice.Laser = l;
        rows.push_back(row);
    }
    // The second stage alone (0.8 dB down) gains less than twice: the trace's level range keeps
    // no room above the normal span, so it measures a fibre that stays below the top.
    struct TPasses {
        std::string Name;
        std::vector<std::pair<std::string, int>> Flags;
        TSynthDescription Fibre;
    };
    const TPasses passes[] = {
        {"gain pass of the gain switch, near end at the top of the scale", {{"vG", 1}}, BrightFibre()},
        {"gain pass of the second stage", {{"vM", 1}}, SimTestFibre()},
        {"both gain passes, near end at the top of the scale", {{"vG", 1}, {"vM", 1}}, BrightFibre()},
    };
    for (const TPasses& p : passes) {
        TRow row = Row(p.Name, p.Fibre);
        row.Choice.Flags = p.Flags;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// The reads of double point density: two phases half a point apart woven into one trace
// (hPoints, at 40 m points), and the interleaved phases of ModeZ read from the processor's
// memory banks (every resolution of more than one phase at a range of more points than the ring
// holds: 20 km of 1.3 m points on a 14 km fibre, 40 km of 2.5 m and 120 km of 5 m points on the
// test fibre).
std::vector<TRow> DensityRows() {
    TRow phases = Row("two phases at 240 km", SimTestFibre());
    phases.Choice.Range = 8;
    phases.Choice.Cycle = 5;
    phases.Choice.Flags = {{"hPoints", 1}};
    std::vector<TRow> rows = {phases};
    const int ranges[] = {3, 4, 6};
    for (int c = 0; c < 3; ++c) {
        const double km = kRanges[ranges[c]];
        TRow row = Row("interleaved phases of resolution " + std::to_string(c) + " at " + Km(km),
                       km > 20 ? SimTestFibre() : FibreFor(km));
        row.Choice.Range = ranges[c];
        row.Choice.Cycle = c;
        rows.push_back(row);
    }
    return rows;
}

// A fibre of the test fibre's levels whose events are these, ending at endKm with a reflection
// of -14 dB.
TSynthDescription FibreWith(std::vector<TSynthEvent> events, double endKm = 20) {
    TSynthDescription d = SimTestFibre();
    d.Events = std::move(events);
    d.EndKm = endKm;
    return d;
}

constexpr double kNone = TSynthEvent::kNone;

// A fibre in the simulator's keys (instsim --fibre), over sorsynth's defaults.
TSynthDescription FibreOfKeys(const char* keys) {
    TSynthDescription d;
    std::string error;
    if (!ParseSynthDescription(keys, d, &error)) ADD_FAILURE() << keys << ": " << error;
    return d;
}

// Reflections and ends that reach the top of the scale: the test fibre's end (-14 dB) and
// connectors of -20, -25 and -30 dB, at 5 m points with pulses of 100 and 300 ns. Each is stored
// saturated ('2', its reflectance a bound below the fibre's) or, below the top, with its
// reflectance.
std::vector<TRow> ClippedRows() {
    std::vector<TRow> rows;
    for (int pulse : {2, 3}) {
        rows.push_back(At(Row("connectors of -20 .. -30 dB, pulse " + std::to_string(pulse),
                              FibreWith({{3, 0.5, -20, kNone}, {8, 0.5, -25, kNone}, {13, 0.5, -30, kNone}})),
                          4, 2, pulse));
    }
    return rows;
}

// The fibre end at 90, 95, 97 and 99 % of the range: the zero and the noise floor from the dark
// end of the noise window, the trace straight to its end. At 5 km (5 m points) the end at 99 %
// leaves the window five dark points: that range is refused, and says why.
std::vector<TRow> EndInTheWindowRows() {
    std::vector<TRow> rows;
    for (int r : {1, 3, 4})
        for (double at : {0.90, 0.95, 0.97, 0.99}) {
            TSynthDescription d = FibreFor(kRanges[r]);
            d.EndKm = at * kRanges[r];
            // At 40 km the test fibre's level: the far end some 30 dB above the noise.
            if (r == 4) d.Level0 = SimTestFibre().Level0;
            char name[80];
            std::snprintf(name, sizeof name, "end at %.0f %% of %s", at * 100, Km(kRanges[r]).c_str());
            TRow row = Row(name, d);
            row.Choice.Range = r;
            row.Refused = r == 1 && at > 0.98;
            rows.push_back(row);
            // A fast run of the same fibre, quiet or not, is refused where the averaged one is.
            for (double noise : {d.NoiseFloor, -30.0}) {
                TRow fast = row;
                fast.Fibre.NoiseFloor = noise;
                fast.Name += noise == d.NoiseFloor ? ", fast" : ", fast, quiet fibre";
                fast.Fast = true;
                // The points of a fast run of the noisy fibre scatter by some 4 % at the foot of the
                // end's reflection: its rise is placed within two and a half points (at 99 % of
                // 20 km, 2.4 points early).
                if (noise == d.NoiseFloor) fast.Tolerance.Points = 2.5;
                rows.push_back(fast);
            }
        }
    return rows;
}

// Pulses of three points or fewer: 20, 50 and 100 ns at 5 m points, 100 and 300 ns at 10 m, 300
// ns at 20 m, on the test fibre (its end at the top of the scale).
std::vector<TRow> ShortPulseRows() {
    struct {
        int range, cycle, pulse;
    } choices[] = {{4, 2, 0}, {4, 2, 1}, {4, 2, 2}, {5, 3, 2}, {5, 3, 3}, {7, 4, 3}};
    std::vector<TRow> rows;
    for (const auto& c : choices) {
        rows.push_back(At(Row("pulse " + std::to_string(c.pulse) + " at resolution " + std::to_string(c.cycle) + ", " +
                                  Km(kRanges[c.range]),
                              SimTestFibre()),
                          c.range, c.cycle, c.pulse));
    }
    return rows;
}

// Weak reflections at every short pulse: a connector of -55 dB is stored reflective, one of -60
// dB (the reflectance threshold) either way.
std::vector<TRow> WeakReflectionRows() {
    std::vector<TRow> rows;
    for (int pulse : {0, 1, 2, 3}) {
        rows.push_back(At(Row("connectors of -55 and -60 dB, pulse " + std::to_string(pulse),
                              FibreWith({{5, 0.3, kNone, kNone}, {10, 0.3, -55, kNone}, {15, 0.3, -60, kNone}})),
                          4, 2, pulse));
    }
    return rows;
}

// Two connectors of -45 dB and 0.5 dB each, 50, 100 and 200 m apart, at 5 m points and 100 ns
// (a pulse of 10 m), and 30 m apart at 1.3 m points with pulses of 20 and 50 ns, where the
// receiver's tail from the first reaches almost to the second; a splice of 0.3 dB 100 m behind a
// connector of -35 dB at 5 m points and 100 ns. Each event with its own loss, within 0.05 dB.
std::vector<TRow> ClosePairRows() {
    std::vector<TRow> rows;
    for (double apart : {0.05, 0.1, 0.2}) {
        TRow row = Row("connectors " + std::to_string(int(apart * 1000)) + " m apart",
                       FibreWith({{5, 0.3, kNone, kNone}, {10, 0.5, -45, kNone}, {10 + apart, 0.5, -45, kNone}}));
        // Closer than 200 m the points show too little fibre between the two to fit it.
        rows.push_back(At(row, 4, 2));
    }
    for (int pulse : {0, 1}) {
        TRow row = At(Row("connectors 30 m apart at 1.3 m points, pulse " + std::to_string(pulse),
                          FibreOfKeys("att=0.2 event=5,0.3 event=10,0.5,-45 event=10.03,0.5,-45 end=14,-20")),
                      3, 0, pulse);
        rows.push_back(row);
    }
    TRow splice = At(Row("splice 100 m behind a connector of -35 dB",
                         FibreWith({{5, 0.3, kNone, kNone}, {10, 0.5, -35, kNone}, {10.1, 0.3, kNone, kNone}})),
                     4, 2);
    rows.push_back(splice);
    for (TRow& row : rows) row.Tolerance.LossDb = 0.05;
    return rows;
}

// Rows of events close together (Close): the points hold each to the fibre where settled fibre
// lies between them, and the stored events are held to it within lossDb where given.
struct TCloseEventsCase {
    const char* Name;
    const char* Fibre;
    int Range, Cycle, Pulse;
    bool Fast = false;
};
std::vector<TRow> CloseEventsRows(std::initializer_list<TCloseEventsCase> cases, std::optional<double> lossDb) {
    std::vector<TRow> rows;
    for (const TCloseEventsCase& c : cases) {
        TRow row = At(Row(c.Name, FibreOfKeys(c.Fibre)), c.Range, c.Cycle, c.Pulse);
        row.Fast = c.Fast;
        for (const TSynthEvent& e : row.Fibre.Events) row.Close.push_back(e.Km);
        if (lossDb) row.Tolerance.LossDb = *lossDb;
        rows.push_back(row);
    }
    return rows;
}

// An event 30 to 110 m behind a weak connector at pulses of 20 to 100 ns, where two to four
// points of fibre lie between the connector's reflection and the event: the section behind the
// connector started only where means of three points had settled, past the event, which then went
// into the connector's loss.
std::vector<TRow> EventFewPointsBehindAConnectorRows() {
    return CloseEventsRows(
        {
            {"connector 113 m behind a connector, 20 m points",
             "att=0.274 level=-11.6 noise=-33.18 event=5.194946,0.783,-54.45 event=5.307678,0.586,-49.21 "
             "end=12.905294,-16.6 seed=12089",
             3, 4, 1, false},
            {"connector 55 m behind a connector, 10 m points",
             "att=0.315 level=-10.72 noise=-27.19 event=2.723455,0.454,-54.36 event=2.778593,0.481,-54.68 end=5.97632 "
             "peakwidth=1.06 seed=12124",
             2, 3, 0, false},
            {"gain 31 m behind a connector, 5 m points",
             "att=0.329 level=-9.83 noise=-27.52 event=1.485737,0.326,-53.97 event=1.516707,-0.374 end=3.079441 "
             "seed=12136",
             1, 2, 0, false},
            {"gain 40 m behind a connector, 5 m points, fast",
             "att=0.268 level=-10.33 noise=-19.69 event=1.546969,0.326,-54.07 event=1.587238,-0.453 "
             "end=3.037182,-22.7 seed=12161",
             1, 2, 2, true},
        },
        std::nullopt);
}

// A splice whose fall begins inside the fall of the splice before it, 14 to 17 m behind at 20 ns
// (the receiver smooths each fall over five points where the pulse takes two), and a splice
// 113 m behind another at 20 m points, three points of fibre after the first fall's last point:
// the second went into the first's loss. Each event with its own loss, within 0.05 dB.
std::vector<TRow> SpliceInsideTheFallBeforeRows() {
    return CloseEventsRows(
        {
            {"splice 15 m behind a splice, 2.5 m points",
             "att=0.299 level=-10.16 noise=-29.6 event=0.761336,0.3 event=0.776313,0.493 end=1.552647 seed=12055", 0, 1,
             0},
            {"splice 16 m behind a splice, 2.5 m points, range 5 km",
             "att=0.299 level=-10.16 noise=-29.6 event=0.761336,0.3 event=0.7775,0.493 end=1.552647 seed=5", 1, 1, 0},
            {"splice 17 m behind a splice, 2.5 m points, 50 ns",
             "att=0.299 level=-10.16 noise=-29.6 event=0.761336,0.3 event=0.779,0.493 end=1.552647 seed=1", 0, 1, 1},
            {"splice 113 m behind a splice, 20 m points",
             "att=0.193 level=-11.93 noise=-26.25 event=6.93344,0.529 event=7.046556,0.755 end=13.827456,-22.29 "
             "peakwidth=1.3 seed=12102",
             3, 4, 1},
        },
        0.05);
}

// A splice 29 and 35 m behind a weak connector at 20 ns and 2.5 m points, fast: the receiver falls
// slowly from the connector's reflection for ten points and the splice's fall begins before it
// has settled, so the section behind the connector started past the splice, which went into the
// connector's loss. Each event of its own.
std::vector<TRow> SpliceInTheReceiversFallRows() {
    const char* fibre = "att=0.272 level=-8.61 noise=-24.42 event=0.773451,0.411,-53.63 event=%s,0.474 "
                        "end=1.61382,-49.73 seed=12182";
    std::vector<std::string> fibres;
    for (const char* splice : {"0.80201", "0.8080"}) {
        char text[200];
        std::snprintf(text, sizeof text, fibre, splice);
        fibres.push_back(text);
    }
    return CloseEventsRows(
        {
            {"splice 29 m behind a connector, 2.5 m points, fast", fibres[0].c_str(), 1, 1, 0, true},
            {"splice 35 m behind a connector, 2.5 m points, fast", fibres[1].c_str(), 1, 1, 0, true},
        },
        std::nullopt);
}

// A connector, then two events 10 to 25 m apart at 20 and 50 ns and 1.3 and 2.5 m points: the third
// event's fall begins inside the receiver's fall from the second, and that fall's scatter was read
// over the fibre before the second, which held the connector's reflection and fall: the scatter
// stood far above the fibre's, the third's fall did not stand out of it, and the third went into
// the second's loss. Each event of its own, with its own loss within 0.05 dB.
std::vector<TRow> EventInTheFallBehindAConnectorAndASecondRows() {
    return CloseEventsRows(
        {
            {"connector, two splices, 20 ns, 2.5 m points",
             "att=0.312 level=-9.57 noise=-24.49 event=0.945815,0.519,-54.79 event=0.967835,0.397 "
             "event=0.985159,0.378 end=1.87587 seed=4019193",
             1, 1, 0},
            {"connector, splice, gain, 20 ns, 2.5 m points",
             "att=0.242 level=-6.18 noise=-26.76 event=0.729587,0.568,-54.9 event=0.753181,0.491 "
             "event=0.768544,-0.376 end=1.663704,-25.6 seed=5119078",
             1, 1, 0},
            {"connector, weak connector, splice, 50 ns, 1.3 m points, fast",
             "att=0.203 level=-8.76 noise=-26.12 event=0.441063,0.498,-52.31 event=0.46201,0.342,-50.4 "
             "event=0.482912,0.625 end=0.819114,-27.83 seed=4319178",
             0, 0, 1, true},
            {"connector, two splices 12 m apart, 20 ns, 1.3 m points",
             "att=0.285 level=-7.08 noise=-25.16 event=0.422268,0.495,-52.57 event=0.443018,0.797 "
             "event=0.455266,0.334 end=0.843843 peakwidth=1.31 seed=4519091",
             0, 0, 0},
            {"connector, weak connector, splice, 20 ns, 1.3 m points, fast",
             "att=0.288 level=-10.65 noise=-26.92 event=0.336389,0.747,-52.57 event=0.35496,0.479,-53.41 "
             "event=0.373859,0.562 end=0.740289 peakwidth=1.09 seed=5519151",
             0, 0, 0, true},
        },
        0.05);
}

// A splice between two weak connectors 30 to 90 m apart at 20 to 100 ns and 5 and 10 m points,
// three or more points of fibre on either side of it: the second connector's reflection stands
// on the front end of the first, and the section between them started where the trace came
// within a loss threshold of its low before the second, past the splice, which went into the
// first connector's loss. Each event with its own loss, within 0.05 dB.
std::vector<TRow> SpliceBeforeASecondReflectionOnTheFrontEndRows() {
    return CloseEventsRows(
        {
            {"20 ns, 5 m points, fast",
             "att=0.270 level=-7.96 noise=-35.92 event=2.740581,0.537,-49.43 event=2.773360,0.636 "
             "event=2.812556,0.497,-50.02 end=5.0145 seed=589897",
             2, 2, 0, true},
            {"50 ns, 5 m points",
             "att=0.295 level=-8.31 noise=-34.33 event=2.581016,0.547,-52.16 event=2.621023,0.510 "
             "event=2.653809,0.657,-48.73 end=4.9104 seed=875496",
             2, 2, 1},
            {"50 ns, 10 m points, fast",
             "att=0.218 level=-7.91 noise=-30.17 event=2.870136,0.770,-49.51 event=2.942863,0.665 "
             "event=2.995167,0.464,-48.85 end=5.3203 seed=179058",
             2, 3, 1, true},
            {"100 ns, 10 m points, fast",
             "att=0.303 level=-11.26 noise=-28.98 event=2.204239,0.720,-48.02 event=2.291533,0.526 "
             "event=2.366017,0.394,-46.15 end=4.1233 seed=34513",
             2, 3, 2, true},
        },
        0.05);
}

// Three events each 25 to 60 m behind the one before at 20 and 50 ns and 5 and 10 m points, three
// or four points of fibre between them: the means of the look close behind the first took the
// third's step as the largest and found fibre falling by the second's before it, or found the
// second with the third in the means past it, and turned either down; both went into the first
// event's loss. Each event with its own loss, within 0.05 dB.
std::vector<TRow> ThreeEventsAFewPointsApartRows() {
    return CloseEventsRows(
        {
            {"three splices, 20 ns, 10 m points",
             "att=0.277 level=-6.73 noise=-20.79 event=3.302625,0.465 event=3.352838,0.409 event=3.403581,0.672 "
             "end=7.04129 peakwidth=1.24 seed=3519097",
             2, 3, 0},
            {"three splices, 50 ns, 10 m points",
             "att=0.29 level=-12.73 noise=-34.1 event=3.339295,0.336 event=3.396986,0.656 event=3.454583,0.645 "
             "end=6.450024,-51.14 seed=3419127",
             2, 3, 1},
            {"a splice and two gains, 20 ns, 10 m points",
             "att=0.201 level=-8.36 noise=-26.14 event=2.972683,0.633 event=3.018605,-0.49 event=3.066226,-0.314 "
             "end=6.821815 seed=3219028",
             2, 3, 0},
            {"a splice, a gain and a splice, 20 ns, 5 m points",
             "att=0.271 level=-9.66 noise=-30.87 event=1.331624,0.591 event=1.358271,-0.494 event=1.387804,0.516 "
             "end=2.940086 seed=3519036",
             1, 2, 0},
        },
        0.05);
}

// Three splices each 44 to 115 m behind the one before at 20 and 50 ns and 10 and 20 m points,
// two or three points of fibre between them: the look close behind the first took the third's
// step in its means after the second and found the second a point late, on fibre that fell by
// the second's own step before it (less than the search's mark), and turned it down; the trace
// one point before leaving the fibre was read a point's fall of fibre too high. Both steps went
// into the first event's loss. Each event with its own loss, within 0.05 dB.
std::vector<TRow> ThreeSplicesTwoPointsApartRows() {
    return CloseEventsRows(
        {
            {"three splices 60 and 44 m apart, 50 ns, 10 m points",
             "att=0.233 level=-15.95 noise=-36.41 event=2.4504,0.533 event=2.510566,0.767 event=2.554849,0.547 "
             "end=6.0 seed=9056",
             2, 3, 1, false},
            {"three splices 52 and 49 m apart, 20 ns, 10 m points, fast",
             "att=0.281 level=-13.98 noise=-32.13 event=1.964052,0.619 event=2.015927,0.676 event=2.06506,0.43 "
             "end=6.0 seed=9076",
             2, 3, 0, true},
            {"three splices 115 and 92 m apart, 50 ns, 20 m points",
             "att=0.301 level=-12.21 noise=-36.08 event=4.593596,0.686 event=4.708358,0.509 event=4.800693,0.692 "
             "end=12.0 seed=9079",
             3, 4, 1, false},
            {"three splices 44 and 45 m apart, 50 ns, 10 m points",
             "att=0.229 level=-9.09 noise=-29.99 event=2.727938,0.432 event=2.772083,0.388 event=2.816691,0.367 "
             "end=6.0 seed=9101",
             2, 3, 1, false},
        },
        0.05);
}

// A gain 22 to 40 m behind a splice at 50 ns and 5 m points, averaged: the receiver smooths the
// splice's fall over five points and the gain's rise begins where that fall ends, before the
// trace has settled; the section behind the splice started on the rise, and the gain went into
// the splice's loss. Each event of its own.
std::vector<TRow> GainAtTheEndOfASplicesFallRows() {
    std::vector<std::string> fibres;
    for (const char* gain : {"1.5470", "1.550182", "1.5600", "1.5650"})
        fibres.push_back(std::string("att=0.353 level=-9.2 noise=-30.33 event=1.524805,0.63 event=") + gain +
                         ",-0.348 end=3.138391 seed=12168");
    return CloseEventsRows(
        {
            {"gain 22 m behind a splice, 5 m points", fibres[0].c_str(), 1, 2, 1},
            {"gain 25 m behind a splice, 5 m points", fibres[1].c_str(), 1, 2, 1},
            {"gain 35 m behind a splice, 5 m points", fibres[2].c_str(), 1, 2, 1},
            {"gain 40 m behind a splice, 5 m points", fibres[3].c_str(), 1, 2, 1},
            {"gain 25 m behind a splice, 5 m points, fast", fibres[1].c_str(), 1, 2, 1, true},
        },
        std::nullopt);
}

// A gain a few points of fibre behind a splice: 37 m behind at 5 m points and 100 ns, 242 m
// behind at 20 m points and 1 us. Found on its rise, the fibre before it ended on rising points
// that took half the splice's loss, and the gain then merged into the splice. Each event with its
// own loss, within 0.05 dB.
std::vector<TRow> GainBehindASpliceRows() {
    return CloseEventsRows(
        {
            {"gain 37 m behind a splice, 5 m points, fast",
             "att=0.28 level=-12.4 noise=-32.75 event=1.530437,0.682 event=1.567625,-0.492 end=3.097186,-37.6 "
             "peakwidth=1.21 seed=12028",
             1, 2, 2, true},
            {"gain 37 m behind a splice, 2.5 m points",
             "att=0.28 level=-12.4 noise=-32.75 event=1.530437,0.682 event=1.567437,-0.492 end=3.097186,-37.6 "
             "peakwidth=1.21 seed=501",
             1, 1, 2, false},
            {"gain 242 m behind a splice, 20 m points",
             "att=0.217 level=-19.03 noise=-27.12 event=7.384982,0.727 event=7.626752,-0.442 end=14.123211 "
             "peakwidth=1.48 seed=12008",
             3, 4, 4, false},
            {"gain 242 m behind a splice, 20 m points, another noise",
             "att=0.217 level=-19.03 noise=-27.12 event=7.384982,0.727 event=7.626982,-0.442 end=14.123211 "
             "peakwidth=1.48 seed=601",
             3, 4, 4, false},
        },
        0.05);
}

// An event 35 to 80 m behind a connector at the top of the scale, at 20 and 50 ns and 2.5 and 5 m
// points, fast and averaged: the section behind the connector begins on the last point of the
// receiver's fall from the top, and a line over its few points leant with that point (the
// connector stored 0.365 dB for 0.494, 0.167 for 0.329; the event behind it, whose line before
// took that point too, 0.494 for 0.547). Each event with its own loss, within 0.05 dB.
std::vector<TRow> EventBehindTheFallFromTheTopRows() {
    return CloseEventsRows(
        {
            {"weak connector 64 m behind a connector at the top, 5 m points",
             "att=0.294 level=-18.88 noise=-39.2 event=1.627369,0.494,-22.53 event=1.690931,0.554,-51.76 "
             "end=3.406995 seed=317088",
             1, 2, 0},
            {"strong connector 60 m behind a connector at the top, 5 m points, fast",
             "att=0.338 level=-15.44 noise=-39.04 event=0.7074,0.329,-20 event=0.7674,0.582,-23.7 end=1.615 seed=9032",
             1, 2, 0, true},
            {"weak connector 35 m behind a connector at the top of -30 dB, 2.5 m points",
             "att=0.304 level=-14.93 noise=-38.51 event=1.4841,0.333,-30 event=1.5191,0.409,-48.5 end=3.168 seed=9109",
             1, 1, 0},
            {"strong connector 35 m behind a connector at the top, 2.5 m points",
             "att=0.283 level=-13.73 noise=-32.58 event=1.2724,0.424,-20 event=1.3074,0.469,-22.4 end=2.745 "
             "seed=9025",
             1, 1, 0},
            {"weak connector 35 m behind a connector at the top, 2.5 m points",
             "att=0.269 level=-15.59 noise=-33.91 event=1.5388,0.416,-25 event=1.5738,0.494,-52.6 end=3.278 "
             "seed=9061",
             1, 1, 0},
            {"weak connector 60 m behind a connector at the top, 5 m points, fast",
             "att=0.32 level=-12.23 noise=-33.4 event=1.0817,0.773,-20 event=1.1417,0.351,-54.0 end=2.363 seed=9020", 1,
             2, 0, true},
            {"weak connector 60 m behind a connector at the top, 50 ns",
             "att=0.343 level=-19.01 noise=-44.72 event=0.8489,0.478,-25 event=0.9089,0.547,-51.5 end=1.898 "
             "seed=9069",
             1, 2, 1},
            {"strong connector 80 m behind a connector at the top, 50 ns, fast",
             "att=0.323 level=-16.75 noise=-41.81 event=1.1531,0.381,-25 event=1.2331,0.573,-29.1 end=2.506 "
             "seed=9084",
             1, 2, 1, true},
        },
        0.05);
}

// An event 225 to 300 m behind a weak connector at 1 us and 20 m points, fast and averaged: the
// section between them is the receiver's fall all through and is read flat at its last point but
// one, a dozen points behind the connector; the fibre falls by 0.06 to 0.08 dB over those points,
// and that fall went into the connector's loss (0.502 dB for 0.423). Each event with its own loss,
// within 0.05 dB.
std::vector<TRow> FlatReadBehindAConnectorAtALongPulseRows() {
    return CloseEventsRows(
        {
            {"splice 241 m behind a connector, 1 us",
             "att=0.327 level=-15.01 noise=-30.33 event=6.784824,0.423,-53.82 event=7.02546,0.355 end=12.61802 "
             "peakwidth=1.08 seed=612157",
             3, 4, 4},
            {"splice 245 m behind a connector, 1 us, fast",
             "att=0.24 level=-15.19 noise=-42.12 event=5.0028,0.354,-51.5 event=5.2478,0.546 end=10.006 seed=8028", 3,
             4, 4, true},
            {"weak connector 245 m behind a connector, 1 us",
             "att=0.24 level=-10.9 noise=-34.36 event=5.0437,0.689,-52.6 event=5.2887,0.512,-50.9 end=10.087 seed=8035",
             3, 4, 4},
            {"splice 225 m behind a connector, 1 us",
             "att=0.3 level=-13.26 noise=-36.99 event=7.2205,0.498,-55.2 event=7.4455,0.313 end=14.441 seed=8049", 3, 4,
             4},
            {"gain 245 m behind a connector, 1 us",
             "att=0.3 level=-11.12 noise=-38.61 event=6.836,0.416,-52.6 event=7.081,-0.375 end=13.672 seed=8067", 3, 4,
             4},
            {"gain 270 m behind a connector, 1 us, fast",
             "att=0.3 level=-10.24 noise=-34.2 event=5.3107,0.707,-52.6 event=5.5807,-0.373 end=10.621 seed=8070", 3, 4,
             4, true},
        },
        0.05);
}

// A splice or weak loss 210 to 330 m behind a connector, at 0.5 and 1 us and 20 m points, on fibre
// of 0.31 to 0.36 dB/km: the fibre falls faster than the usual 0.2 dB/km over the means the look
// close behind the connector weighs the step with, and the splice was turned down as a tail and
// went into the connector's loss.
std::vector<TRow> SpliceBehindAConnectorOnSteepFibreRows() {
    return CloseEventsRows(
        {
            {"splice 212 m behind a connector, 0.355 dB/km",
             "att=0.355 level=-15.01 noise=-30.33 event=6.784824,0.473,-53.82 event=6.99724,0.395 end=12.61802 "
             "peakwidth=1.08 seed=600862",
             3, 4, 4},
            {"splice 256 m behind a connector, 0.346 dB/km",
             "att=0.346 level=-15.01 noise=-30.33 event=6.784824,0.368,-53.82 event=7.04034,0.32 end=12.61802 "
             "peakwidth=1.08 seed=372732",
             3, 4, 4},
            {"splice 248 m behind a connector, 0.331 dB/km",
             "att=0.331 level=-15.01 noise=-30.33 event=6.784824,0.477,-53.82 event=7.03252,0.311 end=12.61802 "
             "peakwidth=1.08 seed=905262",
             3, 4, 4},
            {"splice 223 m behind a connector, 0.337 dB/km",
             "att=0.337 level=-15.01 noise=-30.33 event=6.784824,0.403,-53.82 event=7.00821,0.379 end=12.61802 "
             "peakwidth=1.08 seed=497400",
             3, 4, 4},
            {"splice 324 m behind a connector, 0.313 dB/km, 0.5 us",
             "att=0.313 level=-15.01 noise=-30.33 event=6.784824,0.443,-53.82 event=7.10899,0.317 end=12.61802 "
             "peakwidth=1.08 seed=180719",
             3, 4, 3},
            {"splice 259 m behind a connector, 0.317 dB/km",
             "att=0.317 level=-15.01 noise=-30.33 event=6.784824,0.42,-53.82 event=7.04341,0.316 end=12.61802 "
             "peakwidth=1.08 seed=925718",
             3, 4, 4},
        },
        0.05);
}

// Gainers: splices that show a gain of 0.3 and 0.5 dB (a fibre of higher backscatter after
// them), stored with their negative losses and without a reflection; one of 0.2 dB, at the loss
// threshold, may be stored or not. A clean gain of 0.5 dB at 1 us, and gains of 0.3 dB 150 and
// 200 m behind connectors at 50 ns: gains, not reflections.
std::vector<TRow> GainerRows() {
    TRow row = Row("gainers of 0.2, 0.3 and 0.5 dB",
                   FibreWith({{4, -0.2, kNone, kNone}, {9, -0.3, kNone, kNone}, {14, -0.5, kNone, kNone}}));
    row.Choice.Range = 4;
    row.Either = {4};
    std::vector<TRow> rows = {row};
    rows.push_back(
        At(Row("gainer of 0.5 dB at 1 us", FibreOfKeys("level=-26 att=0.2 event=8,-0.5 end=26,-20")), 4, 2, 4));
    for (double behind : {0.15, 0.2}) {
        TRow gains = At(Row("gainers of 0.3 dB " + std::to_string(int(behind * 1000)) + " m behind connectors, 50 ns",
                            FibreWith({{5, 0.5, -45, kNone},
                                       {5 + behind, -0.3, kNone, kNone},
                                       {10, 0.5, -50, kNone},
                                       {10 + behind, -0.3, kNone, kNone}})),
                        4, 2, 1);
        gains.SlopeDbKm = 0.05;
        rows.push_back(gains);
    }
    return rows;
}

// Splices with a weak reflection, of -62 and -58 dB (either side of the reflectance threshold),
// every 4 km of a quiet 26 km fibre at 5 m points with pulses of 1 and 3 us: each stored with its
// loss. The fibre is dim enough that the long pulses keep the receiver below the top of its scale
// (at sorsynth's default level, 3 us holds it there for the first 11 km, where no event shows).
std::vector<TRow> LongPulseSpliceRows() {
    std::vector<TRow> rows;
    for (const auto& [pulse, reflectance] : {std::pair{4, -62}, {5, -62}, {5, -58}}) {
        std::string keys = "level=-26 att=0.2";
        for (int km = 4; km <= 20; km += 4)
            keys += " event=" + std::to_string(km) + ",0.3," + std::to_string(reflectance);
        keys += " end=26,-20";
        TRow row = At(
            Row("splices with reflections of " + std::to_string(reflectance) + " dB, pulse " + std::to_string(pulse),
                FibreOfKeys(keys.c_str())),
            4, 2, pulse);
        // The points place a weak reflection that a loss follows inside a long pulse by its
        // fall: only the stored events are held against these.
        row.Unfitted = {4, 8, 12, 16, 20};
        rows.push_back(row);
    }
    return rows;
}

// Splices at the loss threshold (0.2 dB): one of 0.1 dB is not stored, one of 0.2 dB may be, one
// of 0.3 dB is, with its loss.
std::vector<TRow> ThresholdRows() {
    TRow row = Row("splices of 0.1, 0.2 and 0.3 dB",
                   FibreWith({{4, 0.1, kNone, kNone}, {8, 0.2, kNone, kNone}, {12, 0.3, kNone, kNone}}));
    row.Choice.Range = 4;
    row.Choice.Averages = 6;
    row.Below = {4};
    row.Either = {8};
    return {row};
}

// A connector of -45 dB whose top comes within 0.2 dB of the top of the scale at 100 ns and 5 m
// points, in a fast run: stored as a bound, which lies not above the fibre's reflectance (the
// correction for what the sampling misses lifted it 0.8 dB above).
TRow TopWithinTheScaleMarginFast() {
    TRow row = At(Row("connector of -45 dB within 0.2 dB of the top, 100 ns at 5 m points, fast",
                      FibreOfKeys("att=0.2 level=-13 event=3,0.5,-45 end=7,-14")),
                  2, 2, 2);
    row.Fast = true;
    return row;
}

// Tops the stored points cannot show as they were: reflections at the top of the scale with
// pulses of 50 ns at 5 m points, whose filtered samples no longer hold the top, and a pulse of
// half a point (100 ns at 20 m), whose top lies between the points; and a top within the scale's
// margin. Each is stored as a bound.
std::vector<TRow> HiddenTopRows() {
    return {
        At(Row("connectors of -20 .. -14 dB, 50 ns at 5 m points",
               FibreOfKeys("att=0.2 event=5,0.5,-20 event=10,0.5,-17 event=15,0.5,-14 end=22,-14")),
           4, 2, 1),
        At(Row("end of -14 dB, 100 ns at 20 m points",
               FibreOfKeys("att=0.35 event=1.8,0.3 event=3.6,0.5,-45 end=6,-14")),
           2, 4, 2),
        TopWithinTheScaleMarginFast(),
    };
}

// Reflections whose pulse is shorter than two points, below the top of the scale: 20 ns at 2.5 to
// 20 m points, 50 ns at 10 and 20 m, 100 and 300 ns at 20 m (10 km). The top lies between the
// points, whose light together holds it: each is stored with the fibre's reflectance, as a
// value (a top at the scale's top, a bound). And connectors of -58 and -60 dB at 20 ns and 1.3
// and 2.5 m points (20 km), with the reflectance threshold the program ships (-60 dB): the one
// of -58 dB is stored reflective.
std::vector<TRow> TopBetweenPointsRows() {
    const TSynthDescription connectors = FibreOfKeys(
        "level=-16 att=0.35 event=1.5,0.3,-55 event=3,0.3,-45 event=4.5,0.3,-40 end=6,-30");
    struct {
        int cycle, pulse;
    } choices[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {3, 1}, {4, 1}, {4, 2}, {4, 3}};
    std::vector<TRow> rows;
    for (const auto& c : choices)
        rows.push_back(At(Row("connectors of -55 .. -40 dB, pulse " + std::to_string(c.pulse) + " at resolution " +
                                  std::to_string(c.cycle),
                              connectors),
                          2, c.cycle, c.pulse));
    for (int cycle : {0, 1}) {
        TRow row = At(Row("connectors of -58 and -60 dB, 20 ns at resolution " + std::to_string(cycle),
                          FibreOfKeys("level=-16 att=0.35 event=2,0.3,-58 event=4,0.3,-60 end=9,-20")),
                      3, cycle, 0);
        row.Tolerance.ThresholdDb = 1.5;
        rows.push_back(row);
    }
    return rows;
}

// Fibre ends without a reflection where the pulse spans a point or less: 20, 50 and 100 ns at
// 10 m points, 50, 100 and 300 ns at 20 m points, averaged and fast. The points only fall at the
// end, and it is stored non-reflective (the light of the points around its last point of fibre
// was taken for a reflection of -60 to -52 dB).
std::vector<TRow> PlainEndRows() {
    struct {
        int range, cycle, pulse;
    } choices[] = {{2, 3, 0}, {2, 3, 1}, {2, 3, 2}, {3, 4, 1}, {3, 4, 2}, {3, 4, 3}};
    std::vector<TRow> rows;
    for (const auto& c : choices)
        for (bool fast : {false, true}) {
            TRow row = At(Row("end without a reflection at 6.3 km, pulse " + std::to_string(c.pulse) +
                                  " at resolution " + std::to_string(c.cycle) + (fast ? ", fast" : ""),
                              FibreOfKeys("level=-11 att=0.3 end=6.3")),
                          c.range, c.cycle, c.pulse);
            row.Fast = fast;
            rows.push_back(row);
        }
    return rows;
}

// A fibre ending in the noise window with little noise: the zero and the noise floor from the dark
// samples behind its end, at every short pulse and both lasers.
std::vector<TRow> DarkEndRows() {
    std::vector<TRow> rows;
    for (int laser : {0, 1})
        for (int pulse : {0, 1, 2}) {
            TRow row = At(Row("end at 19 km of 20, pulse " + std::to_string(pulse) + ", laser " + std::to_string(laser),
                              FibreOfKeys("att=0.2 event=5.7,0.3 event=11.4,0.5,-45 end=19")),
                          3, 2, pulse);
            row.Choice.Laser = laser;
            rows.push_back(row);
        }
    return rows;
}

// Fibres at the far edges of what a run shows. A pulse of 10 us (offered from the 120 km range
// on) on a 25 km fibre that takes the receiver to the top of its scale at the front and on the
// end's reflection, at every resolution of 120 km and at 240 km: a saturated start, the end a
// bound, nothing in the dark behind it. And a reflective end at 90 and 95 % of 240 km, whose
// backscatter arrives only 2 to 4 dB above the noise with a pulse of 1 us: the dark behind it
// makes it the fibre's end, not an event out of range.
std::vector<TRow> FarEdgeRows() {
    std::vector<TRow> rows;
    const TSynthDescription bright = FibreOfKeys("level=-16 att=0.2 end=25,-14");
    for (int cycle : {2, 3, 4, 5})
        rows.push_back(
            At(Row("10 us on a 25 km fibre at 120 km, resolution " + std::to_string(cycle), bright), 6, cycle, 6));
    rows.push_back(At(Row("10 us on a 25 km fibre at 240 km", bright), 8, -1, 6));
    for (double end : {216.0, 228.0}) {
        char keys[80];
        std::snprintf(keys, sizeof keys, "att=0.135 event=136.8,0.5 end=%g,-14", end);
        rows.push_back(At(Row("1 us, end at " + Km(end) + " of 240 near the noise", FibreOfKeys(keys)), 8, -1, 4));
    }
    // 10 us at 240 km on fibre of 0.135 dB/km, at each resolution offered there: the receiver is
    // held at the top of its scale for the first 40 km, and the points after it hardly scatter.
    // The connector was placed 630 m early at 20 m points.
    for (int cycle : {4, 5})
        rows.push_back(At(Row("10 us, connector at 136.8 km of 240, resolution " + std::to_string(cycle),
                              FibreOfKeys("att=0.135 event=136.8,0.5 end=228,-14")),
                          8, cycle, 6));
    // The same at 0.17 dB/km: the light reaches the noise window only a few codes above the dark,
    // and the first refreshes of the run (2047 sweeps each, the dialog's count per step at this
    // range) cannot yet tell the 11 km of darkness after the end from light that goes on. The run
    // gathers on and its last read decides: measured, with 2 and with 64 averaging steps. It was
    // refused at every averaging count (the fast run measured it). The light before the end lies
    // some 2 codes of the read above the dark, whose noise falls to half a code at best: the
    // points show 2 to 3 dB of darkness past the end, and the connector's fall, spread over the
    // pulse of 1 km, is placed and measured by the stored events only. Where the fibre goes on past the range, the run
    // shows its light to the end of the window to its last read: refused.
    for (const auto& [cycle, averages] : {std::pair{4, -1}, {5, -1}, {4, 6}}) {
        TRow end = At(Row("10 us, 0.17 dB/km, end at 228 km of 240, resolution " + std::to_string(cycle) +
                              (averages < 0 ? "" : ", 64 averages"),
                          FibreOfKeys("att=0.17 event=136.8,0.5 end=228,-14")),
                      8, cycle, 6);
        end.Choice.Averages = averages;
        end.Unfitted = {136.8};
        end.DarkDb = 1.5;
        rows.push_back(end);
    }
    for (int cycle : {4, 5}) {
        TRow on = At(Row("10 us, 0.17 dB/km going on past 240 km, resolution " + std::to_string(cycle),
                         FibreOfKeys("att=0.17 event=136.8,0.5 end=300,-14")),
                     8, cycle, 6);
        on.Refused = true;
        rows.push_back(on);
    }
    return rows;
}

class MeasureTable : public ::testing::Test {
protected:
    void Measure(const std::vector<TRow>& rows) {
        ASSERT_TRUE(k.loaded) << k.Library.LastError();
        ASSERT_TRUE(program.loaded) << TestBinDir() << "/automat.so";
        TPointDeviation points;
        TEventDeviation deviation;
        for (const TRow& row : rows) MeasureRow(k, program, row, &points, &deviation);
        // The figures of this kind of row.
        const char* kind = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::printf("[ points        ] %s: %s\n[ stored events ] %s: %s\n", kind, points.Text().c_str(), kind,
                    deviation.Text().c_str());
    }
    TKorvane k;
    TProgramEnd program;
};

TEST_F(MeasureTable, EveryRange) { Measure(RangeRows()); }
TEST_F(MeasureTable, EveryResolution) { Measure(ResolutionRows()); }
TEST_F(MeasureTable, EveryPulse) { Measure(PulseRows()); }
TEST_F(MeasureTable, EveryPulseFromAnInstrumentThatShiftsWholeSums) { Measure(WholeSumPulseRows()); }
TEST_F(MeasureTable, FastAndAveragedRunsLasersAndGainPasses) { Measure(RunRows()); }
TEST_F(MeasureTable, DoublePointDensity) { Measure(DensityRows()); }
TEST_F(MeasureTable, ReflectionsAndEndsAtTheTopOfTheScale) { Measure(ClippedRows()); }
TEST_F(MeasureTable, FibreEndInTheLastTenthOfTheRange) { Measure(EndInTheWindowRows()); }
TEST_F(MeasureTable, PulsesOfThreePointsOrFewer) { Measure(ShortPulseRows()); }
TEST_F(MeasureTable, WeakReflections) { Measure(WeakReflectionRows()); }
TEST_F(MeasureTable, ClosePairs) { Measure(ClosePairRows()); }
TEST_F(MeasureTable, AnEventAFewPointsBehindAConnector) { Measure(EventFewPointsBehindAConnectorRows()); }
TEST_F(MeasureTable, ASpliceInsideTheFallOfTheSpliceBefore) { Measure(SpliceInsideTheFallBeforeRows()); }
TEST_F(MeasureTable, ASpliceInsideTheReceiversFallFromAConnector) { Measure(SpliceInTheReceiversFallRows()); }
TEST_F(MeasureTable, ASpliceBeforeASecondReflectionOnTheFirstsFrontEnd) {
    Measure(SpliceBeforeASecondReflectionOnTheFrontEndRows());
}
TEST_F(MeasureTable, ThreeEventsAFewPointsApart) { Measure(ThreeEventsAFewPointsApartRows()); }
TEST_F(MeasureTable, AnEventInTheFallBehindAConnectorAndASecond) {
    Measure(EventInTheFallBehindAConnectorAndASecondRows());
}
TEST_F(MeasureTable, ThreeSplicesTwoPointsApart) { Measure(ThreeSplicesTwoPointsApartRows()); }
TEST_F(MeasureTable, AGainAtTheEndOfASplicesFall) { Measure(GainAtTheEndOfASplicesFallRows()); }
TEST_F(MeasureTable, AGainAFewPointsBehindASplice) { Measure(GainBehindASpliceRows()); }
TEST_F(MeasureTable, AnEventBehindTheReceiversFallFromATopBeyondTheScale) {
    Measure(EventBehindTheFallFromTheTopRows());
}
TEST_F(MeasureTable, AFlatReadBehindAConnectorAtALongPulseLeavesTheFibresFallOut) {
    Measure(FlatReadBehindAConnectorAtALongPulseRows());
}
TEST_F(MeasureTable, ASpliceBehindAConnectorOnFibreSteeperThanUsual) {
    Measure(SpliceBehindAConnectorOnSteepFibreRows());
}
TEST_F(MeasureTable, Gainers) { Measure(GainerRows()); }
TEST_F(MeasureTable, WeakReflectionSplicesAtLongPulses) { Measure(LongPulseSpliceRows()); }
TEST_F(MeasureTable, SplicesAtTheLossThreshold) { Measure(ThresholdRows()); }
TEST_F(MeasureTable, TopsThePointsDoNotShow) { Measure(HiddenTopRows()); }
TEST_F(MeasureTable, TopsBetweenThePoints) { Measure(TopBetweenPointsRows()); }
TEST_F(MeasureTable, EndsWithoutAReflectionAtPulsesOfAPointOrLess) { Measure(PlainEndRows()); }
TEST_F(MeasureTable, NoiseFloorBehindAnEndInTheWindow) { Measure(DarkEndRows()); }
TEST_F(MeasureTable, FarEdgesOfTheRun) { Measure(FarEdgeRows()); }

// Fast runs of the faint end at 228 km of 240 (10 us, 0.17 dB/km) are measured, as the averaged
// runs of the table are: a fast run is refused only where an averaged one is. (Each refresh holds
// some 420 sweeps; its points scatter too much to be held against the fibre like the table's.)
TEST_F(MeasureTable, FastRunsOfAFaintEndAreMeasuredAsTheAveragedOnes) {
    ASSERT_TRUE(k.loaded) << k.Library.LastError();
    for (int cycle : {4, 5}) {
        SCOPED_TRACE(cycle);
        TRelmoBench bench(2, kSimIdentityText, kSimModuleText, true);
        bench.measure->UseSetup(SimReflectometerSetup(2, true, FibreOfKeys("att=0.17 event=136.8,0.5 end=228,-14")));
        TModelChoice choice;
        choice.Range = 8;
        choice.Cycle = cycle;
        choice.Pulse = 6;
        const TModelRun run = RunModel(k, &bench.link, bench.info, choice, true, ScratchDir("measure_table"), 25);
        ASSERT_EQ(run.Why, "");
        EXPECT_EQ(run.Result, 0);
        EXPECT_GT(run.Trace->GetPointCount(), 100);
    }
}

// The fibre's end hidden under the noise: at 0.2 dB/km the backscatter of a 1 us pulse sinks
// into the noise near 160 km, long before the fibre ends at 228 km with a reflection of -14 dB.
// That reflection stands a few dB above the noise floor, and 9 dB above the dark behind it,
// whose points sit on a few codes of the receiver below the floor: the run stores the connector
// and the end at the reflection, reflective. It was stored non-reflective where the trace met
// the noise, 71 km before it, while the end threshold was counted from the noise floor. Seen
// again the same way in the window and in the file opened again.
TEST_F(MeasureTable, AnEndHiddenUnderTheNoise) {
    ASSERT_TRUE(k.loaded) << k.Library.LastError();
    ASSERT_TRUE(program.loaded) << TestBinDir() << "/automat.so";
    for (int cycle : {4, 5}) {
        SCOPED_TRACE(cycle);
        TRelmoBench bench(2, kSimIdentityText, kSimModuleText, true);
        bench.measure->UseSetup(SimReflectometerSetup(2, true, FibreOfKeys("att=0.2 event=136.8,0.5 end=228,-14")));
        const std::string dir = ScratchDir("measure_table");
        TModelChoice choice;
        choice.Range = 8;
        choice.Cycle = cycle;
        choice.Pulse = 4;
        const TModelRun run = RunModel(k, &bench.link, bench.info, choice, false, dir, 2);
        ASSERT_EQ(run.Why, "");
        ASSERT_EQ(run.Result, 0);
        const TProgramEnd::TResult stored = program.Finish(*run.Trace, dir);
        ASSERT_TRUE(stored.Written);
        const std::string text = EventsText(stored.Events);
        ASSERT_EQ(stored.Events.size(), 3u) << text;
        EXPECT_NEAR(stored.Events[1].Km, 136.8, 0.1) << text;
        EXPECT_NEAR(stored.Events[1].Loss, 0.5, 0.05) << text;
        const TStoredEvent& end = stored.Events[2];
        EXPECT_EQ(end.Code, "1E") << text;
        EXPECT_NEAR(end.Km, 228.0, 0.1) << text;
        // The reflectance is read against the backscatter the connector's section carries to
        // 228 km. That section is fitted down to where the trace meets the noise floor, through
        // points near the noise that the zero (the dark's level rounded to a whole code, up to
        // half a code above its mean) sets below the fibre's: its slope reads some 0.21 dB/km for 0.2,
        // and the reflectance up to 3 dB high.
        EXPECT_NEAR(end.Reflectance, -14.0, 3.0) << text;
        EXPECT_EQ(EventDifferences(stored.Events, stored.Again), "");
        EXPECT_EQ(EventDifferences(stored.Events, stored.InWindow), "") << "in the measurement window";
        EXPECT_EQ(EventDifferences(stored.Events, stored.Opened), "") << "opened again";
    }
}

// The noise floor stored behind the end hidden under the noise (0.2 dB/km, the end's reflection at
// 228 km of 240) is its dark points', at 1 us as at 3 us and at 20 and 40 m points: the dark
// behind the end is the same at both pulses. At 1 us the reflection's pulse of five points stood
// some 50 codes above a dark whose noise is under one code, and moved the means of the noise
// window's halves by less than a code: the window was taken for dark, the zero and the noise were
// read over it with the reflection, and the noise floor was stored 3 dB above the dark's.
TEST_F(MeasureTable, TheNoiseFloorBehindAHiddenEndIsTheDarks) {
    ASSERT_TRUE(k.loaded) << k.Library.LastError();
    ASSERT_TRUE(program.loaded) << TestBinDir() << "/automat.so";
    const TSynthDescription fibre = FibreOfKeys("att=0.2 event=136.8,0.5 end=228,-14");
    for (int cycle : {4, 5}) {
        double floors[2] = {0, 0};
        for (int pulse : {4, 5}) {
            SCOPED_TRACE("resolution " + std::to_string(cycle) + ", pulse " + std::to_string(pulse));
            TRelmoBench bench(2, kSimIdentityText, kSimModuleText, true);
            bench.measure->UseSetup(SimReflectometerSetup(2, true, fibre));
            const std::string dir = ScratchDir("measure_table");
            TModelChoice choice;
            choice.Range = 8;
            choice.Cycle = cycle;
            choice.Pulse = pulse;
            const TModelRun run = RunModel(k, &bench.link, bench.info, choice, false, dir, 2);
            ASSERT_EQ(run.Why, "");
            ASSERT_EQ(run.Result, 0);
            const TProgramEnd::TResult stored = program.Finish(*run.Trace, dir);
            ASSERT_TRUE(stored.Written);
            // Where the table takes the dark.
            const double pulseKm = bench.measure->PulseNs() * 0.299792458 / (2 * fibre.GroupIndex) / 1000;
            const double dark = DarkNoiseFloor(*stored.Saved, DarkFromKm(fibre.EndKm, pulseKm,
                                                                         run.Trace->FxdParams->GetSampleDistance(),
                                                                         ReceiverLag(bench, *run.Trace)));
            floors[pulse - 4] = stored.Saved->FxdParams->GetNF();
            EXPECT_NEAR(floors[pulse - 4], dark, 1.5) << "the stored noise floor";
        }
        EXPECT_NEAR(floors[0], floors[1], 0.5) << "1 us against 3 us at resolution " << cycle;
    }
}

// The longest entry of the model's pulse table that the set-up dialog offers at each range.
const int kLongestPulse[] = {2, 3, 4, 4, 5, 5, 6, 6, 6};
// The model's pulses (ns), in the order of its pulse table.
const double kPulsesNs[] = {20, 50, 100, 300, 1000, 3000, 10000};

// A noisy fibre for range entry r and pulse entry p: 0.2 dB/km, a splice at a quarter of the
// range, its level -8 dB with the pulse, its end at `endShare` of the range (none: it goes on past
// the range); the noise of a sweep 10.5 dB under the level at the start of the range's last tenth,
// so that a fast run's refresh of some thousand sweeps has its noise floor 18 dB under it.
TSynthDescription NoisyFibre(int r, int p, double endShare) {
    const double km = kRanges[r], level = -8;
    const double sweepNoise = level - 0.2 * 0.9 * km - 18 + 2.5 * std::log10(1000.0);
    char keys[160];
    int n = std::snprintf(keys, sizeof keys, "att=0.2 level=%.2f noise=%.2f event=%g,0.3",
                          level - 5 * std::log10(kPulsesNs[p] / 100), sweepNoise, 0.25 * km);
    if (endShare > 0) std::snprintf(keys + n, sizeof keys - size_t(n), " end=%g", endShare * km);
    return FibreOfKeys(keys);
}

// Fast runs of noisy fibres that end well inside the range (at 65 % of it) are measured for a
// minute of refreshes (60), at every range and every resolution the dialog offers there (the
// pulses offered in turn), and at every refresh time; so are averaged runs of the same fibres. A
// fast run judges every refresh on its own: a window that holds only a few dozen samples (at 10 km
// of 10 m points, its noise measured over 32 of them) or whose samples sit in two groups a step
// apart (the interleaved reads of 40 km at 1.3 m points and of 120 km at 5 m points) now and then
// seemed lit to its end, and the run was refused with code 33 at its 12th or 58th refresh, the
// averaged run at 120 km at its last read. The same fibres going on past the range are still
// refused, fast and averaged, at every range up to 120 km and a resolution of each (beyond, their
// light in the range's last tenth lies within a few codes of the dark).
TEST_F(MeasureTable, NoisyFibresEndingInsideTheRangeAreMeasuredAndThoseGoingOnAreRefused) {
    ASSERT_TRUE(k.loaded) << k.Library.LastError();
    struct TRun {
        int Range, Cycle, Pulse, Refresh = -1;
        bool Fast, GoesOn;
    };
    std::vector<TRun> runs;
    int turn = 0;
    for (int r = 0; r < int(std::size(kRanges)); ++r)
        for (int c = 0; c <= 5; ++c) {
            const int p = turn++ % (kLongestPulse[r] + 1);
            for (bool fast : {true, false}) runs.push_back({r, c, p, -1, fast, false});
        }
    for (int f = 0; f < 4; ++f) runs.push_back({2, 3, 2, f, true, false});
    for (const auto& [r, c] : {std::pair{0, 2}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {5, 2}, {6, 4}})
        for (bool fast : {true, false}) runs.push_back({r, c, 2, -1, fast, true});
    int measured = 0;
    for (const TRun& x : runs) {
        char name[120];
        std::snprintf(name, sizeof name, "%s, %s run at range %d, resolution %d, pulse %d, refresh %d",
                      x.GoesOn ? "going on" : "ending at 65 %", x.Fast ? "fast" : "averaged", x.Range, x.Cycle, x.Pulse,
                      x.Refresh);
        SCOPED_TRACE(name);
        TRelmoBench bench(2, kSimIdentityText, kSimModuleText, true);
        bench.measure->UseSetup(SimReflectometerSetup(2, true, NoisyFibre(x.Range, x.Pulse, x.GoesOn ? 0 : 0.65)));
        TModelChoice choice;
        choice.Range = x.Range;
        choice.Cycle = x.Cycle;
        choice.Pulse = x.Pulse;
        choice.Refresh = x.Refresh;
        const TModelRun run = RunModel(k, &bench.link, bench.info, choice, x.Fast, ScratchDir("measure_table"), 60);
        if (!run.Why.empty() && !x.GoesOn && x.Refresh < 0) continue; // a resolution not offered at the range
        ASSERT_EQ(run.Why, "");
        if (x.GoesOn) {
            EXPECT_EQ(run.Result, 33);
            continue;
        }
        ++measured;
        EXPECT_EQ(run.Result, 0);
        EXPECT_GT(run.Results, x.Fast ? 60 : 0);
        EXPECT_GT(run.Trace->GetPointCount(), 100);
    }
    EXPECT_EQ(measured, 2 * 37 + 4) << "the range and resolution pairs the dialog offers, and the refresh times";
}
