/*
 * Builds and prints a cable protocol as a composite of two band reports. QCDetail1 holds the title
 * block with the cable header and instrument settings, a fibre table of two six-column halves per
 * row, and the average and limit attenuation. QCDetail2 holds the fibre-type notes, the
 * normalising coil length and the signature block. The constructor builds both reports, switches
 * the title block by the list's mode and fills the header once. At print time each report's
 * BeforePrint restarts its rows from TPrintRRows, and NeedData pulls one row per detail band until
 * the rows run out. Preview, Print and ExportRtf all go through QCReport, whose AddReports
 * callback chains QCDetail1 then QCDetail2.
 */
#include "analysis/report/sd_PrintR.h"

#include <QPrinter>

#include "app/base/Vcl_util.h"
#include "model/LenUnit.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/RtfExport.h"

namespace {

// Turns the UTF-8 literals of this file into the captions.
QString Ru(const char* utf8) { return QString::fromUtf8(utf8); }
// Converts a text of the rows through TStringToUnicodeString; every value caption coming from the
// list goes through here.
QString Wide(const std::string& cp1251) { return TStringToUnicodeString(cp1251.c_str()); }

// Design places (pixels at 96 per inch) on the printable width of A4 portrait (680 pixels).
constexpr int kPrintableWidth = 680;
// Height of a table row and of a header value; Value and the detail bands all use it.
constexpr int kRowHeight = 18;
// The six columns of a half of the fibre table: left edge (from the half's start) and width.
struct TColumn {
    // Left is measured from the start of its half (kHalfLeft), so both halves share one table.
    int Left, Width;
    const char* Caption;
};
// Ordered as ShowRow fills the cells: the cell arrays in BuildDetail1 and ShowRow must keep this
// order. The last column ends at 250 + 75 = 325 in its half.
const TColumn kColumns[6] = {
    {0, 40, "ОM\n№"},                        // module number
    {40, 55, "Цвет\nОМ"},                    // module colour
    {95, 60, "Тип\nОВ*"},                    // fibre type
    {155, 40, "ОВ\n№"},                      // fibre number
    {195, 55, "Цвет\nОВ"},                   // fibre colour
    {250, 75, "Коэф-нт\nзатухания,\nдБ/км"}, // attenuation coefficient
};
// The halves start at 12 and 348: the left one ends at 12 + 325 = 337, before 348, and the right
// one at 348 + 325 = 673, inside the 680-pixel width.
constexpr int kHalfLeft[2] = {12, 348};

// The report's page: A4 portrait, first-page header and last-page footer, printed when empty.
void SetUpPage(TBandReport& q, const char* name) {
    q.Name = QString::fromLatin1(name);
    // A4 portrait; margins left 20, top, right and bottom 10 mm.
    q.Page = TReportPage{TPaper{210.0, 297.0, poPortrait}, 20.0, 10.0, 10.0, 10.0};
    q.Options = TReportOptions{true, true, true};
    q.Font = TReportFont{};
    q.Font.Name = QStringLiteral("Arial");
    q.Font.PixelHeight = 13;
}

// Small factory over one report: each helper adds a component to a band and sets the fields every
// caption or cell of this form shares.
class TBuilder {
public:
    explicit TBuilder(TBandReport& q) : q(q) {}

    // Labels are transparent and keep AutoSize unless a caller turns it off, as Cell and Value do.
    TQRLabel* Label(TReportBand* band, const char* name, int left, int top, const QString& caption = QString()) {
        TQRLabel* l = q.AddComponent<TQRLabel>(band, QString::fromLatin1(name));
        l->Left = left;
        l->Top = top;
        l->Caption = caption;
        l->Transparent = true;
        return l;
    }
    // A label of fixed size, its text centred, optionally framed like a table cell.
    TQRLabel* Cell(TReportBand* band, const char* name, int left, int top, int width, int height, bool frame) {
        TQRLabel* l = Label(band, name, left, top);
        l->AutoSize = false;
        l->Width = width;
        l->Height = height;
        l->Alignment = raCenter;
        l->Frame.SetAll(frame);
        return l;
    }
    // A value of the header: left-aligned on an underline.
    TQRLabel* Value(TReportBand* band, const char* name, int left, int top, int width) {
        TQRLabel* l = Label(band, name, left, top);
        l->AutoSize = false;
        l->Width = width;
        l->Height = kRowHeight;
        l->Frame.Bottom = true;
        return l;
    }
    // A caption of one or more lines ('\n' between them).
    TQRMemo* Caption(TReportBand* band, int left, int top, int width, const QString& lines,
                     TReportAlignment alignment = raLeft, bool frame = false) {
        TQRMemo* m = q.AddComponent<TQRMemo>(band, QString());
        m->Left = left;
        m->Top = top;
        m->Width = width;
        m->Lines = lines.split(QLatin1Char('\n'));
        // Height is 16 pixels per line, so a three-line caption is 48 high; the table titles then
        // override this with the header band's height.
        m->Height = int(m->Lines.size()) * 16;
        m->Alignment = alignment;
        m->WordWrap = false;
        m->Transparent = true;
        m->Frame.SetAll(frame);
        return m;
    }

private:
    TBandReport& q;
};

} // namespace

// A null unit falls back to ProcessLenUnit(). The order matters: the builders must run before the
// mode and the header can touch their labels.
TfrmPrintR::TfrmPrintR(const TProtocolList& list, TLenUnit* unit) : TPrintRRows(list, unit ? unit : ProcessLenUnit()) {
    // 1. and 2. The copies of the list and the row state are the rows' own.
    BuildDetail1();
    BuildDetail2();
    // Read after BuildDetail1, which is where QCDetail1's title is set.
    QCReport.ReportTitle = QCDetail1.ReportTitle;
    // Preview, print and export of QCReport call this to chain the two detail reports in order.
    QCReport.AddReports = [this](TCompositeReport& composite) { QCReportAddReports(composite); };
    // 3. The mode.
    if (List().Mode == 1) {
        // Mode 1 hides the logo and location line and titles the page with the list's Protocol
        // text instead of the design caption.
        imgLogo->Enabled = lblLocation->Enabled = false;
        lblMainTitle->Caption = Ru("Протокол ") + Wide(List().Protocol.c_str());
    }
    // 4. The header; 5. the fibre types are sorted by the rows.
    FillHeader();
}

TfrmPrintR::~TfrmPrintR() = default;

void TfrmPrintR::BuildDetail1() {
    TBandReport& q = QCDetail1;
    SetUpPage(q, "QCDetail1");
    q.ReportTitle = Ru("Протокол");
    TBuilder b(q);

    TitleBand1 = q.AddBand(bkTitle, QStringLiteral("TitleBand1"));
    // 372 holds the seven cable rows (the last at 124 + 34·6 = 328, ending at 346) and the centred
    // heading at 352.
    TitleBand1->Height = 372;
    // The issuing organisation's logo and address: the user's own, left empty here.
    imgLogo = q.AddComponent<TQRImage>(TitleBand1, QStringLiteral("imgLogo"));
    imgLogo->Left = 0;
    imgLogo->Top = 0;
    imgLogo->Width = kPrintableWidth;
    imgLogo->Height = 56;
    // Stays blank unless the user supplies it; only mode 1 disables it.
    lblLocation = b.Cell(TitleBand1, "lblLocation", 0, 58, kPrintableWidth, kRowHeight, false);
    lblMainTitle = b.Label(TitleBand1, "lblMainTitle", 0, 84, Ru("Сопроводительный паспорт"));
    lblMainTitle->Font.Bold = true;
    lblMainTitle->Font.PixelHeight = 19;
    lblMainTitle->AlignToBand = true;
    lblMainTitle->Alignment = raCenter;

    // The cable header: captions on the left, values beside them.
    const char* cableCaptions[7] = {
        "Марка кабеля",       "ТУ", "Сертификат\nсоответствия №", "Заводской №", "Барабан  №", "Длина кабеля, м",
        "Дата\nизготовления",
    };
    TQRLabel** cableValues[7] = {&lblTitle1, &lblTitle2, &lblTitle3, &lblTitle4, &lblTitle5, &lblTitle6, &lblTitle7};
    const char* cableNames[7] = {"lblTitle1", "lblTitle2", "lblTitle3", "lblTitle4",
                                 "lblTitle5", "lblTitle6", "lblTitle7"};
    for (int k = 0; k < 7; ++k) {
        // Rows are 34 apart so that two-line captions (16 px each line) fit above the next row.
        const int top = 124 + 34 * k;
        b.Caption(TitleBand1, 0, top, 125, Ru(cableCaptions[k]));
        *cableValues[k] = b.Value(TitleBand1, cableNames[k], 128, top, 200);
    }

    // The instrument settings of the first trace.
    TQRMemo* settings = b.Caption(TitleBand1, 360, 124, 320, Ru("Установленные параметры\n      прибора"));
    settings->Font.Bold = true;
    const char* settingCaptions[5] = {
        "Диапазон длин, м", "Рабочая длина волны,\nнм", "Ширина импульса, нс", "Рефлектометр", "Серийный №",
    };
    TQRLabel** settingValues[5] = {&lblLmax, &lblWaveLength, &lblPulseWidth, &lblOMID, &lblOMSN};
    const char* settingNames[5] = {"lblLmax", "lblWaveLength", "lblPulseWidth", "lblOMID", "lblOMSN"};
    for (int k = 0; k < 5; ++k) {
        // Starts 42 below the cable header so the two-line bold settings heading fits above; the
        // fifth row sits at 166 + 34·4 = 302.
        const int top = 166 + 34 * k;
        b.Caption(TitleBand1, 360, top, 175, Ru(settingCaptions[k]));
        *settingValues[k] = b.Value(TitleBand1, settingNames[k], 540, top, 140);
    }
    TQRLabel* measured = b.Label(TitleBand1, "lblMeasured", 0, 352, Ru("Измеряемые параметры"));
    measured->Font.Bold = true;
    measured->AlignToBand = true;
    measured->Alignment = raCenter;

    // The table: the six columns twice.
    ColumnHeaderBand1 = q.AddBand(bkColumnHeader, QStringLiteral("ColumnHeaderBand1"));
    ColumnHeaderBand1->Height = 52;
    DetailBand1 = q.AddBand(bkDetail, QStringLiteral("DetailBand1"));
    DetailBand1->Height = kRowHeight;
    TQRLabel** cells[2][6] = {{&lblField1_0, &lblField1_1, &lblField1_2, &lblNumOF1, &lblField1_3, &lblDbKm1},
                              {&lblField2_0, &lblField2_1, &lblField2_2, &lblNumOF2, &lblField2_3, &lblDbKm2}};
    const char* cellNames[2][6] = {
        {"lblField1_0", "lblField1_1", "lblField1_2", "lblNumOF1", "lblField1_3", "lblDbKm1"},
        {"lblField2_0", "lblField2_1", "lblField2_2", "lblNumOF2", "lblField2_3", "lblDbKm2"}};
    for (int half = 0; half < 2; ++half)
        for (int c = 0; c < 6; ++c) {
            // The same left edge serves the column title and its detail cell, so titles and values
            // line up; e.g. the fibre number of the right half sits at 348 + 155 = 503.
            const int left = kHalfLeft[half] + kColumns[c].Left;
            TQRMemo* title = b.Caption(ColumnHeaderBand1, left, 0, kColumns[c].Width, Ru(kColumns[c].Caption), raCenter,
                                       true);
            // Every title spans the full 52-pixel band whatever its line count, so the framed
            // cells form an even header row.
            title->Height = ColumnHeaderBand1->Height;
            title->Font.PixelHeight = 12;
            *cells[half][c] = b.Cell(DetailBand1, cellNames[half][c], left, 0, kColumns[c].Width, kRowHeight, true);
        }

    SummaryBand1 = q.AddBand(bkSummary, QStringLiteral("SummaryBand1"));
    SummaryBand1->Height = 56;
    b.Label(SummaryBand1, "lblAverageCaption", 12, 12, Ru("Среднее значение, дБ/км"));
    lblDbKmAver = b.Value(SummaryBand1, "lblDbKmAver", 260, 12, 90);
    b.Label(SummaryBand1, "lblLimitCaption", 12, 34, Ru("Предельное значение, дБ/км"));
    lblLimdDbKm = b.Value(SummaryBand1, "lblLimdDbKm", 260, 34, 90);
    // Design default; FillHeader replaces it only when the header's Limit is non-empty, while the
    // average is always overwritten.
    lblLimdDbKm->Caption = QStringLiteral("0,220");

    // Restarts the row state each time the report runs, so a second preview or print starts from
    // the first row again.
    q.BeforePrint = [this] { StartTableRows(); };
    // QCDetail1NeedData is the only source of table rows: each call fills one detail band.
    q.NeedData = [this](bool& more) { QCDetail1NeedData(more); };
}

void TfrmPrintR::BuildDetail2() {
    TBandReport& q = QCDetail2;
    SetUpPage(q, "QCDetail2");
    TBuilder b(q);

    TitleBand2 = q.AddBand(bkTitle, QStringLiteral("TitleBand2"));
    TitleBand2->Height = 28;
    b.Label(TitleBand2, "lblNote", 12, 4, Ru("Примечание:"))->Font.Bold = true;

    ColumnHeaderBand2 = q.AddBand(bkColumnHeader, QStringLiteral("ColumnHeaderBand2"));
    ColumnHeaderBand2->Height = 22;
    b.Cell(ColumnHeaderBand2, "lblOFCaption", 12, 0, 240, 22, true)->Caption = Ru("*Изготовитель/тип ОВ");
    b.Cell(ColumnHeaderBand2, "lblRICaption", 252, 0, 200, 22, true)->Caption = Ru("Показатель преломления");
    DetailBand2 = q.AddBand(bkDetail, QStringLiteral("DetailBand2"));
    DetailBand2->Height = kRowHeight;
    lblOF = b.Cell(DetailBand2, "lblOF", 12, 0, 240, kRowHeight, true);
    lblRI = b.Cell(DetailBand2, "lblRI", 252, 0, 200, kRowHeight, true);

    SummaryBand2 = q.AddBand(bkSummary, QStringLiteral("SummaryBand2"));
    // 190 holds the coil line at 14 and two signer rows at 60 and 122, whose word captions end at
    // 122 + 20 + 18 = 160.
    SummaryBand2->Height = 190;
    b.Label(SummaryBand2, "lblNormCaption", 12, 14, Ru("Измерения проведены через нормализующую катушку длиной, м"));
    lblLengthNorm = b.Value(SummaryBand2, "lblLengthNorm", 470, 14, 100);
    // The signature block: a line for the name, the signature and the date of each signer.
    const char* signers[2] = {"Контролер", "Начальник ОТК"};
    const char* words[3] = {"Ф.И.О.", "Подпись", "Дата"};
    for (int s = 0; s < 2; ++s) {
        // Each signer takes a Value line with its word caption 20 pixels below it; the three slots
        // start at 160, 335 and 510 and end by 660.
        const int top = 60 + 62 * s;
        b.Label(SummaryBand2, "", 12, top, Ru(signers[s]));
        for (int w = 0; w < 3; ++w) {
            const int left = 160 + 175 * w;
            b.Value(SummaryBand2, "", left, top, 150);
            b.Cell(SummaryBand2, "", left, top + kRowHeight + 2, 150, kRowHeight, false)->Caption = Ru(words[w]);
        }
    }

    // Same restart as QCDetail1, for the fibre-type rows.
    q.BeforePrint = [this] { StartFibreTypeRows(); };
    q.NeedData = [this](bool& more) { QCDetail2NeedData(more); };
}

void TfrmPrintR::FillHeader() {
    // Nothing is filled for an empty list: the values keep the form's texts.
    const TProtocolHeader h = Header();
    // Without an instrument nothing is set; with an instrument but no cable, only the settings
    // change.
    if (!h.Instrument) return;
    lblLmax->Caption = Wide(h.Lmax);
    lblWaveLength->Caption = Wide(h.WaveLength);
    lblPulseWidth->Caption = Wide(h.PulseWidth);
    lblOMID->Caption = Wide(h.OMID);
    lblOMSN->Caption = Wide(h.OMSN);
    // The cable titles, coil length, limit and average are set only together, when the header
    // carries a cable.
    if (!h.Cable) return;
    TQRLabel* titles[7] = {lblTitle1, lblTitle2, lblTitle3, lblTitle4, lblTitle5, lblTitle6, lblTitle7};
    for (int k = 0; k < 7; ++k) titles[k]->Caption = Wide(h.Titles[k]);
    lblLengthNorm->Caption = Wide(h.LengthNorm);
    if (!h.Limit.empty()) lblLimdDbKm->Caption = Wide(h.Limit);
    lblDbKmAver->Caption = Wide(h.Average);
}

// Copies both half rows into their cells in kColumns order: Left into lblField1_*, Right into
// lblField2_*.
void TfrmPrintR::ShowRow(const TProtocolRow& row) {
    const TProtocolHalfRow* halves[2] = {&row.Left, &row.Right};
    TQRLabel* cells[2][6] = {{lblField1_0, lblField1_1, lblField1_2, lblNumOF1, lblField1_3, lblDbKm1},
                             {lblField2_0, lblField2_1, lblField2_2, lblNumOF2, lblField2_3, lblDbKm2}};
    for (int h = 0; h < 2; ++h) {
        const TProtocolHalfRow& r = *halves[h];
        const std::string* texts[6] = {&r.ModuleNo, &r.ModuleColour, &r.FibreType,
                                       &r.FibreNo,  &r.FibreColour,  &r.Attenuation};
        for (int c = 0; c < 6; ++c) cells[h][c]->Caption = Wide(*texts[c]);
    }
}

void TfrmPrintR::QCDetail1NeedData(bool& more) {
    TProtocolRow row;
    // A false return ends the detail band, and the cells keep the last row's texts.
    more = NextTableRow(row);
    if (more) ShowRow(row);
}

void TfrmPrintR::QCDetail2NeedData(bool& more) {
    TFibreTypeRow row;
    // Same protocol as QCDetail1NeedData, over the fibre types the rows supply.
    more = NextFibreTypeRow(row);
    if (more) {
        lblOF->Caption = Wide(row.FibreType);
        lblRI->Caption = Wide(row.RefractiveIndex);
    }
}

// Order here is page order: the fibre table report, then the notes and signatures.
void TfrmPrintR::QCReportAddReports(TCompositeReport& composite) {
    composite.Reports.push_back(&QCDetail1);
    composite.Reports.push_back(&QCDetail2);
}

void TfrmPrintR::Preview(QPrinter& printer, QWidget* parent) { PreviewReport(QCReport, printer, parent); }

bool TfrmPrintR::Print(QPagedPaintDevice& device) {
    // A QPrinter is printed through PrintReportPages; any other paged device (such as a PDF
    // writer) is rendered with RenderToDevice. Either way the result tells whether the pages went
    // out.
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) return PrintReportPages(QCReport, *printer);
    return RenderToDevice(QCReport, device);
}

bool TfrmPrintR::ExportRtf(const QString& path, QString* error) { return ::ExportRtf(QCReport, path, error); }
