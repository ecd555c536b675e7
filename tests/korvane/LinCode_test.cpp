// The raw trace buffers: run and trace bookkeeping, zero and noise, accumulation, linearity,
// the merge of a less sensitive acquisition (also against a known fibre profile), the weave,
// and the grid of phases with its combination.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "korvane/LinCodeFixtures.h"
#include "libs/korvane/LinCode.h"

namespace {

std::vector<uint32_t> Samples(const TDimCode& run) {
    return run.Data ? std::vector<uint32_t>(run.Data.get(), run.Data.get() + run.Count) : std::vector<uint32_t>();
}

struct TCase {
    const char* name;
    std::function<void()> check;
};

void RunCases(const std::vector<TCase>& cases) {
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

} // namespace

TEST(LinCode, PartCases) {
    RunCases({
        {"ValueAtPos of a run at 10 by 2",
         [] {
             TDimCode run;
             FillRun(run, 10, 2, {5, 6, 7});
             EXPECT_EQ(run.End(), 16);
             const int pos[] = {9, 10, 13, 15, 100};
             const uint32_t want[] = {0, 5, 6, 7, 7};
             for (int i = 0; i < 5; ++i) EXPECT_EQ(run.ValueAtPos(pos[i]), want[i]) << pos[i];
         }},
        {"an empty run answers 0 everywhere",
         [] {
             TDimCode run;
             for (int pos : {-5, 0, 1, 1000}) EXPECT_EQ(run.ValueAtPos(pos), 0u);
             EXPECT_EQ(run.MaxValue(), 0u);
         }},
        {"a trace of Main only has one segment",
         [] {
             TLinCode t = MainTrace({1, 2, 3});
             EXPECT_EQ(t.SegmentCount(), 1);
             FillRun(t.Back, 3, 1, {4});
             EXPECT_EQ(t.SegmentCount(), 2);
             EXPECT_EQ(t.NumSamples(), 4);
             EXPECT_EQ(t.SampleAt(3), 4u);
             EXPECT_EQ(t.SampleAt(4), 0u);
             EXPECT_EQ(t.EndPos(), 4);
         }},
        {"ZeroLevel over 10, 12, 8, 8",
         [] {
             TLinCode t = MainTrace({10, 12, 8, 8});
             t.NoiseLength = 4;
             EXPECT_DOUBLE_EQ(t.ZeroLevel(), 11.0); // A 22 > B 16: A / 2
             EXPECT_EQ(t.Zero, 11u);
         }},
        {"a dark end of the window gives the zero, the noise and the range; two acquisitions keep "
         "the shorter",
         [] {
             // Light of 1000 above a zero of 100 to position 6 of the window 4..12, then darkness
             // of 100 +- 2.
             TLinCode t = MainTrace({1100, 1100, 1100, 1100, 1100, 1100, 98, 102, 98, 102, 98, 102}, 10100);
             t.NoiseStart = 4;
             t.NoiseLength = 8;
             t.SetDarkEnd(6, 100);
             EXPECT_EQ(t.ZeroWindow(), std::make_pair(6, 6));
             EXPECT_DOUBLE_EQ(t.ZeroLevel(), 100.0);
             EXPECT_NEAR(t.NoiseSigma(), 2.06, 0.01);           // about the zero's middle, 100.5
             EXPECT_NEAR(t.DynamicRange(), 10000 / 2.06, 10.0); // not the light's spread
             TLinCode a = t, whole = t;
             a.SetDarkEnd(9, 3);
             whole.SetDarkEnd(0, 0);
             EXPECT_EQ(whole.ZeroWindow(), std::make_pair(4, 8));
             ASSERT_TRUE(t.Accumulate(a));
             EXPECT_EQ(t.ZeroWindow(), std::make_pair(9, 3));
             ASSERT_TRUE(t.Accumulate(whole));
             EXPECT_EQ(t.ZeroWindow(), std::make_pair(9, 3));
             t.Clear();
             EXPECT_EQ(t.ZeroWindow(), std::make_pair(4, 8));
         }},
        {"a grid keeps a part without its samples where nothing joins them: its counts stay",
         [] {
             TMLinCode grid(1, 2);
             TLinCode part = MainTrace({5, 6, 7});
             part.Main.First = 4;
             part.Zero = 3;
             ASSERT_TRUE(grid.Store(part, 0, 0, false));
             ASSERT_TRUE(grid.Store(part, 1, 0));
             EXPECT_TRUE(grid.Cell(0, 0)->Main.Empty());
             EXPECT_EQ(grid.Cell(0, 0)->Main.First, 4);
             EXPECT_EQ(grid.Cell(0, 0)->Zero, 3u);
             EXPECT_EQ(Samples(grid.Cell(0, 1)->Main), (std::vector<uint32_t>{5, 6, 7}));
             EXPECT_EQ(grid.TotalAccumulations(), 10u);
             // Stored again without samples over a cell that had them.
             ASSERT_TRUE(grid.Store(part, 1, 0, false));
             EXPECT_TRUE(grid.Cell(0, 1)->Main.Empty());
         }},
        {"Accumulate of two acquisitions of 10 with equal ceilings",
         [] {
             TLinCode a = MainTrace({100, 200, 300}), b = MainTrace({10, 20, 30});
             a.Noise = b.Noise = 1000;
             a.Zero = 50;
             b.Zero = 5;
             ASSERT_TRUE(a.Accumulate(b));
             EXPECT_EQ(Samples(a.Main), (std::vector<uint32_t>{110, 220, 330}));
             EXPECT_EQ(a.Accumulations, 20u);
             EXPECT_EQ(a.Noise, 1414u); // sqrt(2) times
             EXPECT_EQ(a.Ceiling, 2000000u);
             EXPECT_EQ(a.Zero, 55u);
         }},
        {"Linearise (0, 0) changes no sample",
         [] {
             TLinCode t = MainTrace({5000, 900000, 10});
             t.Zero = 1000;
             t.Linearise(0, 0);
             EXPECT_EQ(Samples(t.Main), (std::vector<uint32_t>{5000, 900000, 10}));
             EXPECT_DOUBLE_EQ(t.Linearity, 1.0);
             EXPECT_EQ(t.Span, 999000u);
             EXPECT_DOUBLE_EQ(t.Norm, 1e-6);
             EXPECT_DOUBLE_EQ(t.ZeroRatio, 1000.0 / 999000);
         }},
        {"Linearise (a, b) lifts the compressed top",
         [] {
             TLinCode t = MainTrace({1000, 501000, 1001000});
             t.Ceiling = 1001000;
             t.Zero = 1000;
             t.Gain = 1;
             t.Linearise(0.1, 0);
             EXPECT_GT(t.Linearity, 1.0);
             EXPECT_EQ(t.Main.Data[0], 1000u);    // at the zero: unchanged
             EXPECT_GT(t.Main.Data[2], 1001000u); // the top moved most
             EXPECT_EQ(t.Span, uint32_t(1000000 * t.Linearity));
         }},
        {"Blend weighs a against b above the zero",
         [] {
             TLinCode t = MainTrace({7, 7, 7});
             t.Zero = 100;
             t.Blend(0, 300, 100, 1);  // (300 + 100) / 2
             t.Blend(1, 0, 100, 1);    // a 0: nothing
             t.Blend(2, 300, 100, -4); // no negative weight: b
             EXPECT_EQ(Samples(t.Main), (std::vector<uint32_t>{300, 7, 200}));
         }},
        {"Merge mode 0 takes the nominal ratio and never blends below 75 % of the span",
         [] {
             // S saturates above 950000; L is S / 10 (gain 10 against 1).
             const std::vector<uint32_t> truth = {5000000, 960000, 800000, 700000, 300000, 5000};
             std::vector<uint32_t> s, l;
             for (uint32_t p : truth) {
                 s.push_back(std::min<uint32_t>(p, 950000));
                 l.push_back(p / 10);
             }
             TLinCode S = MainTrace(s), L = MainTrace(l);
             S.Gain = 10;
             L.Gain = 1;
             S.Linearise(0, 0);
             L.Linearise(0, 0);
             L.Noise = 1;
             EXPECT_DOUBLE_EQ(S.Merge(&L, 0), 10.0);
             EXPECT_EQ(S.Main.Data[0], 5000000u); // saturated: from L
             EXPECT_EQ(S.Main.Data[1], 960000u);  // above M: from L
             EXPECT_EQ(S.Main.Data[2], 800000u);  // blended, both agree
             EXPECT_EQ(S.Main.Data[3], 700000u);  // below 75 %: S stays
             EXPECT_EQ(S.Main.Data[4], 300000u);
             EXPECT_EQ(S.Main.Data[5], 5000u);
             EXPECT_EQ(S.Gain, 1.0);
             EXPECT_EQ(S.Span, 10000000u);
         }},
        {"Merge scales S down first when L's span times the ratio passes 4e9",
         [] {
             TLinCode S = MainTrace({100000000, 50}, 200000000), L = MainTrace({300000000, 5}, 4000000000u);
             S.Gain = 100;
             L.Gain = 1;
             S.Linearise(0, 0);
             L.Linearise(0, 0);
             // Nominal ratio 100 x 2e8 / 4e9 = 5; L's span x 5 = 2e10: scaled by 0.2.
             const double R = S.Merge(&L, 0);
             EXPECT_NEAR(R, 1.0, 1e-9);
             EXPECT_LE(S.Ceiling, 4000000000u);
             EXPECT_EQ(S.Main.Data[0], 300000000u); // L's value at the scaled ratio
             EXPECT_EQ(S.Main.Data[1], 10u);        // 50 x 0.2: below 75 % of the span S stays
         }},
        {"PhaseRatio with counts differing by 2 is 1",
         [] {
             TMLinCode grid(2, 1);
             TLinCode a = MainTrace(std::vector<uint32_t>(100, 50000)), b = MainTrace(std::vector<uint32_t>(98, 90000));
             a.Noise = b.Noise = 10;
             EXPECT_EQ(grid.PhaseRatio(a, b, 0.5), 1.0);
             TLinCode c = MainTrace(std::vector<uint32_t>(99, 90000));
             EXPECT_NE(grid.PhaseRatio(a, c, 0.5), 1.0); // one less still measures
         }},
    });
}

// Inputs on which the linear code's arithmetic would divide by zero, wrap or write past an array:
// each is refused or kept within range.
TEST(LinCode, FaultCases) {
    RunCases({
        {"Accumulate refuses another part without accumulations",
         [] {
             TLinCode a = MainTrace({1, 2}), b = MainTrace({3, 4}, 1000000, 0);
             EXPECT_FALSE(a.Accumulate(b));
             EXPECT_EQ(Samples(a.Main), (std::vector<uint32_t>{1, 2}));
             EXPECT_EQ(a.Accumulations, 10u);
             TLinCode none = MainTrace({1, 2}, 1000000, 0);
             EXPECT_FALSE(none.Accumulate(a));
             TLinCode noCeiling = MainTrace({3, 4}, 0, 10);
             EXPECT_FALSE(a.Accumulate(noCeiling));
         }},
        {"Accumulate onto a part with twice the ceiling per accumulation (x 0.5)",
         [] {
             // A 27-bit part taken in by a 24-bit one: x = 0.5, this part's codes count double.
             TLinCode a = MainTrace({100, 200}, 1000000, 10), b = MainTrace({1, 2}, 2000000, 10);
             a.Zero = 10;
             b.Zero = 4;
             ASSERT_TRUE(a.Accumulate(b));
             EXPECT_EQ(Samples(a.Main), (std::vector<uint32_t>{201, 402}));
             EXPECT_EQ(a.Ceiling, 4000000u);
             EXPECT_EQ(a.Zero, 24u);
         }},
        {"Accumulate saturates at 2^32 - 1",
         [] {
             TLinCode a = MainTrace({4000000000u}, 1000000, 10), b = MainTrace({4000000000u}, 1000000, 10);
             ASSERT_TRUE(a.Accumulate(b));
             EXPECT_EQ(a.Main.Data[0], 4294967295u);
         }},
        {"ZeroLevel with a noise window of 1 position",
         [] {
             TLinCode t = MainTrace({10, 12});
             t.NoiseLength = 1;
             EXPECT_EQ(t.ZeroLevel(), -1.0);
             EXPECT_EQ(t.Zero, 0u);
         }},
        {"a Zero above the ceiling and the samples gives no wrapped levels",
         [] {
             TLinCode t = MainTrace({50, 60}, 100);
             t.Zero = 200;
             t.Noise = 2;
             EXPECT_EQ(t.FillRatio(), 0.0);
             EXPECT_EQ(t.DynamicRange(), 0.0);
             t.Linearise(0.1, 0);
             EXPECT_EQ(t.Span, 0u);
             EXPECT_EQ(t.ZeroRatio, 1.0);
         }},
        {"Linearise with no ceiling or no gain corrects nothing",
         [] {
             for (double gain : {1.0, 0.0, -2.0}) {
                 TLinCode t = MainTrace({500, 700}, gain == 1.0 ? 0 : 1000);
                 t.Gain = gain;
                 t.Linearise(0.2, 0.1);
                 EXPECT_EQ(t.Linearity, 1.0) << gain;
                 EXPECT_EQ(Samples(t.Main), (std::vector<uint32_t>{500, 700})) << gain;
             }
         }},
        {"Merge with no noise and no floor in L skips the low blends",
         [] {
             TLinCode S = MainTrace({900000, 100000, 40000}), L = MainTrace({90000, 10001, 4001});
             S.Gain = 10;
             S.Linearise(0, 0);
             L.Linearise(0, 0);
             L.Noise = 0;
             const double R = S.Merge(&L, 1);
             EXPECT_TRUE(std::isfinite(R));
             EXPECT_EQ(S.Main.Data[2], 40000u);
         }},
        {"Merge with nominal ratios that cannot be formed merges nothing",
         [] {
             TLinCode S = MainTrace({5, 6}), L = MainTrace({7, 8});
             EXPECT_EQ(S.Merge(&L, 2), 1.0); // neither was linearised: no norms
             EXPECT_EQ(Samples(S.Main), (std::vector<uint32_t>{5, 6}));
             EXPECT_EQ(S.Merge(nullptr, 0), 1.0);
         }},
        {"the estimators answer neutrally for flat and empty traces",
         [] {
             TLinCode S = MainTrace(std::vector<uint32_t>(200, 1000)), L = MainTrace(std::vector<uint32_t>(200, 0));
             S.Linearise(0, 0);
             L.Linearise(0, 0);
             double e = 5;
             EXPECT_EQ(S.EstimateRatio(L, 0.5, 1.1, &e), 0);
             EXPECT_EQ(e, 0.0);
             EXPECT_EQ(S.EstimateOverlap(L, 0.3), 0.3);
             TLinCode empty;
             EXPECT_EQ(empty.EstimateOverlap(L, 0.4), 0.4);
             EXPECT_EQ(empty.NoiseSigma(), 0.0);
         }},
        {"Alloc refuses a negative count; a run with step 0 answers 0",
         [] {
             TDimCode run;
             run.Count = -3;
             EXPECT_FALSE(run.Alloc());
             EXPECT_EQ(run.Count, 0);
             FillRun(run, 0, 0, {7, 8});
             EXPECT_EQ(run.ValueAtPos(1), 0u);
             FillRun(run, 0, 1, {1, 2});
             run.Count = 2;
             EXPECT_TRUE(run.Alloc()); // replaces the old array
             EXPECT_EQ(Samples(run), (std::vector<uint32_t>{0, 0}));
         }},
        {"Weave with block 0 does nothing; places no block covers repeat the last sample",
         [] {
             TDimCode a, b;
             FillRun(a, 0, 1, {1, 2, 3, 4, 5});
             FillRun(b, 0, 1, {10, 20});
             a.Weave(b, 0);
             EXPECT_EQ(Samples(a), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
             EXPECT_EQ(a.Interleave, 1);
             a.Weave(b, 2); // blocks 1 2 | 3 4, the other has one block, 5 is left over
             EXPECT_EQ(Samples(a), (std::vector<uint32_t>{1, 2, 10, 20, 3, 4, 4, 4, 4, 4}));
             EXPECT_EQ(a.Interleave, 2);
         }},
        {"Store outside the grid and Current at the last column",
         [] {
             TMLinCode grid(2, 1);
             TLinCode part = MainTrace({1});
             EXPECT_FALSE(grid.Store(part, 0, 2));
             EXPECT_FALSE(grid.Store(part, 1, 0));
             EXPECT_TRUE(grid.Store(part, 0));
             EXPECT_TRUE(grid.AdvanceCurrent());
             EXPECT_FALSE(grid.AdvanceCurrent());
             EXPECT_EQ(grid.Current, 1);
             EXPECT_TRUE(grid.Store(part, 0));
             EXPECT_EQ(grid.Cell(2, 0), nullptr);
             EXPECT_EQ(grid.Cell(-1, 0), nullptr);
             grid.Current = 5; // written past the grid by hand
             EXPECT_FALSE(grid.Store(part, 0));
             EXPECT_FALSE(grid.AdvanceCurrent());
             EXPECT_EQ(grid.Current, 1);
             EXPECT_EQ(grid.TotalAccumulations(), 20u);
         }},
    });
}

// Combine: phases of unequal length and a missing phase fill every sample, inside the array.
TEST(LinCode, CombineJoinsPhasesOfUnequalLengthAndMissingOnes) {
    struct {
        const char* name;
        int cols;
        std::vector<int> counts; // -1: the phase is missing
    } cases[] = {
        {"100 and 101 samples", 2, {100, 101}},
        {"101 and 100 samples", 2, {101, 100}},
        {"a missing middle phase", 3, {100, -1, 100}},
        {"four equal phases", 4, {50, 50, 50, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMLinCode grid(c.cols, 1);
        int total = 0;
        for (int s = 0; s < c.cols; ++s) {
            if (c.counts[size_t(s)] < 0) continue;
            TLinCode phase = MainTrace(std::vector<uint32_t>(size_t(c.counts[size_t(s)]), 5000 + 100 * uint32_t(s)));
            phase.Zero = 1000;
            phase.Noise = 5;
            phase.Floor = 0;
            phase.Main.First = 7;
            ASSERT_TRUE(grid.Store(phase, 0, s));
            total += c.counts[size_t(s)];
        }
        TLinCode out;
        ASSERT_TRUE(grid.Combine(out));
        EXPECT_EQ(out.Main.Count, total);
        EXPECT_EQ(out.Main.Interleave, c.cols);
        EXPECT_EQ(out.Main.First, 7);
        for (int i = 0; i < out.Main.Count; ++i) {
            // Every sample is phase 0's level (each phase brought to it) or the zero level of a
            // place that no phase filled.
            const uint32_t v = out.Main.Data[i];
            EXPECT_TRUE(v == 1000 || (v >= 4990 && v <= 5010)) << i << ": " << v;
        }
    }
    TMLinCode empty(2, 1);
    TLinCode out = MainTrace({1, 2});
    EXPECT_FALSE(empty.Combine(out));
    EXPECT_EQ(Samples(out.Main), (std::vector<uint32_t>{1, 2}));
}

// A phase whose window began half a point later starts a position earlier (its first position
// rounded down): each of its samples goes where its own position puts it, between the samples
// of phase 0 around it.
TEST(LinCode, CombinePlacesEachPhaseByItsOwnFirstPosition) {
    for (const int shift : {-1, 0, 1}) {
        SCOPED_TRACE("phase 1 first " + std::to_string(shift) + " from phase 0's");
        TMLinCode grid(2, 1);
        // A level rising by 10 per half position: phase 0 at positions 7, 8, ..., phase 1 half a
        // position after its own first positions.
        std::vector<uint32_t> a, b;
        for (int p = 0; p < 100; ++p) {
            a.push_back(uint32_t(100000 + 20 * (7 + p)));
            b.push_back(uint32_t(100000 + 20 * (7 + shift + p) + 10));
        }
        TLinCode A = MainTrace(a, 2000000), B = MainTrace(b, 2000000);
        A.Zero = B.Zero = 1000;
        A.Main.First = 7;
        B.Main.First = 7 + shift;
        grid.Store(A, 0, 0);
        grid.Store(B, 0, 1);
        TLinCode out;
        ASSERT_TRUE(grid.Combine(out));
        // Sample i lies at position First + i / 2: inside the places both phases fill, its level
        // is that position's.
        for (int i = 4; i < out.Main.Count - 4; ++i)
            ASSERT_EQ(out.Main.Data[i], uint32_t(100000 + 20 * out.Main.First + 10 * i)) << i;
    }
}

TEST(LinCode, CombineScalesEachPhaseToPhaseZero) {
    // Phase 1 reads 20 % higher than phase 0 over a clean slope: it is brought back.
    TMLinCode grid(2, 1);
    std::vector<uint32_t> a, b;
    for (int i = 0; i < 400; ++i) {
        const double level = 800000 * std::exp(-i / 300.0);
        a.push_back(1000 + uint32_t(level));
        b.push_back(1000 + uint32_t(1.2 * 800000 * std::exp(-(i + 0.5) / 300.0)));
    }
    TLinCode A = MainTrace(a, 2000000), B = MainTrace(b, 2000000);
    A.Zero = B.Zero = 1000;
    A.Noise = B.Noise = 20;
    grid.Store(A, 0, 0);
    grid.Store(B, 0, 1);
    EXPECT_NEAR(grid.PhaseRatio(A, B, 0.5), 1.2, 0.01);
    TLinCode out;
    ASSERT_TRUE(grid.Combine(out));
    ASSERT_EQ(out.Main.Count, 800);
    for (int i = 10; i < 790; i += 2) {
        const double mid = (double(out.Main.Data[i]) + out.Main.Data[i + 2]) / 2 - 1000;
        EXPECT_NEAR(out.Main.Data[i + 1] - 1000.0, mid, mid * 0.01) << i;
    }
    // Combining into a cell of the grid itself works on a copy.
    ASSERT_TRUE(grid.Combine(*grid.Cell(1, 0)));
    EXPECT_EQ(grid.Cell(1, 0)->Main.Count, 800);
}

TEST(LinCode, WeaveWithTakesTheSecondPassOnThisZero) {
    TLinCode a = MainTrace({100, 110, 120, 130}), b = MainTrace({50, 60, 70, 2000});
    a.Zero = 100;
    b.Zero = 40;
    a.Floor = 0;
    a.Ceiling = 1000;
    a.NoiseStart = b.NoiseStart = 0;
    a.NoiseLength = b.NoiseLength = 2;
    a.WeaveWith(b, 2);
    EXPECT_EQ(Samples(a.Main), (std::vector<uint32_t>{100, 110, 110, 120, 120, 130, 130, 1000}));
    EXPECT_EQ(a.Main.Interleave, 2);
    EXPECT_EQ(a.NoiseLength, 4);
    EXPECT_EQ(Samples(b.Main), (std::vector<uint32_t>{50, 60, 70, 2000})); // the other is left alone
}

// S saturated and L from one fibre profile (TProfilePair): every mode gives back the profile
// within 1 %, and the ratio estimate finds R.
TEST(LinCode, MergeRestoresAKnownProfile) {
    const double R = 10;
    {
        TProfilePair pair(R);
        double e = 0;
        EXPECT_GT(pair.S.EstimateRatio(pair.L, 0.95, 1.1, &e), 0);
        EXPECT_NEAR(e, R, R * 0.1);
    }
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        TProfilePair pair(R);
        TLinCode& S = pair.S;
        const double used = S.Merge(&pair.L, mode);
        EXPECT_NEAR(used, R, R * 0.01);
        int off = 0;
        for (int i = 0; i < pair.n; ++i) {
            const double got = double(S.Main.Data[i]) - S.Zero;
            const double want = pair.profile[size_t(i)];
            if (std::fabs(got - want) > want * 0.01 + 1 && off++ < 5)
                ADD_FAILURE() << "sample " << i << ": " << got << " for " << want;
        }
        EXPECT_EQ(off, 0);
        EXPECT_EQ(S.Span, uint32_t((TProfilePair::ceiling - TProfilePair::lZero) * used));
    }
}

// An acquisition whose real ratio differs from the nominal 10: mode 1 takes an estimate within
// 10 %, mode 2 within 50 %, modes 0 and 3 keep the nominal ratio.
TEST(LinCode, MergeModesAcceptTheEstimateWithinTheirTolerance) {
    struct {
        double truth;
        double used[4]; // by mode 0..3
    } cases[] = {
        {10.5, {10, 10.5, 10.5, 10}},
        {12, {10, 10, 12, 10}},
        {14, {10, 10, 14, 10}},
    };
    for (const auto& c : cases) {
        for (int mode = 0; mode < 4; ++mode) {
            TProfilePair pair(c.truth);
            EXPECT_NEAR(pair.S.Merge(&pair.L, mode), c.used[mode], 0.05) << c.truth << " mode " << mode;
        }
    }
}

namespace {

// What the light of a noise window does: a trace of 400 positions whose noise window is its last
// 200, dark at 100000 codes with noise of sigma 50, plus light. The light of a fibre end:
// backscatter falling from `light` codes by `fall` across the window up to the end, a reflection
// of 4 samples there (at the top of the scale when `clipped`), then darkness.
struct TWindowLightCase {
    double endAt = -1;    // the end as a fraction of the window (above 1: the fibre goes on past it)
    double fall = 0;      // of the backscatter across the window
    int step = 1;         // positions between samples
    double peakAt = -1;   // a further reflection (a ghost, a connector) at this fraction
    double light = 50000; // the backscatter at the window's start
    bool clipped = false; // the end's reflection reaches the top of the scale
    double stepAt = -1;   // a loss of `stepLoss` of the light at this fraction (the fibre goes on)
    double stepLoss = 0;
    double tail = 0;     // the receiver's tail of a reflection before the window: codes at its start
    double peak = 20000; // the height of the further reflection
    double recovery = 0; // the receiver's recovery after the end's reflection: codes at its start,
                         // falling e-fold every recoverySamples samples
    double recoverySamples = 1;
};

TLinCode Window(const TWindowLightCase& c, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> noise(0, 50);
    const int n = 400, window = 200;
    const double top = 100000 + 4e6;
    std::vector<uint32_t> s;
    for (int pos = 0; pos < n; pos += c.step) {
        const double x = double(pos - (n - window)) / window; // 0 .. 1 across the window
        double light = 0;
        if (x < c.endAt) light = c.light * (1 - c.fall * x);
        if (c.stepAt >= 0 && x >= c.stepAt) light *= 1 - c.stepLoss;
        if (x >= c.endAt && x < c.endAt + 4.0 * c.step / window) light = c.clipped ? top : 8 * c.light;
        if (c.peakAt >= 0 && x >= c.peakAt && x < c.peakAt + 4.0 * c.step / window) light += c.peak;
        const double after = x - (c.endAt + 4.0 * c.step / window); // past the end's reflection
        if (c.recovery > 0 && after >= 0) light += c.recovery * std::exp(-after * window / c.step / c.recoverySamples);
        if (c.tail > 0 && x >= 0) light += c.tail * std::exp(-x * 40);
        s.push_back(uint32_t(std::min(100000 + light + noise(rng), top)));
    }
    TLinCode t;
    FillRun(t.Main, 0, c.step, s);
    t.NoiseStart = n - window;
    t.NoiseLength = window;
    t.Ceiling = uint32_t(top);
    return t;
}

} // namespace

TEST(LinCode, TheNoiseWindowTellsDarknessFromLight) {
    struct Row {
        const char* name;
        TWindowLightCase c;
        TWindowLight light;
        double darkFrom; // with wlDarkTail: the dark stretch starts after this fraction of the window
    } rows[] = {
        {"dark", {}, wlDark, 0},
        {"dark with a ghost: the zero comes from after it", {.peakAt = 0.3}, wlDarkTail, 0.3},
        // A reflection of four samples at 15 sigma moves the means of the window's halves by less
        // than their noise, but it would treble the noise measured over the window.
        {"dark with a faint reflection at 40 %: the zero comes from after it",
         {.peakAt = 0.4, .peak = 750},
         wlDarkTail,
         0.4},
        {"dark with a faint reflection at 95 %: too little darkness after it",
         {.peakAt = 0.95, .peak = 750},
         wlThrough,
         0},
        {"dark, every second position", {.step = 2}, wlDark, 0},
        {"light to the end, falling 2 %", {.endAt = 9, .fall = 0.02}, wlThrough, 0},
        {"light to the end, falling 0.5 %", {.endAt = 9, .fall = 0.005}, wlThrough, 0},
        {"light to the end with a reflection in it", {.endAt = 9, .fall = 0.02, .peakAt = 0.6}, wlThrough, 0},
        {"light to the end, every second position", {.endAt = 9, .fall = 0.02, .step = 2}, wlThrough, 0},
        {"an end at a fifth of the window", {.endAt = 0.2, .fall = 0.02}, wlDarkTail, 0.2},
        {"an end half way", {.endAt = 0.5, .fall = 0.02}, wlDarkTail, 0.5},
        {"an end at 70 %", {.endAt = 0.7, .fall = 0.02}, wlDarkTail, 0.7},
        {"an end at 70 %, every second position", {.endAt = 0.7, .fall = 0.02, .step = 2}, wlDarkTail, 0.7},
        // The light of a fibre's far end is a few ten times the noise, and its end's reflection
        // reaches the top of the scale.
        {"faint light to the end", {.endAt = 9, .fall = 0.04, .light = 3000}, wlThrough, 0},
        {"faint light, an end at a tenth",
         {.endAt = 0.1, .fall = 0.04, .light = 3000, .clipped = true},
         wlDarkTail,
         0.1},
        {"faint light, an end half way", {.endAt = 0.5, .fall = 0.04, .light = 3000, .clipped = true}, wlDarkTail, 0.5},
        {"faint light, an end at 70 %", {.endAt = 0.7, .fall = 0.04, .light = 3000, .clipped = true}, wlDarkTail, 0.7},
        {"faint light, an end at 80 %", {.endAt = 0.8, .fall = 0.04, .light = 3000, .clipped = true}, wlDarkTail, 0.8},
        {"faint light, an end at 88 %",
         {.endAt = 0.88, .fall = 0.04, .light = 3000, .clipped = true},
         wlDarkTail,
         0.88},
        // A dozen dark samples after the end's reflection still give a zero; two do not.
        {"faint light, an end at 92 %",
         {.endAt = 0.92, .fall = 0.04, .light = 3000, .clipped = true},
         wlDarkTail,
         0.92},
        {"faint light, an end at 97 %", {.endAt = 0.97, .fall = 0.04, .light = 3000, .clipped = true}, wlThrough, 0},
        {"faint light, an end at 70 %, the receiver recovering from its reflection",
         {.endAt = 0.7, .fall = 0.04, .light = 3000, .clipped = true, .recovery = 30000},
         wlDarkTail,
         0.7},
        {"faint light, an end at 70 %, every second position",
         {.endAt = 0.7, .fall = 0.04, .step = 2, .light = 3000, .clipped = true},
         wlDarkTail,
         0.7},
        {"the tail of a reflection before the window, then dark", {.tail = 30000}, wlDarkTail, 0},
        {"an end at the window's start: its reflection at the top of the scale, then dark",
         {.endAt = 0, .step = 2, .light = 3000, .clipped = true, .tail = 3000},
         wlDarkTail,
         0.02},
    };
    for (const Row& r : rows) {
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::string(r.name) + ", seed " + std::to_string(seed));
            const TLinCode t = Window(r.c, seed);
            const TWindowVerdict v = t.NoiseWindowLight();
            EXPECT_EQ(v.Light, r.light);
            // Light to the end (which refuses a run) is seen by the steady statistics too.
            if (r.light == wlThrough) {
                EXPECT_EQ(t.SteadyNoiseWindowLight().Light, wlThrough) << "steady";
            }
            if (v.Light == wlDarkTail && r.light == wlDarkTail) {
                // The dark end lies past the end, reaches the window's end, and its mean is the
                // dark level within six standard errors.
                EXPECT_GE(v.DarkStart, 200 + int(r.darkFrom * 200));
                EXPECT_EQ(v.DarkStart + v.DarkLength, 400);
                double sum = 0;
                int count = 0;
                for (int p = v.DarkStart; p < 400; p += r.c.step, ++count) sum += t.ValueAtPos(p);
                EXPECT_NEAR(sum / count, 100000, 6 * 50 / std::sqrt(count));
            }
            // The zero and the noise come from darkness only: no sample of the dark stretch (the
            // whole window when it is dark) stands more than six sigma from the dark level.
            if (v.Light == wlDark || v.Light == wlDarkTail) {
                const auto [from, length] = v.Light == wlDark ? std::pair{200, 200}
                                                              : std::pair{v.DarkStart, v.DarkLength};
                double worst = 0;
                for (int p = from; p < from + length; p += r.c.step)
                    worst = std::max(worst, std::fabs(double(t.ValueAtPos(p)) - 100000));
                EXPECT_LT(worst, 6 * 50) << "light in the dark stretch from " << from;
            }
        }
    }
    // A window the trace does not hold, or too few samples to tell.
    TLinCode outside = Window({}, 1);
    outside.NoiseStart = 300;
    EXPECT_EQ(outside.NoiseWindowLight().Light, wlUnknown);
    EXPECT_EQ(Window({.step = 8}, 1).NoiseWindowLight().Light, wlUnknown);
}

// A receiver that recovers slowly from the end's reflection: some three and a half sigma at
// first, so that hardly a sample strays six from the dark, falling e-fold over 14 samples. The
// halves and the trend of the long dark stretch from there hardly show it; its first samples do:
// the dark end, whose mean is the zero, begins past them, and the rest of the recovery moves
// that mean by less than its standard error.
TEST(LinCode, TheDarkEndBeginsPastTheReceiversSlowRecovery) {
    const TWindowLightCase c{
        .endAt = 0.175, .fall = 0.04, .light = 3000, .clipped = true, .recovery = 180, .recoverySamples = 14};
    const int recoveryFrom = 200 + 35 + 4; // the window, the end, its reflection
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const TWindowVerdict v = Window(c, seed).NoiseWindowLight();
        ASSERT_EQ(v.Light, wlDarkTail);
        EXPECT_EQ(v.DarkStart + v.DarkLength, 400);
        double recovery = 0;
        for (int p = std::max(v.DarkStart, recoveryFrom); p < 400; ++p)
            recovery += c.recovery * std::exp(-double(p - recoveryFrom) / c.recoverySamples);
        EXPECT_LT(recovery / v.DarkLength, 50 / std::sqrt(double(v.DarkLength)))
            << "the dark end begins at " << v.DarkStart;
    }
}

namespace {

// A noise window of the samples v (positions 0, 1, ...).
TLinCode WindowOf(const std::vector<uint32_t>& v) {
    TLinCode t;
    FillRun(t.Main, 0, 1, v);
    t.NoiseStart = 0;
    t.NoiseLength = int(v.size());
    return t;
}

} // namespace

// Dark windows are never lit to their end by the steady statistics: windows of a few dozen samples
// (the last tenth of 2 to 10 km), whose noise the fine statistics measure over 32 of them and now
// and then at half its size (with normal noise of 3 or 30 codes, or read on steps of 8 codes), and
// long windows whose samples sit in two groups 8 codes apart, each shared by two neighbours (the
// memory banks' phases of an interleaved read), whose medians jump from one group to the other as
// their shares shift. A fast run judges every refresh's window: by the fine statistics some 1 in
// 400 such dark windows of a few dozen samples, and nearly half of those in two groups, are lit
// to their end, and the run was refused.
TEST(LinCode, TheSteadyStatisticsFindNoLightToTheEndOfADarkWindow) {
    struct {
        const char* name;
        int samples;
        double noise;
        double step = 1;  // the samples' code step
        double upper = 0; // the share of pairs of samples in the upper group, 8 codes up
    } rows[] = {
        {"33 samples, noise 3", 33, 3},
        {"69 samples, noise 3", 69, 3},
        {"143 samples, noise 3", 143, 3},
        {"37 samples, noise 30", 37, 30},
        {"45 samples, noise 30 on steps of 8", 45, 30, 8},
        {"400 samples in two groups, half in each", 400, 1.2, 1, 0.5},
        {"2361 samples in two groups, half in each", 2361, 1.2, 1, 0.5},
        {"2361 samples in two groups, a tenth in the upper", 2361, 1.2, 1, 0.1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const int seeds = r.samples > 200 ? 100 : 1500;
        int lit = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
            std::mt19937_64 rng(uint64_t(seed) * 7919 + uint64_t(r.samples));
            std::normal_distribution<double> noise(0, r.noise);
            std::bernoulli_distribution upper(r.upper);
            std::vector<uint32_t> v;
            bool up = false;
            for (int i = 0; i < r.samples; ++i) {
                if (i % 2 == 0) up = upper(rng);
                const double x = 3341520 + (up ? 8 : 0) + noise(rng);
                v.push_back(uint32_t(r.upper > 0 ? std::lround(x) : std::floor(x / r.step) * r.step));
            }
            if (WindowOf(v).SteadyNoiseWindowLight().Light == wlThrough) ++lit;
        }
        EXPECT_EQ(lit, 0) << "of " << seeds << " dark windows";
    }
}

// A short window (2 km of 5 m points, 37 samples) lit to its end: the fibre's backscatter, the
// end's reflection at the top of the scale, and the receiver still falling from it at the window's
// end, all but noiseless, as the simulated reflectometer gave them. A third of its differences are
// light; the steady noise comes from the rest and sees the light to the end. (A noise taken from
// all but the widest tenth of the differences read it some million codes and the window dark.)
TEST(LinCode, TheSteadyStatisticsSeeAnEndsReflectionFallingToTheEndOfAShortWindow) {
    const std::vector<uint32_t> v = {2707301, 2707239, 2707177,  2707112,  2707051,  2706987, 2706923, 2706860,
                                     2706798, 2706733, 2706669,  2706608,  2706544,  2706481, 2706417, 2706357,
                                     2706294, 2706230, 2706170,  2706105,  2706043,  2705980, 2705918, 2705857,
                                     2705793, 3741593, 13064329, 13064329, 13064329, 9648941, 4831922, 3633261,
                                     3090353, 2836383, 2717495,  2661843,  2635794};
    const TLinCode t = WindowOf(v);
    EXPECT_EQ(t.NoiseWindowLight().Light, wlThrough);
    EXPECT_EQ(t.SteadyNoiseWindowLight().Light, wlThrough);
}
