/*
 * Tests the key-events block and its per-event records: sizes per revision, the record layout,
 * fixed-width codes, scaled setters and getters, renumbering after list changes, the revision
 * gate, impossible event counts, padding on write, dumps and deep Assign. The block's TNKE count
 * and its Events list are kept in step by hand in these tests, since several cases check what
 * happens when they differ. Events are created with new and handed to Events->Add or Insert.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/SorKeyEvents.h"
#include "tests/model/BlockFixture.h"
#include "tests/model/BlockRoundTrip.h"

namespace {

// Builds event n with values that differ per n. Event 2 gets the code "0E9999", which IsEndEvent
// counts as an end event, and event 1 gets the longer comment "splice".
TSorBlockKeyEvents1E* MakeEvent(int n) {
    auto* e = new TSorBlockKeyEvents1E;
    e->EN = int16_t(n + 1);
    e->EPT = 1000 * n + 17;
    e->ACI = int16_t(200 + n);
    e->EL = int16_t(-50 * n);
    e->ER = -45000 - n;
    e->EC = n == 2 ? "0E9999" : "1F9999";
    e->LMT = "LS";
    for (int i = 0; i < 5; ++i) e->ML[i] = 100 * n + i;
    e->CMT = n == 1 ? "splice" : " ";
    return e;
}

void FillKeyEvents(TSorBlockKeyEvents& k, int count) {
    for (int i = 0; i < count; ++i) k.Events->Add(MakeEvent(i));
    // TNKE is set separately from the list; the block does not derive it from Events.
    k.TNKE = int16_t(count);
    k.EEL = 4567;
    k.ELMP1 = 1;
    k.ELMP2 = 2999;
    k.ORL = 32100;
    k.RLMP1 = 3;
    k.RLMP2 = 4000;
}

std::vector<int> Numbers(const TSorBlockKeyEvents& k) {
    std::vector<int> v;
    for (int i = 0; i < k.Events->GetCount(); ++i) v.push_back(k.Events->GetItem(i)->EN);
    return v;
}

} // namespace

TEST(TSorBlockKeyEvents, SizesAtEachRevision) {
    // Empty block: name 10, TNKE 2, EEL 4, ELMP 8, ORL 2, RLMP 8.
    TSorBlockKeyEvents empty;
    EXPECT_EQ(empty.IsEmpty(), 0);
    EXPECT_EQ(WrittenBytes(empty, 200).size(), 34u);
    EXPECT_EQ(WrittenBytes(empty, 110).size(), 24u);
    EXPECT_EQ(WrittenBytes(empty, 100).size(), 24u);
    // One event record with the default comment: 44 bytes at 2.0, 24 before (no markers).
    TSorBlockKeyEvents1E e;
    EXPECT_EQ(WrittenBytes(e, 200).size(), 44u);
    EXPECT_EQ(WrittenBytes(e, 110).size(), 24u);
    // A block holding that event.
    TSorBlockKeyEvents one;
    one.Events->Add(new TSorBlockKeyEvents1E);
    one.TNKE = 1;
    struct Row {
        uint16_t rev;
        int size;
    } rows[] = {{200, 78}, {209, 78}, {110, 48}, {100, 48}};
    for (const Row& r : rows) {
        EXPECT_EQ(WrittenBytes(one, r.rev).size(), size_t(r.size)) << r.rev;
        EXPECT_EQ(one.GetSize(), r.size) << r.rev;
    }
}

TEST(TSorBlockKeyEvents, EventLayoutAndFixedStrings) {
    TSorBlockKeyEvents1E e;
    e.EN = 2;
    e.EPT = 0x01020304;
    e.EC = "1F9";
    Bytes want;
    Put16(want, 2);
    Put32(want, 0x01020304);
    Put16(want, 0);
    Put16(want, 0);
    Put32(want, 0);
    // EC is a six-byte field padded with zeros. The two bytes after it are the default LMT.
    want.insert(want.end(), {'1', 'F', '9', 0, 0, 0, '2', 'P'});
    PutStr(want, " ");
    EXPECT_EQ(WrittenBytes(e, 110), want);
    // Six code bytes without a NUL keep all six characters.
    Bytes in = want;
    // EC starts at offset 14, after EN 2, EPT 4, ACI 2, EL 2 and ER 4.
    std::memcpy(&in[14], "1F9999", 6);
    TSorBlockKeyEvents1E back;
    EXPECT_EQ(ReadBytesInto(back, in, 110), 0);
    EXPECT_EQ(back.EC, "1F9999");
    EXPECT_EQ(back.CMT, " ");
}

template <> struct TBlockRoundTrip<TSorBlockKeyEvents> {
    static std::vector<uint16_t> Revisions() { return {100, 110, 200}; }
    static void Fill(TSorBlockKeyEvents& k) { FillKeyEvents(k, 3); }
    static void Prepare(TSorBlockKeyEvents& back) {
        // A stale event and count that the read must discard instead of appending to.
        back.Events->Add(MakeEvent(9)); // replaced by the read
        back.TNKE = 1;
    }
    static void Check(TSorBlockKeyEvents& k, TSorBlockKeyEvents& back, uint16_t rev) {
        ASSERT_EQ(back.TNKE, 3);
        ASSERT_EQ(back.Events->GetCount(), 3);
        // Markers are not stored before 2.0, so the read leaves them zero; they are copied in so
        // the whole dumps can be compared.
        if (rev < 200) {
            for (int i = 0; i < 3; ++i) {
                TSorBlockKeyEvents1E* to = back.Events->GetItem(i);
                const TSorBlockKeyEvents1E* from = k.Events->GetItem(i);
                ASSERT_TRUE(to && from);
                for (int m = 0; m < 5; ++m) EXPECT_EQ(to->ML[m], 0);
                std::copy(std::begin(from->ML), std::end(from->ML), std::begin(to->ML));
            }
        }
        EXPECT_EQ(DumpOf(back), DumpOf(k));
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(KeyEvents, BlockRoundTrip, TSorBlockKeyEvents);

TEST(TSorBlockKeyEvents, RenumberAndNotifications) {
    TSorBlockKeyEvents k;
    FillKeyEvents(k, 3);
    k.Events->Insert(new TSorBlockKeyEvents1E, 0);
    k.TNKE = 4;
    // EventInserted renumbers EN to 1..n by list position, so the inserted first event becomes 1.
    k.EventInserted();
    EXPECT_EQ(Numbers(k), (std::vector<int>{1, 2, 3, 4}));
    k.Events->Delete(1);
    k.TNKE = 3;
    k.EventDeleted(1);
    EXPECT_EQ(Numbers(k), (std::vector<int>{1, 2, 3}));
    k.Events->GetItem(2)->EN = 40;
    k.EventsCleared();
    // EventsCleared does not renumber: the hand-set 40 survives until Renumber runs.
    EXPECT_EQ(k.Events->GetItem(2)->EN, 40);
    k.Renumber();
    EXPECT_EQ(k.Events->GetItem(2)->EN, 3);
    // GetEvent takes a zero-based index and returns nullptr outside 0..count-1.
    EXPECT_EQ(k.GetEvent(3), nullptr);
    EXPECT_EQ(k.GetEvent(-1), nullptr);
    EXPECT_EQ(k.GetEvent(2), k.Events->GetItem(2));
}

TEST(TSorBlockKeyEvents, ScaledValuesAndEndEvents) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TSorBlockKeyEvents1E e;
    struct Row {
        double v;
        int16_t aci;
    } rows[] = {{0.3456, 345}, {-0.3456, -345}, {40.0, 0}, {-1e9, 0}, {nan, 0}}; // no fit: no value
    for (const Row& r : rows) {
        e.SetACI(r.v);
        EXPECT_EQ(e.ACI, r.aci) << r.v;
    }
    e.SetACI(0.3456);
    // The getters divide the stored integer by 1000, so 345 reads back as 0.345.
    EXPECT_DOUBLE_EQ(e.GetAttenuation(), 0.345);
    e.SetEL(0.1239);
    EXPECT_EQ(e.EL, 123);
    EXPECT_DOUBLE_EQ(e.GetLoss(), 0.123);
    e.SetER(-52.5);
    EXPECT_EQ(e.ER, -52500);
    EXPECT_DOUBLE_EQ(e.GetReflectance(), -52.5);
    e.SetER(1e300);
    // A reflectance far out of range is stored as 0.
    EXPECT_EQ(e.ER, 0);

    TSorBlockKeyEvents k;
    k.SetEEL(12.3456);
    EXPECT_EQ(k.EEL, 12345);
    EXPECT_DOUBLE_EQ(k.GetEndToEndLoss(), 12.345);
    k.SetORL(32.1);
    EXPECT_EQ(k.ORL, 32100);
    EXPECT_DOUBLE_EQ(k.GetOpticalReturnLoss(), 32.1);
    k.SetORL(-1);
    // ORL rejects a negative value and NaN, storing 0.
    EXPECT_EQ(k.ORL, 0);
    k.SetORL(nan);
    EXPECT_EQ(k.ORL, 0);

    struct Code {
        const char* ec;
        int end;
    } codes[] = {{"0E9999", 1}, {"1O9999", 1}, {"2D9999", 1}, {"1F9999", 0}, {"0A9999", 0}, {"E", 0}, {"", 0}};
    for (const Code& c : codes) {
        e.EC = c.ec;
        EXPECT_EQ(e.IsEndEvent(), c.end) << c.ec;
    }
}

TEST(TSorBlockKeyEvents, RevisionGateKeepsTheBlock) {
    LogCapture log("ke-gate");
    TSorBlockKeyEvents src;
    FillKeyEvents(src, 2);
    TSorBlockKeyEvents k;
    ReadBytesInto(k, WrittenBytes(src, 200), 300);
    // The refused read leaves the fresh block with no events and a zero count.
    EXPECT_EQ(k.TNKE, 0);
    EXPECT_EQ(k.Events->GetCount(), 0);
    EXPECT_NE(log.Text().find("D E\t KeyEvents read error: RevNo=300 > 209\n"), std::string::npos);
}

TEST(TSorBlockKeyEvents, HostileCountsFailCleanly) {
    LogCapture log("ke-hostile");
    TSorBlockKeyEvents src;
    FillKeyEvents(src, 2);
    Bytes good = WrittenBytes(src, 200);
    struct Case {
        int tnke;
        size_t keep; // bytes of the block kept (0: all)
    } cases[] = {{-1, 0}, {-32768, 0}, {32767, 0}, {3, 0}, {2, 12 + 44 + 43}};
    for (const Case& c : cases) {
        Bytes b = good;
        // Bytes 10 and 11 are TNKE, the little-endian 16-bit count after the 10-byte name.
        b[10] = uint8_t(c.tnke);
        b[11] = uint8_t(c.tnke >> 8);
        if (c.keep) b.resize(c.keep);
        TSorBlockKeyEvents k;
        // The target starts with one event so the test can see whether a failed read changes it.
        FillKeyEvents(k, 1);
        if (c.keep) {
            // The count fits the bytes left: the events are read as far as the data goes.
            EXPECT_EQ(ReadBytesInto(k, b, 200), 3);
            EXPECT_EQ(k.TNKE, 2);
            EXPECT_EQ(k.Events->GetCount(), 2);
            // The first event is read in full (EPT 17 is event 0's value) before the data runs out
            // and status 3 is returned.
            EXPECT_EQ(k.Events->GetItem(0)->EPT, 17);
        } else {
            // An impossible count raises the integer exception and leaves the block as it was.
            try {
                ReadBytesInto(k, b, 200);
                ADD_FAILURE() << "no exception for TNKE " << c.tnke;
            } catch (int payload) {
                // The thrown payload is the integer 0, and the catch sits outside the read so that
                // the block's state afterwards can be checked.
                EXPECT_EQ(payload, 0);
            }
            EXPECT_EQ(k.TNKE, 1);
            EXPECT_EQ(k.Events->GetCount(), 1);
        }
    }
    std::string text = log.Text();
    EXPECT_NE(text.find("D E\t KeyEvents bad count: TNKE=-1, 115 bytes left\n"), std::string::npos) << text;
    EXPECT_NE(text.find("D E\t KeyEvents bad count: TNKE=32767, 115 bytes left\n"), std::string::npos);
}

TEST(TSorBlockKeyEvents, ShortListIsPaddedOnWrite) {
    TSorBlockKeyEvents k;
    FillKeyEvents(k, 1);
    k.TNKE = 2; // one event short of its count
    Bytes b = WrittenBytes(k, 200);
    // The write pads the list to TNKE with a default 44-byte record, so the bytes hold two events.
    EXPECT_EQ(b.size(), 34u + 2 * 44u);
    TSorBlockKeyEvents back;
    EXPECT_EQ(ReadBytesInto(back, b, 200), 0);
    EXPECT_EQ(back.TNKE, 2);
    // The padding record reads back with the default code "0F9999".
    EXPECT_EQ(back.Events->GetItem(1)->EC, "0F9999");
}

TEST(TSorBlockKeyEvents, DumpAndAssign) {
    TSorBlockKeyEvents k;
    FillKeyEvents(k, 1);
    std::string want = std::string(kBanner) + "// KeyEvents \n" + kBanner +
                       "BID   = 'KeyEvents'\n"
                       "TNKE  = 1\n" +
                       kDashes + "// event #1 \n" + kDashes +
                       "EN  = 1\n"
                       "EPT = 17\n"
                       "ACI = 200\n"
                       "EL  = 0\n"
                       "ER  = -45000\n"
                       "EC  = '1F9999'\n"
                       "LMT = 'LS'\n"
                       "CMT = ' '\n"
                       "ML0 = 0\n"
                       "ML1 = 1\n"
                       "ML2 = 2\n"
                       "ML3 = 3\n"
                       "ML4 = 4\n" +
                       kDashes +
                       "EEL   = 4567\n"
                       "ELMP1 = 1\n"
                       "ELMP2 = 2999\n"
                       "ORL   = 32100\n"
                       "RLMP1 = 3\n"
                       "RLMP2 = 4000\n";
    EXPECT_EQ(DumpOf(k), want);

    TSorBlockKeyEvents src;
    FillKeyEvents(src, 3);
    src.revision = 110;
    TSorBlockKeyEvents copy;
    FillKeyEvents(copy, 1);
    copy.Assign(src);
    // Self-assignment must not destroy the events it is copying from.
    copy.Assign(copy);
    EXPECT_EQ(copy.revision, 110);
    EXPECT_EQ(DumpOf(copy), DumpOf(src));
    ASSERT_EQ(copy.Events->GetCount(), 3);
    // Assign copies each event into a new record instead of sharing the source's pointers.
    EXPECT_NE(copy.Events->GetItem(0), src.Events->GetItem(0));
    src.Events->GetItem(1)->CMT = "moved";
    src.Events->Delete(0);
    // Changing and deleting source events leaves the copy's second event, the "splice" one,
    // untouched.
    EXPECT_EQ(copy.Events->GetItem(1)->CMT, "splice");
}
