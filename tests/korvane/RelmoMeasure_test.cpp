// The measurement state machine over the simulated instrument (no accumulation time): the
// refresh schedule of averaged runs, finish and cancel requests, the restart of fast runs, views
// without points, refused parameter files, and the sensors by state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/abi/RangeView.h"
#include "host/abi/UnitOTDR.h"
#include "korvane/RelmoBench.h"
#include "model/SorData.h"
#include "model/SorDataPts.h"
#include "support/TestData.h"
#include "synth/SynthTrace.h"

namespace {

// An attached device whose parameter file is set.
struct TMeasBench {
    explicit TMeasBench(const TParametersMF& set, const std::string& name, bool writeFile = true)
        : bench(1, kSimIdentityText, kSimModuleText, true) {
        path = ScratchDir("relmo_measure") + "/" + name + ".ini";
        if (writeFile) {
            EXPECT_EQ(set.Save(path.c_str()), 0);
        }
        std::snprintf(bench.info.MeasFile, sizeof bench.info.MeasFile, "%s", path.c_str());
        EXPECT_EQ(bench.Attach(), 0);
    }
    // One step as the program's loop makes it: the view asks for the whole range again.
    int Step(int* state) {
        view.Kind = 2;
        const int r = bench.device.MeasStep(&sor, &view, state);
        if (*state == msResult && view.Kind != -1) transfers.push_back(bench.device.Run.Accumulated);
        return r;
    }
    TRelmoBench bench;
    std::string path;
    TSorData sor;
    TRangeView view;
    std::vector<int> transfers; // Accumulated at every step that transferred points
};

TParametersMF Set(uint16_t scaleAvr, uint16_t avr) {
    TRelmoBench b;
    TParametersMF s = b.Set(250000, scaleAvr, avr);
    s.Modes.crcMode = 1;
    s.GI = 1.4682; // the simulated fibre's
    s.BC = -81.0;
    return s;
}

} // namespace

TEST(RelmoMeasure, AveragedRunTransfersAtTheRefreshCounts) {
    TMeasBench m(Set(60, 10), "averaged");
    ASSERT_EQ(m.bench.device.InitMeasure(&m.sor, 1), 0);
    int state = msStart;
    for (int i = 0; i < 100 && state != msDone; ++i) ASSERT_EQ(m.Step(&state), 0) << i;
    EXPECT_EQ(state, msDone);
    EXPECT_EQ(m.transfers, (std::vector<int>{60, 120, 180, 240, 360, 480, 600}));
    EXPECT_EQ(m.sor.FxdParams->NAV, 600);
    EXPECT_GT(m.sor.DataPts->TNDP, 100);
    EXPECT_EQ(m.sor.Progress.Mode, 0u);
    EXPECT_EQ(m.bench.device.Service(11, nullptr, nullptr), 0); // no checksum failed
}

TEST(RelmoMeasure, RequestsOfTheProgram) {
    struct Row {
        const char* name;
        int afterState; // the request is written when the step left this state
        int request;
        int extraTransfers;
    } rows[] = {
        {"cancel while waiting", msWait, msCancel, 0},
        {"cancel before the download", msAcquire, msCancel, 0},
        {"finish after a result", msResult, msFinish, 1},
    };
    for (const Row& r : rows) {
        TMeasBench m(Set(60, 50), std::string("request") + std::to_string(r.afterState));
        ASSERT_EQ(m.bench.device.InitMeasure(&m.sor, 1), 0);
        int state = msStart;
        // Into the second accumulation, then the request.
        int seen = 0;
        while (seen < 2) {
            ASSERT_EQ(m.Step(&state), 0);
            if (state == msResult) ++seen;
        }
        while (state != r.afterState) ASSERT_EQ(m.Step(&state), 0);
        const size_t before = m.transfers.size();
        const int downloads = m.bench.measure->Downloads;
        state = r.request;
        int steps = 0;
        while (state != msDone && steps < 10) {
            ASSERT_EQ(m.Step(&state), 0) << r.name;
            ++steps;
        }
        EXPECT_EQ(state, msDone) << r.name;
        EXPECT_EQ(m.transfers.size() - before, size_t(r.extraTransfers)) << r.name;
        if (r.extraTransfers == 0) {
            EXPECT_EQ(m.bench.measure->Downloads, downloads) << r.name;
        }
    }
}

TEST(RelmoMeasure, FastRunRestartsAndEndsOnlyOnRequest) {
    TParametersMF set = Set(60, 1);
    set.FastMS = 20;
    TMeasBench m(set, "fast");
    ASSERT_EQ(m.bench.device.InitMeasure(&m.sor, 0), 0);
    EXPECT_EQ(m.sor.Progress.Mode, 2u);
    int state = msStart;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(m.Step(&state), 0);
        ASSERT_NE(state, msDone);
    }
    EXPECT_GT(m.bench.measure->Setups, 3); // a new range set-up for every count
    // MeasFull ends a fast run after its first count.
    TMeasBench full(set, "fastfull");
    EXPECT_EQ(full.bench.device.MeasFull(&full.sor, 0), 0);
    EXPECT_EQ(full.bench.device.Run.StepState, msDone);
    EXPECT_GT(full.sor.DataPts->TNDP, 0);
}

TEST(RelmoMeasure, ViewWithoutPointsTransfersNone) {
    TMeasBench m(Set(60, 10), "nopoints");
    ASSERT_EQ(m.bench.device.InitMeasure(&m.sor, 1), 0);
    TRangeView view;
    view.Kind = 3;
    view.Points = 0;
    int state = msStart;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(m.bench.device.MeasStep(&m.sor, &view, &state), 0);
    EXPECT_EQ(state, msResult);
    EXPECT_EQ(m.sor.DataPts->TNDP, 0);
    EXPECT_EQ(m.sor.FxdParams->NAV, 60);
}

TEST(RelmoMeasure, RefusedParameterFiles) {
    {
        TParametersMF other = Set(60, 1);
        other.Unit = "MMD/0.85/1.31";
        TMeasBench m(other, "othermodule");
        const size_t sent = m.bench.instrument.Log().size();
        EXPECT_EQ(m.bench.device.MeasFull(&m.sor, 1), 11);
        EXPECT_EQ(m.bench.instrument.Log().size(), sent);
        // The file corrected: the next start takes it, without attaching again.
        ASSERT_EQ(Set(60, 1).Save(m.path.c_str()), 0);
        EXPECT_EQ(m.bench.device.MeasFull(&m.sor, 1), 0);
        EXPECT_EQ(m.sor.FxdParams->NAV, 60);
    }
    {
        TMeasBench m(Set(60, 1), "missing", false);
        EXPECT_EQ(m.bench.device.InitMeasure(&m.sor, 1), 11);
    }
    {
        TParametersMF bad = Set(60, 1);
        bad.Takt = 0;
        TMeasBench m(bad, "badset");
        const size_t sent = m.bench.instrument.Log().size();
        EXPECT_EQ(m.bench.device.InitMeasure(&m.sor, 1), 11);
        EXPECT_EQ(m.bench.instrument.Log().size(), sent);
    }
}

TEST(RelmoMeasure, SensorsAnswerOnlyWhenIdle) {
    TMeasBench m(Set(60, 1), "sensors");
    m.bench.device.Unit->kVcc = 2.0;
    int v = 0;
    EXPECT_EQ(m.bench.device.Service(20, &v, nullptr), 1); // before the first measurement
    ASSERT_EQ(m.bench.device.InitMeasure(&m.sor, 1), 0);
    EXPECT_EQ(m.bench.device.Service(20, &v, nullptr), 1); // averaged, not started
    int state = msStart;
    while (state != msDone) ASSERT_EQ(m.Step(&state), 0);
    EXPECT_EQ(m.bench.device.Service(20, &v, nullptr), 0); // after the run
    ASSERT_EQ(m.bench.device.InitMeasure(&m.sor, 0), 0);
    EXPECT_EQ(m.bench.device.Service(20, &v, nullptr), 0); // fast
}

TEST(RelmoMeasure, FaultsDuringARun) {
    {
        // Two spoiled blocks: retried, counted, and the run completes.
        TMeasBench m(Set(60, 4), "badblocks");
        m.bench.measure->Faults.WrongChecksumBlocks = {1, 4};
        ASSERT_EQ(m.bench.device.InitMeasure(&m.sor, 1), 0);
        int state = msStart;
        for (int i = 0; i < 100 && state != msDone; ++i) ASSERT_EQ(m.Step(&state), 0);
        EXPECT_EQ(state, msDone);
        EXPECT_EQ(m.bench.device.Service(11, nullptr, nullptr), 2);
    }
    {
        // The instrument stops reporting the end of its accumulations: error 19, no hang.
        TMeasBench m(Set(60, 4), "silent");
        ASSERT_EQ(m.bench.device.InitMeasure(&m.sor, 1), 0);
        int state = msStart;
        ASSERT_EQ(m.Step(&state), 0);
        ASSERT_EQ(m.Step(&state), 0);
        m.bench.measure->Faults.SilentStatus = true;
        int error = 0;
        for (int i = 0; i < 10 && error == 0; ++i) error = m.Step(&state);
        EXPECT_EQ(error, 19);
    }
}

TEST(RelmoMeasure, GainPassRestoresTheSaturatedNearEnd) {
    // The normal gain saturates over the first 6 km; the pass at the lower gain does not. The
    // merged trace must follow the simulated fibre there as it does where the normal gain is
    // linear (the trace's level scale is its own: compare against the offset found at 8-11 km).
    // The sweeps of the pass decide the width of its sums: below, at and above 16 bits.
    for (const uint16_t scaleAvr : {32, 60, 240}) {
        SCOPED_TRACE(scaleAvr);
        TParametersMF set = Set(scaleAvr, 4);
        set.Modes.vG = 1;
        TMeasBench m(set, "gainpass");
        m.bench.measure->Setup.LightScale = 400;
        ASSERT_EQ(m.bench.device.InitMeasure(&m.sor, 1), 0);
        int state = msStart;
        ASSERT_EQ(m.Step(&state), 0);
        EXPECT_GT(m.bench.device.Passes.PassGain, 1.0);
        EXPECT_NE(m.bench.device.Traces.PartA, nullptr);
        for (int i = 0; i < 100 && state != msDone; ++i) ASSERT_EQ(m.Step(&state), 0) << i;
        EXPECT_EQ(state, msDone);
        ASSERT_GT(m.sor.DataPts->TNDP, 1000);
        EXPECT_EQ(m.bench.device.Traces.PartA, nullptr); // freed at the end of the run

        const TSynthDescription& fibre = m.bench.measure->Setup.Fibre;
        auto offsetAt = [&](double km) {
            const int i = int(m.sor.DistanceToPoint(km));
            return m.sor.GetLevel(i) - SynthLevelAt(fibre, m.sor.PointToDistance(i));
        };
        double reference = 0;
        int n = 0;
        for (double km = 8; km < 11; km += 0.25, ++n) reference += offsetAt(km);
        reference /= n;
        // Clear of the splice at 5 km by more than a pulse.
        for (double km = 0.3; km < 6; km += 0.1) {
            if (std::abs(km - 5) < 0.2) continue;
            EXPECT_NEAR(offsetAt(km), reference, 0.2) << km << " km";
        }
    }
}
