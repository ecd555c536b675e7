// The trace container: layouts written for the trace's revision and flags, reading through the
// Map with its failures, copies, dumps and sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/SorData.h"
#include "model/SorReadNotes.h"
#include "TraceTestUtil.h"
#include "support/SorFixtures.h"

using sorfix::MakeTrace;
using sorfix::ReadBytes;
using sorfix::WriteBytes;

namespace {

using Names = std::vector<std::string>;

const Names kDefaultNames = {"GenParams", "SupParams", "FxdParams", "KeyEvents",
                             "QZVEvents", "QZVParams", "EmbData",   "Cksum"};
const Names kFullNames = {"GenParams", "SupParams", "FxdParams",  "KeyEvents",  "LnkParams", "DataPts", "Vendor",
                          "QZVEvents", "QZVParams", "RFTSParams", "RFTSEvents", "EmbData",   "Cksum"};

} // namespace

// Which blocks a trace writes, in which order, at which revisions, for its revision and flags;
// every written file agrees with its Map and GetSize gives its length.
TEST(SorData, WrittenLayoutsFollowRevisionAndFlags) {
    struct Case {
        const char* what;
        int16_t revision;
        std::function<void(TSorData&)> setup;
        Names names;
    };
    const std::vector<Case> cases = {
        {"default trace at 2.0", 200, [](TSorData&) {}, kDefaultNames},
        {"default trace at 1.0", 100, [](TSorData&) {}, kDefaultNames},
        {"full trace", 200, [](TSorData& t) { MakeTrace(t, 500); }, kFullNames},
        {"full trace at 1.1", 110, [](TSorData& t) { MakeTrace(t, 500); }, kFullNames},
        {"kept blocks not written",
         200,
         [](TSorData& t) {
             MakeTrace(t, 500);
             t.WriteSpecials = 0;
         },
         {"GenParams", "SupParams", "FxdParams", "KeyEvents", "LnkParams", "DataPts", "QZVEvents", "QZVParams",
          "RFTSParams", "RFTSEvents", "EmbData", "Cksum"}},
        {"extra blocks not written",
         200,
         [](TSorData& t) {
             MakeTrace(t, 500);
             t.WriteExtraBlocks = 0;
         },
         {"GenParams", "SupParams", "FxdParams", "KeyEvents", "LnkParams", "DataPts", "Vendor", "Cksum"}},
        {"raw copy without points",
         200,
         [](TSorData& t) {
             MakeTrace(t, 500, false);
             t.RawDataPts = new TSorBlockDataPoints;
         },
         {"GenParams", "SupParams", "FxdParams", "KeyEvents", "LnkParams", "Vendor", "QZVEvents", "QZVParams",
          "RFTSParams", "RFTSEvents", "EmbData", "Cksum"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSorData t;
        c.setup(t);
        t.Revision = c.revision;
        int64_t size = t.GetSize();
        Bytes b = WriteBytes(t);
        EXPECT_EQ(size, int64_t(b.size()));
        TLayout layout = ExpectLayout(b);
        EXPECT_EQ(BlockNames(layout), c.names);
        EXPECT_EQ(layout.named, c.revision >= 200);
        EXPECT_EQ(layout.revision, c.revision);
        EXPECT_EQ(t.Map->NB, int16_t(c.names.size() + 1));
        for (const TLayoutBlock& e : layout.blocks) {
            uint16_t want = e.name == "QZVEvents"    ? 201
                            : e.name == "QZVParams"  ? 208
                            : e.name == "RFTSParams" ? 203
                            : e.name == "RFTSEvents" ? 204
                            : e.name == "EmbData"    ? 200
                            : e.name == "Vendor"     ? 231
                                                     : uint16_t(c.revision);
            EXPECT_EQ(e.revision, want) << e.name;
        }
    }
}

// The sizes the default trace's Map lists at 2.0 and at 1.0.
TEST(SorData, DefaultTraceMapSizes) {
    TSorData t;
    TLayout layout = ExpectLayout(WriteBytes(t));
    EXPECT_EQ(layout.mapSize, 4 + 8 + 6 * (10 + 6) + (8 + 6) + (6 + 6));
    EXPECT_EQ(layout.blocks[6].size, 8 + 2); // EmbData: its name and TNED 0
    EXPECT_EQ(layout.blocks[7].size, 6 + 2); // Cksum
    t.Revision = 100;
    layout = ExpectLayout(WriteBytes(t));
    EXPECT_EQ(layout.mapSize, 8 + 6 * (10 + 6) + (8 + 6) + (6 + 6));
    EXPECT_EQ(layout.blocks[6].size, 8 + 2); // EmbData keeps its own revision and name
    EXPECT_EQ(layout.blocks[7].size, 2);
}

// A whole trace survives writing and reading at 2.0 and in the 1.x layout; a second write
// gives the same bytes.
TEST(SorData, TraceRoundTripsAtEachRevision) {
    for (int16_t rev : {int16_t(200), int16_t(100)}) {
        SCOPED_TRACE(rev);
        TSorData t;
        MakeTrace(t, 2000);
        t.Revision = rev;
        Bytes b = WriteBytes(t);
        TSorData back;
        ASSERT_EQ(ReadBytes(back, b), sfOk);
        EXPECT_EQ(back.Revision, rev);
        if (rev >= 200) {
            EXPECT_EQ(ContentDump(back), ContentDump(t));
        } else {
            // The 1.x layout has no room for some fields of 2.0 (AT, FT, TT, the marker
            // locations); the blocks with their own revisions come back whole.
            EXPECT_EQ(DumpOf(*back.DataPts), DumpOf(*t.DataPts));
            EXPECT_EQ(DumpOf(*back.QZVEvents) + DumpOf(*back.QZVParams) + DumpOf(*back.RFTSParams) +
                          DumpOf(*back.RFTSEvents) + DumpOf(*back.EmbData),
                      DumpOf(*t.QZVEvents) + DumpOf(*t.QZVParams) + DumpOf(*t.RFTSParams) + DumpOf(*t.RFTSEvents) +
                          DumpOf(*t.EmbData));
            EXPECT_STREQ(back.GenParams->CMT.c_str(), t.GenParams->CMT.c_str());
            EXPECT_EQ(back.KeyEvents->TNKE, 3);
            EXPECT_EQ(back.KeyEvents->Events->GetItem(2)->EPT, t.KeyEvents->Events->GetItem(2)->EPT);
        }
        EXPECT_EQ(back.Specials->GetCount(), 1);
        EXPECT_EQ(back.SpecialsCount, 1);
        EXPECT_EQ(WriteBytes(back), b);
    }
}

// A comment longer than a reader takes is saved cut to what it takes: the trace reads back
// whole, with every later field in place, and its written size is the one GetSize foretold.
TEST(SorData, LongCommentIsSavedSoThatTheTraceReadsBack) {
    TSorData t;
    MakeTrace(t, 2000);
    const std::string comment(1500, 'c');
    t.GenParams->CMT = comment.c_str();
    const Bytes b = WriteBytes(t);
    EXPECT_EQ(int64_t(b.size()), t.GetSize());
    TSorData back;
    ASSERT_EQ(ReadBytes(back, b), sfOk);
    EXPECT_EQ(std::string(back.GenParams->CMT.c_str()), comment.substr(0, 1023));
    t.GenParams->CMT = comment.substr(0, 1023).c_str();
    EXPECT_EQ(ContentDump(back), ContentDump(t));
}

// A block of an unknown name, and one named "keyevents", are kept raw with their names and
// revisions and written back after DataPts and before the vendor blocks.
TEST(SorData, UnknownNamesAreKeptRaw) {
    TSorData src;
    MakeTrace(src, 300, false);
    // The key events block written under a name that differs only in letter case.
    TSorBlockKeyEvents events;
    events.Assign(*src.KeyEvents);
    Bytes body = WrittenBytes(events, 100);
    auto* odd = new TSorBlockSpecial;
    odd->SetBytes(body.data(), int32_t(body.size()));
    odd->Name = "keyevents";
    odd->revision = 200;
    src.Specials->Add(odd);
    src.KeyEvents->Events->Clear();
    src.KeyEvents->TNKE = 0;
    Bytes b = WriteBytes(src);

    TSorData t;
    ASSERT_EQ(ReadBytes(t, b), sfOk);
    EXPECT_EQ(t.KeyEvents->TNKE, 0);
    ASSERT_EQ(t.SpecialsCount, 2);
    EXPECT_STREQ(t.Specials->GetItem(0)->Name.c_str(), "Vendor");
    EXPECT_EQ(t.Specials->GetItem(0)->revision, 231);
    EXPECT_STREQ(t.Specials->GetItem(1)->Name.c_str(), "keyevents");
    EXPECT_EQ(t.Specials->GetItem(1)->Bytes, body);
    TLayout layout = ExpectLayout(WriteBytes(t));
    EXPECT_EQ(BlockNames(layout),
              (Names{"GenParams", "SupParams", "FxdParams", "KeyEvents", "LnkParams", "DataPts", "Vendor", "keyevents",
                     "QZVEvents", "QZVParams", "RFTSParams", "RFTSEvents", "EmbData", "Cksum"}));
}

// The raw copy of the points is written in place of DataPts at the trace's revision, so the
// Map and the block agree for 1.x traces too.
TEST(SorData, RawCopyIsWrittenAtTheTraceRevision) {
    for (int16_t rev : {int16_t(200), int16_t(100)}) {
        SCOPED_TRACE(rev);
        TSorData t;
        MakeTrace(t, 400, false);
        t.Revision = rev;
        t.RawDataPts = new TSorBlockDataPoints;
        t.RawDataPts->Assign(*t.DataPts);
        t.RawDataPts->revision = 209; // as a copy made before the trace was converted
        t.DataPts->SetValue(10, -1.0);
        Bytes b = WriteBytes(t);
        ExpectLayout(b);
        EXPECT_EQ(t.GetSize(), int64_t(b.size()));
        TSorData back;
        ASSERT_EQ(ReadBytes(back, b), sfOk);
        EXPECT_EQ(back.RawDataPts, nullptr);
        EXPECT_EQ(DumpOf(*back.DataPts), DumpOf(*t.RawDataPts));
    }
}

// Init's values, and a copy is deep, carries everything but the write flags, and may be taken
// from a trace nested inside the target.
TEST(SorData, InitAndAssign) {
    TSorData t;
    EXPECT_EQ(t.MinLevel, -1.0);
    EXPECT_EQ(t.Shift, 0.0);
    EXPECT_EQ(t.WriteSpecials, 1);
    EXPECT_EQ(t.WriteExtraBlocks, 1);
    EXPECT_EQ(t.Revision, 200);
    EXPECT_EQ(t.RawDataPts, nullptr);
    EXPECT_EQ(t.SpecialsCount, 0);
    EXPECT_EQ(t.Progress.Mode, 0u);
    EXPECT_TRUE(t.Map && t.GenParams && t.SupParams && t.FxdParams && t.KeyEvents && t.LnkParams && t.DataPts &&
                t.Cksum && t.RFTSParams && t.RFTSEvents && t.EmbData && t.QZVEvents && t.QZVParams && t.Specials);

    TSorData src;
    MakeTrace(src, 600);
    src.Revision = 110;
    src.RawDataPts = new TSorBlockDataPoints;
    src.RawDataPts->Assign(*src.DataPts);
    src.WriteSpecials = 0;
    src.WriteExtraBlocks = 0;
    src.MinLevel = -20.5;
    src.Shift = 1.25;
    src.Progress.Mode = 2;
    src.Progress.PointCount = 77;
    src.Progress.RangeEnd = 9;

    TSorData copy;
    copy.Assign(src);
    EXPECT_EQ(copy.WriteSpecials, 1);
    EXPECT_EQ(copy.WriteExtraBlocks, 1);
    EXPECT_EQ(copy.Revision, 110);
    EXPECT_EQ(copy.MinLevel, -20.5);
    EXPECT_EQ(copy.Shift, 1.25);
    EXPECT_EQ(copy.Progress.Mode, 2u);
    EXPECT_EQ(copy.Progress.PointCount, 77);
    EXPECT_EQ(copy.Progress.RangeEnd, 9);
    ASSERT_NE(copy.RawDataPts, nullptr);
    EXPECT_NE(copy.RawDataPts, src.RawDataPts);
    EXPECT_EQ(ContentDump(copy), ContentDump(src));
    EXPECT_EQ(DumpOf(*copy.Map), DumpOf(*src.Map));

    copy.DataPts->SetValue(5, -40.0);
    copy.KeyEvents->Events->GetItem(0)->EPT = 4242;
    copy.EmbData->GetRecord(0)->GetTrace()->GenParams->CID = "changed";
    copy.Specials->GetItem(0)->Bytes[0] = 'X';
    EXPECT_NE(src.DataPts->GetValue(5), -40.0);
    EXPECT_NE(src.KeyEvents->Events->GetItem(0)->EPT, 4242);
    EXPECT_STRNE(src.EmbData->GetRecord(0)->GetTrace()->GenParams->CID.c_str(), "changed");
    EXPECT_EQ(src.Specials->GetItem(0)->Bytes[0], 'V');

    copy.Assign(copy); // nothing
    EXPECT_EQ(copy.DataPts->GetValue(5), -40.0);

    // A trace takes a copy of the trace nested in its own embedded data.
    TSorData* inner = copy.EmbData->GetRecord(0)->GetTrace();
    std::string innerDump = ContentDump(*inner);
    copy.Assign(*inner);
    EXPECT_EQ(ContentDump(copy), innerDump);
}

TEST(SorData, AssignMeasurementAndInfo) {
    TSorData src, t;
    MakeTrace(src, 300, false);
    src.GenParams->LC = "RU";
    src.GenParams->UO = 77;
    src.GenParams->UOD = 5;
    src.GenParams->NW = 1625;
    src.GenParams->FT = 655;
    src.FxdParams->TT = "RT";
    src.SupParams->OMSN = "serial";
    src.QZVParams->MAX = 30000;

    t.AssignInfo(src, 0);
    for (auto field :
         {&TSorBlockGeneralParameters::CID, &TSorBlockGeneralParameters::FID, &TSorBlockGeneralParameters::OL,
          &TSorBlockGeneralParameters::TL, &TSorBlockGeneralParameters::CCD, &TSorBlockGeneralParameters::CDF,
          &TSorBlockGeneralParameters::OP, &TSorBlockGeneralParameters::CMT})
        EXPECT_STREQ((t.GenParams->*field).c_str(), (src.GenParams->*field).c_str());
    EXPECT_EQ(t.GenParams->FT, 655);
    EXPECT_STREQ(t.FxdParams->TT.c_str(), "RT");
    EXPECT_STRNE(t.GenParams->LC.c_str(), "RU");
    EXPECT_EQ(t.GenParams->UO, 0);
    EXPECT_EQ(t.GenParams->UOD, 0);
    EXPECT_NE(t.GenParams->NW, 1625);
    EXPECT_STRNE(t.SupParams->OMSN.c_str(), "serial");
    t.AssignInfo(src, 1);
    EXPECT_STREQ(t.SupParams->OMSN.c_str(), "serial");

    EXPECT_EQ(t.DataPts->TNDP, 0);
    t.AssignMeasurement(src);
    EXPECT_EQ(DumpOf(*t.DataPts), DumpOf(*src.DataPts));
    EXPECT_EQ(DumpOf(*t.FxdParams), DumpOf(*src.FxdParams));
    EXPECT_EQ(t.QZVParams->MAX, 30000);
    EXPECT_EQ(t.KeyEvents->TNKE, 0);
}

// Reading fails cleanly on damaged data: a nonzero status (or the model's exception) and
// never a read outside the trace's bytes.
TEST(SorData, ReadFailures) {
    TSorData good;
    MakeTrace(good, 300);
    const Bytes b = WriteBytes(good);
    const TLayout layout = ExpectLayout(b);

    auto patched = [&](size_t at, uint32_t v, size_t width) {
        Bytes c = b;
        uint8_t le[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        if (at + width <= c.size()) std::memcpy(c.data() + at, le, width);
        return c;
    };
    // Byte offsets inside the Map (named: "Map\0", revision, size, NB, entries).
    const size_t kRev = 4, kSize = 6, kNB = 10;
    size_t lastEntrySize = size_t(layout.mapSize) - 4; // the Cksum entry's size field

    struct Case {
        const char* what;
        Bytes bytes;
        int status;        // expected stream status
        const char* block; // the block the read notes as damaged
    };
    const std::vector<Case> cases = {
        {"Map revision 210", patched(kRev, 210, 2), sfReadError, "Map"},
        {"Map size below the Map", patched(kSize, 20, 4), sfReadError, "Map"},
        {"Map size beyond the file", patched(kSize, uint32_t(b.size() + 1), 4), sfReadError, "Map"},
        {"last block past the end", patched(lastEntrySize, 9, 4), sfEndOfData, "Cksum"},
        {"file cut inside the Map", Bytes(b.begin(), b.begin() + 40), sfEndOfData, "Map"},
        {"file cut before the checksum", Bytes(b.begin(), b.end() - 3), sfEndOfData, "Cksum"},
        {"file cut in the middle", Bytes(b.begin(), b.begin() + long(b.size() / 2)), sfEndOfData, "EmbData"},
        {"empty file", Bytes(), sfEndOfData, "Map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log("sordata-read");
        TSorData t;
        TSorReadNotes notes;
        int status = sfOk;
        EXPECT_NO_THROW(status = ReadBytes(t, c.bytes));
        EXPECT_EQ(status, c.status);
        // The read names the block it stopped on, and where that block lies.
        ASSERT_NE(notes.Failure(), nullptr);
        EXPECT_EQ(notes.Failure()->Block, c.block);
        for (const TLayoutBlock& lb : layout.blocks)
            if (lb.name == c.block) {
                EXPECT_EQ(notes.Failure()->Offset, lb.offset);
            }
        if (std::string(c.block) == "Map") {
            EXPECT_EQ(notes.Failure()->Offset, 0u);
        }
    }

    // A Map of revision 209 is read; one of 210 leaves the default trace.
    TSorData t;
    EXPECT_EQ(ReadBytes(t, patched(kRev, 209, 2)), sfOk);
    EXPECT_STREQ(t.GenParams->CID.c_str(), "Cable 7");
    ReadBytes(t, patched(kRev, 210, 2));
    EXPECT_STREQ(t.GenParams->CID.c_str(), TSorBlockGeneralParameters().CID.c_str());

    // A negative block count raises the integer exception, noted as the Map's failure.
    {
        TSorReadNotes notes;
        EXPECT_THROW(ReadBytes(t, patched(kNB, 0xFFFF, 2)), int);
        ASSERT_NE(notes.Failure(), nullptr);
        EXPECT_EQ(notes.Failure()->Block, "Map");
    }

    // A file that does not open leaves the default trace with status 1.
    TSorFile missing((ScratchDir("sordata-missing") + "/none.sor").c_str(), "rb");
    t.Read(&missing);
    EXPECT_EQ(missing.status, sfOpenFailed);
    EXPECT_EQ(t.DataPts->TNDP, 0);
}

// A block of too new a revision is skipped with a log line and the rest is read; entries of
// size 0 are skipped.
TEST(SorData, TooNewBlockIsSkipped) {
    TSorData src;
    MakeTrace(src, 300, false);
    Bytes b = WriteBytes(src);
    // The GenParams entry's revision: "Map\0" + 2 + 4 + 2 + "GenParams\0".
    const size_t at = 4 + 8 + 10;
    b[at] = uint8_t(300 & 0xFF);
    b[at + 1] = uint8_t(300 >> 8);
    LogCapture log("sordata-rev300");
    TSorData t;
    ASSERT_EQ(ReadBytes(t, b), sfOk);
    EXPECT_STREQ(t.GenParams->CID.c_str(), TSorBlockGeneralParameters().CID.c_str());
    EXPECT_EQ(t.KeyEvents->TNKE, 3);
    EXPECT_NE(log.Text().find("D E\t GenParams read error: RevNo=300 > 209"), std::string::npos) << log.Text();
}

// A read tells which blocks it skipped (a Map entry of size 0 or below) or refused (a revision
// too new for its reader), with their offsets, so that nothing is lost without a word; only a
// collector on the reading thread hears it, the innermost one.
TEST(SorData, ReadNotesNameTheBlocksLeftOut) {
    TSorData src;
    MakeTrace(src, 300, false);
    // The kept block last before the checksum, as a maker's block often is: the blocks after a
    // skipped one are sought at its offset, so only the checksum follows it here.
    src.WriteExtraBlocks = 0;
    Bytes b = WriteBytes(src);
    TLayout layout = ExpectLayout(b);
    uint64_t vendorAt = 0, genAt = 0, dataAt = 0;
    for (const TLayoutBlock& lb : layout.blocks) {
        if (lb.name == "Vendor") vendorAt = lb.offset;
        if (lb.name == "GenParams") genAt = lb.offset;
        if (lb.name == "DataPts") dataAt = lb.offset;
    }
    // Map entry of a name: the name, its terminating zero, revision (2 bytes), size (4 bytes).
    auto entry = [&](const char* name) {
        const std::string needle(name, std::strlen(name) + 1);
        return size_t(std::search(b.begin(), b.begin() + layout.mapSize, needle.begin(), needle.end()) - b.begin()) +
               needle.size();
    };
    const size_t vendor = entry("Vendor"), gen = entry("GenParams");
    ASSERT_LT(vendor, size_t(layout.mapSize));
    const int32_t minusOne = -1;
    std::memcpy(b.data() + vendor + 2, &minusOne, 4);
    b[gen] = uint8_t(300 & 0xFF);
    b[gen + 1] = uint8_t(300 >> 8);

    LogCapture log("sordata-notes");
    {
        TSorData t;
        EXPECT_EQ(ReadBytes(t, b), sfOk); // nobody listens: nothing breaks
    }
    TSorReadNotes outer;
    TSorReadNotes notes;
    TSorData t;
    EXPECT_EQ(ReadBytes(t, b), sfOk);
    EXPECT_EQ(t.SpecialsCount, 0);
    EXPECT_EQ(notes.Failure(), nullptr);
    ASSERT_EQ(notes.Unread().size(), 4u);
    EXPECT_EQ(notes.Notes[0].Kind, TSorReadNote::rnRefused);
    EXPECT_EQ(notes.Notes[0].Text(), "block 'GenParams' at offset " + std::to_string(genAt) +
                                         ": its revision 300 is newer than this program reads; it was not read: "
                                         "the trace holds defaults in its place");
    EXPECT_EQ(notes.Notes[1].Kind, TSorReadNote::rnSkipped);
    EXPECT_EQ(notes.Notes[1].Block, "Vendor");
    // A skipped block does not move the offsets: it would have stood right after the points.
    EXPECT_EQ(notes.Notes[1].Offset, vendorAt);
    EXPECT_GT(notes.Notes[1].Offset, dataAt);
    EXPECT_EQ(notes.Notes[1].Text(), "block 'Vendor' at offset " + std::to_string(vendorAt) +
                                         ": the Map gives it the size -1; it was not read: the trace opens without it");
    // So the checksum is sought where the skipped block stands, and the file goes on after it.
    EXPECT_EQ(notes.Notes[2].Kind, TSorReadNote::rnDoubtful);
    EXPECT_EQ(notes.Notes[2].Block, "Cksum");
    EXPECT_EQ(notes.Notes[2].Offset, vendorAt);
    EXPECT_EQ(notes.Notes[3].Kind, TSorReadNote::rnDoubtful);
    EXPECT_EQ(notes.Notes[3].Block, "Map");
    EXPECT_EQ(notes.Notes[3].Done, "those bytes were not read");
    EXPECT_TRUE(outer.Notes.empty());
}

// A count damaged inside a block, a Map that disagrees with the blocks or with the file, a block
// that does not begin with its name or that the Map does not list never passes silently: the
// read is refused when nothing sound is left (a Map without blocks), otherwise each block is
// noted as read in doubt or missing, so that the user is told and the trace does not go over
// its file unasked. A sound trace gets no note at all.
TEST(SorData, DamagedStructureIsNotedOrRefused) {
    TSorData src;
    MakeTrace(src, 300, false);
    const Bytes b = WriteBytes(src);
    const TLayout layout = ExpectLayout(b);
    auto at = [&](const char* name) {
        for (const TLayoutBlock& lb : layout.blocks)
            if (lb.name == name) return size_t(lb.offset);
        ADD_FAILURE() << name;
        return size_t(0);
    };
    // The Map entry's size field of a block: after its name, its terminator and its revision.
    auto entrySize = [&](const char* name) {
        const std::string needle(name, std::strlen(name) + 1);
        return size_t(std::search(b.begin(), b.begin() + layout.mapSize, needle.begin(), needle.end()) - b.begin()) +
               needle.size() + 2;
    };
    auto get = [&](size_t offset, size_t width) {
        uint32_t v = 0;
        std::memcpy(&v, b.data() + offset, width);
        return v;
    };
    auto patched = [&](size_t offset, uint32_t v, size_t width) {
        Bytes c = b;
        std::memcpy(c.data() + offset, &v, width);
        return c;
    };
    auto inserted = [&](size_t offset, size_t n) {
        Bytes c = b;
        c.insert(c.begin() + long(offset), n, 0x5A);
        return c;
    };
    auto renamed = [&](const char* name, const char* as) {
        std::vector<TLayoutBlock> entries = layout.blocks;
        for (TLayoutBlock& e : entries)
            if (e.name == name) e.name = as;
        return WithMapEntries(b, layout, entries);
    };
    const size_t kNB = 10;
    const size_t data = at("DataPts") + 8; // after "DataPts\0": TNDP, TSF, then the first set's TPS
    // The same trace without the vendor's blocks: the maker's block and the checksum follow the
    // points.
    TSorData plain;
    plain.Assign(src);
    plain.WriteExtraBlocks = 0;
    Bytes insertedBeforeChecksum = WriteBytes(plain);
    const TLayout plainLayout = ExpectLayout(insertedBeforeChecksum);
    for (const TLayoutBlock& lb : plainLayout.blocks)
        if (lb.name == "DataPts")
            insertedBeforeChecksum.insert(insertedBeforeChecksum.begin() + long(lb.offset + 100), 4, 0x5A);
    const size_t events = at("KeyEvents") + 10;   // TNKE
    const size_t pulses = at("FxdParams") + 26;   // TPW, after DTS, UD, AW, AO and AOD
    const size_t pointCount = pulses + 2 + 2 + 4; // NPPW of the one segment, after its PWU and DS
    ASSERT_EQ(get(pulses, 2), 1u);
    ASSERT_EQ(get(pointCount, 4), 300u);
    ASSERT_EQ(get(events, 2), 3u);

    struct Case {
        const char* what;
        Bytes bytes;
        const char* refused;            // the block the read stops on, or null
        std::vector<std::string> noted; // otherwise the notes in order
    };
    const std::vector<Case> cases = {
        {"no damage", b, nullptr, {}},
        {"Map without blocks", patched(kNB, 1, 2), "Map", {}},
        // The blocks after the last one listed are bytes after the end of the trace.
        {"Map without its last entry",
         patched(kNB, uint32_t(layout.nb - 1), 2),
         nullptr,
         {"doubtful Map", "doubtful Map"}},
        {"negative set count", patched(data + 4, 0xFFFF, 2), nullptr, {"doubtful DataPts"}},
        {"total beyond the sets", patched(data, get(data, 4) + 1, 4), nullptr, {"doubtful DataPts"}},
        {"set of half its points", patched(data + 6, get(data + 6, 4) / 2, 4), nullptr, {"doubtful DataPts"}},
        {"one pulse width fewer", patched(pulses, 0, 2), nullptr, {"doubtful FxdParams"}},
        {"segments that count other points", patched(pointCount, 23, 4), nullptr, {"doubtful FxdParams"}},
        {"one event fewer", patched(events, 2, 2), nullptr, {"doubtful KeyEvents"}},
        // The next block is sought inside the kept one: it fails on the bytes it finds there.
        {"kept block half its size", patched(entrySize("Vendor"), get(entrySize("Vendor"), 4) / 2, 4), "QZVEvents", {}},
        // A name changed in the Map: the block is kept as another maker's, and the trace lacks it.
        {"fixed parameters renamed",
         renamed("FxdParams", "FXdParams"),
         nullptr,
         {"doubtful FXdParams", "missing FxdParams"}},
        {"points renamed", renamed("DataPts", "DataPtS"), nullptr, {"doubtful DataPtS", "missing DataPts"}},
        {"kept block renamed", renamed("Vendor", "Vendoe"), nullptr, {"doubtful Vendoe"}},
        {"points merged into the block before",
         WithMapEntries(b, layout, MergedIntoPrevious(layout, "DataPts")),
         nullptr,
         {"doubtful LnkParams", "missing DataPts"}},
        // Bytes inside the points move every block after them: the maker's block and the
        // checksum are kept and read in doubt, the vendor's events read from the wrong bytes fail.
        {"bytes inserted in the points", inserted(data + 100, 4), "QZVEvents", {}},
        {"bytes inserted in the points before the checksum",
         insertedBeforeChecksum,
         nullptr,
         {"doubtful Vendor", "doubtful Cksum", "doubtful Map"}},
        {"bytes after the last block", inserted(b.size(), 3), nullptr, {"doubtful Map"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log("sordata-damaged");
        TSorReadNotes notes;
        TSorData t;
        const int status = ReadDamaged(t, c.bytes);
        if (c.refused) {
            EXPECT_NE(status, sfOk);
            ASSERT_NE(notes.Failure(), nullptr);
            EXPECT_EQ(notes.Failure()->Block, c.refused);
            continue;
        }
        EXPECT_EQ(status, sfOk);
        EXPECT_EQ(notes.Failure(), nullptr);
        EXPECT_EQ(NoteLines(notes), c.noted);
        EXPECT_EQ(notes.Unread().size(), c.noted.size());
        // Each says what the read did with its block.
        for (const TSorReadNote& n : notes.Unread()) EXPECT_FALSE(n.Done.empty()) << n.Text();
    }
}

// Each note says what the read did with its block; a negative number of sets leaves the trace
// without points, while the blocks around it are read.
TEST(SorData, NotesSayWhatWasDoneWithEachBlock) {
    TSorData src;
    MakeTrace(src, 300, false);
    const Bytes b = WriteBytes(src);
    const TLayout layout = ExpectLayout(b);
    uint64_t dataAt = 0;
    std::vector<TLayoutBlock> entries = layout.blocks;
    for (TLayoutBlock& e : entries) {
        if (e.name == "DataPts") dataAt = e.offset;
        if (e.name == "KeyEvents") e.name = "KeyEventz";
    }
    Bytes c = WithMapEntries(b, layout, entries);
    const uint64_t moved = c.size() - b.size(); // the Map's length did not change
    ASSERT_EQ(moved, 0u);
    const int16_t negative = -1;
    std::memcpy(c.data() + dataAt + 8 + 4, &negative, 2);

    LogCapture log("sordata-done");
    TSorReadNotes notes;
    TSorData t;
    ASSERT_EQ(ReadBytes(t, c), sfOk);
    ASSERT_EQ(notes.Notes.size(), 3u);
    EXPECT_EQ(notes.Notes[0].Text(), "block 'KeyEventz' at offset " + std::to_string(layout.blocks[3].offset) +
                                         ": it does not begin with its name, so its name in the Map or the Map's "
                                         "offsets are wrong; it was kept unread as the file holds it");
    EXPECT_EQ(notes.Notes[1].Text(),
              "block 'DataPts' at offset " + std::to_string(dataAt) +
                  ": its set count TSF is -1; no point was read: the trace opens without points");
    EXPECT_EQ(notes.Notes[2].Text(),
              "block 'KeyEvents': the Map does not list it; it was not read: the trace opens without it");
    EXPECT_EQ(t.DataPts->TNDP, 0);
    EXPECT_EQ(t.DataPts->TSF, 0);
    EXPECT_EQ(t.KeyEvents->TNKE, 0);
    EXPECT_STREQ(t.GenParams->CID.c_str(), "Cable 7");
    EXPECT_EQ(t.FxdParams->NPPW[0], 300);
    // Written again, the trace is a trace without points that reads back.
    TSorData back;
    EXPECT_EQ(ReadBytes(back, WriteBytes(t)), sfOk);
    EXPECT_EQ(back.DataPts->TNDP, 0);
}

// A Map that lists a block a second time: the copy listed first is the trace's, and the second
// is noted and not read, so the trace does not go over its file unasked and a save writes the
// block once.
TEST(SorData, ABlockListedTwiceIsReadOnceAndNoted) {
    TSorData src;
    MakeTrace(src, 300, false);
    const Bytes b = WriteBytes(src);
    const TLayout layout = ExpectLayout(b);
    // A second copy of each block that differs from the first: no events, another wavelength,
    // every point 0, other bytes of the maker's block.
    TSorData other;
    MakeTrace(other, 300, false);
    other.KeyEvents->Events->Clear();
    other.KeyEvents->TNKE = 0;
    other.FxdParams->AW = 13100;
    for (uint16_t& point : other.DataPts->Sets->GetItem(0)->DSF) point = 0;
    other.Specials->GetItem(0)->SetBytes("Vendor\0\x09", 8);
    const Bytes o = WriteBytes(other);
    const TLayout otherLayout = ExpectLayout(o);
    TSorData first;
    ASSERT_EQ(ReadBytes(first, b), sfOk);

    for (const char* name : {"KeyEvents", "FxdParams", "DataPts", "Vendor"}) {
        SCOPED_TRACE(name);
        // The other trace's block added before the checksum and listed there.
        std::vector<TLayoutBlock> entries = layout.blocks;
        const uint64_t checksumAt = entries.back().offset;
        Bytes file(b.begin(), b.begin() + long(checksumAt));
        for (const TLayoutBlock& e : otherLayout.blocks)
            if (e.name == name) {
                file.insert(file.end(), o.begin() + long(e.offset), o.begin() + long(e.offset + uint64_t(e.size)));
                entries.insert(entries.end() - 1, e);
            }
        ASSERT_EQ(entries.size(), layout.blocks.size() + 1);
        file.insert(file.end(), b.begin() + long(checksumAt), b.end());
        file = WithMapEntries(file, layout, entries);

        LogCapture log("sordata-twice");
        TSorReadNotes notes;
        TSorData t;
        ASSERT_EQ(ReadBytes(t, file), sfOk);
        TLayout twice;
        ASSERT_TRUE(ParseLayout(file, twice));
        ASSERT_EQ(notes.Notes.size(), 1u);
        EXPECT_EQ(notes.Notes[0].Text(), "block '" + std::string(name) + "' at offset " +
                                             std::to_string(twice.blocks[twice.blocks.size() - 2].offset) +
                                             ": the Map lists it a second time; it was not read: the trace holds "
                                             "the copy listed first");
        EXPECT_EQ(notes.Unread().size(), 1u);
        EXPECT_EQ(ContentDump(t), ContentDump(first));
        EXPECT_EQ(t.SpecialsCount, 1);
        EXPECT_EQ(WriteBytes(t), b);
    }
}

// The files this program writes reopen without a note, as it writes them now and as its earlier
// builds wrote them: a trace without points (no points block), and a 1.x file's maker block of
// revision 2.00 on that the earlier builds saved at 2.00 as the 1.x file held it, without its
// name (saved again now, it begins with its name). Another maker's file is still noted for both.
TEST(SorData, OwnSavesReopenWithoutANote) {
    auto notesOf = [](const Bytes& file) {
        TSorReadNotes notes;
        TSorData t;
        EXPECT_EQ(ReadBytes(t, file), sfOk);
        return NoteLines(notes);
    };
    for (const int16_t revision : {int16_t(200), int16_t(110), int16_t(100)}) {
        SCOPED_TRACE(revision);
        TSorData t;
        MakeTrace(t, 300, false);
        t.Revision = revision;
        delete t.DataPts;
        t.DataPts = new TSorBlockDataPoints;
        EXPECT_EQ(notesOf(WriteBytes(t)), Names{});
        t.WriteExtraBlocks = 0;
        EXPECT_EQ(notesOf(WriteBytes(t)), Names{"missing DataPts"});
    }
    // A trace opened without points from a negative number of sets, saved.
    {
        TSorData t;
        MakeTrace(t, 300, false);
        Bytes file = WriteBytes(t);
        for (const TLayoutBlock& e : ExpectLayout(file).blocks)
            if (e.name == "DataPts") file[e.offset + 8 + 4] = file[e.offset + 8 + 5] = 0xFF; // TSF -1
        TSorData read;
        EXPECT_EQ(notesOf(file), Names{"doubtful DataPts"});
        ASSERT_EQ(ReadBytes(read, file), sfOk);
        EXPECT_EQ(notesOf(WriteBytes(read)), Names{});
    }

    // A 1.x file's maker block of revision 2.31 without its name, read and saved at 2.00 as the
    // earlier builds did: the block as the 1.x file held it.
    TSorData src;
    MakeTrace(src, 300, false);
    src.Revision = 100;
    src.Specials->GetItem(0)->SetBytes("\x01\x02\x03\x04", 4);
    TSorData read;
    ASSERT_EQ(ReadBytes(read, WriteBytes(src)), sfOk);
    read.Specials->GetItem(0)->NameOptional = false;
    read.Revision = 200;
    const Bytes earlier = WriteBytes(read);
    const TLayout layout = ExpectLayout(earlier);
    ASSERT_EQ(layout.blocks[6].name, "Vendor");
    ASSERT_EQ(layout.blocks[6].size, 4);
    EXPECT_EQ(notesOf(earlier), Names{});
    TSorData reopened;
    ASSERT_EQ(ReadBytes(reopened, earlier), sfOk);
    const Bytes now = WriteBytes(reopened);
    EXPECT_EQ(ExpectLayout(now).blocks[6].size, 4 + 7);
    EXPECT_EQ(notesOf(now), Names{});
    // The same block in a file of another layout: without this program's vendor blocks, or with
    // the maker's block after them.
    read.WriteExtraBlocks = 0;
    EXPECT_EQ(notesOf(WriteBytes(read)), Names{"doubtful Vendor"});
    std::vector<TLayoutBlock> moved = layout.blocks;
    std::rotate(moved.begin() + 6, moved.begin() + 7, moved.end() - 1); // the maker's block last
    Bytes reordered(earlier.begin(), earlier.begin() + long(layout.mapSize));
    for (const TLayoutBlock& e : moved)
        reordered.insert(reordered.end(), earlier.begin() + long(e.offset),
                         earlier.begin() + long(e.offset + uint64_t(e.size)));
    EXPECT_EQ(notesOf(WithMapEntries(reordered, layout, moved)), Names{"doubtful Vendor"});
}

// A file of revision 1.x names none of its blocks: the makers' blocks that list a revision of
// 2.00 or more need not either. Damage that moves them is still seen at the end of the file.
TEST(SorData, RevisionOneFilesNeedNoNames) {
    TSorData src;
    MakeTrace(src, 300, false);
    src.Revision = 100;
    src.WriteExtraBlocks = 0;
    // A maker's block of revision 2.21 without its name, as 1.x files of some makers have them.
    src.Specials->GetItem(0)->SetBytes("\x01\x02\x03\x04", 4);
    const Bytes b = WriteBytes(src);
    const TLayout layout = ExpectLayout(b);
    ASSERT_FALSE(layout.named);
    {
        TSorReadNotes notes;
        TSorData t;
        ASSERT_EQ(ReadBytes(t, b), sfOk);
        EXPECT_EQ(NoteLines(notes), std::vector<std::string>{});
    }
    uint64_t dataAt = 0;
    for (const TLayoutBlock& e : layout.blocks)
        if (e.name == "DataPts") dataAt = e.offset;
    Bytes c = b;
    c.insert(c.begin() + long(dataAt + 50), 4, 0x5A);
    TSorReadNotes notes;
    TSorData t;
    ASSERT_EQ(ReadBytes(t, c), sfOk);
    EXPECT_EQ(NoteLines(notes), std::vector<std::string>{"doubtful Map"});
}

// A 1.x file's maker block of revision 2.21 without its name, saved at revision 2.00, begins
// with its name there, so that the saved file reads back without a note and the Map's size
// counts the name; saved at a 1.x revision again it is what the 1.x file held. A block that
// lacks its name in another maker's 2.x file is damaged: it is written back as it was, and noted again.
TEST(SorData, KeptBlocksOfARevisionOneFileBeginWithTheirNamesAtRevisionTwo) {
    const Bytes body = {1, 2, 3, 4};
    const Bytes named = {'V', 'e', 'n', 'd', 'o', 'r', 0, 1, 2, 3, 4};
    auto keptIn = [](const Bytes& file) {
        const TLayout layout = ExpectLayout(file);
        for (const TLayoutBlock& e : layout.blocks)
            if (e.name == "Vendor") {
                EXPECT_EQ(e.revision, 231);
                return Bytes(file.begin() + long(e.offset), file.begin() + long(e.offset + uint64_t(e.size)));
            }
        ADD_FAILURE() << "no Vendor block";
        return Bytes();
    };
    auto notesOf = [](TSorData& t, const Bytes& file) {
        TSorReadNotes notes;
        EXPECT_EQ(ReadBytes(t, file), sfOk);
        return NoteLines(notes);
    };

    TSorData src;
    MakeTrace(src, 300, false);
    src.Revision = 100;
    src.Specials->GetItem(0)->SetBytes(body.data(), int32_t(body.size()));
    TSorData t;
    ASSERT_EQ(notesOf(t, WriteBytes(src)), Names{});
    for (const int16_t revision : {int16_t(200), int16_t(110), int16_t(100)}) {
        SCOPED_TRACE(revision);
        t.Revision = revision;
        const Bytes file = WriteBytes(t);
        EXPECT_EQ(t.GetSize(), int64_t(file.size()));
        EXPECT_EQ(keptIn(file), revision >= 200 ? named : body);
        TSorData back;
        EXPECT_EQ(notesOf(back, file), Names{});
        // A copy writes what the trace writes.
        TSorData copy;
        copy.Assign(t);
        EXPECT_EQ(WriteBytes(copy), file);
    }
    // Read from the 2.x file, the block holds the name it has there, at every revision.
    t.Revision = 200;
    TSorData fromTwo;
    ASSERT_EQ(ReadBytes(fromTwo, WriteBytes(t)), sfOk);
    fromTwo.Revision = 110;
    EXPECT_EQ(keptIn(WriteBytes(fromTwo)), named);

    // Another maker's 2.x file, without this program's vendor blocks.
    TSorData damaged;
    MakeTrace(damaged, 300, false);
    damaged.WriteExtraBlocks = 0;
    damaged.Specials->GetItem(0)->SetBytes(body.data(), int32_t(body.size()));
    Bytes file = WriteBytes(damaged);
    for (int save = 0; save < 2; ++save) {
        TSorData read;
        EXPECT_EQ(notesOf(read, file), Names{"doubtful Vendor"});
        read.WriteExtraBlocks = 0;
        file = WriteBytes(read);
        EXPECT_EQ(keptIn(file), body);
    }
}

// A trace is read from wherever the stream stands: its offsets count from its own start.
TEST(SorData, ReadsFromTheStreamPosition) {
    TSorData src;
    MakeTrace(src, 300);
    Bytes b = WriteBytes(src);
    Bytes shifted(7 + b.size(), 0xEE);
    std::memcpy(shifted.data() + 7, b.data(), b.size());
    TSorFile f(nullptr, "m");
    f.LoadBytes(shifted.data(), shifted.size());
    f.Seek(7);
    TSorData t;
    t.Read(&f);
    ASSERT_EQ(f.status, sfOk);
    EXPECT_EQ(ContentDump(t), ContentDump(src));
}

// Write reports a failed write; a trace with more blocks than the Map can count is refused.
TEST(SorData, WriteReportsFailures) {
    TSorData t;
    MakeTrace(t, 1000000, false);
    {
        TSorFile full("/dev/full", "wb");
        ASSERT_EQ(full.status, sfOk);
        EXPECT_EQ(t.Write(&full), sfWriteError);
        EXPECT_FALSE(full.Close());
    }
    {
        TSorData small;
        TSorFile full("/dev/full", "wb");
        int rc = small.Write(&full);
        bool closed = full.Close();
        EXPECT_TRUE(rc != sfOk || !closed);
    }
    {
        TSorFile closedFile((ScratchDir("sordata-nodir") + "/no/such/dir.sor").c_str(), "wb");
        EXPECT_EQ(t.Write(&closedFile), sfWriteError);
    }
    TSorData many;
    for (int i = 0; i < 32760; ++i) {
        auto* s = new TSorBlockSpecial;
        s->SetBytes("x", 1);
        s->Name = "K";
        many.Specials->Add(s);
    }
    many.SpecialsCount = many.Specials->GetCount();
    LogCapture log("sordata-many");
    TSorFile f(nullptr, "m");
    EXPECT_EQ(many.Write(&f), sfWriteError);
    EXPECT_EQ(f.size, 0u);
    many.WriteSpecials = 0;
    EXPECT_EQ(many.Write(&f), sfOk);
}

// The dump lists the blocks in a fixed order; header-only stops before the points.
TEST(SorData, DumpOrder) {
    TSorData t;
    MakeTrace(t, 50, false);
    std::string all = TraceDump(t);
    std::vector<std::string> marks = {"// Map ",
                                      "// GeneralParameters ",
                                      "// SupplierParameters ",
                                      "// FixedParameters ",
                                      "// KeyEvents ",
                                      "LnkParams",
                                      "// TSorBlockRFTSParameters",
                                      "// TSorBlockRFTSEvents ",
                                      "// TSorBlockEmbData ",
                                      "QZVEvents",
                                      "QZVParams",
                                      "// DataPoints ",
                                      "// Special ",
                                      "// CRC "};
    size_t at = 0;
    for (const std::string& m : marks) {
        size_t p = all.find(m, at);
        ASSERT_NE(p, std::string::npos) << m;
        at = p;
    }
    std::string header = TraceDump(t, 1);
    EXPECT_EQ(all.compare(0, header.size(), header), 0);
    EXPECT_EQ(header.find("// DataPoints "), std::string::npos);
    EXPECT_EQ(header.find("// CRC "), std::string::npos);
    t.Dump(nullptr, 0); // no file: nothing
}

TEST(SorData, ResetLevels) {
    TSorData t;
    MakeTrace(t, 300, false);
    t.QZVParams->MAX = 0;
    t.Shift = 3;
    t.ResetLevels();
    EXPECT_DOUBLE_EQ(t.MinLevel, t.DataPts->GetMinValue());
    EXPECT_EQ(t.Shift, 0.0);
    t.QZVParams->MAX = 45000;
    t.ResetLevels();
    EXPECT_DOUBLE_EQ(t.MinLevel, -45.0);
    // Reading sets the levels from the file's values.
    Bytes b = WriteBytes(t);
    TSorData back;
    back.Shift = 2;
    ASSERT_EQ(ReadBytes(back, b), sfOk);
    EXPECT_DOUBLE_EQ(back.MinLevel, -45.0);
    EXPECT_EQ(back.Shift, 0.0);
}
