// The device's commands on the wire (exact bytes against a recording link) and the downloads,
// retries and waits against the simulated instrument with its fault knobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "host/LogCapture.h"
#include "host/abi/UnitOTDR.h"
#include "korvane/RecordingLink.h"
#include "korvane/RelmoBench.h"
#include "korvane/ZeroScaling.h"
#include "libs/korvane/LinCode.h"

namespace {

using TBytes = std::vector<uint8_t>;

// The texts of the library's error lines in a log ("O E\t <text> <detail>"), in order.
std::vector<std::string> InstrumentErrors(const std::string& log) {
    std::vector<std::string> texts;
    size_t at = 0;
    while ((at = log.find("O E\t ", at)) != std::string::npos) {
        const size_t start = at + 5;
        const size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        texts.push_back(line.substr(0, line.rfind(' ')));
        at = start;
    }
    return texts;
}

// A device on a recording link with a two-laser module, generation 1.
template <class T> void Prepare(T& d, TRecordingLink& link) {
    d.Link = &link;
    d.Protocol = 1;
    d.Info.TimeBase = 40.2;
    d.Unit = std::make_unique<TUnitOTDR>("SMD/1.31/1.55", 1310, 1550);
}

// An attached device with a measured accumulation of the fibre, checksums on.
struct TMeasured {
    explicit TMeasured(bool checksums = true) : bench(1, kSimIdentityText, kSimModuleText, true) {
        bench.measure->Setup.Checksums = checksums;
        EXPECT_EQ(bench.Attach(), 0);
        set = bench.Set(250000, 64);
        set.Modes.crcMode = checksums ? 1 : 0;
        TRelmoPlus& d = bench.device;
        EXPECT_EQ(d.RangeSetup(&set), 1);
        EXPECT_EQ(d.StartAccumulation(d.AcqRecord), 1);
        EXPECT_EQ(d.WaitAccumulation(set), 1);
        d.ComputeScaling(d.Plan.RawLength, 1);
        bench.measure->Downloads = 0;
    }
    TRelmoBench bench;
    TParametersMF set;
};

} // namespace

TEST(RelmoProtocol, CommandBytes) {
    TRecordingLink link;
    TRelmoPlus d;
    Prepare(d, link);
    d.Unit->swG_5dB = 5.21;
    d.Plan.PulseSamples = 2;
    struct Row {
        int laser;
        TBytes bytes;
    } rows[] = {{1, {0x85, 0x0A, 0x4A}}, {0, {0x85, 0x0A, 0x40}}, {2, {0x85, 0x0A, 0x43}}};
    for (const Row& r : rows) {
        link.ClearRecord();
        d.Unit->CurLaser = int16_t(r.laser);
        EXPECT_EQ(d.SetupModule(), 1);
        EXPECT_EQ(link.Sent, r.bytes) << r.laser;
    }
    link.ClearRecord();
    d.Plan.Runs = 5;
    TAcqRecord acq;
    acq.Takt = 2;
    acq.Sum = 4.0;
    EXPECT_EQ(d.StartAccumulation(acq), 1);
    EXPECT_EQ(link.Sent, (TBytes{0x8F, 0x01, 0x04, 0x00, 0x05}));

    // vA steps the ring position, wrapped by the mask.
    d.ModeRecord[mvA] = 1;
    d.Ring.RingPos = 510;
    d.StartAccumulation(acq);
    EXPECT_EQ(d.Ring.RingPos, 3);
}

TEST(RelmoProtocol, OlderGenerationStartForms) {
    struct Row {
        double sum;
        int takt, serial;
        TBytes bytes;
    } rows[] = {
        {4.0, 8, 1, {0x89, 0, 5}}, {2.0, 4, 1, {0x88, 0, 5}}, {1.0, 2, 1, {0x84, 0, 5}},
        {1.0, 2, 2, {0x86, 0, 5}}, {1.0, 2, 4, {0x8A, 0, 5}}, {3.0, 6, 1, {0x8F, 3, 3, 0, 5}},
    };
    for (const Row& r : rows) {
        TRecordingLink link;
        TRelmoBase d;
        Prepare(d, link);
        d.Plan.Runs = 5;
        TAcqRecord acq;
        acq.Sum = r.sum;
        acq.Takt = int16_t(r.takt);
        acq.Serial = int16_t(r.serial);
        EXPECT_EQ(d.StartAccumulation(acq), 1);
        EXPECT_EQ(link.Sent, r.bytes) << r.sum << " " << r.takt << " " << r.serial;
    }
}

TEST(RelmoProtocol, EmptyDownloadsAndChecksumsOff) {
    TRecordingLink link;
    TRelmoPlus d;
    Prepare(d, link);
    uint32_t v[4] = {};
    EXPECT_EQ(d.TRelmoBase::LoadBlock(0, 1, 0, 0, v, 0), 1);
    EXPECT_EQ(d.TRelmoBase::LoadOverBlock(0, 1, 0, 0, v, 0, 0xFFFFFF), 1);
    EXPECT_TRUE(link.Sent.empty());
    // Without checksums exactly the points are read.
    link.Answer({1, 0, 0, 2, 0, 0});
    EXPECT_EQ(d.TRelmoBase::LoadBlock(0, 1, 2, 0, v, 0), 1);
    EXPECT_EQ(link.ReadSizes, (std::vector<int>{1, 5}));
    EXPECT_EQ(v[0], 1u);
    EXPECT_EQ(v[1], 2u);
    EXPECT_EQ(d.Service(11, nullptr, nullptr), -1);
}

TEST(RelmoProtocol, LogAndResyncLogsTheResetForm) {
    TLogCapture log("relmo_resync");
    TRecordingLink link;
    TRelmoPlus d;
    Prepare(d, link);
    d.Error = 22;
    link.Answer({0x6C});
    EXPECT_EQ(d.LogAndResync("ld_block:", 12), 0);
    EXPECT_EQ(d.Error, 0);
    EXPECT_EQ(link.Sent, TBytes{0x08});
    EXPECT_EQ(log.Count("O E\t ld_block:-res 12"), 1);
}

// A link on a fake clock: a read that finds too little waits the link's Timeout in full; a
// ping (0x08) is answered with the version byte after what already waits, a download command
// (0x76) with the next of the scripted answers (nothing once they ran out).
struct TClockedLink final : TPort {
    std::deque<uint8_t> waiting;
    std::deque<TBytes> downloads;
    std::chrono::steady_clock::duration elapsed{};
    std::vector<int> readTimeouts;
    bool endless = false; // a peer that never stops sending: a byte every millisecond
    int Read(void* buffer, int length) override {
        readTimeouts.push_back(Timeout);
        auto* to = static_cast<uint8_t*>(buffer);
        const size_t want = size_t(length < 0 ? -length : length);
        if (endless) {
            elapsed += std::chrono::milliseconds(1);
            std::fill(to, to + 1, 0x5A);
            return 1;
        }
        if (waiting.empty() || (length > 0 && waiting.size() < want)) {
            elapsed += std::chrono::milliseconds(Timeout);
            waiting.clear();
            return 0;
        }
        const size_t n = std::min(want, waiting.size());
        std::copy_n(waiting.begin(), n, to);
        waiting.erase(waiting.begin(), waiting.begin() + long(n));
        return int(n);
    }
    int Write(const void* buffer, int length) override {
        const uint8_t op = *static_cast<const uint8_t*>(buffer);
        if (length == 1 && op == 0x08) waiting.push_back(108);
        if (op == 0x76 && !downloads.empty()) {
            waiting.insert(waiting.end(), downloads.front().begin(), downloads.front().end());
            downloads.pop_front();
        }
        if ((op == 0x78 || op == 0x7A) && !sums.empty()) {
            const uint64_t v = sums.front();
            sums.pop_front();
            for (int i = 0; i < 5; ++i) waiting.push_back(uint8_t(v >> (8 * i)));
        }
        return length;
    }
    std::deque<uint64_t> sums; // the answers to the zero and noise sums (0x78, 0x7A), in turn
};

TEST(RelmoProtocol, ResyncDrainsWithShortReadsOnly) {
    // The link waits 10 s for a read; what is left of a spoiled exchange is thrown away with
    // reads of the drain's own short time-out, so the resync costs one of them and the ping.
    struct Row {
        const char* name;
        std::vector<uint8_t> left;
        bool endless;
        std::chrono::milliseconds most;
    } rows[] = {
        {"nothing left", {}, false, std::chrono::milliseconds(TRelmoBase::kDrainReadMs)},
        {"bytes left of a block", {1, 2, 3, 4, 5}, false, std::chrono::milliseconds(TRelmoBase::kDrainReadMs)},
        // Far more than any answer owes: all of it goes, and the ping is answered.
        {"a megabyte sent unasked", std::vector<uint8_t>(1 << 20, 0xA5), false,
         std::chrono::milliseconds(TRelmoBase::kDrainReadMs)},
        {"a peer that keeps sending", {}, true, std::chrono::milliseconds(TRelmoBase::kDrainMs + 2)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TLogCapture log("relmo_drain");
        TClockedLink link;
        link.Timeout = 10000;
        link.waiting.assign(r.left.begin(), r.left.end());
        link.endless = r.endless;
        TRelmoPlus d;
        d.Link = &link;
        const auto start = std::chrono::steady_clock::now();
        d.Now = [&] { return start + link.elapsed; };
        d.DrainBound = 12;
        EXPECT_EQ(d.LogAndResync("Bad CRC", 0), 0);
        EXPECT_LE(link.elapsed, r.most);
        EXPECT_EQ(link.Timeout, 10000);
        ASSERT_FALSE(link.readTimeouts.empty());
        // The ping's read waits the link's own time-out; the drain's reads wait their short one.
        EXPECT_EQ(link.readTimeouts.back(), 10000);
        for (size_t i = 0; i + 1 < link.readTimeouts.size(); ++i)
            EXPECT_EQ(link.readTimeouts[i], TRelmoBase::kDrainReadMs);
        if (!r.endless) {
            EXPECT_TRUE(link.waiting.empty()); // the ping got its own answer
            // What has come is read a chunk at a time; one read finds nothing, then the ping.
            const size_t chunks = (r.left.size() + TRelmoBase::kDrainChunk - 1) / TRelmoBase::kDrainChunk;
            EXPECT_EQ(link.readTimeouts.size(), chunks + 2);
        }
        EXPECT_EQ(log.Count("O E\t Bad CRC-res 0"), 1);
        // Bytes beyond what the exchange owed (12) and a late answer, or a stream that never
        // stops, are told.
        const std::string text = log.Text();
        const std::string unasked = "O E\t the instrument sent bytes it was not asked for: ";
        if (r.endless)
            EXPECT_NE(text.find("bytes thrown away, and more still coming\n"), std::string::npos) << text;
        else if (r.left.size() > 12 + TRelmoBase::kLateAnswerBytes)
            EXPECT_EQ(log.Count(unasked + std::to_string(r.left.size()) + " bytes thrown away"), 1) << text;
        else
            EXPECT_EQ(text.find(unasked), std::string::npos) << text;
    }
}

TEST(RelmoProtocol, AMegabyteSentUnaskedBeforeTheSumsIsThrownAwayAndTheZeroMeasured) {
    // A megabyte nobody asked for stands in front of the zero sum's answers: the sum read from it
    // is spoiled, the resync throws all of it away, and the sums asked again measure the zero.
    TLogCapture log("relmo_unasked");
    TClockedLink link;
    link.Timeout = 10000;
    link.waiting.assign(size_t(1) << 20, 0xA5);
    const uint64_t zero[3] = {11500, 5750, 5750}, noise[3] = {4000, 2000, 2000};
    for (int i = 0; i < 2; ++i) link.sums.insert(link.sums.end(), std::begin(zero), std::end(zero));
    link.sums.insert(link.sums.end(), std::begin(noise), std::end(noise));
    TRelmoBase d;
    ZeroScaling(d, link);
    const auto start = std::chrono::steady_clock::now();
    d.Now = [&] { return start + link.elapsed; };
    int level = -1, noiseLevel = -1, full = 0;
    EXPECT_EQ(d.MeasureZero(0, 1, 10, &level, &noiseLevel, &full), 1) << log.Text();
    EXPECT_EQ(d.Error, 0);
    EXPECT_EQ(level, 950 * 16);
    EXPECT_EQ(noiseLevel, 320);
    EXPECT_EQ(log.Count("O E\t Bad zero-res 0"), 1) << log.Text();
    EXPECT_NE(log.Text().find("O E\t the instrument sent bytes it was not asked for: "), std::string::npos)
        << log.Text();
    EXPECT_EQ(log.Text().find("sums are spoiled"), std::string::npos) << log.Text();
}

TEST(RelmoProtocol, AnAnswerThatStopsCostsAPauseNotTheLinkTimeOut) {
    // The link waits 10 s for a read. A download's first byte is waited for that long (the
    // instrument may take its time to start); once the answer flows, a pause of kAnswerPauseMs
    // ends it as short, and the retry brings the block.
    constexpr int kPoints = 200;
    TBytes block, words;
    std::vector<uint32_t> points;
    for (int i = 0; i < kPoints; ++i) {
        const uint32_t v = uint32_t(i * 977 + 13) & 0x7FFF;
        points.push_back(v);
        block.insert(block.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
        words.insert(words.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
    const TBytes blockStart(block.begin(), block.begin() + 100), wordsStart(words.begin(), words.begin() + 40);
    using ms = std::chrono::milliseconds;
    const ms pause(TRelmoBase::kAnswerPauseMs), drain(TRelmoBase::kDrainReadMs), link(10000);
    struct Row {
        const char* name;
        bool runs; // a run-length download, else a block download
        std::vector<TBytes> answers;
        ms elapsed; // on the link's fake clock
    } rows[] = {
        {"clean block", false, {block}, ms(0)},
        // The rest of the block is waited for once, then drained and pinged.
        {"block that stops short", false, {blockStart, block}, pause + drain},
        // Nothing comes: the link's whole time-out, then the retry.
        {"block that never starts", false, {{}, block}, link + drain},
        {"clean run-length answer", true, {words}, ms(0)},
        // A chunk read and the read of the word's missing bytes each wait the pause.
        {"run-length answer that stops short", true, {wordsStart, words}, 2 * pause + drain},
        {"run-length answer that never starts", true, {{}, words}, 2 * link + drain},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TLogCapture log("relmo_answer_pause");
        TClockedLink clocked;
        clocked.Timeout = 10000;
        clocked.downloads.assign(r.answers.begin(), r.answers.end());
        TRelmoPlus d;
        d.Link = &clocked;
        d.Protocol = 1;
        const auto start = std::chrono::steady_clock::now();
        d.Now = [&] { return start + clocked.elapsed; };
        std::vector<uint32_t> v(kPoints, 0xDEAD);
        const int result = r.runs ? d.TRelmoBase::LoadOverBlock(0, 1, kPoints, 0, v.data(), 0x4000, 0xFFFFFF)
                                  : d.TRelmoBase::LoadBlock(0, 1, kPoints, 0, v.data(), 0);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(v, points);
        EXPECT_EQ(clocked.elapsed, r.elapsed);
        EXPECT_EQ(clocked.Timeout, 10000);
        // Every download's first read waits the link's own time-out.
        ASSERT_FALSE(clocked.readTimeouts.empty());
        EXPECT_EQ(clocked.readTimeouts.front(), 10000);
    }
}

TEST(RelmoProtocol, WaitEndsAtItsBudgetWhateverTheReadTimeOut) {
    // Each read waits its 10 s time-out on a fake clock.
    struct TSlowLink final : TPort {
        std::chrono::steady_clock::duration* clock;
        int reads = 0;
        int Read(void*, int) override {
            ++reads;
            *clock += std::chrono::seconds(10);
            return 0;
        }
        int Write(const void*, int length) override { return length; }
    } link;
    std::chrono::steady_clock::duration elapsed{};
    link.clock = &elapsed;
    link.Timeout = 10000;
    TRelmoPlus d;
    d.Link = &link;
    d.Protocol = 1;
    d.Info.TimeBase = 40.2;
    const auto start = std::chrono::steady_clock::now();
    d.Now = [&] { return start + elapsed; };
    TParametersMF set;
    set.LmaxNS = 200000;
    set.ScaleAVR = 60000;
    set.Serial = 4;
    EXPECT_EQ(d.WaitAccumulation(set), 0);
    EXPECT_EQ(d.Error, 19);
    // t = 48 s: a budget of 48 x 2.5 + 10 s, not 201 reads of 10 s.
    EXPECT_LE(elapsed, std::chrono::seconds(48 * 5 / 2 + 10 + 20));
    EXPECT_LT(link.reads, 20);
}

TEST(RelmoProtocol, BlockDownloadsWithFaults) {
    TMeasured clean;
    TRelmoPlus& c = clean.bench.device;
    std::vector<uint32_t> reference(300);
    ASSERT_EQ(c.TRelmoBase::LoadBlock(100, 1, 300, 0, reference.data(), 0), 1);

    // A block that does not come whole (a short read) has no checksum to pass: with checksums on
    // it counts one failure and takes two of the three attempts, logged as no answer, not as a
    // wrong checksum.
    struct Row {
        const char* name;
        std::set<int> wrong, shortBlocks;
        bool checksums;
        int result, error, failures, downloads;
        std::vector<std::string> logged;
    } rows[] = {
        {"clean", {}, {}, true, 1, 0, 0, 1, {}},
        {"one wrong checksum", {0}, {}, true, 1, 0, 1, 2, {"Bad CRC-res"}},
        {"three wrong", {0, 1, 2}, {}, true, 0, 22, 3, 3, {"Bad CRC-res", "Bad CRC-res", "Bad CRC-res"}},
        {"short read, checksums off", {}, {0}, false, 1, 0, -1, 2, {"ld_block:-res"}},
        {"two short reads, checksums off", {}, {0, 1}, false, 1, 0, -1, 3, {"ld_block:-res", "ld_block:-res"}},
        {"short read, checksums on", {}, {0}, true, 1, 0, 1, 2, {"ld_block:-res", "No answer-res"}},
        {"two short reads, checksums on",
         {},
         {0, 1},
         true,
         0,
         22,
         2,
         2,
         {"ld_block:-res", "No answer-res", "ld_block:-res", "No answer-res"}},
        {"wrong checksum, then a short read",
         {0},
         {1},
         true,
         0,
         22,
         2,
         2,
         {"Bad CRC-res", "ld_block:-res", "No answer-res"}},
    };
    for (const Row& r : rows) {
        TLogCapture log("relmo_block_faults");
        TMeasured m(r.checksums);
        m.bench.measure->Faults.WrongChecksumBlocks = r.wrong;
        m.bench.measure->Faults.ShortBlocks = r.shortBlocks;
        m.bench.measure->Faults.ShortBytes = 100;
        TRelmoPlus& d = m.bench.device;
        std::vector<uint32_t> v(300, 0xDEAD);
        EXPECT_EQ(d.TRelmoBase::LoadBlock(100, 1, 300, 0, v.data(), 0), r.result) << r.name;
        EXPECT_EQ(d.Error, r.error) << r.name;
        EXPECT_EQ(d.Service(11, nullptr, nullptr), r.failures) << r.name;
        EXPECT_EQ(m.bench.measure->Downloads, r.downloads) << r.name;
        EXPECT_EQ(InstrumentErrors(log.Text()), r.logged) << r.name;
        if (r.result) {
            EXPECT_EQ(v, reference) << r.name;
        }
    }
}

TEST(RelmoProtocol, RunLengthDownloads) {
    TMeasured clean;
    TRelmoPlus& c = clean.bench.device;
    const int a = 1900, n = c.Plan.RawLength - a;
    std::vector<uint32_t> block(size_t(n), 0);
    ASSERT_EQ(c.TRelmoBase::LoadBlock(a, 1, n, -4, block.data(), 0), 1);
    // Dark points past the fibre end lie above the threshold: they come as runs.
    const int threshold = int(block.back()) - 200;
    // Low enough that the threshold needs no pre-read at a finer shift.
    const uint32_t saturation = 0x7FFFF;

    struct Row {
        const char* name;
        bool zero, past;
        std::vector<size_t> chunks;
        int result;
    } rows[] = {
        {"last run ends on the last point", false, false, {}, 1},
        {"odd chunk sizes", false, false, {3, 5, 7}, 1},
        {"a run of length 0", true, false, {}, 0},
        {"a run past the block", false, true, {}, 0},
    };
    for (const Row& r : rows) {
        TMeasured m;
        m.bench.measure->Faults.RunLengthZero = r.zero;
        m.bench.measure->Faults.RunPastBlock = r.past;
        m.bench.instrument.Faults.ChunkSizes = r.chunks;
        TRelmoPlus& d = m.bench.device;
        std::vector<uint32_t> v(size_t(n) + 8, 0xABCDEF);
        EXPECT_EQ(d.TRelmoBase::LoadOverBlock(a, 1, n, -4, v.data(), threshold, saturation), r.result) << r.name;
        // Nothing is written past the block.
        for (size_t i = size_t(n); i < v.size(); ++i) EXPECT_EQ(v[i], 0xABCDEFu) << r.name;
        if (!r.result) continue;
        int runs = 0;
        for (int i = 0; i < n; ++i) {
            if (block[size_t(i)] >= uint32_t(threshold)) {
                ++runs;
                EXPECT_EQ(v[size_t(i)], saturation) << r.name << " " << i;
            } else {
                EXPECT_EQ(v[size_t(i)], block[size_t(i)] << 4) << r.name << " " << i;
            }
        }
        EXPECT_GT(runs, 10) << r.name;
    }
}

TEST(RelmoProtocol, RunLengthWithAPreRead) {
    // A threshold far below the saturation: a first read at 0x4000, then the final one two bits
    // finer, merged point by point.
    TMeasured m;
    TRelmoPlus& d = m.bench.device;
    const int a = 1900, n = d.Plan.RawLength - a;
    std::vector<uint32_t> block(size_t(n), 0u);
    ASSERT_EQ(d.TRelmoBase::LoadBlock(a, 1, n, -4, block.data(), 0), 1);
    m.bench.measure->Downloads = 0;
    std::vector<uint32_t> v(size_t(n) + 4, 0xABCDEF);
    const uint32_t saturation = 0x7FFFFF;
    EXPECT_EQ(d.TRelmoBase::LoadOverBlock(a, 1, n, -4, v.data(), 0x3000, saturation), 1);
    EXPECT_EQ(m.bench.measure->Downloads, 2);
    for (size_t i = size_t(n); i < v.size(); ++i) EXPECT_EQ(v[i], 0xABCDEFu);
    // Points below both thresholds come from the finer read, within its rounding.
    for (int i = 0; i < n; ++i)
        if (block[size_t(i)] < 0x3000) {
            EXPECT_NEAR(double(v[size_t(i)]), double(block[size_t(i)] << 4), 8.0) << i;
        }
}

TEST(RelmoProtocol, StretchWordsOutOfRangeStayInsideTheValues) {
    TMeasured m;
    m.bench.measure->Faults.RunsOutOfRange = true;
    TRelmoPlus& d = m.bench.device;
    d.Options.CmdOver = 1;
    std::vector<uint32_t> v(300 + 16, 0x5A5A5A);
    const int r = d.LoadOverBlock(100, 1, 300, -4, v.data() + 8, 0x3000, 0x7FFFFF);
    EXPECT_GE(r, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v[size_t(i)], 0x5A5A5Au);
        EXPECT_EQ(v[v.size() - 1 - size_t(i)], 0x5A5A5Au);
    }
}
