/*
 * Tests the points block. Each set holds a count, a scale factor and raw 16-bit values, and a
 * point's level is minus its raw value over its set's scale factor. The tests pin the written
 * layout per revision and the CRC a stream gathers. They check the limits that refuse hostile
 * counts, and how levels are stored and looked up, edge cases included. Min/max and level checks
 * cover ranges reaching outside the data. Dumps, deep copies and lookup after sets change are
 * covered as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "model/SorDataPts.h"
#include "tests/model/BlockFixture.h"
#include "tests/model/BlockRoundTrip.h"

namespace {

// A block of the given sets, each filled with raw values base + j.
void FillPoints(TSorBlockDataPoints& d, std::initializer_list<std::pair<int, int>> sets) {
    // Set k gets raw values 1000·k + j: sets {3, 1000} and {2, 500} hold 0, 1, 2 and 1000, 1001,
    // so each set's values stand apart.
    int base = 0;
    for (auto [tps, sf] : sets) {
        TSorBlockDataPoints1SF* s = d.AddSet(tps, int16_t(sf));
        for (int j = 0; j < tps; ++j) s->DSF[size_t(j)] = uint16_t(base + j);
        base += 1000;
    }
}

// GetMinMax as the plain loop over GetValue.
void ReferenceMinMax(const TSorBlockDataPoints& d, double& mn, double& mx, int from, int to, int& imn, int& imx) {
    // Starts from point from, so an empty or reversed range yields that point alone; strict
    // comparisons keep the first index of a tie.
    mn = mx = d.GetValue(from);
    imn = imx = from;
    for (int i = from + 1; i < to; ++i) {
        double v = d.GetValue(i);
        if (v < mn) {
            mn = v;
            imn = i;
        }
        if (v > mx) {
            mx = v;
            imx = i;
        }
    }
}

} // namespace

TEST(TSorBlockDataPoints, SizesAndBytesAtEachRevision) {
    TSorBlockDataPoints empty;
    EXPECT_NE(empty.IsEmpty(), 0);
    EXPECT_EQ(empty.GetBlockType(), 10);
    EXPECT_EQ(empty.GetSupportedRevision(), 209);

    TSorBlockDataPoints d;
    FillPoints(d, {{3, 1000}});
    EXPECT_EQ(d.IsEmpty(), 0);
    EXPECT_EQ(d.TNDP, 3);
    EXPECT_EQ(d.TSF, 1);
    Bytes body;
    // Layout: TNDP (4 bytes), TSF (2), then per set TPS (4), SF (2) and two bytes per value: 4 + 2
    // + 4 + 2 + 3 × 2 = 18.
    Put32(body, 3);
    Put16(body, 1);
    Put32(body, 3);
    Put16(body, 1000);
    for (int v : {0, 1, 2}) Put16(body, v);
    // From revision 200 the block begins with its name and terminating zero, 8 more bytes, 26 in
    // all.
    Bytes named;
    PutStr(named, "DataPts");
    named.insert(named.end(), body.begin(), body.end());
    struct Row {
        uint16_t rev;
        const Bytes& want;
    } rows[] = {{200, named}, {209, named}, {110, body}, {100, body}};
    for (const Row& r : rows) {
        EXPECT_EQ(WrittenBytes(d, r.rev), r.want) << r.rev;
        EXPECT_EQ(d.GetSize(), int32_t(r.want.size())) << r.rev;
        // GetSize counts exactly what a counting stream sees.
        EXPECT_EQ(d.GetSize(), d.TSorBlock::GetSize());
    }
    EXPECT_EQ(named.size(), 26u);
    EXPECT_EQ(body.size(), 18u);
}

// Fill gives 100 + 50 + 0 points in three sets. Prepare leaves a stale set in the target, so a
// read must replace the sets rather than add to them.
template <> struct TBlockRoundTrip<TSorBlockDataPoints> {
    static std::vector<uint16_t> Revisions() { return {100, 110, 200}; }
    static void Fill(TSorBlockDataPoints& d) { FillPoints(d, {{100, 1000}, {50, 500}, {0, 1000}}); }
    static void Prepare(TSorBlockDataPoints& back) { FillPoints(back, {{7, 1}}); }
    static void Check(TSorBlockDataPoints& d, TSorBlockDataPoints& back, uint16_t) {
        EXPECT_EQ(back.TNDP, 150);
        EXPECT_EQ(back.TSF, 3);
        ASSERT_EQ(back.Sets->GetCount(), 3);
        EXPECT_EQ(back.Sets->GetItem(1)->SF, 500);
        EXPECT_EQ(back.Sets->GetItem(1)->DSF, d.Sets->GetItem(1)->DSF);
        // The empty third set comes back empty.
        EXPECT_NE(back.Sets->GetItem(2)->IsEmpty(), 0);
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(DataPoints, BlockRoundTrip, TSorBlockDataPoints);

TEST(TSorBlockDataPoints, BulkWriteMatchesFieldByFieldBytesAndCrc) {
    TSorBlockDataPoints d;
    FillPoints(d, {{1001, 1000}, {17, 2000}});
    // The largest raw word is among the values written in bulk.
    d.Sets->GetItem(0)->DSF[5] = 0xFFFF;
    for (const char* mode : {"m", "vw"}) {
        TSorFile bulk(nullptr, mode);
        d.WriteWithRevision(&bulk, 200);
        TSorFile each(nullptr, mode);
        each.WriteString(TString("DataPts"));
        each.WriteLong(&d.TNDP);
        each.WriteShort(&d.TSF);
        for (int k = 0; k < d.TSF; ++k) {
            TSorBlockDataPoints1SF* s = d.Sets->GetItem(k);
            each.WriteLong(&s->TPS);
            each.WriteShort(&s->SF);
            for (uint16_t v : s->DSF) each.WriteWord(&v);
        }
        // The bulk path must feed the CRC and advance the position exactly as writing word by word
        // does.
        EXPECT_EQ(bulk.crc, each.crc) << mode;
        EXPECT_EQ(bulk.GetPosition(), each.GetPosition());
        if (mode[0] == 'm') {
            EXPECT_EQ(Bytes(bulk.buffer, bulk.buffer + bulk.size), Bytes(each.buffer, each.buffer + each.size));
        }
    }
}

TEST(TSorBlockDataPoints, DiskReadFoldsEveryByteIntoTheCrc) {
    TSorBlockDataPoints d;
    FillPoints(d, {{300, 1000}});
    Bytes bytes = WrittenBytes(d, 200);
    std::string path = ScratchDir("dp-disk") + "/dp.bin";
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    TSorFile f(path.c_str(), "rb");
    TSorBlockDataPoints back;
    back.ReadWithRevision(&f, 200);
    EXPECT_EQ(f.status, 0);
    uint16_t crc = 0xFFFF;
    TCRC().Update(crc, bytes.data(), bytes.size());
    // Reading from disk must still fold every byte, the values included, into the stream's CRC.
    EXPECT_EQ(f.crc, crc);
    EXPECT_EQ(back.Sets->GetItem(0)->DSF, d.Sets->GetItem(0)->DSF);
}

TEST(TSorBlockDataPoints, LevelsOfPoints) {
    TSorBlockDataPoints d;
    // With no sets every point reads -65.5, as does any point outside [0, TNDP).
    EXPECT_EQ(d.GetValue(0), -65.5);
    EXPECT_EQ(d.GetMinValue(), -65.5);

    d.AddSet(10, 1000);
    // Storing truncates toward zero: -12.3456 at scale factor 1000 is 12345.6, stored as 12345 and
    // read back as -12.345.
    d.SetValue(3, -12.3456);
    EXPECT_EQ(d.Sets->GetItem(0)->DSF[3], 12345);
    EXPECT_DOUBLE_EQ(d.GetValue(3), -12.345);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double level;
        uint16_t raw;
    } rows[] = {{-65.535, 65535}, {-70.0, 65535}, {0.5, 0}, {nan, 0}, {-0.0009, 0}, {-1.0, 1000}};
    // Levels below the lowest storable level clamp to 65535. Levels above 0 dB, NaN, and levels
    // under one step all store 0.
    for (const Row& r : rows) {
        d.SetValue(4, r.level);
        EXPECT_EQ(d.Sets->GetItem(0)->DSF[4], r.raw) << r.level;
    }
    // Outside [0, TNDP) nothing is stored and the level is -65.5.
    d.SetValue(-1, -3.0);
    d.SetValue(10, -3.0);
    EXPECT_EQ(d.GetValue(-1), -65.5);
    EXPECT_EQ(d.GetValue(10), -65.5);

    // Two sets of 100 and 50 points: point 120 is value 20 of the second set, at its SF.
    TSorBlockDataPoints two;
    FillPoints(two, {{100, 1000}, {50, 500}});
    // Point 120 is index 20 of the second set: raw 1020 at SF 500 reads -2.04.
    EXPECT_DOUBLE_EQ(two.GetValue(120), -(1000 + 20) / 500.0);
    EXPECT_DOUBLE_EQ(two.GetValue(99), -0.099);
    // TNDP beyond the sets: those points are 0 dB.
    two.TNDP = 200;
    EXPECT_EQ(two.GetValue(150), 0.0);
    EXPECT_EQ(two.GetValue(199), 0.0);
    EXPECT_EQ(two.GetValue(200), -65.5);
    two.SetValue(170, -5.0); // no set holds it: nothing happens
    EXPECT_EQ(two.GetValue(170), 0.0);
    // A scale factor of 0 reads as 0 dB.
    two.Sets->GetItem(1)->SF = 0;
    EXPECT_EQ(two.GetValue(120), 0.0);
}

TEST(TSorBlockDataPoints, MinMax) {
    TSorBlockDataPoints d;
    d.AddSet(4, 1000);
    const double levels[] = {-3, -5, -5, -1};
    for (int i = 0; i < 4; ++i) d.SetValue(i, levels[i]);
    double mn, mx;
    int32_t imn, imx;
    d.GetMinMax(mn, mx, 0, 4, imn, imx);
    EXPECT_EQ(mn, -5.0);
    EXPECT_EQ(imn, 1);
    EXPECT_EQ(mx, -1.0);
    EXPECT_EQ(imx, 3);
    // A range with from equal to to covers that one point.
    d.GetMinMax(mn, mx, 2, 2, imn, imx);
    EXPECT_EQ(mn, -5.0);
    EXPECT_EQ(mx, -5.0);
    EXPECT_EQ(imn, 2);
    EXPECT_EQ(imx, 2);
    EXPECT_EQ(d.GetMinValue(), -5.0);

    // The set-wise search agrees with the plain loop, ranges reaching outside the data included.
    std::mt19937 rng(7);
    TSorBlockDataPoints r;
    // One set is empty and the scale factors include 250, a negative one and zero, so levels of
    // either sign and 0 dB mix.
    FillPoints(r, {{300, 1000}, {0, 1000}, {200, 250}, {100, -1000}, {150, 0}});
    for (int k = 0; k < r.TSF; ++k)
        for (auto& v : r.Sets->GetItem(k)->DSF) v = uint16_t(rng() % 40);
    // TPS 120 over 100 stored values: the 20 points past the array read 0 dB. So do points
    // 770..799, since the TPS sum is 300 + 0 + 200 + 120 + 150 = 770.
    r.Sets->GetItem(3)->TPS = 120; // a value array shorter than its count
    r.TNDP = 800;                  // and points beyond the sets
    // Ranges start before 0, end past TNDP and may run backwards, and the set-wise search must
    // agree there too.
    std::uniform_int_distribution<int> pick(-20, 830);
    for (int n = 0; n < 3000; ++n) {
        int a = pick(rng), b = pick(rng);
        double m1, x1, m2, x2;
        int32_t i1, j1;
        int i2, j2;
        r.GetMinMax(m1, x1, a, b, i1, j1);
        ReferenceMinMax(r, m2, x2, a, b, i2, j2);
        ASSERT_EQ(m1, m2) << a << ".." << b;
        ASSERT_EQ(x1, x2) << a << ".." << b;
        ASSERT_EQ(i1, i2) << a << ".." << b;
        ASSERT_EQ(j1, j2) << a << ".." << b;
    }
}

// Which points hold a level: inside the data and not the no-level word, across set borders;
// a value array shorter than its set reads 0 dB, a level like any other.
TEST(TSorBlockDataPoints, PointsThatHoldALevel) {
    TSorBlockDataPoints d;
    // Sets cover points 0..9, 10..14 and 15..24, so TNDP is 25.
    FillPoints(d, {{10, 1000}, {5, 500}, {10, 1000}});
    d.Sets->GetItem(1)->DSF[2] = TSorBlockDataPoints::kNoLevelWord; // point 12
    d.Sets->GetItem(2)->DSF.resize(4);                              // points 19 .. 24 read 0 dB
    struct Case {
        int from, to;
        bool held;
    } cases[] = {{0, 0, true},   {0, 11, true},  {11, 0, true},   {12, 12, false}, {0, 24, false}, {13, 24, true},
                 {24, 13, true}, {-1, 3, false}, {20, 25, false}, {25, 25, false}, {9, 10, true},  {11, 13, false}};
    // Ranges are inclusive and taken in either order. Any point outside [0, 25) or holding the
    // no-level word makes the answer false, so {20, 25} fails on point 25.
    for (const Case& c : cases) EXPECT_EQ(d.HoldsLevels(c.from, c.to), c.held) << c.from << ".." << c.to;
    TSorBlockDataPoints none;
    // An empty block has no point 0.
    EXPECT_FALSE(none.HoldsLevels(0, 0));
}

TEST(TSorBlockDataPoints, RevisionGateKeepsThePoints) {
    LogCapture log("dp-gate");
    TSorBlockDataPoints src;
    FillPoints(src, {{5, 1000}});
    TSorBlockDataPoints d;
    // Revision 300 is above the supported 209, so nothing is read and the block stays empty.
    ReadBytesInto(d, WrittenBytes(src, 200), 300);
    EXPECT_EQ(d.TNDP, 0);
    EXPECT_EQ(d.Sets->GetCount(), 0);
    EXPECT_NE(log.Text().find("D E\t DataPts read error: RevNo=300 > 209\n"), std::string::npos);
}

TEST(TSorBlockDataPoints, HostileCountsFailCleanly) {
    LogCapture log("dp-hostile");
    // name, TNDP, TSF, then one set header and its values, all at revision 200.
    auto block = [](int64_t tndp, int tsf, int64_t tps, int values) {
        Bytes b;
        PutStr(b, "DataPts");
        Put32(b, tndp);
        Put16(b, tsf);
        if (tsf > 0) {
            Put32(b, tps);
            Put16(b, 1000);
            for (int i = 0; i < values; ++i) Put16(b, i);
        }
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    } bad[] = {
        {"TNDP=-1", block(-1, 1, 3, 3)},           {"TNDP=2147483647", block(INT32_MAX, 1, 3, 3)},
        {"TNDP=1000004", block(1000004, 1, 3, 3)}, // beyond the sets by more than a set holds
        {"TSF=32767", block(3, 32767, 3, 3)},      {"TPS=-3", block(3, 1, -3, 3)},
        {"TPS=1000001", block(3, 1, 1000001, 3)},  {"TPS=4", block(3, 1, 4, 3)}, // one value short
    };
    // Each damaged count must throw the int 0 and log which count failed.
    for (const Case& c : bad) {
        TSorBlockDataPoints d;
        try {
            ReadBytesInto(d, c.bytes, 200);
            ADD_FAILURE() << "no exception for " << c.what;
        } catch (int payload) {
            EXPECT_EQ(payload, 0);
        }
        EXPECT_NE(log.Text().find(std::string("D E\t DataPts bad count: ") + c.what + ", "), std::string::npos)
            << c.what << "\n"
            << log.Text();
    }
    // A negative number of sets reads no set: the counts stay as read, for the trace reader to
    // note the block and open the trace without points.
    TSorBlockDataPoints d;
    EXPECT_EQ(ReadBytesInto(d, block(3, -2, 3, 3), 200), 0);
    EXPECT_EQ(d.TSF, -2);
    EXPECT_EQ(d.TNDP, 3);
    EXPECT_EQ(d.Sets->GetCount(), 0);
    EXPECT_NE(log.Text().find("D W\t DataPts bad count: TSF=-2, no set read"), std::string::npos) << log.Text();
    // TNDP is not compared with the points of the sets: 7 points of which the sets hold 3.
    EXPECT_EQ(ReadBytesInto(d, block(7, 1, 3, 3), 200), 0);
    EXPECT_EQ(d.TNDP, 7);
    // Point 5 lies past the 3 stored points but within TNDP, so it reads 0 dB.
    EXPECT_EQ(d.GetValue(5), 0.0);
    // A full set at the maximum size is accepted.
    Bytes big = block(TSorBlockDataPoints1SF::kMaxPoints, 1, TSorBlockDataPoints1SF::kMaxPoints,
                      TSorBlockDataPoints1SF::kMaxPoints);
    // A set of exactly kMaxPoints values, 1000000, is allowed.
    EXPECT_EQ(ReadBytesInto(d, big, 200), 0);
    EXPECT_EQ(d.Sets->GetItem(0)->TPS, 1000000);
    // Values wrap at 16 bits: 999999 is stored as 16959 (999999 − 15 × 65536).
    EXPECT_EQ(d.Sets->GetItem(0)->DSF[999999], uint16_t(999999));
}

TEST(TSorBlockDataPoints, ShortSetListIsPaddedOnWrite) {
    TSorBlockDataPoints d;
    FillPoints(d, {{2, 1000}});
    // TSF claims a second set that does not exist, and the first set's count exceeds its two
    // values; writing pads both.
    d.TSF = 2;
    d.Sets->GetItem(0)->TPS = 4; // two values more than stored
    Bytes b = WrittenBytes(d, 110);
    // At revision 110 there is no name: header 6, first set header 6, four values 8 (two of them
    // padding zeros), and an empty second set header 6.
    EXPECT_EQ(b.size(), size_t(6 + 6 + 8 + 6));
    EXPECT_EQ(d.GetSize(), int32_t(b.size()));
    TSorBlockDataPoints back;
    EXPECT_EQ(ReadBytesInto(back, b, 110), 0);
    EXPECT_EQ(back.Sets->GetItem(0)->DSF, (TSorBlockDataPoints1SF::TRawValues{0, 1, 0, 0}));
    EXPECT_EQ(back.Sets->GetItem(1)->TPS, 0);
    // The padded set comes back with count 0 and scale factor 1000.
    EXPECT_EQ(back.Sets->GetItem(1)->SF, 1000);
}

TEST(TSorBlockDataPoints, DumpAndAssign) {
    TSorBlockDataPoints d;
    FillPoints(d, {{12, 1000}, {1, 2}});
    // Values are dumped ten to a line, each followed by a tab; the second set's raw 1000 comes
    // from the base FillPoints gives it.
    std::string want = std::string(kBanner) + "// DataPoints \n" + kBanner +
                       "BID  = 'DataPts'\n"
                       "TNDP = 13\n"
                       "TSF  = 2\n" +
                       kDashes + "// data block #1 \n" + kDashes +
                       "TPS = 12\n"
                       "SF  = 1000\n"
                       "\n0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t\n10\t11\t\n" +
                       kDashes + "// data block #2 \n" + kDashes +
                       "TPS = 1\n"
                       "SF  = 2\n"
                       "\n1000\t\n";
    EXPECT_EQ(DumpOf(d), want);
    d.Sets->GetItem(0)->DSF[0] = 65535;
    EXPECT_NE(DumpOf(d).find("\n65535\t1\t"), std::string::npos);
    TSorBlockDataPoints none;
    none.AddSet(0, 1000);
    // With no points the dump stops after TSF and prints no set.
    none.TNDP = 0;
    EXPECT_EQ(DumpOf(none),
              std::string(kBanner) + "// DataPoints \n" + kBanner + "BID  = 'DataPts'\nTNDP = 0\nTSF  = 1\n");

    d.revision = 110;
    TSorBlockDataPoints copy;
    FillPoints(copy, {{3, 1}});
    // Assign copies over existing sets, and assigning to itself leaves it unchanged. Changing or
    // clearing the source afterwards must not reach the copy.
    copy.Assign(d);
    copy.Assign(copy);
    EXPECT_EQ(copy.revision, 110);
    EXPECT_EQ(DumpOf(copy), DumpOf(d));
    d.Sets->GetItem(0)->DSF[1] = 77;
    d.Sets->Clear();
    EXPECT_EQ(copy.Sets->GetItem(0)->DSF[1], 1);
    EXPECT_EQ(copy.GetValue(11), -0.011);
    // Point 12 is the second set's raw 1000 at SF 2, which reads -500.
    EXPECT_EQ(copy.GetValue(12), -500.0);
}

TEST(TSorBlockDataPoints, PointsOfManySetsAreFoundAfterEveryChange) {
    // Many small sets, some empty: every point is found in its own set, also after a set in
    // the middle is resized and after sets are added or removed.
    TSorBlockDataPoints d;
    std::vector<int32_t> sizes;
    // Sizes cycle through 1..5, and every k with k % 7 == 3 is empty: k = 0, 3, 4 give 1, 0, 5.
    for (int k = 0; k < 300; ++k) sizes.push_back(k % 7 == 3 ? 0 : 1 + k % 5);
    for (int32_t n : sizes) d.AddSet(n, 1000);
    auto check = [&](const char* when) {
        int32_t base = 0, total = 0;
        for (int k = 0; k < d.Sets->GetCount(); ++k) {
            TSorBlockDataPoints1SF* s = d.Sets->GetItem(k);
            // Values are rewritten and TNDP recounted on each check, so resized or added sets get
            // known values and TNDP matches the sets again.
            for (int32_t j = 0; j < s->TPS; ++j) s->DSF[size_t(j)] = uint16_t(k * 10 + j);
            total += s->TPS;
        }
        d.TNDP = total;
        for (int k = 0; k < d.Sets->GetCount(); ++k) {
            TSorBlockDataPoints1SF* s = d.Sets->GetItem(k);
            for (int32_t j = 0; j < s->TPS; ++j)
                ASSERT_DOUBLE_EQ(d.GetValue(base + j), -(k * 10 + j) / 1000.0) << when << " set " << k;
            base += s->TPS;
        }
        // The point just past the sets must read the no-level value.
        EXPECT_EQ(d.GetValue(total), TSorBlockDataPoints::kNoLevel) << when;
    };
    check("built");
    d.Sets->GetItem(150)->SetTPS(9);
    check("resized");
    d.Sets->Delete(10);
    check("removed");
    d.AddSet(4, 1000);
    check("added");
}
