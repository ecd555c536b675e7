// The simulator behind a loopback TCP port, seen from a plain socket: the wake-up handshake of
// the plain TCP front end, chunked and dropped answers, silent connections, the front-end and
// instrument hooks, and stopping with connections open.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "sim/SimPlainFrontEnd.h"
#include "sim/SimTcpServer.h"

namespace {

using TBytes = std::vector<uint8_t>;
const TBytes kFirstStep = {0x11, 0x12, 0x13, 0x14, 0x15, 0x11};
const TBytes kSecondStep = {0x10, 0x09, 0x08, 0x07, 0x06, 0x10};

// A blocking client socket with bounded waits.
struct TClient {
    int fd = -1;
    explicit TClient(uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~TClient() {
        if (fd >= 0) ::close(fd);
    }
    bool Send(const TBytes& b) { return ::send(fd, b.data(), b.size(), MSG_NOSIGNAL) == ssize_t(b.size()); }
    // Up to n bytes, waiting at most timeoutMs for each; stops early at the end of the stream.
    TBytes Receive(size_t n, int timeoutMs = 3000) {
        TBytes got;
        while (got.size() < n) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            uint8_t buf[256];
            ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - got.size()), 0);
            if (r <= 0) break;
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }
    // True when the server closed the connection (within timeoutMs).
    bool Ended(int timeoutMs = 3000) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        uint8_t b;
        return ::recv(fd, &b, 1, 0) == 0;
    }
};

TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// 0xE0 takes six argument bytes and answers their count.
void AddSixBytes(TSimInstrument& s, int) {
    s.AddCommand(
        0xE0, {.Name = "six",
               .ArgLength = TSimCommand::Fixed(6),
               .Handler = [](TSimInstrument&, std::span<const uint8_t> a) { return TSimAnswer({uint8_t(a.size())}); }});
}

} // namespace

TEST(TSimTcpServer, WakeUpHandshakeAtACommandBoundary) {
    TSimTcpServer server({}, AddSixBytes);
    ASSERT_TRUE(server.Start());
    TClient c(server.Port());
    ASSERT_GE(c.fd, 0);
    ASSERT_TRUE(c.Send(kFirstStep));
    EXPECT_EQ(c.Receive(1), TBytes{0x06});
    ASSERT_TRUE(c.Send(kSecondStep));
    EXPECT_EQ(c.Receive(1), TBytes{0x06});
    // Inside a command the same bytes are arguments; the handshake is not seen.
    ASSERT_TRUE(c.Send(Join({{0xE0}, kFirstStep})));
    EXPECT_EQ(c.Receive(1), TBytes{6});
    // A sequence that breaks off is data: 0x11 and 0x12 are no commands, 0x80 is answered.
    ASSERT_TRUE(c.Send({0x11, 0x12, 0x80}));
    EXPECT_EQ(c.Receive(1), TBytes{0x01});
    // A handshake sent byte by byte is still one.
    for (uint8_t b : kFirstStep) ASSERT_TRUE(c.Send({b}));
    EXPECT_EQ(c.Receive(1), TBytes{0x06});
    ASSERT_TRUE(c.Send(kSecondStep));
    EXPECT_EQ(c.Receive(1), TBytes{0x06});

    TBytes log = Join({kFirstStep, kSecondStep, {0xE0}, kFirstStep, {0x11, 0x12, 0x80}, kFirstStep, kSecondStep});
    ASSERT_TRUE(server.WaitForLog(0, log.size(), 3000));
    EXPECT_EQ(server.Log(0), log);
    server.WithInstrument(0, [](TSimInstrument& s) {
        EXPECT_EQ(s.Wakes(), 2);
        EXPECT_EQ(s.Unknown(), (TBytes{0x11, 0x12}));
    });
}

TEST(TSimTcpServer, HeldBytesGoOnWhenNothingMoreComes) {
    // 0x11 with no arguments answers 0xAA: alone it may begin a handshake, so it waits a moment.
    TSimTcpServer server({}, [](TSimInstrument& s, int) {
        s.AddCommand(0x11, {.Name = "lone", .Handler = [](TSimInstrument&, auto) { return TSimAnswer({0xAA}); }});
    });
    ASSERT_TRUE(server.Start());
    TClient c(server.Port());
    ASSERT_TRUE(c.Send({0x11}));
    EXPECT_EQ(c.Receive(1, 5000), TBytes{0xAA});
}

TEST(TSimTcpServer, ChunkedAndDroppedAnswers) {
    TSimConfig config;
    config.Faults.ChunkSizes = {1, 10};
    config.Faults.ChunkPauseMs = 50;
    config.Faults.CloseAfter = 0x50;
    TSimTcpServer server(config);
    ASSERT_TRUE(server.Start());
    TClient c(server.Port());
    ASSERT_TRUE(c.Send({0x50, 0x08}));
    EXPECT_EQ(c.Receive(11), (TBytes{0x1A, 0x00, 0x2C, 0x01, 0x28, 0x10, 0x27, 0x0D, 0x0F, 0x02, 0x40}));
    EXPECT_TRUE(c.Ended());
    EXPECT_TRUE(server.WaitForEnd(0, 3000));
    EXPECT_FALSE(server.IsOpen(0));
    EXPECT_EQ(server.Log(0), TBytes{0x50}); // nothing after the drop was taken in
}

TEST(TSimTcpServer, SilentConnectionsThenAnswers) {
    TSimConfig config;
    config.Faults.SilentConnections = 1;
    std::vector<int> setUp;
    TSimTcpServer server(config, [&setUp](TSimInstrument&, int connection) { setUp.push_back(connection); });
    ASSERT_TRUE(server.Start());
    {
        TClient first(server.Port());
        ASSERT_TRUE(first.Send(Join({kFirstStep, {0x80}})));
        EXPECT_TRUE(first.Receive(1, 300).empty());
        ASSERT_TRUE(server.WaitForLog(0, 7, 3000));
    }
    TClient second(server.Port());
    ASSERT_TRUE(second.Send({0x80}));
    EXPECT_EQ(second.Receive(1), TBytes{0x01});
    EXPECT_TRUE(server.WaitForEnd(0, 3000));
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(setUp, (std::vector<int>{0, 1})); // read after the server thread wrote it, under its lock
}

namespace {
std::atomic<int> g_frontEnds{0};
// A front end that counts itself and passes everything to the instrument unchanged.
class TPassThrough : public TSimFrontEnd {
public:
    TPassThrough() { ++g_frontEnds; }
    TSimOutput Receive(TSimInstrument& instrument, std::span<const uint8_t> bytes) override {
        return instrument.Receive(bytes);
    }
};
} // namespace

TEST(TSimTcpServer, FrontEndComesFromTheFactory) {
    g_frontEnds = 0;
    TSimTcpServer server({}, {}, [] { return std::make_unique<TPassThrough>(); });
    ASSERT_TRUE(server.Start());
    TClient a(server.Port()), b(server.Port());
    // Without the plain front end the handshake is only data: 0x11 and 0x10 are no commands.
    ASSERT_TRUE(a.Send(Join({kFirstStep, {0x08}})));
    EXPECT_EQ(a.Receive(1), TBytes{0x01});
    ASSERT_TRUE(b.Send({0x08}));
    EXPECT_EQ(b.Receive(1), TBytes{0x01});
    EXPECT_EQ(g_frontEnds, 2);
    server.WithInstrument(0, [](TSimInstrument& s) { EXPECT_EQ(s.Wakes(), 0); });
}

TEST(TSimTcpServer, StopsWithConnectionsOpen) {
    auto server = std::make_unique<TSimTcpServer>();
    ASSERT_TRUE(server->Start());
    uint16_t port = server->Port();
    TClient a(port), b(port);
    ASSERT_TRUE(server->WaitForConnections(2, 3000));
    // A second server cannot have the same port.
    TSimTcpServer other;
    EXPECT_FALSE(other.Start(port));
    server->Stop();
    EXPECT_TRUE(a.Ended());
    EXPECT_TRUE(b.Ended());
    EXPECT_FALSE(server->IsOpen(0));
    server->Stop(); // again: nothing left to do
    server.reset();
}
