// kalotcp.so against a misbehaving instrument and unreachable peers. The driver is the test
// build with the time-out hook, so the cases that wait for a time-out end quickly; CTest's
// time-out guards against a hang, nothing here is timed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "links/LinkDriver.h"
#include "sim/SimTcpServer.h"

namespace {

using TTimeoutsProc = void (*)(int connectMs, int receiveMs);

// The test build of the driver with short time-outs.
struct TSeamDriver : TLinkDriver {
    bool Ready() {
        if (!Load(KalotcpSeamPath())) return false;
        auto timeouts = reinterpret_cast<TTimeoutsProc>(Library.Symbol("LinkTestTimeouts"));
        if (!timeouts) return false;
        timeouts(300, 400);
        return true;
    }
};

// A loopback port that nothing listens on.
uint16_t ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A listener whose accept queue is full and never served: further connection requests get no
// answer at all.
struct TFullListener {
    int fd = -1;
    std::vector<int> queued;
    uint16_t port = 0;
    TFullListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 0);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        for (int i = 0; i < 4; ++i) {
            int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            queued.push_back(c);
        }
    }
    ~TFullListener() {
        for (int c : queued) ::close(c);
        ::close(fd);
    }
};

// A link through the driver to the simulator, which is started here; null when that failed.
TOwnedLink ConnectToSimulator(TLinkDriver& driver, TSimTcpServer& server) {
    TPort* raw = nullptr;
    if (!server.Start() || driver.Connect(&raw, "127.0.0.1", server.Port(), 800) != 0) {
        delete raw;
        return nullptr;
    }
    return TOwnedLink(raw);
}

} // namespace

TEST(KalotcpFaults, ConnectionsThatFail) {
    TSimTcpServer server;
    ASSERT_TRUE(server.Start());
    TSeamDriver driver;
    ASSERT_TRUE(driver.Ready()) << driver.Library.LastError();
    TFullListener full;
    struct {
        const char* what;
        std::string name;
        int port;
    } cases[] = {
        {"a closed port", "127.0.0.1", ClosedPort()},
        {"a name that does not resolve", "no.such.host.invalid", server.Port()},
        {"an IPv6-only name", "::1", server.Port()},
        {"port 0", "127.0.0.1", 0},
        {"port 70000", "127.0.0.1", 70000},
        {"the server's port plus 65536", "127.0.0.1", server.Port() + 65536},
        {"a negative port", "127.0.0.1", -1},
        {"a listener that drops connection requests", "127.0.0.1", full.port},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPort* raw = nullptr;
        EXPECT_EQ(driver.Connect(&raw, c.name.c_str(), c.port, 800), 1);
        // The link is handed over also when opening failed; the program deletes it.
        TOwnedLink link(raw);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->Error, 1);
        EXPECT_FALSE(link->IsUsable());
    }
    // No port outside 1..65535 was taken modulo 65536 to reach the server.
    EXPECT_EQ(server.Connections(), 0);
}

TEST(KalotcpFaults, InstrumentsThatMisbehave) {
    TSeamDriver driver;
    ASSERT_TRUE(driver.Ready()) << driver.Library.LastError();
    struct {
        const char* what;
        std::function<void(TSimFaults&)> fault;
        int result;
        int error;
        bool readyFilled, versionFilled;
    } cases[] = {
        {"wake-up answered 0x15", [](TSimFaults& f) { f.WakeReply = 0x15; }, 3, 3, false, false},
        {"wake-up not answered", [](TSimFaults& f) { f.SilentWakes = 1; }, 3, 3, false, false},
        {"a silent connection", [](TSimFaults& f) { f.SilentConnections = 1; }, 3, 3, false, false},
        {"no answer to 0x80", [](TSimFaults& f) { f.AnswerLimit[0x80] = 0; }, 3, 0, false, false},
        {"no answer to 0x08", [](TSimFaults& f) { f.AnswerLimit[0x08] = 0; }, 4, 0, true, false},
        {"ten bytes of the record, then silence", [](TSimFaults& f) { f.AnswerLimit[0x50] = 10; }, 7, 0, true, true},
        {"the record in two pieces",
         [](TSimFaults& f) {
             f.ChunkSizes = {4, 7};
             f.ChunkPauseMs = 50;
         },
         0, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSimConfig config;
        c.fault(config.Faults);
        TSimTcpServer server(config);
        TOwnedLink link = ConnectToSimulator(driver, server);
        ASSERT_NE(link, nullptr);
        TQZVDevInfo info = MarkedRecord();
        const TQZVDevInfo before = info;
        EXPECT_EQ(driver.GetDevInfo(link.get(), &info), c.result);
        EXPECT_EQ(link->Error, c.error);
        EXPECT_EQ(info.Ready, c.readyFilled ? 0x01 : 0xEE);
        EXPECT_EQ(info.Version, c.versionFilled ? 0x01 : 0xEE);
        EXPECT_EQ(SameIdentification(info, before), c.result != 0);
    }
}

TEST(KalotcpFaults, InstrumentThatDropsTheConnection) {
    // A send on a connection the peer closed must fail, not raise SIGPIPE: the disposition stays
    // the default, which would end this process.
    struct sigaction pipe {};
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &pipe), 0);
    ASSERT_EQ(pipe.sa_handler, SIG_DFL);

    TSeamDriver driver;
    ASSERT_TRUE(driver.Ready()) << driver.Library.LastError();
    TSimConfig config;
    config.Faults.CloseAfter = 0x08;
    TSimTcpServer server(config);
    TOwnedLink link = ConnectToSimulator(driver, server);
    ASSERT_NE(link, nullptr);
    TQZVDevInfo info = MarkedRecord();
    EXPECT_EQ(driver.GetDevInfo(link.get(), &info), 7);
    EXPECT_EQ(info.Version, 0x01);
    ASSERT_TRUE(server.WaitForEnd(0, 5000));
    uint8_t block[256] = {};
    EXPECT_EQ(link->Write(block, sizeof block), 0);
    EXPECT_EQ(link->WriteByte(0x08), 0);
    uint8_t b = 0;
    EXPECT_FALSE(link->ReadByte(&b));
}
