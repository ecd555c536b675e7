// The link driver frame behind the four entry points: the order of _Connect, the hand-over of
// the link, that nothing escapes an entry point, and that every shipped driver exports its four
// entry points and nothing else.
#include <gtest/gtest.h>

#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include "host/abi/DevInfo.h"
#include "host/abi/Port.h"
#include "libs/links/common/IdentDevCom.h"
#include "libs/links/common/LinkFrame.h"
#include "links/ElfExports.h"
#include "links/LinkDriver.h"

namespace {

// What a test link saw, in order, and where _Connect was to store it.
std::string g_calls;
TPort** g_out = nullptr;
bool g_storedBeforeSetup = false;
int g_openError = 0;
int g_destroyed = 0;

class TRecordingLink : public TPort {
public:
    ~TRecordingLink() override { ++g_destroyed; }
    void Setup(const char* name, int speed, int timeout) override {
        g_storedBeforeSetup = g_out && *g_out == this;
        g_calls += "Setup(" + std::string(name ? name : "null") + "," + std::to_string(speed) + "," +
                   std::to_string(timeout) + ") ";
        TPort::Setup(name, speed, timeout);
    }
    int Open() override {
        g_calls += "Open ";
        Error = int8_t(g_openError);
        return Error;
    }
};

class TRaisingLink : public TPort {
public:
    int Open() override { throw std::runtime_error("socket layer failed"); }
    int Wake() override { throw 42; }
};

TPort* NewRecording() { return new TRecordingLink; }
TPort* NewRaising() { return new TRaisingLink; }
TPort* NoMemory() { throw std::bad_alloc(); }

void Reset(TPort** out) {
    g_calls.clear();
    g_out = out;
    g_storedBeforeSetup = false;
    g_openError = 0;
    g_destroyed = 0;
}

} // namespace

TEST(LinkFrame, ConnectHandsTheLinkOverBeforeSetupThenOpens) {
    for (int error : {0, 1, 3, -1}) {
        SCOPED_TRACE(error);
        TPort* link = nullptr;
        Reset(&link);
        g_openError = error;
        EXPECT_EQ(LinkConnect(NewRecording, &link, "host", 23, 800), error);
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(g_storedBeforeSetup);
        EXPECT_EQ(g_calls, "Setup(host,23,800) Open ");
        delete link;
        EXPECT_EQ(g_destroyed, 1);
    }
}

TEST(LinkFrame, ConnectNeverLetsAFailureOut) {
    // No place to store the link: nothing is made.
    Reset(nullptr);
    EXPECT_EQ(LinkConnect(NewRecording, nullptr, "host", 23, 800), 1);
    EXPECT_EQ(g_calls, "");

    // The link cannot be made: 1 and no link.
    TPort* link = reinterpret_cast<TPort*>(0x1);
    EXPECT_EQ(LinkConnect(NoMemory, &link, "host", 23, 800), 1);
    EXPECT_EQ(link, nullptr);

    // Opening raises: 1, and the link is still handed over, marked unusable.
    link = nullptr;
    EXPECT_EQ(LinkConnect(NewRaising, &link, "host", 23, 800), 1);
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->IsUsable());
    TQZVDevInfo info = MarkedRecord();
    EXPECT_EQ(LinkGetDevInfo(link, &info), irNotReady); // its Wake raises
    EXPECT_EQ(info.Ready, 0xEE);
    delete link;
}

TEST(LinkFrame, GetDevInfoWithNullArgumentsAndTheOtherEntryPoints) {
    TQZVDevInfo info = MarkedRecord();
    TRecordingLink link;
    Reset(nullptr);
    EXPECT_EQ(LinkGetDevInfo(nullptr, &info), irNullArgument);
    EXPECT_EQ(LinkGetDevInfo(&link, nullptr), irNullArgument);
    EXPECT_EQ(g_calls, "");
    EXPECT_EQ(LinkServiceFunction(1, nullptr, nullptr), 0);
    int value = 5;
    EXPECT_EQ(LinkServiceFunction(-3, &value, &info), 0);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(LinkDllInit(nullptr), nullptr);
    auto* log = reinterpret_cast<TLogFile*>(&value);
    EXPECT_EQ(LinkDllInit(log), log);
}

TEST(LinkFrame, EveryDriverExportsExactlyTheFourEntryPoints) {
    std::set<std::string> expected = {"_DllInit", "_Connect", "_GetDevInfo", "_ServiceFunction"};
    for (const char* driver : {"kalocom", "kalotcp", "kalotcpch", "kalousb"})
        EXPECT_EQ(ExportedSymbols(DriverPath(driver)), expected) << driver;
}
