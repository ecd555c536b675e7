// The cable protocol form: a batch list printed for one cable as an accompanying passport (mode
// 0) or a protocol (mode 1), never shown as a window. Two band reports joined by a composite
// one: the first with the cable header, the instrument settings of the first trace, a table of
// every fibre in two halves (module groups side by side) and the mean attenuation with its
// limit; the second with the refractive index of each fibre type and the signature block. The
// main window makes a form for each preview, print or RTF export of its batch list.
//
// Its texts are the form's own Russian literals, not language texts. The rows' logic is
// TPrintRRows; the handlers copy its texts into the labels, and each generation of the pages
// starts the rows again, so that the preview may draw them as often as it asks.
#pragma once

#include <QString>

#include "analysis/report/PrintRRows.h"
#include "platform/report/BandReport.h"
#include "platform/report/CompositeReport.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;

class TfrmPrintR : public TPrintRRows {
public:
    // Builds both reports for the list (its traces borrowed for the form's life) and fills the
    // title and header; numbers in unit (the program's distance unit in force by default).
    explicit TfrmPrintR(const TProtocolList& list, TLenUnit* unit = nullptr);
    ~TfrmPrintR();
    TfrmPrintR(const TfrmPrintR&) = delete;
    TfrmPrintR& operator=(const TfrmPrintR&) = delete;

    // The preview dialog on printer until the user closes it.
    void Preview(QPrinter& printer, QWidget* parent = nullptr);
    // Every page on the device (a printer, or a PDF writer); false when it did not take them.
    bool Print(QPagedPaintDevice& device);
    // The RTF document of the pages at path, written whole; false with the reason.
    bool ExportRtf(const QString& path, QString* error);

    // ---- handlers ----
    void QCDetail1NeedData(bool& more);
    void QCDetail2NeedData(bool& more);
    void QCReportAddReports(TCompositeReport& composite);

    TBandReport QCDetail1;
    TBandReport QCDetail2;
    TCompositeReport QCReport;

    // ---- the first report ----
    TReportBand *TitleBand1 = nullptr, *ColumnHeaderBand1 = nullptr, *DetailBand1 = nullptr, *SummaryBand1 = nullptr;
    TQRImage* imgLogo = nullptr;
    TQRLabel* lblLocation = nullptr;
    TQRLabel* lblMainTitle = nullptr;
    TQRLabel *lblTitle1 = nullptr, *lblTitle2 = nullptr, *lblTitle3 = nullptr, *lblTitle4 = nullptr,
             *lblTitle5 = nullptr, *lblTitle6 = nullptr, *lblTitle7 = nullptr;
    TQRLabel *lblLmax = nullptr, *lblWaveLength = nullptr, *lblPulseWidth = nullptr, *lblOMID = nullptr,
             *lblOMSN = nullptr;
    TQRLabel *lblField1_0 = nullptr, *lblField1_1 = nullptr, *lblField1_2 = nullptr, *lblNumOF1 = nullptr,
             *lblField1_3 = nullptr, *lblDbKm1 = nullptr;
    TQRLabel *lblField2_0 = nullptr, *lblField2_1 = nullptr, *lblField2_2 = nullptr, *lblNumOF2 = nullptr,
             *lblField2_3 = nullptr, *lblDbKm2 = nullptr;
    TQRLabel *lblDbKmAver = nullptr, *lblLimdDbKm = nullptr;
    // ---- the second report ----
    TReportBand *TitleBand2 = nullptr, *ColumnHeaderBand2 = nullptr, *DetailBand2 = nullptr, *SummaryBand2 = nullptr;
    TQRLabel *lblOF = nullptr, *lblRI = nullptr, *lblLengthNorm = nullptr;

private:
    void BuildDetail1();
    void BuildDetail2();
    void FillHeader();
    void ShowRow(const TProtocolRow& row);
};
