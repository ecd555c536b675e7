/*
 * Tests the parameter block TSorBlockQZVParameters: a fixed run of scalars plus counted arrays
 * (GI, MM, MC, NAVRSNR, QXEvents and the narrow and wide name lists), whose layout grows with the
 * revision from 200 to 209. FillRich sets every field to a distinct value. ExpectedAfterRead
 * derives what should survive a write and read at a given revision, and StateOf turns a block into
 * comparable text, so round trips compare whole states. Further cases cover the flag-bit
 * accessors, the scaling setters and getters, the dB conversions, the averaging-step table, deep
 * copy and dumps. They also cover reads of bad counts and of cut-off or random data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "BlockTestUtil.h"
#include "model/SorQZVParams.h"
#include "tests/model/BlockRoundTrip.h"

namespace {

using Block = TSorBlockQZVParameters;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A block with every field set to a distinct value, arrays and linked names included.
void FillRich(Block& b) {
    b.Flags = int16_t(0x9003); // fast, filtered, negative scale, time
    b.dOwt0 = -7;
    b.dOwt1 = 9;
    b.ATP0 = 50;
    b.LFPO = 0x1111;
    // Each count setter resizes its array to the count, so the elements assigned below exist.
    b.SetTGI(2);
    b.GI[0] = {10, 30};
    b.GI[1] = {20, 40};
    b.SetTQX(1);
    b.QXEvents[0] = {3, 1500};
    b.QXFL = 2;
    b.SetTMM(2);
    // Record values run NPMM, AVMM, PWU, BWU1, BWU2, GU, SER, SUMC, TAKT, as the dump of this
    // block shows. The second record carries negatives to test signed fields.
    b.MM[0] = {100, 200, 1, 2, 3, 4, 5, 6, 7};
    b.MM[1] = {-1, 300, -2, 8, 9, 10, 11, -3, 12};
    // MAX 40000 puts the floor of the level scale at -40 dB.
    b.MAX = 40000;
    b.ZERO = 1234;
    b.SetTMC(3);
    b.MC = {5000, -2500, 1};
    b.NT = 201;
    b.CT = 350;
    b.BT = 2999;
    b.SNL = 1500;
    b.NASF = 4;
    b.NLSF = 25;
    b.SetTNL(2);
    // NAVR and SNR are single signed bytes, so 127 and -128 sit at the edges of their range.
    b.NAVRSNR[0] = {127, -128};
    b.NAVRSNR[1] = {-5, 60};
    b.TEMP = 31;
    b.COMM = "abc";
    b.SetTNWL(2);
    b.Names[0] = "ab";
    b.Names[1] = "\xC0\xE1\xE2"; // three Cyrillic letters in code page 1251
    // The wide names match the narrow ones, so a round trip through either form gives the same
    // state.
    b.WideNames[0] = u"ab";
    b.WideNames[1] = u"\u0410\u0431\u0432";
    b.FLevel = 15;
    b.TYP = "AS";
}

// What a fresh block holds after reading the rich block written at r: the fields that r stores,
// the constructor's values for the others.
void ExpectedAfterRead(Block& e, const Block& rich, uint16_t r) {
    e.revision = r;
    e.Flags = rich.Flags;
    e.TGI = rich.TGI;
    e.GI = rich.GI;
    e.TMM = rich.TMM;
    e.MM = rich.MM;
    // At 200 the first MM record is written without NPMM and AVMM, so they come back as 0.
    if (r <= 200) e.MM[0].NPMM = e.MM[0].AVMM = 0;
    e.MAX = rich.MAX;
    e.ZERO = rich.ZERO;
    e.TMC = rich.TMC;
    e.MC = rich.MC;
    e.NT = rich.NT;
    e.CT = rich.CT;
    e.BT = rich.BT;
    e.TNL = rich.TNL;
    e.SNL = rich.SNL;
    e.NASF = rich.NASF;
    e.NLSF = rich.NLSF;
    e.NAVRSNR = rich.NAVRSNR;
    e.COMM = rich.COMM;
    // Fields stored at 200 are copied above. Each later revision adds its own: 201 dOwt0, dOwt1
    // and ATP0; 202 LFPO; 203 the QX table; 204 TEMP; 205 the names; 206 FLevel; 208 TYP. Nothing
    // is added at 209.
    if (r > 200) {
        e.dOwt0 = rich.dOwt0;
        e.dOwt1 = rich.dOwt1;
        e.ATP0 = rich.ATP0;
    }
    if (r > 201) e.LFPO = rich.LFPO;
    if (r > 202) {
        e.QXFL = rich.QXFL;
        e.TQX = rich.TQX;
        e.QXEvents = rich.QXEvents;
    }
    if (r > 203) e.TEMP = rich.TEMP;
    if (r > 204) {
        e.TNWL = rich.TNWL;
        e.Names = rich.Names;
        e.WideNames = rich.WideNames;
    }
    if (r > 205) e.FLevel = rich.FLevel;
    if (r >= 208) e.TYP = rich.TYP;
}

// Everything a block holds, as text: its dump plus the whole flag word and the revision.
std::string StateOf(Block& b) {
    // The flag word and revision are appended because the dump shows only some flag bits and no
    // revision.
    return DumpOf(b) + "Flags=" + std::to_string(b.Flags) + " rev=" + std::to_string(b.revision);
}

// Hand-built image of FillRich at 208, 145 bytes. GI pairs are 32-bit, MM records are 20 bytes,
// NAVR:SNR pairs are single bytes, and names go out only in their UTF-16 form after the count.
Bytes Rich208Bytes() {
    return ByteBuilder()
        .str("QZVParams")
        .u16(0x9003)
        .u16(uint16_t(-7))
        .u16(9)
        .u16(50)
        .u16(0x1111)
        .u16(2) // TGI
        .u32(10)
        .u32(30)
        .u32(20)
        .u32(40)
        .u16(2) // TMM
        .u32(100)
        .u32(200)
        .u16(1)
        .u16(2)
        .u16(3)
        .u16(4)
        .u16(5)
        .u8(6)
        .u8(7)
        .u32(uint32_t(-1))
        .u32(300)
        .u16(uint16_t(-2))
        .u16(8)
        .u16(9)
        .u16(10)
        .u16(11)
        .u8(uint8_t(-3))
        .u8(12)
        .u16(40000) // MAX
        .u16(1234)  // ZERO
        .u16(3)     // TMC
        .u16(5000)
        .u16(uint16_t(-2500))
        .u16(1)
        .u16(201) // NT
        .u16(350) // CT
        .u16(2999)
        .u16(2) // TNL
        .u16(1500)
        .u16(4)
        .u16(25)
        .u8(127)
        .u8(uint8_t(-128))
        .u8(uint8_t(-5))
        .u8(60)
        .str("abc")
        .u16(2) // QXFL
        .u16(1) // TQX
        .u16(3)
        .u16(1500)
        .u16(31) // TEMP
        .u16(2)  // TNWL
        .wstr(u"ab")
        .wstr(u"\u0410\u0431\u0432")
        .u16(15)
        .str("AS")
        .b;
}

} // namespace

// These defaults are what the byte and size tests below rely on: one MM record, COMM a single
// blank, TYP 'RL'.
TEST(TSorBlockQZVParameters, ConstructedState) {
    Block b;
    EXPECT_EQ(b.revision, 209);
    EXPECT_EQ(b.id, "QZVParams");
    EXPECT_EQ(b.IsEmpty(), 0);
    EXPECT_EQ(b.GetBlockType(), 16);
    EXPECT_EQ(b.GetSupportedRevision(), 209);
    EXPECT_EQ(b.TMM, 1);
    ASSERT_EQ(b.MM.size(), 1u);
    EXPECT_EQ(b.MM[0].SER, 1);
    EXPECT_EQ(b.MM[0].SUMC, 1);
    EXPECT_EQ(b.MM[0].TAKT, 2);
    EXPECT_EQ(b.COMM, " ");
    EXPECT_EQ(b.TYP, "RL");
    EXPECT_EQ(b.NT, 200);
    EXPECT_EQ(b.CT, 300);
    EXPECT_EQ(b.BT, 3000);
    EXPECT_EQ(b.NASF, 1);
    EXPECT_EQ(b.NLSF, 50);
}

TEST(TSorBlockQZVParameters, DefaultBlockBytesAt208) {
    Block b;
    // The default image is 79 bytes, and its offsets fix where the counts sit. TGI at 20, TMM at
    // 22, TMC at 48, TNL at 56, TQX at 68 and TNWL at 72. Only the single default MM record
    // follows a count.
    Bytes expected = ByteBuilder()
                         .str("QZVParams")
                         .u16(0)
                         .u16(0)
                         .u16(0)
                         .u16(0)
                         .u16(0) // Flags, dOwt0, dOwt1, ATP0, LFPO
                         .u16(0) // TGI
                         .u16(1)
                         .u32(0)
                         .u32(0)
                         .u16(0)
                         .u16(0)
                         .u16(0)
                         .u16(0)
                         .u16(1)
                         .u8(1)
                         .u8(2)
                         .u16(0)
                         .u16(0) // MAX, ZERO
                         .u16(0) // TMC
                         .u16(200)
                         .u16(300)
                         .u16(3000)
                         .u16(0)
                         .u16(0)
                         .u16(1)
                         .u16(50) // TNL, SNL, NASF, NLSF
                         .str(" ")
                         .u16(0)
                         .u16(0) // QXFL, TQX
                         .u16(0) // TEMP
                         .u16(0) // TNWL
                         .u16(0) // FLevel
                         .str("RL")
                         .b;
    EXPECT_EQ(WrittenBytes(b, 208), expected);
}

TEST(TSorBlockQZVParameters, RichBlockBytesAt208) {
    Block b;
    FillRich(b);
    Bytes expected = Rich208Bytes();
    // 145 = 79 of the default plus 16 for GI, 20 for the second MM record, 6 for MC, 4 for two
    // steps, 2 more for COMM, 4 for the QX pair and 14 for the UTF-16 names.
    EXPECT_EQ(expected.size(), 145u);
    EXPECT_EQ(WrittenBytes(b, 208), expected);
}

TEST(TSorBlockQZVParameters, SizesPerRevision) {
    // Default: id 10, Flags 2, [dOwt0 dOwt1 ATP0 6], [LFPO 2], TGI 2, TMM 2 + one record (12 at
    // 200, else 20), MAX ZERO 4, TMC 2, NT CT BT 6, TNL SNL NASF NLSF 8, COMM 2, [QXFL TQX 4],
    // [TEMP 2], [TNWL 2], [FLevel 2], [TYP 3].
    // Rich: +16 GI, +20 second record, +6 MC, +4 steps, +2 COMM, [+4 QX], names 7 (8-bit) or 14.
    struct Case {
        uint16_t rev;
        int32_t plain;
        int32_t rich;
    } cases[] = {{200, 50, 98},  {201, 64, 112}, {202, 66, 114}, {203, 70, 122}, {204, 72, 124},
                 {205, 74, 133}, {206, 76, 135}, {207, 76, 142}, {208, 79, 145}, {209, 79, 145}};
    // Worked at 200: 10+2+2+2+12+4+2+6+8+2 = 50, and rich adds 48, giving 98. Names are 8-bit at
    // 205 and 206 (7 bytes) and UTF-16 from 207 (14 bytes). So rich grows by 7 from 206 to 207
    // while the default stays at 76.
    for (const Case& c : cases) {
        Block plain;
        plain.revision = c.rev;
        EXPECT_EQ(plain.GetSize(), c.plain) << c.rev;
        Block rich;
        FillRich(rich);
        rich.revision = c.rev;
        EXPECT_EQ(rich.GetSize(), c.rich) << c.rev;
    }
}

// Runs the shared round trip at every revision from 200 through 209.
template <> struct TBlockRoundTrip<Block> {
    static std::vector<uint16_t> Revisions() {
        std::vector<uint16_t> revs;
        for (uint16_t r = 200; r <= 209; ++r) revs.push_back(r);
        return revs;
    }
    static void Fill(Block& b) { FillRich(b); }
    static void Prepare(Block&) {}
    // Comparing whole states as text means any field the reader wrongly sets or skips shows in the
    // failure message.
    static void Check(Block& rich, Block& back, uint16_t r) {
        Block expected;
        ExpectedAfterRead(expected, rich, r);
        EXPECT_EQ(StateOf(back), StateOf(expected));
        // Written at 208 (as the trace writes it): the absent fields at their defaults.
        EXPECT_EQ(WrittenBytes(back, 208), WrittenBytes(expected, 208));
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(QZVParameters, BlockRoundTrip, Block);

// At 208 ExpectedAfterRead copies every field, so its result must write exactly Rich208Bytes. This
// checks the prediction helper itself.
TEST(TSorBlockQZVParameters, EveryFieldTravelsAtRevision208) {
    Block rich;
    FillRich(rich);
    Block fullAt208;
    ExpectedAfterRead(fullAt208, rich, 208);
    EXPECT_EQ(WrittenBytes(fullAt208, 208), Rich208Bytes());
}

TEST(TSorBlockQZVParameters, Revision200BlockGetsDefaultsWhenWrittenAt208) {
    Block rich;
    FillRich(rich);
    Block old;
    ASSERT_EQ(ReadBytesInto(old, WrittenBytes(rich, 200), 200), 0);
    EXPECT_EQ(old.dOwt0, 0);
    EXPECT_EQ(old.ATP0, 0);
    EXPECT_EQ(old.LFPO, 0);
    EXPECT_EQ(old.MM[0].NPMM, 0);
    EXPECT_EQ(old.MM[0].AVMM, 0);
    EXPECT_EQ(old.MM[1].NPMM, -1); // only the first record is short at 200
    // BWU1 still comes back as 2, so the shorter first record at 200 keeps the later fields in
    // place.
    EXPECT_EQ(old.MM[0].BWU1, 2);
    EXPECT_EQ(old.TQX, 0);
    EXPECT_EQ(old.TNWL, 0);
    EXPECT_EQ(old.TYP, "RL");
    Block again;
    // Written at 208, the fields that 200 lacked go out at their defaults, while MAX, stored since
    // 200, keeps its value.
    ASSERT_EQ(ReadBytesInto(again, WrittenBytes(old, 208), 208), 0);
    EXPECT_EQ(again.revision, 208);
    EXPECT_EQ(again.TEMP, 0);
    EXPECT_EQ(again.FLevel, 0);
    EXPECT_EQ(again.MAX, 40000);
}

// At 206 names are written as 8-bit text. Reading fills WideNames with the converted text, so a
// later write at 208 has UTF-16 names to emit.
TEST(TSorBlockQZVParameters, NarrowNamesOf206TravelAsUtf16At208) {
    Block rich;
    FillRich(rich);
    Bytes at206 = WrittenBytes(rich, 206);
    Block old;
    ASSERT_EQ(ReadBytesInto(old, at206, 206), 0);
    ASSERT_EQ(old.TNWL, 2);
    EXPECT_EQ(old.Names[1], "\xC0\xE1\xE2");
    EXPECT_TRUE(old.WideNames[1] == TwString(u"\u0410\u0431\u0432"));
    Bytes at208 = WrittenBytes(old, 208);
    Bytes names = ByteBuilder().u16(2).wstr(u"ab").wstr(u"\u0410\u0431\u0432").b;
    // The count followed by both UTF-16 names must appear as one run somewhere in the 208 image.
    EXPECT_NE(std::search(at208.begin(), at208.end(), names.begin(), names.end()), at208.end());
}

TEST(TSorBlockQZVParameters, NamesSetOnlyNarrowAreConvertedOnWrite) {
    Block b;
    b.SetTNWL(2);
    // Only the narrow names are set, yet 208 stores UTF-16, so the write has to derive the wide
    // names from them.
    b.Names[0] = "one.sor";
    b.Names[1] = "\xC4\xE2\xE0.sor";
    Block back;
    ASSERT_EQ(ReadBytesInto(back, WrittenBytes(b, 208), 208), 0);
    ASSERT_EQ(back.TNWL, 2);
    EXPECT_TRUE(back.WideNames[0] == TwString(u"one.sor"));
    EXPECT_TRUE(back.WideNames[1] == TwString(u"\u0414\u0432\u0430.sor"));
    EXPECT_EQ(back.Names[1], "\xC4\xE2\xE0.sor");
    // The conversion is made in the block itself.
    EXPECT_TRUE(b.WideNames[1] == TwString(u"\u0414\u0432\u0430.sor"));

    // When the first wide name is set, the wide names are taken as they are.
    Block mixed;
    mixed.SetTNWL(2);
    mixed.WideNames[0] = u"w";
    mixed.Names[1] = "n";
    Block mixedBack;
    ASSERT_EQ(ReadBytesInto(mixedBack, WrittenBytes(mixed, 208), 208), 0);
    // WideNames[1] is empty and is written as it is, so the narrow 'n' does not travel and the
    // name reads back empty.
    EXPECT_EQ(mixedBack.Names[1], "");
}

TEST(TSorBlockQZVParameters, DiskRoundTrip) {
    std::string path = ScratchDir("qzv-params-disk") + "/params.bin";
    Block rich;
    FillRich(rich);
    {
        TSorFile out(path.c_str(), "wb");
        rich.WriteWithRevision(&out, 208);
        ASSERT_TRUE(out.Close());
    }
    // The file must hold exactly the in-memory image, with nothing before or after the block.
    EXPECT_EQ(ReadFileBytes(path), Rich208Bytes());
    TSorFile in(path.c_str(), "rb");
    Block back;
    back.ReadWithRevision(&in, 208);
    EXPECT_EQ(in.status, 0);
    EXPECT_EQ(StateOf(back), StateOf(rich));
}

TEST(TSorBlockQZVParameters, FlagBitSetters) {
    struct Case {
        void (Block::*set)(int);
        int bit;
    } cases[] = {{&Block::SetFast, 0},  {&Block::SetFiltered, 1}, {&Block::SetFlag2, 2},
                 {&Block::SetFlag3, 3}, {&Block::SetFlag14, 14},  {&Block::SetTime, 15}};
    for (const Case& c : cases) {
        uint16_t mask = uint16_t(1u << c.bit);
        Block b;
        (b.*c.set)(5);
        // Any nonzero argument sets the bit (5 here), zero clears it, and clearing from all-ones
        // must touch no other bit.
        EXPECT_EQ(uint16_t(b.Flags), mask) << c.bit;
        (b.*c.set)(0);
        EXPECT_EQ(b.Flags, 0) << c.bit;
        b.Flags = int16_t(0xFFFF);
        (b.*c.set)(0);
        EXPECT_EQ(uint16_t(b.Flags), uint16_t(0xFFFF & ~mask)) << c.bit;
    }
    Block b;
    b.Flags = int16_t(0x800D); // bits 0, 2, 3, 15
    EXPECT_EQ(b.IsFast(), 1);
    EXPECT_EQ(b.IsFiltered(), 0);
    EXPECT_EQ(b.IsHighResolution(), 1);
    EXPECT_EQ(b.IsLowPower(), 1);
    EXPECT_EQ(b.IsTime(), 1);
    // GetNegativeScale reads bit 12: 1 when it is clear, 2 when it is set. 0x800D has bit 12
    // clear, so 1.
    EXPECT_EQ(b.GetNegativeScale(), 1);
    // Setting 2 raises bit 12 (0x800D becomes 0x900D), and setting 1 clears it again.
    b.SetNegativeScale(2);
    EXPECT_EQ(b.GetNegativeScale(), 2);
    EXPECT_EQ(uint16_t(b.Flags), 0x900D);
    b.SetNegativeScale(1);
    EXPECT_EQ(uint16_t(b.Flags), 0x800D);
    b.SetFiltered(1);
    EXPECT_EQ(b.IsFiltered(), 1);
}

TEST(TSorBlockQZVParameters, SmoothingLevel) {
    struct Case {
        double level;
        int flag;
        int16_t FLevel;
        int bit4;
        int cls;
    } cases[] = {{1.2, 1, 12, 1, 1}, {1.5, 0, 15, 0, 2},   {1.49, 1, 15, 1, 1}, {0.9, 0, 9, 0, 1},
                 {0.89, 0, 9, 0, 0}, {2.0, 1, 20, 1, 2},   {0.0, 0, 0, 0, 0},   {-1.0, 0, -9, 0, 0},
                 {kNaN, 1, 0, 1, 0}, {1e6, 0, 32767, 0, 2}};
    // FLevel takes level x 10 plus 0.5 with the fraction dropped: 1.49 gives 15 and -1.0 gives -9.
    // 1e6 saturates at 32767 and NaN stores 0. Bit 4 follows the flag argument. Bits 5 and 6 hold
    // a class from the level itself: 0 below 0.9, 1 up to below 1.5, 2 from 1.5. So 1.49 lands in
    // class 1 although its FLevel is 15.
    for (const Case& c : cases) {
        Block b;
        b.Flags = int16_t(0xFF8F); // every bit but 4 to 6
        b.SetFLevel(c.level, c.flag);
        EXPECT_EQ(b.FLevel, c.FLevel) << c.level;
        EXPECT_EQ((uint16_t(b.Flags) >> 4) & 1, c.bit4) << c.level;
        EXPECT_EQ((uint16_t(b.Flags) >> 5) & 3, c.cls) << c.level;
        EXPECT_EQ(uint16_t(b.Flags) & 0xFF8F, 0xFF8F) << c.level;
    }
    Block b;
    b.SetFLevel(1.2, 1);
    // GetFLevel returns FLevel / 10 when FLevel is set.
    EXPECT_DOUBLE_EQ(b.GetFLevel(), 1.2);
    // Blocks without FLevel give the level class + 1.
    for (int cls = 0; cls < 4; ++cls) {
        Block old;
        old.Flags = int16_t(cls << 5);
        EXPECT_EQ(old.GetFLevel(), cls + 1.0);
    }
}

TEST(TSorBlockQZVParameters, ScalarSettersSaturate) {
    Block b;
    struct MinCase {
        double level;
        uint16_t MAX;
    } mins[] = {{-40.0, 40000}, {-45.0, 45000}, {-36.1234, 36123}, {-70.0, 65535}, {1.0, 0}, {kNaN, 0}};
    // SetMinLevel stores -level x 1000 in MAX with the fraction dropped, held to 0..65535.
    // -36.1234 gives 36123, -70 would be 70000 and saturates, and positive levels and NaN give 0.
    for (const MinCase& c : mins) {
        b.SetMinLevel(c.level);
        EXPECT_EQ(b.MAX, c.MAX) << c.level;
    }
    b.SetMinLevel(-40.0);
    // GetMinLevel returns -MAX / 1000.
    EXPECT_DOUBLE_EQ(b.GetMinLevel(), -40.0);

    struct CtCase {
        double v;
        uint16_t CT;
    } cts[] = {{0.35, 350}, {0.3456, 346}, {0.0, 0}, {-1.0, 0}, {100.0, 65535}, {kNaN, 0}};
    // CT holds the threshold in thousandths, rounded: 0.3456 gives 346. Negatives and NaN give 0,
    // and 100 saturates at 65535.
    for (const CtCase& c : cts) {
        b.SetAttenuationThreshold(c.v);
        EXPECT_EQ(b.CT, c.CT) << c.v;
    }
    b.SetAttenuationThreshold(0.35);
    EXPECT_DOUBLE_EQ(b.GetAttenuationThreshold(), 0.35);

    b.ZERO = 65535;
    // ZERO is a fraction of 65535, so 65535 reads as 1.0.
    EXPECT_DOUBLE_EQ(b.GetZeroOffset(), 1.0);
    b.QXFL = 2;
    EXPECT_EQ(b.GetQXFL(), 2);
}

TEST(TSorBlockQZVParameters, SmoothingWeights) {
    Block b;
    // Weights are stored in ten-thousandths: 0.5 gives 5000, -0.25 gives -2500, and 9.0 would be
    // 90000 so it saturates at 32767. Indexes outside 0..TMC-1 are ignored by SetMC and read as 0
    // by GetMC.
    b.SetTMC(3);
    b.SetMC(0.5, 0);
    b.SetMC(-0.25, 1);
    b.SetMC(9.0, 2);
    b.SetMC(1.0, 3);  // not a weight: ignored
    b.SetMC(1.0, -1); // likewise
    EXPECT_EQ(b.MC, (std::vector<int16_t>{5000, -2500, 32767}));
    EXPECT_DOUBLE_EQ(b.GetMC(0), 0.5);
    EXPECT_DOUBLE_EQ(b.GetMC(1), -0.25);
    EXPECT_EQ(b.GetMC(3), 0.0);
    EXPECT_EQ(b.GetMC(-1), 0.0);
}

TEST(TSorBlockQZVParameters, ArraySettersReplaceArrays) {
    Block b;
    b.MM[0].SER = 9;
    b.SetTMM(1); // same count: records back at their defaults
    EXPECT_EQ(b.MM[0].SER, 1);
    b.SetTMM(3);
    EXPECT_EQ(b.TMM, 3);
    EXPECT_EQ(b.MM.size(), 3u);
    EXPECT_EQ(b.MM[2].TAKT, 2);
    // Negative counts clamp to 0 and counts above 65535 to 65535, with the array sized to match.
    b.SetTGI(-5);
    EXPECT_EQ(b.TGI, 0);
    EXPECT_TRUE(b.GI.empty());
    b.SetTNL(70000);
    EXPECT_EQ(b.TNL, 65535);
    EXPECT_EQ(b.NAVRSNR.size(), 65535u);
    b.SetTNL(0);
    EXPECT_TRUE(b.NAVRSNR.empty());
    b.SetTQX(2);
    EXPECT_EQ(b.QXEvents.size(), 2u);
    b.SetTNWL(3);
    EXPECT_EQ(b.Names.size(), 3u);
    EXPECT_EQ(b.WideNames.size(), 3u);
    EXPECT_EQ(b.Names[2].Length(), 0);
}

TEST(TSorBlockQZVParameters, LinearToDbAroundTheKnee) {
    Block b;
    struct Case {
        double v, factor, dB;
    } cases[] = {{1.5, 1, 1.5 * 0.7525749891599530}, {2.0, 1, 5 * std::log10(2.0)}, // the two parts meet at 2
                 {-2.0, 1, -5 * std::log10(2.0)},    {0.0, 1, 0.0},
                 {2.5, 1, 5 * std::log10(2.5)},      {100.0, 1, 10.0},
                 {-100.0, 1000, -10000.0},           {16773120.0, 1000, 5000 * std::log10(16773120.0)}};
    // Below 2 the result is linear, v x 0.7525749891599530 x factor. From 2 on it is 5 log10(v) x
    // factor. The parts meet at 2, since 5 log10 2 = 2 x 0.75257 = 1.50515. Negative inputs mirror
    // the positive ones.
    for (const Case& c : cases)
        EXPECT_NEAR(b.LinearToDb(c.v, c.factor), c.dB, 1e-9 * std::max(1.0, std::fabs(c.dB))) << c.v;
    // The truncated results are fixed exactly, so rounding near these points cannot drift
    // unnoticed.
    EXPECT_EQ(std::trunc(b.LinearToDb(16773120.0, 1000)), 36123.0);
    EXPECT_EQ(std::trunc(b.LinearToDb(std::trunc(std::pow(10.0, 6.5)), 1000)), 32499.0);
}

TEST(TSorBlockQZVParameters, LevelConversionsWithMinLevel40) {
    Block b;
    b.MAX = 40000; // m = -40 dB
    // LevelToLinear inverts LinearToDb over the distance above the floor m. -39 is 1 dB above m,
    // within the linear part, so it gives 1 / 0.75257 = 1.3288. 0 dB is 40 above, giving 10^(40/5)
    // = 1e8.
    EXPECT_NEAR(b.LevelToLinear(-39, 0), 1.328771237954945, 1e-15);
    EXPECT_NEAR(b.LinearToLevel(1.328771237954945), -39, 1e-12);
    EXPECT_NEAR(b.LevelToLinear(0, 0), 1e8, 1e-4);
    EXPECT_EQ(b.LevelToLinear(-40, 0), 0.0);
    EXPECT_NEAR(b.LinearToLevel(1e8), 0.0, 1e-12);
    EXPECT_EQ(b.LinearToLevel(1e9), 0.0); // clipped to 0 dB
    EXPECT_NEAR(b.NormalizeLevel(0), 1.0, 1e-12);
    EXPECT_EQ(b.NormalizeLevel(-40), 0.0);
    EXPECT_EQ(b.StretchLevel(-45), -45.0);
    EXPECT_EQ(b.StretchLevel(-30), -30.0);

    // With ZERO set, NormalizeLevel maps linear 0..1e8 onto z..1, where z = ZERO / 65535. -20 dB
    // is 1e4 linear, so it gives z + (1 - z) x 1e-4.
    b.ZERO = 32767;
    double z = 32767 / 65535.0;
    EXPECT_DOUBLE_EQ(b.NormalizeLevel(-40), z);
    EXPECT_NEAR(b.NormalizeLevel(0), 1.0, 1e-12);
    EXPECT_NEAR(b.NormalizeLevel(-20), z + (1 - z) * 1e-4, 1e-12);

    // Below m: stretched by 2 when bit 12 is set, unless noScale.
    EXPECT_NEAR(b.LevelToLinear(-41, 0), -1.328771237954945, 1e-15);
    // With the scale at 2, levels below m are stretched to m + 2 x (level - m). -45 becomes -50,
    // so -41 lies 2 dB down, giving -10^0.4, and -45 gives -10^2 = -100. The second argument 1
    // skips the stretch.
    b.SetNegativeScale(2);
    EXPECT_EQ(b.StretchLevel(-45), -50.0);
    EXPECT_EQ(b.StretchLevel(-40), -40.0);
    EXPECT_NEAR(b.LevelToLinear(-41, 0), -std::pow(10.0, 0.4), 1e-12);
    EXPECT_NEAR(b.LevelToLinear(-41, 1), -1.328771237954945, 1e-15);
    EXPECT_NEAR(b.LevelToLinear(-45, 0), -100.0, 1e-9);
    EXPECT_NEAR(b.LinearToLevel(-100.0), -45.0, 1e-12);
}

TEST(TSorBlockQZVParameters, LevelToLinearInvertsLinearToLevel) {
    // For each stretch and floor, LinearToLevel must undo LevelToLinear. The points straddle m and
    // the linear knee, which sits about 1.5 dB from m (2 x 0.75257), hence the pairs at 1.5 and
    // 1.6.
    for (int stretch : {1, 2}) {
        for (uint16_t max : {uint16_t(40000), uint16_t(36123), uint16_t(65535)}) {
            Block b;
            b.MAX = max;
            b.SetNegativeScale(stretch);
            double m = b.GetMinLevel();
            for (double level :
                 {m - 20, m - 3, m - 1.6, m - 1.5, m - 0.2, m, m + 0.2, m + 1.5, m + 1.6, m + 10, -0.5, 0.0}) {
                double v = b.LevelToLinear(level, 0);
                EXPECT_NEAR(b.LinearToLevel(v), level, 1e-9) << "MAX " << max << " k " << stretch << " level " << level;
            }
        }
    }
    Block unset; // MAX 0: the scale tops out at 0 dB
    EXPECT_EQ(unset.GetMinLevel(), 0.0);
    // With m at 0 every positive linear value clips to 0 dB, while negative values still map down:
    // -5 gives -5 log10 5.
    EXPECT_EQ(unset.LinearToLevel(5.0), 0.0);
    EXPECT_NEAR(unset.LinearToLevel(-5.0), -5 * std::log10(5.0), 1e-12);
}

TEST(TSorBlockQZVParameters, AveragingResultSums) {
    Block b;
    b.SNL = 1000;
    b.NLSF = 50;
    b.NASF = 2;
    b.SetTNL(3);
    b.NAVRSNR = {{10, 4}, {20, -2}, {30, 5}};
    struct Case {
        int16_t n;
        uint16_t noise;
        int32_t averages;
    } cases[] = {{0, 1000, 0}, {1, 1200, 20}, {2, 1100, 60}, {3, 1350, 120}, {5, 1350, 120}, {-1, 1350, 120}};
    // Sums run over the first n steps, scaled by the factors. n=1 gives noise 1000 + 4 x 50 = 1200
    // and averages 10 x 2 = 20. n=2 gives 1200 - 100 = 1100 and 60. n=3 gives 1350 and 120. n past
    // TNL or negative takes every step.
    for (const Case& c : cases) {
        uint16_t noise = 0;
        int32_t averages = -1;
        b.GetAveragingResult(c.n, &noise, &averages);
        EXPECT_EQ(noise, c.noise) << c.n;
        EXPECT_EQ(averages, c.averages) << c.n;
    }
    b.GetAveragingResult(3, nullptr, nullptr);
    // Null output pointers are accepted. GetNoiseLevel is 1350 / 1000, and GetNoiseFloor is
    // expected to be 2.4 less that.
    EXPECT_DOUBLE_EQ(b.GetNoiseLevel(), 1.35);
    EXPECT_DOUBLE_EQ(b.GetNoiseFloor(), 2.4 - 1.35);

    // Averages that overflow 32 bits stop at the largest value.
    Block big;
    big.NASF = 65535;
    big.SetTNL(65535);
    for (auto& s : big.NAVRSNR) s.NAVR = 127;
    int32_t averages = 0;
    // Worked: 65535 steps x 127 x 65535 is about 5.5e11, far past the 32-bit range.
    big.GetAveragingResult(-1, nullptr, &averages);
    EXPECT_EQ(averages, INT32_MAX);
}

TEST(TSorBlockQZVParameters, AppendAveragingStep) {
    using Steps = std::vector<std::pair<int, int>>;
    auto steps = [](const Block& b) {
        Steps s;
        for (const auto& p : b.NAVRSNR) s.emplace_back(p.NAVR, p.SNR);
        return s;
    };
    struct Case {
        int noiseChange;
        int averages;
        Steps expected;
    } cases[] = {{300, 0, {{0, 127}, {0, 127}, {0, 46}}},
                 {127, 0, {{0, 127}, {0, 0}}},
                 {-128, 0, {{0, -128}, {0, 0}}},
                 {-300, 0, {{0, -128}, {0, -128}, {0, -44}}},
                 {0, 400, {{127, 0}, {127, 0}, {127, 0}, {19, 0}}},
                 {300, 200, {{127, 127}, {0, 127}, {73, 46}}},
                 {5, 3, {{3, 5}}}};
    for (const Case& c : cases) {
        Block b;
        b.NLSF = 1;
        b.NASF = 1;
        b.SNL = 1000;
        // Both arguments are the new totals. The step is spread over as many signed-byte rows as
        // needed, and summing them back through GetAveragingResult must give the totals again.
        ASSERT_TRUE(b.AppendAveragingStep(uint16_t(1000 + c.noiseChange), c.averages));
        EXPECT_EQ(steps(b), c.expected) << c.noiseChange << " " << c.averages;
        EXPECT_EQ(b.TNL, c.expected.size());
        uint16_t noise = 0;
        int32_t averages = 0;
        b.GetAveragingResult(int16_t(b.TNL), &noise, &averages);
        EXPECT_EQ(noise, 1000 + c.noiseChange);
        EXPECT_EQ(averages, c.averages);
    }

    // Steps add up over a run, in the units of the scale factors.
    Block run;
    run.NLSF = 50;
    run.NASF = 16;
    run.SNL = 20000;
    // Totals convert to step units through the factors. -1500 over NLSF 50 is -30, and 1600
    // averages over NASF 16 is 100. The second call moves to totals of 17500 and 4800.
    run.AppendAveragingStep(20000 - 1500, 16 * 100);
    run.AppendAveragingStep(20000 - 2500, 16 * 300);
    uint16_t noise = 0;
    int32_t averages = 0;
    run.GetAveragingResult(-1, &noise, &averages);
    EXPECT_EQ(noise, 17500);
    EXPECT_EQ(averages, 4800);

    // Zero scale factors change nothing of their part and divide by nothing.
    Block zero;
    zero.NLSF = 0;
    zero.NASF = 0;
    ASSERT_TRUE(zero.AppendAveragingStep(5000, 1000));
    // Nothing can be expressed in zero-factor units, so a single zero row is added.
    EXPECT_EQ(steps(zero), (Steps{{0, 0}}));

    // A table that cannot grow any more stays as it is.
    Block full;
    full.NLSF = 1;
    full.SetTNL(65534);
    // From SNL 0, a change of 300 needs three rows of at most 127, which would push TNL past
    // 65535. The call fails and the table stays unchanged. A change of 3 fits in one row.
    EXPECT_FALSE(full.AppendAveragingStep(300, 0));
    EXPECT_EQ(full.TNL, 65534);
    EXPECT_TRUE(full.AppendAveragingStep(3, 0));
    EXPECT_EQ(full.TNL, 65535);
}

TEST(TSorBlockQZVParameters, AssignMakesDeepCopy) {
    Block src;
    FillRich(src);
    src.SetTNWL(3);
    src.Names = {"a.sor", "b.sor", "c.sor"};
    src.WideNames = {u"a.sor", u"b.sor", u"c.sor"};
    src.revision = 206;
    Block copy;
    copy.Assign(src);
    // Self-assignment must keep every field, including the three names.
    copy.Assign(copy);
    EXPECT_EQ(StateOf(copy), StateOf(src));
    EXPECT_EQ(copy.TNWL, 3);
    // Editing names, MM records and the step table in the source afterwards must not reach the
    // copy.
    src.Names[2] = "changed";
    src.MM[1].BWU1 = 999;
    src.SetTNL(0);
    EXPECT_EQ(copy.Names[2], "c.sor");
    EXPECT_EQ(copy.MM[1].BWU1, 8);
    EXPECT_EQ(copy.TNL, 2);
    EXPECT_EQ(copy.NAVRSNR.size(), 2u);
    EXPECT_EQ(copy.revision, 206);
}

TEST(TSorBlockQZVParameters, CountsFollowArraysOnWrite) {
    Block b;
    b.SetTMC(2);
    b.MC.push_back(7); // an array grown behind the count's back
    b.TGI = 4;         // a count without records
    Block back;
    ASSERT_EQ(ReadBytesInto(back, WrittenBytes(b, 208), 208), 0);
    EXPECT_EQ(back.TMC, 3);
    // The write sizes TMC from MC, so the two zero weights and the pushed 7 all travel. TGI 4 with
    // no records goes out as 0. Both counts are corrected in b as well.
    EXPECT_EQ(back.MC, (std::vector<int16_t>{0, 0, 7}));
    EXPECT_EQ(back.TGI, 0);
    EXPECT_EQ(b.TMC, 3);
    EXPECT_EQ(b.TGI, 0);
}

TEST(TSorBlockQZVParameters, DumpOfDefaultBlock) {
    Block b;
    // Fixes the dump format: rule lines, 'Fast:Time' from bits 0 and 15, MM printed field by field
    // across the records, and LFPO on the NAVR:SNR line.
    EXPECT_EQ(DumpOf(b), "//===========================================\n"
                         "// QZVParameters \n"
                         "//===========================================\n"
                         "BID  = 'QZVParams'\n"
                         "Fast:Time  = 0:0\n"
                         "dOwt0 = 0\n"
                         "dOwt1 = 0\n"
                         "ATP0(nS) = 0.0\n"
                         "//===========================================\n"
                         "TGI  = 0\n"
                         "GIU  = NPGI  = \n"
                         "//===========================================\n"
                         "TMM  = 1\n"
                         "NPMM  = 0, \n"
                         "AVMM  = 0, \n"
                         "PWU  = 0, \n"
                         "BWU1  = 0, \n"
                         "BWU2  = 0, \n"
                         "GU    = 0, \n"
                         "SER   = 1, \n"
                         "SUMC  = 1, \n"
                         "TAKT  = 2, \n"
                         "//===========================================\n"
                         "MAX  = 0\n"
                         "ZERO  = 0\n"
                         "TMC  = 0\n"
                         "MC  = \n"
                         "//===========================================\n"
                         "NT  = 200\n"
                         "CT  = 300\n"
                         "BT  = 3000\n"
                         "//===========================================\n"
                         "TNL  = 0\n"
                         "SNL  = 0\n"
                         "NASF = 1\n"
                         "NLSF = 50\n"
                         "NAVR:SNR  = LFPO = 0\n"
                         "\n"
                         "COMM = ' '\n"
                         "//===========================================\n"
                         "QXFL = 0\n"
                         "TQX  = 0\n"
                         "TypeEvent:PosInPoint  = \n"
                         "//===========================================\n"
                         "TNWL  = 0\n"
                         "TEMP(C) = 0\n"
                         "TYP = RL\n"
                         "FLevel*10 = 0\n");
}

TEST(TSorBlockQZVParameters, DumpOfRichBlock) {
    Block b;
    FillRich(b);
    // Names print as the narrow list then the wide list, each entry followed by ':'. LFPO 0x1111
    // prints as 4369.
    EXPECT_EQ(DumpOf(b), "//===========================================\n"
                         "// QZVParameters \n"
                         "//===========================================\n"
                         "BID  = 'QZVParams'\n"
                         "Fast:Time  = 1:1\n"
                         "dOwt0 = -7\n"
                         "dOwt1 = 9\n"
                         "ATP0(nS) = 10.0\n"
                         "//===========================================\n"
                         "TGI  = 2\n"
                         "GIU  = 10, 20, NPGI  = 30, 40, \n"
                         "//===========================================\n"
                         "TMM  = 2\n"
                         "NPMM  = 100, -1, \n"
                         "AVMM  = 200, 300, \n"
                         "PWU  = 1, -2, \n"
                         "BWU1  = 2, 8, \n"
                         "BWU2  = 3, 9, \n"
                         "GU    = 4, 10, \n"
                         "SER   = 5, 11, \n"
                         "SUMC  = 6, -3, \n"
                         "TAKT  = 7, 12, \n"
                         "//===========================================\n"
                         "MAX  = 40000\n"
                         "ZERO  = 1234\n"
                         "TMC  = 3\n"
                         "MC  = 5000, -2500, 1, \n"
                         "//===========================================\n"
                         "NT  = 201\n"
                         "CT  = 350\n"
                         "BT  = 2999\n"
                         "//===========================================\n"
                         "TNL  = 2\n"
                         "SNL  = 1500\n"
                         "NASF = 4\n"
                         "NLSF = 25\n"
                         "NAVR:SNR  = 127:-128, -5:60, LFPO = 4369\n"
                         "\n"
                         "COMM = 'abc'\n"
                         "//===========================================\n"
                         "QXFL = 2\n"
                         "TQX  = 1\n"
                         "TypeEvent:PosInPoint  = 3:1500, \n"
                         "//===========================================\n"
                         "TNWL  = 2\n"
                         "ab:\n"
                         "\xC0\xE1\xE2:\n"
                         "ab:\n"
                         "\xC0\xE1\xE2:\n"
                         "TEMP(C) = 31\n"
                         "TYP = AS\n"
                         "FLevel*10 = 15\n");
}

TEST(TSorBlockQZVParameters, DumpPrintsUnsignedFieldsSigned) {
    Block b;
    // ZERO and NT are expected to print as signed 16-bit values: 40000 - 65536 = -25536 and 50000
    // - 65536 = -15536.
    b.ZERO = 40000;
    b.NT = 50000;
    b.MAX = 65535; // printed with "%ld": stays unsigned
    std::string text = DumpOf(b);
    EXPECT_NE(text.find("ZERO  = -25536\n"), std::string::npos) << text;
    EXPECT_NE(text.find("NT  = -15536\n"), std::string::npos);
    EXPECT_NE(text.find("MAX  = 65535\n"), std::string::npos);
}

TEST(TSorBlockQZVParameters, ImpossibleCountsFailCleanly) {
    // Offsets of the counts in a default block at 208 (79 bytes).
    struct Case {
        size_t offset;
        uint16_t value;
        const char* logged;
    } cases[] = {{20, uint16_t(-1), "TGI=-1, 57 bytes left"}, {20, 32767, "TGI=32767, 57 bytes left"},
                 {22, 65535, "TMM=65535, 55 bytes left"},     {22, 3, "TMM=3, 55 bytes left"},
                 {48, uint16_t(-5), "TMC=-5, 29 bytes left"}, {48, 20, "TMC=20, 29 bytes left"},
                 {56, 65535, "TNL=65535, 15 bytes left"},     {56, 9, "TNL=9, 15 bytes left"},
                 {68, uint16_t(-1), "TQX=-1, 9 bytes left"},  {68, 5, "TQX=5, 9 bytes left"},
                 {72, 65535, "TNWL=65535, 5 bytes left"},     {72, 4, "TNWL=4, 5 bytes left"}};
    LogCapture log("qzv-params-bad-count");
    Block plain;
    Bytes valid = WrittenBytes(plain, 208);
    ASSERT_EQ(valid.size(), 79u);
    // A count is refused when it is negative or huge, and also when it merely exceeds the bytes
    // its data would need. TMM 3 needs 60 with 55 left, TNL 9 needs 18 with 15 left after SNL,
    // NASF and NLSF, and TQX 5 needs 20 with 9.
    for (const Case& c : cases) {
        Bytes bytes = valid;
        bytes[c.offset] = uint8_t(c.value);
        bytes[c.offset + 1] = uint8_t(c.value >> 8);
        Block b;
        FillRich(b);
        b.revision = 208;
        std::string before = StateOf(b);
        EXPECT_EQ(ReadBytesInto(b, bytes, 208), 2) << c.logged;
        EXPECT_EQ(StateOf(b), before) << c.logged; // the block keeps what it held
        EXPECT_NE(log.Text().find(std::string("D E\t QZVParams bad count: ") + c.logged + "\n"), std::string::npos)
            << c.logged << "\n"
            << log.Text();
    }
}

TEST(TSorBlockQZVParameters, CountsAreCheckedAgainstTheBlockEnd) {
    // A count that the file could hold but the block cannot is refused when the reader is
    // limited to the block.
    Block plain;
    Bytes bytes = WrittenBytes(plain, 208);
    // 40 wide names need at least 80 bytes. The 200 extra bytes would supply them, but the 79-byte
    // read limit leaves only 5.
    bytes[72] = 40; // TNWL: 80 bytes of names
    Bytes tail(200, 0x41);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    // The reader is fed the bytes from memory and limited to the 79 bytes of the real block.
    TSorFile f(nullptr, "m");
    f.LoadBytes(bytes.data(), bytes.size());
    f.SetReadLimit(79);
    Block b;
    b.ReadWithRevision(&f, 208);
    EXPECT_EQ(f.status, 2);
    EXPECT_EQ(b.TNWL, 0);
}

TEST(TSorBlockQZVParameters, TruncatedBlockLeavesBlockUnchanged) {
    Bytes full = Rich208Bytes();
    // Every cut of the 145-byte image must fail, and no field may change on a failed read.
    for (size_t len = 0; len < full.size(); ++len) {
        Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(len));
        Block b;
        b.revision = 208; // reading at a revision sets it whatever follows
        std::string before = StateOf(b);
        EXPECT_NE(ReadBytesInto(b, cut, 208), 0) << len;
        EXPECT_EQ(StateOf(b), before) << len;
    }
}

TEST(TSorBlockQZVParameters, RandomBytesNeverBreakTheBlock) {
    std::mt19937 rng(99);
    Bytes rich = Rich208Bytes();
    // Runs 4000 reads at revisions 200 to 209. Half are the rich image with three bytes changed,
    // half are random data up to 159 bytes. Whatever the status, each count must equal its array's
    // length, and dumping and writing must still work.
    for (int round = 0; round < 4000; ++round) {
        Bytes bytes;
        if (round % 2) { // a valid block with a few bytes changed
            bytes = rich;
            for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = uint8_t(rng());
        } else {
            bytes.resize(rng() % 160);
            for (auto& x : bytes) x = uint8_t(rng());
        }
        Block b;
        ReadBytesInto(b, bytes, uint16_t(200 + round % 10));
        ASSERT_EQ(size_t(b.TGI), b.GI.size());
        ASSERT_EQ(size_t(b.TQX), b.QXEvents.size());
        ASSERT_EQ(size_t(b.TMM), b.MM.size());
        ASSERT_EQ(size_t(b.TMC), b.MC.size());
        ASSERT_EQ(size_t(b.TNL), b.NAVRSNR.size());
        ASSERT_EQ(size_t(b.TNWL), b.Names.size());
        ASSERT_EQ(size_t(b.TNWL), b.WideNames.size());
        DumpOf(b);
        WrittenBytes(b, 208);
    }
}
