// Reading accumulated traces: the scaling of raw sums, the ends of a read, the block size by
// link, the zero and noise levels, and the corrections of segment steps and the receiver.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/LogCapture.h"
#include "host/abi/UnitOTDR.h"
#include "korvane/RecordingLink.h"
#include "korvane/RelmoBench.h"
#include "korvane/ZeroScaling.h"
#include "libs/korvane/LinCode.h"

namespace {

// A measured accumulation of the simulated fibre.
struct TMeasuredFibre {
    TMeasuredFibre() : bench(1, kSimIdentityText, kSimModuleText, true) {
        EXPECT_EQ(bench.Attach(), 0);
        set = bench.Set(250000, 64);
        set.Modes.crcMode = 1;
        TRelmoPlus& d = bench.device;
        EXPECT_EQ(d.RangeSetup(&set), 1);
        EXPECT_EQ(d.StartAccumulation(d.AcqRecord), 1);
        EXPECT_EQ(d.WaitAccumulation(set), 1);
        d.ComputeScaling(d.Plan.RawLength, 1);
    }
    TRelmoBench bench;
    TParametersMF set;
};

// Pseudo-random noise, reproducible.
double Noise(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return (double(s >> 8) / 16777216.0 - 0.5) * 3.46; // unit variance
}

} // namespace

TEST(RelmoRead, ScalingOfALongRun) {
    TRelmoBase d;
    d.Adc->MaxCode = 4095;
    d.AcqRecord.Sum = 1;
    d.Run.Accumulated = 262144; // FullScale of 30 bits
    d.ComputeScaling(1000, 1);
    EXPECT_EQ(d.Scaling.Wide, 0);
    EXPECT_EQ(d.Scaling.Shift, -6);
    EXPECT_EQ(d.Scaling.UpShift, 0);
    EXPECT_EQ(d.Scaling.FullScale, uint32_t((uint64_t(4095) * 262144) >> 6));
    // Beyond 32 bits the sums are scaled in 64 bits before they are stored.
    d.Run.Accumulated = 1 << 24;
    d.AcqRecord.Sum = 4;
    d.ComputeScaling(1000, 1);
    EXPECT_EQ(d.Scaling.FullScale,
              uint32_t((uint64_t(4095) * 4 * (1 << 24)) >> (BitLen(uint64_t(4095) * 4 * (1 << 24)) - 24)));
    EXPECT_GT(d.Scaling.Offset, d.Scaling.FullScale);
}

TEST(RelmoRead, EndsOfARead) {
    TMeasuredFibre m;
    TRelmoPlus& d = m.bench.device;
    std::vector<uint32_t> v(20);
    ASSERT_EQ(d.ReadTrace(-5, 1, 20, v.data(), nullptr, nullptr), 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v[size_t(i)], v[5]);
    ASSERT_EQ(d.ReadTrace(d.Plan.RawLength - 10, 1, 20, v.data(), nullptr, nullptr), 1);
    for (int i = 10; i < 20; ++i) EXPECT_EQ(v[size_t(i)], v[9]);
    // Nothing inside the raw trace: zeros, no read.
    const int before = m.bench.measure->Downloads;
    ASSERT_EQ(d.ReadTrace(d.Plan.RawLength + 50, 1, 20, v.data(), nullptr, nullptr), 1);
    EXPECT_EQ(m.bench.measure->Downloads, before);
    for (uint32_t x : v) EXPECT_EQ(x, 0u);
}

TEST(RelmoRead, BlockSizeByLink) {
    struct Row {
        int maxBlock, speed;
        std::vector<int> blocks;
    } rows[] = {{0, 115200, {192, 192, 192, 24}},
                {0, 921600, {600}},
                {-1, 9600, {600}},
                {90, 9600, {90, 90, 90, 90, 90, 90, 60}}};
    for (const Row& r : rows) {
        TRecordingLink link;
        link.MaxBlockValue = r.maxBlock;
        link.Speed = r.speed;
        link.Answer(std::vector<uint8_t>(600, 0));
        TRelmoBase d;
        d.Link = &link;
        d.Protocol = 1;
        d.Info.TimeBase = 40.2;
        d.Plan.RawLength = 1000;
        std::vector<uint32_t> v(200);
        ASSERT_EQ(d.ReadTrace(0, 1, 200, v.data(), nullptr, nullptr), 1) << r.maxBlock << " " << r.speed;
        // Each block is read as its first byte, then the rest.
        std::vector<int> reads;
        for (int b : r.blocks) reads.insert(reads.end(), {1, b - 1});
        EXPECT_EQ(link.ReadSizes, reads) << r.maxBlock << " " << r.speed;
    }
}

namespace {

// A 40-bit sum answer.
std::vector<uint8_t> SumAnswer(uint64_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24), uint8_t(v >> 32)};
}

// The answers to one sum asked whole and in its two halves.
std::vector<uint8_t> SumAnswers(uint64_t whole, uint64_t first, uint64_t second) {
    std::vector<uint8_t> out = SumAnswer(whole);
    for (uint64_t v : {first, second}) {
        const std::vector<uint8_t> a = SumAnswer(v);
        out.insert(out.end(), a.begin(), a.end());
    }
    return out;
}

} // namespace

TEST(RelmoRead, ZeroAndNoise) {
    TRecordingLink link;
    TRelmoBase d;
    ZeroScaling(d, link);
    d.Ring.BufferBase = 0x100;
    // Zero sum 10 x 1150 (50 above Offset): level (1000 - 50) x 16; a noise sum of 0. Each sum is
    // asked over the ten points, then over their halves.
    link.Answer(SumAnswers(11500, 5750, 5750));
    link.Answer(SumAnswers(0, 0, 0));
    int level = 0, noise = -1, full = 0;
    EXPECT_EQ(d.MeasureZero(0, 1, 10, &level, &noise, &full), 1);
    EXPECT_EQ(level, 950 * 16);
    EXPECT_EQ(noise, 0);
    EXPECT_EQ(full, 16000);
    const std::vector<uint8_t> sent = link.Sent;
    ASSERT_EQ(sent.size(), 3 * 10u + 3 * 12u);
    const uint8_t shift = uint8_t(d.Scaling.Shift);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 10),
              (std::vector<uint8_t>{0x78, shift, 0, 0, 0x01, 0x00, 0, 1, 0, 10}));
    EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 20, sent.begin() + 30),
              (std::vector<uint8_t>{0x78, shift, 0, 5, 0x01, 0x05, 0, 1, 0, 5}));
    // The noise sum sends the rounded mean, 50.
    EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 30, sent.begin() + 42),
              (std::vector<uint8_t>{0x7A, shift, 0, 0, 0x01, 0x00, 0, 1, 0, 10, 0, 50}));
    EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 42, sent.begin() + 54),
              (std::vector<uint8_t>{0x7A, shift, 0, 0, 0x01, 0x00, 0, 1, 0, 5, 0, 50}));
    // A count of 0 is a failed zero measurement, not a division by zero.
    link.Answer({0x6C});
    EXPECT_EQ(d.MeasureZero(0, 1, 0, &level, &noise, &full), 0);
    EXPECT_EQ(d.Error, 20);
}

TEST(RelmoRead, ASpoiledZeroOrNoiseSumIsAskedAgainThenFailsTheZero) {
    // FullScale 1000 and Offset 1100: the mean of a point, Offset taken off a mean that reaches
    // it, is at most full scale. A mean above it, or a sum whose halves do not add up to it, is
    // a spoiled answer: resynchronised and asked again, up to three times, then the zero
    // measurement fails with the sum logged.
    const std::vector<uint8_t> ping = {0x6C};
    const uint64_t good = 10 * 1150, between = 10 * 1050, beyond = 10 * 2200, top = uint64_t(0xFF) << 32;
    // Bit 1 spoiled in every answer: 11502 for 11500 (a mean of 1150.2 the converter can give),
    // 5748 for each half.
    const uint64_t low = 2;
    auto concat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<uint8_t> zero = SumAnswers(good, good / 2, good / 2);
    const std::vector<uint8_t> noise = SumAnswers(4000, 2000, 2000); // 400 a point: 20 x 16
    struct Row {
        const char* name;
        int count;
        std::vector<uint8_t> answers;
        int result, error, level, noise;
        size_t badZero, badNoise;
    } rows[] = {
        {"good", 10, concat({zero, noise}), 1, 0, 950 * 16, 320, 0, 0},
        {"one point, asked twice", 1, concat({SumAnswer(1150), SumAnswer(1150), SumAnswer(0), SumAnswer(0)}), 1, 0,
         950 * 16, 0, 0, 0},
        {"between full scale and Offset, then good", 10,
         concat({SumAnswers(between, between / 2, between / 2), ping, zero, noise}), 1, 0, 950 * 16, 320, 1, 0},
        {"a spoiled top byte twice, then good", 10,
         concat({SumAnswers(good ^ top, (good / 2) ^ top, (good / 2) ^ top), ping,
                 SumAnswers(good ^ top, (good / 2) ^ top, (good / 2) ^ top), ping, zero, noise}),
         1, 0, 950 * 16, 320, 2, 0},
        {"one half spoiled once", 10, concat({SumAnswers(good, good / 2, good / 2 + 256), ping, zero, noise}), 1, 0,
         950 * 16, 320, 1, 0},
        {"beyond full scale above Offset, three times", 10,
         concat({SumAnswers(beyond, beyond / 2, beyond / 2), ping, SumAnswers(beyond, beyond / 2, beyond / 2), ping,
                 SumAnswers(beyond, beyond / 2, beyond / 2), ping}),
         0, 20, -1, -1, 3, 0},
        {"a low bit of the zero sum spoiled in every answer", 10,
         concat({SumAnswers(good ^ low, (good / 2) ^ low, (good / 2) ^ low), ping,
                 SumAnswers(good ^ low, (good / 2) ^ low, (good / 2) ^ low), ping,
                 SumAnswers(good ^ low, (good / 2) ^ low, (good / 2) ^ low), ping}),
         0, 20, -1, -1, 3, 0},
        {"the noise sum's top byte spoiled once", 10, concat({zero, SumAnswers(4000 ^ top, 2000, 2000), ping, noise}),
         1, 0, 950 * 16, 320, 0, 1},
        {"the noise sum's top byte spoiled in every answer", 10,
         concat({zero, SumAnswers(4000 ^ top, 2000 ^ top, 2000 ^ top), ping,
                 SumAnswers(4000 ^ top, 2000 ^ top, 2000 ^ top), ping, SumAnswers(4000 ^ top, 2000 ^ top, 2000 ^ top),
                 ping}),
         0, 20, -1, -1, 0, 3},
    };
    auto count = [](const std::string& text, const char* what) {
        size_t n = 0;
        for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TLogCapture log("relmo_zero_spoiled");
        TRecordingLink link;
        link.Answer(r.answers);
        TRelmoBase d;
        ZeroScaling(d, link);
        int level = -1, noise = -1, full = 0;
        EXPECT_EQ(d.MeasureZero(0, 1, r.count, &level, &noise, &full), r.result);
        EXPECT_EQ(d.Error, r.error);
        if (r.result) {
            EXPECT_EQ(level, r.level);
            EXPECT_EQ(noise, r.noise);
        } else {
            EXPECT_EQ(count(log.Text(), "the instrument's zero and noise sums are spoiled:"), 1u) << log.Text();
        }
        EXPECT_EQ(count(log.Text(), "O E\t Bad zero-res"), r.badZero) << log.Text();
        EXPECT_EQ(count(log.Text(), "O E\t Bad noise-res"), r.badNoise) << log.Text();
        EXPECT_TRUE(link.Answers.empty());
    }
}

TEST(RelmoRead, UnderAShiftTheHalvesOfASumMayMissTheWholeByACodeEach) {
    // An instrument that shifts each sum as a whole rounds the whole and each half to a code of
    // its own: under a shift the halves may miss the whole by a code each, whichever way they
    // round; by more, or without a shift by any, the sum is spoiled (asked three times, then the
    // zero fails).
    const std::vector<uint8_t> ping = {0x6C};
    const uint64_t zero = 10 * 1150, noise = 4000;
    struct Row {
        const char* name;
        int shift;
        uint8_t opcode; // the sum whose second half misses
        int64_t miss;   // by this many codes
        bool good;
    } rows[] = {
        {"shifted, zero halves two codes short", -4, 0x78, -2, true},
        {"shifted, zero halves a code short", -4, 0x78, -1, true},
        {"shifted, zero halves a code over", -4, 0x78, 1, true},
        {"shifted, zero halves two codes over", -4, 0x78, 2, true},
        {"shifted, noise halves two codes over", -4, 0x7A, 2, true},
        {"shifted, zero halves three codes short", -4, 0x78, -3, false},
        {"shifted, noise halves three codes over", -4, 0x7A, 3, false},
        {"not shifted, zero halves a code over", 0, 0x78, 1, false},
        {"not shifted, noise halves a code short", 0, 0x7A, -1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TLogCapture log("relmo_zero_rounded");
        TRecordingLink link;
        // A sum spoiled every time is asked three times, each followed by a resynchronising ping.
        auto ask = [&](uint64_t whole, bool missing, bool spoiled) {
            for (int i = 0; i < (spoiled ? TRelmoBase::kZeroSumAttempts : 1); ++i) {
                link.Answer(SumAnswers(whole, whole / 2, uint64_t(int64_t(whole / 2) + (missing ? r.miss : 0))));
                if (spoiled) link.Answer(ping);
            }
        };
        const bool zeroSpoiled = !r.good && r.opcode == 0x78, noiseSpoiled = !r.good && r.opcode == 0x7A;
        ask(zero, r.opcode == 0x78, zeroSpoiled);
        if (!zeroSpoiled) ask(noise, r.opcode == 0x7A, noiseSpoiled);
        TRelmoBase d;
        ZeroScaling(d, link);
        d.Scaling.Shift = r.shift;
        int level = -1, noiseLevel = -1, full = 0;
        EXPECT_EQ(d.MeasureZero(0, 1, 10, &level, &noiseLevel, &full), r.good ? 1 : 0) << log.Text();
        EXPECT_EQ(d.Error, r.good ? 0 : 20);
        if (r.good) {
            EXPECT_EQ(level, 950 * 16);
            EXPECT_EQ(noiseLevel, 320);
        }
        EXPECT_TRUE(link.Answers.empty());
    }
}

TEST(RelmoRead, CorrectionsLeaveWhatTheyDoNotApplyTo) {
    TRelmoPlus d;
    d.AcqRecord.Serial = 1;
    d.SegmentTable.Count = 1;
    d.SegmentTable.Rows[0].SegPoints = 3000;
    std::vector<uint32_t> v(6000);
    uint32_t s = 1;
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint32_t(100000 + 40 * Noise(s) + (i < 2000 ? 500 : 0));
    const std::vector<uint32_t> before = v;
    d.CorrectSegmentSteps(v.data(), 0, int(v.size()), 1);
    EXPECT_EQ(v, before);

    TLinCode part;
    part.Main.Count = int(v.size());
    ASSERT_TRUE(part.Main.Alloc());
    std::copy(before.begin(), before.end(), part.Main.Data.get());
    d.ModeRecord[mHW_Filter] = 1;
    for (int serial : {1, 2}) {
        d.AcqRecord.Serial = int16_t(serial);
        d.FilterHw(&part);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), part.Main.Data.get())) << serial;
    }
    // The overshoot filter with a converter delay too short for its window does nothing.
    d.ModeRecord[mHW_Filter] = 0;
    d.Unit = std::make_unique<TUnitOTDR>("SMD/1.31/1.55", 1310, 1550);
    d.Unit->Tfrc = 1000;
    d.Info.TimeBase = 40.2;
    d.AcqRecord.Serial = 1;
    d.AcqRecord.Takt = 4;
    d.FilterStart(&part);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), part.Main.Data.get()));
}

TEST(RelmoRead, GainStepBetweenSegmentsIsRemoved) {
    TRelmoPlus d;
    d.AcqRecord.Serial = 1;
    d.AcqRecord.Takt = 2;
    d.SegmentTable.Count = 2;
    d.SegmentTable.Rows[0].SegPoints = 3000;
    d.SegmentTable.Rows[1].SegPoints = 3000;
    const int p = 3000 + d.SegmentSkip(0, 1);
    const double sd = 20;
    std::vector<uint32_t> v(6000);
    uint32_t s = 3;
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint32_t(200000 - 5.0 * double(i) + sd * Noise(s) + (int(i) < p ? 300 : 0));
    d.CorrectSegmentSteps(v.data(), 0, int(v.size()), 1);
    // Either side of the boundary, with the slope taken out, agree within 3 sigma.
    double left = 0, right = 0;
    for (int i = p - 300; i < p - 100; ++i) left += v[size_t(i)] + 5.0 * i;
    for (int i = p + 100; i < p + 300; ++i) right += v[size_t(i)] + 5.0 * i;
    EXPECT_NEAR(left / 200, right / 200, 3 * sd);
}

TEST(RelmoRead, ReadPartGivesZeroNoiseAndCeiling) {
    TMeasuredFibre m;
    TRelmoPlus& d = m.bench.device;
    TLinCode part;
    part.Main.First = 100;
    part.Main.Step = 4;
    part.Main.Count = (d.Plan.RawLength - 100) / 4;
    ASSERT_TRUE(part.Main.Alloc());
    part.NoiseStart = d.Plan.RawLength * 9 / 10;
    part.NoiseLength = d.Plan.RawLength - part.NoiseStart;
    ASSERT_EQ(d.ReadPart(&part), 1);
    EXPECT_EQ(part.Ceiling, d.Scaling.Top);
    // The dark level past the fibre's end (generation 1 has no DAC to move it).
    const double dark = m.bench.measure->SampleLight(d.Plan.RawLength - 1);
    EXPECT_NEAR(double(part.Zero) / part.Ceiling, dark, 0.002);
    EXPECT_GT(part.Noise, 0u);
    EXPECT_EQ(part.Accumulations, 60u);
    for (int i = 0; i < part.Main.Count; i += 50) {
        const double expected = m.bench.measure->SampleLight(100 + 4 * i);
        if (expected < 0.999) {
            EXPECT_NEAR(double(part.Main.Data[size_t(i)]) / part.Ceiling, expected, 0.003) << i;
        }
    }
}
