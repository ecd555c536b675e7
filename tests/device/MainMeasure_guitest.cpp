// The main window's measurement commands against the scripted stand-in measurement library
// (fake_measure_script.so) loaded for its device object: a synthetic trace delivered in
// averaging steps, stop requests, step errors; what the window, the files and the series make
// of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/export/ExcelExport.h"
#include "analysis/math/Thresholds.h"
#include "app/ChildCommands.h"
#include "app/MainActionList.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/sd_Child.h"
#include "analysis/events/sd_EvTbl.h"
#include "app/StatusPanels.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/sd_ClsC.h"
#include "app/sd_Main.h"
#include "host/device/OTDR.h"
#include "host/device/sd_MeasCore.h"
#include "host/modules/ModuleDll.h"
#include "host/modules/Modules.h"
#include "model/SorData.h"
#include "view/ImageCanvas.h"
#include "view/PaintBoxWidget.h"
#include "model/SorFile.h"
#include "support/BoxRecorder.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "support/WorkbookCells.h"
#include "synth/SynthTrace.h"
#include "tests/device/BeepRecorder.h"
#include "app/base/ModalResult.h"
#include "tests/app/SaveAnswers.h"
#include "tests/device/DeviceFixture.h"
#include "tests/export/DeadApplication.h"
#include "tests/host/SaveFault.h"

namespace fs = std::filesystem;

namespace {

class MainMeasureTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
        ASSERT_TRUE(WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=0\nKeepWorkDir=0\n"));
        ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[hardware]\nport_type=missing\n[modules]\nauto=none.so\n"));
        main = std::make_unique<TfrmMain>(nullptr, dir);
        main->ProcessCommandLine = "Vantrel";
        main->Connected = 1;
        const std::string path = FakePath("fake_measure_script.so");
        ASSERT_TRUE(main->Modules->Dll->LoadMeasure(path, main->Otdr.get()));
        ASSERT_TRUE(script.Load(path)) << script.LastError();
        Bind<void (*)()>(script, "FakeScriptReset")();
    }
    // One knob of the stand-in library's script.
    void Set(const char* key, int value) {
        EXPECT_TRUE(Bind<bool (*)(const char*, int)>(script, "FakeScriptSet")(key, value)) << key;
    }
    int Steps() { return Bind<int (*)()>(script, "FakeScriptSteps")(); }
    void TearDown() override { main.reset(); }

    void Start(const char* action) { main->MeasStart(main->ActionTable().Find(action)); }
    // Serves the window until the run has ended and is gone.
    bool WaitIdle() {
        QElapsedTimer timer;
        timer.start();
        while ((main->Measuring || !main->Measure.isNull()) && timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return !main->Measuring && main->Measure.isNull();
    }
    // Serves the window until the running fast run has made its first steps.
    void WaitSteps(int steps) {
        QElapsedTimer timer;
        timer.start();
        while (Steps() < steps && timer.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    TRef* Trace(int i) const { return main->MeasChild->RefList->GetRef(i); }

    std::string dir;
    TDynamicLibrary script; // the stand-in library's own controls
    std::unique_ptr<TfrmMain> main;
    TBeeps beeps;
    TBoxes boxes;
};

} // namespace

TEST_F(MainMeasureTest, AnAveragedRunFillsANewWindowAndWritesItsFiles) {
    Start("actMeasAverStart");
    EXPECT_EQ(main->Measuring, 1);
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(main->MeasChild, nullptr);
    EXPECT_EQ(main->ChildCount(), 1);
    ASSERT_EQ(main->MeasChild->RefList->GetCount(), 1);
    TRef* ref = Trace(0);
    EXPECT_EQ(ref->SorData->FxdParams->NAV, 3 * 4096);
    EXPECT_GT(ref->SorData->DataPts->TNDP, 0);
    EXPECT_EQ(ref->NotSaved, 1);
    EXPECT_EQ(std::string(ref->FileName.c_str()).rfind("meas01", 0), 0u) << ref->FileName.c_str();
    EXPECT_STREQ(ref->SorData->SupParams->MFID.c_str(), "Qirel");
    EXPECT_STREQ(ref->SorData->SupParams->SN.c_str(), "Vantrel") << "the supplier the library gave";
    EXPECT_EQ(ref->SorData->Progress.Mode, 0u);
    EXPECT_EQ(ref->SorData->FxdParams->ET, uint16_t(main->Thresholds->THEnd * 1000 + 0.5));
    EXPECT_TRUE(main->MeasChild->CloseAllowed);
    EXPECT_TRUE(fs::exists(dir + "meas.sor"));
    EXPECT_NE(ReadFileText(dir + "damp.txt").find("FxdParams"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "meas.xlsx")) << "the spreadsheet option is off";
    EXPECT_EQ(beeps.beeps, 2);
    EXPECT_EQ(beeps.tones, (std::vector<int>{2000 * 10000 + 1500}));
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_EQ(main->SeriesCount, 0) << "no laser file: the series is complete";

    // The next start opens a new window with the next number.
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(main->ChildCount(), 2);
    EXPECT_EQ(std::string(Trace(0)->FileName.c_str()).rfind("meas02", 0), 0u);
}

TEST_F(MainMeasureTest, QuickStopWritesNoFilesButStillBeeps) {
    Set("waitForStop", 1);
    Start("actMeasFastStart");
    WaitSteps(20);
    EXPECT_TRUE(main->MeasRunIsFast());
    main->MeasStopQuick();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(fs::exists(dir + "meas.sor"));
    EXPECT_FALSE(fs::exists(dir + "damp.txt"));
    EXPECT_EQ(beeps.beeps, 2);
    EXPECT_TRUE(main->MeasChild->CloseAllowed);
    // The run is over: the window's trace is its own again, and so are its commands.
    EXPECT_EQ(Trace(0)->SorData->Progress.Mode, 0u);
    main->UpdateActions();
    for (const char* name : {"actFileClose", "actFileSave", "actFileSaveAs", "actFilePreview", "actFilePrint",
                             "actModeTable", "actModeFilter", "actModeTH"})
        EXPECT_TRUE(main->ActionTable().Find(name)->isEnabled()) << name;
}

TEST_F(MainMeasureTest, AveragedStartDuringAFastRunRestartsIntoTheSameTrace) {
    Set("waitForStop", 1);
    Start("actMeasFastStart");
    WaitSteps(20);
    TRef* first = Trace(0);
    Set("waitForStop", 0);
    Start("actMeasAverStart");
    EXPECT_FALSE(main->MeasRunIsFast());
    // An averaged run ignores a second averaged start.
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(main->ChildCount(), 1);
    ASSERT_EQ(main->MeasChild->RefList->GetCount(), 1);
    EXPECT_EQ(Trace(0), first);
    EXPECT_EQ(first->SorData->FxdParams->NAV, 3 * 4096);
    EXPECT_TRUE(fs::exists(dir + "meas.sor"));
}

TEST_F(MainMeasureTest, AStepErrorIsShownAndEndsTheSeries) {
    Set("errorAt", 2);
    main->SeriesCount = 1; // the second run of a series
    main->MeasChild = main->NewChild("meas05.sor");
    // The files of the last good run.
    ASSERT_TRUE(WriteFileText(dir + "meas.sor", "the last good trace"));
    ASSERT_TRUE(WriteFileText(dir + "damp.txt", "its dump"));
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Error!|" + MeasErrorText(6, "")}));
    EXPECT_EQ(main->SeriesCount, 0);
    EXPECT_EQ(Trace(0)->NotSaved, 1) << "the partial trace stays, unsaved";
    EXPECT_GT(Trace(0)->SorData->DataPts->TNDP, 0);
    // A failed run does not replace them with its partial trace, and says so.
    EXPECT_EQ(ReadFileText(dir + "meas.sor"), "the last good trace");
    EXPECT_EQ(ReadFileText(dir + "damp.txt"), "its dump");
    EXPECT_EQ(main->statusBar()->currentMessage().toStdString(), "The measurement failed; meas.sor is kept as it was.");
}

TEST_F(MainMeasureTest, ARunWithoutDataOrWithAFileThatCannotBeWrittenKeepsTheLastGoodFiles) {
    ASSERT_TRUE(WriteFileText(dir + "meas.sor", "the last good trace"));
    ASSERT_TRUE(WriteFileText(dir + "damp.txt", "its dump"));
    ASSERT_TRUE(WriteFileText(dir + "meas.xlsx", "the last good workbook"));
    main->ExcelExport = 1;
    // A run that ends before any result.
    Set("resultSteps", 0);
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_EQ(Trace(0)->SorData->DataPts->TNDP, 0);
    EXPECT_EQ(ReadFileText(dir + "meas.sor"), "the last good trace");
    EXPECT_EQ(main->statusBar()->currentMessage().toStdString(),
              "The measurement brought no data; meas.sor is kept as it was.");
    // Neither does a failed run replace the workbook.
    Set("resultSteps", 3);
    Set("errorAt", 2);
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Error!|" + MeasErrorText(6, "")}));
    EXPECT_EQ(ReadFileText(dir + "meas.xlsx"), "the last good workbook");
    EXPECT_EQ(ReadFileText(dir + "meas.sor"), "the last good trace");

    // A good run into a folder that takes no file: the status bar names the file.
    main->ExcelExport = 0;
    boxes.Texts.clear();
    Set("errorAt", -1);
    {
        TSaveFault full(ENOSPC, "write");
        Start("actMeasAverStart");
        ASSERT_TRUE(WaitIdle());
    }
    EXPECT_GT(Trace(0)->SorData->DataPts->TNDP, 0);
    EXPECT_EQ(ReadFileText(dir + "meas.sor"), "the last good trace");
    EXPECT_EQ(ReadFileText(dir + "damp.txt"), "its dump");
    EXPECT_EQ(main->statusBar()->currentMessage().toStdString(), dir + "meas.sor - Error writing file.");
}

TEST_F(MainMeasureTest, ARunWithoutAZeroIsToldInWordsAndNeitherAnalysedNorSaved) {
    // The library found light to the end of its noise window after a first result.
    Set("errorAt", 3);
    Set("errorCode", 33);
    main->SeriesCount = 1; // the second run of a series
    main->MeasChild = main->NewChild("meas05.sor");
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "Error!|" + MeasErrorText(33, ""));
    EXPECT_NE(boxes.Texts[0].find("choose a longer range"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "meas.sor")) << "no file of a trace whose end is not the fibre's";
    EXPECT_EQ(Trace(0)->SorData->KeyEvents->TNKE, 0) << "and no analysis";
    EXPECT_EQ(main->SeriesCount, 0) << "the series ends";
}

// A run refused before its first result (the fibre goes on past the range): its window shows
// an empty trace, with nothing of the planned run or of the window shown before it.
TEST_F(MainMeasureTest, ARunRefusedBeforeItsFirstResultShowsAnEmptyView) {
    // The pixels of the thumbnail in trace colours, as it stands (no repaint of its own, as a
    // resize would bring).
    TPaintBoxWidget& box = *main->findChild<TPaintBoxWidget*>(QStringLiteral("OverviewBox"));
    const auto traced = [&box] {
        box.PaintControlNow();
        const QImage& picture = box.ImageCanvas()->Image();
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                for (TColor colour : RefColors) n += picture.pixel(x, y) == TImageCanvas::ToQRgb(colour);
        return n;
    };
    // A trace window shown before, so that the thumbnail holds its trace.
    main->show();
    TfrmChild* before = main->NewChild("before.sor");
    auto* shown = new TRef("before.sor");
    sorfix::MakeTrace(*shown->SorData, 3000, false);
    before->AddRef(shown);
    QApplication::processEvents();
    ASSERT_EQ(main->ActiveChild(), before);
    before->UpdateOverview();
    ASSERT_GT(traced(), 0) << "the thumbnail shows the window before";
    Set("errorAt", 0);
    Set("errorCode", 33);
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    QApplication::processEvents();
    ASSERT_NE(main->MeasChild, nullptr);
    TfrmChild& c = *main->MeasChild;
    ASSERT_EQ(main->ActiveChild(), &c);
    EXPECT_EQ(Trace(0)->SorData->DataPts->TNDP, 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.StatusBar->Text(i).toStdString(), "") << "panel " << i;
    EXPECT_EQ(c.lblViewAreaX->text().toStdString(), "");
    EXPECT_EQ(c.lblViewAreaY->text().toStdString(), "");
    for (const char* readout : {"lblL1Value", "lblL2Value", "lblDLValue"})
        EXPECT_EQ(main->findChild<QLabel*>(QString::fromLatin1(readout))->text().toStdString(), "") << readout;
    EXPECT_EQ(traced(), 0) << "pixels of a trace in the thumbnail";
    // Back in the window before, its trace is there again.
    static_cast<TChildFrameLink*>(main.get())->ActivateChild(before);
    QApplication::processEvents();
    EXPECT_GT(traced(), 0);
}

// A run refused before its first result leaves a window that holds no trace: while the refusal
// is shown the status bar shows nothing of the planned run beside the empty axis; then Save,
// Print, the refractive index, the analysis, the event table and every other command that needs
// a trace are off, Ctrl+S writes nothing, the event table shows no end-to-end loss, and closing
// the window asks nothing and writes nothing. Close stays.
TEST_F(MainMeasureTest, ARefusedRunsWindowHoldsNoTrace) {
    main->show();
    main->ExcelExport = 1;
    TAnsweringDialogs names; // a save would be written under this name
    names.Answer = 1;
    names.Typed = dir + "refused.sor";
    main->Modules->Files->Init(&names);
    // A window shown before, with the event table open.
    TfrmChild* before = main->NewChild("before.sor");
    auto* shown = new TRef("before.sor");
    sorfix::MakeTrace(*shown->SorData, 3000, false);
    before->AddRef(shown);
    main->ActionExecute(main->ActionTable().Find("actModeTable"));
    QApplication::processEvents();
    ASSERT_TRUE(main->EventsTableForm->isVisible());

    // What the window shows while the refusal is read.
    struct TSeen : TPrompter {
        TfrmMain* main = nullptr;
        std::vector<std::string> texts;
        int MessageBox(const std::string& text, const std::string&, TPromptIcon, TPromptButtons) override {
            texts.push_back(text);
            if (TfrmChild* c = main->MeasChild)
                for (int i = 0; i < 8; ++i) texts.push_back(c->StatusBar->Text(i).toStdString());
            return prOk;
        }
    } seen;
    seen.main = main.get();
    SetPrompter(&seen);
    Set("errorAt", 0);
    Set("errorCode", 33);
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    SetPrompter(&boxes);
    ASSERT_EQ(seen.texts.size(), 9u);
    EXPECT_NE(seen.texts[0].find("choose a longer range"), std::string::npos);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(seen.texts[size_t(i)], "") << "panel " << i - 1 << " beside an empty axis";

    QApplication::processEvents();
    TfrmChild* c = main->MeasChild;
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(main->ActiveChild(), c);
    ASSERT_EQ(c->RefList->GetSorData(0)->DataPts->TNDP, 0);
    main->UpdateActions();
    EXPECT_TRUE(main->ActionTable().Find("actFileClose")->isEnabled());
    for (const char* off :
         {"actFileSave", "actFileSaveAs", "actFilePreview", "actFilePrint", "actModeRI", "actModeAuto", "actModeTable",
          "actModeTH", "actModeBC", "actModeFix", "actModeDel", "actModeP", "actModeORL", "actModeFilter",
          "actCmpRefCopy", "actCmpTemplateCopy", "actCmpWndPaste"})
        EXPECT_FALSE(main->ActionTable().Find(off)->isEnabled()) << off;
    EXPECT_EQ(main->EventsTableForm->lblEELvalue->text().toStdString(), "");
    EXPECT_EQ(main->EventsTableForm->lblORLvalue->text().toStdString(), "");

    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QTest::keyClick(main.get(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(names.Opened.empty()) << "no save dialog";
    EXPECT_FALSE(fs::exists(dir + "refused.sor"));
    EXPECT_FALSE(fs::exists(dir + "refused.xlsx"));

    // Closing asks nothing (a question would be answered Yes: save).
    int questions = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&questions] {
        if (auto* q = dynamic_cast<TfrmCloseConfirm*>(QApplication::activeModalWidget())) {
            ++questions;
            q->done(mrYes);
        }
    });
    answer.start(5);
    main->ActionExecute(main->ActionTable().Find("actFileClose"));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(main->ChildCount(), 1);
    EXPECT_FALSE(fs::exists(dir + "refused.sor"));
    EXPECT_TRUE(names.Opened.empty());
    main->Modules->Files->Init(main->FileDialogs.get());
}

// A new run takes over the view of the window before it (zoom mode for new traces): markers that
// lay beyond the new trace's range (a longer range before) come onto the new trace.
TEST_F(MainMeasureTest, MarkersTakenOverFromALongerTraceStayOnTheNewOne) {
    main->Preferences.DoAutoZoom = 1;
    TfrmChild* before = main->NewChild("long.sor");
    auto* longer = new TRef("long.sor");
    TSynthDescription d;
    d.Segments = {{100, 4.0, 30000}}; // 120 km
    ASSERT_TRUE(BuildSynthTrace(d, *longer->SorData));
    before->AddRef(longer);
    TRefBox& previous = *before->RefBox;
    previous.MarkersBox->SetMarkerPosition(4, previous.GetXValueMax());
    previous.MarkersBox->SetMarkerPosition(3, previous.GetXValueMax() - 20000);
    ASSERT_GT(previous.GetMarker(3)->GetPosition(), 1000000); // beyond 100 km
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    TRefBox& box = *main->MeasChild->RefBox;
    ASSERT_NE(&box, &previous);
    for (int i = 0; i < 5; ++i) {
        EXPECT_LE(box.GetMarker(i)->GetPosition(), box.GetXValueMax()) << "marker " << i;
        EXPECT_GE(box.GetMarker(i)->GetPosition(), box.GetXValueMin()) << "marker " << i;
    }
}

TEST_F(MainMeasureTest, StartsThatCannotRun) {
    // The device refuses the start: its code, in words.
    Set("initResult", 5);
    Start("actMeasAverStart");
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Error!|" + MeasErrorText(5, "")}));
    EXPECT_EQ(main->ChildCount(), 0);
    EXPECT_EQ(main->Measuring, 0);

    // A measurement window that holds eight traces takes no ninth run.
    Set("initResult", 0);
    boxes.Texts.clear();
    main->MeasChild = main->NewChild("full.sor");
    for (int i = 0; i < 8; ++i) {
        auto ref = std::make_unique<TRef>("t.sor");
        BuildSynthTrace(TSynthDescription(), *ref->SorData);
        main->MeasChild->AddRef(ref.release());
    }
    main->SeriesCount = 1;
    Start("actMeasAverStart");
    EXPECT_EQ(boxes.Texts.size(), 1u);
    EXPECT_TRUE(main->Measure.isNull());
    EXPECT_EQ(main->Measuring, 0);
    EXPECT_EQ(main->SeriesCount, 0);
    EXPECT_EQ(main->MeasChild->RefList->GetCount(), 8);
}

TEST_F(MainMeasureTest, ResultsWithoutAveragesAreNotShownAndTheStatisticsAskTheLibrary) {
    // Four results, the second without averages (not shown), three bad blocks.
    Set("resultSteps", 4);
    Set("emptyAt", 1);
    Set("badBlocks", 3);
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Bind<int (*)()>(script, "FakeScriptInitCalls")(), 1);
    EXPECT_EQ(Steps(), 5);
    ASSERT_NE(main->MeasChild, nullptr);
    EXPECT_EQ(Trace(0)->SorData->FxdParams->NAV, 4 * 4096);
    EXPECT_EQ(Trace(0)->SorData->DataPts->TNDP, 6000);
    EXPECT_TRUE(fs::exists(dir + "meas.sor"));

    // The statistics command reports the library's bad blocks and shows the noise window.
    main->MeasChild->DoAction(ctModeAveraging);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "Find transmit fault|       3");
    ASSERT_NE(main->MeasChild->AVR, nullptr);
    EXPECT_TRUE(main->MeasChild->AVR->isVisible());
}

TEST_F(MainMeasureTest, AnUnattendedRunLogsItsErrorAndClosesTheProgramAfterItsThread) {
    main->AutoStart = 1;
    Set("errorAt", 1);
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    QApplication::processEvents();
    EXPECT_TRUE(boxes.Texts.empty()) << "nobody answers a box in an unattended run";
    EXPECT_FALSE(fs::exists(dir + "meas.sor")) << "a failed run writes no trace";
    EXPECT_TRUE(main->Closed());
    // The end was asked for with no main loop running (the program's own loop would have ended):
    // a short main loop takes the request, so the next tests' loops run again.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

TEST_F(MainMeasureTest, TheWorkbookOfARunHoldsTheWindowsFirstTrace) {
    if (!workbook::HaveUnzip()) GTEST_SKIP() << "unzip not found";
    main->ExcelExport = 1;
    // The second run of a series: the window's first trace is not the one measured.
    main->SeriesCount = 1;
    main->MeasChild = main->NewChild("meas07.sor");
    auto first = std::make_unique<TRef>("meas07.sor");
    sorfix::MakeTrace(*first->SorData, 700, false);
    main->MeasChild->AddRef(first.release());
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(main->MeasChild->RefList->GetCount(), 2);
    const uint32_t measured = Trace(1)->SorData->DataPts->TNDP;
    ASSERT_NE(measured, 700u);
    ASSERT_TRUE(workbook::ArchiveIsWhole(dir + "meas.xlsx"));
    auto cells = workbook::Cells(dir + "meas.xlsx");
    EXPECT_EQ(cells["A1"], "TNDP");
    EXPECT_EQ(cells["B1"], "700");
    EXPECT_EQ(cells["A702"], "699");
    EXPECT_TRUE(fs::exists(dir + "meas.sor")) << "meas.sor holds the trace just measured";

    // A quick stop writes no trace files, but the workbook still.
    fs::remove(dir + "meas.xlsx");
    fs::remove(dir + "meas.sor");
    Set("waitForStop", 1);
    Start("actMeasFastStart");
    WaitSteps(Steps() + 20);
    main->MeasStopQuick();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(fs::exists(dir + "meas.sor"));
    ASSERT_TRUE(workbook::ArchiveIsWhole(dir + "meas.xlsx"));
    // The workbook holds the points of the stopped run's trace.
    const int32_t stopped = Trace(0)->SorData->GetPointCount();
    EXPECT_GT(stopped, 0);
    EXPECT_EQ(workbook::Cells(dir + "meas.xlsx")["B1"], std::to_string(stopped));
    EXPECT_TRUE(boxes.Texts.empty());
}

TEST_F(MainMeasureTest, TheWorkbookOfASmoothedRunHoldsTheTraceItsFileHolds) {
    if (!workbook::HaveUnzip()) GTEST_SKIP() << "unzip not found";
    main->ExcelExport = 1;
    main->Preferences.DoFilter = 1;
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Trace(0)->SorData->QZVParams->IsFiltered()) << "the window shows the trace smoothed";
    TSorData saved;
    {
        TSorFile f((dir + "meas.sor").c_str(), "rb");
        saved.Read(&f);
    }
    ASSERT_TRUE(workbook::ArchiveIsWhole(dir + "meas.xlsx"));
    auto cells = workbook::Cells(dir + "meas.xlsx");
    const int32_t n = saved.GetPointCount();
    ASSERT_GT(n, 100);
    EXPECT_EQ(cells["B1"], std::to_string(n));
    int differ = 0;
    for (int32_t i = 0; i < n; ++i) {
        const std::string cell = cells["C" + std::to_string(i + 3)];
        if (cell.empty() || std::fabs(std::strtod(cell.c_str(), nullptr) - saved.GetLevel(i)) > 1e-6) ++differ;
    }
    EXPECT_EQ(differ, 0) << "of " << n << " points";
}

TEST_F(MainMeasureTest, AWorkbookThatCannotBeWrittenIsToldInTheStatusBar) {
    main->ExcelExport = 1;
    main->Spreadsheet->MakeApplication = [] { return std::make_unique<TDeadApplication>(); };
    Start("actMeasAverStart");
    ASSERT_TRUE(WaitIdle());
    // The worker posted the message and ended without waiting for it.
    QElapsedTimer timer;
    timer.start();
    while (main->statusBar()->currentMessage().isEmpty() && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_NE(main->statusBar()->currentMessage().toStdString().find("Excel is not running."), std::string::npos)
        << main->statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(fs::exists(dir + "meas.xlsx"));
    EXPECT_TRUE(fs::exists(dir + "meas.sor")) << "the run's own files are not affected";
    EXPECT_TRUE(boxes.Texts.empty());
}
