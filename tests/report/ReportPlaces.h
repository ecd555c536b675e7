// Where the trace report puts its texts and pictures, checked without printing: for every band
// as it prints (the tables record by record and row by row, as the report's handlers fill and
// enable them), each component that prints must lie within the band's width and height, show
// its whole text (no word wider than its box, no line below its box) and overlap no other
// component that prints with it. The form's bands are prepared (PrepareBands) by the caller.
#pragma once

#include <QFontMetricsF>
#include <QRectF>
#include <QRegularExpression>
#include <algorithm>
#include <string>
#include <vector>

#include "analysis/report/sd_Print.h"

namespace report_places {

// The component's name; a set-up's items have none: their kind and place.
inline std::string Name(const TReportComponent* c) {
    if (!c->Name.isEmpty()) return c->Name.toStdString();
    return std::string(c->ClassName()) + " at " + std::to_string(c->Left) + ", " + std::to_string(c->Top);
}

// The rectangle a component prints in on a band of that width; empty when it prints nothing.
inline QRectF Printed(const TReportComponent* c, double bandWidth) {
    if (!c->Enabled) return QRectF();
    if (auto* label = dynamic_cast<const TQRLabel*>(c); label && label->Caption.isEmpty()) return QRectF();
    QRectF r = c->PrintRect(bandWidth);
    if (auto* memo = dynamic_cast<const TQRMemo*>(c); memo && memo->AutoStretch)
        r.setHeight(std::max(r.height(), memo->TextHeight(bandWidth)));
    return r;
}

// What of the component's text its box cuts.
inline void CheckText(const TReportComponent* c, const QRectF& r, double bandWidth, std::vector<std::string>& faults) {
    const QFontMetricsF metrics(c->Font.ToQFont());
    if (auto* label = dynamic_cast<const TQRLabel*>(c)) {
        if (metrics.horizontalAdvance(label->Caption) > r.width() + 0.5)
            faults.push_back(Name(c) + ": \"" + label->Caption.toStdString() + "\" is wider than its box");
        return;
    }
    auto* memo = dynamic_cast<const TQRMemo*>(c);
    if (!memo) return;
    for (const QString& line : memo->Lines) {
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString& word : words)
            if (metrics.horizontalAdvance(word) > r.width() + 0.5)
                faults.push_back(Name(c) + ": the word \"" + word.toStdString() + "\" is cut");
        if (!memo->WordWrap && metrics.horizontalAdvance(line) > r.width() + 0.5)
            faults.push_back(Name(c) + ": the line \"" + line.toStdString() + "\" is cut");
    }
    if (memo->TextHeight(bandWidth) > r.height() + 0.5) faults.push_back(Name(c) + ": its last lines are cut");
}

// The components of one band that print together: within the band, whole, apart.
inline void CheckBand(const TfrmPrint& form, const TReportBand* band, double bandWidth, double bandLimit,
                      std::vector<std::string>& faults) {
    if (!band || !band->Enabled) return;
    double height = band->Height;
    for (TReportComponent* c : form.QuickReport.ComponentsOf(band))
        if (c->Enabled) height = std::max(height, c->NeededBottom(bandWidth));
    height = std::min(height, bandLimit);
    std::vector<std::pair<const TReportComponent*, QRectF>> placed;
    for (TReportComponent* c : form.QuickReport.ComponentsOf(band)) {
        const QRectF r = Printed(c, bandWidth);
        if (r.isEmpty()) continue;
        const std::string where = Name(c) + " on " + band->Name.toStdString();
        if (r.left() < -0.5 || r.right() > bandWidth + 0.5) faults.push_back(where + ": beyond the printable width");
        if (r.top() < -0.5 || r.bottom() > height + 0.5) faults.push_back(where + ": below its band");
        CheckText(c, r, bandWidth, faults);
        for (const auto& [other, o] : placed)
            if (r.intersected(o).width() > 0.5 && r.intersected(o).height() > 0.5)
                faults.push_back(where + ": overlaps " + Name(other));
        placed.emplace_back(c, r);
    }
}

// Every fault of the form's places, as "component on band: what"; none for a sound report.
inline std::vector<std::string> Faults(TfrmPrint& form) {
    std::vector<std::string> faults;
    const TReportPage& page = form.QuickReport.Page;
    const QSizeF paper = page.Paper.OrientedMm();
    const double width = MmToDesign(paper.width() - page.LeftMargin - page.RightMargin);
    const double height = MmToDesign(paper.height() - page.TopMargin - page.BottomMargin);
    const int columns = std::max(1, page.Columns);
    const double column = (width - (columns - 1) * MmToDesign(page.ColumnSpace)) / columns;
    auto check = [&](const TReportBand* band) {
        if (band) CheckBand(form, band, band->FullWidth() ? width : column, height, faults);
    };
    form.QuickReportBeforePrint();
    check(form.PageHeaderBand);
    check(form.TitleBand);
    check(form.PageFooterBand);
    if (form.Group) return faults;
    // The tables, record by record and row by row.
    bool record = true;
    for (int records = 0; record && records < 100; ++records) {
        form.QuickReportNeedData(record);
        if (!record) break;
        check(form.DetailBand);
        for (const auto& [copy, original] : form.ColumnCopies) copy->Enabled = original->Enabled;
        check(form.ColumnHeaderBand);
        bool row = true;
        for (int rows = 0; row && rows < 1000; ++rows) {
            form.QRSubDetailNeedData(row);
            if (row) check(form.QRSubDetail);
        }
    }
    return faults;
}

inline std::string Joined(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& f : faults) text += f + "\n";
    return text;
}

} // namespace report_places
