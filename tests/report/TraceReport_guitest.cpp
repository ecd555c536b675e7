// The trace report as the report builder makes it: a generated trace with three key events and
// two vendor sections, printed to PDF (through a PDF writer and through the printer in PDF
// mode) and read back with poppler's pdftotext and pdftoppm; the form's tables, pictures and
// black-and-white printing; a printer that cannot print.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QProcess>
#include <QImage>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/TraceBuilder.h"
#include "analysis/report/ModulePrint.h"
#include "analysis/report/ReportFields.h"
#include "analysis/report/sd_Print.h"
#include "app/base/DialogTexts.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/base/StringResource.h"
#include "host/LogCapture.h"
#include "report/ReportPlaces.h"
#include "report/ReportTestTools.h"
#include "model/FileWrite.h"
#include "model/LenUnit.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "synth/SynthTrace.h"

namespace {

class TraceReportTest : public TReportTest {
protected:
    void SetUp() override {
        TReportTest::SetUp();
        table.FontName = "MS Sans Serif";
        preferences.ShowEventBar = 1;
        preferences.ShowEventInfo = 1;

        auto* ref = new TRef("/traces/route 12/fibre-07.sor");
        std::string error;
        ASSERT_TRUE(BuildSynthTrace("length=6 event=2,0.3 end=4.5,-35 noise=none", *ref->SorData, &error)) << error;
        TSorData& s = *ref->SorData;
        const TSorBlockFixedParameters& fx = *s.FxdParams;
        auto at = [&](double km) { return int32_t(std::lround(fx.DistanceToTime(km))); };
        s.KeyEvents->Events->Clear();
        AddKeyEvent(&s, 0, "1F9999")->ER = -45000;
        auto* splice = AddKeyEvent(&s, at(2.0), "0F9999");
        splice->EL = 300;
        splice->ACI = 350; // above the vendor threshold: "*"
        auto* end = AddKeyEvent(&s, at(4.5), "2E9999");
        end->ER = -14000; // saturated: ">"
        end->ACI = 200;
        s.KeyEvents->EEL = 1250;
        s.KeyEvents->ORL = 31500;
        s.QZVParams->CT = 300;
        s.FxdParams->ET = 3000;
        s.QZVEvents->Events->Clear();
        AddSection(&s, at(0.5), at(1.5), "2P")->EL = 220;
        AddSection(&s, at(3.0), at(3.0), "LS")->EL = 100; // no length: "?"
        ASSERT_EQ(refs.Add(ref), 1);
        ViewWholeRange();
    }

    // The report printed through a PDF writer, as the print command does.
    std::string WritePdf(const std::string& name) {
        const std::string path = ScratchDir("trace-report") + "/" + name;
        EXPECT_EQ(PrintPdf(path), 1);
        return path;
    }
};

} // namespace

TEST_F(TraceReportTest, PdfHoldsTheTitleTheTablesAndTheirMarks) {
    REQUIRE_POPPLER();
    const std::string pdf = WritePdf("report.pdf");
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("/traces/route 12/fibre-07.sor"), std::string::npos) << text;
    EXPECT_NE(text.find("Events"), std::string::npos);
    EXPECT_NE(text.find("Sections"), std::string::npos);
    EXPECT_NE(text.find("End-to-end loss:"), std::string::npos);
    EXPECT_NE(text.find("Optical return loss:"), std::string::npos);
    EXPECT_NE(text.find("1.250"), std::string::npos);
    EXPECT_NE(text.find("31.500"), std::string::npos);
    EXPECT_NE(text.find(">-14.000"), std::string::npos); // saturated reflectance
    EXPECT_NE(text.find(">3.000"), std::string::npos);   // the end's loss is the end threshold
    EXPECT_NE(text.find("*0.350"), std::string::npos);   // attenuation above the threshold
    EXPECT_NE(text.find("0.220"), std::string::npos);    // the first section's loss
    EXPECT_NE(text.find("?"), std::string::npos);        // the section without length
    EXPECT_NE(text.find("Cumulative loss"), std::string::npos);
    EXPECT_NE(text.find("CID:"), std::string::npos);
    EXPECT_NE(text.find("Lmax="), std::string::npos);
    EXPECT_EQ(PageCount(pdf), 1);
    // Three key event rows numbered from 0, two section rows from 1, on one landscape page.
    const QImage page = PdfPage(pdf);
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());

    // Trace pixels inside the trace picture (its design place: 20, 0 on the title band, under the
    // page header, inside the margins), in the trace's colour.
    const int left = int(MmToDesign(20)) + 20, top = int(MmToDesign(10)) + 24;
    int coloured = 0, dark = 0;
    for (int y = top + 3; y < top + 286; ++y)
        for (int x = left + 3; x < left + 510; ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() > c.red() + 40 && c.blue() > c.green() + 40) ++coloured;
            if (c.lightness() < 128) ++dark;
        }
    EXPECT_GT(coloured, 100);
    EXPECT_GT(dark, 300);
    EXPECT_TRUE(prompter.Boxes.empty());
}

TEST_F(TraceReportTest, BlackAndWhiteWhenColourPrintingIsOff) {
    REQUIRE_POPPLER();
    preferences.PrintColor = 0;
    const QImage page = PdfPage(WritePdf("mono.pdf"));
    ASSERT_FALSE(page.isNull());
    int grey = 0, other = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            (spread <= 3 ? grey : other)++;
        }
    EXPECT_EQ(other, 0);
    EXPECT_GT(grey, 0);
    // The form's bands and texts themselves.
    for (const auto& band : print.Form->QuickReport.Bands()) EXPECT_EQ(band->Color, QColor(Qt::white));
    EXPECT_EQ(print.Form->lblFileName->Font.Color, QColor(Qt::black));
}

TEST_F(TraceReportTest, ThePrinterInPdfModeGetsTheSameText) {
    REQUIRE_POPPLER();
    const std::string viaWriter = PdfText(WritePdf("writer.pdf"));
    const std::string path = ScratchDir("trace-report-printer") + "/printer.pdf";
    print.Printer().setOutputFormat(QPrinter::PdfFormat);
    print.Printer().setOutputFileName(QString::fromStdString(path));
    ASSERT_EQ(print.PrintReport(&refs, &V, &B, 1), 1);
    EXPECT_EQ(PdfText(path), viaWriter);
    // The PDF is named after the report: the trace's path.
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(path)});
    info.waitForFinished(60000);
    EXPECT_NE(info.readAllStandardOutput().toStdString().find("/traces/route 12/fibre-07.sor"), std::string::npos);
    // The language's font name is back.
    EXPECT_EQ(std::string(table.GetFontName().c_str()), "MS Sans Serif");
}

// A print that fails says why, under "Print error!", and in the log; a PDF that cannot be
// written leaves the file of that name as it was.
TEST_F(TraceReportTest, APrintThatFailsSaysWhyAndKeepsTheOldPdf) {
    TLogCapture log("trace-report-log");
    const std::string folder = ScratchDir("trace-report-bad");
    print.Printer().setOutputFormat(QPrinter::PdfFormat);
    print.Printer().setOutputFileName(QString::fromStdString(folder + "/no/such/dir/x.pdf"));
    EXPECT_EQ(print.PrintReport(&refs, &V, &B, 1), 0);
    ASSERT_EQ(prompter.Boxes.size(), 1u);
    const std::string missing = "The PDF file " + folder +
                                "/no/such/dir/x.pdf cannot be written: " + std::strerror(ENOENT) + ".";
    EXPECT_EQ(prompter.Boxes[0].Text, "Print error!\n" + missing);
    EXPECT_EQ(prompter.Boxes[0].Caption, "!");
    EXPECT_EQ(prompter.Boxes[0].Icon, piError);
    EXPECT_EQ(log.Count("M E\t error doing print. " + missing), 1) << log.Text();
    EXPECT_EQ(std::string(table.GetFontName().c_str()), "MS Sans Serif");
    // Any other mode only builds the report.
    EXPECT_EQ(print.PrintReport(&refs, &V, &B, 7), 1);
    EXPECT_EQ(prompter.Boxes.size(), 1u);

    // A write that fails half way: the older PDF stays whole, and no new file is left beside it.
    const std::string old = folder + "/route.pdf";
    ASSERT_TRUE(WriteFileText(old, "an older report"));
    print.Printer().setOutputFileName(QString::fromStdString(old));
    SetFileWriteFault([](const char* step, const char*) { return std::string(step) == "write" ? ENOSPC : 0; });
    EXPECT_EQ(print.PrintReport(&refs, &V, &B, 1), 0);
    SetFileWriteFault(nullptr);
    ASSERT_EQ(prompter.Boxes.size(), 2u);
    EXPECT_NE(prompter.Boxes[1].Text.find("The PDF file " + old + " cannot be written: " + std::strerror(ENOSPC)),
              std::string::npos)
        << prompter.Boxes[1].Text;
    EXPECT_EQ(ReadFileText(old), "an older report");
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden), QStringList{"route.pdf"});
    // The same printer then prints.
    EXPECT_EQ(print.PrintReport(&refs, &V, &B, 1), 1);
    EXPECT_EQ(ReadFileText(old).substr(0, 5), "%PDF-");
    EXPECT_EQ(prompter.Boxes.size(), 2u);
}

// A Qt printer whose job could not start takes no new settings ("Cannot be changed while printer
// is active"): the program's printer is then made anew with the same settings.
TEST_F(TraceReportTest, APrinterAFailedJobLeftActiveIsMadeAnew) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed";
    QPrinter& stuck = print.Printer();
    ASSERT_EQ(stuck.outputFormat(), QPrinter::PdfFormat); // no printer: a PDF without a name
    stuck.setDocName(QStringLiteral("fibre-07.sor"));
    stuck.setCopyCount(3);
    stuck.setColorMode(QPrinter::GrayScale);
    stuck.setPageOrientation(QPageLayout::Portrait);
    {
        QPainter painter;
        EXPECT_FALSE(painter.begin(&stuck)); // no file to write: the job cannot start
    }
    ASSERT_EQ(stuck.printerState(), QPrinter::Active);

    QPrinter& renewed = print.Printer();
    EXPECT_EQ(renewed.printerState(), QPrinter::Idle);
    EXPECT_EQ(renewed.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(renewed.docName(), QStringLiteral("fibre-07.sor"));
    EXPECT_EQ(renewed.copyCount(), 3);
    EXPECT_EQ(renewed.colorMode(), QPrinter::GrayScale);
    EXPECT_EQ(renewed.pageLayout().orientation(), QPageLayout::Portrait);
    const std::string path = ScratchDir("trace-report-renewed") + "/renewed.pdf";
    renewed.setOutputFileName(QString::fromStdString(path));
    EXPECT_EQ(print.Printer().outputFileName(), QString::fromStdString(path));
    EXPECT_EQ(print.PrintReport(&refs, &V, &B, 1), 1);
    EXPECT_EQ(ReadFileText(path).substr(0, 5), "%PDF-");
    EXPECT_TRUE(prompter.Boxes.empty());
}

TEST_F(TraceReportTest, FormFillsTextsUnitsAndPictures) {
    ASSERT_EQ(print.PrintReport(&refs, &V, &B, 2), 1);
    TfrmPrint& form = *print.Form;
    EXPECT_EQ(form.SorData, refs.GetSorData(0));
    EXPECT_EQ(form.lblFileName->Caption, QStringLiteral("/traces/route 12/fibre-07.sor"));
    EXPECT_EQ(form.lblEventsSOR->Caption, QStringLiteral("Events"));
    EXPECT_EQ(form.lblEventsSOR->Font.Name, QStringLiteral("Courier New")); // the report's language font
    EXPECT_EQ(form.lblAttenuationUnit->Caption, QStringLiteral("dB/km"));
    EXPECT_EQ(form.lblLoss3Unit->Caption, QStringLiteral("dB/km"));
    EXPECT_EQ(form.lblLocBegUnit->Caption, QStringLiteral("km"));
    EXPECT_EQ(form.lblEELV->Caption, QStringLiteral("1.250 dB"));
    ASSERT_EQ(form.ColumnCopies.size(), 22u);
    for (const auto& [copy, original] : form.ColumnCopies) {
        EXPECT_EQ(copy->Name, original->Name + "A");
        EXPECT_EQ(copy->Caption, original->Caption);
        EXPECT_EQ(copy->Parent, form.ColumnHeaderBand);
    }
    EXPECT_EQ(form.RefMemo->Lines.size(), 15);
    EXPECT_EQ(form.RefMemo1->Lines.size(), 9);
    EXPECT_TRUE(form.RefMemo1->Lines[0].startsWith("CID:"));
    EXPECT_EQ(form.imgRef->Picture.size(), QSize(513, 289));
    EXPECT_EQ(form.imgRefOverview->Picture.size(), QSize(220, 137));
    // Tags: tables -1, the footer -2, the rest 0.
    for (const auto& c : form.QuickReport.Components()) {
        const int expected = c.get() == form.lblFooter ? -2
                             : (c->Parent == form.DetailBand || c->Parent == form.QRSubDetail ||
                                c->Parent == form.ColumnHeaderBand)
                                 ? -1
                                 : 0;
        EXPECT_EQ(c->Tag, expected) << c->Name.toStdString();
    }
    // No picture file was written next to the program.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(TestBinDir() + "/~tmpbmp.bmp")));
}

TEST_F(TraceReportTest, PortraitPutsTheSectionsUnderTheEvents) {
    ASSERT_EQ(print.BuildReport(&refs, &V, &B), 1);
    TfrmPrint& form = *print.Form;
    form.QuickReport.Page.Paper.Orientation = poPortrait;
    const int d = form.lblEventsQZV->Left - form.lblEventsSOR->Left;
    EXPECT_EQ(d, 528);
    const int no1 = form.lblNo1V->Left, no1Copy = form.ColumnCopies[13].first->Left;
    form.PrepareBands();
    EXPECT_EQ(form.ColumnBand, nullptr);
    EXPECT_EQ(form.lblEventsQZV->Left, form.lblEventsSOR->Left);
    EXPECT_EQ(form.lblNo1V->Left, no1 - d);
    EXPECT_EQ(form.ColumnCopies[13].first->Left, no1Copy - d);
    EXPECT_EQ(form.lblNoV->Left, 20); // the key table stays

    // One page: 3 key rows, then the section titles and 2 rows at the same left edge.
    const std::vector<TPageImage> pages = RenderPageImages(form.QuickReport, 96);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_LT(pages[0].Image.width(), pages[0].Image.height());
    // The preview draws the pages again whenever it asks: each generation starts afresh.
    const std::vector<TPageImage> again = RenderPageImages(form.QuickReport, 96);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].Image, pages[0].Image);
}

TEST_F(TraceReportTest, ColumnHeaderRepeatsTheTitlesOnLaterPages) {
    REQUIRE_POPPLER();
    TSorData& s = *refs.GetSorData(0);
    const TSorBlockFixedParameters& fx = *s.FxdParams;
    for (int i = 0; i < 60; ++i)
        AddKeyEvent(&s, int32_t(std::lround(fx.DistanceToTime(4.6 + i * 0.01))), "0F9999")->EL = 10;
    const std::string pdf = WritePdf("long.pdf");
    EXPECT_GE(PageCount(pdf), 2);
    const std::string text = PdfText(pdf);
    // The titles once under the title block and again at the top of every later page.
    EXPECT_EQ(Count(text, "Events"), PageCount(pdf)) << text;
    EXPECT_EQ(Count(text, "Cumulative loss"), PageCount(pdf));
}

// The tables' titles, units and values stand apart by at least a blank in every row, in the
// order of their columns: none runs into the next, as "Splice lossReflectanceOF loss" did.
TEST_F(TraceReportTest, TableTextsStandApartInTheirColumns) {
    // The widest values a key event shows.
    TSorBlockKeyEvents1E& wide = *refs.GetSorData(0)->KeyEvents->GetEvent(1);
    wide.EC = "1F9999";
    wide.ER = -34156;
    wide.EL = -12428;
    wide.ACI = 12321;
    ASSERT_EQ(print.BuildReport(&refs, &V, &B), 1);
    TfrmPrint& f = *print.Form;
    f.PrepareBands();
    auto apart = [](const std::vector<TQRLabel*>& row, const std::string& what) {
        for (size_t i = 0; i + 1 < row.size(); ++i) {
            const QFontMetricsF metrics(row[i]->Font.ToQFont());
            const double right = row[i]->Left + metrics.horizontalAdvance(row[i]->Caption);
            EXPECT_LE(right + metrics.horizontalAdvance(QLatin1Char(' ')), row[i + 1]->Left)
                << what << ": " << row[i]->Caption.toStdString() << " | " << row[i + 1]->Caption.toStdString();
        }
    };
    apart({f.lblNo, f.lblLocation, f.lblLoss, f.lblReflectance, f.lblAttenuation, f.lblCumulativeLoss, f.lblNo1,
           f.lblLocBeg, f.lblLocEnd, f.lblLoss2, f.lblLoss3},
          "titles");
    apart({f.lblLocationUnit, f.lblLossUnit, f.lblReflectanceUnit, f.lblAttenuationUnit, f.lblCumulativeLossUnit,
           f.lblLocBegUnit, f.lblLocEndUnit, f.lblLoss2Unit, f.lblLoss3Unit},
          "units");
    f.QuickReportBeforePrint();
    int rows = 0;
    for (bool more = true; more && rows < 10; ++rows) {
        f.QRSubDetailNeedData(more);
        apart({f.lblNoV, f.lblFV, f.lblLocationV, f.lblLossV, f.lblReflectanceV, f.lblAttenuationV,
               f.lblCumulativeLossV, f.lblECV, f.lblNo1V, f.lblLocBegV, f.lblLocEndV, f.lblLoss2V, f.lblLoss3V,
               f.lblF1V},
              "row " + std::to_string(rows));
    }
    EXPECT_EQ(rows, 4); // three rows and the call that ends them
}

// Every field of the report lies on its page, whole and apart from the others: the form's own
// landscape report, and the standard report on portrait pages of the shipped portrait set-up,
// which holds every field of the landscape report's header. A word wider than its box, a line
// below it, a text beyond the printable width or over another is a fault.
TEST_F(TraceReportTest, EveryFieldFitsItsPageAndStandsApart) {
    sorfix::FillRouteFields(*refs.GetSorData(0));
    const struct {
        const char* name;
        const char* setup; // none: the form as it is
        TPageOrientation orientation;
    } cases[] = {{"landscape", nullptr, poLandscape}, {"portrait", "PortraitReport._pe", poPortrait}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        print.ExeDir = VANTREL_RES_FILES;
        preferences.PrintEx = c.setup ? 1 : 0;
        preferences.PrintExSetupFile = c.setup ? c.setup : "";
        ASSERT_EQ(print.BuildReport(&refs, &V, &B), 1);
        TfrmPrint& form = *print.Form;
        EXPECT_EQ(form.QuickReport.Page.Paper.Orientation, c.orientation);
        EXPECT_EQ(form.Group, 0);
        form.PrepareBands();
        const std::vector<std::string> faults = report_places::Faults(form);
        EXPECT_TRUE(faults.empty()) << report_places::Joined(faults);
        // Both tables print: the sections under the events on a portrait page, beside them on a
        // landscape one.
        EXPECT_EQ(form.lblEventsQZV->Left == form.lblEventsSOR->Left, c.orientation == poPortrait);
        EXPECT_TRUE(prompter.Boxes.empty());
    }
    // Every field the landscape header shows is in the portrait header's texts.
    QStringList portrait;
    for (const auto& component : print.Form->QuickReport.Components())
        if (auto* memo = dynamic_cast<TQRMemo*>(component.get())) portrait += memo->Lines;
    const QString texts = portrait.join(QLatin1Char('\n'));
    const TRef* ref = refs.GetRef(0);
    for (int code :
         {rfFFN,  rfCID, rfFID, rfFT, rfOL, rfTL,  rfCDF, rfTT, rfOP, rfCMT, rfDTS, rfMFIDOTDR, rfSOB,  rfRI,  rfBC,
          rfLMAX, rfL1,  rfL2,  rfDL, rfTP, rfNAV, rfLT,  rfRT, rfET, rfCT,  rfEEL, rfORL,      rfVRXS, rfVRYS}) {
        const QString value = QString::fromStdString(TextToUtf8(ReportFieldValue(code, ref, &V, &B)));
        ASSERT_FALSE(value.isEmpty()) << code;
        EXPECT_TRUE(texts.contains(value)) << code << ": " << value.toStdString();
    }
}

// The same for the other makers' sample traces, with their own fields, in both orientations. The
// landscape form's information memo keeps the fixed box of its design, above the whole-trace
// picture: a comment longer than its lines leave room for is cut there (the portrait set-up's
// memo grows with its lines).
TEST_F(TraceReportTest, EverySampleTracesReportFitsItsPage) {
    VANTREL_REQUIRE_SAMPLES();
    print.ExeDir = VANTREL_RES_FILES;
    for (const std::string& file : SampleTraceFiles()) {
        TRefList samples;
        auto* ref = new TRef(file.c_str());
        if (!sorfix::ReadTraceFile(file, *ref->SorData)) {
            delete ref;
            continue;
        }
        ASSERT_EQ(samples.Add(ref), 1);
        const TRect whole{samples.XMin, samples.YMin, samples.XMax, samples.YMax};
        for (int portrait = 0; portrait < 2; ++portrait) {
            preferences.PrintEx = portrait;
            preferences.PrintExSetupFile = "PortraitReport._pe";
            ASSERT_EQ(print.BuildReport(&samples, &whole, &whole), 1) << file;
            print.Form->PrepareBands();
            std::vector<std::string> faults = report_places::Faults(*print.Form);
            if (!portrait) std::erase(faults, "RefMemo1: its last lines are cut");
            EXPECT_TRUE(faults.empty()) << file << (portrait ? " portrait\n" : " landscape\n")
                                        << report_places::Joined(faults);
        }
    }
}
