// The connection procedure on its own thread, against the simulator link driver and the
// measurement library stand-ins: its attempts, retries, pauses and finish codes, and how it ends
// when it is asked to while it waits on the link.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "host/abi/DevInfo.h"
#include "host/abi/Port.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/OTDR.h"
#include "host/device/WorkerWait.h"
#include "host/device/otdr_DevConnThread.h"
#include "model/Ini.h"
#include "sim/SimInstrument.h"
#include "tests/device/DeviceFixture.h"
#include "tests/host/LogCapture.h"

namespace {

// Runs the procedure on its thread and waits for it to end.
void RunConnection(TOTDR& device) {
    device.StartConnection();
    ASSERT_NE(device.ConnectionThread, nullptr);
    device.ConnectionThread->WaitFor();
    EXPECT_TRUE(device.ConnectionThread->Finished());
}

// A wait that first lets the held link go on, then polls.
class TReleasingWait : public TWorkerWait {
public:
    explicit TReleasingWait(TSimDriver& driver) : driver(driver) {}
    void Until(const std::function<bool()>& done) override {
        ++Calls;
        driver.Release();
        while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int Calls = 0;

private:
    TSimDriver& driver;
};

} // namespace

TEST(ConnectionProcedure, AttemptsRetriesAndFinishCodes) {
    // "Model.ini" starts at model 500 and takes the instrument's model only when the connection
    // succeeds.
    struct Case {
        const char* name;
        const char* portType; // key of [port]
        const char* korvane;  // the measurement library of model 26
        int silentLinks;      // the instrument answers from this link on
        int refusedLinks;     // links that do not open
        int state, code;
        int loads, linksMade, linksDestroyed, delays;
        std::string status;
        uint16_t reported = 26; // the model the instrument reports
    } cases[] = {
        {"port_type names no driver", "missing", "fake_korvane.so", 0, 0, csFailed, cfNoDriver, 0, 0, 0, 0,
         "Can't load file.\nSome features are disabled."},
        // The cause follows: the link and the answer that did not come.
        {"instrument never answers", "sim", "fake_korvane.so", 100, 0, csFailed, cfNoIdentity, 8, 8, 7, 7,
         "Can't initialize hardware.\nsim_link_driver.so on sim: the instrument did not wake or did not answer the "
         "identification (0x80): it took no command or sent nothing back in time (error 3)."},
        {"answers on the third attempt", "sim", "fake_korvane.so", 2, 0, csConnected, cfConnected, 3, 3, 2, 2,
         "SIM-OTDR #300 (SM/1310-1550) has been initialized successfully!"},
        {"library without _ServiceFunction", "sim", "fake_korvane_noservice.so", 0, 0, csFailed, cfNoNameOrSerial, 1, 1,
         0, 0, "Error!"},
        {"library that fails the device", "sim", "fake_korvane_initdevice5.so", 0, 0, csFailed, cfInitFailed, 8, 8, 7,
         7,
         "Can't initialize hardware.\nError code: 5.\nThe instrument reports a model that the measurement library "
         "does not drive."},
        // The cause follows: the driver, the port and the driver's code.
        {"open refused every time", "sim", "fake_korvane.so", 0, 100, csFailed, cfNoPort, 8, 8, 7, 7,
         "Can't initialize this communication port.\nMay be in use by other application.\nsim_link_driver.so on sim: "
         "the link did not open (error 1)."},
        {"driver without _Connect", "noconnect", "fake_korvane.so", 0, 0, csFailed, cfNoPort, 8, 0, 0, 0,
         "Can't initialize this communication port.\nMay be in use by other application.\n"
         "sim_link_driver_noconnect.so: the driver has no _Connect."},
        {"a model Model.ini does not know", "sim", "fake_korvane.so", 0, 0, csFailed, cfInitFailed, 8, 8, 7, 7,
         "Can't initialize hardware.\nNo measurement library for model 24097 in <dir>Model.ini (section [24097], "
         "key FDLL).",
         24097},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDeviceFolder folder("procedure", c.korvane);
        folder.WriteVantrelIni(c.portType);
        TFakeKorvane korvane(c.korvane);
        TSimDriver driver(std::string(c.portType) == "noconnect" ? "sim_link_driver_noconnect.so"
                                                                 : "sim_link_driver.so");
        driver.SetSilentLinks(c.silentLinks);
        driver.SetRefusedLinks(c.refusedLinks);
        driver.Instrument()->Identity.Model = c.reported;
        TLogCapture log("procedure-log");
        auto device = folder.Make();
        RunConnection(*device);
        EXPECT_EQ(device->ConnectionState, c.state);
        std::string status = c.status;
        if (size_t at = status.find("<dir>"); at != std::string::npos) status.replace(at, 5, folder.dir);
        EXPECT_EQ(std::string(device->StatusText.c_str()), status);
        EXPECT_EQ(driver.Loads(), c.loads);
        EXPECT_EQ(driver.LinksMade(), c.linksMade);
        EXPECT_EQ(driver.LinksDestroyed(), c.linksDestroyed);
        EXPECT_EQ(driver.Delays(), c.delays);
        // The last link is left to the caller.
        EXPECT_EQ(device->Link != nullptr, c.linksMade > 0);
        if (c.code == cfNoDriver) {
            EXPECT_NE(log.Text().find("error loading module: " + ExecutableDir() + " (no library is named)\n"),
                      std::string::npos);
        }
        // The file and the device name the instrument's model only after a success.
        TIni model((folder.dir + "Model.ini").c_str());
        ASSERT_EQ(model.Load(), 0);
        EXPECT_STREQ(model.ReadString("ACTUAL", "MODEL", ""), c.state == csConnected ? "26" : "500");
        EXPECT_EQ(device->Model, c.state == csConnected ? 26 : 500);
        if (c.state == csConnected) {
            ASSERT_NE(device->DeviceName, nullptr);
            EXPECT_STREQ(device->DeviceName->c_str(), "SIM-OTDR");
            EXPECT_STREQ(device->DeviceSerial->c_str(), "300");
            EXPECT_STREQ(device->Unit->ID.c_str(), "SM/1310-1550");
            EXPECT_EQ(device->Error, 0);
        }
        device.reset();
        EXPECT_EQ(driver.LinksDestroyed(), c.linksMade);
        EXPECT_EQ(driver.DeletedWhileBusy(), 0);
    }
}

TEST(ConnectionProcedure, TheIdentificationAndTheLibrarysExchangeReachTheInstrument) {
    TDeviceFolder folder("procedure-wire");
    TFakeKorvane korvane;
    TSimDriver driver;
    auto device = folder.Make();
    RunConnection(*device);
    ASSERT_EQ(device->ConnectionState, csConnected);
    // Wake-up (signals on this link), 0x80, 0x08 and 0x50, then the library's own 0x80 and 0x08.
    EXPECT_EQ(driver.Instrument()->Log(), (std::vector<uint8_t>{0x80, 0x08, 0x50, 0x80, 0x08}));
    EXPECT_EQ(driver.Instrument()->Wakes(), 1);
    EXPECT_EQ(device->DevInfo->Model, 26);
    EXPECT_EQ(device->DevInfo->Serial, 300);
}

// A procedure started on its thread and held by the driver at its first link; the device's wait
// lets the link go on.
class HeldConnection : public ::testing::Test {
protected:
    void SetUp() override {
        driver.Hold(1);
        device = folder.Make();
        device->Waiter = &wait;
        device->StartConnection();
        ASSERT_EQ(driver.WaitHeld(10000), 1);
    }

    TDeviceFolder folder{std::string("procedure-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    TFakeKorvane korvane;
    TSimDriver driver;
    std::unique_ptr<TOTDR> device;
    TReleasingWait wait{driver};
};

TEST_F(HeldConnection, AskedToEndWhileWaitingOnTheLinkItEndsWithoutFinishing) {
    EXPECT_EQ(device->ConnectionState, csConnecting);
    EXPECT_FALSE(device->ConnectionThread->Finished());

    device->StopConnection();
    EXPECT_EQ(wait.Calls, 1);
    EXPECT_EQ(device->ConnectionThread, nullptr);
    // The identification came through, but nothing after it ran and nothing was published.
    EXPECT_EQ(device->ConnectionState, csConnecting);
    EXPECT_STREQ(device->StatusText.c_str(), "");
    EXPECT_EQ(korvane.InitDeviceCalls(), 0);
    EXPECT_EQ(driver.Loads(), 1);
    // The link is freed by the caller once the thread has ended.
    ASSERT_NE(device->Link, nullptr);
    EXPECT_EQ(driver.LinksDestroyed(), 0);
    device->FreeLink();
    EXPECT_EQ(driver.LinksDestroyed(), 1);
    EXPECT_EQ(driver.DeletedWhileBusy(), 0);
}

TEST_F(HeldConnection, DeletingTheDeviceStopsItsProcedureFirst) {
    device.reset();
    EXPECT_EQ(wait.Calls, 1);
    EXPECT_EQ(driver.LinksDestroyed(), 1);
    EXPECT_EQ(driver.DeletedWhileBusy(), 0);
    EXPECT_EQ(korvane.InitDeviceCalls(), 0);
}

TEST(ConnectionProcedure, AProcedureAskedToEndBeforeItStartsDoesNothing) {
    TDeviceFolder folder("procedure-early");
    TSimDriver driver;
    auto device = folder.Make();
    TDeviceConnectionThread procedure(device.get());
    procedure.Terminate();
    procedure.Execute();
    EXPECT_EQ(driver.Loads(), 0);
    EXPECT_EQ(device->ConnectionState, csConnecting);
    // Finish publishes nothing once the procedure was asked to end.
    procedure.Finish(csConnected, cfConnected);
    EXPECT_EQ(device->ConnectionState, csConnecting);
    EXPECT_STREQ(device->StatusText.c_str(), "");
}
