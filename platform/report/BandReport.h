// A band report: the page set-up, the bands and the components placed on them, and the
// generation of the pages. Each generation starts with BeforePrint, asks NeedData for the
// report's records and each sub-detail for its rows, and prints the bands as the pages fill:
// page header, title, column header, for every record its detail bands and sub-details (with
// their header and footer bands), the summary, and the page footer at the bottom of each page.
// Handlers may change components, heights and enabled states while the pages are generated;
// a band prints as it is at the moment it prints.
//
// The report owns its bands and components. Generation never loops without end on its own: a
// band taller than the space a page has for it is cut to that space.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/report/QRComponents.h"
#include "platform/report/ReportBand.h"
#include "platform/report/ReportPages.h"

// The page set-up: paper, orientation, margins and columns, in millimetres.
struct TReportPage {
    TPaper Paper;
    double LeftMargin = 10.0;
    double TopMargin = 10.0;
    double RightMargin = 10.0;
    double BottomMargin = 10.0;
    int Columns = 1;
    double ColumnSpace = 0.0;
};

struct TReportOptions {
    bool FirstPageHeader = true; // the page header prints on the first page too
    bool LastPageFooter = true;  // the page footer prints on the last page too
    bool PrintIfEmpty = true;    // a report without records still prints its pages
};

class TBandReport : public TReportSource {
public:
    TBandReport();
    ~TBandReport() override;
    TBandReport(const TBandReport&) = delete;
    TBandReport& operator=(const TBandReport&) = delete;

    // ---- bands and components ----
    TReportBand* AddBand(TBandKind kind, const QString& name);
    TQRSubDetail* AddSubDetail(const QString& name);
    TQRGroup* AddGroup(const QString& name);
    // A new component on the band, with the report's font.
    template <class T> T* AddComponent(TReportBand* parent, const QString& name) {
        auto owned = std::make_unique<T>();
        T* c = owned.get();
        c->Name = name;
        c->Parent = parent;
        c->Font = Font;
        components.push_back(std::move(owned));
        return c;
    }
    // Deletes the band with the components on it; sub-details and groups that named it as a
    // header or footer no longer do.
    void DeleteBand(TReportBand* band);
    void DeleteComponent(TReportComponent* component);
    // Bands in the order they were added (the order in which bands of one kind print).
    const std::vector<std::unique_ptr<TReportBand>>& Bands() const { return bands; }
    // Every component the report owns, in the order they were added.
    const std::vector<std::unique_ptr<TReportComponent>>& Components() const { return components; }
    std::vector<TReportComponent*> ComponentsOf(const TReportBand* band) const;
    TReportBand* FindBand(const QString& name) const;
    TReportComponent* FindComponent(const QString& name) const;

    // ---- generation ----
    // Called by a handler while pages are generated: what prints next starts a new page (unless
    // the page holds nothing but its headers yet).
    void NewPage();
    // The page being generated, from 1; 0 outside a generation.
    int PageNumber() const;
    bool Render(TReportPageSink& sink) override;
    TPaper FirstPaper() override { return Page.Paper; }
    QString Title() override { return ReportTitle; }

    QString Name;
    QString ReportTitle;
    TReportPage Page;
    TReportOptions Options;
    TReportFont Font; // given to each new component
    // At the start of every generation.
    std::function<void()> BeforePrint;
    // The report's next record: more := true prints one more. Without a handler the report has
    // one record.
    std::function<void(bool& more)> NeedData;

private:
    class TGeneration;
    std::vector<std::unique_ptr<TReportBand>> bands;
    std::vector<std::unique_ptr<TReportComponent>> components;
    TGeneration* generation = nullptr;
};
