/*
 * Tests the link-parameters block and its landmark records. The cases cover emptiness and type
 * codes, byte layouts with and without the block name, round trips that also fill LandmarkNumbers,
 * read replacement and the revision gate, and how landmark event references (REN) follow event
 * inserts and deletes. They also cover deep Assign, dumps, impossible counts and truncated data
 * from both memory and disk. Landmarks are created with new and added to Landmarks, and
 * AddLandmark keeps TNL equal to the list size because the block compares the two in several
 * places.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RFTSTestUtil.h"
#include "model/SorLnkParams.h"
#include "tests/model/BlockRoundTrip.h"

namespace {

// Only LMN, REN and the comment vary, so tests can tell landmarks apart and vary the record length
// through the comment.
TSorBlockLinkParamLandmark* MakeLandmark(int16_t lmn, int16_t ren, const char* cmt = "hut") {
    auto* l = new TSorBlockLinkParamLandmark;
    l->LMN = lmn;
    l->LMC = "SP";
    l->LML = 123456;
    l->REN = ren;
    l->Longitude = -500;
    l->Latitude = 600;
    l->FCI = 7;
    l->SMI = 8;
    l->SML = 9;
    l->USML = "MT";
    l->MFDL = 92;
    l->CMT = cmt;
    return l;
}

void AddLandmark(TSorBlockLinkParameters& b, TSorBlockLinkParamLandmark* l) {
    b.Landmarks->Add(l);
    // TNL must match the list; EventInserted and the others leave a block with TNL 0 alone.
    b.TNL = int16_t(b.Landmarks->GetCount());
}

// Collects each landmark's REN, the reference checked after event notifications.
std::vector<int> Rens(const TSorBlockLinkParameters& b) {
    std::vector<int> r;
    for (int i = 0; i < b.Landmarks->GetCount(); ++i) r.push_back(b.GetLandmark(i)->REN);
    return r;
}

void ExpectSameLandmark(const TSorBlockLinkParamLandmark& a, const TSorBlockLinkParamLandmark& b) {
    EXPECT_EQ(a.LMN, b.LMN);
    EXPECT_EQ(a.LMC, b.LMC);
    EXPECT_EQ(a.LML, b.LML);
    EXPECT_EQ(a.REN, b.REN);
    EXPECT_EQ(a.Longitude, b.Longitude);
    EXPECT_EQ(a.Latitude, b.Latitude);
    EXPECT_EQ(a.FCI, b.FCI);
    EXPECT_EQ(a.SMI, b.SMI);
    EXPECT_EQ(a.SML, b.SML);
    EXPECT_EQ(a.USML, b.USML);
    EXPECT_EQ(a.MFDL, b.MFDL);
    EXPECT_EQ(a.CMT, b.CMT);
}

} // namespace

TEST(LinkParameters, NewBlockIsEmptyAndTyped) {
    TSorBlockLinkParameters b;
    // Unlike the other blocks, a fresh link block reports itself empty because it holds no
    // landmarks.
    EXPECT_NE(b.IsEmpty(), 0);
    EXPECT_EQ(b.TNL, 0);
    EXPECT_EQ(b.revision, 209);
    EXPECT_EQ(b.id, "LnkParams");
    EXPECT_EQ(b.GetBlockType(), 8);
    EXPECT_EQ(b.GetSupportedRevision(), 209);
    EXPECT_EQ(b.LandmarkNumbers, nullptr);
    EXPECT_EQ(b.LandmarkNumbersCount, 0);
    EXPECT_EQ(b.GetLandmark(0), nullptr);
    TSorBlockLinkParamLandmark l;
    EXPECT_EQ(l.IsEmpty(), 0);
    EXPECT_EQ(l.GetBlockType(), 9);
    // The landmark record reports revision 0, and its writes below pass 0 as the revision.
    EXPECT_EQ(l.GetSupportedRevision(), 0);
}

TEST(LinkParameters, ByteLayouts) {
    // A default landmark is 34 bytes.
    TSorBlockLinkParamLandmark def;
    // LMN 2 + LMC 2 + LML 4 + REN 2 + Longitude 4 + Latitude 4 + FCI 2 + SMI 4 + SML 4 + USML 2 +
    // MFDL 2 + CMT 2 = 34. The defaults are LMN 1, REN 1, LMC "?" padded to two bytes and USML
    // "FT".
    Bytes d = ByteBuilder()
                  .u16(1)
                  .fixed("?", 2)
                  .u32(0)
                  .u16(1)
                  .u32(0)
                  .u32(0)
                  .u16(0)
                  .u32(0)
                  .u32(0)
                  .fixed("FT", 2)
                  .u16(0)
                  .str(" ")
                  .b;
    EXPECT_EQ(d.size(), 34u);
    EXPECT_EQ(WrittenBytes(def, 0), d);
    EXPECT_EQ(def.GetSize(), 34);

    std::unique_ptr<TSorBlockLinkParamLandmark> full(MakeLandmark(3, 2));
    Bytes l = ByteBuilder()
                  .u16(3)
                  .fixed("SP", 2)
                  .u32(123456)
                  .u16(2)
                  .u32(uint32_t(-500))
                  .u32(600)
                  .u16(7)
                  .u32(8)
                  .u32(9)
                  .fixed("MT", 2)
                  .u16(92)
                  .str("hut")
                  .b;
    EXPECT_EQ(WrittenBytes(*full, 0), l);

    // Revision 200 and above carry the name; 1.x blocks start with TNL.
    TSorBlockLinkParameters b;
    AddLandmark(b, new TSorBlockLinkParamLandmark);
    AddLandmark(b, MakeLandmark(3, 2));
    Bytes at200 = Join({ByteBuilder().str("LnkParams").u16(2).b, d, l});
    EXPECT_EQ(WrittenBytes(b, 200), at200);
    EXPECT_EQ(b.GetSize(), int32_t(at200.size()));
    Bytes at110 = Join({ByteBuilder().u16(2).b, d, l});
    EXPECT_EQ(WrittenBytes(b, 110), at110);
    EXPECT_EQ(b.GetSize(), int32_t(at110.size()));

    // Codes longer than their two bytes are cut; shorter ones padded with zeros.
    TSorBlockLinkParamLandmark cut;
    cut.LMC = "ABC";
    cut.USML = "";
    Bytes bytes = WrittenBytes(cut, 0);
    EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.begin() + 4), ByteBuilder().fixed("AB", 2).b);
    // USML sits at offset 28, after the nine fields before it. An empty code writes two zero
    // bytes.
    EXPECT_EQ(Bytes(bytes.begin() + 28, bytes.begin() + 30), Zeros(2));
}

template <> struct TBlockRoundTrip<TSorBlockLinkParameters> {
    // Revisions 201 and 209 check that every 2.x revision uses the 200 layout.
    static std::vector<uint16_t> Revisions() { return {100, 110, 200, 201, 209}; }
    static void Fill(TSorBlockLinkParameters& b) {
        AddLandmark(b, MakeLandmark(4, 0, ""));
        // The empty and the long comment make the three records different lengths.
        AddLandmark(b, MakeLandmark(-9, 3, "a longer comment for the second landmark"));
        AddLandmark(b, new TSorBlockLinkParamLandmark);
    }
    static void Prepare(TSorBlockLinkParameters&) {}
    static void Check(TSorBlockLinkParameters& b, TSorBlockLinkParameters& back, uint16_t) {
        ASSERT_EQ(back.TNL, 3);
        ASSERT_EQ(back.Landmarks->GetCount(), 3);
        for (int i = 0; i < 3; ++i) ExpectSameLandmark(*back.GetLandmark(i), *b.GetLandmark(i));
        ASSERT_EQ(back.LandmarkNumbersCount, 3);
        EXPECT_EQ(back.LandmarkNumbers[0], 4);
        EXPECT_EQ(back.LandmarkNumbers[1], -9);
        // The read fills LandmarkNumbers with each landmark's LMN in list order. The third
        // landmark holds the default 1.
        EXPECT_EQ(back.LandmarkNumbers[2], 1);
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(LinkParameters, BlockRoundTrip, TSorBlockLinkParameters);

TEST(LinkParameters, ReadReplacesLandmarksAndKeepsBlockWithoutHeader) {
    TSorBlockLinkParameters src;
    AddLandmark(src, MakeLandmark(5, 1));
    Bytes bytes = WrittenBytes(src, 200);

    TSorBlockLinkParameters b;
    AddLandmark(b, MakeLandmark(1, 1));
    AddLandmark(b, MakeLandmark(2, 2));
    // The read drops the two landmarks already held and leaves only the one in the data.
    ReadBytesInto(b, bytes, 200);
    ASSERT_EQ(b.TNL, 1);
    EXPECT_EQ(b.GetLandmark(0)->LMN, 5);
    EXPECT_EQ(b.LandmarkNumbersCount, 1);

    // A block too new for this reader is skipped and keeps what it held.
    ReadBytesInto(b, bytes, 300);
    EXPECT_EQ(b.TNL, 1);
    EXPECT_EQ(b.GetLandmark(0)->LMN, 5);
}

TEST(LinkParameters, EventNotificationsKeepReferencesInStep) {
    struct Case {
        const char* what;
        void (*apply)(TSorBlockLinkParameters&);
        std::vector<int> expected;
    };
    // REN holds a one-based event number, with 0 meaning none, and the indexes passed in are
    // zero-based. An insert at index i raises each REN above i by one. A delete at i clears REN
    // i+1 and lowers those above it. With RENs {0,2,3}, deleting index 1 clears the 2 and moves
    // the 3 down, giving {0,0,2}. Clearing sets every REN to 0, and a later insert has nothing to
    // shift.
    const Case cases[] = {
        {"inserted at 1", [](TSorBlockLinkParameters& b) { b.EventInserted(1); }, {0, 3, 4}},
        {"inserted at 0", [](TSorBlockLinkParameters& b) { b.EventInserted(0); }, {0, 3, 4}},
        {"inserted at 2", [](TSorBlockLinkParameters& b) { b.EventInserted(2); }, {0, 2, 4}},
        {"inserted at the end", [](TSorBlockLinkParameters& b) { b.EventInserted(3); }, {0, 2, 3}},
        {"deleted 1", [](TSorBlockLinkParameters& b) { b.EventDeleted(1); }, {0, 0, 2}},
        {"deleted 2", [](TSorBlockLinkParameters& b) { b.EventDeleted(2); }, {0, 2, 0}},
        {"deleted 0", [](TSorBlockLinkParameters& b) { b.EventDeleted(0); }, {0, 1, 2}},
        {"cleared", [](TSorBlockLinkParameters& b) { b.EventsCleared(); }, {0, 0, 0}},
        {"cleared then inserted at 0",
         [](TSorBlockLinkParameters& b) {
             b.EventsCleared();
             b.EventInserted(0);
         },
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSorBlockLinkParameters b;
        for (int16_t ren : {0, 2, 3}) AddLandmark(b, MakeLandmark(1, ren));
        c.apply(b);
        EXPECT_EQ(Rens(b), c.expected);
    }

    // An empty block (TNL 0) is left alone, whatever its list holds.
    TSorBlockLinkParameters empty;
    empty.EventInserted(0);
    empty.EventDeleted(0);
    empty.EventsCleared();
    EXPECT_EQ(empty.Landmarks->GetCount(), 0);
    // A landmark added without updating TNL: the block still counts as having none, so
    // notifications do not touch its REN.
    empty.Landmarks->Add(MakeLandmark(1, 2));
    empty.EventInserted(0);
    empty.EventDeleted(1);
    empty.EventsCleared();
    EXPECT_EQ(empty.GetLandmark(0)->REN, 2);
}

TEST(LinkParameters, AssignMakesADeepCopy) {
    TSorBlockLinkParameters src;
    AddLandmark(src, MakeLandmark(1, 1));
    AddLandmark(src, MakeLandmark(2, 0));
    Bytes bytes = WrittenBytes(src, 200);
    // Only a read fills LandmarkNumbers, so the source is read back from its own bytes.
    ReadBytesInto(src, bytes, 200); // fills LandmarkNumbers

    TSorBlockLinkParameters copy;
    AddLandmark(copy, MakeLandmark(9, 9));
    copy.Assign(src);
    EXPECT_EQ(copy.revision, 200);
    ASSERT_EQ(copy.TNL, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(copy.GetLandmark(i), src.GetLandmark(i));
        ExpectSameLandmark(*copy.GetLandmark(i), *src.GetLandmark(i));
    }
    EXPECT_EQ(copy.LandmarkNumbers, nullptr); // not taken over by a copy
    copy.GetLandmark(0)->CMT = "changed";
    // The copy's changes must not reach the source's landmarks. This insert turns the copy's REN 1
    // into 2 but leaves the source at 1.
    copy.EventInserted(0);
    EXPECT_EQ(src.GetLandmark(0)->CMT, "hut");
    EXPECT_EQ(src.GetLandmark(0)->REN, 1);
    // The copy's first comment grew from "hut" (4 bytes with terminator) to "changed" (8 bytes),
    // so its stream is 4 bytes longer.
    EXPECT_EQ(WrittenBytes(copy, 200).size(), bytes.size() + 4);

    copy.Assign(copy);
    EXPECT_EQ(copy.TNL, 2);
    TSorBlockLinkParamLandmark l;
    l.Assign(*src.GetLandmark(1));
    ExpectSameLandmark(l, *src.GetLandmark(1));
    l.Assign(l);
    EXPECT_EQ(l.LMN, 2);
}

TEST(LinkParameters, Dumps) {
    TSorBlockLinkParamLandmark def;
    const std::string landmark = kDumpDashes + "LMN  = 1\n"
                                               "LMC  = '?'\n"
                                               "LML  = 0\n"
                                               "REN  = 1\n"
                                               "Longitude = 0\t Latitude = 0\n"
                                               "FCI  = 0\n"
                                               "SMI  = 0\n"
                                               "SML  = 0\n"
                                               "USML = 'FT'\n"
                                               "MFDL = 0\n"
                                               "CMT  = ' '\n";
    EXPECT_EQ(DumpOf(def), landmark);

    TSorBlockLinkParameters b;
    AddLandmark(b, new TSorBlockLinkParamLandmark);
    AddLandmark(b, MakeLandmark(-3, 2));
    // In the block dump each landmark gets a zero-based heading, followed by the landmark's own
    // dump, which starts with its dashes.
    EXPECT_EQ(DumpOf(b), kEquals + "// LinkParameters \n" + kEquals +
                             "BID = 'LnkParams'\n"
                             "TNL = 2\n" +
                             kDumpDashes + "// Landmark #0\n" + landmark + kDumpDashes + "// Landmark #1\n" +
                             kDumpDashes +
                             "LMN  = -3\n"
                             "LMC  = 'SP'\n"
                             "LML  = 123456\n"
                             "REN  = 2\n"
                             "Longitude = -500\t Latitude = 600\n"
                             "FCI  = 7\n"
                             "SMI  = 8\n"
                             "SML  = 9\n"
                             "USML = 'MT'\n"
                             "MFDL = 92\n"
                             "CMT  = 'hut'\n");
}

TEST(LinkParameters, ImpossibleCountsFailTheBlockCleanly) {
    LogCapture log("lnk-counts");
    struct Case {
        int16_t tnl;
        size_t bodyBytes; // landmark bytes behind TNL
        const char* line;
    };
    // Each count is impossible for the bytes behind it: a negative count, one far too large, and 2
    // landmarks needing at least 2 x 34 = 68 bytes where only 65 remain. Each logs the count and
    // the bytes left.
    const Case cases[] = {
        {-2, 34, "D E\t LnkParams bad count: TNL=-2, 34 bytes left\n"},
        {32767, 40, "D E\t LnkParams bad count: TNL=32767, 40 bytes left\n"},
        {2, 65, "D E\t LnkParams bad count: TNL=2, 65 bytes left\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tnl);
        Bytes bytes = Join({ByteBuilder().str("LnkParams").u16(uint16_t(c.tnl)).b, Bytes(c.bodyBytes, 1)});
        TSorBlockLinkParameters b;
        AddLandmark(b, MakeLandmark(7, 1));
        // A bad count gives status 2, unlike the status 3 of data that ends early, and the block
        // keeps its landmark and a null LandmarkNumbers.
        EXPECT_EQ(ReadBytesInto(b, bytes, 200), 2);
        ASSERT_EQ(b.TNL, 1); // keeps what it held
        EXPECT_EQ(b.GetLandmark(0)->LMN, 7);
        EXPECT_EQ(b.LandmarkNumbers, nullptr);
        EXPECT_NE(log.Text().find(c.line), std::string::npos) << log.Text();
    }

    // A block that ends before its count keeps what it held too.
    TSorBlockLinkParameters b;
    AddLandmark(b, MakeLandmark(7, 1));
    // A single byte after the name ends inside TNL: status 3, block unchanged.
    EXPECT_EQ(ReadBytesInto(b, ByteBuilder().str("LnkParams").u8(1).b, 200), 3);
    EXPECT_EQ(b.TNL, 1);

    // Nothing to read and nothing to write to: no crash, nothing changes.
    TSorBlockLinkParameters none;
    none.Read(nullptr);
    none.Write(nullptr);
    EXPECT_NE(none.IsEmpty(), 0);
}

TEST(LinkParameters, TruncatedLandmarkStartsFromDefaults) {
    // Two landmarks fit by count, but the data ends two bytes into the second one: the second
    // landmark takes nothing over from the first.
    std::unique_ptr<TSorBlockLinkParamLandmark> first(MakeLandmark(4, 5, std::string(60, 'c').c_str()));
    first->LML = 777;
    Bytes bytes = Join({ByteBuilder().str("LnkParams").u16(2).b, WrittenBytes(*first, 0), ByteBuilder().u16(8).b});
    TSorBlockLinkParameters b;
    EXPECT_EQ(ReadBytesInto(b, bytes, 200), 3);
    ASSERT_EQ(b.TNL, 2);
    ExpectSameLandmark(*b.GetLandmark(0), *first);
    const TSorBlockLinkParamLandmark* second = b.GetLandmark(1);
    EXPECT_EQ(second->LMN, 8);
    EXPECT_EQ(second->LML, 0);
    // Fields past the cut keep the landmark defaults, such as REN 1, instead of values from the
    // first landmark.
    EXPECT_EQ(second->REN, 1);
    EXPECT_EQ(second->Longitude, 0);
    EXPECT_EQ(second->MFDL, 0);
}

TEST(LinkParameters, CountsAreCheckedOnDiskStreams) {
    TSorBlockLinkParameters src;
    AddLandmark(src, MakeLandmark(2, 1));
    Bytes bytes = WrittenBytes(src, 200);
    // Byte 10 is the low byte of TNL. Two landmarks need 68 bytes, but the stored one with "hut"
    // is 36, so the count check fails on a file stream too.
    bytes[10] = 2; // two landmarks where one is stored
    std::string path = ScratchDir("lnk-disk") + "/lnk.bin";
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    TSorFile f(path.c_str(), "rb");
    TSorBlockLinkParameters b;
    b.ReadWithRevision(&f, 200);
    EXPECT_EQ(f.status, 2);
    // The failed read sets the file status to 2 and leaves the fresh block empty.
    EXPECT_NE(b.IsEmpty(), 0);
    bytes[10] = 1;
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    TSorFile g(path.c_str(), "rb");
    b.ReadWithRevision(&g, 200);
    // With the true count, the same file reads with status 0 and matches the source landmark.
    EXPECT_EQ(g.status, 0);
    ASSERT_EQ(b.TNL, 1);
    ExpectSameLandmark(*b.GetLandmark(0), *src.GetLandmark(0));
}
