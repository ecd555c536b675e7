// The measured trace against the fibre the simulator was given, across the choices the set-up
// dialog offers for the simulated model: every range (shorter and longer than the fibre), every
// resolution, every pulse, averaged and fast runs, both lasers, gain passes and the interleaved
// reads of double point density. Each trace is read back from its file and held against the
// fibre by its data points: section slopes within 0.01 dB/km, events within a point with their
// losses within 0.05 dB and reflectances within 1 dB, the end within a point with darkness past
// it. A range shorter than the fibre has no dark noise window: the run is refused and no trace
// with an end is made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korvane/ModelRuns.h"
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
    TSynthDescription Fibre;
    TModelChoice Choice;
    bool Fast = false;
    bool Refused = false; // the fibre goes on past the range
};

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

// Measures one row over the in-process link and holds the trace against its fibre.
void MeasureRow(TKorvane& k, const TRow& row) {
    SCOPED_TRACE(row.Name);
    TRelmoBench bench(2, kSimIdentityText, kSimModuleText, true);
    bench.measure->Setup = SimReflectometerSetup(2, true, row.Fibre);
    const TModelRun run = RunModel(k, &bench.link, bench.info, row.Choice, row.Fast, ScratchDir("measure_table"));
    ASSERT_EQ(run.Why, "");
    if (row.Refused) {
        EXPECT_EQ(run.Result, 33);
        EXPECT_EQ(run.Trace->GetPointCount(), 0) << "no trace of a fibre that goes on past the range";
        return;
    }
    ASSERT_EQ(run.Result, 0);
    ASSERT_GT(run.Trace->GetPointCount(), 100);
    EXPECT_EQ(!bench.measure->Banks.empty(), PlaceTolerance(run.Set) > 1)
        << "the memory banks of the interleaved phases";
    const TFibreMatch m = MatchFibre(*run.Trace, row.Fibre, bench.measure->PulseNs());
    EXPECT_EQ(m.Failures(0.01, 0.05, ReflectanceTolerance(run.Set), PlaceTolerance(run.Set)), "") << m.Text();
    EXPECT_EQ(m.Events.size(), row.Fibre.Events.size()) << m.Text();
    EXPECT_FALSE(std::isnan(m.EndKm)) << m.Text();
}

std::string Km(double km) { return std::to_string(int(km)) + " km"; }

// Every range on the 20 km test fibre: those up to the fibre's length refused, the longer ones
// measured, each with the resolution and pulse the dialog picks for it; and the short ranges on
// fibres that end inside them.
std::vector<TRow> RangeRows() {
    std::vector<TRow> rows;
    for (int r = 0; r < int(std::size(kRanges)); ++r) {
        TRow row{"range " + Km(kRanges[r]) + ", 20 km fibre", SimTestFibre(), {}};
        row.Choice.Range = r;
        row.Refused = kRanges[r] <= 20;
        rows.push_back(row);
    }
    for (int r = 0; r < 4; ++r) {
        TRow row{"range " + Km(kRanges[r]) + ", fibre of 70 %", FibreFor(kRanges[r]), {}};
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
        TRow row{"resolution " + std::to_string(c) + " at " + Km(km), km > 20 ? SimTestFibre() : FibreFor(km), {}};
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
        TRow row{"pulse " + std::to_string(p) + " at 120 km", DimFibre(), {}};
        row.Choice.Range = 6;
        row.Choice.Pulse = p;
        // The most averages: a loss spread over a long pulse is placed within a point only
        // well above the noise.
        row.Choice.Averages = 6;
        rows.push_back(row);
    }
    return rows;
}

// Fast runs at every refresh time, the fewest and the most averages, both lasers, gain passes.
std::vector<TRow> RunRows() {
    std::vector<TRow> rows;
    for (int f = 0; f < 4; ++f) {
        TRow row{"fast, refresh " + std::to_string(f), SimTestFibre(), {}};
        row.Choice.Refresh = f;
        row.Fast = true;
        rows.push_back(row);
    }
    for (int a : {0, 6}) {
        TRow row{"averages " + std::to_string(a), SimTestFibre(), {}};
        row.Choice.Averages = a;
        rows.push_back(row);
    }
    for (int l : {0, 1}) {
        TRow row{"laser " + std::to_string(l), SimTestFibre(), {}};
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
        TRow row{p.Name, p.Fibre, {}};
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
    TRow phases{"two phases at 240 km", SimTestFibre(), {}};
    phases.Choice.Range = 8;
    phases.Choice.Cycle = 5;
    phases.Choice.Flags = {{"hPoints", 1}};
    std::vector<TRow> rows = {phases};
    const int ranges[] = {3, 4, 6};
    for (int c = 0; c < 3; ++c) {
        const double km = kRanges[ranges[c]];
        TRow row{"interleaved phases of resolution " + std::to_string(c) + " at " + Km(km),
                 km > 20 ? SimTestFibre() : FibreFor(km),
                 {}};
        row.Choice.Range = ranges[c];
        row.Choice.Cycle = c;
        rows.push_back(row);
    }
    return rows;
}

class MeasureTable : public ::testing::Test {
protected:
    void Measure(const std::vector<TRow>& rows) {
        ASSERT_TRUE(k.loaded) << k.Library.LastError();
        for (const TRow& row : rows) MeasureRow(k, row);
    }
    TKorvane k;
};

TEST_F(MeasureTable, EveryRange) { Measure(RangeRows()); }
TEST_F(MeasureTable, EveryResolution) { Measure(ResolutionRows()); }
TEST_F(MeasureTable, EveryPulse) { Measure(PulseRows()); }
TEST_F(MeasureTable, FastAndAveragedRunsLasersAndGainPasses) { Measure(RunRows()); }
TEST_F(MeasureTable, DoublePointDensity) { Measure(DensityRows()); }
