// The simulated instrument: its command table, the identification answers and the fault knobs.
#include <gtest/gtest.h>

#include <vector>

#include "sim/SimInstrument.h"

namespace {

using TBytes = std::vector<uint8_t>;

TSimOutput Feed(TSimInstrument& sim, const TBytes& bytes) { return sim.Receive(bytes); }

// Feeds the bytes one at a time and gathers what comes back.
TBytes FeedByteByByte(TSimInstrument& sim, const TBytes& bytes) {
    TBytes out;
    for (uint8_t b : bytes) {
        // Each byte is its own Receive call, so the instrument must keep a half-received command
        // between calls.
        TBytes part = sim.Receive({&b, 1}).Bytes();
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// A memory write in the style of a block transfer: 0x20, a count, that many data bytes; answers
// their sum, and acknowledges the count byte at once with 0xAC.
void AddBlockWrite(TSimInstrument& sim) {
    // Until the count byte is in, one argument is needed. After it, 1 + count: with count 3 the
    // command takes 4 argument bytes, and with count 0 it completes on the count byte itself.
    sim.AddCommand(0x20, {.Name = "block write",
                          .ArgLength = [](std::span<const uint8_t> args) { return args.empty() ? 1 : 1 + args[0]; },
                          .Handler =
                              [](TSimInstrument&, std::span<const uint8_t> args) {
                                  uint8_t sum = 0;
                                  // Starts at index 1 to skip the count byte; the sum wraps at
                                  // 256.
                                  for (size_t i = 1; i < args.size(); ++i) sum = uint8_t(sum + args[i]);
                                  return TSimAnswer({sum});
                              },
                          .Interim =
                              [](TSimInstrument&, std::span<const uint8_t> args) {
                                  // Interim runs after each argument byte but the last, so the
                                  // size check makes 0xAC follow only the count byte. A block of
                                  // count 0 completes at once and gets no 0xAC.
                                  return args.size() == 1 ? TSimAnswer({0xAC}) : TSimAnswer();
                              }});
}

} // namespace

TEST(TSimInstrument, IdentificationAnswers) {
    TSimInstrument sim;
    // The defaults in record order: Model 26 as 1A 00, Serial 300 as 2C 01, 40 as 28, 10000 as 10
    // 27, month 13, day 15, then the address 02 40.
    EXPECT_EQ(Feed(sim, {0x50}).Bytes(), (TBytes{0x1A, 0x00, 0x2C, 0x01, 0x28, 0x10, 0x27, 0x0D, 0x0F, 0x02, 0x40}));
    sim.Identity.Ready = 0x33;
    sim.Identity.Version = 0x44;
    sim.Identity.Model = 0x1234;
    EXPECT_EQ(Feed(sim, {0x80, 0x08}).Bytes(), (TBytes{0x33, 0x44}));
    // The first byte is the low byte 0x34 of the new Model 0x1234, because the record is rebuilt
    // for each command.
    EXPECT_EQ(Feed(sim, {0x50}).Bytes()[0], 0x34);
    EXPECT_EQ(sim.Log(), (TBytes{0x50, 0x80, 0x08, 0x50}));
}

TEST(TSimInstrument, CommandTableTakesArgumentsHoweverTheyArrive) {
    TSimInstrument whole, split;
    AddBlockWrite(whole);
    AddBlockWrite(split);
    TBytes bytes = {0x20, 3, 1, 2, 3, 0x08, 0x77, 0x20, 0};
    // 0x77 is no command: logged and ignored. An empty block is answered at once.
    TBytes expected = {0xAC, 6, 0x01, 0};
    EXPECT_EQ(Feed(whole, bytes).Bytes(), expected);
    // The answers depend only on the order of the bytes, not on how they are split over Receive
    // calls.
    EXPECT_EQ(FeedByteByByte(split, bytes), expected);
    EXPECT_EQ(whole.Log(), bytes);
    EXPECT_EQ(whole.Unknown(), TBytes{0x77});
    EXPECT_TRUE(whole.AtCommandBoundary());
    // Count 2 with only one data byte leaves the command open.
    Feed(whole, {0x20, 2, 9});
    EXPECT_FALSE(whole.AtCommandBoundary());
    // A wake-up drops the half-received command: 0x08 is an opcode again.
    whole.WakeStep(1);
    // 0x01 is the default Version.
    EXPECT_EQ(Feed(whole, {0x08}).Bytes(), TBytes{0x01});
}

TEST(TSimInstrument, AnswerFaults) {
    struct {
        const char* what;
        void (*fault)(TSimFaults&);
        std::vector<TBytes> chunks;
        bool close;
    } cases[] = {
        {"none", [](TSimFaults&) {}, {{0x1A, 0x00, 0x2C, 0x01, 0x28, 0x10, 0x27, 0x0D, 0x0F, 0x02, 0x40}}, false},
        {"first k bytes", [](TSimFaults& f) { f.AnswerLimit[0x50] = 3; }, {{0x1A, 0x00, 0x2C}}, false},
        {"other opcode limited",
         [](TSimFaults& f) { f.AnswerLimit[0x08] = 0; },
         {{0x1A, 0x00, 0x2C, 0x01, 0x28, 0x10, 0x27, 0x0D, 0x0F, 0x02, 0x40}},
         false},
        {"corrupt byte",
         [](TSimFaults& f) {
             f.CorruptOpcode = 0x50;
             f.CorruptIndex = 1;
             f.CorruptMask = 0x81;
         },
         {{0x1A, 0x81, 0x2C, 0x01, 0x28, 0x10, 0x27, 0x0D, 0x0F, 0x02, 0x40}},
         false},
        {"chunks",
         [](TSimFaults& f) {
             // Sizes 1 then 4 repeated split the 11-byte record into 1, 4, 4 and 2 bytes.
             f.ChunkSizes = {1, 4};
         },
         {{0x1A}, {0x00, 0x2C, 0x01, 0x28}, {0x10, 0x27, 0x0D, 0x0F}, {0x02, 0x40}},
         false},
        {"close after",
         [](TSimFaults& f) {
             f.CloseAfter = 0x50;
             // The truncated answer is still queued in the same output that carries the close.
             f.AnswerLimit[0x50] = 2;
         },
         {{0x1A, 0x00}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSimInstrument sim;
        c.fault(sim.Faults);
        // Set for every case; only chunks after the first take it, while the first keeps the
        // handler's delay of 0.
        sim.Faults.ChunkPauseMs = 25;
        TSimOutput out = Feed(sim, {0x50});
        ASSERT_EQ(out.Chunks.size(), c.chunks.size());
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            EXPECT_EQ(out.Chunks[i].Bytes, c.chunks[i]);
            EXPECT_EQ(out.Chunks[i].PauseMs, i == 0 ? 0 : 25);
        }
        EXPECT_EQ(out.Close, c.close);
        EXPECT_EQ(sim.Closed(), c.close);
    }
}

TEST(TSimInstrument, DroppedLinkTakesNothingMore) {
    TSimInstrument sim;
    sim.Faults.CloseAfter = 0x08;
    // 0x50 after the closing 0x08 is neither logged nor answered, and a later wake-up gets no
    // reply.
    TSimOutput out = Feed(sim, {0x80, 0x08, 0x50});
    EXPECT_EQ(out.Bytes(), (TBytes{0x01, 0x01}));
    EXPECT_TRUE(out.Close);
    EXPECT_EQ(sim.Log(), (TBytes{0x80, 0x08}));
    EXPECT_FALSE(sim.WakeStep(1).has_value());
}

TEST(TSimInstrument, WakeFaultsAndSilence) {
    TSimInstrument sim;
    sim.Faults.SilentWakes = 1;
    // The first wake-up goes unanswered in both steps; the second is answered.
    EXPECT_FALSE(sim.WakeStep(1).has_value());
    EXPECT_FALSE(sim.WakeStep(2).has_value());
    // Only bytes handed to WakeStep are logged, and the silent first attempt passed none.
    EXPECT_EQ(sim.WakeStep(1, TBytes{0x11}), 0x06);
    EXPECT_EQ(sim.WakeStep(2, TBytes{0x10}), 0x06);
    // Wakes counts only answered step-2 calls, so one full wake-up gives 1.
    EXPECT_EQ(sim.Wakes(), 1);
    EXPECT_EQ(sim.Log(), (TBytes{0x11, 0x10}));

    sim.Faults.WakeReply = 0x15;
    // SilentWakes is used up, so this new attempt is answered with the changed reply byte.
    EXPECT_EQ(sim.WakeStep(1), 0x15);

    TSimInstrument silent;
    silent.Silent = true;
    // Both bytes are logged, but none starts a command, so not even the identity answers come out.
    EXPECT_TRUE(Feed(silent, {0x80, 0x50}).Empty());
    EXPECT_FALSE(silent.WakeStep(1).has_value());
    EXPECT_EQ(silent.Log(), (TBytes{0x80, 0x50}));
}

TEST(TSimInstrument, HandlerDelayComesBeforeTheFirstChunk) {
    TSimInstrument sim;
    // The second TSimAnswer argument is the delay that becomes the first chunk's pause.
    sim.AddCommand(0x91, {.Name = "status", .Handler = [](TSimInstrument&, auto) { return TSimAnswer({7}, 300); }});
    TSimOutput out = Feed(sim, {0x91});
    ASSERT_EQ(out.Chunks.size(), 1u);
    EXPECT_EQ(out.Chunks[0].PauseMs, 300);
    EXPECT_TRUE(sim.HasCommand(0x91));
    EXPECT_FALSE(sim.HasCommand(0x92));
}
