// The trace blocks a measurement writes: the header from the parameter set and the device, and
// the segments, scale values and data points of a converted raw trace.
#include <gtest/gtest.h>

#include <cmath>

#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"
#include "libs/korvane/LinCode.h"
#include "libs/korvane/RelmoPlus.h"
#include "model/SorData.h"
#include "model/SorDataPts.h"
#include "model/SorFxdParams.h"
#include "model/SorQZVParams.h"
#include "model/SorSupParams.h"

namespace {

struct TFill {
    TFill() {
        d.Info.TimeBase = 40.2;
        d.Info.Model = 611;
        d.Unit = std::make_unique<TUnitOTDR>("SMD/1.31/1.55", 1310, 1550);
        d.AcqRecord.Serial = 1;
        d.AcqRecord.Takt = 2;
        set.Model = 611;
        set.Unit = "SMD/1.31/1.55";
        set.LmaxNS = 200000;
        set.L2 = 200000;
        set.Serial = 1;
        set.Takt = 2;
        set.Sum = 1;
        set.ScaleAVR = 64;
        set.AVR = 1;
        set.NumLaser = 1;
        d.Params = std::make_unique<TParametersMF>(set);
    }
    // A part of n Main samples, each value v(i), with its zero and span.
    template <class F> void Part(int n, F v, int frontCount = 0) {
        part.Front.Count = frontCount;
        part.Front.Step = 2;
        part.Front.Alloc();
        part.Main.First = part.Front.End();
        part.Main.Count = n;
        part.Main.Alloc();
        for (int i = 0; i < n; ++i) part.Main.Data[size_t(i)] = v(i);
        part.Accumulations = 64;
        part.Zero = 1000;
        part.Span = 1000000;
        part.Ceiling = 1001000;
    }
    TRelmoPlus d;
    TParametersMF set;
    TSorData sor;
    TLinCode part;
};

} // namespace

TEST(RelmoSorFill, HeaderValues) {
    TFill f;
    f.d.Unit->lowPower = 1;
    f.d.Unit->Laser(1)->Ph_mW = 10.0;
    f.d.FillSorHeader(&f.set, &f.sor);
    EXPECT_EQ(f.sor.FxdParams->AR, 999999);
    EXPECT_EQ(f.sor.QZVParams->MM[0].PWU, 99);
    EXPECT_STREQ(f.sor.SupParams->OT.c_str(), "v1.1[611]");
    EXPECT_EQ(f.sor.Progress.Mode, 1u);
    EXPECT_DOUBLE_EQ(f.sor.Progress.RangeEnd, 200000);
    // DS 0 would make the planned points a division by zero.
    EXPECT_GT(f.sor.Progress.PointCount, 0);
    // The one helper: the extended-precision reciprocal, where a double division gives more.
    EXPECT_EQ(PerUnit<int32_t>(200000, 0.2), 999999);
    EXPECT_EQ(PerUnit<int16_t>(10.0, 0.1), 99);
    EXPECT_EQ(PerUnit<int16_t>(1e9, 0.2), 32767);
}

TEST(RelmoSorFill, ScaleOfTheLevels) {
    struct Row {
        const char* name;
        bool el;
        double sc;
        int offsetOnce;
        uint16_t max;
        bool flag14;
    } rows[] = {
        {"plain", false, 0, 0, 36123, false},
        {"EL module", true, 0, 0, 32499, true},
        {"SC once", false, 30.5, 1, 30500, false},
    };
    for (const Row& r : rows) {
        TFill f;
        if (r.el) f.d.Unit->ID = "SMD/EL/1.55";
        f.d.Unit->SC = r.sc;
        f.d.Run.OffsetOnce = r.offsetOnce;
        f.set.MeasMode = 1; // fast: only the one-shot offset applies SC
        f.d.Params->MeasMode = 1;
        f.d.FillSorHeader(&f.set, &f.sor);
        f.Part(100, [](int) { return 5000u; });
        f.d.TraceToDataPoints(&f.part, &f.sor);
        EXPECT_EQ(f.sor.QZVParams->MAX, r.max) << r.name;
        EXPECT_EQ((f.sor.QZVParams->Flags >> 14) & 1, r.flag14 ? 1 : 0) << r.name;
        EXPECT_EQ(f.d.Run.OffsetOnce, 0) << r.name;
        if (r.offsetOnce) {
            // Cleared: the next conversion keeps the plain scale.
            f.d.TraceToDataPoints(&f.part, &f.sor);
            EXPECT_EQ(f.sor.QZVParams->MAX, 36123) << r.name;
        }
    }
}

TEST(RelmoSorFill, SegmentsAndDataPoints) {
    TFill f;
    f.d.FillSorHeader(&f.set, &f.sor);
    // A sample equal to Zero, one below it, a bright one and one far below the scale.
    f.Part(4, [](int i) { return std::array<uint32_t, 4>{1000u, 900u, 500000u, 1001u}[size_t(i)]; });
    f.d.TraceToDataPoints(&f.part, &f.sor);
    TSorBlockDataPoints& dp = *f.sor.DataPts;
    ASSERT_EQ(dp.TNDP, 4);
    ASSERT_EQ(dp.TSF, 1);
    const TSorBlockDataPoints1SF* first = dp.Sets->GetItem(0);
    EXPECT_EQ(f.sor.FxdParams->TPW, 1); // an empty Front: Main is segment 0
    EXPECT_EQ(f.sor.FxdParams->NPPW[0], 4);
    // By hand: MAX is 36123, so the floor is -36.123 dB and a linear step above Zero is
    // 10^(36.123 / 5) / Span = 16.7726. A sample s lies at -36.123 + 5 log10((s - Zero) x 16.7726)
    // dB (the opposite sign below Zero), stored as -level x 1000:
    //   1000 (Zero)     -36.123 dB  -> 36123
    //   900             -52.246 dB  -> 52246
    //   500000          -1.5095 dB  -> 1509
    //   1001            -30.000 dB  -> 30000
    const double byHand[4] = {36123, 52246, 1509, 30000};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(first->DSF[size_t(i)], byHand[i], 1) << i;
    EXPECT_GE(first->DSF[1], first->DSF[0]); // below Zero: a level, not four thousand million above it
    EXPECT_LT(first->DSF[2], first->DSF[3]);
    // A level below -65.535 dB (a deep scale of a gain-pass merge) is held at the bottom.
    f.d.Passes.PassGain = 3;
    f.part.GainRatio = 200;
    f.part.Main.Data[3] = 0;
    f.d.TraceToDataPoints(&f.part, &f.sor);
    EXPECT_EQ(dp.Sets->GetItem(0), first); // the same count reuses the record
    EXPECT_EQ(first->DSF[3], 65535);

    // With a Front, segments follow in order.
    TFill g;
    g.d.FillSorHeader(&g.set, &g.sor);
    g.Part(
        10, [](int) { return 3000u; }, 5);
    g.d.TraceToDataPoints(&g.part, &g.sor);
    EXPECT_EQ(g.sor.FxdParams->TPW, 2);
    EXPECT_EQ(g.sor.FxdParams->NPPW[0], 5);
    EXPECT_EQ(g.sor.FxdParams->NPPW[1], 10);
    EXPECT_EQ(g.sor.FxdParams->DS[0], 2 * g.sor.FxdParams->DS[1]);

    // No samples: the blocks are updated, the points emptied.
    TFill h;
    h.d.FillSorHeader(&h.set, &h.sor);
    h.Part(0, [](int) { return 0u; });
    h.d.TraceToDataPoints(&h.part, &h.sor);
    EXPECT_EQ(h.sor.FxdParams->NAV, 64);
    EXPECT_EQ(h.sor.DataPts->TNDP, 0);
    EXPECT_EQ(h.sor.DataPts->TSF, 0);
    EXPECT_EQ(h.sor.DataPts->Sets->GetCount(), 0);
}
