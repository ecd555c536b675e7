// The embedded-data block: records with nested traces, RFTS events and raw bytes; sizes that
// always state the bytes that follow; copies; dumps; damaged and too deeply nested data.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "TraceTestUtil.h"
#include "model/SorData.h"
#include "model/SorError.h"
#include "support/SorFixtures.h"

using sorfix::MakeTrace;
using sorfix::ReadBytes;
using sorfix::WriteBytes;

namespace {

// A record's bytes: the three texts, DataSize and the payload.
Bytes RecordBytes(const char* id, const char* comment, const char* description, int32_t size, const Bytes& payload) {
    ByteBuilder r;
    r.str(id).str(comment).str(description).u32(uint32_t(size));
    r.b.insert(r.b.end(), payload.begin(), payload.end());
    return r.b;
}

// A block body at revision 200 of the given records.
Bytes BlockBytes(const std::vector<Bytes>& records) {
    ByteBuilder b;
    b.str("EmbData").u16(uint16_t(records.size()));
    for (const Bytes& r : records) b.b.insert(b.b.end(), r.begin(), r.end());
    return b.b;
}

std::string BlockDump(TSorBlockEmbData& block) { return DumpOf(block); }

} // namespace

// Without records the block is its name and TNED 0, and a saved trace always holds it.
TEST(SorEmbData, EmptyBlock) {
    TSorBlockEmbData block;
    EXPECT_EQ(block.revision, 209);
    EXPECT_EQ(block.IsEmpty(), 0);
    EXPECT_EQ(block.GetBlockType(), 26);
    EXPECT_EQ(WrittenBytes(block, 200), BlockBytes({}));
    EXPECT_EQ(WrittenBytes(block, 100), (Bytes{0, 0}));
    TSorData t;
    TLayout layout = ExpectLayout(WriteBytes(t));
    EXPECT_EQ(layout.blocks[6].name, "EmbData");
}

// The record list as the measurement library fills it: Add counts, GetRecord gives the last
// record for an index beyond the end and nothing on an empty block.
TEST(SorEmbData, RecordAccessors) {
    TSorBlockEmbData block;
    EXPECT_EQ(block.GetCount(), 0);
    EXPECT_EQ(block.GetRecord(0), nullptr);

    TSorData trace;
    auto* first = new TEmbData1E;
    first->SetTrace(trace);
    first->SetDescription("SOR");
    first->SetComment("R2AS= 1.250");
    block.Add(first);
    TEmbData1E* second = block.Add(new TEmbData1E);
    EXPECT_EQ(block.GetCount(), 2);
    EXPECT_EQ(block.TNED, 2);
    EXPECT_EQ(block.GetRecord(0), first);
    EXPECT_EQ(block.GetRecord(1), second);
    EXPECT_EQ(block.GetRecord(7), second);
    EXPECT_EQ(block.GetRecord(-1), nullptr);
    EXPECT_STREQ(first->Description.c_str(), "SOR");
    EXPECT_STREQ(first->Comment.c_str(), "R2AS= 1.250");
    EXPECT_EQ(first->GetData(), static_cast<void*>(first->GetTrace()));
    EXPECT_EQ(second->GetData(), nullptr);
}

// Every record kind, and a record without payload, is written and read back unchanged; the
// kind follows Description without regard to case.
TEST(SorEmbData, RecordsRoundTrip) {
    TSorData inner;
    MakeTrace(inner, 100, false);
    TSorBlockRFTSEvents events;
    events.LevelName = "Major";
    events.InsertEvent(new TSorBlockRFTSEvents1E, 0);
    events.revision = 204;

    TSorBlockEmbData block;
    auto* rec = block.Add(new TEmbData1E);
    rec->ID = "t";
    rec->SetTrace(inner);
    rec->Description = "sor";
    rec = block.Add(new TEmbData1E);
    rec->SetRFTSEvents(events);
    rec->Description = "RFTSEvents";
    rec = block.Add(new TEmbData1E);
    const uint8_t raw[] = {9, 8, 7};
    rec->SetRawData(raw, 3);
    rec->Description = "BIN";
    rec = block.Add(new TEmbData1E);
    rec->ID = "empty";
    rec->Description = "anything";
    EXPECT_EQ(block.TNED, 4);

    Bytes b = WrittenBytes(block, 200);
    TSorBlockEmbData back;
    ASSERT_EQ(ReadBytesInto(back, b, 200), sfOk);
    ASSERT_EQ(back.TNED, 4);
    ASSERT_NE(back.GetRecord(0)->GetTrace(), nullptr);
    EXPECT_EQ(DumpOf(*back.GetRecord(0)->GetTrace()->DataPts), DumpOf(*inner.DataPts));
    EXPECT_EQ(back.GetRecord(0)->DataSize, int32_t(WriteBytes(inner).size()));
    ASSERT_NE(back.GetRecord(1)->GetRFTSEvents(), nullptr);
    EXPECT_STREQ(back.GetRecord(1)->GetRFTSEvents()->LevelName.c_str(), "Major");
    EXPECT_EQ(back.GetRecord(1)->GetRFTSEvents()->revision, 204);
    EXPECT_EQ(back.GetRecord(1)->DataSize, events.GetSize() + 2);
    ASSERT_NE(back.GetRecord(2)->GetRawData(), nullptr);
    EXPECT_EQ(std::memcmp(back.GetRecord(2)->GetRawData(), raw, 3), 0);
    EXPECT_EQ(back.GetRecord(3)->Data, nullptr);
    EXPECT_EQ(back.GetRecord(3)->DataSize, 0);
    EXPECT_EQ(WrittenBytes(back, 200), b);
    EXPECT_EQ(BlockDump(back), BlockDump(block));
}

// DataSize states the bytes that follow it: 0 for a record without payload, even one copied
// from a record that claimed a size or one that names a nested trace.
TEST(SorEmbData, RecordWithoutPayloadWritesSizeZero) {
    for (const char* kind : {"raw", "SOR", "RFTSEVENTS"}) {
        SCOPED_TRACE(kind);
        TEmbData1E rec;
        rec.ID = "a";
        rec.Comment = "b";
        rec.Description = kind;
        rec.DataSize = 50; // a size without data
        TEmbData1E copy(rec);
        for (TEmbData1E* r : {&rec, &copy}) {
            Bytes b = WrittenBytes(*r, 0);
            EXPECT_EQ(b, RecordBytes("a", "b", kind, 0, {}));
            std::string dump = DumpOf(*r);
            EXPECT_NE(dump.find("DataSize=0\tData={NULL}"), std::string::npos) << dump;
            TEmbData1E back;
            ASSERT_EQ(ReadBytesInto(back, b, 0), sfOk);
            EXPECT_EQ(back.Data, nullptr);
            EXPECT_EQ(WrittenBytes(back, 0), b);
        }
    }
}

// Raw bytes dump as signed chars in "%hX": 0x80 becomes FF80.
TEST(SorEmbData, RawDump) {
    TEmbData1E rec;
    const uint8_t raw[] = {0x01, 0x7F, 0x80};
    rec.SetRawData(raw, 3);
    rec.Description = "x";
    EXPECT_EQ(DumpOf(rec), "//-------------------------------------------\n// TEmbData1E \nID=''\tComment=''\t"
                           "Description='x'\tDataSize=3\tData={ 1  7F  FF80 }"
                           "//-------------------------------------------\n");
    TSorBlockEmbData block;
    EXPECT_EQ(BlockDump(block), "//===========================================\n// TSorBlockEmbData \n"
                                "BID='EmbData'\tTNED=0\t//===========================================\n");
}

// Reading goes on at the payload's start + DataSize, whatever the payload's reader took: a
// nested trace padded inside its record, and a raw record after it.
TEST(SorEmbData, NextRecordStartsAfterTheStatedSize) {
    TSorData inner;
    MakeTrace(inner, 50, false);
    Bytes trace = WriteBytes(inner);
    Bytes padded = trace;
    padded.insert(padded.end(), {0xAA, 0xBB, 0xCC});
    Bytes body = BlockBytes(
        {RecordBytes("n", "", "SOR", int32_t(padded.size()), padded), RecordBytes("r", "", "raw", 2, {0x11, 0x22})});
    TSorBlockEmbData block;
    uint64_t end = 0;
    ASSERT_EQ(ReadBytesInto(block, body, 200, &end), sfOk);
    EXPECT_EQ(end, body.size());
    ASSERT_EQ(block.TNED, 2);
    ASSERT_NE(block.GetRecord(0)->GetTrace(), nullptr);
    EXPECT_EQ(block.GetRecord(0)->GetTrace()->KeyEvents->TNKE, 3);
    EXPECT_EQ(block.GetRecord(0)->DataSize, int32_t(trace.size()));
    ASSERT_NE(block.GetRecord(1)->GetRawData(), nullptr);
    EXPECT_EQ(block.GetRecord(1)->GetRawData()[1], 0x22);
}

// Damaged records: a negative DataSize or one beyond the block raises "Bad data exception"; a
// nested Map that reaches outside its record fails the read; the records before stay.
TEST(SorEmbData, DamagedRecords) {
    LogCapture log("embdata-damaged");
    const Bytes ok = RecordBytes("ok", "", "raw", 1, {5});
    auto expectBadData = [&](const Bytes& body) {
        TSorBlockEmbData block;
        try {
            ReadBytesInto(block, body, 200);
            ADD_FAILURE() << "no exception";
        } catch (const TSorError& e) {
            EXPECT_STREQ(e.what(), "Bad data exception");
        }
        EXPECT_EQ(block.TNED, 1); // the good record before the bad one
        EXPECT_EQ(block.Records->GetCount(), 1);
    };
    expectBadData(BlockBytes({ok, RecordBytes("neg", "", "raw", -1, {})}));
    expectBadData(BlockBytes({ok, RecordBytes("big", "", "raw", 1000, {1, 2, 3})}));
    expectBadData(BlockBytes({ok, RecordBytes("rfts", "", "RFTSEVENTS", 1, {0})}));

    // A nested trace whose last block reaches past the record's end.
    TSorData inner;
    MakeTrace(inner, 50, false);
    Bytes trace = WriteBytes(inner);
    TLayout layout = ExpectLayout(trace);
    size_t cksumSize = size_t(layout.mapSize) - 4;
    trace[cksumSize] = 40; // 40 bytes instead of 8
    Bytes body = BlockBytes({ok, RecordBytes("n", "", "SOR", int32_t(trace.size()), trace), ok, ok, ok});
    TSorBlockEmbData block;
    EXPECT_EQ(ReadBytesInto(block, body, 200), sfEndOfData);
    EXPECT_EQ(block.TNED, 1);

    // An impossible record count.
    ByteBuilder many;
    many.str("EmbData").u16(60000);
    EXPECT_EQ(ReadBytesInto(block, many.b, 200), sfReadError);
    EXPECT_EQ(block.TNED, 0);
    EXPECT_NE(log.Text().find("TNED=60000"), std::string::npos);

    // Null streams, files and sources.
    TEmbData1E rec;
    EXPECT_THROW(rec.Read(nullptr), TSorError);
    EXPECT_THROW(rec.Write(nullptr), TSorError);
    EXPECT_THROW(rec.Dump(nullptr), TSorError);
    EXPECT_THROW(rec.Assign(static_cast<const TEmbData1E*>(nullptr)), TSorError);
    EXPECT_THROW(block.Read(nullptr), TSorError);
    EXPECT_THROW(block.Assign(static_cast<const TSorBlockEmbData*>(nullptr)), TSorError);
}

// Nested traces are read to a depth of four below the file's own trace; a fifth level fails
// the read cleanly.
TEST(SorEmbData, NestingDepthLimit) {
    auto nestedTrace = [](int depth) {
        auto t = std::make_unique<TSorData>();
        MakeTrace(*t, 20, false);
        for (int d = 0; d < depth; ++d) {
            auto outer = std::make_unique<TSorData>();
            MakeTrace(*outer, 20, false);
            auto* rec = outer->EmbData->Add(new TEmbData1E);
            rec->SetTrace(*t);
            rec->Description = "SOR";
            t = std::move(outer);
        }
        return WriteBytes(*t);
    };
    TSorData t;
    ASSERT_EQ(ReadBytes(t, nestedTrace(TSorData::kMaxNesting)), sfOk);
    TSorData* inner = &t;
    for (int d = 0; d < TSorData::kMaxNesting; ++d) {
        ASSERT_EQ(inner->EmbData->TNED, 1);
        inner = inner->EmbData->GetRecord(0)->GetTrace();
        ASSERT_NE(inner, nullptr);
    }
    LogCapture log("embdata-depth");
    EXPECT_NE(ReadBytes(t, nestedTrace(TSorData::kMaxNesting + 1)), sfOk);
    EXPECT_NE(log.Text().find("nested too deep"), std::string::npos);
    // The depth count starts again for the next file.
    EXPECT_EQ(ReadBytes(t, nestedTrace(TSorData::kMaxNesting)), sfOk);
}

// A nested trace is written with its own checksum over its own bytes: the payload is a
// complete trace file.
TEST(SorEmbData, NestedTraceIsACompleteFile) {
    TSorData t;
    MakeTrace(t, 80);
    Bytes b = WriteBytes(t);
    TLayout layout = ExpectLayout(b);
    const TLayoutBlock& emb = layout.blocks[layout.blocks.size() - 2];
    ASSERT_EQ(emb.name, "EmbData");
    // "EmbData\0", TNED, then the first record: "base\0", "the base trace\0", "SOR\0", DataSize.
    size_t at = emb.offset + 8 + 2 + 5 + 15 + 4;
    int32_t size = int32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
    Bytes payload(b.begin() + long(at + 4), b.begin() + long(at + 4) + size);
    ExpectLayout(payload);
    EXPECT_EQ(payload, WriteBytes(*t.EmbData->GetRecord(0)->GetTrace()));
}

// Copies are independent, also of nested traces; a payload keeps the kind it was set with.
TEST(SorEmbData, CopiesAndKinds) {
    TSorData t;
    MakeTrace(t, 60);
    TSorBlockEmbData copy;
    copy.Assign(t.EmbData);
    EXPECT_EQ(BlockDump(copy), BlockDump(*t.EmbData));
    copy.GetRecord(0)->GetTrace()->DataPts->SetValue(3, -50.0);
    copy.GetRecord(0)->GetTrace()->GenParams->CID = "copy";
    EXPECT_NE(t.EmbData->GetRecord(0)->GetTrace()->DataPts->GetValue(3), -50.0);
    EXPECT_STRNE(t.EmbData->GetRecord(0)->GetTrace()->GenParams->CID.c_str(), "copy");

    // A record given its own nested trace to copy, and a block given a block nested in it.
    TEmbData1E* rec = copy.GetRecord(0);
    rec->SetTrace(*rec->GetTrace());
    EXPECT_STREQ(rec->GetTrace()->GenParams->CID.c_str(), "copy");
    TSorData outer;
    outer.EmbData->Assign(&copy);
    outer.EmbData->GetRecord(0)->GetTrace()->EmbData->Add(new TEmbData1E)->SetRawData("ab", 2);
    TSorBlockEmbData* nestedBlock = outer.EmbData->GetRecord(0)->GetTrace()->EmbData;
    outer.EmbData->Assign(nestedBlock);
    EXPECT_EQ(outer.EmbData->TNED, 1);

    // A description changed after the payload was set does not change how it is handled.
    TEmbData1E odd;
    odd.SetTrace(t);
    odd.Description = "BIN";
    EXPECT_EQ(odd.GetPayloadKind(), TEmbData1E::pkTrace);
    Bytes b = WrittenBytes(odd, 0);
    TEmbData1E back;
    ASSERT_EQ(ReadBytesInto(back, b, 0), sfOk);
    ASSERT_NE(back.GetRawData(), nullptr);
    EXPECT_EQ(back.DataSize, int32_t(t.GetSize()));
}
