// The in-process link to the simulated instrument keeps the read contract of every link.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "sim/SimLink.h"

namespace {
using TBytes = std::vector<uint8_t>;
const TBytes kRecord = {0x1A, 0x00, 0x2C, 0x01, 0x28, 0x10, 0x27, 0x0D, 0x0F, 0x02, 0x40};
} // namespace

TEST(TSimLink, ReadContract) {
    TSimInstrument sim;
    sim.Faults.ChunkSizes = {3, 8};
    TSimLink link(sim);
    EXPECT_EQ(link.Open(), 0);
    uint8_t buf[16] = {};

    // A negative count takes the first chunk, at most -count bytes.
    ASSERT_EQ(link.WriteByte(0x50), 1);
    EXPECT_EQ(link.Read(buf, -64), 3);
    EXPECT_EQ(link.Read(buf, -2), 2);
    EXPECT_EQ(TBytes(buf, buf + 2), (TBytes{0x01, 0x28}));
    EXPECT_EQ(link.Pending(), 6u);
    // A positive count is all or nothing: six bytes cannot make eight, and are used up.
    EXPECT_EQ(link.Read(buf, 8), 0);
    EXPECT_EQ(link.Pending(), 0u);
    EXPECT_EQ(link.Read(buf, -64), 0);

    // Across chunks.
    ASSERT_EQ(link.WriteByte(0x50), 1);
    EXPECT_EQ(link.Read(buf, 11), 11);
    EXPECT_EQ(TBytes(buf, buf + 11), kRecord);

    EXPECT_EQ(link.Read(buf, 0), 0);
    EXPECT_EQ(link.Read(buf, INT_MIN), 0);
    EXPECT_EQ(link.Write(buf, 0), 0);
}

TEST(TSimLink, WordsWakeAndDroppedLink) {
    TSimInstrument sim;
    sim.AddCommand(
        0xA5,
        {.Name = "adc", .ArgLength = TSimCommand::Fixed(1), .Handler = [](TSimInstrument&, std::span<const uint8_t> a) {
             return TSimAnswer({uint8_t(a[0] + 1), 0x12});
         }});
    sim.Faults.CloseAfter = 0xA5;
    TSimLink link(sim, 64);
    EXPECT_EQ(link.MaxBlock(), 64);
    EXPECT_EQ(link.Wake(), 1);
    EXPECT_EQ(link.WriteWordBE(0xA533), 2);
    uint16_t w = 0;
    EXPECT_TRUE(link.ReadWord(&w));
    EXPECT_EQ(w, 0x1234);
    // The instrument dropped the link after 0xA5: nothing goes through any more.
    EXPECT_EQ(link.WriteByte(0x08), 0);
    EXPECT_FALSE(link.ReadWord(&w));
    EXPECT_EQ(sim.Log(), (TBytes{0xA5, 0x33}));
    link.Delay(300);
    link.Delay(800);
    EXPECT_EQ(link.Delays, 2);
    EXPECT_EQ(link.DelayedMs, 1100);

    TSimInstrument deaf;
    deaf.Faults.WakeReply = 0x15;
    TSimLink wrong(deaf);
    EXPECT_EQ(wrong.Wake(), 0);
    EXPECT_EQ(wrong.Error, 3);
}
