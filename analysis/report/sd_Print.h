// The trace report form: a band report of the traces of a trace window, never shown as a
// window. A page header with the file name; a title block with a picture of the visible part of
// the trace, an overview picture of the whole trace, two information memos, the end-to-end loss
// and ORL and the view area; then the key event table and the vendor section table, side by
// side on a landscape page and one under the other on a portrait page, with a copy of their
// titles at the top of every further page. TModulePrint builds it, fills it with Fill, may
// rearrange it, and previews or prints it.
//
// The rows' logic is TPrintRows (the form's table members come from there); the form's handlers
// copy its texts into the labels. Labels of the tables have Tag -1, the footer label Tag -2,
// every other component Tag 0.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "analysis/report/PrintRows.h"
#include "platform/report/BandReport.h"
#include "view/Canvas.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;
class TRefColors;
class TRefList;
class TRefPreferences;

class TfrmPrint : public TPrintRows {
public:
    // Builds the report and its bands and components at their design places; both tables on.
    TfrmPrint();
    ~TfrmPrint();
    TfrmPrint(const TfrmPrint&) = delete;
    TfrmPrint& operator=(const TfrmPrint&) = delete;

    // Fills every component for the first trace of refs: V and B are the trace view's value and
    // border rectangles, colour the colour printing preference (0: black pictures). Pictures are
    // drawn in memory.
    void Fill(TRefList* refs, const TRect& V, const TRect& B, int colour);
    // The bands as preview and print use them (PrepareBands), then the preview dialog on printer
    // until the user closes it.
    void Preview(QPrinter& printer, QWidget* parent = nullptr);
    // The bands prepared, then every page onto the device (a printer, or a PDF writer). Throws
    // std::runtime_error when the device does not take the pages.
    void Print(QPagedPaintDevice& device);
    // A group report drops the tables' bands, a standard one the group block; a standard
    // portrait report moves the vendor table under the key event table's left edge.
    void PrepareBands();
    // Deletes a component of the report and forgets it: a member that named it becomes null and
    // the lists of titles and column copies drop it (the handlers skip what is gone).
    void DeleteComponent(TReportComponent* component);

    // ---- handlers of the report ----
    void QuickReportBeforePrint();
    void QuickReportNeedData(bool& more);
    void QRSubDetailNeedData(bool& more);
    void ColumnHeaderBandBeforePrint(bool& print);
    void GroupHeaderBandBeforePrint(bool& print);
    void DetailBandBeforePrint(bool& print);
    // The row fillers: the texts of row RowIndex of each table (blanks when more is not set or
    // the table has no such row); more tells whether the row is filled.
    void FillKeyEventRow(bool& more);
    void FillVendorEventRow(bool& more);

    // What Fill reads of the program besides the traces: the preferences ShowEventBar and
    // ShowEventInfo and the colours of the event information boxes (not owned; null: off, black).
    const TRefPreferences* Preferences = nullptr;
    const TRefColors* Colors = nullptr;

    TBandReport QuickReport;

    // ---- bands ----
    TReportBand* PageHeaderBand = nullptr;
    TReportBand* TitleBand = nullptr;
    TReportBand* PageFooterBand = nullptr;
    TReportBand* DetailBand = nullptr; // the header band of the event rows
    TQRSubDetail* QRSubDetail = nullptr;
    TQRGroup* GroupHeaderBand = nullptr;
    TReportBand* GroupFooterBand = nullptr;
    TReportBand* ColumnHeaderBand = nullptr;
    TReportBand* ColumnBand = nullptr; // the block a group report repeats per trace

    // ---- components ----
    TQRLabel* lblFileName = nullptr;
    TQRImage* imgRef = nullptr;
    TQRImage* imgRefOverview = nullptr;
    TQRMemo* RefMemo1 = nullptr;
    TQRMemo* RefMemo = nullptr;
    TQRLabel *lblEEL = nullptr, *lblORL = nullptr, *lblEELV = nullptr, *lblORLV = nullptr;
    TQRLabel *lblViewAreaX = nullptr, *lblViewAreaY = nullptr;
    TQRLabel* lblFooter = nullptr;
    // The key event table: title, column titles and units, row values.
    TQRLabel* lblEventsSOR = nullptr;
    TQRLabel *lblNo = nullptr, *lblLocation = nullptr, *lblLocationUnit = nullptr, *lblLoss = nullptr,
             *lblLossUnit = nullptr, *lblReflectance = nullptr, *lblReflectanceUnit = nullptr,
             *lblAttenuation = nullptr, *lblAttenuationUnit = nullptr, *lblCumulativeLoss = nullptr,
             *lblCumulativeLossUnit = nullptr;
    TQRLabel *lblNoV = nullptr, *lblFV = nullptr, *lblLocationV = nullptr, *lblLossV = nullptr,
             *lblReflectanceV = nullptr, *lblAttenuationV = nullptr, *lblCumulativeLossV = nullptr, *lblECV = nullptr;
    // The vendor section table.
    TQRLabel* lblEventsQZV = nullptr;
    TQRLabel *lblNo1 = nullptr, *lblLocBeg = nullptr, *lblLocBegUnit = nullptr, *lblLocEnd = nullptr,
             *lblLocEndUnit = nullptr, *lblLoss2 = nullptr, *lblLoss2Unit = nullptr, *lblLoss3 = nullptr,
             *lblLoss3Unit = nullptr;
    TQRLabel *lblNo1V = nullptr, *lblLocBegV = nullptr, *lblLocEndV = nullptr, *lblLoss2V = nullptr,
             *lblLoss3V = nullptr, *lblF1V = nullptr;
    // The titles of each table (12 and 10 labels, the table's title first).
    std::vector<TQRLabel*> KeyTableTitles, SectionTableTitles;
    // The column header's copies ("A" at the end of the name) with the label each copies.
    std::vector<std::pair<TQRLabel*, TQRLabel*>> ColumnCopies;

private:
    void Build();
    // Lays the tables' columns out by the widths of their texts, in their order.
    void LayOutTables();
    void ShowKeyRow();
    void ShowSectionRow();
};
