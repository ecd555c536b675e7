// The batch and spreadsheet commands of the main window (offscreen), every dialog and box
// answered by the test: the cable protocol previewed, printed and saved as RTF, the batch list
// dialog and the traces it opens, adding a trace with its fibre data, the workbook a save writes
// with the spreadsheet option, and the export's messages from another thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QThread>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "analysis/batch/Refbatch.h"
#include "analysis/batch/sd_AddData.h"
#include "analysis/batch/sd_Batch.h"
#include "analysis/export/Excel.h"
#include "analysis/export/ExcelExport.h"
#include "analysis/math/SorFilter.h"
#include "analysis/report/ModulePrint.h"
#include "app/MainActionList.h"
#include "app/base/ModalResult.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "host/modules/Modules.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "model/SorSave.h"
#include "report/ReportTestTools.h"
#include "support/FrameControls.h"
#include "support/TestData.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "support/WorkbookCells.h"
#include "tests/app/ModalAnswer.h"
#include "tests/app/SaveAnswers.h"
#include "tests/export/DeadApplication.h"

namespace {

// The save dialog of the protocol's RTF file: in the folder, the name typed, accepted.
void AnswerRtfDialog(const std::string& folder, const std::string& typed) {
    AnswerModal<QFileDialog>([folder, typed](QFileDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("dlgRTFSave"));
        EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("Ref List (*.rtf)")});
        d->setDirectory(QString::fromStdString(folder));
        d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(typed));
        static_cast<QDialog*>(d)->accept();
    });
}

int Pictures(const std::string& rtf) {
    int n = 0;
    for (size_t p = rtf.find("{\\pict"); p != std::string::npos; p = rtf.find("{\\pict", p + 1)) ++n;
    return n;
}

void Pump(int ms = 50) {
    for (int i = 0; i < ms / 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

class BatchCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
        // The main window in a folder of its own, with its analysis library and no connection.
        ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[modules]\nauto=" + TestBinDir() + "/automat.so\n"));
        ASSERT_TRUE(WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=0\nCheckDevice=0\n"));
        main = std::make_unique<TfrmMain>(nullptr, dir);
        main->resize(1000, 760);
        main->show();
        main->Modules->Files->Init(&dialogs);
    }
    void TearDown() override {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TAction* Action(const char* name) const { return main->ActionTable().Find(name); }
    // A trace file of the fixtures at dir + name.
    std::string TraceFile(const std::string& name) {
        TSorData t;
        sorfix::MakeTrace(t, 1500, false);
        const std::string path = dir + name;
        EXPECT_TRUE(WriteSorFile(t, path.c_str()));
        return path;
    }
    // A new trace window with a trace of the fixtures named dir + name.
    TfrmChild* TraceWindow(const std::string& name) {
        auto* child = new TfrmChild(main.get());
        auto* ref = new TRef((dir + name).c_str());
        sorfix::MakeTrace(*ref->SorData, 1500, false);
        child->AddRef(ref);
        return child;
    }
    // A batch entry for a trace named path (module number module), without analysis.
    void AddEntry(const std::string& path, const char* module) {
        TRef ref(path.c_str());
        sorfix::MakeTrace(*ref.SorData, 1500, false);
        std::vector<TString> fields{module, "red", "G652", "blue"};
        main->AddToBatch(&ref, &fields, false);
    }

    std::string dir;
    std::unique_ptr<TfrmMain> main;
    TAnsweringDialogs dialogs;
    TAnsweringPrompter prompter;
};

} // namespace

TEST_F(BatchCommandsTest, ProtocolCommandsNeedEntries) {
    main->UpdateActions();
    for (const char* name : {"actBatchPreview", "actBatchPrint", "actBatchSaveRTF"})
        EXPECT_FALSE(Action(name)->isEnabled());
    EXPECT_TRUE(Action("actBatchFormShow")->isEnabled());
    AddEntry("/cable/a.sor", "1");
    main->UpdateActions();
    for (const char* name : {"actBatchPreview", "actBatchPrint", "actBatchSaveRTF"})
        EXPECT_TRUE(Action(name)->isEnabled());
}

TEST_F(BatchCommandsTest, PreviewAndPrintOfTheProtocolOnTheProgramsPrinter) {
    AddEntry("/cable/a.sor", "1");
    AddEntry("/cable/b.sor", "2");
    main->UpdateActions();
    bool shown = false;
    AnswerModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
        shown = true;
        d->reject();
    });
    Action("actBatchPreview")->trigger();
    EXPECT_TRUE(shown);

    QPrinter& printer = main->Modules->Print->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir + "printed.pdf"));
    Action("actBatchPrint")->trigger();
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext not found (poppler-utils)";
    const std::string text = PdfText(dir + "printed.pdf");
    EXPECT_NE(text.find("Сопроводительный паспорт"), std::string::npos) << text;
    EXPECT_EQ(PageCount(dir + "printed.pdf"), 2);
    EXPECT_TRUE(prompter.Texts.empty()) << prompter.Texts.front();
}

TEST_F(BatchCommandsTest, RtfOfTheProtocolGetsItsExtensionAndReportsAFailure) {
    AddEntry("/cable/a.sor", "1");
    main->UpdateActions();
    AnswerRtfDialog(dir, "report");
    Action("actBatchSaveRTF")->trigger();
    const std::string rtf = ReadFileText(dir + "report.rtf");
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(Pictures(rtf), 2); // the two reports' pages

    // The extension is looked for as it is written: "x.RTF" gets ".rtf" too.
    AnswerRtfDialog(dir, "x.RTF");
    Action("actBatchSaveRTF")->trigger();
    EXPECT_TRUE(std::filesystem::exists(dir + "x.RTF.rtf"));
    EXPECT_FALSE(std::filesystem::exists(dir + "x.RTF"));

    // A name that cannot be written (a folder of that name is there): text 3102 with the name.
    std::filesystem::create_directory(dir + "busy.rtf");
    AnswerRtfDialog(dir, "busy");
    Action("actBatchSaveRTF")->trigger();
    ASSERT_EQ(prompter.Texts.size(), 1u);
    EXPECT_EQ(prompter.Texts[0], dir + "busy.rtf - Error writing file.");
    EXPECT_EQ(prompter.Captions[0], "Error!");

    // Cancelled: nothing.
    AnswerModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    Action("actBatchSaveRTF")->trigger();
    EXPECT_EQ(prompter.Texts.size(), 1u);
}

TEST_F(BatchCommandsTest, BatchDialogThatAsksToOpenTheListLeavesTheAutomaticModeAndOpensTheTraces) {
    const std::string a = TraceFile("a.sor"), b = TraceFile("b.sor");
    AddEntry(a, "1");
    AddEntry(b, "1");
    main->Preferences.Add2BatchMode = 1103;
    AnswerModal<TfrmBatch>([](TfrmBatch* d) {
        EXPECT_EQ(d->gridBatchData->rowCount(), 2);
        d->HeaderEdits[0]->setText(QStringLiteral("OKL"));
        d->cbxOpenInVantrel->setChecked(true);
        d->btnOk->click();
    });
    Action("actBatchFormShow")->trigger();
    EXPECT_EQ(main->Preferences.Add2BatchMode, 1104);
    EXPECT_STREQ(main->BatchList->GetTitle(0).c_str(), "OKL");
    // The traces open in list order, and none goes into the list again.
    ASSERT_EQ(main->ChildCount(), 2);
    std::vector<std::string> titles;
    for (QMdiSubWindow* w : FrameControl<QMdiArea>(*main, "MdiArea")->subWindowList(QMdiArea::CreationOrder))
        titles.push_back(w->windowTitle().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"a.sor", "b.sor"}));
    EXPECT_EQ(main->BatchList->GetCount(), 2);

    // Leaving without the option opens nothing.
    AnswerModal<TfrmBatch>([](TfrmBatch* d) { d->btnOk->click(); });
    Action("actBatchFormShow")->trigger();
    EXPECT_EQ(main->ChildCount(), 2);
}

TEST_F(BatchCommandsTest, AddingWithFibreDataAsksForTheFieldsFirst) {
    auto* child = new TfrmChild(main.get());
    auto* ref = new TRef((dir + "span.sor").c_str());
    sorfix::MakeTrace(*ref->SorData, 1500, false);
    child->AddRef(ref);
    main->Preferences.Add2BatchMode = 1105;

    AnswerModal<TfrmAddData>([](TfrmAddData* d) { d->btnCancel->click(); });
    child->DoAction(ctBatchAdd);
    EXPECT_EQ(main->BatchList->GetCount(), 0);
    EXPECT_TRUE(child->AddedToBatch);

    AnswerModal<TfrmAddData>([](TfrmAddData* d) {
        ASSERT_EQ(d->Edits.size(), 4u);
        d->Edits[0]->setText(QStringLiteral("7"));
        d->Edits[2]->setText(QStringLiteral("G655"));
        d->btnOkClick();
    });
    child->DoAction(ctBatchAdd);
    ASSERT_EQ(main->BatchList->GetCount(), 1);
    const TBatchData* entry = main->BatchList->GetItem(0);
    ASSERT_EQ(entry->GetFieldCount(), 4);
    EXPECT_STREQ(entry->GetField(0).c_str(), "7");
    EXPECT_STREQ(entry->GetField(1).c_str(), "");
    EXPECT_STREQ(entry->GetField(2).c_str(), "G655");
    EXPECT_EQ(entry->GetRef()->FileName, TString((dir + "span.sor").c_str()));
}

TEST_F(BatchCommandsTest, SaveWithTheSpreadsheetOptionWritesAWorkbookBesideTheTrace) {
    if (!workbook::HaveUnzip()) GTEST_SKIP() << "unzip not found";
    auto* child = new TfrmChild(main.get());
    auto* ref = new TRef((dir + "span 4.sor").c_str());
    sorfix::MakeTrace(*ref->SorData, 1500, false);
    child->AddRef(ref);
    child->Save(false);
    EXPECT_TRUE(std::filesystem::exists(dir + "span 4.sor"));
    EXPECT_FALSE(std::filesystem::exists(dir + "span 4.xlsx")); // the option is off

    main->ExcelExport = 1;
    child->Save(false);
    ASSERT_TRUE(workbook::ArchiveIsWhole(dir + "span 4.xlsx"));
    auto cells = workbook::Cells(dir + "span 4.xlsx");
    EXPECT_EQ(cells["A1"], "TNDP");
    EXPECT_EQ(cells["B1"], "1500");
    EXPECT_EQ(cells["B2"], "km"); // the unit of the distances, which are in km
    EXPECT_EQ(cells["A1502"], "1499");
    EXPECT_TRUE(prompter.Texts.empty());
}

// Save As, and the first Save of a measured trace (which asks for a name), write the workbook as
// Save does.
TEST_F(BatchCommandsTest, SaveAsWithTheSpreadsheetOptionWritesAWorkbookToo) {
    if (!workbook::HaveUnzip()) GTEST_SKIP() << "unzip not found";
    main->ExcelExport = 1;
    TfrmChild* child = TraceWindow("meas01.sor");
    child->RefList->GetRef(0)->NotSaved = 1;
    const struct {
        int tag;    // the command
        int answer; // of the save dialog: 0 cancels
        const char* name;
    } saves[] = {{ctFileSave, 1, "route 9"}, {ctFileSaveAs, 1, "route 10"}, {ctFileSaveAs, 0, "route 11"}};
    for (const auto& c : saves) {
        dialogs.Answer = c.answer;
        dialogs.Typed = dir + c.name + ".sor";
        child->DoAction(c.tag);
        const std::string book = dir + c.name + ".xlsx";
        EXPECT_EQ(std::filesystem::exists(dir + c.name + ".sor"), c.answer != 0) << c.name;
        if (c.answer == 0) {
            EXPECT_FALSE(std::filesystem::exists(book)) << "cancelled: nothing written";
            continue;
        }
        ASSERT_TRUE(workbook::ArchiveIsWhole(book)) << c.name;
        EXPECT_EQ(workbook::Cells(book)["B1"], "1500");
    }
    EXPECT_TRUE(prompter.Texts.empty());
}

TEST_F(BatchCommandsTest, TheWorkbookOfATraceShownSmoothedHoldsThePointsItsFileHolds) {
    if (!workbook::HaveUnzip()) GTEST_SKIP() << "unzip not found";
    main->ExcelExport = 1;
    auto* child = new TfrmChild(main.get());
    auto* ref = new TRef((dir + "smoothed.sor").c_str());
    sorfix::MakeTrace(*ref->SorData, 1500, false);
    TSorFilter(ref->SorData).Apply(5); // the trace command's smoothing
    ASSERT_NE(ref->SorData->RawDataPts, nullptr);
    child->AddRef(ref);
    std::vector<double> shown;
    for (int32_t i = 0; i < 1500; ++i) shown.push_back(ref->SorData->GetLevel(i));
    child->Save(false);

    TSorData saved;
    {
        TSorFile f((dir + "smoothed.sor").c_str(), "rb");
        saved.Read(&f);
    }
    ASSERT_EQ(saved.GetPointCount(), 1500);
    ASSERT_TRUE(workbook::ArchiveIsWhole(dir + "smoothed.xlsx"));
    auto cells = workbook::Cells(dir + "smoothed.xlsx");
    EXPECT_EQ(cells["B1"], "1500");
    int differ = 0, smoothed = 0;
    for (int32_t i = 0; i < 1500; ++i) {
        const std::string cell = cells["C" + std::to_string(i + 3)];
        if (cell.empty() || std::fabs(std::strtod(cell.c_str(), nullptr) - saved.GetLevel(i)) > 1e-6) ++differ;
        if (std::fabs(shown[size_t(i)] - saved.GetLevel(i)) > 1e-6) ++smoothed;
    }
    EXPECT_EQ(differ, 0) << "of 1500 points";
    EXPECT_GT(smoothed, 100) << "the window shows other points than the file holds";
    // The window still shows the trace smoothed.
    EXPECT_NE(ref->SorData->RawDataPts, nullptr);
    EXPECT_DOUBLE_EQ(ref->SorData->GetLevel(700), shown[700]);
    EXPECT_TRUE(prompter.Texts.empty());
}

TEST_F(BatchCommandsTest, ExportMessagesFromAnotherThreadArePostedWithoutWaiting) {
    TSorData trace;
    sorfix::MakeTrace(trace, 300, false);
    // The worker reports a text file it cannot write and goes on: the box comes on the GUI
    // thread afterwards. The GUI thread waits for the worker meanwhile without running events.
    std::atomic<bool> written{true};
    std::thread worker([&] { written = main->WriteTextFile(&trace, dir + "none/meas.txt"); });
    worker.join();
    EXPECT_FALSE(written);
    EXPECT_TRUE(prompter.Texts.empty());
    Pump();
    ASSERT_EQ(prompter.Texts.size(), 1u);
    EXPECT_EQ(prompter.Texts[0], dir + "none/meas.txt - Error writing file.");
    EXPECT_EQ(prompter.Captions[0], "Error!");

    // A spreadsheet application that does not start: its text in the status bar.
    main->Spreadsheet->MakeApplication = [] { return std::make_unique<TDeadApplication>(); };
    std::thread measurement([&] { main->ExportTraceToExcel(&trace, dir + "meas.xls"); });
    measurement.join();
    Pump();
    EXPECT_NE(main->statusBar()->currentMessage().toStdString().find("Excel is not running."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "meas.xlsx"));
}
