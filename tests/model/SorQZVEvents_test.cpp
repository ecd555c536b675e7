/*
 * Tests the event block TSorBlockQZVEvents: a list of TSorBlockQZVEvents1E sections plus the count
 * TNE. Each test builds sections with the local helpers, writes them with WrittenBytes at a chosen
 * revision and reads them back with ReadBytesInto, or compares them with byte images from
 * ByteBuilder or with DumpOf text. The cases fix the layout and size at each revision, the
 * renumbering and recounting done on write, and the padding and cutting of fixed-width text. They
 * also cover deep copy by Assign. Reads of bad counts, cut-off data and random bytes must leave
 * TNE equal to the list's length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "BlockTestUtil.h"
#include "model/SorQZVEvents.h"
#include "tests/model/BlockRoundTrip.h"

namespace {

// Allocates a section with its number, loss and first two ML values set, for AddSection to put in
// a block's list. The default comment is a single blank, which the size figures below count as two
// bytes of text.
TSorBlockQZVEvents1E* Section(int16_t en, int16_t el, int32_t ml0, int32_t ml1, const char* cmt = " ") {
    auto* s = new TSorBlockQZVEvents1E;
    s->EN = en;
    s->EL = el;
    s->ML[0] = ml0;
    s->ML[1] = ml1;
    s->CMT = cmt;
    return s;
}

// Sets TNE from the list length after each append, so the count matches the list the way a
// successful read leaves it. Tests that want a mismatched count overwrite TNE afterwards.
void AddSection(TSorBlockQZVEvents& b, TSorBlockQZVEvents1E* s) {
    b.Events->Add(s);
    b.TNE = int16_t(b.Events->GetCount());
}

} // namespace

// A new block starts at revision 209 with no sections and block type 14. The section type reports
// block type 15 and revision 0.
TEST(TSorBlockQZVEvents, ConstructedState) {
    TSorBlockQZVEvents b;
    EXPECT_EQ(b.revision, 209);
    EXPECT_EQ(b.id, "QZVEvents");
    EXPECT_EQ(b.TNE, 0);
    EXPECT_EQ(b.Events->GetCount(), 0);
    EXPECT_EQ(b.IsEmpty(), 0);
    EXPECT_EQ(b.GetBlockType(), 14);
    EXPECT_EQ(b.GetSupportedRevision(), 209);
    TSorBlockQZVEvents1E s;
    EXPECT_EQ(s.GetBlockType(), 15);
    EXPECT_EQ(s.GetSupportedRevision(), 0);
    EXPECT_EQ(s.IsEmpty(), 0);
    EXPECT_EQ(s.id, "");
}

// Bytes of a block at 201 with one section, field by field.
TEST(TSorBlockQZVEvents, LayoutAtRevision201) {
    TSorBlockQZVEvents b;
    auto* s = Section(7, -1234, 100000, 200000, "ab");
    s->EC = "DU9999";
    s->LMT = "LS";
    s->ML[2] = -5;
    s->dCT = 0x1234;
    s->dLT = 0xBEEF;
    AddSection(b, s);
    // At 201 the image is the id, the count, then per section EN, EL, 6 bytes of EC, 2 of LMT,
    // three 32-bit ML values, the comment and the 16-bit dCT and dLT. EN is expected as 1 although
    // the section was created with 7.
    Bytes expected = ByteBuilder()
                         .str("QZVEvents")
                         .u16(1)
                         .u16(1) // EN renumbered
                         .u16(uint16_t(-1234))
                         .fixed("DU9999", 6)
                         .fixed("LS", 2)
                         .u32(100000)
                         .u32(200000)
                         .u32(uint32_t(-5))
                         .str("ab")
                         .u16(0x1234)
                         .u16(0xBEEF)
                         .b;
    EXPECT_EQ(WrittenBytes(b, 201), expected);
    // The id takes 10 bytes for 9 letters, so text carries a terminator. Worked: 12 bytes of head
    // plus 2+2+6+2+12+3+4 = 31 for the section with comment "ab", 43 in all, and GetSize must
    // agree.
    EXPECT_EQ(b.GetSize(), int32_t(expected.size()));
}

TEST(TSorBlockQZVEvents, SizesPerRevision) {
    // id 10 + TNE 2; a section with a one-blank comment is 26 bytes, 30 with dCT and dLT.
    struct Case {
        uint16_t rev;
        int sections;
        int32_t size;
    } cases[] = {{200, 0, 12}, {201, 0, 12},  {209, 0, 12}, {200, 2, 64},
                 {201, 2, 72}, {208, 3, 102}, {110, 1, 28}, {100, 0, 2}};
    // Worked sizes: at 200 two sections take 12 + 2 x 26 = 64. From 201 on, dCT and dLT add 4
    // each, so 12 + 2 x 30 = 72. Below 200 the id is not written: 110 with one section gives 2 +
    // 26 = 28, and 100 with none gives only the 2-byte count.
    for (const Case& c : cases) {
        TSorBlockQZVEvents b;
        for (int i = 0; i < c.sections; ++i) AddSection(b, Section(1, 0, 0, 0));
        // The revision is set after the sections are added; GetSize must then size at that
        // revision and match the length actually written.
        b.revision = c.rev;
        EXPECT_EQ(b.GetSize(), c.size) << c.rev << " with " << c.sections;
        EXPECT_EQ(WrittenBytes(b, c.rev).size(), size_t(c.size));
    }
}

// Plugs the block into the shared typed round-trip suite. Fill builds two sections, the second
// with a negative loss, an empty comment, its own EC and nonzero counters. Check inspects the
// block read back at each listed revision.
template <> struct TBlockRoundTrip<TSorBlockQZVEvents> {
    // 100 exercises the layout without the id, 200 the one without dCT and dLT, and the later ones
    // the full layout.
    static std::vector<uint16_t> Revisions() { return {100, 200, 201, 205, 209}; }
    static void Fill(TSorBlockQZVEvents& b) {
        AddSection(b, Section(1, 250, 1000, 2000, "first"));
        AddSection(b, Section(2, -30, 3000, 4000, ""));
        b.Events->GetItem(1)->EC = "GT9999";
        b.Events->GetItem(1)->dCT = 11;
        b.Events->GetItem(1)->dLT = 12;
    }
    static void Prepare(TSorBlockQZVEvents&) {}
    static void Check(TSorBlockQZVEvents&, TSorBlockQZVEvents& back, uint16_t rev) {
        EXPECT_EQ(back.revision, rev);
        ASSERT_EQ(back.TNE, 2);
        ASSERT_EQ(back.Events->GetCount(), 2);
        TSorBlockQZVEvents1E* s = back.Events->GetItem(1);
        EXPECT_EQ(s->EN, 2);
        EXPECT_EQ(s->EL, -30);
        EXPECT_EQ(s->EC, "GT9999");
        // LMT was never set, so '2P' is the section's default coming back through the bytes.
        EXPECT_EQ(s->LMT, "2P");
        EXPECT_EQ(s->ML[0], 3000);
        EXPECT_EQ(s->ML[1], 4000);
        EXPECT_EQ(s->CMT, "");
        // Each section read takes the revision it was read at, as the block does.
        EXPECT_EQ(s->revision, rev);
        // dCT and dLT travel only from revision 201 on.
        EXPECT_EQ(s->dCT, rev >= 201 ? 11 : 0);
        EXPECT_EQ(s->dLT, rev >= 201 ? 12 : 0);
        EXPECT_EQ(back.Events->GetItem(0)->CMT, "first");
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(QZVEvents, BlockRoundTrip, TSorBlockQZVEvents);

TEST(TSorBlockQZVEvents, Revision200BlockWrittenAt201GetsZeroCounters) {
    TSorBlockQZVEvents b;
    AddSection(b, Section(1, 5, 10, 20));
    AddSection(b, Section(2, 6, 30, 40));
    TSorBlockQZVEvents old;
    ASSERT_EQ(ReadBytesInto(old, WrittenBytes(b, 200), 200), 0);
    Bytes out = WrittenBytes(old, 201);
    // Reading 200-layout bytes leaves the counters at 0. A write at 201 must still emit them: 12 +
    // 2 x 30 = 72 bytes.
    EXPECT_EQ(out.size(), 12u + 2 * 30);
    TSorBlockQZVEvents again;
    ASSERT_EQ(ReadBytesInto(again, out, 201), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(again.Events->GetItem(i)->dCT, 0);
        EXPECT_EQ(again.Events->GetItem(i)->dLT, 0);
    }
}

TEST(TSorBlockQZVEvents, WriteRenumbersSectionsInMemory) {
    TSorBlockQZVEvents b;
    // Sections numbered 5, 2 and 9 go in. After a write they must read 1, 2, 3 in list order, both
    // in the block written and in what is read back.
    for (int16_t en : {5, 2, 9}) AddSection(b, Section(en, 0, en * 10, en * 20));
    WrittenBytes(b, 201);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.Events->GetItem(i)->EN, i + 1);
    TSorBlockQZVEvents back;
    ASSERT_EQ(ReadBytesInto(back, WrittenBytes(b, 201), 201), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.Events->GetItem(i)->EN, i + 1);
    // Sizing counts a write too, and renumbers the same way.
    b.Events->GetItem(0)->EN = 42;
    b.GetSize();
    EXPECT_EQ(b.Events->GetItem(0)->EN, 1);
}

TEST(TSorBlockQZVEvents, CountFollowsListOnWrite) {
    // A count that lost step with the list never writes records that are not there.
    TSorBlockQZVEvents b;
    AddSection(b, Section(1, 0, 1, 2));
    // TNE is pushed past the list. The write must emit only the one section present, 12 + 30
    // bytes.
    b.TNE = 5;
    Bytes bytes = WrittenBytes(b, 201);
    EXPECT_EQ(bytes.size(), 12u + 30);
    // The write also puts the block's own count back to the list length.
    EXPECT_EQ(b.TNE, 1);
    TSorBlockQZVEvents empty;
    // With no sections, a stale count of 3 still gives only the 12-byte head.
    empty.TNE = 3;
    EXPECT_EQ(WrittenBytes(empty, 201).size(), 12u);
}

TEST(TSorBlockQZVEvents, FixedFieldsArePaddedAndCut) {
    TSorBlockQZVEvents b;
    auto* s = Section(1, 0, 0, 0);
    s->EC = "GU99999999"; // longer than its 6 bytes
    s->LMT = "L";         // shorter than its 2 bytes
    AddSection(b, s);
    Bytes bytes = WrittenBytes(b, 201);
    EXPECT_EQ(bytes.size(), 12u + 30);
    // EC starts at byte 16 (12 of head, 2 of EN, 2 of EL), so its sixth byte is 21. The
    // ten-character code is cut after six characters.
    EXPECT_EQ(bytes[16 + 5], '9');
    // LMT fills bytes 22 and 23: 'L' then a zero pad byte.
    EXPECT_EQ(bytes[22], 'L');
    EXPECT_EQ(bytes[23], 0);
    TSorBlockQZVEvents back;
    ASSERT_EQ(ReadBytesInto(back, bytes, 201), 0);
    // Reading drops the zero padding, so LMT comes back as 'L' alone, and the cut code stays at
    // six characters.
    EXPECT_EQ(back.Events->GetItem(0)->EC, "GU9999");
    EXPECT_EQ(back.Events->GetItem(0)->LMT, "L");
}

TEST(TSorBlockQZVEvents, AssignMakesDeepCopy) {
    TSorBlockQZVEvents src;
    src.revision = 201;
    AddSection(src, Section(1, 100, 10, 20, "one"));
    AddSection(src, Section(2, 200, 30, 40, "two"));
    src.Events->GetItem(1)->dLT = 77;
    TSorBlockQZVEvents copy;
    AddSection(copy, Section(1, 9, 9, 9)); // replaced, not kept
    copy.Assign(src);
    // Assigning a block to itself must leave its two sections intact.
    copy.Assign(copy);
    EXPECT_EQ(copy.revision, 201);
    ASSERT_EQ(copy.TNE, 2);
    ASSERT_EQ(copy.Events->GetCount(), 2);
    // Distinct pointers show that the copy holds new section objects, not the source's.
    EXPECT_NE(copy.Events->GetItem(0), src.Events->GetItem(0));
    EXPECT_EQ(DumpOf(copy), DumpOf(src));
    // Editing and deleting in the source afterwards must not reach the copy.
    src.Events->GetItem(1)->CMT = "changed";
    src.Events->Delete(0);
    EXPECT_EQ(copy.Events->GetItem(1)->CMT, "two");
    EXPECT_EQ(copy.Events->GetItem(1)->dLT, 77);
    EXPECT_EQ(copy.Events->GetItem(0)->EL, 100);
}

TEST(TSorBlockQZVEvents, DumpOfDefaultSection) {
    TSorBlockQZVEvents b;
    AddSection(b, new TSorBlockQZVEvents1E);
    // Fixes the dump format: rule lines, quoting of text fields, the padding of names and the
    // event heading numbered from 1. A default section shows EC 'GU9999', LMT '2P' and a one-blank
    // comment.
    EXPECT_EQ(DumpOf(b), "//===========================================\n"
                         "// QZVEvents \n"
                         "//===========================================\n"
                         "BID  = 'QZVEvents'\n"
                         "TNE  = 1\n"
                         "//-------------------------------------------\n"
                         "// event #1 \n"
                         "//-------------------------------------------\n"
                         "EN  = 1\n"
                         "EL  = 0\n"
                         "EC  = 'GU9999'\n"
                         "LMT = '2P'\n"
                         "ML0 = 0\n"
                         "ML1 = 0\n"
                         "ML2 = 0\n"
                         "CMT = ' '\n"
                         "dCT  = 0\n"
                         "dLT  = 0\n"
                         "//-------------------------------------------\n");
}

TEST(TSorBlockQZVEvents, DumpPrintsCountersSigned) {
    TSorBlockQZVEvents1E s;
    // 40000 does not fit a signed 16-bit value, so the dump is expected to show 40000 - 65536 =
    // -25536. 32767 is the largest value that prints unchanged.
    s.dCT = 40000;
    s.dLT = 32767;
    // ML values print as signed 32-bit numbers.
    s.ML[1] = -70000;
    std::string text = DumpOf(s);
    EXPECT_NE(text.find("dCT  = -25536\n"), std::string::npos) << text;
    EXPECT_NE(text.find("dLT  = 32767\n"), std::string::npos);
    EXPECT_NE(text.find("ML1 = -70000\n"), std::string::npos);
}

// A loss that does not fit the field stores 0, the no value (held to the field's end it read as
// a loss of 32.767 dB).
TEST(TSorBlockQZVEvents, LossSetterStoresNoValueForWhatDoesNotFit) {
    struct Case {
        double dB;
        int16_t EL;
    } cases[] = {{1.2345, 1234},
                 {-0.0019, -1},
                 {0.0009, 0},
                 {40.0, 0},
                 {-40.0, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {std::numeric_limits<double>::infinity(), 0}};
    // SetEL stores thousandths of a dB with the fraction dropped toward zero: 1.2345 gives 1234,
    // -0.0019 gives -1 and 0.0009 gives 0. Plus or minus 40 dB is past the 16-bit range, and like
    // NaN and infinity it stores 0.
    for (const Case& c : cases) {
        TSorBlockQZVEvents1E s;
        s.SetEL(c.dB);
        EXPECT_EQ(s.EL, c.EL) << c.dB;
    }
    TSorBlockQZVEvents1E s;
    s.EL = -250;
    // GetLoss divides by 1000: -250 gives -0.25 dB.
    EXPECT_DOUBLE_EQ(s.GetLoss(), -0.25);
}

TEST(TSorBlockQZVEvents, ImpossibleCountsFailCleanly) {
    LogCapture log("qzv-events-bad-count");
    TSorBlockQZVEvents good;
    AddSection(good, Section(1, 5, 10, 20, "keep"));
    Bytes valid;
    {
        TSorBlockQZVEvents two;
        AddSection(two, Section(1, 1, 1, 1));
        AddSection(two, Section(2, 2, 2, 2));
        // Two sections at 201 take 12 + 2 x 30 = 72 bytes, so 60 remain after the count.
        valid = WrittenBytes(two, 201);
    }
    // Negative counts are refused, and so are counts the 60 remaining bytes cannot hold: 3
    // sections, or 32767.
    for (int16_t count : {int16_t(-1), int16_t(-32768), int16_t(3), int16_t(32767)}) {
        Bytes bytes = valid;
        // The count sits low byte first at bytes 10 and 11, right after the 10-byte id.
        bytes[10] = uint8_t(count);
        bytes[11] = uint8_t(uint16_t(count) >> 8);
        TSorBlockQZVEvents b;
        b.Assign(good);
        // Status 2 marks a refused count. The read must leave the single section put there by
        // Assign.
        EXPECT_EQ(ReadBytesInto(b, bytes, 201), 2) << count;
        // The block keeps what it held.
        EXPECT_EQ(b.TNE, 1);
        ASSERT_EQ(b.Events->GetCount(), 1);
        EXPECT_EQ(b.Events->GetItem(0)->CMT, "keep");
    }
    std::string text = log.Text();
    // Each refusal is logged with the count as a signed value and the bytes left after it.
    EXPECT_NE(text.find("D E\t QZVEvents bad count: TNE=-1, 60 bytes left\n"), std::string::npos) << text;
    EXPECT_NE(text.find("D E\t QZVEvents bad count: TNE=32767, 60 bytes left\n"), std::string::npos);
}

TEST(TSorBlockQZVEvents, TruncatedBlockKeepsWholeSections) {
    TSorBlockQZVEvents src;
    AddSection(src, Section(1, 1, 1, 1, "a"));
    AddSection(src, Section(2, 2, 2, 2, "b"));
    Bytes full = WrittenBytes(src, 201);
    ASSERT_EQ(full.size(), 12u + 2 * 30);
    // Every proper prefix of the 72 bytes must fail, and TNE must still match the list length.
    for (size_t len = 0; len < full.size(); ++len) {
        Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(len));
        TSorBlockQZVEvents b;
        int status = ReadBytesInto(b, cut, 201);
        EXPECT_NE(status, 0) << len;
        EXPECT_EQ(b.TNE, b.Events->GetCount()) << len;
        // Two sections need at least 2 x 29 bytes behind the count; with fewer the count is
        // refused outright, with enough the whole first section is kept.
        if (len >= 12 + 58) {
            // Status 3 marks data that ran out inside the second section after the first was read
            // whole.
            EXPECT_EQ(status, 3) << len;
            EXPECT_EQ(b.TNE, 1) << len;
            EXPECT_EQ(b.Events->GetItem(0)->CMT, "a");
        } else {
            // Below 70 bytes the count is refused or never reached, so no section is kept.
            EXPECT_EQ(b.TNE, 0) << len;
        }
    }
}

// Reads 3000 random inputs of up to 79 bytes at revisions 200 to 202. Whatever the status, the
// count must equal the list length and not be negative, and the block must still write.
TEST(TSorBlockQZVEvents, RandomBytesNeverBreakTheBlock) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes(rng() % 80);
        for (auto& x : bytes) x = uint8_t(rng());
        if (round % 2 && bytes.size() > 12) { // give half of them a plausible head
            const char name[] = "QZVEvents";
            // The 10 copied bytes include the terminator, so the id matches in full.
            std::copy(name, name + 10, bytes.begin());
            // A zero high byte keeps the count between 0 and 255, so these inputs reach the
            // section parser rather than being refused as negative.
            bytes[11] = 0;
        }
        TSorBlockQZVEvents b;
        ReadBytesInto(b, bytes, uint16_t(200 + round % 3));
        ASSERT_EQ(b.TNE, b.Events->GetCount());
        ASSERT_GE(b.TNE, 0);
        WrittenBytes(b, 201);
    }
}

TEST(TSorBlockQZVEvents, DiskRoundTrip) {
    std::string path = ScratchDir("qzv-events-disk") + "/events.bin";
    TSorBlockQZVEvents b;
    AddSection(b, Section(3, 321, 111, 222, "disk"));
    {
        TSorFile out(path.c_str(), "wb");
        b.WriteWithRevision(&out, 201);
        ASSERT_TRUE(out.Close());
    }
    TSorFile in(path.c_str(), "rb");
    TSorBlockQZVEvents back;
    back.ReadWithRevision(&in, 201);
    // Status 0 is how these tests mark a read that met no error.
    EXPECT_EQ(in.status, 0);
    ASSERT_EQ(back.TNE, 1);
    EXPECT_EQ(back.Events->GetItem(0)->CMT, "disk");
    EXPECT_EQ(back.Events->GetItem(0)->EL, 321);
}
