// Reports arranged by print set-up files: the builder reads a "._pe" file from its folder,
// rearranges the trace report's bands (colours, heights, frames, items), makes memos from field
// templates and pictures of the traces, and runs a group report with one block per trace, in
// page columns. Failures end in messages 3112 and 3113; hostile files end in a report.
#include <gtest/gtest.h>

#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/TraceBuilder.h"
#include "analysis/report/ModulePrint.h"
#include "analysis/report/ReportFields.h"
#include "analysis/report/sd_Print.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/base/StringResource.h"
#include "host/LogCapture.h"
#include "report/ReportPlaces.h"
#include "report/ReportTestTools.h"
#include "model/Ini.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "support/TestData.h"
#include "synth/SynthTrace.h"
#include "view/ImageCanvas.h"

namespace {

int Px(int mm) { return int(std::lround(MmToDesign(mm))); }

QColor TraceColour(const TRef* ref) { return QColor::fromRgb(TImageCanvas::ToQRgb(ref->Color)); }

int Spread(const QColor& c) {
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
}

class PrintSetupTest : public TReportTest {
protected:
    void SetUp() override {
        TReportTest::SetUp();
        folder = ScratchDir("print-setup");
        print.ExeDir = folder + "/";
        const char* traces[] = {"length=6 level=-8 end=4.5,-35 noise=none", "length=6 level=-14 end=3,-35 noise=none",
                                "length=6 level=-20 end=5.5 noise=none"};
        for (int i = 0; i < 3; ++i) {
            auto* ref = new TRef(("/traces/route 12/span-" + std::to_string(i + 1) + ".sor").c_str());
            std::string error;
            ASSERT_TRUE(BuildSynthTrace(traces[i], *ref->SorData, &error)) << error;
            ref->SorData->GenParams->CID = ("CAB-" + std::to_string(i + 1)).c_str();
            ref->SorData->GenParams->FID = ("F-" + std::to_string(i + 1)).c_str();
            ASSERT_EQ(refs.Add(ref), 1);
        }
        // Events of the first trace for the tables of a standard report.
        TSorData& s = *refs.GetSorData(0);
        auto at = [&](double km) { return int32_t(std::lround(s.FxdParams->DistanceToTime(km))); };
        s.KeyEvents->Events->Clear();
        AddKeyEvent(&s, 0, "1F9999");
        AddKeyEvent(&s, at(2.0), "0F9999")->EL = 300;
        s.QZVEvents->Events->Clear();
        AddSection(&s, at(0.5), at(1.5), "2P")->EL = 220;
        ViewWholeRange();
    }

    // The set-up file the preferences name, in the builder's folder.
    void UseSetup(const std::string& text, const std::string& name = "test._pe") {
        ASSERT_TRUE(WriteFileText(folder + "/" + name, text));
        preferences.PrintEx = 1;
        preferences.PrintExSetupFile = name.c_str();
    }
    // The form of refs as the builder makes it without a set-up, and a set-up held in memory
    // for the inner operations.
    TfrmPrint& PlainForm(const char* setup = "") {
        preferences.PrintEx = 0;
        EXPECT_EQ(print.BuildReport(&refs, &V, &B), 1);
        print.Setup = std::make_unique<TIni>(nullptr);
        print.Setup->LoadFromText(setup);
        return *print.Form;
    }
    std::string WritePdf(const std::string& name) {
        const std::string path = folder + "/" + name;
        EXPECT_EQ(PrintPdf(path), 1);
        return path;
    }
    std::vector<TReportComponent*> On(TReportBand* band) { return print.Form->QuickReport.ComponentsOf(band); }

    std::string folder;
};

} // namespace

// The report marks the key events by the user's warning limits of "ThresH.ini" beside it, as
// the event table does.
TEST_F(PrintSetupTest, KeyEventsAreMarkedByTheUserLimitsOfItsFolder) {
    struct TCase {
        const char* file;
        const char* second;
    } cases[] = {{"[UserTH]\nTHLoss=0.25\nTHRef=-10\n", "*1"}, {"[UserTH]\nTHLoss=0.5\nTHRef=-10\n", "1"}};
    for (const TCase& c : cases) {
        ASSERT_TRUE(WriteFileText(folder + "/ThresH.ini", c.file));
        TfrmPrint& form = PlainForm();
        form.StartRows();
        form.RowIndex = 1;
        ASSERT_TRUE(form.TPrintRows::FillKeyEventRow(true));
        EXPECT_EQ(form.KeyRow.No, c.second) << c.file;
    }
}

TEST_F(PrintSetupTest, BandSections) {
    const int pictureBottom = Px(10) + Px(15), memoBottom = Px(2) + Px(30);
    const struct {
        const char* lines;
        bool top, bottom, left, right;
        QColor colour;
        int height; // -1: the form's own
        bool pageBreak;
    } cases[] = {
        {"Frame=TB", true, true, false, false, Qt::white, -1, false},
        {"Frame=", true, true, true, true, Qt::white, -1, false}, // empty: the band's frame stays
        {"Color=255, 0, 1024", true, true, true, true, QColor(255, 0, 0), -1, false},
        {"Color=10, 20\nPageBreak=1", true, true, true, true, Qt::white, -1, true},
        {"Height=20", true, true, true, true, Qt::white, Px(20), false},
        {"Height=0\nItems=2\nItem01=5, 10, 20, 15|IMG|\nItem02=30, 2, 40, 30|\"x\"|", true, true, true, true, Qt::white,
         memoBottom + 5, false},
        {"Height=-4\nItems=1\nItem01=5, 10, 20, 15|IMG|", true, true, true, true, Qt::white, pictureBottom + 5, false},
        {"Height=0", true, true, true, true, Qt::white, 5, false},
    };
    for (const auto& c : cases) {
        TfrmPrint& form = PlainForm((std::string("[title]\n") + c.lines + "\n").c_str());
        TReportBand* band = form.TitleBand;
        band->Frame.SetAll(true);
        const int before = band->Height;
        print.SetupBand(band, "title");
        EXPECT_EQ(band->Frame.Top, c.top) << c.lines;
        EXPECT_EQ(band->Frame.Bottom, c.bottom) << c.lines;
        EXPECT_EQ(band->Frame.Left, c.left) << c.lines;
        EXPECT_EQ(band->Frame.Right, c.right) << c.lines;
        EXPECT_EQ(band->Color, c.colour) << c.lines;
        // A section without "Height" is 1 mm high.
        EXPECT_EQ(band->Height, c.height >= 0 ? c.height : Px(1)) << c.lines << " (was " << before << ")";
        EXPECT_EQ(band->ForceNewPage, c.pageBreak) << c.lines;
    }
    // A section that is missing, or a band that is gone, changes nothing.
    TfrmPrint& form = PlainForm("[title]\nHeight=50\n");
    const int height = form.PageHeaderBand->Height;
    print.SetupBand(form.PageHeaderBand, "header");
    EXPECT_EQ(form.PageHeaderBand->Height, height);
    form.PrepareBands(); // a standard report drops the group block
    print.SetupBand(form.ColumnBand, "title");
}

TEST_F(PrintSetupTest, MemoItemsFromTemplates) {
    TfrmPrint& form = PlainForm();
    const size_t before = form.QuickReport.Components().size();
    print.AddItem(form.TitleBand, "10, 5, 0, 0|FN, *CID|B|12|204|0, 0, 255");
    ASSERT_EQ(form.QuickReport.Components().size(), before + 1);
    auto* memo = dynamic_cast<TQRMemo*>(form.QuickReport.Components().back().get());
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Parent, form.TitleBand);
    EXPECT_EQ(memo->Left, Px(10));
    EXPECT_EQ(memo->Top, Px(5));
    EXPECT_TRUE(memo->AutoSize);
    EXPECT_TRUE(memo->Font.Bold);
    EXPECT_FALSE(memo->Font.Italic);
    EXPECT_EQ(memo->Font.GetSize(), 12);
    EXPECT_EQ(memo->Font.Charset, 204);
    EXPECT_EQ(memo->Font.Color, QColor(0, 0, 255));
    EXPECT_EQ(memo->Lines, (QStringList{"span-1.sor", "CID:CAB-1"}));
    EXPECT_EQ(memo->Height, int(std::ceil(memo->TextHeight(MmToDesign(180))))); // two lines of the 12-point font
    EXPECT_EQ(form.TitleBand->Tag, memo->Top + memo->Height);

    // A quoted literal and a field on one line; a token that names no field prints nothing; a
    // given width and height hold.
    print.AddItem(form.TitleBand, "1, 1, 50, 20|\"Cable \"CID, NOFIELD, FID|I");
    auto* second = dynamic_cast<TQRMemo*>(form.QuickReport.Components().back().get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Lines, (QStringList{"Cable CAB-1", "", "F-1"}));
    EXPECT_FALSE(second->AutoSize);
    EXPECT_EQ(second->Width, Px(50));
    EXPECT_EQ(second->Height, Px(20));
    EXPECT_TRUE(second->Font.Italic);
    EXPECT_EQ(second->Font.GetSize(), form.QuickReport.Font.GetSize()); // no size given: the report's

    // Items without a second '|', and empty ones, add nothing.
    const size_t count = form.QuickReport.Components().size();
    print.AddItem(form.TitleBand, "10, 5, 0, 0|FN");
    print.AddItem(form.TitleBand, "");
    print.AddItem(form.TitleBand, nullptr);
    EXPECT_EQ(form.QuickReport.Components().size(), count);
}

// A memo of automatic width whose lines reach past the page's right edge breaks them there, at
// words, and a band of automatic height holds every line it breaks into.
TEST_F(PrintSetupTest, AnAutomaticMemoBreaksItsLinesAtThePagesEdge) {
    UseSetup("[report]\nPortrait=1\n[title]\nHeight=0\nItems=1\n"
             "Item01=120, 2, 0, 0|\"from the exchange on the hill to the cabinet by the river\", *CID|\n");
    ASSERT_EQ(print.BuildReport(&refs, &V, &B), 1);
    TfrmPrint& form = *print.Form;
    const std::vector<TReportComponent*> items = On(form.TitleBand);
    ASSERT_EQ(items.size(), 1u);
    auto* memo = dynamic_cast<TQRMemo*>(items[0]);
    ASSERT_NE(memo, nullptr);
    const double width = MmToDesign(210 - 10 - 10); // the printable width of the portrait page
    const QRectF printed = memo->PrintRect(width);
    EXPECT_LE(printed.right(), width);
    const double line = QFontMetricsF(memo->Font.ToQFont()).height();
    EXPECT_GT(printed.height(), 2.5 * line); // the long line broke in two at least
    EXPECT_GE(form.TitleBand->Height, printed.bottom());
    form.PrepareBands();
    const std::vector<std::string> faults = report_places::Faults(form);
    EXPECT_TRUE(faults.empty()) << report_places::Joined(faults);
}

TEST_F(PrintSetupTest, RemoveFormItemsKeepsTheTablesAndTheFooter) {
    TfrmPrint& form = PlainForm();
    std::vector<TReportComponent*> kept;
    for (const auto& c : form.QuickReport.Components())
        if (c->Tag < 0) kept.push_back(c.get());
    ASSERT_GT(kept.size(), 40u);
    print.RemoveFormItems(-1);
    std::vector<TReportComponent*> left;
    for (const auto& c : form.QuickReport.Components()) left.push_back(c.get());
    EXPECT_EQ(left, kept);
    EXPECT_NE(form.lblFooter, nullptr);
    EXPECT_EQ(form.lblFooter->Tag, -2);
    // The form forgets what is gone.
    EXPECT_EQ(form.lblFileName, nullptr);
    EXPECT_EQ(form.imgRef, nullptr);
    EXPECT_EQ(form.RefMemo, nullptr);
    EXPECT_EQ(form.lblViewAreaY, nullptr);
    EXPECT_NE(form.lblEventsSOR, nullptr);
}

TEST_F(PrintSetupTest, AFileWithoutReportSectionKeepsThePageAndBothTables) {
    UseSetup("[header]\nHeight=0\nItems=1\nItem01=2, 1, 0, 0|\"Route \"CID|B\n");
    const std::string pdf = WritePdf("standard.pdf");
    TfrmPrint& form = *print.Form;
    EXPECT_EQ(form.QuickReport.Page.LeftMargin, 20.0);
    EXPECT_EQ(form.QuickReport.Page.TopMargin, 10.0);
    EXPECT_EQ(form.QuickReport.Page.RightMargin, 10.0);
    EXPECT_EQ(form.QuickReport.Page.Paper.Orientation, poLandscape);
    EXPECT_EQ(form.Group, 0);
    EXPECT_EQ(form.QuickReport.Page.Columns, 1);
    EXPECT_EQ(form.EvTbl1, 1);
    EXPECT_EQ(form.EvTbl2, 1);
    EXPECT_EQ(form.ColumnBand, nullptr); // a standard report
    EXPECT_NE(form.QRSubDetail, nullptr);
    EXPECT_TRUE(prompter.Boxes.empty());
    REQUIRE_POPPLER();
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Route CAB-1"), std::string::npos) << text;
    EXPECT_NE(text.find("Events"), std::string::npos);
    EXPECT_NE(text.find("Sections"), std::string::npos);
    EXPECT_EQ(text.find("/traces/route 12/span-1.sor"), std::string::npos); // the form's own title content is gone
}

TEST_F(PrintSetupTest, GroupReportInColumnsHasABlockPerTrace) {
    UseSetup("[report]\nMargin.Left=10\nGroup=0\nColumns=2\nEvTbl2=0\n"
             "[title]\nHeight=1\n"
             "[detail]\nHeight=110\nFrame=TBLR\nItems=2\n"
             "Item01=2, 2, 100, 60|IMG|CEG\n"
             "Item02=2, 65, 0, 0|FFN, *CID|\n");
    const std::string pdf = WritePdf("group.pdf");
    TfrmPrint& form = *print.Form;
    EXPECT_EQ(form.Group, 1); // more than one column makes it a group report
    EXPECT_EQ(form.QuickReport.Page.Columns, 2);
    EXPECT_EQ(form.QuickReport.Page.LeftMargin, 10.0);
    EXPECT_EQ(form.EvTbl2, 0);
    EXPECT_EQ(form.QRSubDetail, nullptr); // no event tables
    ASSERT_NE(form.ColumnBand, nullptr);
    EXPECT_EQ(print.GroupIndex, 2); // the last block filled
    EXPECT_TRUE(prompter.Boxes.empty());
    REQUIRE_POPPLER();
    const std::string text = PdfText(pdf);
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(Count(text, "/traces/route 12/span-" + n + ".sor"), 1) << text;
        EXPECT_EQ(Count(text, "CID:CAB-" + n), 1) << text;
    }
    // Two blocks side by side on the first page, the third on the next.
    EXPECT_EQ(PageCount(pdf), 2);
    std::istringstream lines(text);
    bool sideBySide = false;
    for (std::string line; std::getline(lines, line);)
        sideBySide |= line.find("span-1.sor") != std::string::npos && line.find("span-2.sor") != std::string::npos;
    EXPECT_TRUE(sideBySide) << text;
}

TEST_F(PrintSetupTest, PicturesOfTheWholeTraceAndOfEveryTrace) {
    // The visible window: the middle of the range.
    B = TRect{V.Left + V.Width() / 4, V.Top + V.Height() / 4, V.Right - V.Width() / 4, V.Bottom - V.Height() / 4};
    TfrmPrint& form = PlainForm();
    TQRImage* framed = print.AddImage(form.TitleBand, TRect{0, 0, 100, 60}, "O R");
    TQRImage* plain = print.AddImage(form.TitleBand, TRect{0, 0, 100, 60}, "O");
    ASSERT_TRUE(framed && plain);
    EXPECT_TRUE(framed->Frame.Top && framed->Frame.Bottom && framed->Frame.Left && framed->Frame.Right);
    ASSERT_EQ(framed->Picture.size(), QSize(Px(100), Px(60)));
    // The frame's left edge: a dotted line down the picture a quarter of the way in.
    const int x = int(std::lround((B.Left - V.Left) * double(framed->Width) / V.Width()));
    auto marked = [x](const QImage& image) {
        int n = 0;
        for (int y = image.height() / 4 + 2; y < image.height() * 3 / 4 - 2; ++y)
            for (int dx = -1; dx <= 1; ++dx) n += image.pixelColor(x + dx, y) != QColor(Qt::white);
        return n;
    };
    const int rows = framed->Picture.height() / 2 - 4;
    EXPECT_GT(marked(framed->Picture), rows / 3);
    EXPECT_LT(marked(plain->Picture), rows / 8);
    // Without 'O' the picture shows the visible window only: another picture.
    TQRImage* window = print.AddImage(form.TitleBand, TRect{0, 0, 100, 60}, "");
    EXPECT_NE(window->Picture, plain->Picture);
    // Every trace of a window of two with the frame: the (inverting) frame is drawn once.
    TRefList two;
    for (int i = 0; i < 2; ++i) {
        auto* copy = new TRef;
        copy->Assign(*refs.GetRef(i));
        ASSERT_EQ(two.Add(copy), 1);
    }
    print.Refs = &two;
    EXPECT_GT(marked(print.AddImage(form.TitleBand, TRect{0, 0, 100, 60}, "M O R")->Picture), rows / 3);
    print.Refs = &refs;

    // "M C": every trace, each in its colour while colour printing is on, all black when it is off.
    for (const int colour : {1, 0}) {
        preferences.PrintColor = colour;
        UseSetup("[title]\nHeight=0\nItems=1\nItem01=0, 0, 150, 80|IMG|MC\n");
        ASSERT_EQ(print.PrintReport(&refs, &V, &B, 2), 1);
        print.Form->PrepareBands();
        const std::vector<TPageImage> pages = RenderPageImages(print.Form->QuickReport, 96);
        ASSERT_FALSE(pages.empty());
        const QImage& page = pages[0].Image;
        std::vector<int> perTrace(3, 0);
        int coloured = 0, dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x2 = 0; x2 < page.width(); ++x2) {
                const QColor c = page.pixelColor(x2, y);
                for (int i = 0; i < 3; ++i) perTrace[size_t(i)] += c == TraceColour(refs.GetRef(i));
                coloured += Spread(c) > 3;
                dark += c.lightness() < 100;
            }
        for (int i = 0; i < 3; ++i) {
            if (colour)
                EXPECT_GT(perTrace[size_t(i)], 100) << "trace " << i;
            else
                EXPECT_EQ(perTrace[size_t(i)], 0) << "trace " << i;
        }
        if (!colour) {
            EXPECT_EQ(coloured, 0);
        }
        EXPECT_GT(dark, 300);
    }
}

TEST_F(PrintSetupTest, FilesThatCannotBeReadOrAppliedAreMessages) {
    TLogCapture log("print-setup-log");
    // No file name: the folder itself, which cannot be read.
    preferences.PrintEx = 1;
    preferences.PrintExSetupFile = "";
    EXPECT_EQ(print.PrintReport(&refs, &V, &B, 1), 0);
    ASSERT_EQ(prompter.Boxes.size(), 1u);
    EXPECT_EQ(prompter.Boxes[0].Text, "Error reading print setup file.");
    EXPECT_EQ(prompter.Boxes[0].Caption, "");
    EXPECT_EQ(prompter.Boxes[0].Icon, piError);
    EXPECT_EQ(log.Count("M E\t error reading print setup file. "), 1) << log.Text();
    // A missing file.
    preferences.PrintExSetupFile = "missing._pe";
    EXPECT_EQ(print.PrintReport(&refs, &V, &B, 1), 0);
    ASSERT_EQ(prompter.Boxes.size(), 2u);
    EXPECT_EQ(prompter.Boxes[1].Caption, "missing._pe");
    EXPECT_EQ(log.Count("M E\t error reading print setup file. missing._pe"), 1) << log.Text();

    // Margins that leave no room, and columns that leave none: message 3113, nothing printed.
    const char* hopeless[] = {"[report]\nMargin.Left=200\nMargin.Right=200\n",
                              "[report]\nMargin.Top=150\nMargin.Bottom=100\nPortrait=0\n",
                              "[report]\nColumns=2147483647\n"};
    int boxes = 2;
    for (const char* text : hopeless) {
        UseSetup(text, "wide._pe");
        const std::string pdf = folder + "/never.pdf";
        QPdfWriter* writer = new QPdfWriter(QString::fromStdString(pdf));
        print.OutputDevice = writer;
        EXPECT_EQ(print.PrintReport(&refs, &V, &B, 1), 0) << text;
        print.OutputDevice = nullptr;
        delete writer;
        ASSERT_EQ(int(prompter.Boxes.size()), ++boxes) << text;
        EXPECT_EQ(prompter.Boxes.back().Text, "Error generating report from print setup file.");
        EXPECT_EQ(prompter.Boxes.back().Caption, "wide._pe");
        EXPECT_EQ(prompter.Boxes.back().Icon, piError);
    }
    EXPECT_EQ(log.Count("M E\t error generating report from wide._pe"), 3) << log.Text();
}

TEST_F(PrintSetupTest, HostileFileEndsInASmallReport) {
    const std::string text = "[report]\nGroup=1\nColumns=-3\nMargin.Top=-99999999999\nEvTbl1=99999999999\n"
                             "[header]\nHeight=99999999999\nColor=99999999999, -99999999999, 7\nItems=1\n"
                             "Item01=-99999999999, 99999999999, 99999999999, -5|FN|B|99999999999|99999999999|1\n"
                             "[detail]\nHeight=100000\nItems=2147483647\n"
                             "Item01=0, 0, 100000, 100000|IMG|OMCREIG\n"
                             "Item02=99999999999, 0, 0, 0|*CID, FN|U|0|0|1, 2, 3\n"
                             "[footer]\nHeight=-1\nItems=2\nItem02=3, 3, 3, 3|FN|S|-12\n";
    UseSetup(text);
    const std::string pdf = WritePdf("hostile.pdf");
    TfrmPrint& form = *print.Form;
    // Nothing was added to the set-up by reading it.
    TIni fresh((folder + "/test._pe").c_str());
    ASSERT_EQ(fresh.Load(), 0);
    EXPECT_EQ(print.Setup->SaveToString(), fresh.SaveToString());
    EXPECT_EQ(form.QuickReport.Page.Columns, 1);
    EXPECT_EQ(form.QuickReport.Page.TopMargin, 0.0);
    EXPECT_TRUE(prompter.Boxes.empty());
    // Every band and item within the page.
    const QSizeF paper = form.QuickReport.Page.Paper.OrientedMm();
    const double pageHeight = MmToDesign(paper.height()), pageWidth = MmToDesign(paper.width());
    for (const auto& band : form.QuickReport.Bands()) EXPECT_LE(band->Height, pageHeight) << band->Name.toStdString();
    for (const auto& c : form.QuickReport.Components()) {
        EXPECT_LE(c->Left + c->Width, pageWidth + 1) << c->Name.toStdString();
        EXPECT_LE(c->Top + c->Height, pageHeight + 1) << c->Name.toStdString();
        EXPECT_GT(c->Font.PixelHeight, 0);
        EXPECT_LT(c->Font.PixelHeight, pageHeight);
        if (auto* picture = dynamic_cast<TQRImage*>(c.get())) {
            EXPECT_LE(qint64(picture->Picture.width()) * picture->Picture.height(), qint64(pageWidth * pageHeight));
        }
    }
    REQUIRE_POPPLER();
    const int pages = PageCount(pdf);
    EXPECT_GE(pages, 1);
    EXPECT_LE(pages, 4);
}

TEST_F(PrintSetupTest, TheShippedExampleRenders) {
    print.ExeDir = VANTREL_RES_FILES;
    preferences.PrintEx = 1;
    preferences.PrintExSetupFile = "GroupReport._pe";
    const std::string pdf = WritePdf("example.pdf");
    TfrmPrint& form = *print.Form;
    EXPECT_EQ(form.Group, 1);
    EXPECT_EQ(form.QuickReport.Page.Columns, 2);
    EXPECT_EQ(form.QuickReport.Page.Paper.Orientation, poPortrait);
    ASSERT_NE(form.ColumnBand, nullptr);
    int pictures = 0, memos = 0;
    for (TReportComponent* c : On(form.ColumnBand)) {
        pictures += dynamic_cast<TQRImage*>(c) != nullptr;
        memos += dynamic_cast<TQRMemo*>(c) != nullptr;
    }
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(memos, 1);
    EXPECT_FALSE(On(form.PageHeaderBand).empty());
    EXPECT_TRUE(prompter.Boxes.empty());
    REQUIRE_POPPLER();
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Fibre report: CAB-1"), std::string::npos) << text;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Count(text, "span-" + std::to_string(i) + ".sor"), 1) << text;
}
