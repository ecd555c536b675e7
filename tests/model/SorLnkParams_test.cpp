#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlockBytes.h"
#include "model/LogFile.h"
#include "model/SorLnkParams.h"
#include "support/TestData.h"

using namespace blockbytes;

namespace {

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
    b.TNL = int16_t(b.Landmarks->GetCount());
}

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
    EXPECT_EQ(l.GetSupportedRevision(), 0);
}

TEST(LinkParameters, ByteLayouts) {
    // A default landmark is 34 bytes.
    TSorBlockLinkParamLandmark def;
    Layout d;
    d.i16(1).fixed("?", 2).i32(0).i16(1).i32(0).i32(0).i16(0).i32(0).i32(0).fixed("FT", 2).i16(0).str(" ");
    EXPECT_EQ(d.b.size(), 34u);
    EXPECT_EQ(Written(def), d.b);
    EXPECT_EQ(def.GetSize(), 34);

    std::unique_ptr<TSorBlockLinkParamLandmark> full(MakeLandmark(3, 2));
    Layout l;
    l.i16(3).fixed("SP", 2).i32(123456).i16(2).i32(-500).i32(600).i16(7).i32(8).i32(9).fixed("MT", 2).i16(92).str("hut");
    EXPECT_EQ(Written(*full), l.b);

    // Revision 200 and above carry the name; 1.x blocks start with TNL.
    TSorBlockLinkParameters b;
    AddLandmark(b, new TSorBlockLinkParamLandmark);
    AddLandmark(b, MakeLandmark(3, 2));
    Layout at200;
    at200.str("LnkParams").i16(2).raw(d.b).raw(l.b);
    EXPECT_EQ(WrittenAt(b, 200), at200.b);
    EXPECT_EQ(b.GetSize(), int32_t(at200.b.size()));
    Layout at110;
    at110.i16(2).raw(d.b).raw(l.b);
    EXPECT_EQ(WrittenAt(b, 110), at110.b);
    EXPECT_EQ(b.GetSize(), int32_t(at110.b.size()));

    // Codes longer than their two bytes are cut; shorter ones padded with zeros.
    TSorBlockLinkParamLandmark cut;
    cut.LMC = "ABC";
    cut.USML = "";
    std::string bytes = Written(cut);
    EXPECT_EQ(bytes.substr(2, 2), "AB");
    EXPECT_EQ(bytes.substr(28, 2), std::string(2, '\0'));
}

TEST(LinkParameters, WriteThenReadAtEachRevision) {
    for (uint16_t rev : {100, 110, 200, 201, 209}) {
        SCOPED_TRACE(rev);
        TSorBlockLinkParameters b;
        AddLandmark(b, MakeLandmark(4, 0, ""));
        AddLandmark(b, MakeLandmark(-9, 3, "a longer comment for the second landmark"));
        AddLandmark(b, new TSorBlockLinkParamLandmark);
        std::string bytes = WrittenAt(b, rev);
        auto f = StreamOver(bytes);
        TSorBlockLinkParameters back;
        back.ReadWithRevision(f.get(), rev);
        EXPECT_EQ(f->status, 0);
        EXPECT_EQ(f->GetPosition(), bytes.size());
        ASSERT_EQ(back.TNL, 3);
        ASSERT_EQ(back.Landmarks->GetCount(), 3);
        for (int i = 0; i < 3; ++i) ExpectSameLandmark(*back.GetLandmark(i), *b.GetLandmark(i));
        ASSERT_EQ(back.LandmarkNumbersCount, 3);
        EXPECT_EQ(back.LandmarkNumbers[0], 4);
        EXPECT_EQ(back.LandmarkNumbers[1], -9);
        EXPECT_EQ(back.LandmarkNumbers[2], 1);
        EXPECT_EQ(WrittenAt(back, rev), bytes);
    }
}

TEST(LinkParameters, ReadReplacesLandmarksAndKeepsBlockWithoutHeader) {
    TSorBlockLinkParameters src;
    AddLandmark(src, MakeLandmark(5, 1));
    std::string bytes = WrittenAt(src, 200);

    TSorBlockLinkParameters b;
    AddLandmark(b, MakeLandmark(1, 1));
    AddLandmark(b, MakeLandmark(2, 2));
    auto f = StreamOver(bytes);
    b.ReadWithRevision(f.get(), 200);
    ASSERT_EQ(b.TNL, 1);
    EXPECT_EQ(b.GetLandmark(0)->LMN, 5);
    EXPECT_EQ(b.LandmarkNumbersCount, 1);

    // A block too new for this reader is skipped and keeps what it held.
    auto g = StreamOver(bytes);
    b.ReadWithRevision(g.get(), 300);
    EXPECT_EQ(b.TNL, 1);
    EXPECT_EQ(b.GetLandmark(0)->LMN, 5);
}

TEST(LinkParameters, EventNotificationsKeepReferencesInStep) {
    struct Case {
        const char* what;
        void (*apply)(TSorBlockLinkParameters&);
        std::vector<int> expected;
    };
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
    empty.Landmarks->Add(MakeLandmark(1, 2));
    empty.EventInserted(0);
    empty.EventDeleted(1);
    empty.EventsCleared();
    EXPECT_EQ(empty.GetLandmark(0)->REN, 2);
}

TEST(LinkParameters, AssignMakesADeepCopy) {
    TSorBlockLinkParameters src;
    src.revision = 200;
    AddLandmark(src, MakeLandmark(1, 1));
    AddLandmark(src, MakeLandmark(2, 0));
    std::string bytes = Written(src);
    auto f = StreamOver(bytes);
    src.Read(f.get()); // fills LandmarkNumbers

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
    copy.EventInserted(0);
    EXPECT_EQ(src.GetLandmark(0)->CMT, "hut");
    EXPECT_EQ(src.GetLandmark(0)->REN, 1);
    EXPECT_EQ(Written(copy).size(), bytes.size() + 4);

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
    const std::string landmark = kDashes +
                                 "LMN  = 1\n"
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
    EXPECT_EQ(DumpOf(b), kEquals + "// LinkParameters \n" + kEquals +
                             "BID = 'LnkParams'\n"
                             "TNL = 2\n" +
                             kDashes + "// Landmark #0\n" + landmark + kDashes + "// Landmark #1\n" + kDashes +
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
    std::string path = ScratchDir("lnk-counts") + "/Vantrel.log";
    TLogFile log(path.c_str());
    SetModelLog(&log);

    struct Case {
        int16_t tnl;
        size_t bodyBytes; // landmark bytes behind TNL
        int status;
        const char* line;
    };
    const Case cases[] = {
        {-2, 34, 2, "D E\t LnkParams read error: bad count TNL=-2, 34 bytes left\n"},
        {32767, 40, 3, "D E\t LnkParams read error: bad count TNL=32767, 40 bytes left\n"},
        {2, 65, 3, "D E\t LnkParams read error: bad count TNL=2, 65 bytes left\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tnl);
        Layout l;
        l.str("LnkParams").i16(c.tnl).raw(std::string(c.bodyBytes, '\x01'));
        TSorBlockLinkParameters b;
        AddLandmark(b, MakeLandmark(7, 1));
        auto f = StreamOver(l.b);
        b.ReadWithRevision(f.get(), 200);
        EXPECT_EQ(f->status, c.status);
        ASSERT_EQ(b.TNL, 1); // keeps what it held
        EXPECT_EQ(b.GetLandmark(0)->LMN, 7);
        EXPECT_EQ(b.LandmarkNumbers, nullptr);
        EXPECT_NE(ReadFileText(path).find(c.line), std::string::npos) << ReadFileText(path);
    }
    SetModelLog(nullptr);

    // Nothing to read and nothing to write to: no crash, nothing changes.
    TSorBlockLinkParameters b;
    b.Read(nullptr);
    b.Write(nullptr);
    EXPECT_NE(b.IsEmpty(), 0);
}

TEST(LinkParameters, TruncatedLandmarkStartsFromDefaults) {
    // Two landmarks fit by count, but the data ends two bytes into the second one: the second
    // landmark takes nothing over from the first.
    std::unique_ptr<TSorBlockLinkParamLandmark> first(MakeLandmark(4, 5, std::string(60, 'c').c_str()));
    first->LML = 777;
    Layout l;
    l.str("LnkParams").i16(2).raw(Written(*first)).i16(8);
    TSorBlockLinkParameters b;
    auto f = StreamOver(l.b);
    b.ReadWithRevision(f.get(), 200);
    EXPECT_EQ(f->status, 3);
    ASSERT_EQ(b.TNL, 2);
    ExpectSameLandmark(*b.GetLandmark(0), *first);
    const TSorBlockLinkParamLandmark* second = b.GetLandmark(1);
    EXPECT_EQ(second->LMN, 8);
    EXPECT_EQ(second->LML, 0);
    EXPECT_EQ(second->REN, 1);
    EXPECT_EQ(second->Longitude, 0);
    EXPECT_EQ(second->MFDL, 0);
}

TEST(LinkParameters, CountsAreCheckedOnDiskStreams) {
    TSorBlockLinkParameters src;
    AddLandmark(src, MakeLandmark(2, 1));
    std::string bytes = WrittenAt(src, 200);
    bytes[10] = '\x02'; // two landmarks where one is stored
    std::string path = ScratchDir("lnk-disk") + "/lnk.bin";
    ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    TSorFile f(path.c_str(), "rb");
    TSorBlockLinkParameters b;
    b.ReadWithRevision(&f, 200);
    EXPECT_EQ(f.status, 3);
    EXPECT_NE(b.IsEmpty(), 0);
    bytes[10] = '\x01';
    ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    TSorFile g(path.c_str(), "rb");
    b.ReadWithRevision(&g, 200);
    EXPECT_EQ(g.status, 0);
    ASSERT_EQ(b.TNL, 1);
    ExpectSameLandmark(*b.GetLandmark(0), *src.GetLandmark(0));
}
