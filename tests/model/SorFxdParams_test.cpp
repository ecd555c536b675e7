/*
 * Checks the fixed-parameters block at revisions 100, 110 and 200. The tests cover the defaults of
 * a new block, the written size for each segment count, the exact byte layout at 1.1 and round
 * trips through the shared TBlockRoundTrip suite. They also cover rejecting a bad segment count or
 * an unknown revision, the unit conversions of the threshold setters and getters, and the date
 * text. Last come the mapping between points, time and distance across pulse segments, and the
 * dump text and Assign copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

#include "model/SorFxdParams.h"
#include "tests/model/BlockFixture.h"
#include "tests/model/BlockRoundTrip.h"

namespace {

// Gives every field a distinct value that differs from its default, so a field that is lost or
// left unread shows up in a comparison. SetTPW comes first because it sizes the three arrays that
// the loop then indexes.
void FillFxd(TSorBlockFixedParameters& x, int tpw) {
    x.DTS = 1700000000u;
    x.UD = "mt";
    x.AW = 13105;
    x.AO = -250;
    x.AOD = 12;
    x.SetTPW(tpw);
    for (int k = 0; k < tpw; ++k) {
        x.PWU[size_t(k)] = int16_t(10 * (k + 1));
        x.DS[size_t(k)] = 40000 * (k + 1);
        x.NPPW[size_t(k)] = 1000 + k;
    }
    x.GI = 146800;
    x.BC = 815;
    x.NAV = 4096;
    x.AT = 300;
    x.AR = 500000;
    x.ARD = 100;
    x.FPO = 7;
    x.NF = 40000;
    x.NFSF = 1000;
    x.PO = 120;
    x.LT = 150;
    x.RT = 55000;
    x.ET = 4000;
    x.TT = "BD";
    x.WC[0] = 1;
    x.WC[1] = -2;
    x.WC[2] = 3;
    x.WC[3] = -4;
}

} // namespace

// What a new block gives a new trace: the time it was made, the limits a trace that nobody set
// keeps (0.2 dB loss, -40 dB reflectance, 3 dB end of fibre), three pulse segments of ten
// points each, and what it writes and reads back.
TEST(TSorBlockFixedParameters, ANewBlockIsDatedNowAndGivesTheTraceItsLimits) {
    const uint32_t before = uint32_t(std::time(nullptr));
    TSorBlockFixedParameters x;
    EXPECT_GE(x.DTS, before);
    EXPECT_LE(x.DTS, uint32_t(std::time(nullptr)));
    EXPECT_DOUBLE_EQ(x.GetLossThreshold(), 0.2);
    EXPECT_DOUBLE_EQ(x.GetReflectanceThreshold(), -40.0);
    EXPECT_DOUBLE_EQ(x.GetEndThreshold(), 3.0);
    EXPECT_EQ(x.GetPointCount(), 10);
    // At 200, three segments give 112 bytes.
    EXPECT_EQ(WrittenBytes(x, 200).size(), 112u);
    TSorBlockFixedParameters back;
    // The target is first filled with other values, so every field checked below proves it was
    // read rather than left as it was.
    FillFxd(back, 1);
    ReadBytesInto(back, WrittenBytes(x, 200), 200);
    EXPECT_EQ(back.DTS, x.DTS);
    EXPECT_EQ(back.UD, "km");
    EXPECT_EQ(back.TT, "ST");
    EXPECT_EQ(back.TPW, 3);
    // Only the first of the three segments holds pulse width 10 and 10 points; the other two are
    // zero, which is why GetPointCount is 10.
    EXPECT_EQ(back.PWU, (std::vector<int16_t>{10, 0, 0}));
    EXPECT_EQ(back.NPPW, (std::vector<int32_t>{10, 0, 0}));
    EXPECT_EQ(back.GetLossThreshold(), x.GetLossThreshold());
    EXPECT_EQ(back.GetEndThreshold(), x.GetEndThreshold());
    EXPECT_EQ(back.GI, x.GI);
    EXPECT_EQ(back.BC, x.BC);
}

TEST(TSorBlockFixedParameters, SizesAndLayoutAtEachRevision) {
    struct Row {
        uint16_t rev;
        int tpw;
        int size;
    } rows[] = {{200, 1, 92}, {110, 1, 54}, {100, 1, 54}, {200, 3, 112}, {110, 3, 74}, {209, 0, 82}};
    for (const Row& r : rows) {
        TSorBlockFixedParameters x;
        x.SetTPW(r.tpw);
        EXPECT_EQ(WrittenBytes(x, r.rev).size(), size_t(r.size)) << r.rev << " " << r.tpw;
        // The size reported after the write is the number of bytes just written at that revision.
        EXPECT_EQ(x.GetSize(), r.size);
    }
    // The arrays follow one another: all PWU, then all DS, then all NPPW.
    TSorBlockFixedParameters x;
    FillFxd(x, 2);
    // At 1.1 there is no AOD, AT, ARD, TT or WC, AO is 32 bits, and NF through ET are six 16-bit
    // values. With two segments the total is 44 + 20 = 64 bytes.
    Bytes b = WrittenBytes(x, 110);
    Bytes want;
    Put32(want, 1700000000);
    want.insert(want.end(), {'m', 't'});
    Put16(want, 13105);
    Put32(want, -250);
    Put16(want, 2);
    Put16(want, 10);
    Put16(want, 20);
    Put32(want, 40000);
    Put32(want, 80000);
    Put32(want, 1000);
    Put32(want, 1001);
    Put32(want, 146800);
    Put16(want, 815);
    Put32(want, 4096);
    Put32(want, 500000);
    Put32(want, 7);
    for (int v : {40000, 1000, 120, 150, 55000, 4000}) Put16(want, v);
    EXPECT_EQ(b, want);
}

template <> struct TBlockRoundTrip<TSorBlockFixedParameters> {
    static std::vector<uint16_t> Revisions() { return {100, 110, 200}; }
    static void Fill(TSorBlockFixedParameters& x) { FillFxd(x, 3); }
    static void Prepare(TSorBlockFixedParameters&) {}
    static void Check(TSorBlockFixedParameters& x, TSorBlockFixedParameters& back, uint16_t rev) {
        // Below 2.0 the fields missing at that revision are first checked to be defaults. They are
        // then copied from the source, so the dump comparison covers only the fields that were
        // really stored.
        if (rev < 200) {
            // Fields of 2.0 only keep their defaults.
            EXPECT_EQ(back.AOD, 0);
            EXPECT_EQ(back.AT, 0);
            EXPECT_EQ(back.ARD, 0);
            EXPECT_EQ(back.TT, "ST");
            EXPECT_EQ(back.WC[3], 0);
            back.AOD = x.AOD;
            back.AT = x.AT;
            back.ARD = x.ARD;
            back.TT = x.TT;
            std::copy(std::begin(x.WC), std::end(x.WC), std::begin(back.WC));
        }
        EXPECT_EQ(DumpOf(back), DumpOf(x));
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(FixedParameters, BlockRoundTrip, TSorBlockFixedParameters);

TEST(TSorBlockFixedParameters, ReadResizesTheArrays) {
    TSorBlockFixedParameters five;
    FillFxd(five, 5);
    TSorBlockFixedParameters x;
    x.SetTPW(1);
    ReadBytesInto(x, WrittenBytes(five, 200), 200);
    EXPECT_EQ(x.TPW, 5);
    EXPECT_EQ(x.PWU.size(), 5u);
    EXPECT_EQ(x.DS.size(), 5u);
    EXPECT_EQ(x.NPPW.size(), 5u);
    EXPECT_EQ(x.NPPW[4], 1004);
    // SetTPW drops the contents only when the count changes.
    x.SetTPW(5);
    EXPECT_EQ(x.PWU[1], 20);
    // A new count zero-fills the arrays; a negative count gives 0 and empty arrays.
    x.SetTPW(2);
    EXPECT_EQ(x.PWU, (std::vector<int16_t>{0, 0}));
    x.SetTPW(-4);
    EXPECT_EQ(x.TPW, 0);
    EXPECT_TRUE(x.PWU.empty());
}

TEST(TSorBlockFixedParameters, ImpossibleSegmentCountFailsTheBlock) {
    LogCapture log("fxd-count");
    TSorBlockFixedParameters src;
    FillFxd(src, 1);
    Bytes good = WrittenBytes(src, 200);
    // The ten bytes before DTS (the 'FxdParams' name and its NUL) plus DTS, UD, AW, AO and AOD put
    // the 16-bit TPW at offset 26. With one segment, 92 - 28 = 64 bytes follow the count, which is
    // the number the log reports.
    const size_t tpwAt = 10 + 4 + 2 + 2 + 4 + 4;
    for (int bad : {-1, -32768, 32767, 3}) {
        Bytes b = good;
        // The count is stored little-endian, low byte first.
        b[tpwAt] = uint8_t(bad);
        b[tpwAt + 1] = uint8_t(bad >> 8);
        // 3 is a possible count, but cutting the block to 53 bytes leaves 25 after the count.
        // Three segments need 30.
        if (bad == 3) b.resize(tpwAt + 2 + 25); // three segments need 30 bytes
        TSorBlockFixedParameters x;
        // A return of 2 means the block failed. The default TPW of 3 and its arrays stay, and GI
        // keeps its default of 1.
        EXPECT_EQ(ReadBytesInto(x, b, 200), 2) << bad;
        EXPECT_EQ(x.TPW, 3) << bad;
        EXPECT_EQ(x.PWU.size(), 3u);
        EXPECT_EQ(x.GI, 1); // nothing after the count was read
    }
    EXPECT_NE(log.Text().find("D E\t FxdParams bad count: TPW=-1, 64 bytes left\n"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("D E\t FxdParams bad count: TPW=32767, 64 bytes left\n"), std::string::npos);
}

TEST(TSorBlockFixedParameters, RevisionGateKeepsDefaults) {
    LogCapture log("fxd-gate");
    TSorBlockFixedParameters src;
    FillFxd(src, 2);
    TSorBlockFixedParameters x;
    x.DTS = 5;
    // 300 is beyond the newest revision read, 209, so nothing is read: DTS keeps 5 and TPW keeps
    // its default.
    ReadBytesInto(x, WrittenBytes(src, 200), 300);
    EXPECT_EQ(x.DTS, 5u);
    EXPECT_EQ(x.TPW, 3);
    EXPECT_NE(log.Text().find("D E\t FxdParams read error: RevNo=300 > 209\n"), std::string::npos);
}

TEST(TSorBlockFixedParameters, ThresholdSettersAndGetters) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TSorBlockFixedParameters x;
    EXPECT_DOUBLE_EQ(x.GetBackscatter(), -80.0);
    x.SetReflectanceThreshold(-40.0);
    // Reflectance is stored as the magnitude in thousandths of a dB: -40 dB is kept as 40000.
    EXPECT_EQ(x.RT, 40000);
    EXPECT_DOUBLE_EQ(x.GetReflectanceThreshold(), -40.0);
    struct Row {
        double v;
        uint16_t lt;
    } rows[] = {{0.2, 200}, {0.0256, 26}, {65.535, 65535}, {1e9, 65535}, {-3.0, 0}, {nan, 0}};
    for (const Row& r : rows) {
        x.SetLossThreshold(r.v);
        EXPECT_EQ(x.LT, r.lt) << r.v;
        x.SetEndThreshold(r.v);
        EXPECT_EQ(x.ET, r.lt) << r.v;
    }
    x.SetEndThreshold(6.0);
    EXPECT_DOUBLE_EQ(x.GetEndThreshold(), 6.0);
    x.SetLossThreshold(0.05);
    EXPECT_DOUBLE_EQ(x.GetLossThreshold(), 0.05);
    x.SetReflectanceThreshold(-100.0); // -100 dB does not fit 16 bits
    EXPECT_EQ(x.RT, 65535);
    x.PO = 2500;
    // PO is in thousandths: 2500 is 2.5.
    EXPECT_DOUBLE_EQ(x.GetPowerOffset(), 2.5);
    x.NF = 30000;
    x.NFSF = 1000;
    // The result is -NF / NFSF, so 30000 / 1000 gives -30. An NFSF of 0 gives 0 instead of
    // dividing.
    EXPECT_DOUBLE_EQ(x.GetNF(), -30.0);
    x.NFSF = 0;
    EXPECT_EQ(x.GetNF(), 0.0);
    x.SetBC(-81.5);
    // BC holds the magnitude in tenths of a dB: -81.5 is stored as 815.
    EXPECT_EQ(x.BC, 815);
    x.SetBC(nan);
    EXPECT_EQ(x.BC, 0);
    x.SetGI(1.4682);
    // GI holds the index multiplied by 100000: 1.4682 is 146820.
    EXPECT_EQ(x.GI, 146820);
}

TEST(TSorBlockFixedParameters, DateTimeText) {
    std::tm local{};
    local.tm_mday = 5;
    local.tm_mon = 2;
    local.tm_year = 124;
    local.tm_hour = 9;
    local.tm_min = 7;
    local.tm_sec = 3;
    // tm_mon counts from 0 and tm_year from 1900. With tm_isdst at -1, mktime works out daylight
    // saving itself, so the local text shows exactly the fields set. The text is day.month.year,
    // three spaces, then the time.
    local.tm_isdst = -1;
    TSorBlockFixedParameters x;
    x.DTS = uint32_t(std::mktime(&local));
    EXPECT_EQ(x.GetDateTimeText(), "05.03.2024   09:07:03");
}

TEST(TSorBlockFixedParameters, TimeAxis) {
    TSorBlockFixedParameters x;
    x.GI = 146800;
    // With GI 146800 the index is 1.468. 100000 units of 1e-10 s times 299792.458 km/s, divided by
    // 1.468, give about 2.04218 km.
    EXPECT_NEAR(x.TimeToDistance(100000), 2.04218, 1e-5);
    EXPECT_NEAR(x.DistanceToTime(x.TimeToDistance(12345.0)), 12345.0, 1e-7);
    // One segment, spacing 1 time unit, 1000 points.
    x.SetTPW(1);
    x.AO = 0;
    x.DS[0] = 10000;
    x.NPPW[0] = 1000;
    x.PWU[0] = 30;
    EXPECT_EQ(x.GetPointCount(), 1000);
    EXPECT_DOUBLE_EQ(x.PointToTime(10), 10);
    EXPECT_DOUBLE_EQ(x.TimeToPoint(10.5), 10.5);
    // Times before the start, and NaN, give -1. Times past the end clamp to the point count, 1000,
    // as PointToTime does for points.
    EXPECT_DOUBLE_EQ(x.TimeToPoint(-0.1), -1);
    EXPECT_DOUBLE_EQ(x.TimeToPoint(std::nan("")), -1);
    EXPECT_DOUBLE_EQ(x.TimeToPoint(1000), 1000);
    EXPECT_DOUBLE_EQ(x.TimeToPoint(2000), 1000);
    EXPECT_DOUBLE_EQ(x.PointToTime(5000), 1000);
    EXPECT_EQ(x.GetPulseWidthAtTime(500), 30);
    // Two segments of 100 points with spacings 1 and 2.
    x.SetTPW(2);
    x.DS = {10000, 20000};
    x.NPPW = {100, 100};
    x.PWU = {10, 100};
    // The first segment covers times 0..100. Point 150 is 50 points into the second segment at
    // spacing 2: 100 + 100 = 200.
    EXPECT_DOUBLE_EQ(x.PointToTime(150), 200);
    EXPECT_DOUBLE_EQ(x.TimeToPoint(200), 150);
    EXPECT_EQ(x.GetSegmentOfPoint(100), 1);
    // A point past the last segment counts as being in the last one.
    EXPECT_EQ(x.GetSegmentOfPoint(250), 1);
    EXPECT_EQ(x.GetSegmentOfPoint(99), 0);
    EXPECT_DOUBLE_EQ(x.GetStartTime(), 0);
    EXPECT_DOUBLE_EQ(x.GetEndTime(), 300);
    // A span of 10 at time 150 lies in the segment with spacing 2, so it covers 5 points.
    EXPECT_DOUBLE_EQ(x.SpanToPoints(150, 10), 5);
    EXPECT_EQ(x.GetPulseWidthAtTime(50), 10);
    EXPECT_EQ(x.GetPulseWidthAtTime(250), 100);
    EXPECT_DOUBLE_EQ(x.GetSampleTime(1), 2);
    // GetSampleTime takes a segment index; 7 is out of range and gives 0.
    EXPECT_DOUBLE_EQ(x.GetSampleTime(7), 0);
    x.GI = 150000;
    EXPECT_NEAR(x.GetSampleDistance(), 299792.5 / 1.5 * 1e-10, 1e-15);
    // No segments at all.
    x.SetTPW(0);
    EXPECT_EQ(x.GetPointCount(), 0);
    // With no segments there is no segment to find, so the answer is -1. The other queries give 0.
    EXPECT_EQ(x.GetSegmentOfPoint(0), -1);
    EXPECT_EQ(x.GetPulseWidthAtTime(0), 0);
    EXPECT_DOUBLE_EQ(x.SpanToPoints(0, 5), 0);
}

TEST(TSorBlockFixedParameters, DumpAndAssign) {
    TSorBlockFixedParameters x;
    FillFxd(x, 2);
    std::string want = std::string(kBanner) + "// FixedParameters \n" + kBanner + "BID  = 'FxdParams'\n" +
                       "DTS  = 1700000000 =" + x.GetDateTimeText().c_str() + "\n" +
                       "UD   = 'mt'\n"
                       "AW   = 13105\n"
                       "AO   = -250\n"
                       "AOD  = 12\n"
                       "TPW  = 2\n"
                       "PWU  = \t10, 20, \n"
                       "DS   = \t40000, 80000, \n"
                       "NPPW = \t1000, 1001, \n"
                       "GI   = 146800\n"
                       "BC   = 815\n"
                       "NAV  = 4096\n"
                       "AT   = 300\n"
                       "AR   = 500000\n"
                       "ARD  = 100\n"
                       "FPO  = 7\n"
                       "NF   = 40000\n"
                       "NFSF = 1000\n"
                       "PO   = 120\n"
                       "LT   = 150\n"
                       "RT   = 55000\n"
                       "ET   = 4000\n"
                       "TT   = 'BD'\n"
                       "WC0  = 1\n"
                       "WC1  = -2\n"
                       "WC2  = 3\n"
                       "WC3  = -4\n";
    EXPECT_EQ(DumpOf(x), want);
    TSorBlockFixedParameters copy;
    copy.Assign(x);
    // Assigning a block to itself must leave its contents as they are.
    copy.Assign(copy);
    EXPECT_EQ(DumpOf(copy), want);
    x.PWU[0] = 99;
    // Changing the source afterwards must not reach the copy, so Assign copies the arrays and does
    // not share them.
    x.SetTPW(7);
    EXPECT_EQ(copy.TPW, 2);
    EXPECT_EQ(copy.PWU[0], 10);
}
