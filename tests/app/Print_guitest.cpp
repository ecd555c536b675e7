// The report commands of the program (offscreen): Print preview (107) and Print (108) of a
// trace window through the report builder the module host owns, and Print setup (106) on the
// program's printer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QPrinter>
#include <QStandardPaths>

#include "analysis/report/ModulePrint.h"
#include "analysis/report/ReportFields.h"
#include "analysis/report/sd_Print.h"
#include "app/MainActionList.h"
#include "app/base/DialogTexts.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "tests/app/ModalAnswer.h"
#include "host/modules/Modules.h"
#include "model/LenUnit.h"
#include "analysis/TraceBuilder.h"
#include "support/BoxRecorder.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"

namespace {

class PrintCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of its own: the printer set-up keeps its choice in the folder's settings.
        appDir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
        main = std::make_unique<TfrmMain>(nullptr, appDir);
        main->resize(1000, 760);
        main->show();
        child = new TfrmChild(main.get());
        auto* ref = new TRef("/data/print/span 3.sor");
        sorfix::MakeTrace(*ref->SorData, 3000, false);
        child->AddRef(ref);
    }
    void TearDown() override { main.reset(); }

    TModulePrint& Print() { return *main->Modules->Print; }
    // A command of the main window's menus, as the user chooses it.
    void Choose(const char* action) {
        main->UpdateActions();
        TAction* a = main->ActionTable().Find(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }

    std::string appDir;
    std::unique_ptr<TfrmMain> main;
    TfrmChild* child = nullptr;
};

} // namespace

TEST_F(PrintCommandsTest, TheHostOwnsTheBuilderWithTheMainWindowsSettings) {
    ASSERT_NE(main->Modules->Print, nullptr);
    EXPECT_EQ(Print().Preferences, &main->Preferences);
    EXPECT_EQ(Print().Colors, &main->Colors);
    EXPECT_EQ(ProcessLenUnit(), main->LenUnit.get());
}

TEST_F(PrintCommandsTest, PreviewShowsTheTraceWindowsReport) {
    bool shown = false;
    AnswerModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
        shown = true;
        EXPECT_TRUE(dialog->windowState() & Qt::WindowMaximized);
        // Without a window manager to maximise it, it still covers the screen's free area.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_GE(dialog->width(), screen.width() * 9 / 10);
        EXPECT_GE(dialog->height(), screen.height() * 9 / 10);
        dialog->reject();
    });
    child->DoAction(ctFilePreview);
    EXPECT_TRUE(shown);
    ASSERT_NE(Print().Form, nullptr);
    EXPECT_EQ(Print().Refs, child->RefList.get());
    EXPECT_EQ(Print().BorderRect, child->RefBox->MarkersBox->GetBorderRect());
    EXPECT_EQ(Print().Form->lblFileName->Caption, QStringLiteral("/data/print/span 3.sor"));
}

TEST_F(PrintCommandsTest, PrintGoesToTheProgramsPrinter) {
    const std::string path = ScratchDir("print-command") + "/printed.pdf";
    Print().Printer().setOutputFormat(QPrinter::PdfFormat);
    Print().Printer().setOutputFileName(QString::fromStdString(path));
    child->DoAction(ctFilePrint);
    const std::vector<unsigned char> pdf = ReadFileBytes(path);
    ASSERT_GT(pdf.size(), 1000u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
}

TEST_F(PrintCommandsTest, PrintSetupRunsThePrinterDialogOnTheProgramsPrinter) {
    QPrinter* seen = nullptr;
    QString button;
    AnswerModal<QPrintDialog>([&](QPrintDialog* dialog) {
        seen = dialog->printer();
        // The set-up prints nothing: its button says so.
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) button = ok->text().remove('&');
        dialog->reject();
    });
    main->FilePrintSetup();
    EXPECT_EQ(seen, &Print().Printer());
    EXPECT_EQ(button.toStdString(), "OK");
}

// The PDF file chosen in the printer set-up is where the reports go after the next start too,
// still following the trace it was named after; a set-up cancelled keeps nothing.
TEST_F(PrintCommandsTest, ThePdfChosenIsKeptForTheNextStart) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed";
    const QString folder = QString::fromStdString(ScratchDir("print-kept"));
    child->RefList->GetRef(0)->FileName = (folder + QStringLiteral("/route 9.sor")).toLocal8Bit().constData();
    Print().Printer().setOutputFormat(QPrinter::PdfFormat);
    Print().Printer().setOutputFileName(folder + QStringLiteral("/chosen.pdf"));
    AnswerModal<QPrintDialog>([&](QPrintDialog* dialog) { dialog->accept(); });
    main->FilePrintSetup();
    const QString chosen = Print().Printer().outputFileName();
    ASSERT_FALSE(chosen.isEmpty());

    // Another start in the same folder: a cancelled set-up there changes nothing kept.
    main.reset();
    main = std::make_unique<TfrmMain>(nullptr, appDir);
    EXPECT_EQ(Print().Printer().outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(Print().Printer().outputFileName(), chosen);
    EXPECT_EQ(Print().OutputTrace, (folder + QStringLiteral("/route 9.sor")).toStdString());
    AnswerModal<QPrintDialog>([&](QPrintDialog* dialog) { dialog->reject(); });
    main->FilePrintSetup();
    main.reset();
    main = std::make_unique<TfrmMain>(nullptr, appDir);
    EXPECT_EQ(Print().Printer().outputFileName(), chosen);
    main.reset();
    EXPECT_NE(ReadFileText(appDir + "ref_user.ini").find("[print]\nprinter=\npdf=" + chosen.toStdString()),
              std::string::npos);
}

// A PDF chosen for one trace follows the trace printed: set up for another window's trace, the
// dialog proposes that trace's PDF, and printing writes there, not over the first one's file.
TEST_F(PrintCommandsTest, APdfChosenForAnotherTraceTakesTheActiveTracesName) {
    const QString dir = QString::fromStdString(ScratchDir("print-follow"));
    QPrinter& printer = Print().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir + QStringLiteral("/meas01_1550.pdf"));
    Print().OutputTrace = "/data/print/meas01_1550.sor"; // chosen while that trace was active

    QString proposed, docName;
    AnswerModal<QPrintDialog>([&](QPrintDialog* dialog) {
        proposed = dialog->printer()->outputFileName();
        docName = dialog->printer()->docName();
        dialog->reject();
    });
    main->FilePrintSetup();
    EXPECT_EQ(proposed, dir + QStringLiteral("/span 3.pdf"));
    EXPECT_EQ(docName, QStringLiteral("span 3.sor"));

    // Chosen again for the first trace, then printed from this window.
    printer.setOutputFileName(dir + QStringLiteral("/meas01_1550.pdf"));
    Print().OutputTrace = "/data/print/meas01_1550.sor";
    child->DoAction(ctFilePrint);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/meas01_1550.pdf")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/span 3.pdf")));

    // A name of the user's own stays.
    printer.setOutputFileName(dir + QStringLiteral("/route report.pdf"));
    Print().OutputTrace = "/data/print/meas01_1550.sor";
    child->DoAction(ctFilePrint);
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/route report.pdf")));
}

namespace {

// The output of a poppler tool on a PDF; empty when the tool is not installed.
std::string PopplerOutput(const char* tool, const QStringList& args) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return std::string();
    QProcess p;
    p.start(QString::fromLatin1(tool), args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

// The messages of failed prints (caption "!") among the boxes shown.
std::vector<std::string> PrintErrors(const TBoxes& boxes) {
    std::vector<std::string> errors;
    for (const std::string& box : boxes.Texts)
        if (box.rfind("!|", 0) == 0) errors.push_back(box);
    return errors;
}

} // namespace

// Without a printer, File > Print says why it cannot print and leaves printing usable: Print
// Setup proposes a PDF named after the trace in a folder that exists (the trace's own, or the
// working folder when the trace's folder is gone; a proposal not taken is withdrawn), and the
// next Print writes it.
TEST_F(PrintCommandsTest, AFailedPrintSaysWhyAndPrintingGoesOn) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed";
    TBoxes boxes;
    Choose("actFilePrint");
    ASSERT_EQ(PrintErrors(boxes).size(), 1u);
    EXPECT_EQ(PrintErrors(boxes)[0],
              "!|Print error!\nNo printer is installed and no PDF file is chosen: choose \"Print to "
              "File (PDF)\" and the file's name in File > Print Setup...");

    // The trace's folder ("/data/print") does not exist: the working folder, and Cancel.
    QString proposed;
    AnswerModal<QPrintDialog>([&](QPrintDialog* dialog) {
        proposed = dialog->printer()->outputFileName();
        EXPECT_EQ(dialog->printer()->docName(), QStringLiteral("span 3.sor"));
        dialog->reject();
    });
    Choose("actFilePrintSetup");
    EXPECT_EQ(proposed, QDir::current().filePath(QStringLiteral("span 3.pdf")));
    EXPECT_TRUE(Print().Printer().outputFileName().isEmpty());

    // A trace in a folder of its own: the PDF beside it, taken with OK, and printed.
    const QString folder = QString::fromStdString(ScratchDir("print-after-failure"));
    child->RefList->GetRef(0)->FileName = (folder + QStringLiteral("/demo ab.sor")).toLocal8Bit().constData();
    AnswerModal<QPrintDialog>([&](QPrintDialog* dialog) {
        proposed = dialog->printer()->outputFileName();
        dialog->accept();
    });
    Choose("actFilePrintSetup");
    EXPECT_EQ(proposed, folder + QStringLiteral("/demo ab.pdf"));
    Choose("actFilePrint");
    EXPECT_EQ(PrintErrors(boxes).size(), 1u) << PrintErrors(boxes).back();
    const std::vector<unsigned char> pdf = ReadFileBytes((folder + QStringLiteral("/demo ab.pdf")).toStdString());
    ASSERT_GT(pdf.size(), 1000u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
}

// The report's own form is landscape; the shipped portrait set-up, chosen in the preferences,
// prints it on portrait pages: every field of the header whole, then the key event table with
// the section table under it.
TEST_F(PrintCommandsTest, ThePortraitSetUpPrintsEveryFieldOnAPortraitPage) {
    TBoxes boxes;
    TSorData& s = *child->RefList->GetSorData(0);
    sorfix::FillRouteFields(s);
    auto at = [&s](double km) { return int32_t(std::lround(s.FxdParams->DistanceToTime(km))); };
    s.KeyEvents->Events->Clear();
    AddKeyEvent(&s, 0, "1F9999");
    AddKeyEvent(&s, at(1.0), "0F9999")->EL = 300;
    s.QZVEvents->Events->Clear();
    AddSection(&s, at(0.5), at(1.5))->EL = 220;
    main->Preferences.PrintEx = 1;
    main->Preferences.PrintExSetupFile = "PortraitReport._pe";
    Print().ExeDir = VANTREL_RES_FILES;
    const std::string path = ScratchDir("print-portrait") + "/portrait.pdf";
    Print().Printer().setOutputFormat(QPrinter::PdfFormat);
    Print().Printer().setOutputFileName(QString::fromStdString(path));
    Choose("actFilePrint");
    EXPECT_TRUE(PrintErrors(boxes).empty()) << PrintErrors(boxes).front();
    ASSERT_GT(ReadFileBytes(path).size(), 1000u);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no poppler-utils";
    const std::string text = PopplerOutput("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    const std::string info = PopplerOutput("pdfinfo", {QString::fromStdString(path)});
    EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info; // portrait

    const TRef* ref = child->RefList->GetRef(0);
    const TRect values = child->RefBox->MarkersBox->GetValueRect(), window = child->RefBox->MarkersBox->GetBorderRect();
    for (int code :
         {rfFFN,  rfCID, rfFID, rfFT, rfOL, rfTL,  rfCDF, rfTT, rfOP, rfCMT, rfDTS, rfMFIDOTDR, rfSOB,  rfRI,  rfBC,
          rfLMAX, rfL1,  rfL2,  rfDL, rfTP, rfNAV, rfLT,  rfRT, rfET, rfCT,  rfEEL, rfORL,      rfVRXS, rfVRYS}) {
        // The file name heads the page without a caption, as on the landscape page.
        const std::string field = TextToUtf8(code == rfFFN ? ReportFieldValue(code, ref, &values, &window)
                                                           : ReportFieldText(code, ref, &values, &window));
        EXPECT_NE(text.find(field), std::string::npos) << field << "\n" << text;
    }
    // The section table under the key event table, at its left edge.
    const size_t events = text.find("Events"), sections = text.find("Sections");
    ASSERT_NE(sections, std::string::npos) << text;
    EXPECT_LT(events, sections);
    auto column = [&text](size_t at) { return at - (text.rfind('\n', at) + 1); };
    EXPECT_EQ(column(sections), column(events));
}
