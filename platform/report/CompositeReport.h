// Several band reports printed one after the other into one stream of pages, each starting on a
// page of its own. The list is filled anew at the start of every generation by AddReports, so
// a preview that draws the pages again gets them again.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/report/ReportPages.h"

class TBandReport;

class TCompositeReport : public TReportSource {
public:
    bool Render(TReportPageSink& sink) override;
    // The first report's paper; A4 portrait without reports.
    TPaper FirstPaper() override;
    QString Title() override { return ReportTitle; }

    // Fills Reports (emptied before each generation); the reports are not owned.
    std::function<void(TCompositeReport& composite)> AddReports;
    std::vector<TBandReport*> Reports;
    QString ReportTitle;

private:
    void Collect();
};
