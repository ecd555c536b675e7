// kalotcp.so loaded by name as the program loads it, against the loopback simulator: its
// entry points, the identification over TCP and the bytes on the wire.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "links/ElfExports.h"
#include "links/LinkDriver.h"
#include "sim/SimTcpServer.h"

namespace {
const std::vector<uint8_t> kHandshake = {0x11, 0x12, 0x13, 0x14, 0x15, 0x11, 0x10, 0x09, 0x08, 0x07, 0x06, 0x10};
} // namespace

TEST(Kalotcp, ExportsExactlyTheFourEntryPoints) {
    std::set<std::string> expected = {"_DllInit", "_Connect", "_GetDevInfo", "_ServiceFunction"};
    EXPECT_EQ(ExportedSymbols(KalotcpPath()), expected) << KalotcpPath();
}

TEST(Kalotcp, ConnectsAndIdentifiesTheInstrument) {
    TScopedTimeZone zone("UTC");
    TSimTcpServer server;
    ASSERT_TRUE(server.Start());
    TLinkDriver driver;
    ASSERT_TRUE(driver.Load(KalotcpPath())) << driver.Library.LastError();
    int logStandIn = 0;
    auto* log = reinterpret_cast<TLogFile*>(&logStandIn);
    EXPECT_EQ(driver.DllInit(log), log);

    TPort* raw = nullptr;
    EXPECT_EQ(driver.Connect(&raw, "127.0.0.1", server.Port(), 800), 0);
    TOwnedLink link(raw);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsUsable());
    EXPECT_EQ(link->GetSpeed(), 115200);
    EXPECT_EQ(link->MaxBlock(), 4096);

    TQZVDevInfo info = MarkedRecord();
    EXPECT_EQ(driver.GetDevInfo(link.get(), &info), 0);
    EXPECT_EQ(info.Ready, 0x01);
    EXPECT_EQ(info.Version, 0x01);
    EXPECT_EQ(info.Model, 26);
    EXPECT_EQ(info.Serial, 300);
    EXPECT_DOUBLE_EQ(info.TimeBase, 40 + 10000 * 0.00002);
    EXPECT_EQ(info.Date, 663894000);
    EXPECT_EQ(info.InfoAddrHi, 2);
    EXPECT_EQ(info.InfoAddrLo, 0x40);
    EXPECT_STREQ(info.MeasFile, "meas.ini");

    std::vector<uint8_t> wire = kHandshake;
    wire.insert(wire.end(), {0x80, 0x08, 0x50});
    EXPECT_EQ(server.Log(0), wire);

    // 16-bit arguments go high byte first.
    EXPECT_NE(link->WriteWordBE(0x1234), 0);
    wire.insert(wire.end(), {0x12, 0x34});
    ASSERT_TRUE(server.WaitForLog(0, wire.size(), 5000));
    EXPECT_EQ(server.Log(0), wire);

    EXPECT_EQ(driver.Service(1, nullptr, nullptr), 0);
    // Deleting the link closes the connection.
    link.reset();
    EXPECT_TRUE(server.WaitForEnd(0, 5000));
    EXPECT_EQ(server.Connections(), 1);
}

TEST(Kalotcp, NullArgumentsSendNothing) {
    TSimTcpServer server;
    ASSERT_TRUE(server.Start());
    TLinkDriver driver;
    ASSERT_TRUE(driver.Load(KalotcpPath())) << driver.Library.LastError();
    EXPECT_EQ(driver.Connect(nullptr, "127.0.0.1", server.Port(), 800), 1);
    TPort* raw = nullptr;
    ASSERT_EQ(driver.Connect(&raw, "127.0.0.1", server.Port(), 800), 0);
    TOwnedLink link(raw);
    TQZVDevInfo info = MarkedRecord();
    EXPECT_EQ(driver.GetDevInfo(nullptr, &info), 1);
    EXPECT_EQ(driver.GetDevInfo(link.get(), nullptr), 1);
    EXPECT_EQ(info.Ready, 0xEE);
    // The first byte the instrument sees is the one sent now.
    ASSERT_NE(link->WriteByte(0x08), 0);
    ASSERT_TRUE(server.WaitForLog(0, 1, 5000));
    EXPECT_EQ(server.Log(0), std::vector<uint8_t>{0x08});
    EXPECT_EQ(server.Connections(), 1); // the connect with no place for the link made none
}
