/*
 * Tests the RFTS events block, its per-event records and their short deviations: defaults, the
 * bytes written at each revision, round trips, the notifications and list calls that keep the
 * record count in step, flag bits, deep copies, dumps and rejection of damaged input. Fill builds
 * one reference block whose expected bytes ByteBuilder rebuilds field by field, so any layout
 * change shows up as a byte mismatch. Records come from NewRecord, whose first deviation value is
 * the mark that MarkOf reads back and RecordBytes encodes. The round-trip specialization plugs the
 * block into the shared typed suite with the revisions it covers.
 */
#include <gtest/gtest.h>

#include <string>

#include "RFTSTestUtil.h"
#include "model/SorRFTSEvents.h"
#include "tests/model/BlockRoundTrip.h"

namespace {

// Builds a heap record whose deviation i has flags i and value mark + i, and whose flags are the
// low four bits of mark; mark 10 gives deviations (0,10), (1,11), (2,12), (3,13) and flags 10.
TSorBlockRFTSEvents1E* NewRecord(uint16_t mark) {
    auto* e = new TSorBlockRFTSEvents1E;
    for (int i = 0; i < 4; ++i) e->Deviations[i] = TShortDeviation(int16_t(i), int16_t(mark + i));
    e->Flags = uint16_t(mark & 0xF);
    return e;
}

// Expected 18-byte encoding of NewRecord(mark): four pairs of 16-bit flags and value, then the
// 16-bit record flags, matching the record's GetSize.
Bytes RecordBytes(uint16_t mark) {
    ByteBuilder l;
    for (int i = 0; i < 4; ++i) l.u16(uint16_t(i)).u16(uint16_t(mark + i));
    l.u16(uint16_t(mark & 0xF));
    return l.b;
}

// Level "L", three records marked 10, 20, 30, a summary and a result.
void Fill(TSorBlockRFTSEvents& b) {
    b.BaseSorName = "base.sor";
    b.LevelName = "L";
    b.MonitorVersion = "1.0";
    b.Flags = 4;
    for (uint16_t mark : {10, 20, 30}) b.Events->Add(NewRecord(mark));
    // The count is set to the three records added, as the layout tests expect a stored count of 3.
    b.TNRFTSE = 3;
    b.SummaryDeviation = TShortDeviation(1, 500);
    b.MonitorResult = 10003;
}

// The first deviation value is the mark itself, so it tells which record sits at an index; a
// default record gives 0.
uint16_t MarkOf(const TSorBlockRFTSEvents1E* e) { return e->Deviations[0].Deviation; }

} // namespace

TEST(RFTSEvents, TypesAndDefaults) {
    TSorBlockRFTSEvents b;
    EXPECT_NE(b.IsEmpty(), 0);
    EXPECT_EQ(b.revision, 209);
    EXPECT_EQ(b.id, "RFTSEvents");
    EXPECT_EQ(b.GetBlockType(), 24);
    EXPECT_EQ(b.GetSupportedRevision(), 209);
    EXPECT_EQ(b.GetTNRFTSE(), 0);
    EXPECT_EQ(b.GetEvent(0), nullptr);
    TSorBlockRFTSEvents1E e;
    TShortDeviation d;
    EXPECT_EQ(e.GetBlockType(), 23);
    EXPECT_EQ(d.GetBlockType(), 22);
    // A record and a deviation report non-empty even at defaults, while the block reports empty
    // until a field such as LevelName is set.
    EXPECT_EQ(e.IsEmpty() + d.IsEmpty(), 0);
    EXPECT_EQ(e.GetSize(), 18);
    EXPECT_EQ(d.GetSize(), 4);
    b.LevelName = "x";
    EXPECT_EQ(b.IsEmpty(), 0);
}

TEST(RFTSEvents, ByteLayoutsByRevision) {
    TSorBlockRFTSEvents b;
    Fill(b);
    std::unique_ptr<TSorBlockRFTSEvents1E> record(NewRecord(10));
    EXPECT_EQ(WrittenBytes(*record, 0), RecordBytes(10));
    // 200: the name only; 201: strings, flags, records; 202: the summary; 204: the result.
    struct Row {
        uint16_t rev;
        size_t size;
    };
    // Sizes traced: the name takes 11 bytes; 201 adds base.sor (9), L (2), 1.0 (4), flags and
    // count (2 each) and three 18-byte records, giving 84; 202 adds the 4-byte summary, 88; 203
    // adds nothing; 204 adds the 4-byte result, 92.
    for (Row row : {Row{200, 11}, Row{201, 84}, Row{202, 88}, Row{203, 88}, Row{204, 92}, Row{209, 92}}) {
        SCOPED_TRACE(row.rev);
        Bytes expected = ByteBuilder().str("RFTSEvents").b;
        if (row.rev > 200) {
            expected = Join({expected, ByteBuilder().str("base.sor").str("L").str("1.0").u16(4).u16(3).b,
                             RecordBytes(10), RecordBytes(20), RecordBytes(30)});
        }
        if (row.rev > 201) expected = Join({expected, ByteBuilder().u16(1).u16(500).b});
        if (row.rev > 203) expected = Join({expected, ByteBuilder().u32(10003).b});
        EXPECT_EQ(expected.size(), row.size);
        EXPECT_EQ(WrittenBytes(b, row.rev), expected);
        // GetSize takes no revision yet matches every row, so it follows the revision of the
        // latest write.
        EXPECT_EQ(b.GetSize(), int32_t(row.size));
    }
    // A revision below 200 writes nothing, not even the name.
    EXPECT_EQ(WrittenBytes(b, 110), Bytes());
}

template <> struct TBlockRoundTrip<TSorBlockRFTSEvents> {
    static std::vector<uint16_t> Revisions() { return {200, 201, 202, 203, 204, 209}; }
    static void Fill(TSorBlockRFTSEvents& b) { ::Fill(b); }
    static void Prepare(TSorBlockRFTSEvents&) {}
    static void Check(TSorBlockRFTSEvents&, TSorBlockRFTSEvents& back, uint16_t rev) {
        // At 200 only the name is stored, so the read block stays empty with no records; later
        // revisions carry the strings, flags and records, compared byte for byte.
        if (rev == 200) {
            EXPECT_NE(back.IsEmpty(), 0);
            EXPECT_EQ(back.GetTNRFTSE(), 0);
        } else {
            EXPECT_EQ(back.BaseSorName, "base.sor");
            EXPECT_EQ(back.LevelName, "L");
            EXPECT_EQ(back.MonitorVersion, "1.0");
            EXPECT_EQ(back.Flags, 4);
            ASSERT_EQ(back.GetTNRFTSE(), 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(WrittenBytes(*back.GetEvent(i), 0), RecordBytes(uint16_t(10 * i + 10)));
        }
        // Fields absent at a revision read back as zero: the summary exists from 202, the result
        // from 204.
        EXPECT_EQ(back.SummaryDeviation.Deviation, rev > 201 ? 500 : 0);
        EXPECT_EQ(back.MonitorResult, rev > 203 ? 10003 : 0);
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(RFTSEvents, BlockRoundTrip, TSorBlockRFTSEvents);

TEST(RFTSEvents, Revision201WrittenAt204GainsADefaultSummary) {
    // A block of revision 201 written again by the trace (at 204) gains a default summary and
    // a zero result.
    TSorBlockRFTSEvents b;
    Fill(b);
    Bytes at201 = WrittenBytes(b, 201);
    TSorBlockRFTSEvents back;
    ReadBytesInto(back, at201, 201);
    EXPECT_EQ(WrittenBytes(back, 204), Join({at201, Zeros(8)}));
    // After the write at 204 the block's revision is 204.
    EXPECT_EQ(back.revision, 204);
}

TEST(RFTSEvents, EventNotificationsKeepRecordsInStep) {
    TSorBlockRFTSEvents empty;
    // An unnamed empty block ignores inserts at any index, deletes and clears, and stays empty.
    empty.EventInserted(0);
    empty.EventInserted(5);
    empty.EventDeleted(0);
    empty.EventsCleared();
    EXPECT_NE(empty.IsEmpty(), 0);
    EXPECT_EQ(empty.GetTNRFTSE(), 0);

    TSorBlockRFTSEvents b;
    Fill(b);
    // Fill's level name makes the block follow notifications: inserting at 1 puts an all-zero
    // default record between marks 10 and 20, shifting 20 and 30 to indexes 2 and 3.
    b.EventInserted(1);
    ASSERT_EQ(b.GetTNRFTSE(), 4);
    EXPECT_EQ(MarkOf(b.GetEvent(0)), 10);
    EXPECT_EQ(WrittenBytes(*b.GetEvent(1), 0), Zeros(18)); // a default record
    EXPECT_EQ(MarkOf(b.GetEvent(2)), 20);
    EXPECT_EQ(MarkOf(b.GetEvent(3)), 30);
    b.EventDeleted(7); // beyond the end: the last one
    ASSERT_EQ(b.GetTNRFTSE(), 3);
    EXPECT_EQ(MarkOf(b.GetEvent(2)), 20);
    // Removing index 0 leaves the default record and 20; the append at 9 then adds another
    // default, hence mark 0 at index 2.
    b.EventDeleted(0);
    EXPECT_EQ(b.GetTNRFTSE(), 2);
    b.EventInserted(9); // beyond the end: appended
    EXPECT_EQ(b.GetTNRFTSE(), 3);
    EXPECT_EQ(MarkOf(b.GetEvent(2)), 0);
    // Clearing drops every record but leaves the level name as it was.
    b.EventsCleared();
    EXPECT_EQ(b.GetTNRFTSE(), 0);
    EXPECT_EQ(b.LevelName, "L");

    // Records without a level name are left alone by the notifications.
    TSorBlockRFTSEvents unnamed;
    unnamed.Events->Add(NewRecord(1));
    unnamed.TNRFTSE = 1;
    unnamed.EventsCleared();
    unnamed.EventInserted(0);
    EXPECT_EQ(unnamed.GetTNRFTSE(), 1);
}

TEST(RFTSEvents, RecordListOperations) {
    TSorBlockRFTSEvents b;
    auto* a = NewRecord(1);
    // InsertEvent returns the same pointer it was given.
    EXPECT_EQ(b.InsertEvent(a, 0), a);
    auto* c = NewRecord(3);
    EXPECT_EQ(b.InsertEvent(c, -1), c); // taken as 65535: appended
    auto* m = NewRecord(2);
    EXPECT_EQ(b.InsertEvent(m, 1), m);
    ASSERT_EQ(b.GetTNRFTSE(), 3);
    EXPECT_EQ(b.GetEvent(2), c);
    // An index past the end returns the last record, while an empty list gives null.
    EXPECT_EQ(b.GetEvent(40), c);
    b.DeleteEvent(-1); // the last one
    EXPECT_EQ(b.GetTNRFTSE(), 2);
    EXPECT_EQ(b.GetEvent(1), m);
    b.ClearEvents();
    EXPECT_EQ(b.GetTNRFTSE(), 0);
    // Deleting from an empty list changes nothing.
    b.DeleteEvent(0);
    EXPECT_EQ(b.GetTNRFTSE(), 0);
}

TEST(RFTSEvents, FlagsAndDeviations) {
    // Flag trace: 1, evaluated sets 2 giving 3, exceeded sets 4 giving 7, clearing evaluated
    // leaves 5; each setter returns the value passed, so SetEvaluated(7) returns 7 yet sets only
    // its one bit.
    TShortDeviation d(1, -5);
    EXPECT_EQ(d.Flags, 1);
    // GetDeviation returns the raw 16 bits unsigned: -5 reads as 65531 and casts back to -5.
    EXPECT_EQ(d.GetDeviation(), 65531);
    EXPECT_EQ(int16_t(d.GetDeviation()), -5);
    EXPECT_EQ(d.SetEvaluated(7), 7);
    EXPECT_EQ(d.Flags, 3);
    EXPECT_FALSE(d.IsExceeded());
    EXPECT_EQ(d.SetExceeded(1), 1);
    EXPECT_TRUE(d.IsExceeded());
    EXPECT_EQ(d.SetEvaluated(0), 0);
    EXPECT_EQ(d.Flags, 5);

    TSorBlockRFTSEvents1E e;
    // Record flag bits: checked 1, base 2, fail 4, end moved 8, so all four give 15 and clearing
    // base and checked leaves 12.
    EXPECT_EQ(e.SetChecked(2), 2);
    EXPECT_EQ(e.SetBase(1), 1);
    EXPECT_EQ(e.SetFail(1), 1);
    EXPECT_EQ(e.SetEndMoved(1), 1);
    EXPECT_EQ(e.Flags, 15);
    EXPECT_TRUE(e.IsBase());
    EXPECT_TRUE(e.IsFail());
    e.SetBase(0);
    e.SetChecked(0);
    EXPECT_EQ(e.Flags, 12);
    EXPECT_FALSE(e.IsBase());

    // Each setter stores the deviation in its slot; loss is slot 0, which GetLossDeviation returns
    // by address.
    e.SetLossDeviation(TShortDeviation(2, 100));
    e.SetReflectanceDeviation(TShortDeviation(0, 200));
    e.SetAttenuationDeviation(TShortDeviation(1, 300));
    EXPECT_EQ(e.GetLossDeviation(), &e.Deviations[0]);
    EXPECT_EQ(e.GetReflectanceDeviation()->GetDeviation(), 200);
    EXPECT_EQ(e.GetAttenuationDeviation()->Flags, 1);
    EXPECT_EQ(e.Deviations[0].Deviation, 100);

    TSorBlockRFTSEvents b;
    // The alarm bit is 4: flags 3 become 7 and return to 3, the other bits untouched.
    b.Flags = 3;
    EXPECT_EQ(b.SetAlarm(1), 1);
    EXPECT_EQ(b.Flags, 7);
    EXPECT_EQ(b.SetAlarm(0), 0);
    EXPECT_EQ(b.Flags, 3);
    b.SetMonitorResult(10004);
    EXPECT_EQ(b.GetMonitorResult(), 10004);
}

TEST(RFTSEvents, CopiesAreDeep) {
    TSorBlockRFTSEvents src;
    Fill(src);
    src.revision = 202;
    src.id = "Other";

    // Assigning a deviation copies its value but keeps the target's own revision, 9 here.
    TShortDeviation d;
    d.revision = 9;
    d = src.SummaryDeviation;
    EXPECT_EQ(d.Deviation, 500);
    EXPECT_EQ(d.revision, 9);
    TSorBlockRFTSEvents1E recordCopy(*src.GetEvent(1));
    EXPECT_EQ(WrittenBytes(recordCopy, 0), RecordBytes(20));

    // Copy construction takes the source id Other, assignment keeps the target id RFTSEvents, and
    // all three ways copy revision 202 and replace any records the target held.
    TSorBlockRFTSEvents constructed(src);
    EXPECT_EQ(constructed.id, "Other");
    TSorBlockRFTSEvents assigned;
    assigned.Events->Add(NewRecord(99));
    assigned.TNRFTSE = 1;
    assigned = src;
    EXPECT_EQ(assigned.id, "RFTSEvents");
    TSorBlockRFTSEvents viaAssign;
    viaAssign.Assign(&src);
    // Assign rejects a null source with a model error.
    ExpectModelError([&] { viaAssign.Assign(static_cast<const TSorBlockRFTSEvents*>(nullptr)); },
                     "Null pointer exception");

    for (TSorBlockRFTSEvents* copy : {&constructed, &assigned, &viaAssign}) {
        EXPECT_EQ(copy->revision, 202);
        EXPECT_EQ(copy->BaseSorName, "base.sor");
        EXPECT_EQ(copy->LevelName, "L");
        EXPECT_EQ(copy->MonitorVersion, "1.0");
        EXPECT_EQ(copy->Flags, 4);
        EXPECT_EQ(copy->SummaryDeviation.Deviation, 500);
        EXPECT_EQ(copy->MonitorResult, 10003);
        ASSERT_EQ(copy->GetTNRFTSE(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(copy->GetEvent(i), src.GetEvent(i));
            EXPECT_EQ(WrittenBytes(*copy->GetEvent(i), 0), RecordBytes(uint16_t(10 * i + 10)));
        }
        // Changing a copy's record flags and deleting one of its records must leave the source
        // with three records and flags 10.
        copy->GetEvent(0)->Flags = 0xFF;
        copy->EventDeleted(1);
    }
    EXPECT_EQ(src.GetTNRFTSE(), 3);
    EXPECT_EQ(src.GetEvent(0)->Flags, 10);
}

TEST(RFTSEvents, Dumps) {
    // One all-zero deviation as dumped; a record dumps four of them, then its flags with the Base
    // and Fail bits spelled out.
    const std::string deviation0 = kDumpDashes + "// TShortDeviation \nFlags=0\tDeviation=0\t" + kDumpDashes;
    TSorBlockRFTSEvents1E e;
    e.Flags = 6;
    EXPECT_EQ(DumpOf(e), kDumpDashes + "// TSorBlockRFTSEvents1E \n" + deviation0 + deviation0 + deviation0 +
                             deviation0 + "Flags=6(Base=true;Fail=true)\t" + kDumpDashes);
    e.Flags = 2;
    EXPECT_NE(DumpOf(e).find("Flags=2(Base=true;Fail=false)\t"), std::string::npos);

    TSorBlockRFTSEvents b;
    b.LevelName = "Major";
    b.Flags = 10;
    b.Events->Add(new TSorBlockRFTSEvents1E);
    b.TNRFTSE = 1;
    b.SummaryDeviation = TShortDeviation(3, -1);
    b.MonitorResult = -2;
    // The block dump shows Flags in hex (10 as a), the summary value -1 unsigned as 65535 and the
    // result signed as -2, with each nested object framed by dash lines.
    EXPECT_EQ(DumpOf(b), kEquals +
                             "// TSorBlockRFTSEvents \nBID='RFTSEvents'\nBaseSorName=\tLevelName=Major\t"
                             "MonitorVersion=\tFlags=a\tTNRFTSE=1\t" +
                             kDumpDashes + "// TSorBlockRFTSEvents1E \n" + deviation0 + deviation0 + deviation0 +
                             deviation0 + "Flags=0(Base=false;Fail=false)\t" + kDumpDashes + kDumpDashes +
                             "// TShortDeviation \nFlags=3\tDeviation=65535\t" + kDumpDashes + "MonitorResult=-2\t" +
                             kEquals);
}

TEST(RFTSEvents, DamagedBlocksFailCleanly) {
    TSorBlockRFTSEvents good;
    Fill(good);
    Bytes at204 = WrittenBytes(good, 204);
    // The record count sits at offset 28 at 204: name 11, base.sor 9, L 2, 1.0 4 and flags 2; it
    // is stored low byte first.
    const size_t countAt = 11 + 9 + 2 + 4 + 2;

    struct Case {
        uint16_t count;
        size_t keep; // bytes of the block that remain
        bool fits;
    };
    // 65535 records cannot fit the data; 3 records need 54 bytes after the count, so keeping 53
    // fails and 54 succeeds.
    const Case cases[] = {
        {65535, at204.size(), false},
        {3, countAt + 2 + 53, false},
        {3, countAt + 2 + 54, true}, // the records fit; the summary and result are missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.keep);
        Bytes bytes(at204.begin(), at204.begin() + c.keep);
        bytes[countAt] = uint8_t(c.count & 0xFF);
        bytes[countAt + 1] = uint8_t(c.count >> 8);
        TSorBlockRFTSEvents b;
        b.LevelName = "kept";
        b.MonitorResult = 5;
        // A read that ends right after the records still succeeds: the summary stays at its
        // default 0 and MonitorResult keeps its earlier 5, since no bytes remain for them.
        if (c.fits) {
            EXPECT_EQ(ReadBytesInto(b, bytes, 204), 3);
            EXPECT_EQ(b.LevelName, "L");
            EXPECT_EQ(b.GetTNRFTSE(), 3);
            EXPECT_EQ(b.SummaryDeviation.Deviation, 0);
            EXPECT_EQ(b.MonitorResult, 5);
        } else {
            // A failed read leaves the block as it was: the name stays kept and no records are
            // added.
            ExpectModelError([&] { ReadBytesInto(b, bytes, 204); }, "Bad data exception");
            EXPECT_EQ(b.LevelName, "kept");
            EXPECT_EQ(b.GetTNRFTSE(), 0);
        }
    }

    TSorBlockRFTSEvents b;
    TSorBlockRFTSEvents1E e;
    TShortDeviation d;
    ExpectNullStreamsRaise(b);
    ExpectNullStreamsRaise(e);
    ExpectNullStreamsRaise(d);
}

TEST(RFTSEvents, CountsAreCheckedOnDiskStreams) {
    TSorBlockRFTSEvents good;
    Fill(good);
    Bytes bytes = WrittenBytes(good, 204);
    // On a file stream 16 records need 288 bytes but only 62 follow the count, so the read fails
    // and the block stays empty; with 3 restored the whole block reads and the stream status is 0.
    bytes[28] = 16; // 16 records where 3 are stored
    std::string path = ScratchDir("rfts-events-disk") + "/events.bin";
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    TSorFile f(path.c_str(), "rb");
    TSorBlockRFTSEvents b;
    ExpectModelError([&] { b.ReadWithRevision(&f, 204); }, "Bad data exception");
    EXPECT_NE(b.IsEmpty(), 0);
    bytes[28] = 3;
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    TSorFile g(path.c_str(), "rb");
    b.ReadWithRevision(&g, 204);
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(b.GetTNRFTSE(), 3);
    EXPECT_EQ(b.MonitorResult, 10003);
}
