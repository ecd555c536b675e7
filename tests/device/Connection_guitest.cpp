// The connection dialog over the procedure running on its thread (offscreen): the animation runs
// while the procedure waits on the link, Cancel ends the procedure without a result, a success
// shows itself; and the main window's connect operation, refused during a measurement and, end
// to end, through kalotcp.so to the loopback simulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <thread>

#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/sd_Main.h"
#include "host/abi/DevInfo.h"
#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/OTDR.h"
#include "host/device/otdr_DevConnThread.h"
#include "host/forms/QtWorkerWait.h"
#include "host/forms/sd_Conn.h"
#include "model/Ini.h"
#include "sim/SimTcpServer.h"
#include "support/BoxRecorder.h"
#include "support/FrameControls.h"
#include "tests/device/DeviceFixture.h"
#include "tests/device/NoisyInstrument.h"
#include "tests/device/StalledLink.h"
#include "tests/links/StallingPeer.h"

namespace {

// Runs the event loop until done() holds or ms have passed; whether it held.
bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool Shows(QLabel* picture) { return picture->isVisibleTo(picture->parentWidget()); }

// Which animation picture is shown (1..3), 0 for none.
int AnimationPicture(const TfrmConnection& d) {
    if (Shows(d.Image1)) return 1;
    if (Shows(d.Image2)) return 2;
    if (Shows(d.Image3)) return 3;
    return 0;
}

} // namespace

TEST(ConnectionDialog, AnimatesWhileTheProcedureWaitsAndCancelEndsIt) {
    TDeviceFolder folder("dialog-cancel");
    TFakeKorvane korvane;
    TSimDriver driver;
    driver.Hold(1);
    TQtWorkerWait wait;
    auto device = folder.Make();
    device->Waiter = &wait;
    device->StartConnection();
    ASSERT_EQ(driver.WaitHeld(10000), 1);

    int connectedCalls = 0;
    TDeviceWindowLink link;
    link.DeviceConnected = [&connectedCalls] { ++connectedCalls; };
    TfrmConnection dialog(nullptr, device.get(), link);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Connect");
    EXPECT_EQ(dialog.lblStatus->text().toStdString(), "Establishing a connection...");
    EXPECT_EQ(dialog.btnCancel->text().toStdString(), "&Cancel");
    EXPECT_TRUE(dialog.Timer1->isActive());
    EXPECT_EQ(dialog.Timer1->interval(), 500);
    EXPECT_EQ(dialog.ResultCode, mrCancel);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(AnimationPicture(dialog), 1);
    dialog.show();

    // The GUI keeps running while the procedure waits: the timer moves the animation on.
    std::vector<int> seen{1};
    ASSERT_TRUE(PumpUntil([&] {
        const int now = AnimationPicture(dialog);
        if (now != seen.back()) seen.push_back(now);
        return seen.size() >= 4;
    }));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1}));
    EXPECT_FALSE(Shows(dialog.imgOK));
    EXPECT_FALSE(Shows(dialog.imgError));

    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), mrCancel);
    EXPECT_EQ(dialog.Device, nullptr);
    EXPECT_FALSE(dialog.Timer1->isActive());
    ASSERT_NE(device->ConnectionThread, nullptr);
    EXPECT_TRUE(device->ConnectionThread->Terminated());

    // The main window's part: the procedure stopped (the GUI waiting in its event loop, where the
    // link is let go), then the link freed.
    QTimer::singleShot(50, [&driver] { driver.Release(); });
    device->StopConnection();
    EXPECT_EQ(device->ConnectionThread, nullptr);
    EXPECT_EQ(device->ConnectionState, csConnecting); // no result was published
    EXPECT_EQ(korvane.InitDeviceCalls(), 0);
    EXPECT_EQ(driver.LinksDestroyed(), 0);
    device->FreeLink();
    EXPECT_EQ(driver.LinksDestroyed(), 1);
    EXPECT_EQ(driver.DeletedWhileBusy(), 0);
    EXPECT_EQ(connectedCalls, 0);
}

TEST(WorkerWait, AWaitAfterTheProgramWasToldToEndWaitsWithoutSpinning) {
    // Told to end, the program's event loops return at once: the wait for a worker still running
    // then sleeps between its looks instead of spinning (and making a timer a turn).
    std::atomic<bool> finished{false};
    std::thread worker([&finished] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        finished = true;
    });
    long looks = 0;
    QTimer::singleShot(0, [&] {
        QCoreApplication::exit(0);
        TQtWorkerWait().Until([&] {
            ++looks;
            return finished.load();
        });
    });
    QApplication::exec();
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_LT(looks, 1000);
}

TEST(ConnectionDialog, ShowsTheOutcomeOnItsFirstTick) {
    struct Case {
        const char* name;
        const char* korvane;
        int result;
        const char* status;
    } cases[] = {
        {"connected", "fake_korvane.so", mrOk, "SIM-OTDR #300 (SM/1310-1550) has been initialized successfully!"},
        {"no name or serial", "fake_korvane_noservice.so", mrCancel, "Error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDeviceFolder folder("dialog-outcome", c.korvane);
        TFakeKorvane korvane(c.korvane);
        TSimDriver driver;
        auto device = folder.Make();
        device->StartConnection();
        device->ConnectionThread->WaitFor();

        int connectedCalls = 0;
        TDeviceWindowLink link;
        link.DeviceConnected = [&connectedCalls] { ++connectedCalls; };
        TfrmConnection dialog(nullptr, device.get(), link);
        dialog.show();
        dialog.CheckConnectionState();
        const bool ok = c.result == mrOk;
        EXPECT_EQ(Shows(dialog.imgOK), ok);
        EXPECT_EQ(Shows(dialog.imgError), !ok);
        EXPECT_EQ(AnimationPicture(dialog), 0);
        EXPECT_EQ(dialog.lblStatus->text().toStdString(), c.status);
        EXPECT_EQ(dialog.btnCancel->text().toStdString(), "&OK");
        EXPECT_FALSE(dialog.Timer1->isActive());
        EXPECT_EQ(connectedCalls, ok ? 1 : 0);
        // Any way of closing gives the result seen.
        dialog.close();
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.Device, nullptr);
    }
}

TEST(ConnectionDialog, ClosedBeforeItsFirstTickTheResultIsCancel) {
    TDeviceFolder folder("dialog-early");
    TFakeKorvane korvane;
    TSimDriver driver;
    auto device = folder.Make();
    device->StartConnection();
    device->ConnectionThread->WaitFor();
    ASSERT_EQ(device->ConnectionState, csConnected);
    TfrmConnection dialog(nullptr, device.get());
    dialog.reject(); // Escape
    EXPECT_EQ(dialog.result(), mrCancel);
}

// ---- the main window's connect operation ----------------------------------------------------

namespace {

// A main window in a settings folder of its own; its connection dialog is closed as soon as it
// shows a result.
class MainConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
        ASSERT_TRUE(WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=0\nKeepWorkDir=0\n"));
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            auto* d = dynamic_cast<TfrmConnection*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            ++Dialogs;
            if (d->Timer1->isActive()) return;
            // What the dialog shows as its outcome: the picture and the status text.
            const char* picture = d->imgError->isVisible() ? "error: " : d->imgOK->isVisible() ? "ok: " : "none: ";
            Outcomes.push_back(picture + d->lblStatus->text().toStdString());
            d->close();
        });
        closer.start();
    }
    void TearDown() override { main.reset(); }

    // Settings that reach the simulated instrument of server through the TCP driver, with the
    // fake measurement library for its model.
    void ServeOverTcp(const TSimTcpServer& server) {
        ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[hardware]\nport_type=tcp\nport_name=127.0.0.1\nport_speed=" +
                                                           std::to_string(server.Port()) +
                                                           "\n\n[port]\ntcp=" + TestBinDir() + "/kalotcp.so\n"));
        ASSERT_TRUE(
            WriteFileText(dir + "Model.ini", "[ACTUAL]\nMODEL=500\n\n[26]\nFDLL=" + FakePath("fake_korvane.so") +
                                                 "\nFILE=param26.ini\nFINILAS=laser26.ini\nFMEAS=meas26.ini\n"));
    }

    TfrmMain* Make() {
        main = std::make_unique<TfrmMain>(nullptr, dir);
        main->ProcessCommandLine = "Vantrel";
        return main.get();
    }

    std::string dir;
    std::unique_ptr<TfrmMain> main;
    QTimer closer;
    int Dialogs = 0;
    std::vector<std::string> Outcomes;
};

} // namespace

TEST_F(MainConnectTest, RefusedWhileAMeasurementRuns) {
    ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[hardware]\nport_type=missing\n"));
    Make();
    TOTDR* before = main->Otdr.get();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->Modules, main->Modules.get());
    EXPECT_EQ(before->Thresholds, main->Thresholds.get());
    main->Connected = 1;
    main->Measuring = 1;
    EXPECT_FALSE(main->CanConnect());
    EXPECT_EQ(main->ConnectDevice(), 1);
    EXPECT_EQ(main->Otdr.get(), before);
    EXPECT_EQ(main->Connected, 1);
    EXPECT_EQ(Dialogs, 0);
    EXPECT_FALSE(main->DeviceLink().CanReconnect());

    // Once the measurement is over a failed connection clears the flag and frees the link.
    main->Measuring = 0;
    EXPECT_TRUE(main->DeviceLink().CanReconnect());
    EXPECT_EQ(main->ConnectDevice(), 0);
    EXPECT_NE(main->Otdr.get(), nullptr);
    EXPECT_EQ(main->Otdr->ConnectionState, csFailed);
    EXPECT_EQ(main->Otdr->ConnectionThread, nullptr);
    EXPECT_EQ(main->Otdr->Link, nullptr);
    EXPECT_EQ(main->Connected, 0);
    EXPECT_EQ(Dialogs > 0, true);
}

TEST_F(MainConnectTest, EndToEndThroughTheTcpDriver) {
    TSimTcpServer server;
    ASSERT_TRUE(server.Start());
    TFakeKorvane korvane;
    ServeOverTcp(server);
    TBoxes boxes;
    Make();
    EXPECT_EQ(main->ConnectDevice(), 1);
    EXPECT_EQ(Dialogs > 0, true);
    ASSERT_NE(main->Otdr, nullptr);
    EXPECT_EQ(main->Otdr->ConnectionState, csConnected);
    EXPECT_EQ(main->Connected, 1);
    EXPECT_TRUE(boxes.Texts.empty());

    TIni model((dir + "Model.ini").c_str());
    ASSERT_EQ(model.Load(), 0);
    EXPECT_STREQ(model.ReadString("ACTUAL", "MODEL", ""), "26");
    TIni unit((dir + "unit.ini").c_str());
    ASSERT_EQ(unit.Load(), 0);
    EXPECT_STREQ(unit.ReadString("Unit", "ID", ""), "SM/1310-1550");
    EXPECT_STREQ(unit.ReadString("Unit", "TL", ""), "2");
    TIni meas((dir + "meas26.ini").c_str());
    ASSERT_EQ(meas.Load(), 0);
    EXPECT_STREQ(meas.ReadString("MEAS", "Model", ""), "26");
    EXPECT_STREQ(meas.ReadString("MEAS", "Unit", ""), "SM/1310-1550");
    ASSERT_NE(main->Parameters, nullptr);
    EXPECT_EQ(main->Parameters->Model, 26);
    EXPECT_EQ(FrameControl<QLabel>(*main, "StatusDevice")->text().toStdString(), "SIM-OTDR \u2116300 (SM/1310-1550)");

    // The wake-up handshake, the identification, then the library's own exchange.
    const std::vector<uint8_t> wire = {0x11, 0x12, 0x13, 0x14, 0x15, 0x11, 0x10, 0x09, 0x08,
                                       0x07, 0x06, 0x10, 0x80, 0x08, 0x50, 0x80, 0x08};
    ASSERT_TRUE(server.WaitForLog(0, wire.size(), 5000));
    EXPECT_EQ(server.Log(0), wire);
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(MainConnectTest, AFailedReconnectionNamesNoInstrument) {
    TSimTcpServer server;
    ASSERT_TRUE(server.Start());
    TFakeKorvane korvane;
    ServeOverTcp(server);
    Make();
    ASSERT_EQ(main->ConnectDevice(), 1);
    QLabel& line = *FrameControl<QLabel>(*main, "StatusDevice");
    EXPECT_NE(line.text().toStdString().find("SIM-OTDR"), std::string::npos);
    // The instrument goes; Reconnect of the port dialog finds nobody there.
    server.Stop();
    main->DeviceLink().Reconnect();
    EXPECT_EQ(main->Connected, 0);
    ASSERT_EQ(Outcomes.size(), 2u);
    EXPECT_EQ(Outcomes[1].rfind("error: ", 0), 0u) << Outcomes[1];
    EXPECT_EQ(line.text().toStdString(), "") << "the status bar names no instrument";
}

// An unattended start (/AUTO) has nobody to read the connection dialog: no modal window opens,
// and the outcome goes to the log.
TEST_F(MainConnectTest, AnUnattendedStartShowsNoDialogAndLogsTheOutcome) {
    TSimTcpServer server;
    ASSERT_TRUE(server.Start());
    TFakeKorvane korvane;
    ServeOverTcp(server);
    ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", ReadFileText(dir + "Vantrel.ini") + "[common]\nloglevel=7\n"));
    TBoxes boxes;
    Make();
    main->AutoStart = 1;
    EXPECT_EQ(main->ConnectDevice(), 1);
    EXPECT_EQ(main->Connected, 1);
    EXPECT_NE(FrameControl<QLabel>(*main, "StatusDevice")->text().toStdString().find("SIM-OTDR"), std::string::npos);
    // A failed connection ends without a dialog too.
    server.Stop();
    EXPECT_EQ(main->ConnectDevice(), 0);
    EXPECT_EQ(main->Connected, 0);
    EXPECT_EQ(Dialogs, 0);
    EXPECT_TRUE(boxes.Texts.empty());
    const std::string log = ReadFileText(dir + "Vantrel.log");
    EXPECT_NE(log.find("connected: SIM-OTDR #300 (SM/1310-1550) has been initialized successfully!"), std::string::npos)
        << log;
    EXPECT_NE(log.find("no connection: Can't initialize this communication port. kalotcp.so to 127.0.0.1:"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("May be in use"), std::string::npos) << log;
}

// A link that does not open says why, in the dialog and in the log: the link driver, the port
// and what its error code means. A refused connection names the refusal; only a port that
// another program can hold may be "in use by other application".
TEST_F(MainConnectTest, ALinkThatDoesNotOpenSaysWhy) {
    TSimTcpServer server;
    ASSERT_TRUE(server.Start());
    ServeOverTcp(server);
    const int port = server.Port();
    server.Stop(); // nobody listens there now
    ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", ReadFileText(dir + "Vantrel.ini") + "[common]\nloglevel=7\n"));
    Make();
    EXPECT_EQ(main->ConnectDevice(), 0);
    const std::string refused = "kalotcp.so to 127.0.0.1:" + std::to_string(port) +
                                ": the connection was refused or not answered (error 1).";
    ASSERT_EQ(Outcomes.size(), 1u);
    EXPECT_EQ(Outcomes[0], "error: Can't initialize this communication port.\n" + refused);
    EXPECT_NE(ReadFileText(dir + "Vantrel.log").find(refused), std::string::npos) << ReadFileText(dir + "Vantrel.log");

    // A serial port that does not open (here: not there) may be held by another program.
    ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[hardware]\nport_type=com\nport_name=" + dir +
                                                       "no-such-tty\nport_speed=9600\n\n[port]\ncom=" + TestBinDir() +
                                                       "/kalocom.so\n\n[common]\nloglevel=7\n"));
    Make();
    EXPECT_EQ(main->ConnectDevice(), 0);
    ASSERT_EQ(Outcomes.size(), 2u);
    EXPECT_EQ(Outcomes[1], "error: Can't initialize this communication port.\nMay be in use by other application.\n"
                           "kalocom.so on " +
                               dir + "no-such-tty: opening the port failed (error 1).");

    // USB with no instrument in its list.
    ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[hardware]\nport_type=usb\n\n[port]\nusb=" + TestBinDir() +
                                                       "/kalousb.so\n\n[common]\nloglevel=7\n"));
    Make();
    EXPECT_EQ(main->ConnectDevice(), 0);
    const std::string usb = "kalousb.so: no instrument that usb.ini lists could be opened (error 4).";
    ASSERT_EQ(Outcomes.size(), 3u);
    EXPECT_NE(Outcomes[2].find(usb), std::string::npos) << Outcomes[2];
    EXPECT_NE(ReadFileText(dir + "Vantrel.log").find(usb), std::string::npos);
}

TEST_F(MainConnectTest, AnInstrumentThatAnswersNoiseFailsAndSaysSo) {
    // The wake-up is answered, then every command with noise: whatever model the noise names,
    // the connection fails, the dialog shows it, and Model.ini stays as it was.
    TSimTcpServer server({}, NoisyInstrument());
    ASSERT_TRUE(server.Start());
    ServeOverTcp(server);
    const std::string modelIni = ReadFileText(dir + "Model.ini");
    TBoxes boxes;
    Make();
    EXPECT_EQ(main->ConnectDevice(), 0);
    EXPECT_EQ(main->Connected, 0);
    ASSERT_EQ(Outcomes.size(), 1u);
    EXPECT_EQ(Outcomes[0].rfind("error: Can't initialize hardware.", 0), 0u) << Outcomes[0];
    EXPECT_EQ(ReadFileText(dir + "Model.ini"), modelIni);
    EXPECT_EQ(main->Otdr->Model, 500);
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_EQ(server.Connections(), 8);
}

TEST_F(MainConnectTest, AMeasurementFileThatCannotBeWrittenIsReportedOnce) {
    TSimDriver driver;
    TFakeKorvane korvane;
    ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[common]\nloglevel=7\n[hardware]\nport_type=sim\nport_name=sim\n"
                                                   "[port]\nsim=" +
                                                       FakePath("sim_link_driver.so") + "\n"));
    // FMEAS names a folder.
    ASSERT_TRUE(WriteFileText(dir + "Model.ini",
                              "[ACTUAL]\nMODEL=26\n\n[26]\nFDLL=" + FakePath("fake_korvane.so") + "\nFMEAS=meas\n"));
    ASSERT_EQ(mkdir((dir + "meas").c_str(), 0755), 0);
    TBoxes boxes;
    Make();
    EXPECT_EQ(main->ConnectDevice(), 1);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "Error!|" + dir + "meas - Error writing file. " + std::strerror(EISDIR) + ".");
    EXPECT_NE(ReadFileText(dir + "Vantrel.log").find("error writing settings file: " + dir + "meas"),
              std::string::npos);
}

TEST_F(MainConnectTest, CancelWhileADeviceServerStopsReadingEndsAtTheLinksDeadlines) {
    // The server floods the link with option requests and reads nothing: the link's answers find
    // no room. Cancel in "Establishing a connection..." gives the window back within the link's
    // deadlines (a second here), not when the server lets go (half a minute).
    TShortDeviceServerTimeouts shortWait(1000);
    TStallingPeer server(0, 0, 30000);
    ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[hardware]\nport_type=tcpch\nport_name=127.0.0.1\nport_speed=" +
                                                       std::to_string(server.Port()) +
                                                       "\n\n[port]\ntcpch=" + KalotcpchSeamPath() + "\n"));
    TBoxes boxes;
    Make();
    QElapsedTimer sinceCancel;
    QTimer canceller;
    canceller.setInterval(20);
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        auto* d = dynamic_cast<TfrmConnection*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || !d->Timer1->isActive() || server.Stalls() < 1 || sinceCancel.isValid()) return;
        sinceCancel.start();
        d->btnCancel->click();
    });
    canceller.start();
    main->ConnectDevice();
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 10000);
    EXPECT_EQ(main->Connected, 0);
    EXPECT_TRUE(boxes.Texts.empty());
}

TEST_F(MainConnectTest, SetupOpensTheReducedDialogUpToModel200) {
    ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[hardware]\nport_type=missing\n"));
    Make();
    ASSERT_NE(main->Otdr, nullptr);
    main->Connected = 1;
    std::vector<std::string> opened;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || dynamic_cast<TfrmConnection*>(w)) return;
        opened.push_back(w->objectName().toStdString());
        if (auto* d = dynamic_cast<QDialog*>(w)) d->reject();
    });
    answer.start();
    for (int model : {200, 201}) {
        main->Otdr->Model = model;
        main->MeasSetup();
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"frmMeasSetupQX", "frmMeasSetup"}));
    EXPECT_EQ(Dialogs, 0);
}
