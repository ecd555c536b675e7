// The report commands of the program (offscreen): Print preview (107) and Print (108) of a
// trace window through the report builder the module host owns, and Print setup (106) on the
// program's printer.
#include <gtest/gtest.h>

#include <QFile>
#include <QPrintDialog>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QPrinter>

#include "analysis/report/ModulePrint.h"
#include "analysis/report/sd_Print.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "tests/app/ModalAnswer.h"
#include "host/modules/Modules.h"
#include "model/LenUnit.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"

namespace {

class PrintCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        main = std::make_unique<TfrmMain>();
        main->resize(1000, 760);
        main->show();
        child = new TfrmChild(main.get());
        auto* ref = new TRef("/data/print/span 3.sor");
        sorfix::MakeTrace(*ref->SorData, 3000, false);
        child->AddRef(ref);
    }
    void TearDown() override { main.reset(); }

    TModulePrint& Print() { return *main->Modules->Print; }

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
    AnswerModal<QPrintDialog>([&](QPrintDialog* dialog) {
        seen = dialog->printer();
        dialog->reject();
    });
    main->FilePrintSetup();
    EXPECT_EQ(seen, &Print().Printer());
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
