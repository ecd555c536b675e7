/*
 * Holds a report's bands and components and lays them out onto pages. Each Render creates a new
 * TGeneration, which carries all layout state: the page and column geometry in design units, the
 * current y, and whether the page or column has printed body bands yet. Every band prints through
 * PrintBand, which applies pending or forced breaks, moves to the next column or page when the
 * band does not fit, cuts the band to the room left and paints it. Render publishes the generation
 * so that NewPage and PageNumber reach it from handlers.
 */
#include "platform/report/BandReport.h"

#include <algorithm>

// ---- bands -------------------------------------------------------------------------------------------

TReportBand::TReportBand(TBandReport* report, TBandKind kind, const QString& name)
    : Kind(kind), Name(name), report(report) {}

TReportBand::~TReportBand() = default;

bool TReportBand::FullWidth() const {
    return Kind == bkPageHeader || Kind == bkPageFooter || Kind == bkTitle || Kind == bkSummary;
}

double TReportBand::HeightMm() const { return DesignToMm(Height); }

// Rounds to the nearest design unit and never goes below 0, so a negative millimetre value gives
// height 0.
void TReportBand::SetHeightMm(double mm) { Height = std::max(0, int(MmToDesign(mm) + 0.5)); }

// ---- one generation of the pages ---------------------------------------------------------------------

class TBandReport::TGeneration {
public:
    TGeneration(TBandReport& report, TReportPageSink& sink) : r(report), sink(sink) {}

    bool Run() {
        if (r.BeforePrint) r.BeforePrint();
        bool more = NextRecord();
        // With no record and PrintIfEmpty off, nothing prints, and the generation still counts as
        // a success.
        if (!more && !r.Options.PrintIfEmpty) return true;
        if (!StartPage()) return false;
        for (TReportBand* b : OfKind(bkTitle)) PrintBand(b);
        PrintColumnHeaders(true);
        // Groups without a master (GroupsOf(nullptr)) belong to the report itself: their headers
        // print once before the first record, and their footers print after the last.
        if (more) PrintGroupHeaders(nullptr);
        while (more && !failed) {
            for (TReportBand* b : OfKind(bkDetail)) PrintBand(b);
            for (TReportBand* b : OfKind(bkSubDetail)) RunSubDetail(static_cast<TQRSubDetail*>(b));
            // After a failure the loop ends without asking for more data.
            if (!failed) more = NextRecord();
        }
        PrintGroupFooters(nullptr, nullptr);
        for (TReportBand* b : OfKind(bkSummary)) PrintBand(b);
        EndPage(true);
        return !failed;
    }

    void RequestNewPage() {
        // A request on a page with no body yet is dropped, since that page is already fresh.
        if (pageHasBody) breakPending = true;
    }

    int page = 0;

private:
    std::vector<TReportBand*> OfKind(TBandKind kind) const {
        std::vector<TReportBand*> list;
        for (const auto& b : r.bands)
            if (b->Kind == kind && !dynamic_cast<TQRGroup*>(b.get())) list.push_back(b.get());
        return list;
    }

    std::vector<TQRGroup*> GroupsOf(const TReportBand* master) const {
        std::vector<TQRGroup*> list;
        for (const auto& b : r.bands)
            if (auto* g = dynamic_cast<TQRGroup*>(b.get()); g && g->Master == master) list.push_back(g);
        return list;
    }

    bool NextRecord() {
        // Without a handler, the first call gives true and every later call false: exactly one
        // record.
        if (!r.NeedData) return records++ == 0;
        bool more = false;
        r.NeedData(more);
        return more;
    }

    void RunSubDetail(TQRSubDetail* sub) {
        if (!sub->Enabled || failed) return;
        PrintBand(sub->HeaderBand);
        PrintGroupHeaders(sub);
        while (!failed) {
            bool more = false;
            if (sub->NeedData) sub->NeedData(more);
            if (!more) break;
            PrintBand(sub);
        }
        // The sub-detail's own footer is passed so that a group footer which is also that footer
        // prints only once, on the next line.
        PrintGroupFooters(sub, sub->FooterBand);
        PrintBand(sub->FooterBand);
    }

    void PrintGroupHeaders(const TReportBand* master) {
        for (TQRGroup* g : GroupsOf(master)) PrintBand(g);
    }

    // The footers of the master's groups; a band that is also the master's own footer prints
    // once, as that.
    void PrintGroupFooters(const TReportBand* master, const TReportBand* ownFooter) {
        for (TQRGroup* g : GroupsOf(master))
            if (g->FooterBand != ownFooter) PrintBand(g->FooterBand);
    }

    double FooterHeight() const {
        double h = 0;
        // Only enabled page footers reserve room at the page bottom.
        for (TReportBand* b : OfKind(bkPageFooter))
            if (b->Enabled) h += b->Height;
        return h;
    }

    // The band's height as it prints: memos that stretch may make it taller.
    double BandHeight(const TReportBand* band) const {
        double h = band->Height;
        // Full-width bands measure stretching memos on the page width, and other bands on the
        // column width.
        const double bandWidth = band->FullWidth() ? width : columnWidth;
        for (const auto& c : r.components)
            if (c->Parent == band && c->Enabled) h = std::max(h, c->NeededBottom(bandWidth));
        return h;
    }

    bool StartPage() {
        painter = sink.BeginPage(r.Page.Paper);
        if (!painter) {
            failed = true;
            return false;
        }
        ++page;
        const QSizeF mm = r.Page.Paper.OrientedMm();
        paperHeight = MmToDesign(mm.height());
        left = MmToDesign(r.Page.LeftMargin);
        width = std::max(1.0, MmToDesign(mm.width() - r.Page.LeftMargin - r.Page.RightMargin));
        // pageBottom stays at least one design unit below the top margin even when the margins
        // exceed the paper, and bodyBottom never rises above the top margin.
        pageBottom = std::max(MmToDesign(r.Page.TopMargin) + 1, paperHeight - MmToDesign(r.Page.BottomMargin));
        bodyBottom = std::max(MmToDesign(r.Page.TopMargin), pageBottom - FooterHeight());
        const int columns = std::max(1, r.Page.Columns);
        // The spacing lies only between columns: with width W and spacing S, two columns are (W −
        // S) / 2 each.
        columnWidth = std::max(1.0, (width - (columns - 1) * MmToDesign(r.Page.ColumnSpace)) / columns);
        y = MmToDesign(r.Page.TopMargin);
        column = 0;
        pageHasBody = columnHasBody = breakPending = false;
        // The first page skips the page header only when FirstPageHeader is off.
        if (page > 1 || r.Options.FirstPageHeader)
            for (TReportBand* b : OfKind(bkPageHeader)) PrintBand(b);
        // columnTop is taken below the page headers, so each later column restarts there.
        columnTop = y;
        // On the first page, Run prints the column headers itself, after the title.
        if (page > 1) PrintColumnHeaders(true);
        return !failed;
    }

    void EndPage(bool last) {
        if (!painter) return;
        // Footers start at bodyBottom, the room FooterHeight reserved. On the last page they print
        // only with LastPageFooter.
        if (!last || r.Options.LastPageFooter) {
            y = bodyBottom;
            for (TReportBand* b : OfKind(bkPageFooter)) PrintBand(b);
        }
        sink.EndPage();
        // With painter cleared, PrintBand prints nothing until StartPage gets a new page.
        painter = nullptr;
    }

    void NewPageNow() {
        EndPage(false);
        // A failed BeginPage sets failed, which every later PrintBand checks.
        StartPage();
    }

    void NextColumnOrPage() {
        // Columns below 1 count as 1, the same rule StartPage uses.
        if (column + 1 < std::max(1, r.Page.Columns)) {
            ++column;
            y = columnTop;
            columnHasBody = false;
            PrintColumnHeaders(false);
        } else {
            NewPageNow();
        }
    }

    // The column headers at the top of the current column; top: the columns of this page start
    // here.
    void PrintColumnHeaders(bool top) {
        if (top) columnTop = y;
        for (TReportBand* b : OfKind(bkColumnHeader)) PrintBand(b);
    }

    void PrintBand(TReportBand* band) {
        if (!band || !band->Enabled || failed || !painter) return;
        bool print = true;
        if (band->BeforePrint) band->BeforePrint(print);
        if (!print || failed) return;
        const TBandKind kind = band->Kind;
        const bool pageBand = kind == bkPageHeader || kind == bkPageFooter;
        const bool columnHeader = kind == bkColumnHeader;
        if (!pageBand) {
            // A pending NewPage request always breaks the page. ForceNewPage is ignored on column
            // headers and on a page with no body yet, so a forced band at the top leaves no empty
            // page.
            if (breakPending || (band->ForceNewPage && !columnHeader && pageHasBody)) {
                breakPending = false;
                NewPageNow();
                // The new page printed its own column headers.
                if (failed || columnHeader) return;
            }
            // The band moves on only when the column already holds body. A band too tall for an
            // empty column prints here and is cut below, so the layout cannot loop.
            if (y + BandHeight(band) > bodyBottom && columnHasBody) {
                // A full-width band cannot move to another column, so it starts a page.
                if (band->FullWidth())
                    NewPageNow();
                else
                    NextColumnOrPage();
                // A column header stops here because the new column or page has already printed
                // its column headers.
                if (failed || columnHeader) return;
            }
        }
        // A band taller than the room there is is cut to it: it could never fit otherwise.
        const double limit = kind == bkPageFooter ? pageBottom : bodyBottom;
        // Page footers may use the reserved room down to pageBottom; all other bands stop at
        // bodyBottom. When y is already past the limit, h is 0 and Paint draws nothing.
        const double h = std::min(BandHeight(band), std::max(0.0, limit - y));
        const bool full = band->FullWidth();
        // Column n starts n column widths plus n spacings to the right of the left margin.
        const double x = full ? left : left + column * (columnWidth + MmToDesign(r.Page.ColumnSpace));
        const QRectF rect(x, y, full ? width : columnWidth, h);
        Paint(band, rect);
        y += h;
        // Page bands and column headers are not body, so a page holding only them still counts as
        // empty for breaks and overflow.
        if (!pageBand && !columnHeader) pageHasBody = columnHasBody = true;
    }

    void Paint(const TReportBand* band, const QRectF& rect) {
        if (rect.height() <= 0) return;
        QPainter& p = *painter;
        p.save();
        // The clip keeps the components of a cut band inside its rectangle; restore() removes the
        // clip before the next band.
        p.setClipRect(rect);
        p.fillRect(rect, band->Color);
        for (const auto& c : r.components)
            if (c->Parent == band && c->Enabled) c->Paint(p, rect);
        band->Frame.Paint(p, rect);
        p.restore();
    }

    TBandReport& r;
    TReportPageSink& sink;
    QPainter* painter = nullptr;
    bool failed = false;
    int records = 0;
    double paperHeight = 0, left = 0, width = 0, pageBottom = 0, bodyBottom = 0, columnWidth = 0;
    double y = 0, columnTop = 0;
    int column = 0;
    bool pageHasBody = false, columnHasBody = false, breakPending = false;
};

// ---- the report ----------------------------------------------------------------------------------------

TBandReport::TBandReport() {
    // The default paper is A4 portrait, 210 by 297 mm.
    Page.Paper = TPaper{210.0, 297.0, poPortrait};
    Font.Name = QStringLiteral("Arial");
    Font.SetSize(10);
}

TBandReport::~TBandReport() = default;

TReportBand* TBandReport::AddBand(TBandKind kind, const QString& name) {
    bands.push_back(std::make_unique<TReportBand>(this, kind, name));
    return bands.back().get();
}

TQRSubDetail* TBandReport::AddSubDetail(const QString& name) {
    auto band = std::make_unique<TQRSubDetail>(this, name);
    TQRSubDetail* sub = band.get();
    bands.push_back(std::move(band));
    return sub;
}

TQRGroup* TBandReport::AddGroup(const QString& name) {
    auto band = std::make_unique<TQRGroup>(this, name);
    TQRGroup* group = band.get();
    bands.push_back(std::move(band));
    return group;
}

void TBandReport::DeleteBand(TReportBand* band) {
    if (!band) return;
    // The band's components go first. Then the header, footer and master pointers of sub-details
    // and groups that point at the band are cleared before the band itself is destroyed.
    std::erase_if(components, [band](const auto& c) { return c->Parent == band; });
    for (const auto& b : bands) {
        if (auto* sub = dynamic_cast<TQRSubDetail*>(b.get())) {
            if (sub->HeaderBand == band) sub->HeaderBand = nullptr;
            if (sub->FooterBand == band) sub->FooterBand = nullptr;
        }
        if (auto* group = dynamic_cast<TQRGroup*>(b.get())) {
            if (group->Master == band) group->Master = nullptr;
            if (group->FooterBand == band) group->FooterBand = nullptr;
        }
    }
    std::erase_if(bands, [band](const auto& b) { return b.get() == band; });
}

void TBandReport::DeleteComponent(TReportComponent* component) {
    std::erase_if(components, [component](const auto& c) { return c.get() == component; });
}

std::vector<TReportComponent*> TBandReport::ComponentsOf(const TReportBand* band) const {
    std::vector<TReportComponent*> list;
    for (const auto& c : components)
        if (c->Parent == band) list.push_back(c.get());
    return list;
}

TReportBand* TBandReport::FindBand(const QString& name) const {
    for (const auto& b : bands)
        if (b->Name == name) return b.get();
    return nullptr;
}

TReportComponent* TBandReport::FindComponent(const QString& name) const {
    for (const auto& c : components)
        if (c->Name == name) return c.get();
    return nullptr;
}

void TBandReport::NewPage() {
    // Outside a generation the request is ignored.
    if (generation) generation->RequestNewPage();
}

int TBandReport::PageNumber() const { return generation ? generation->page : 0; }

bool TBandReport::Render(TReportPageSink& sink) {
    TGeneration g(*this, sink);
    // The guard resets generation however Render returns, so NewPage and PageNumber never reach
    // the local TGeneration after it is gone.
    struct TScope {
        TGeneration*& slot;
        ~TScope() { slot = nullptr; }
    } scope{generation};
    generation = &g;
    return g.Run();
}
