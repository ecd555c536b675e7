// The device-server link of kalotcpch: its Telnet layer against a scripted loopback peer (the
// bytes on the wire, what reaches the caller, the faults of a real server), its RTS handshake
// against the simulated device server, and kalotcpch.so loaded by name identifying the simulator
// behind a server that negotiates, notifies and splits its escapes.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

#include "libs/links/common/LinkFrame.h"
#include "libs/links/common/LinkTimeouts.h"
#include "libs/links/kalotcpch/TcpChLink.h"
#include "links/LinkDriver.h"
#include "links/ScriptedPeer.h"
#include "links/StallingPeer.h"
#include "sim/Rfc2217Server.h"

namespace {

using TBytes = std::vector<uint8_t>;

const TBytes kRtsOnAnswer = {0xFF, 0xFA, 0x2C, 0x69, 0x0B, 0xFF, 0xF0};
constexpr size_t kRtsCommandSize = 7;

// A device-server link to a scripted peer that answers the link's raising of RTS at once.
struct TPeerLink {
    TScriptedPeer peer{kRtsOnAnswer};
    kalotcpch::TTCP link;

    bool Open() {
        link.Setup("127.0.0.1", peer.Port(), 800);
        return link.Open() == 0 && peer.WaitForReceived(kRtsCommandSize, 5000);
    }
    // What the link sent after its RTS command, once at least n bytes of it came.
    TBytes Sent(size_t n) {
        peer.WaitForReceived(kRtsCommandSize + n, 5000);
        TBytes all = peer.Received();
        return TBytes(all.begin() + long(kRtsCommandSize), all.end());
    }
};

// Shorter time-outs for the cases that wait for them; the defaults come back afterwards.
struct TShortTimeouts {
    explicit TShortTimeouts(int receiveMs) { SetLinkTimeouts(500, receiveMs); }
    ~TShortTimeouts() { SetLinkTimeouts(kLinkConnectTimeoutMs, kLinkReceiveTimeoutMs); }
};

using TSteady = std::chrono::steady_clock;

long MsSince(TSteady::time_point start) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(TSteady::now() - start).count());
}

// Data bytes without a 0xFF (which the wire would carry escaped).
TBytes Plain(size_t n, uint8_t first = 0) {
    TBytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t((first + i) % 200);
    return b;
}

} // namespace

TEST(TTCPDeviceServer, WritesThroughTheTelnetLayer) {
    struct {
        const char* what;
        TBytes data, wire;
        int result;
    } cases[] = {
        {"a data 0xFF doubled", {0x01, 0xFF, 0x02}, {0x01, 0xFF, 0xFF, 0x02}, 3},
        {"a whole sub-negotiation as it is",
         {0xFF, 0xFA, 0x2C, 0x05, 0x0B, 0xFF, 0xF0},
         {0xFF, 0xFA, 0x2C, 0x05, 0x0B, 0xFF, 0xF0},
         7},
        {"three bytes are no sub-negotiation", {0xFF, 0xFA, 0x00}, {0xFF, 0xFF, 0xFA, 0x00}, 3},
        {"30,000 bytes of 0xFF", TBytes(30000, 0xFF), TBytes(60000, 0xFF), 30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPeerLink p;
        ASSERT_TRUE(p.Open());
        EXPECT_EQ(p.link.Write(c.data.data(), int(c.data.size())), c.result);
        EXPECT_TRUE(p.Sent(c.wire.size()) == c.wire);
    }
}

TEST(TTCPDeviceServer, ReadsDataOnly) {
    TBytes block = Plain(300, 0x20);
    TBytes notified;
    for (size_t i = 0; i < block.size(); ++i) {
        if (i == 150) notified.insert(notified.end(), {0xFF, 0xFA, 0x2C, 0x6B, 0x30, 0xFF, 0xF0});
        notified.push_back(block[i]);
    }
    struct {
        const char* what;
        std::vector<std::pair<TBytes, int>> segments; // wire bytes, sent this many ms later
        int count;
        TBytes delivered;
        TBytes answered; // what the link sent back
    } cases[] = {
        {"an escaped 0xFF", {{{0x41, 0xFF, 0xFF, 0x42}, 0}}, 3, {0x41, 0xFF, 0x42}, {}},
        {"NOP dropped, the rest fetched", {{{0xFF, 0xF1, 0x41, 0x42}, 0}}, 2, {0x41, 0x42}, {}},
        {"an IAC pair in two segments", {{{0x41, 0xFF}, 0}, {{0xFF}, 50}}, 2, {0x41, 0xFF}, {}},
        {"the first chunk of up to 64", {{Plain(10), 0}}, -64, Plain(10), {}},
        {"a first chunk of commands only", {{{0xFF, 0xF1}, 0}, {{0x41}, 50}}, -8, {0x41}, {}},
        {"an option offered in the data", {{{0xFF, 0xFB, 0x2C, 0x41, 0x42}, 0}}, 2, {0x41, 0x42}, {0xFF, 0xFD, 0x2C}},
        {"an option asked for in the data", {{{0xFF, 0xFD, 0x01, 0x41}, 0}}, 1, {0x41}, {0xFF, 0xFC, 0x01}},
        {"a modem-state notification inside a block", {{notified, 0}}, 300, block, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPeerLink p;
        ASSERT_TRUE(p.Open());
        for (const auto& [bytes, afterMs] : c.segments) p.peer.Send(bytes, afterMs);
        TBytes buffer(c.delivered.size() + 8, 0xEE);
        int result = p.link.Read(buffer.data(), c.count);
        EXPECT_EQ(result, int(c.delivered.size()));
        EXPECT_TRUE(std::equal(c.delivered.begin(), c.delivered.end(), buffer.begin()));
        EXPECT_EQ(buffer[c.delivered.size()], 0xEE); // nothing beyond
        if (!c.answered.empty()) {
            EXPECT_EQ(p.Sent(c.answered.size()), c.answered);
        }
        EXPECT_EQ(p.link.PendingControls(), 0u);
    }
}

TEST(TTCPDeviceServer, KeepsTheDecoderStateBetweenReads) {
    // The partner of an escaped 0xFF comes after the read that waited for it ended.
    TShortTimeouts shortWait(300);
    TPeerLink p;
    ASSERT_TRUE(p.Open());
    uint8_t b[4] = {0, 0, 0, 0};
    p.peer.Send({0xFF});
    EXPECT_EQ(p.link.Read(b, 1), 0);
    p.peer.Send({0xFF, 0x43});
    EXPECT_EQ(p.link.Read(b, 2), 2);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0x43);

    // A positive read that timed out after part of its bytes fails; what came is in the buffer.
    p.peer.Send({0x51, 0x52});
    uint8_t five[5] = {};
    EXPECT_EQ(p.link.Read(five, 5), 0);
    EXPECT_EQ(five[0], 0x51);
    EXPECT_EQ(five[1], 0x52);
}

TEST(TTCPDeviceServer, ALoweredTimeoutShortensReads) {
    TShortTimeouts shortWait(2000);
    TPeerLink p;
    ASSERT_TRUE(p.Open());
    EXPECT_EQ(p.link.Timeout, 2000);
    uint8_t b[2] = {};
    p.peer.Send({0x41});
    p.peer.Send({0x42}, 400);
    EXPECT_EQ(p.link.Read(b, 2), 2);
    // Lowered by a user that must not wait long: the late byte misses the read.
    p.link.Timeout = 100;
    p.peer.Send({0x43});
    p.peer.Send({0x44}, 800);
    EXPECT_EQ(p.link.Read(b, 2), 0);
    EXPECT_EQ(b[0], 0x43);
    EXPECT_EQ(p.link.Read(b, -2), 0);
    p.link.Timeout = 2000;
    EXPECT_EQ(p.link.Read(b, -2), 1);
    EXPECT_EQ(b[0], 0x44);
}

TEST(TTCPDeviceServer, ALoweredTimeoutBoundsEachPauseOfAReadNotTheWhole) {
    TShortTimeouts shortWait(5000);
    TPeerLink p;
    ASSERT_TRUE(p.Open());
    // Lowered below the whole read's length but above each pause: a byte every 100 ms, ten in
    // about 900 ms, completes the read.
    p.link.Timeout = 600;
    for (int i = 0; i < 10; ++i) p.peer.Send({uint8_t(0x30 + i)}, 100 * i);
    uint8_t b[10] = {};
    EXPECT_EQ(p.link.Read(b, 10), 10);
    EXPECT_EQ(TBytes(b, b + 10), Plain(10, 0x30));
}

TEST(TTCPDeviceServer, RefusesLengthsItCannotServe) {
    TPeerLink p;
    ASSERT_TRUE(p.Open());
    uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_EQ(p.link.Write(b, 0), 0);
    EXPECT_EQ(p.link.Write(b, -1), 0);
    EXPECT_EQ(p.link.Write(b, INT_MIN), 0);
    EXPECT_EQ(p.link.Write(b, INT_MAX / 2 + 1), 0); // its escaped form would not fit an int
    EXPECT_EQ(p.link.Write(nullptr, 4), 0);
    EXPECT_EQ(p.link.Read(b, 0), 0);
    EXPECT_EQ(p.link.Read(b, INT_MIN), 0);
    EXPECT_EQ(p.link.Read(nullptr, 4), 0);
    p.peer.Send({0x61});
    EXPECT_EQ(p.link.Read(b, 1), 1);
    EXPECT_EQ(b[0], 0x61);
    EXPECT_EQ(p.Sent(0), TBytes{});
}

TEST(TTCPDeviceServer, ServerThatClosed) {
    // A send on a connection the peer closed fails instead of raising SIGPIPE, whose default
    // disposition would end this process.
    struct sigaction pipe {};
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &pipe), 0);
    ASSERT_EQ(pipe.sa_handler, SIG_DFL);
    TPeerLink p;
    ASSERT_TRUE(p.Open());
    p.peer.Close();
    TBytes data(4096, 0x5A);
    int result = 1;
    // The first sends may still land in the socket's buffer; the reset ends them.
    for (int i = 0; i < 200 && result != 0; ++i) {
        result = p.link.Write(data.data(), int(data.size()));
        if (result != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(result, 0);
    uint8_t b = 0;
    EXPECT_EQ(p.link.Read(&b, 1), 0);
}

TEST(TTCPDeviceServer, ASubnegotiationIsNeverData) {
    TShortTimeouts shortWait(300);
    // A 300-byte signature of the server before the answer: skipped whole, however it is cut.
    TBytes signature = {0xFF, 0xFA, 0x2C, 0x00};
    for (int i = 0; i < 300; ++i) signature.push_back(uint8_t('0' + i % 10));
    signature.insert(signature.end(), {0xFF, 0xF0});
    const TBytes record = {0x1A, 0x00, 0x2C, 0x01, 0x28, 0x10, 0x27, 0x0D, 0x0F, 0x02, 0x40};
    for (size_t cut : {size_t(0), size_t(7), size_t(257), size_t(303)}) {
        SCOPED_TRACE(cut);
        TPeerLink p;
        ASSERT_TRUE(p.Open());
        p.peer.Send(TBytes(signature.begin(), signature.begin() + long(cut)));
        TBytes rest(signature.begin() + long(cut), signature.end());
        rest.insert(rest.end(), record.begin(), record.end());
        p.peer.Send(rest, 20);
        TBytes got(11);
        EXPECT_EQ(p.link.Read(got.data(), 11), 11);
        EXPECT_EQ(got, record);
        EXPECT_EQ(p.link.PendingData(), 0u);
    }
    // One that never ends swallows what follows: the read fails at its deadline instead of taking
    // the server's bytes for the instrument's.
    TPeerLink p;
    ASSERT_TRUE(p.Open());
    TBytes endless = {0xFF, 0xFA, 0x2C, 0x00};
    endless.insert(endless.end(), 600, 0x41);
    p.peer.Send(endless);
    uint8_t b[4] = {};
    EXPECT_EQ(p.link.Read(b, 4), 0);
    EXPECT_EQ(p.link.Read(b, -4), 0);
    EXPECT_EQ(p.link.PendingData(), 0u);
}

TEST(TTCPDeviceServer, AServerThatNeverReadsFailsTheLinkAtItsDeadline) {
    // The server asks for options without end and reads nothing: the answers soon find no room.
    // Each operation ends at the link's deadline, not when the server lets go (a minute), and
    // once a send ran out the link is failed: what follows fails at once.
    TShortTimeouts shortWait(300);
    // The server lets go after kHoldMs; the link must have given up well before, however slowly a
    // loaded machine runs the operations' deadlines.
    constexpr int kHoldMs = 30000;
    constexpr int kGaveUpMs = 18000;
    {
        TStallingPeer server(0, 0, kHoldMs);
        kalotcpch::TTCP link;
        link.Setup("127.0.0.1", server.Port(), 800);
        const auto start = TSteady::now();
        EXPECT_EQ(link.Open(), 0); // the answer to raising RTS is not required
        TQZVDevInfo info = MarkedRecord();
        EXPECT_EQ(LinkGetDevInfo(&link, &info), 3);
        uint8_t b = 0x50;
        EXPECT_EQ(link.Write(&b, 1), 0);
        EXPECT_EQ(link.Read(&b, 1), 0);
        EXPECT_LT(MsSince(start), kGaveUpMs);
        EXPECT_EQ(server.Stalls(), 1);
    }
    // The same in the middle of a read: the instrument's first bytes came, then the server
    // stalled.
    TScriptedPeer instrument(kRtsOnAnswer);
    TStallingPeer server(instrument.Port(), kRtsOnAnswer.size() + 3, kHoldMs);
    kalotcpch::TTCP link;
    link.Setup("127.0.0.1", server.Port(), 800);
    ASSERT_EQ(link.Open(), 0);
    const auto start = TSteady::now();
    instrument.Send({0x41, 0x42, 0x43});
    uint8_t block[8] = {};
    EXPECT_EQ(link.Read(block, 8), 0);
    EXPECT_EQ(block[0], 0x41);
    EXPECT_EQ(link.Wake(), 0);
    EXPECT_LT(MsSince(start), kGaveUpMs);
    EXPECT_EQ(server.Stalls(), 1);
}

TEST(TTCPDeviceServer, RtsHandshakeWithTheDeviceServer) {
    TRfc2217Server server;
    ASSERT_TRUE(server.Start());
    kalotcpch::TTCP link;
    link.Setup("127.0.0.1", server.Port(), 800);
    ASSERT_EQ(link.Open(), 0);
    EXPECT_EQ(server.Controls(0), (TBytes{0x0B}));
    EXPECT_EQ(server.Rts(0), true);
    EXPECT_EQ(link.PendingControls(), 0u);

    // Input an aborted exchange left waits: thrown away before the pulse.
    ASSERT_NE(link.WriteByte(0x50), 0);
    ASSERT_TRUE(server.WaitForLog(0, 1, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(link.Wake(), 1);
    EXPECT_EQ(link.Error, 0);
    EXPECT_EQ(server.Controls(0), (TBytes{0x0B, 0x0C, 0x0B}));
    EXPECT_EQ(server.Rts(0), true);
    int wakes = 0;
    server.WithInstrument(0, [&](TSimInstrument& s) { wakes = s.Wakes(); });
    EXPECT_EQ(wakes, 1);
    // The instrument's wake byte was taken by the wake-up, nothing else waits.
    EXPECT_EQ(link.PendingData(), 0u);
    uint8_t ready = 0;
    ASSERT_NE(link.WriteByte(0x80), 0);
    ASSERT_TRUE(link.ReadByte(&ready));
    EXPECT_EQ(ready, 0x01);
}

TEST(TTCPDeviceServer, ServerThatDoesNotAnswerPortCommands) {
    TRfc2217Knobs silent;
    silent.AnswerControl = false;
    TRfc2217Server server({}, silent);
    ASSERT_TRUE(server.Start());
    kalotcpch::TTCP link;
    link.Setup("127.0.0.1", server.Port(), 800);
    EXPECT_EQ(link.Open(), 0); // the answer to raising RTS is not required
    EXPECT_EQ(link.Wake(), 0);
    EXPECT_EQ(link.Error, 3);
    EXPECT_EQ(server.Controls(0), (TBytes{0x0B, 0x0C})); // no second step after the first failed

    // The frame reports the failed wake-up as not ready.
    TQZVDevInfo info = MarkedRecord();
    EXPECT_EQ(LinkGetDevInfo(&link, &info), 3);
    EXPECT_EQ(info.Ready, 0xEE);
}

TEST(TTCPDeviceServer, AnswerThatIsNoSetControlAnswer) {
    // A server that answers SET-CONTROL with another port command's code.
    TBytes wrong = {0xFF, 0xFA, 0x2C, 0x65, 0x0C, 0xFF, 0xF0};
    TPeerLink p;
    ASSERT_TRUE(p.Open());
    p.peer.Send(wrong, 50);
    EXPECT_EQ(p.link.Wake(), 0);
    EXPECT_EQ(p.link.Error, 3);
}

TEST(Kalotcpch, IdentifiesTheInstrumentBehindADeviceServer) {
    TScopedTimeZone zone("UTC");
    TLinkDriver driver;
    ASSERT_TRUE(driver.Load(DriverPath("kalotcpch"))) << driver.Library.LastError();
    TRfc2217Knobs noisy;
    noisy.NegotiateAtConnect = true;
    noisy.NotifyInData = true;
    TRfc2217Server server({}, noisy);
    ASSERT_TRUE(server.Start());
    TPort* raw = nullptr;
    EXPECT_EQ(driver.Connect(&raw, "127.0.0.1", server.Port(), 800), 0);
    TOwnedLink link(raw);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetSpeed(), 115200);
    EXPECT_EQ(link->MaxBlock(), 4096);
    TQZVDevInfo info = MarkedRecord();
    EXPECT_EQ(driver.GetDevInfo(link.get(), &info), 0);
    EXPECT_TRUE(IsSimulatorRecord(info));
    EXPECT_EQ(server.Log(0), (TBytes{0x80, 0x08, 0x50}));
    // BINARY and COM-PORT-OPTION agreed to, ECHO and SUPPRESS-GO-AHEAD refused, each once.
    std::vector<std::pair<uint8_t, uint8_t>> negotiation = {
        {0xFD, 0x00}, {0xFB, 0x00}, {0xFB, 0x2C}, {0xFE, 0x01}, {0xFE, 0x03}};
    EXPECT_EQ(server.Negotiation(0), negotiation);

    // A silent server: the wake-up fails, _GetDevInfo reports 3.
    TRfc2217Knobs silent;
    silent.AnswerControl = false;
    TRfc2217Server mute({}, silent);
    ASSERT_TRUE(mute.Start());
    TPort* second = nullptr;
    EXPECT_EQ(driver.Connect(&second, "127.0.0.1", mute.Port(), 800), 0);
    TOwnedLink quiet(second);
    EXPECT_EQ(driver.GetDevInfo(quiet.get(), &info), 3);
    EXPECT_EQ(quiet->Error, 3);
}

TEST(Kalotcpch, RecordWithEscapedBytesSplitAcrossSegments) {
    TScopedTimeZone zone("UTC");
    TSimConfig config;
    config.Identity.Serial = 0xFFFF;
    config.Identity.InfoAddrHi = 0xFF;
    config.Identity.InfoAddrLo = 0xFF;
    TRfc2217Knobs split;
    split.SplitIac = true;
    TRfc2217Server server(config, split);
    ASSERT_TRUE(server.Start());
    kalotcpch::TTCP link;
    link.Setup("127.0.0.1", server.Port(), 800);
    ASSERT_EQ(link.Open(), 0);
    TQZVDevInfo info = MarkedRecord();
    EXPECT_EQ(LinkGetDevInfo(&link, &info), 0);
    EXPECT_EQ(info.Serial, 0xFFFF);
    EXPECT_EQ(info.InfoAddrHi, 0xFF);
    EXPECT_EQ(info.InfoAddrLo, 0xFF);
    EXPECT_EQ(info.Model, 26);
}
