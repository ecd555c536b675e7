// The identification exchange: the decoding of the 11-byte record, and Hello, ReadVersion,
// ReadDevInfo and Identify against the simulated instrument over the in-process link.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "host/abi/DevInfo.h"
#include "libs/links/common/IdentDevCom.h"
#include "links/LinkDriver.h"
#include "sim/SimInstrument.h"
#include "sim/SimLink.h"

namespace {

const uint8_t kSampleRecord[kDevInfoRecordSize] = {0x1A, 0x00, 0x2C, 0x01, 0x28, 0x10, 0x27, 0x0D, 0x0F, 0x02, 0x40};

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

} // namespace

TEST(DecodeDevInfo, SampleRecordFillsOnlyTheIdentificationFields) {
    // Pins the zone to UTC so the Date checks below do not depend on the machine's local time
    // zone.
    TScopedTimeZone zone("UTC");
    // Starts from MarkedRecord so that the fields outside the record keep values the last four
    // checks can recognise; DecodeDevInfo must not touch them.
    TQZVDevInfo info = MarkedRecord();
    DecodeDevInfo(kSampleRecord, info);
    EXPECT_EQ(info.Model, 26);
    EXPECT_EQ(info.Serial, 300);
    // The time base comes from a whole part plus a 16-bit count scaled by 0.00002: here 40 + 10000
    // × 0.00002 = 40.2.
    EXPECT_DOUBLE_EQ(info.TimeBase, 40 + 10000 * 0.00002);
    EXPECT_EQ(info.Date, 663894000); // 15 January 1991, local midnight with daylight saving assumed
    EXPECT_EQ(info.InfoAddrHi, 2);
    EXPECT_EQ(info.InfoAddrLo, 0x40);
    // Not part of the record.
    EXPECT_EQ(info.Ready, 0xEE);
    EXPECT_EQ(info.Version, 0xEE);
    EXPECT_STREQ(info.MeasFile, "meas.ini");
    EXPECT_EQ(info.DspStart, 256);
}

// The record is all 0xFF in its middle bytes, so each field reaches its largest value. The pair
// 0x34, 0x12 giving 0x1234 shows the low byte comes first.
TEST(DecodeDevInfo, SixteenBitFieldsComeLowByteFirst) {
    const uint8_t record[kDevInfoRecordSize] = {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0xAB, 0xCD};
    TQZVDevInfo info;
    DecodeDevInfo(record, info);
    EXPECT_EQ(info.Model, 0x1234);
    EXPECT_EQ(info.Serial, 0xFFFF);
    EXPECT_DOUBLE_EQ(info.TimeBase, 255 + 65535 * 0.00002);
    EXPECT_EQ(info.InfoAddrHi, 0xAB);
    EXPECT_EQ(info.InfoAddrLo, 0xCD);
}

// Month 1 is January 1990, so month 13 is January 1991 and month 0 is December 1989. Day 0 is
// normalised by mktime to the last day of the month before, as in {2, 0} giving 31 January 1990.
TEST(DevInfoDate, MonthsCountFromJanuary1990AndMktimeNormalises) {
    TScopedTimeZone zone("UTC");
    struct {
        unsigned month, day;
        int32_t date;
        const char* meaning;
    } cases[] = {
        {13, 15, 663894000, "15 January 1991"}, {12, 1, 660006000, "December 1990"},
        {24, 1, 691542000, "December 1991"},    {0, 1, 628470000, "December 1989"},
        {2, 0, 633740400, "31 January 1990"},   {1, 1, 631148400, "1 January 1990"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DevInfoDate(c.month, c.day), c.date) << c.meaning;
        // Each is local midnight one hour early: the daylight flag is set in a zone without it.
        EXPECT_EQ((c.date + 3600) % 86400, 0) << c.meaning;
    }
}

TEST(TIdentDevCom, ShortRecordChangesNothing) {
    TSimInstrument sim;
    // Cuts the answer to 0x50 to 10 bytes, one short of the 11-byte record, so ReadDevInfo gets
    // too little to decode.
    sim.Faults.AnswerLimit[0x50] = 10;
    TSimLink link(sim);
    TQZVDevInfo info = MarkedRecord();
    TQZVDevInfo before = info;
    EXPECT_FALSE(TIdentDevCom().ReadDevInfo(&link, &info));
    // Compares the whole struct byte for byte, so not even part of a decoded field may have been
    // written before the shortfall was seen.
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
    EXPECT_EQ(sim.Log(), Bytes({0x50}));
}

TEST(TIdentDevCom, NullLinkSendsNothing) {
    TIdentDevCom ident;
    uint8_t b = 0x5A;
    // With no link, Hello and ReadVersion report success without writing to b, while ReadDevInfo
    // fails. A null record with a real link also sends nothing.
    EXPECT_TRUE(ident.Hello(nullptr, &b));
    EXPECT_TRUE(ident.ReadVersion(nullptr, &b));
    EXPECT_EQ(b, 0x5A);
    TQZVDevInfo info = MarkedRecord();
    EXPECT_FALSE(ident.ReadDevInfo(nullptr, &info));
    TSimInstrument sim;
    TSimLink link(sim);
    EXPECT_FALSE(ident.ReadDevInfo(&link, nullptr));
    EXPECT_TRUE(sim.Log().empty());
}

// Identify runs the wake-up, then 0x80, 0x08 and 0x50 in that order. Each case stops the sequence
// at one step and checks three things: the result, the commands that reached the instrument, and
// that only the fields of steps before the fault are filled.
TEST(TIdentDevCom, IdentifyResults) {
    TScopedTimeZone zone("UTC");
    struct TCase {
        const char* what;
        std::function<void(TSimInstrument&)> fault;
        int result;
        std::vector<uint8_t> sent;
        bool readyFilled, versionFilled, recordFilled;
    } cases[] = {
        {"wake-up not answered",
         [](TSimInstrument& s) { s.Faults.SilentWakes = 1; },
         irNotReady,
         {},
         false,
         false,
         false},
        {"wrong wake-up answer",
         [](TSimInstrument& s) { s.Faults.WakeReply = 0x15; },
         irNotReady,
         {},
         false,
         false,
         false},
        {"no answer to 0x80",
         [](TSimInstrument& s) { s.Faults.AnswerLimit[0x80] = 0; },
         irNotReady,
         {0x80},
         false,
         false,
         false},
        {"no answer to 0x08",
         [](TSimInstrument& s) { s.Faults.AnswerLimit[0x08] = 0; },
         irNoVersion,
         {0x80, 0x08},
         true,
         false,
         false},
        {"no answer to 0x50",
         [](TSimInstrument& s) { s.Faults.AnswerLimit[0x50] = 0; },
         irNoRecord,
         {0x80, 0x08, 0x50},
         true,
         true,
         false},
        {"connection dropped after 0x08",
         [](TSimInstrument& s) { s.Faults.CloseAfter = 0x08; },
         irNoRecord,
         {0x80, 0x08},
         true,
         true,
         false},
        {"full answer", [](TSimInstrument&) {}, irIdentified, {0x80, 0x08, 0x50}, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSimInstrument sim;
        // These differ from the 0xEE that MarkedRecord leaves, so a filled field can be told apart
        // from an untouched one.
        sim.Identity.Ready = 0x21;
        sim.Identity.Version = 0x42;
        c.fault(sim);
        TSimLink link(sim);
        TQZVDevInfo info = MarkedRecord();
        const TQZVDevInfo before = info;
        EXPECT_EQ(TIdentDevCom().Identify(&link, &info), c.result);
        EXPECT_EQ(sim.Log(), c.sent);
        EXPECT_EQ(info.Ready, c.readyFilled ? 0x21 : 0xEE);
        EXPECT_EQ(info.Version, c.versionFilled ? 0x42 : 0xEE);
        if (c.recordFilled) {
            EXPECT_EQ(info.Model, 26);
            EXPECT_EQ(info.Serial, 300);
            // 40 + 10000 × 0.00002, the same time base as the decoding test.
            EXPECT_DOUBLE_EQ(info.TimeBase, 40.2);
            EXPECT_EQ(info.Date, 663894000);
            EXPECT_EQ(info.InfoAddrHi, 2);
            EXPECT_EQ(info.InfoAddrLo, 0x40);
        } else {
            EXPECT_TRUE(SameIdentification(info, before));
        }
        // The measurement file name is not part of any answer and stays as marked in every case.
        EXPECT_STREQ(info.MeasFile, "meas.ini");
    }
}

TEST(TIdentDevCom, IdentifyWithNullArgumentsSendsNothing) {
    TSimInstrument sim;
    TSimLink link(sim);
    TQZVDevInfo info = MarkedRecord();
    // Either null argument fails before any wake-up or command, as the empty log and zero wakes
    // show.
    EXPECT_EQ(TIdentDevCom().Identify(nullptr, &info), irNullArgument);
    EXPECT_EQ(TIdentDevCom().Identify(&link, nullptr), irNullArgument);
    EXPECT_TRUE(sim.Log().empty());
    EXPECT_EQ(sim.Wakes(), 0);
}

namespace {
// A link without a wake-up of its own (the base class's Wake reports -1, ready), as over USB.
class TNoWakeLink : public TPort {
public:
    // Forwards only Write and Read, so Wake is the base TPort's. Identify must then skip the
    // wake-up and begin with the readiness query 0x80.
    explicit TNoWakeLink(TSimLink& inner) : inner(inner) {}
    int Write(const void* b, int n) override { return inner.Write(b, n); }
    int Read(void* b, int n) override { return inner.Read(b, n); }

private:
    TSimLink& inner;
};
} // namespace

TEST(TIdentDevCom, LinkThatIsAlwaysReadyStartsWithTheReadinessQuery) {
    TSimInstrument sim;
    TSimLink inner(sim);
    TNoWakeLink link(inner);
    TQZVDevInfo info;
    EXPECT_EQ(TIdentDevCom().Identify(&link, &info), irIdentified);
    EXPECT_EQ(sim.Wakes(), 0);
    EXPECT_EQ(sim.Log(), Bytes({0x80, 0x08, 0x50}));
}

TEST(TIdentDevCom, RecordArrivingInChunksIsDecodedWhole) {
    TSimInstrument sim;
    // The simulator hands the record over in pieces of 1 and 3 bytes. ReadDevInfo must keep
    // reading until all 11 bytes are in, and must read no more than that, since Pending must end
    // at 0.
    sim.Faults.ChunkSizes = {1, 3};
    TSimLink link(sim);
    TQZVDevInfo info;
    ASSERT_TRUE(TIdentDevCom().ReadDevInfo(&link, &info));
    EXPECT_EQ(info.Model, 26);
    EXPECT_EQ(info.InfoAddrLo, 0x40);
    EXPECT_EQ(link.Pending(), 0u);
}
