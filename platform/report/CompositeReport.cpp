/*
 * On each Render or FirstPaper call, gathers the reports afresh through AddReports. Render draws
 * them in order into one sink and stops at the first failure; null entries are skipped.
 */
#include "platform/report/CompositeReport.h"

#include "platform/report/BandReport.h"

void TCompositeReport::Collect() {
    Reports.clear();
    if (AddReports) AddReports(*this);
}

bool TCompositeReport::Render(TReportPageSink& sink) {
    Collect();
    for (TBandReport* report : Reports)
        if (report && !report->Render(sink)) return false;
    return true;
}

TPaper TCompositeReport::FirstPaper() {
    Collect();
    for (TBandReport* report : Reports)
        if (report) return report->FirstPaper();
    return TPaper{};
}
