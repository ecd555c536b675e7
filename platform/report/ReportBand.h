// The bands of a band report: horizontal strips that the report prints as its pages fill, each
// of a kind that says when it prints (page header, title, column header, one per record, ...),
// with its own height, colour, frame lines and components. Heights are design pixels (96 per
// inch); a print setup speaks millimetres through HeightMm.
#pragma once

#include <QColor>
#include <QString>
#include <functional>

#include "platform/report/QRComponents.h"

class TBandReport;

enum TBandKind : int {
    bkPageHeader = 0, // top of every page (of the first one too when the report says so)
    bkPageFooter,     // bottom of every page (of the last one too when the report says so)
    bkTitle,          // once, at the start of the report
    bkColumnHeader,   // top of every column of every page
    bkDetail,         // once per record of the report
    bkSubDetail,      // once per row of its own records, after each record of the report
    bkGroupHeader,    // where a sub-detail or a group names it: before the rows
    bkGroupFooter,    // where a sub-detail or a group names it: after the rows
    bkSummary,        // once, at the end of the report
};

class TReportBand {
public:
    TReportBand(TBandReport* report, TBandKind kind, const QString& name);
    virtual ~TReportBand();
    TReportBand(const TReportBand&) = delete;
    TReportBand& operator=(const TReportBand&) = delete;

    TBandReport* Report() const { return report; }
    // Whether it prints across the whole printable width (page header and footer, title and
    // summary) rather than in a column.
    bool FullWidth() const;
    double HeightMm() const;
    void SetHeightMm(double mm);

    const TBandKind Kind;
    QString Name;
    int Height = 40;
    QColor Color = Qt::white;
    TReportFrame Frame;
    // The band starts on a new page (unless the page holds nothing but its headers yet).
    bool ForceNewPage = false;
    bool Enabled = true;
    int Tag = 0;
    // Asked each time before the band prints; print := false skips it this time.
    std::function<void(bool& print)> BeforePrint;

private:
    TBandReport* report;
};

// Rows of their own after every record of the report: HeaderBand before the first row, then
// for each row NeedData (more := false ends the rows) and the band itself, then FooterBand.
class TQRSubDetail : public TReportBand {
public:
    TQRSubDetail(TBandReport* report, const QString& name) : TReportBand(report, bkSubDetail, name) {}

    std::function<void(bool& more)> NeedData;
    TReportBand* HeaderBand = nullptr;
    TReportBand* FooterBand = nullptr;
};

// A group header: prints once before the rows of its master (a sub-detail, or null for the
// report's records), and FooterBand once after them.
class TQRGroup : public TReportBand {
public:
    TQRGroup(TBandReport* report, const QString& name) : TReportBand(report, bkGroupHeader, name) {}

    TReportBand* Master = nullptr;
    TReportBand* FooterBand = nullptr;
};
