// The acquisition plan: window, point count, sweeps per start, the segment table, the parameter
// block as the instrument finds it, the duration estimates, and plans that cannot work.
#include <gtest/gtest.h>

#include "host/abi/UnitOTDR.h"
#include "korvane/RecordingLink.h"
#include "korvane/RelmoBench.h"

namespace {

// A device on a recording link that answers every segment-table status with 7.
struct TPlanned {
    // Wires the device to the recording link with protocol 1 and a 40.2 time base. DspEnd 0x240 is
    // where the ring may start, which is the 0x240 the segment test sets as RingStart. The queued
    // answers are meant to be taken in order by the status reads a plan makes.
    TPlanned() {
        d.Link = &link;
        d.Protocol = 1;
        d.Info.TimeBase = 40.2;
        d.Info.DspEnd = 0x240;
        d.Unit = std::make_unique<TUnitOTDR>("SMD/1.31/1.55", 1310, 1550);
        for (int i = 0; i < 64; ++i) link.Answer({7});
    }
    // LmaxNS and L2 both take the range. The tests only change Serial, Sum and Modes from here;
    // ScaleAVR 64 is the averaging that a plan may rewrite.
    TParametersMF Set(double rangeNs) const {
        TParametersMF s;
        s.Model = 650;
        s.Unit = "SMD/1.31/1.55";
        s.LmaxNS = rangeNs;
        s.L2 = rangeNs;
        s.Serial = 1;
        s.Takt = 2;
        s.Sum = 1;
        s.ScaleAVR = 64;
        s.AVR = 4;
        s.NumLaser = 0;
        return s;
    }
    TRecordingLink link;
    TRelmoPlus d;
};

} // namespace

// For every range and serial, the plan must keep PointCount at 3 modulo 4, RawLength at serial
// times PointCount, and StartSkip on a multiple of 4. The raw trace must fit the ring only when
// the plan uses neither overlap nor gap.
TEST(RelmoPlanning, RangesThatFitTheRing) {
    for (double range : {10000.0, 51234.0, 100000.0, 250000.0, 600000.0, 1400000.0}) {
        for (int serial : {1, 2, 4}) {
            TPlanned p;
            TParametersMF set = p.Set(range);
            set.Serial = int16_t(serial);
            set.Modes.ModeZ = 1;
            ASSERT_EQ(p.d.RangeSetup(&set), 1) << range << " " << serial;
            EXPECT_EQ(p.d.Plan.PointCount % 4, 3) << range;
            EXPECT_EQ(p.d.Plan.RawLength, serial * p.d.Plan.PointCount);
            EXPECT_EQ(p.d.Plan.Window.StartSkip % 4, 0);
            if (p.d.Plan.Overlap == 0 && p.d.Plan.Window.Gap == 0) {
                EXPECT_LE(p.d.Plan.RawLength, p.d.Ring.RingLength);
            }
            // With one serial, a requested ModeZ is recorded as off.
            if (serial == 1) {
                EXPECT_EQ(p.d.ModeRecord[mModeZ], 0);
            }
        }
    }
    // A 100000 ns plan must need neither overlap nor gap.
    TPlanned p;
    TParametersMF set = p.Set(100000);
    ASSERT_EQ(p.d.RangeSetup(&set), 1);
    EXPECT_EQ(p.d.Plan.Overlap, 0);
    EXPECT_EQ(p.d.Plan.Window.Gap, 0);
}

// Four sums with ScaleAVR 64 should give 3 sweeps per start and 21 runs. ScaleAVR is then
// rewritten to 3 x 21 = 63, the largest such product not above 64.
TEST(RelmoPlanning, SweepsPerStart) {
    TPlanned p;
    TParametersMF set = p.Set(100000);
    set.Sum = 4;
    ASSERT_EQ(p.d.RangeSetup(&set), 1);
    EXPECT_EQ(p.d.Plan.SweepsPerStart, 3);
    EXPECT_EQ(p.d.Plan.Runs, 21);
    EXPECT_EQ(set.ScaleAVR, 63);
}

// Each row gives the total points, whether they fit, and the expected row count and mask. The
// masks 0, 1, 3, 7, 15 follow 2^(count-1) - 1, so 30000 points give 3 rows and mask 3. 60000
// points do not fit, and for that row SegmentCompute must return false.
TEST(RelmoPlanning, SegmentsOfALongPlan) {
    struct Row {
        int total;
        bool fits;
        int count, mask;
    } rows[] = {{10000, true, 1, 0}, {20000, true, 2, 1},  {30000, true, 3, 3},
                {40000, true, 4, 7}, {48000, true, 5, 15}, {60000, false, 0, 0}};
    for (const Row& r : rows) {
        TPlanned p;
        p.d.Ring.RingStart = 0x240;
        p.d.AcqRecord.Serial = 1;
        p.d.Plan.RawLength = r.total;
        EXPECT_EQ(p.d.SegmentCompute(), r.fits) << r.total;
        if (!r.fits) continue;
        EXPECT_EQ(p.d.SegmentTable.Count, r.count) << r.total;
        EXPECT_EQ(p.d.SegmentTable.Mask, r.mask) << r.total;
        // The ring's own bank (moved to the last row) and banks of at most 8192 points.
        int sum = 0, large = 0;
        for (int i = 0; i < r.count; ++i) {
            // No row may pass 0x4000 - 0x240 = 15808 points, and the row sizes must add up to the
            // total.
            EXPECT_LE(p.d.SegmentTable.Rows[i].SegPoints, 0x4000 - 0x240);
            large += p.d.SegmentTable.Rows[i].SegPoints > 8192;
            sum += p.d.SegmentTable.Rows[i].SegPoints;
        }
        EXPECT_LE(large, 1);
        EXPECT_EQ(sum, r.total);
    }
}

// For generations 0 and 2, each of the first 43 parameter words held by the simulated instrument
// must match word i of segment row 0. The checks below pin the row count, raw length, pulse
// samples, sweeps per start, and StartSkip counted in fours.
TEST(RelmoPlanning, ParameterBlockAsTheInstrumentFindsIt) {
    for (int generation : {0, 2}) {
        TRelmoBench bench(generation);
        ASSERT_EQ(bench.Attach(), 0);
        TParametersMF set = bench.Set(250000, 64, 20);
        set.Modes.vA = 1;
        TRelmoPlus& d = bench.device;
        ASSERT_EQ(d.RangeSetup(&set), 1);
        for (int i = 0; i < 43; ++i) EXPECT_EQ(bench.measure->ParamWord(i), d.SegmentTable.Word(i, 0)) << i;
        EXPECT_EQ(bench.measure->ParamWord(1), 1);
        EXPECT_EQ(bench.measure->ParamWord(5), 0x240); // row 0 buffer address
        EXPECT_EQ(bench.measure->ParamWord(6), d.Plan.RawLength);
        EXPECT_EQ(bench.measure->ParamWord(32), 1);
        EXPECT_EQ(bench.measure->ParamWord(33), d.Plan.PulseSamples);
        EXPECT_EQ(bench.measure->ParamWord(34), d.Plan.SweepsPerStart);
        EXPECT_EQ(bench.measure->ParamWord(35), d.Plan.Window.StartSkip / 4);
        EXPECT_EQ(bench.measure->ParamWord(36), 1);
        EXPECT_EQ(bench.measure->ParamWord(40), 210);
        EXPECT_EQ(bench.measure->ParamWord(41), 511);
    }
}

// Each row overrides NumOvl, DspEnd, Sum, ModeZ and Serial. A rejected plan must set Error 11. The
// plan with 100 sums is accepted and must still keep at least one sweep per start and leave Error
// at 0.
TEST(RelmoPlanning, PlansThatCannotWork) {
    struct Row {
        const char* name;
        int numOvl;
        int dspEnd;
        double sum;
        int modeZ, serial;
        int result;
    } rows[] = {
        {"no banks", 0, 0x240, 1, 0, 1, 0},
        {"ring start at the top", 2, 0x3FFF, 1, 0, 1, 0},
        {"banks beyond the segment rows", 6, 0x240, 1, 2, 2, 0},
        {"more sums than a start holds", 2, 0x240, 100, 0, 1, 1},
    };
    for (const Row& r : rows) {
        TPlanned p;
        p.d.Ring.NumOvl = r.numOvl;
        p.d.Info.DspEnd = uint16_t(r.dspEnd);
        // The ModeZ row asks for a 3000000 ns range instead of 100000.
        TParametersMF set = p.Set(r.modeZ ? 3000000 : 100000);
        set.Sum = r.sum;
        set.Serial = int16_t(r.serial);
        set.Modes.ModeZ = r.modeZ;
        EXPECT_EQ(p.d.RangeSetup(&set), r.result) << r.name;
        if (r.result) {
            EXPECT_GE(p.d.Plan.SweepsPerStart, 1) << r.name;
            EXPECT_EQ(p.d.Error, 0) << r.name;
        } else {
            EXPECT_EQ(p.d.Error, 11) << r.name;
        }
    }
}

// Speed 0 leaves only the accumulation time. The test expects the transfer share with
// MaxBlockValue 0, scaled by 0.8, to equal the share with MaxBlockValue -1.
TEST(RelmoPlanning, DurationEstimates) {
    TPlanned p;
    TParametersMF set = p.Set(100000);
    p.link.Speed = 115200;
    p.link.MaxBlockValue = 0;
    const double split = p.d.EstimateDuration(set, 256);
    p.link.MaxBlockValue = -1;
    const double whole = p.d.EstimateDuration(set, 256);
    p.link.Speed = 0;
    const double accumulation = p.d.EstimateDuration(set, 256);
    EXPECT_GT(accumulation, 0);
    EXPECT_NEAR((split - accumulation) * 0.8, whole - accumulation, 1e-9);
    // The averages for a time come back to about that time.
    p.link.Speed = 115200;
    const int n = p.d.AveragesForTime(set, 10.0);
    EXPECT_GT(n, 0);
    int value = 10;
    // Service 15 with a parameter block overwrites value with the averages for its 10 s and
    // returns 1. Without a block it returns 0.
    EXPECT_EQ(p.d.Service(15, &value, &set), 1);
    EXPECT_EQ(value, n);
    EXPECT_EQ(p.d.Service(15, &value, nullptr), 0);
}
