// The plain TCP link of kalotcp in-process against the loopback simulator: name lookup, the read
// and write rules, one deadline per read, and the wake-up after stale input.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <climits>
#include <numeric>
#include <sys/ioctl.h>
#include <thread>
#include <vector>

#include "libs/links/common/LinkTimeouts.h"
#include "libs/links/kalotcp/TcpLink.h"
#include "links/StallingPeer.h"
#include "sim/SimTcpServer.h"

namespace {

// Test commands: 0xE2 answers the ten bytes 0..9, 0xE3 the five bytes 0xA0..0xA4.
void AddTestCommands(TSimInstrument& s, int) {
    s.AddCommand(0xE2, {.Name = "ten", .Handler = [](TSimInstrument&, auto) {
                            std::vector<uint8_t> b(10);
                            std::iota(b.begin(), b.end(), 0);
                            return TSimAnswer(b);
                        }});
    s.AddCommand(0xE3, {.Name = "five", .Handler = [](TSimInstrument&, auto) {
                            return TSimAnswer({0xA0, 0xA1, 0xA2, 0xA3, 0xA4});
                        }});
}

// Shorter time-outs for the cases that wait for them; the defaults come back afterwards.
struct TTcpShortTimeouts {
    explicit TTcpShortTimeouts(int receiveMs) { SetLinkTimeouts(500, receiveMs); }
    ~TTcpShortTimeouts() { SetLinkTimeouts(kLinkConnectTimeoutMs, kLinkReceiveTimeoutMs); }
};

// A simulator and a link connected to it.
struct TConnected {
    TSimTcpServer server;
    TTCP link;
    explicit TConnected(TSimConfig config = {}) : server(config, AddTestCommands) {}
    bool Open() {
        if (!server.Start()) return false;
        link.Setup("127.0.0.1", server.Port(), 800);
        return link.Open() == 0;
    }
};

// Waits (bounded) until at least n bytes wait to be read on the socket.
bool WaitForWaiting(int socket, int n) {
    for (int i = 0; i < 500; ++i) {
        int waiting = 0;
        if (::ioctl(socket, FIONREAD, &waiting) == 0 && waiting >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int32_t Dotted(const char* text) {
    in_addr a{};
    ::inet_pton(AF_INET, text, &a);
    return int32_t(a.s_addr);
}

} // namespace

TEST(TTCP, ConstructionAndSetup) {
    TTCP link;
    EXPECT_EQ(link.Speed, 115200);
    EXPECT_EQ(link.TcpPort, 20000);
    EXPECT_EQ(link.Socket, -1);
    EXPECT_EQ(link.Address, TTcpBase::kUnresolved);
    EXPECT_EQ(link.Timeout, 300);
    EXPECT_EQ(link.MaxBlock(), 4096);

    link.Setup("192.168.0.10", 23, 800);
    EXPECT_EQ(link.TcpPort, 23);
    EXPECT_EQ(link.Address, Dotted("192.168.0.10"));
    EXPECT_EQ(link.GetSpeed(), 115200);
    EXPECT_EQ(link.Name, nullptr); // name and time-out are not kept
    EXPECT_EQ(link.Timeout, 300);
    EXPECT_TRUE(link.NetStarted);
}

TEST(TTCP, NameLookup) {
    struct {
        const char* name;
        int32_t address;
    } cases[] = {
        {"127.0.0.1", Dotted("127.0.0.1")},
        {"localhost", Dotted("127.0.0.1")},
        {"10.1.2.3", Dotted("10.1.2.3")},
        {"::1", TTcpBase::kUnresolved},             // IPv6 only
        {"255.255.255.255", TTcpBase::kUnresolved}, // cannot be told from the failure mark
        {"", TTcpBase::kUnresolved},
        {nullptr, TTcpBase::kUnresolved},
        {"no.such.host.invalid", TTcpBase::kUnresolved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        TTCP link;
        link.Setup(c.name, 20000, 800);
        EXPECT_EQ(link.Address, c.address);
    }
}

TEST(TTCP, ReadAndWriteRules) {
    TTcpShortTimeouts shortWait(2000);
    uint8_t buf[64] = {};

    // A negative count takes what the first chunk brought.
    TConnected ten;
    ASSERT_TRUE(ten.Open());
    ASSERT_EQ(ten.link.WriteByte(0xE2), 1);
    EXPECT_EQ(ten.link.Read(buf, -64), 10);
    EXPECT_EQ(buf[9], 9);
    // Nothing is asked of a zero count, nor of INT_MIN (whose magnitude does not fit).
    EXPECT_EQ(ten.link.Read(buf, 0), 0);
    EXPECT_EQ(ten.link.Read(buf, INT_MIN), 0);
    EXPECT_EQ(ten.link.Read(nullptr, 5), 0);
    EXPECT_EQ(ten.link.Write(buf, 0), 0);

    // Three bytes of five, then the instrument drops the link: the read failed.
    TSimConfig dropped;
    dropped.Faults.AnswerLimit[0xE3] = 3;
    dropped.Faults.CloseAfter = 0xE3;
    TConnected three(dropped);
    ASSERT_TRUE(three.Open());
    ASSERT_EQ(three.link.WriteByte(0xE3), 1);
    EXPECT_EQ(three.link.Read(buf, 5), 0);

    // One byte, a pause, then ten: all eleven in order.
    TSimConfig chunked;
    chunked.Faults.ChunkSizes = {1, 10};
    chunked.Faults.ChunkPauseMs = 100;
    TConnected record(chunked);
    ASSERT_TRUE(record.Open());
    ASSERT_EQ(record.link.WriteByte(0x50), 1);
    ASSERT_NE(record.link.Read(buf, 11), 0);
    auto expected = TSimIdentity().Record();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buf));
}

TEST(TTCP, ReadEndsAtOneDeadlineHoweverTheBytesTrickle) {
    // Eleven bytes a byte every 120 ms take 1.2 s; the read may take 500 ms in all. A wait per
    // byte would have taken them all.
    TTcpShortTimeouts shortWait(500);
    TSimConfig trickle;
    trickle.Faults.ChunkSizes = {1};
    trickle.Faults.ChunkPauseMs = 120;
    TConnected c(trickle);
    ASSERT_TRUE(c.Open());
    uint8_t buf[11];
    ASSERT_EQ(c.link.WriteByte(0x50), 1);
    EXPECT_EQ(c.link.Read(buf, 11), 0);

    // Three bytes and then silence: no more than the deadline either.
    TSimConfig three;
    three.Faults.AnswerLimit[0xE3] = 3;
    TConnected d(three);
    ASSERT_TRUE(d.Open());
    ASSERT_EQ(d.link.WriteByte(0xE3), 1);
    EXPECT_EQ(d.link.Read(buf, 5), 0);
}

TEST(TTCP, ALoweredTimeoutShortensReads) {
    // The ten-byte answer comes as one byte and, 800 ms later, nine.
    TTcpShortTimeouts shortWait(2000);
    TSimConfig late;
    late.Faults.ChunkSizes = {1, 9};
    late.Faults.ChunkPauseMs = 800;
    TConnected c(late);
    ASSERT_TRUE(c.Open());
    // The open gives Timeout the receive time-out that its reads keep.
    EXPECT_EQ(c.link.Timeout, 2000);
    uint8_t buf[10];
    ASSERT_EQ(c.link.WriteByte(0xE2), 1);
    EXPECT_EQ(c.link.Read(buf, 10), 10);

    // A user that must not wait long lowers it: the nine late bytes miss the read, and a
    // first-chunk read of nothing gives up as soon.
    c.link.Timeout = 100;
    ASSERT_EQ(c.link.WriteByte(0xE2), 1);
    EXPECT_EQ(c.link.Read(buf, 10), 0);
    EXPECT_TRUE(WaitForWaiting(c.link.Socket, 9));
    EXPECT_EQ(c.link.Read(buf, -64), 9);
    EXPECT_EQ(c.link.Read(buf, -64), 0);
}

TEST(TTCP, ALoweredTimeoutBoundsEachPauseOfAReadNotTheWhole) {
    // The ten-byte answer trickles a byte every 100 ms: about 900 ms in all.
    TTcpShortTimeouts shortWait(5000);
    TSimConfig trickle;
    trickle.Faults.ChunkSizes = {1};
    trickle.Faults.ChunkPauseMs = 100;
    TConnected c(trickle);
    ASSERT_TRUE(c.Open());
    // Lowered below the whole read's length but above each pause: the bytes that keep coming
    // complete the read.
    c.link.Timeout = 600;
    uint8_t buf[10] = {};
    ASSERT_EQ(c.link.WriteByte(0xE2), 1);
    EXPECT_EQ(c.link.Read(buf, 10), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], i);
}

TEST(TTCP, WriteOfAMebibyteToASlowReaderArrivesWhole) {
    TSimConfig slow;
    slow.Faults.SilentConnections = 1; // takes everything in, answers nothing
    slow.Faults.SlowReadBytes = 16 * 1024;
    slow.Faults.SlowReadPauseMs = 2;
    TConnected c(slow);
    ASSERT_TRUE(c.Open());
    std::vector<uint8_t> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + (i >> 11));
    EXPECT_EQ(c.link.Write(data.data(), int(data.size())), int(data.size()));
    ASSERT_TRUE(c.server.WaitForLog(0, data.size(), 60000));
    EXPECT_TRUE(c.server.Log(0) == data);
}

TEST(TTCP, AWriteToAPeerThatNeverReadsFailsTheLinkAtItsDeadline) {
    // The peer reads nothing (and sends without end): the write ends once nothing moved for the
    // link's time-out, not when the peer lets go (20 s), and the link is failed from then on:
    // reads, writes and the wake-up fail at once, whatever waits on the socket.
    TTcpShortTimeouts shortWait(300);
    TStallingPeer peer(0, 0, 20000);
    TTCP link;
    link.Setup("127.0.0.1", peer.Port(), 800);
    ASSERT_EQ(link.Open(), 0);
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> block(8 << 20, 0x5A);
    EXPECT_EQ(link.Write(block.data(), int(block.size())), 0);
    uint8_t b = 0;
    EXPECT_EQ(link.Read(&b, 1), 0);
    EXPECT_EQ(link.Read(&b, -1), 0);
    EXPECT_EQ(link.WriteByte(0x80), 0);
    EXPECT_EQ(link.Wake(), 0);
    EXPECT_EQ(link.Error, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(TTCP, WakeAfterStaleInputStillSucceeds) {
    TConnected c;
    ASSERT_TRUE(c.Open());
    // Five answer bytes nobody read wait in the socket, as after an aborted download.
    ASSERT_EQ(c.link.WriteByte(0xE3), 1);
    ASSERT_TRUE(WaitForWaiting(c.link.Socket, 5));
    EXPECT_EQ(c.link.Wake(), 1);
    EXPECT_EQ(c.link.Error, 0);
    // What the instrument received is unchanged by the drain.
    std::vector<uint8_t> sent = {0xE3, 0x11, 0x12, 0x13, 0x14, 0x15, 0x11, 0x10, 0x09, 0x08, 0x07, 0x06, 0x10};
    ASSERT_TRUE(c.server.WaitForLog(0, sent.size(), 5000));
    EXPECT_EQ(c.server.Log(0), sent);
}
