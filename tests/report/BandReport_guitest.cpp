// The band report engine (offscreen): where bands land on which page, page breaks and columns,
// bands too tall for a page, sub-details with their header and footer, composite reports, and
// that every generation draws the same pages.
#include "platform/report/BandReport.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/report/CompositeReport.h"

namespace {

// One band printed: the page, the band's name, its top edge and height (design pixels).
struct TPrint {
    // Counted from 1, as the report numbers its pages while printing.
    int Page;
    std::string Band;
    // In page coordinates, so a band at the very top of the printable area has Top equal to the
    // top margin.
    double Top;
    double Height;
};

// A component that writes down where its band printed.
class TProbe : public TReportComponent {
public:
    const char* ClassName() const override { return "TProbe"; }
    // Logs the page, the owning band's name and the rectangle the band was given, and draws
    // nothing. Log must be set before rendering because it is dereferenced here.
    void Paint(QPainter&, const QRectF& band) const override {
        Log->push_back({Parent->Report()->PageNumber(), Parent->Name.toStdString(), band.top(), band.height()});
    }
    // Points into the owning TTestReport's log; Probe sets it, and every probe of one report
    // shares it.
    std::vector<TPrint>* Log = nullptr;
};

// Draws nothing and counts the pages.
class TCountingPages : public TReportPageSink {
public:
    // Keeps each page's paper, so the page count is Papers.size(), and gives the engine a painter
    // on a fresh 8x8 image, so nothing real is drawn.
    QPainter* BeginPage(const TPaper& paper) override {
        Papers.push_back(paper);
        image = QImage(8, 8, QImage::Format_RGB32);
        painter = std::make_unique<QPainter>(&image);
        return painter.get();
    }
    // Ends painting before the next BeginPage reassigns the image the painter works on.
    void EndPage() override { painter.reset(); }
    std::vector<TPaper> Papers;

private:
    // Declared before painter, so on destruction the painter goes first and never outlives its
    // image.
    QImage image;
    std::unique_ptr<QPainter> painter;
};

struct TTestReport {
    // 10 mm margins on all four sides; the tests derive band positions from this value.
    TTestReport() {
        report.Page.TopMargin = report.Page.BottomMargin = 10;
        report.Page.LeftMargin = report.Page.RightMargin = 10;
    }
    TReportBand* Band(TBandKind kind, const char* name, int height) {
        TReportBand* b = report.AddBand(kind, name);
        b->Height = height;
        Probe(b);
        return b;
    }
    // Because all probes log into one vector, the log's order is the order in which bands printed
    // across the whole report.
    void Probe(TReportBand* b) { report.AddComponent<TProbe>(b, "probe")->Log = &log; }
    // count records of the report.
    void Records(int count) {
        // Without this reset a second Render would start with the counter already past count and
        // print no records.
        report.BeforePrint = [this] { record = 0; };
        // The first count calls say yes and the next one ends the data. With Records(3), record
        // values 0, 1 and 2 pass and 3 stops.
        report.NeedData = [this, count](bool& more) { more = record++ < count; };
    }
    std::vector<TPrint> Of(const std::string& band) const {
        std::vector<TPrint> v;
        for (const TPrint& p : log)
            if (p.Band == band) v.push_back(p);
        return v;
    }
    // Clears the log first, so Of sees only this run's prints; returns the number of pages begun.
    int Render() {
        log.clear();
        TCountingPages pages;
        EXPECT_TRUE(report.Render(pages));
        return int(pages.Papers.size());
    }

    TBandReport report;
    std::vector<TPrint> log;
    int record = 0;
};

} // namespace

TEST(TBandReport, RecordsFlowOverPagesBetweenHeadersAndFooters) {
    // All four combinations of printing the page header on the first page and the page footer on
    // the last.
    for (bool first : {true, false})
        for (bool last : {true, false}) {
            TTestReport t;
            t.report.Options.FirstPageHeader = first;
            t.report.Options.LastPageFooter = last;
            t.Band(bkPageHeader, "header", 30);
            t.Band(bkTitle, "title", 100);
            t.Band(bkColumnHeader, "columns", 20);
            t.Band(bkDetail, "detail", 40);
            t.Band(bkPageFooter, "footer", 30);
            t.Records(100);
            const int pages = t.Render();
            const std::string what = std::string("first ") + (first ? "on" : "off") + ", last " + (last ? "on" : "off");
            ASSERT_GT(pages, 3) << what;

            const std::vector<TPrint> details = t.Of("detail");
            ASSERT_EQ(details.size(), 100u) << what;
            // bottom is the lowest printable edge of the 297 mm paper, above the 10 mm bottom
            // margin.
            const double paper = MmToDesign(297), top = MmToDesign(10), bottom = paper - MmToDesign(10);
            for (size_t i = 1; i < details.size(); ++i) {
                const bool samePage = details[i].Page == details[i - 1].Page;
                if (samePage) {
                    // Rows on one page follow each other exactly 40 apart, with no gap.
                    EXPECT_DOUBLE_EQ(details[i].Top, details[i - 1].Top + 40) << what << " row " << i;
                }
                // Every row ends above the 30-pixel footer's room, even on a last page whose
                // footer is off; 1e-9 absorbs rounding.
                EXPECT_LE(details[i].Top + details[i].Height, bottom - 30 + 1e-9) << what << " row " << i;
            }
            EXPECT_EQ(details.back().Page, pages) << what;

            // Page header on every page (the first one only when asked), at the top margin.
            const std::vector<TPrint> headers = t.Of("header");
            // The page header is missing only from page one when FirstPageHeader is off, and the
            // footer only from the last page when LastPageFooter is off.
            ASSERT_EQ(int(headers.size()), first ? pages : pages - 1) << what;
            for (const TPrint& h : headers) EXPECT_DOUBLE_EQ(h.Top, top) << what;
            // Footer at the bottom of every page (the last one only when asked).
            const std::vector<TPrint> footers = t.Of("footer");
            ASSERT_EQ(int(footers.size()), last ? pages : pages - 1) << what;
            for (const TPrint& f : footers) EXPECT_DOUBLE_EQ(f.Top, bottom - 30) << what;
            // The title once; the column header after it, then at the top of every later page.
            ASSERT_EQ(t.Of("title").size(), 1u);
            const std::vector<TPrint> columns = t.Of("columns");
            ASSERT_EQ(int(columns.size()), pages) << what;
            // On page one the column header sits below the 100-pixel title, and below the 30-pixel
            // header too when that prints. For example, with first on it starts at top + 130.
            EXPECT_DOUBLE_EQ(columns[0].Top, top + (first ? 30 : 0) + 100) << what;
            for (size_t p = 1; p < columns.size(); ++p) {
                EXPECT_EQ(columns[p].Page, int(p) + 1);
                // On later pages it comes right after the page header, since the title is not
                // repeated.
                EXPECT_DOUBLE_EQ(columns[p].Top, top + 30) << what;
            }
        }
}

TEST(TBandReport, ABandTallerThanThePageIsCutAndTheReportEnds) {
    TTestReport t;
    t.Band(bkPageHeader, "header", 30);
    TReportBand* title = t.Band(bkTitle, "title", 0);
    title->SetHeightMm(500);
    TReportBand* detail = t.Band(bkDetail, "detail", 0);
    detail->SetHeightMm(500);
    t.Band(bkPageFooter, "footer", 30);
    t.Records(3);
    const int pages = t.Render();
    EXPECT_EQ(pages, 4); // the title's page, then one page per record
    // The printable height (297 mm less 20 mm of margins), less the 30-pixel header and the
    // 30-pixel footer. Each 500 mm band is cut to exactly this.
    const double room = MmToDesign(297 - 20) - 60;
    ASSERT_EQ(t.Of("title").size(), 1u);
    EXPECT_DOUBLE_EQ(t.Of("title")[0].Height, room);
    for (const TPrint& p : t.Of("detail")) EXPECT_DOUBLE_EQ(p.Height, room);
}

TEST(TBandReport, SubDetailRowsBetweenTheirHeaderAndFooterWithGroupsAndBreaks) {
    TTestReport t;
    TReportBand* head = t.Band(bkGroupHeader, "rowsHead", 20);
    TReportBand* foot = t.Band(bkGroupFooter, "rowsFoot", 10);
    TQRSubDetail* rows = t.report.AddSubDetail("rows");
    rows->Height = 16;
    t.Probe(rows);
    rows->HeaderBand = head;
    rows->FooterBand = foot;
    TQRGroup* group = t.report.AddGroup("group");
    t.Probe(group);
    // The group follows the rows and shares their footer, yet its handler refuses to print its own
    // band, so only the probe on rows and the footer ever log.
    group->Master = rows;
    group->FooterBand = foot; // printed once, as the rows' footer
    group->BeforePrint = [](bool& print) { print = false; };
    int row = 0;
    // Five rows per record: calls with row 0 to 4 say yes. The call that sees row 3 asks for a new
    // page, so the fourth row opens the next page.
    rows->NeedData = [&](bool& more) {
        more = row < 5;
        if (row++ == 3) t.report.NewPage(); // row 3 starts a new page
    };
    t.Records(2);
    // These replace the handlers Records just set, so the row counter restarts both at each render
    // and at each master record.
    t.report.BeforePrint = [&] {
        t.record = 0;
        row = 0;
    };
    t.report.NeedData = [&](bool& more) {
        more = t.record++ < 2;
        row = 0;
    };
    const int pages = t.Render();
    std::vector<std::string> order;
    for (const TPrint& p : t.log) order.push_back(p.Band + "@" + std::to_string(p.Page));
    // Record one: header, three rows on page 1, two on page 2, footer. Record two: header, three
    // rows on page 2, two on page 3, footer.
    const std::vector<std::string> expected = {"rowsHead@1", "rows@1",     "rows@1",     "rows@1",    "rows@2",
                                               "rows@2",     "rowsFoot@2", "rowsHead@2", "rows@2",    "rows@2",
                                               "rows@2",     "rows@3",     "rows@3",     "rowsFoot@3"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(pages, 3);

    // A disabled band and a band whose handler says no are left out; a deleted header is not
    // printed any more.
    foot->Enabled = false;
    t.report.DeleteBand(head);
    // The same report renders again; the BeforePrint reset makes it start from record 0 and row 0.
    t.Render();
    EXPECT_TRUE(t.Of("rowsHead").empty());
    EXPECT_TRUE(t.Of("rowsFoot").empty());
    // Two records of five rows still print after the header and footer have gone.
    EXPECT_EQ(t.Of("rows").size(), 10u);
    EXPECT_TRUE(t.Of("group").empty());
}

TEST(TBandReport, DetailBandsFillColumnsBeforeTheNextPage) {
    TTestReport t;
    // Two columns, 5 pixels apart, share the width between the margins.
    t.report.Page.Columns = 2;
    t.report.Page.ColumnSpace = 5;
    t.Band(bkTitle, "title", 50);
    t.Band(bkDetail, "detail", 100);
    t.Records(25);
    const int pages = t.Render();
    const std::vector<TPrint> details = t.Of("detail");
    ASSERT_EQ(details.size(), 25u);
    // 1047 design pixels of paper between the margins: 9 rows beside the title's column top,
    // 10 per column on later pages.
    EXPECT_EQ(pages, 2);
    EXPECT_DOUBLE_EQ(details[0].Top, MmToDesign(10) + 50);
    EXPECT_DOUBLE_EQ(details[9].Top, details[0].Top); // the second column starts at the same height
    // Page one holds 9 rows in each column, rows 0 to 17, so row 18 opens page 2, where the last 7
    // rows fit.
    EXPECT_EQ(details[18].Page, 2);
}

TEST(TBandReport, AStretchingMemoMakesItsBandTaller) {
    TTestReport t;
    TReportBand* detail = t.Band(bkDetail, "detail", 20);
    TQRMemo* memo = t.report.AddComponent<TQRMemo>(detail, "memo");
    memo->Top = 4;
    memo->Height = 10;
    memo->Lines = {"one", "two", "three", "four"};
    memo->WordWrap = false;
    t.Render();
    // Without AutoStretch the band keeps its designed 20 even though four lines need more.
    EXPECT_DOUBLE_EQ(t.Of("detail")[0].Height, 20);
    memo->AutoStretch = true;
    t.Render();
    // With it the band grows to the memo's top of 4 plus the height of its text.
    EXPECT_DOUBLE_EQ(t.Of("detail")[0].Height, 4 + memo->TextHeight(1000));
    EXPECT_GT(memo->TextHeight(1000), 20);
}

TEST(TCompositeReport, ReportsFollowEachOtherOnTheirOwnPages) {
    TTestReport a, b;
    a.Band(bkDetail, "a", 600);
    a.Records(2);
    b.report.Page.Paper.Orientation = poLandscape;
    b.Band(bkDetail, "b", 30);
    b.Records(3);
    int collected = 0;
    TCompositeReport composite;
    // The composite calls this on every Render; collected counts the calls.
    composite.AddReports = [&](TCompositeReport& c) {
        ++collected;
        c.Reports.push_back(&a.report);
        c.Reports.push_back(&b.report);
    };
    TCountingPages pages;
    ASSERT_TRUE(composite.Render(pages));
    // Two pages for a's two 600-pixel rows on portrait paper, then one landscape page for b's
    // three 30-pixel rows.
    ASSERT_EQ(pages.Papers.size(), 3u);
    EXPECT_EQ(pages.Papers[0].Orientation, poPortrait);
    EXPECT_EQ(pages.Papers[1].Orientation, poPortrait);
    EXPECT_EQ(pages.Papers[2].Orientation, poLandscape);
    EXPECT_EQ(a.Of("a").size(), 2u);
    EXPECT_EQ(b.Of("b").size(), 3u);
    EXPECT_EQ(b.Of("b")[0].Page, 1); // each report counts its own pages
    // Every generation asks for the reports again.
    TCountingPages again;
    composite.Render(again);
    EXPECT_EQ(again.Papers.size(), 3u);
    // The second render asked for the reports again instead of reusing the first list.
    EXPECT_EQ(collected, 2);
}

TEST(TBandReport, EveryGenerationDrawsTheSamePages) {
    TBandReport report;
    TReportBand* header = report.AddBand(bkPageHeader, "header");
    header->Height = 30;
    header->Color = Qt::lightGray;
    header->Frame.Bottom = true;
    TQRLabel* page = report.AddComponent<TQRLabel>(header, "page");
    page->Left = 10;
    TReportBand* detail = report.AddBand(bkDetail, "detail");
    detail->Height = 18;
    TQRLabel* row = report.AddComponent<TQRLabel>(detail, "row");
    row->Left = 20;
    int record = 0;
    report.BeforePrint = [&] { record = 0; };
    report.NeedData = [&](bool& more) {
        more = record < 120;
        // Each record changes the row's caption, so every row draws different text.
        row->Caption = QStringLiteral("Row %1 of the report").arg(record++);
    };
    // Sets the caption just before the header prints, so each page shows its own number and the
    // first two pages differ.
    header->BeforePrint = [&](bool&) { page->Caption = QStringLiteral("Page %1").arg(report.PageNumber()); };
    const std::vector<TPageImage> first = RenderPageImages(report, 72);
    // The same report rendered twice; the record reset in BeforePrint makes the second run start
    // over.
    const std::vector<TPageImage> second = RenderPageImages(report, 72);
    ASSERT_GT(first.size(), 1u);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].Image, second[i].Image) << "page " << i + 1;
        // 210 x 297 mm at 72 dots per inch rounds to 595 x 842 pixels.
        EXPECT_EQ(first[i].Image.size(), QSize(595, 842));
    }
    EXPECT_NE(first[0].Image, first[1].Image);
}
