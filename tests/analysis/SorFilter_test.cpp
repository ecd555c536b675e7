#include "analysis/math/SorFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/math/TraceLimits.h"
#include "analysis/TraceBuilder.h"
#include "support/SorFixtures.h"

namespace {

// A fibre with a little deterministic noise and a 3 dB step at point 100, points 5 time units
// apart and a 10 ns (50 time units) pulse: the pulse is 10 points wide.
std::unique_ptr<TSorData> NoisyFibre(int32_t n = 200) {
    TTraceBuilder b;
    b.Segment(n, 5, 10);
    uint32_t seed = 12345;
    for (int32_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        double noise = (int((seed >> 16) % 201) - 100) * 0.001; // +-0.1 dB
        b.levels.push_back(-10 - 0.002 * i + noise - (i >= 100 ? 3 : 0));
    }
    return b.Build();
}

// One FIR pass written out plainly: point j := the weighted sum of the linear values of points
// j, j - 1, ..., with points before the start taken as point 0; every point's result is stored
// (quantised) before the next pass.
void ReferenceFir(TSorData* s, const std::vector<double>& w, int passes) {
    const TSorBlockQZVParameters* q = s->QZVParams;
    int32_t n = s->DataPts->TNDP;
    for (int p = 0; p < passes; ++p) {
        std::vector<double> in(static_cast<size_t>(n));
        for (int32_t j = 0; j < n; ++j) in[size_t(j)] = s->GetLinearLevel(j);
        for (int32_t j = 1; j < n; ++j) {
            double sum = 0;
            for (size_t k = 0; k < w.size(); ++k) sum += in[size_t(std::max<int64_t>(j - int64_t(k), 0))] * w[k];
            s->DataPts->SetValue(j, q->LinearToLevel(sum));
        }
    }
}

} // namespace

TEST(Filter, KernelWeights) {
    TFilter f(3);
    ASSERT_EQ(f.count, 3);
    EXPECT_NEAR(f.weights[0], 4.0 / 7, 1e-12);
    EXPECT_NEAR(f.weights[1], 2.0 / 7, 1e-12);
    EXPECT_NEAR(f.weights[2], 1.0 / 7, 1e-12);
    f.Build(1); // one weight: no kernel
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.weights, nullptr);
    f.Build(8);
    double sum = 0;
    for (int i = 0; i < 8; ++i) sum += f.weights[i];
    EXPECT_NEAR(sum, 1, 1e-12);
    EXPECT_NEAR(f.weights[7] / f.weights[0], 0.125 / std::exp(std::log(0.125) / 8), 1e-12);
    f.Build(-4);
    EXPECT_EQ(f.count, 0);
}

TEST(Filter, KernelStoredInTheTraceAsTruncatedWeights) {
    auto s = NoisyFibre();
    TSorFilter f(s.get());
    f.Build(3);
    f.StoreKernel(s.get());
    ASSERT_EQ(s->QZVParams->TMC, 3);
    EXPECT_EQ(s->QZVParams->MC, (std::vector<int16_t>{5714, 2857, 1428}));
    TSorFilter g(s.get());
    g.LoadKernel();
    ASSERT_EQ(g.count, 3);
    EXPECT_DOUBLE_EQ(g.weights[0], 5714 * 0.0001);
    EXPECT_DOUBLE_EQ(g.weights[1], 2857 * 0.0001);
    EXPECT_DOUBLE_EQ(g.weights[2], 1428 * 0.0001);
}

TEST(Filter, KernelLengthFollowsThePulseWidthInPoints) {
    auto s = NoisyFibre();
    TSorFilter f(s.get());
    EXPECT_DOUBLE_EQ(f.KernelLength(1.0), 20.5);
    f.BuildForLevel(0.5);
    EXPECT_EQ(f.count, 5); // trunc(sqrt(20.5) + 0.75)
    f.BuildForLevel(0.8);
    EXPECT_EQ(f.count, 11); // trunc(20.5^0.8 + 0.75)
    f.BuildForLevel(0.0);
    EXPECT_EQ(f.count, 0);
    // A trace without spacing has no pulse in points; a hostile one cannot ask for more weights
    // than the trace can store.
    s->FxdParams->DS[0] = 0;
    EXPECT_DOUBLE_EQ(f.KernelLength(1.0), 10.5);
    s->FxdParams->DS[0] = 1;
    s->FxdParams->PWU[0] = 32000;
    f.BuildForLevel(0.8);
    EXPECT_EQ(f.count, 32767);
}

TEST(Filter, ApplyZeroOnAnUnsmoothedTraceOnlyClearsTheFlag) {
    auto s = NoisyFibre();
    auto before = PointLevels(s.get());
    s->QZVParams->SetFiltered(1);
    TSorFilter(s.get()).Apply(0);
    EXPECT_EQ(s->QZVParams->IsFiltered(), 0);
    EXPECT_EQ(s->RawDataPts, nullptr);
    EXPECT_EQ(PointLevels(s.get()), before);
}

TEST(Filter, ApplyWithoutAStoredKernelKeepsThePoints) {
    auto s = NoisyFibre();
    auto before = PointLevels(s.get());
    TSorFilter(s.get()).Apply(1);
    ASSERT_NE(s->RawDataPts, nullptr);
    EXPECT_EQ(s->QZVParams->IsFiltered(), 1);
    EXPECT_EQ(PointLevels(s.get()), before);
}

TEST(Filter, FirMatchesThePlainConvolutionAndStartsFromTheRawCopy) {
    for (double strength : {1.0, 1.5}) { // one pass, two passes
        auto s = NoisyFibre();
        auto raw = PointLevels(s.get());
        auto ref = TTraceBuilder().Segment(200, 5, 10).Build();
        ref->DataPts->Assign(*s->DataPts);
        s->QZVParams->SetFLevel(strength, 0);
        TSorFilter f(s.get());
        f.BuildForLevel(0.5);
        f.StoreKernel(s.get());
        const std::vector<int16_t> stored = s->QZVParams->MC;
        f.Apply(1);
        auto once = PointLevels(s.get());
        EXPECT_EQ(s->QZVParams->MC, stored); // the kernel read back is not worn down
        EXPECT_NE(once, raw);

        std::vector<double> w;
        for (int i = 0; i < s->QZVParams->TMC; ++i) w.push_back(s->QZVParams->GetMC(i));
        ReferenceFir(ref.get(), w, strength > 1 ? 2 : 1);
        EXPECT_EQ(once, PointLevels(ref.get())) << strength;

        // Again: the same points, smoothed from the raw copy and not on top of the first run.
        TSorFilter(s.get()).Apply(1);
        EXPECT_EQ(PointLevels(s.get()), once);
        EXPECT_EQ(s->QZVParams->MC, stored);
        TSorBlockDataPoints* kept = s->RawDataPts;
        ASSERT_NE(kept, nullptr);
        for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(kept->GetValue(i), raw[size_t(i)]);
        // And back.
        TSorFilter(s.get()).Apply(0);
        EXPECT_EQ(PointLevels(s.get()), raw);
        EXPECT_EQ(s->RawDataPts, nullptr);
    }
}

TEST(Filter, ModeMinusOneFollowsTheFlag) {
    auto s = NoisyFibre();
    auto raw = PointLevels(s.get());
    TSorFilter f(s.get());
    f.BuildForLevel(0.5);
    f.StoreKernel(s.get());
    s->QZVParams->SetFiltered(1);
    TSorFilter(s.get()).Apply(-1);
    EXPECT_NE(s->RawDataPts, nullptr);
    EXPECT_NE(PointLevels(s.get()), raw);
    s->QZVParams->SetFiltered(0);
    TSorFilter(s.get()).Apply(-1);
    EXPECT_EQ(s->RawDataPts, nullptr);
    EXPECT_EQ(PointLevels(s.get()), raw);
}

TEST(Filter, ThreeLevelsAndTheRawCopyRestored) {
    auto s = NoisyFibre();
    auto raw = PointLevels(s.get());
    EXPECT_EQ(TSorFilter(s.get()).NextLevel(0), 0); // no kernel stored

    EXPECT_EQ(TSorFilter(s.get()).NextLevel(1), 1);
    EXPECT_EQ(s->QZVParams->TMC, 5);
    EXPECT_EQ(s->QZVParams->FLevel, 10); // one pass
    EXPECT_EQ(s->QZVParams->IsFiltered(), 1);
    ASSERT_NE(s->RawDataPts, nullptr);
    EXPECT_NE(PointLevels(s.get()), raw);
    EXPECT_EQ(TSorFilter(s.get()).NextLevel(0), 1);
    EXPECT_NEAR(TSorFilter(s.get()).GetLevelValue(), std::log(5.0) / std::log(20.5), 1e-12);

    EXPECT_EQ(TSorFilter(s.get()).NextLevel(1), 2);
    EXPECT_EQ(s->QZVParams->TMC, 11);
    EXPECT_EQ(TSorFilter(s.get()).NextLevel(0), 2);

    EXPECT_EQ(TSorFilter(s.get()).NextLevel(1), 0);
    EXPECT_EQ(s->QZVParams->TMC, 0);
    EXPECT_EQ(s->QZVParams->IsFiltered(), 0);
    EXPECT_EQ(s->RawDataPts, nullptr);
    EXPECT_EQ(PointLevels(s.get()), raw);
    EXPECT_EQ(TSorFilter(s.get()).GetLevelValue(), 0);
}

TEST(Filter, HostileStrengthAndKernelStayWithinTheWorkBudget) {
    // Passes are cut so that points x weights x passes stays within the budget; a kernel that
    // does not fit once is not run.
    EXPECT_EQ(SmoothingPasses(1000, 5, 1.0), 1);
    EXPECT_EQ(SmoothingPasses(1000, 5, 1.5), 2);
    EXPECT_EQ(SmoothingPasses(1000, 5, 0.0), 0);
    EXPECT_EQ(SmoothingPasses(1000, 5, -3.0), 0);
    EXPECT_EQ(SmoothingPasses(1000, 5, std::nan("")), 0);
    EXPECT_EQ(SmoothingPasses(1000000, 32767, 3276.7), kMaxSmoothingWork / (1000000LL * 32767));
    EXPECT_EQ(SmoothingPasses(1000000, 777, 4.0), 4);
    EXPECT_EQ(SmoothingPasses(200000, 32767, 1.0), 0);

    // A stored kernel of 32767 weights with 3277 passes over 200000 points: nothing happens.
    auto s = TTraceBuilder().Fibre(200000, -10, 0.0001).Build();
    auto before = PointLevels(s.get());
    s->QZVParams->SetTMC(32767);
    for (int i = 0; i < 32767; ++i) s->QZVParams->MC[size_t(i)] = 1;
    s->QZVParams->FLevel = 32767;
    TSorFilter(s.get()).Apply(1);
    EXPECT_EQ(PointLevels(s.get()), before);
    EXPECT_EQ(s->QZVParams->IsFiltered(), 1);
}

TEST(Filter, AdaptiveSmoothingCalmsNoiseAndKeepsSteps) {
    auto s = NoisyFibre(400);
    s->FxdParams->DS[0] = 200000; // 20 time units (0.4 m) apart: strong smoothing
    auto raw = PointLevels(s.get());
    TSorFilter(s.get()).Apply(5);
    auto out = PointLevels(s.get());
    ASSERT_NE(s->RawDataPts, nullptr);
    EXPECT_EQ(s->QZVParams->IsFiltered(), 1);
    // Roughness: the mean absolute difference of neighbours over the fibre before the step.
    auto rough = [](const std::vector<double>& v, size_t a, size_t b) {
        double r = 0;
        for (size_t i = a + 1; i < b; ++i) r += std::fabs(v[i] - v[i - 1]);
        return r / double(b - a - 1);
    };
    EXPECT_LT(rough(out, 30, 95), rough(raw, 30, 95) / 2);
    // The 3 dB step at point 100 survives.
    EXPECT_NEAR(out[90] - out[120], raw[90] - raw[120], 0.3);
    EXPECT_EQ(out[0], raw[0]);
}

TEST(Filter, AdaptiveSmoothingWithoutSpacingOrPulseChangesNothing) {
    for (int which = 0; which < 3; ++which) {
        auto s = NoisyFibre();
        if (which == 0) s->FxdParams->DS[0] = 0;
        if (which == 1) s->FxdParams->PWU[0] = -5;
        if (which == 2) s->QZVParams->FLevel = -10;
        auto raw = PointLevels(s.get());
        TSorFilter(s.get()).SmoothAdaptive();
        EXPECT_EQ(PointLevels(s.get()), raw) << which;
    }
}

TEST(Filter, NullTraceChangesNothing) {
    TSorFilter f(nullptr);
    f.Apply(1);
    f.SmoothFir();
    f.SmoothAdaptive();
    f.CorrectZero(nullptr);
    EXPECT_EQ(f.NextLevel(1), 0);
    EXPECT_EQ(f.GetLevelValue(), 0);
}

namespace {

// About 102 km of trace: 1000 points 5000 time units apart, the bottom of the scale at -40 dB.
// Fibre down to the floor, a dip to -48 dB between points 560 and 640, then the floor again.
std::unique_ptr<TSorData> DippedTrace() {
    auto s = TTraceBuilder()
                 .Segment(1000, 5000)
                 .MinLevel(-40)
                 .Fibre(300, -10, 0.1)
                 .Flat(260, -40)
                 .Flat(80, -48)
                 .Flat(360, -40)
                 .Build();
    s->FxdParams->AR = 5000000;
    return s;
}

} // namespace

TEST(ZeroCorrection, LiftsADipOfTheFloor) {
    auto s = DippedTrace();
    auto before = PointLevels(s.get());
    TSorFilter f(s.get());
    f.CorrectZero(s.get());
    auto after = PointLevels(s.get());
    EXPECT_NEAR(after[580], -40, 0.01); // the bottom of the dip is back at the floor
    EXPECT_NEAR(after[600], -40, 0.01);
    EXPECT_EQ(after[900], before[900]); // well after the dip nothing changes
    EXPECT_EQ(s->RawDataPts, nullptr);  // part of the measured trace: no raw copy, no flag
    EXPECT_EQ(s->QZVParams->IsFiltered(), 0);
    // The measurement applies it twice in a row; the second finds no dip.
    f.CorrectZero(s.get());
    EXPECT_EQ(PointLevels(s.get()), after);
}

TEST(ZeroCorrection, ShortRangeOrShallowScaleChangesNothing) {
    auto s = DippedTrace();
    auto before = PointLevels(s.get());
    s->FxdParams->AR = 4000000; // less than 100 km
    TSorFilter(s.get()).CorrectZero(s.get());
    EXPECT_EQ(PointLevels(s.get()), before);

    s = DippedTrace();
    s->QZVParams->SetMinLevel(-0.5); // the bottom of the scale above -1 dB
    TSorFilter(s.get()).CorrectZero(s.get());
    EXPECT_EQ(PointLevels(s.get()), before);

    s = DippedTrace();
    s->FxdParams->GI = 0; // no distances: 100 km is no time, but the range is checked all the same
    s->FxdParams->AR = 0;
    TSorFilter(s.get()).CorrectZero(s.get());
    EXPECT_EQ(PointLevels(s.get()), before);
}

TEST(Filter, SavedSmoothedTraceLoadsAndSmoothsTheSameWay) {
    // The writer stores the raw points; a loader that finds the smoothed flag and a stored kernel
    // smooths again with mode 1 and gets the same points.
    TSorData t;
    sorfix::MakeTrace(t, 5000, false);
    auto raw = PointLevels(&t);
    ASSERT_EQ(TSorFilter(&t).NextLevel(1), 1);
    auto smoothed = PointLevels(&t);
    ASSERT_NE(smoothed, raw);

    TSorData back;
    ASSERT_EQ(sorfix::ReadBytes(back, sorfix::WriteBytes(t)), 0);
    EXPECT_EQ(PointLevels(&back), raw);
    ASSERT_EQ(back.QZVParams->IsFiltered(), 1);
    ASSERT_NE(back.QZVParams->FLevel, 0);
    TSorFilter(&back).Apply(1);
    EXPECT_EQ(PointLevels(&back), smoothed);
    EXPECT_EQ(TSorFilter(&back).NextLevel(0), 1);
}
