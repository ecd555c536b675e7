// The cable protocol form through the report engine (offscreen): both reports to PDF, read back
// with poppler's pdftotext, the same text on every rendering; the RTF export of the same pages.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPdfWriter>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "analysis/report/sd_PrintR.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "platform/report/ReportPages.h"
#include "report/ReportTestTools.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"

namespace {

// "ОКЛ-01" and "Иванов" in code page 1251.
const char kBrand[] = "\xCE\xCA\xCB-01";
const char kName[] = "\xC8\xE2\xE0\xED\xEE\xE2";

class CableReportTest : public ::testing::Test {
protected:
    void SetUp() override { SetProcessLenUnit(&unit); }
    void TearDown() override { SetProcessLenUnit(nullptr); }

    // Ten fibres in four modules (A A A B B C C C C D), fibre types G652 and G655, eight titles.
    TProtocolList List(int mode) {
        TProtocolList list;
        const char* modules = "AAABBCCCCD";
        for (int i = 0; i < 10; ++i) {
            auto trace = std::make_unique<TSorData>();
            sorfix::MakeTrace(*trace, 2000, false);
            trace->KeyEvents->GetEvent(2)->ACI = int16_t(200 + 10 * i);
            trace->FxdParams->SetGI(i < 5 ? 1.4675 : 1.4690);
            TProtocolEntry e;
            e.Trace = trace.get();
            const std::string m(1, modules[i]);
            for (std::string f : {m, "red" + m, std::string(i < 5 ? "G652" : "G655"), "blue" + std::to_string(i)})
                e.Fields.emplace_back(f.c_str());
            list.Entries.push_back(std::move(e));
            traces.push_back(std::move(trace));
        }
        for (const char* t : {kBrand, "TU-16", "C-77", "F-1", "D-3", "2050", "2024-05-01", "500"})
            list.Titles.emplace_back(t);
        list.Mode = mode;
        list.Protocol = kName;
        return list;
    }

    std::string Pdf(TfrmPrintR& form, const std::string& name) {
        const std::string path = ScratchDir("cable-report") + "/" + name;
        QPdfWriter writer(QString::fromStdString(path));
        EXPECT_TRUE(form.Print(writer));
        return path;
    }

    TLenUnit unit;
    std::vector<std::unique_ptr<TSorData>> traces;
};

// The lines of the text with runs of blanks made one.
std::string Squeezed(const std::string& text) { return std::regex_replace(text, std::regex(" +"), " "); }

} // namespace

TEST_F(CableReportTest, PassportShowsHeaderRowsAndMeanAndRendersAlikeEveryTime) {
    REQUIRE_POPPLER();
    TfrmPrintR form(List(0));
    EXPECT_TRUE(form.imgLogo->Enabled);
    EXPECT_TRUE(form.lblLocation->Enabled);
    const std::string first = PdfText(Pdf(form, "passport.pdf"));
    const std::string text = Squeezed(first);
    EXPECT_NE(text.find("Сопроводительный паспорт"), std::string::npos) << text;
    EXPECT_NE(text.find("ОКЛ-01"), std::string::npos);
    EXPECT_NE(text.find("2024-05-01"), std::string::npos);
    EXPECT_NE(text.find("1550.0"), std::string::npos);
    EXPECT_NE(text.find("R-1"), std::string::npos);
    // The table: groups A and C on the left, B and D on the right, the number and colour on a
    // group's first row only.
    EXPECT_NE(text.find("A redA G652 1 blue0 0.200 B redB G652 1 blue3 0.230"), std::string::npos) << text;
    EXPECT_NE(text.find("G652 2 blue1 0.210 G652 2 blue4 0.240"), std::string::npos);
    EXPECT_NE(text.find("C redC G655 1 blue5 0.250 D redD G655 1 blue9 0.290"), std::string::npos);
    EXPECT_NE(text.find("G655 4 blue8 0.280"), std::string::npos);
    // Mean of 0.200 .. 0.290 and the 1550 nm limit.
    EXPECT_NE(text.find("0.245"), std::string::npos);
    EXPECT_NE(text.find("0.220"), std::string::npos);
    // The second report: each fibre type once with its refractive index, the coil length.
    EXPECT_NE(text.find("G652 1.46750"), std::string::npos);
    EXPECT_NE(text.find("G655 1.46900"), std::string::npos);
    EXPECT_NE(text.find("500"), std::string::npos);
    EXPECT_NE(text.find("Начальник ОТК"), std::string::npos);

    // A second rendering of the same form (the preview draws again) gives the same pages.
    EXPECT_EQ(PdfText(Pdf(form, "again.pdf")), first);
}

TEST_F(CableReportTest, ProtocolIsTitledWithItsNameWithoutLogoAndLocation) {
    REQUIRE_POPPLER();
    TfrmPrintR form(List(1));
    EXPECT_FALSE(form.imgLogo->Enabled);
    EXPECT_FALSE(form.lblLocation->Enabled);
    const std::string text = PdfText(Pdf(form, "protocol.pdf"));
    EXPECT_NE(text.find("Протокол Иванов"), std::string::npos) << text;
    EXPECT_EQ(text.find("Сопроводительный паспорт"), std::string::npos);
}

TEST_F(CableReportTest, EmptyListPrintsTheFormWithOneEmptyFibreTypeRow) {
    REQUIRE_POPPLER();
    TfrmPrintR form((TProtocolList()));
    const std::string path = Pdf(form, "empty.pdf");
    const std::string text = PdfText(path);
    EXPECT_NE(text.find("Сопроводительный паспорт"), std::string::npos);
    EXPECT_NE(text.find("0,220"), std::string::npos); // the form's own limit
    EXPECT_EQ(PageCount(path), 2);
}

TEST_F(CableReportTest, RtfHoldsOneJpegPicturePerPage) {
    TProtocolList list = List(0);
    // Enough fibres for the table to run onto a second page.
    for (int i = 0; i < 60; ++i) {
        TProtocolEntry e = list.Entries[size_t(i % 10)];
        e.Fields[0] = ("M" + std::to_string(i / 3)).c_str();
        list.Entries.push_back(e);
    }
    TfrmPrintR form(list);
    const std::string dir = ScratchDir("cable-rtf");
    QString error;
    ASSERT_TRUE(form.ExportRtf(QString::fromStdString(dir + "/cable.rtf"), &error)) << error.toStdString();
    const std::string rtf = ReadFileText(dir + "/cable.rtf");
    int pictures = 0;
    for (size_t p = rtf.find("{\\pict"); p != std::string::npos; p = rtf.find("{\\pict", p + 1)) {
        EXPECT_NE(rtf.find("\\jpegblip", p), std::string::npos);
        ++pictures;
    }
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    const int pages = int(RenderPageImages(form.QCReport, 20).size());
    EXPECT_GE(pages, 3);
    EXPECT_EQ(pictures, pages);
    if (HavePoppler()) {
        EXPECT_EQ(PageCount(Pdf(form, "long.pdf")), pages);
    }

    // A folder that does not exist: refused with a reason.
    EXPECT_FALSE(form.ExportRtf(QString::fromStdString(dir + "/none/cable.rtf"), &error));
    EXPECT_FALSE(error.isEmpty());
}
