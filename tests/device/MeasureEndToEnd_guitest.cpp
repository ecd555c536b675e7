// Measurements of the program end to end: the main window connects through kalotcp.so to a
// loopback server of simulated instruments with a fibre, with the simulated model's own files
// in its folder (as `make try-instrument` sets it up), loads Korvane.so for them, runs its
// measurements on its thread and analyses them with automat.so; the set-up dialog, where a test
// opens it, is answered by a timer as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "analysis/math/EventRows.h"
#include "app/MainActionList.h"
#include "app/base/Ref.h"
#include "app/sd_Child.h"
#include "app/sd_ChildCore.h"
#include "app/sd_Main.h"
#include "host/abi/AutoData.h"
#include "host/abi/DevInfo.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/OTDR.h"
#include "host/forms/sd_Conn.h"
#include "host/forms/sd_Meas.h"
#include "host/forms/sd_Setup.h"
#include "host/modules/ModuleFiles.h"
#include "host/modules/Modules.h"
#include "model/Ini.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "model/SorFxdParams.h"
#include "model/SorKeyEvents.h"
#include "sim/Rfc2217Server.h"
#include "sim/SimReflectometer.h"
#include "sim/SimTcpServer.h"
#include "support/BoxRecorder.h"
#include "support/FrameControls.h"
#include "support/WorkbookCells.h"
#include "synth/FibreMatch.h"
#include "tests/device/BeepRecorder.h"
#include "tests/device/DeviceFixture.h"
#include "tests/device/StalledLink.h"
#include "tests/links/StallingPeer.h"

namespace fs = std::filesystem;

namespace {

class MeasureEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
        const std::string bin = TestBinDir() + "/";
        ASSERT_TRUE(server.Start());
        // The preferences as shipped: automatic analysis and smoothing on.
        ASSERT_TRUE(
            WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=0\nKeepWorkDir=0\nDoAuto=1\nDoFilter=1\n"));
        ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[hardware]\nport_type=tcp\nport_name=127.0.0.1\nport_speed=" +
                                                           std::to_string(server.Port()) + "\n\n[port]\ntcp=" + bin +
                                                           "kalotcp.so\n\n[modules]\nauto=" + bin + "automat.so\n"));
        // The simulated model's own files, the library named by its place in the build.
        std::string model = ReadFileText(SimModelDir() + "/Model.ini");
        const std::string key = "FDLL=Korvane.so";
        ASSERT_NE(model.find(key), std::string::npos);
        model.replace(model.find(key), key.size(), "FDLL=" + bin + "Korvane.so");
        ASSERT_TRUE(WriteFileText(dir + "Model.ini", model));
        for (const char* file : {"param650.ini", "laser650.ini"})
            ASSERT_TRUE(WriteFileText(dir + file, ReadFileText(SimModelDir() + "/" + file)));
    }
    void TearDown() override {
        main.reset();
        server.Stop();
    }

    // The main window, connected.
    void Connect() {
        // The connection dialog closes itself once it shows the outcome.
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [] {
            auto* d = dynamic_cast<TfrmConnection*>(QApplication::activeModalWidget());
            if (d && d->isVisible() && !d->Timer1->isActive()) d->close();
        });
        closer.start();
        main = std::make_unique<TfrmMain>(nullptr, dir);
        main->ProcessCommandLine = "Vantrel";
        EXPECT_EQ(main->ConnectDevice(), 1);
        ASSERT_EQ(main->Connected, 1) << (boxes.Texts.empty() ? "" : boxes.Texts[0]);
    }

    // Answers the set-up dialog, each time it opens, by `choose` and OK.
    void AnswerSetup(std::function<void(TfrmMeasSetup&)> choose) {
        setupAnswers = 0;
        setup.setInterval(20);
        QObject::disconnect(&setup, nullptr, nullptr, nullptr);
        QObject::connect(&setup, &QTimer::timeout, [this, choose] {
            auto* d = dynamic_cast<TfrmMeasSetup*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            ++setupAnswers;
            choose(*d);
            d->btnOk->click();
        });
        setup.start();
    }

    // Serves the window until no run goes on and no series waits for its next run.
    bool WaitSeriesEnd() {
        QElapsedTimer timer;
        timer.start();
        while ((main->Measuring || !main->Measure.isNull() || main->SeriesCount != 0) && timer.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return main->Measuring == 0 && main->SeriesCount == 0;
    }

    // Starts a run and serves the window until it has ended; false when it did not start.
    bool Run(const char* action) {
        main->MeasStart(main->ActionTable().Find(action));
        if (!main->Measuring) return false;
        QElapsedTimer timer;
        timer.start();
        while ((main->Measuring || !main->Measure.isNull()) && timer.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return main->Measuring == 0;
    }

    // The measurement file's range, km.
    double MeasFileRange() {
        TParametersMF set;
        EXPECT_EQ(set.ReadFile(main->Otdr->DevInfo->MeasFile), 0);
        return set.Lmax;
    }

    std::string dir;
    TServedReflectometers instruments;
    TSimTcpServer server{{}, instruments.Setup()};
    TBoxes boxes;
    TBeeps beeper;
    std::unique_ptr<TfrmMain> main;
    QTimer setup;
    int setupAnswers = 0;
};

} // namespace

TEST_F(MeasureEndToEnd, AnAveragedRunThroughTheTcpDriverMeasuresTheFibre) {
    Connect();
    // The set-up the model's laser file holds: 40 km at 5 m, 100 ns, 2 x 4096 averages (the
    // instrument adds 15 sweeps a start: 2 x 4095).
    EXPECT_EQ(MeasFileRange(), 40);
    ASSERT_TRUE(Run("actMeasAverStart"));
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];

    ASSERT_NE(main->MeasChild, nullptr);
    ASSERT_EQ(main->MeasChild->RefList->GetCount(), 1);
    TSorData& trace = *main->MeasChild->RefList->GetSorData(0);
    EXPECT_EQ(trace.FxdParams->NAV, 2 * 4095);
    EXPECT_EQ(trace.Progress.Mode, 0u);
    ASSERT_GT(trace.DataPts->TNDP, 1000);

    // The saved trace against the fibre, by its points.
    TSorData saved;
    {
        TSorFile f((dir + "meas.sor").c_str(), "rb");
        saved.Read(&f);
    }
    const TFibreMatch m = MatchFibre(saved, instruments.Fibre, instruments.measures.back().PulseNs());
    EXPECT_EQ(m.Failures(), "") << m.Text();

    // And the analysis finds its events.
    std::string list;
    const double spacing = trace.FxdParams->GetSampleDistance();
    auto near = [&](double km) -> const TSorBlockKeyEvents1E* {
        for (int i = 0; i < trace.KeyEvents->TNKE; ++i) {
            const TSorBlockKeyEvents1E* e = trace.KeyEvents->GetEvent(i);
            if (e && std::fabs(trace.FxdParams->TimeToDistance(e->EPT) - km) <= 2 * spacing + 0.02) return e;
        }
        return nullptr;
    };
    for (int i = 0; i < trace.KeyEvents->TNKE; ++i)
        if (const TSorBlockKeyEvents1E* e = trace.KeyEvents->GetEvent(i))
            list += std::to_string(trace.FxdParams->TimeToDistance(e->EPT)) + " km " + e->EC.c_str() + " " +
                    std::to_string(e->GetReflectance()) + " dB; ";
    const TSorBlockKeyEvents1E* splice = near(5.0);
    const TSorBlockKeyEvents1E* connector = near(12.0);
    const TSorBlockKeyEvents1E* end = near(20.0);
    ASSERT_NE(splice, nullptr) << list;
    ASSERT_NE(connector, nullptr) << list;
    ASSERT_NE(end, nullptr) << list;
    EXPECT_NEAR(splice->GetLoss(), 0.3, 0.1) << list;
    EXPECT_NEAR(connector->GetReflectance(), -45, 2) << list;
    // The end (-14 dB) takes the receiver to the top of its scale: it is stored as the end of a
    // saturated reflection, its reflectance a bound below the fibre's (the window shows the
    // trace smoothed, the events are those of the measured points).
    const std::string code = end->EC.c_str();
    EXPECT_EQ(code.substr(0, 2), "2E") << list;
    EXPECT_LE(end->GetReflectance(), -14 + 2) << list;
    EXPECT_TRUE(trace.QZVParams->IsFiltered()) << "shown smoothed";
    // The events of the window are those a new analysis of the points meas.sor stores finds.
    TSorData again;
    again.Assign(saved);
    TAutoData request;
    request.Trace = &again;
    ASSERT_EQ(main->Modules->RunAuto(acAnalyse, &request, 0), 1);
    ASSERT_EQ(again.KeyEvents->TNKE, trace.KeyEvents->TNKE) << list;
    for (int i = 0; i < trace.KeyEvents->TNKE; ++i) {
        EXPECT_STREQ(again.KeyEvents->GetEvent(i)->EC.c_str(), trace.KeyEvents->GetEvent(i)->EC.c_str()) << i;
        EXPECT_EQ(again.KeyEvents->GetEvent(i)->EPT, trace.KeyEvents->GetEvent(i)->EPT) << i;
        EXPECT_EQ(again.KeyEvents->GetEvent(i)->ER, trace.KeyEvents->GetEvent(i)->ER) << i;
        EXPECT_EQ(again.KeyEvents->GetEvent(i)->EL, trace.KeyEvents->GetEvent(i)->EL) << i;
    }
    // The return loss read between markers on the link's ends (R just past the end event, on
    // its reflection) is the table's: read on the measured points, as the analysis read it, not
    // on the smoothed picture.
    TfrmChild& window = *main->MeasChild;
    TRefBox& box = *window.RefBox;
    box.SetRegime(rgORL);
    const int32_t last = trace.KeyEvents->TNKE - 1;
    box.MarkersBox->SetMarkerPosition(3, TimeToPosition(trace, trace.KeyEvents->GetEvent(last)->EPT) + 1);
    box.MarkersBox->SetMarkerPosition(1, TimeToPosition(trace, trace.KeyEvents->GetEvent(0)->EPT));
    window.RefreshReadouts(true);
    EXPECT_EQ(FrameControl<QLabel>(*main, "lblDBLValue")->text().toStdString(), ReturnLossText(trace, *main->LenUnit));
}

TEST_F(MeasureEndToEnd, AFastRunStoppedByTheUserMeasuresAQuietFibreAsAnAveragedRunDoes) {
    // A fibre that ends halfway along the laser file's 40 km range, its noise far below a code of
    // one sweep (sorsynth's own noise floor, as `make try-instrument FIBRE=...` gives it).
    TSynthDescription quiet;
    quiet.Attenuation = 0.2;
    quiet.Events = {{5, 0.3, TSynthEvent::kNone, TSynthEvent::kNone}};
    quiet.EndKm = 20;
    instruments.Fibre = quiet;
    instruments.Fibres.clear();
    Connect();
    for (const char* action : {"actMeasAverStart", "actMeasFastStart"}) {
        SCOPED_TRACE(action);
        const bool fast = std::string(action) == "actMeasFastStart";
        ASSERT_TRUE(WriteFileText(dir + "meas.sor", "the last run's"));
        main->MeasStart(main->ActionTable().Find(action));
        ASSERT_TRUE(main->Measuring);
        if (fast) {
            // Watched for a while, then stopped (Esc).
            QElapsedTimer timer;
            timer.start();
            while (main->Measuring && main->Measure && main->Measure->ShowCount < 20 && timer.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            ASSERT_TRUE(main->Measuring) << "a fast run goes on until it is stopped";
            main->MeasStop();
        }
        ASSERT_TRUE(WaitSeriesEnd());
        EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
        TSorData saved;
        TSorFile f((dir + "meas.sor").c_str(), "rb");
        saved.Read(&f);
        ASSERT_EQ(f.status, sfOk);
        ASSERT_GT(saved.DataPts->TNDP, 1000);
        std::string list;
        bool end = false;
        for (int i = 0; i < saved.KeyEvents->TNKE; ++i) {
            const TSorBlockKeyEvents1E* e = saved.KeyEvents->GetEvent(i);
            const double km = saved.FxdParams->TimeToDistance(e->EPT);
            list += std::to_string(km) + " km " + e->EC.c_str() + "; ";
            if (e->IsEndEvent() && std::fabs(km - 20) < 0.05) end = true;
        }
        EXPECT_TRUE(end) << list;
    }
}

TEST_F(MeasureEndToEnd, AStartRefusedForItsFileTakesTheCorrectedOne) {
    Connect();
    // A measurement file of another module: the library refuses the start with 11 and the
    // program opens the set-up dialog, whose OK writes the file again.
    TParametersMF other;
    ASSERT_EQ(other.ReadFile(main->Otdr->DevInfo->MeasFile), 0);
    other.Unit = "MMD/0.85/1.31";
    ASSERT_EQ(other.Save(main->Otdr->DevInfo->MeasFile), 0);
    AnswerSetup([](TfrmMeasSetup&) {});
    EXPECT_FALSE(Run("actMeasAverStart"));
    EXPECT_EQ(setupAnswers, 1);
    EXPECT_EQ(main->Otdr->MeasureError, 11);
    // The next start takes the corrected file, without connecting again.
    ASSERT_TRUE(Run("actMeasAverStart"));
    EXPECT_EQ(setupAnswers, 1);
    ASSERT_NE(main->MeasChild, nullptr);
    EXPECT_GT(main->MeasChild->RefList->GetSorData(0)->DataPts->TNDP, 1000);
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
}

TEST_F(MeasureEndToEnd, TheRangeChosenAfterTheChoicesGrewIsMeasuredByEveryRun) {
    // Connected while the model's choice file offered one range (40 km) ...
    TIni one((dir + "param650.ini").c_str());
    ASSERT_EQ(one.Load(), 0);
    TIniSection* ranges = one.GetSection("Lmax");
    ranges->WriteInteger("NLm", 1);
    ranges->WriteFloat("Label0", 40);
    ranges->WriteFloat("Value0", 400000);
    ranges->WriteInteger("IniLm", 0);
    ASSERT_EQ(one.Save(), 0);
    Connect();
    EXPECT_EQ(MeasFileRange(), 40);
    // ... then offering them all: the user picks 80 km.
    ASSERT_TRUE(WriteFileText(dir + "param650.ini", ReadFileText(SimModelDir() + "/param650.ini")));
    AnswerSetup([](TfrmMeasSetup& d) {
        d.cbxLmax->setCurrentIndex(5);
        emit d.cbxLmax->activated(5);
    });
    main->MeasSetup();
    ASSERT_EQ(setupAnswers, 1);
    setup.stop();
    EXPECT_EQ(MeasFileRange(), 80);
    // Every run measures 80 km, and leaves the file on it.
    for (const char* action : {"actMeasAverStart", "actMeasAverStart"}) {
        ASSERT_TRUE(Run(action));
        EXPECT_EQ(MeasFileRange(), 80) << "after a run";
        const TSorData& t = *main->MeasChild->RefList->GetSorData(main->MeasChild->RefList->GetCount() - 1);
        EXPECT_NEAR(t.GetEndDistance(), 80, 1);
    }
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
}

TEST_F(MeasureEndToEnd, ThreeLasersMeasureAsOneSeriesThatAStopEnds) {
    // A module of three lasers, its laser file listing them as a series.
    instruments.ModuleText = "[Unit]\r\nSN=QZV\r\nID=SMD/1.31/1.55/1.625\r\nOMSN=0421\r\nTL=3\r\nswG_5dB=5.21\r\n"
                             "dM=0.8\r\n[SMD1.31]\r\nNW=1310\r\n[SMD1.55]\r\nNW=1550\r\n[SMD1.625]\r\nNW=1625\r\n";
    std::string lasers = "[MAIN]\nOMID=SMD/1.31/1.55/1.625\nLaserCount=3\nLaserName1=SMD1.31\nLaserName2=SMD1.55\n"
                         "LaserName3=SMD1.625\n";
    for (const char* name : {"SMD1.31", "SMD1.55", "SMD1.625"})
        lasers += std::string("[") + name + "]\nIniLm=4\nLend=40\nIniCM=2\nIniTP=2\nIniAVR=0\nScaleAVR=4096\n";
    ASSERT_TRUE(WriteFileText(dir + "laser650.ini", lasers));
    Connect();
    EXPECT_STREQ(main->Otdr->Unit->CurrentLaserName().c_str(), "SMD1.31");

    // One start: three runs into one window, named with their wavelengths after the third.
    main->MeasStart(main->ActionTable().Find("actMeasAverStart"));
    ASSERT_TRUE(WaitSeriesEnd());
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
    TfrmChild* first = main->MeasChild;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->RefList->GetCount(), 3);
    const char* names[] = {"meas01_1310.sor", "meas01_1550.sor", "meas01_1625.sor"};
    for (int i = 0; i < 3; ++i) {
        TRef* ref = first->RefList->GetRef(i);
        EXPECT_EQ(std::string(ref->FileName.c_str()), names[i]);
        EXPECT_GT(ref->SorData->DataPts->TNDP, 1000) << names[i];
    }
    EXPECT_STREQ(main->Otdr->Unit->CurrentLaserName().c_str(), "SMD1.31") << "back to the first laser";

    // The next start opens a new window; a stop during its second run ends the series there.
    main->MeasStart(main->ActionTable().Find("actMeasAverStart"));
    ASSERT_NE(main->MeasChild, first);
    QElapsedTimer timer;
    timer.start();
    // The second run has started once the first run's thread has ended.
    const auto secondRuns = [this] {
        return main->SeriesCount == 1 && main->Measuring && main->MeasChild->RefList->GetCount() == 2;
    };
    while (!secondRuns() && timer.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(secondRuns()) << "the second run of the series";
    main->MeasStop();
    ASSERT_TRUE(WaitSeriesEnd());
    ASSERT_EQ(main->MeasChild->RefList->GetCount(), 2);
    EXPECT_EQ(std::string(main->MeasChild->RefList->GetRef(0)->FileName.c_str()), "meas02_1310.sor");
    EXPECT_EQ(std::string(main->MeasChild->RefList->GetRef(1)->FileName.c_str()), "meas02_1550.sor");
    EXPECT_STREQ(main->Otdr->Unit->CurrentLaserName().c_str(), "SMD1.31");
    TParametersMF set;
    ASSERT_EQ(set.ReadFile(main->Otdr->DevInfo->MeasFile), 0);
    EXPECT_EQ(set.WL, 1310) << "the measurement file is the first laser's again";
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
}

TEST_F(MeasureEndToEnd, AStopWhileADeviceServerStopsReadingEndsTheRunAtTheLinksDeadlines) {
    // The instruments behind a device server that, in the middle of the first trace download,
    // stops reading and floods the link with option requests. Stop ends the run within the link's
    // deadlines (a second here), not when the server lets go (half a minute); the run failed and
    // says so.
    TShortDeviceServerTimeouts shortWait(1000);
    TRfc2217Server behindServer({}, {}, instruments.Setup());
    ASSERT_TRUE(behindServer.Start());
    // A clean run's connection and set-up bring fewer bytes than this; its downloads more.
    TStallingPeer stalling(behindServer.Port(), 20000, 30000);
    const std::string bin = TestBinDir() + "/";
    ASSERT_TRUE(WriteFileText(
        dir + "Vantrel.ini",
        "[hardware]\nport_type=tcpch\nport_name=127.0.0.1\nport_speed=" + std::to_string(stalling.Port()) +
            "\n\n[port]\ntcpch=" + KalotcpchSeamPath() + "\n\n[modules]\nauto=" + bin + "automat.so\n"));
    Connect();
    main->MeasStart(main->ActionTable().Find("actMeasAverStart"));
    ASSERT_TRUE(main->Measuring);
    QElapsedTimer timer;
    timer.start();
    while (stalling.Stalls() < 1 && timer.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(stalling.Stalls(), 1);
    timer.start();
    main->MeasStop();
    EXPECT_TRUE(WaitSeriesEnd());
    EXPECT_LT(timer.elapsed(), 10000);
    ASSERT_FALSE(boxes.Texts.empty());
    EXPECT_NE(boxes.Texts[0].find("22"), std::string::npos) << boxes.Texts[0];
}

TEST_F(MeasureEndToEnd, AQuickStopOfAFastRunLeavesAUsableWindowAndAWorkbookOfItsTrace) {
    if (!workbook::HaveUnzip()) GTEST_SKIP() << "unzip not found";
    Connect();
    main->ExcelExport = 1;
    // Fast (Enter), then Ctrl+Alt+T once the window shows the refreshed trace.
    main->UpdateActions();
    main->ActionTable().Find("actMeasFastStart")->trigger();
    ASSERT_TRUE(main->Measuring);
    QElapsedTimer timer;
    timer.start();
    while ((main->Measure.isNull() || main->Measure->ShowCount < 3) && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(main->Measure.isNull());
    ASSERT_GE(main->Measure->ShowCount, 3);
    main->UpdateActions();
    main->ActionTable().Find("actMeasQuickStop")->trigger();
    timer.start();
    while ((main->Measuring || !main->Measure.isNull()) && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(main->Measuring, 0);
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];

    // The window's commands are there again.
    main->UpdateActions();
    for (const char* name : {"actFileClose", "actFileSave", "actFileSaveAs", "actFilePreview", "actFilePrint",
                             "actModeAuto", "actModeTH", "actModeTable", "actModeFilter"})
        EXPECT_TRUE(main->ActionTable().Find(name)->isEnabled()) << name;

    // The workbook holds the window's trace, point by point, as its file does.
    ASSERT_NE(main->MeasChild, nullptr);
    TRef& ref = *main->MeasChild->RefList->GetRef(0);
    ref.FileName = (dir + "stopped.sor").c_str();
    ASSERT_TRUE(main->Modules->Files->Write(&ref));
    TSorData saved;
    {
        TSorFile f((dir + "stopped.sor").c_str(), "rb");
        saved.Read(&f);
    }
    const int32_t n = saved.GetPointCount();
    ASSERT_GT(n, 100);
    EXPECT_EQ(n, ref.SorData->GetPointCount());
    ASSERT_TRUE(workbook::ArchiveIsWhole(dir + "meas.xlsx"));
    auto cells = workbook::Cells(dir + "meas.xlsx");
    // From the first point on the window's axis: the instrument's first point lies before the
    // trace's start.
    int32_t first = 0;
    while (first < n && saved.PointToTime(first) < saved.GetStartTime()) ++first;
    EXPECT_EQ(cells["B1"], std::to_string(n - first));
    EXPECT_EQ(cells["A3"], std::to_string(first));
    EXPECT_EQ(cells["A" + std::to_string(n - first + 3)], "") << "no row past the trace's points";
    int differ = 0;
    for (int32_t i = first; i < n; ++i) {
        const std::string row = std::to_string(i - first + 3);
        const double km = std::strtod(cells["B" + row].c_str(), nullptr);
        const double level = std::strtod(cells["C" + row].c_str(), nullptr);
        if (cells["C" + row].empty() || std::fabs(km - saved.PointToDistance(i)) > 1e-5 ||
            std::fabs(level - saved.GetLevel(i)) > 1e-5)
            ++differ;
    }
    EXPECT_EQ(differ, 0) << "of " << n << " points";
    EXPECT_FALSE(fs::exists(dir + "meas.sor")) << "a quick stop writes no meas.sor";
}
