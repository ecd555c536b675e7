/*
 * Builds and drives the trace report form. Build creates the bands and labels at their design
 * places and connects the report's events. Fill puts one trace's pictures, memos, field texts and
 * units into them. Preview and Print call PrepareBands, which either drops the table bands (Group)
 * or drops ColumnBand and lays out the two event tables. While the report runs, the handlers take
 * rows from TPrintRows (StartRows, NextRow, MoreRecords) and copy them into the row labels.
 * DeleteComponent clears every member and list entry of a removed component, so later steps check
 * each label for null.
 */
#include "analysis/report/sd_Print.h"

#include <QFontMetricsF>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/report/Eventinf.h"
#include "analysis/report/ReportFields.h"
#include "app/base/DialogTexts.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/base/StringResource.h"
#include "app/base/Vcl_util.h"
#include "model/LenUnit.h"
#include "platform/report/ReportPreview.h"
#include "view/ImageCanvas.h"
#include "view/Refoview.h"

namespace {

// Design places (pixels at 96 per inch) of the tables' columns and rows.
constexpr int kKeyTableLeft = 20;
// Pixel places at 96 per inch: the section table starts at x 548, and the header rows hold the
// table title at y 0, the column titles at y 16 and the units at y 32.
constexpr int kSectionTableLeft = 548;
constexpr int kTitleRow = 0, kColumnTitleRow = 16, kUnitRow = 32;
constexpr int kTableHeaderHeight = 50;
constexpr int kRowHeight = 16;

QString Wide(const TString& text) { return TStringToUnicodeString(text); }
QString Wide(const std::string& text) { return TStringToUnicodeString(text.c_str()); }

// Same fallback as the field texts: the loaded table when there is one, else the dialog texts.
TString Text(int id) {
    TStringResource* table = StringTable();
    return table ? table->Get(id) : DialogText(id);
}

// The label's caption from the language table with the language's font, as every form gives
// its controls their texts.
void Localize(TQRLabel* label, int id) {
    // A deleted label is skipped. The font changes only when the table names a font, so the form's
    // font stays otherwise.
    if (!label) return;
    label->Caption = Wide(Text(id));
    TStringResource* table = StringTable();
    if (table && table->GetFontName().Length() > 0) label->Font.Name = Wide(table->GetFontName());
}

QColor ToQColor(TColor c) { return QColor::fromRgb(TImageCanvas::ToQRgb(c)); }

// A row text into its label, unless the label was deleted.
void SetCaption(TQRLabel* label, const std::string& text) {
    // The null check matters because DeleteComponent can clear any row label.
    if (label) label->Caption = Wide(text);
}

} // namespace

// ---- building the form ---------------------------------------------------------------------------

TfrmPrint::TfrmPrint() { Build(); }

TfrmPrint::~TfrmPrint() = default;

void TfrmPrint::Build() {
    TBandReport& q = QuickReport;
    q.Name = QStringLiteral("QuickReport");
    // A4 in millimetres, landscape until the set-up changes it.
    q.Page.Paper = TPaper{210.0, 297.0, poLandscape};
    q.Page.LeftMargin = 20.0;
    q.Page.RightMargin = 10.0;
    q.Page.TopMargin = 10.0;
    q.Page.BottomMargin = 10.0;
    q.Page.Columns = 1;
    q.Page.ColumnSpace = 0.5;
    q.Options = TReportOptions{true, true, true};
    q.Font = TReportFont{};
    q.Font.Name = QStringLiteral("Courier New");
    q.Font.PixelHeight = 12;

    // Bands in the order they print.
    PageHeaderBand = q.AddBand(bkPageHeader, QStringLiteral("PageHeaderBand"));
    PageHeaderBand->Height = 24;
    PageHeaderBand->Color = ToQColor(clSilver);
    PageHeaderBand->Frame.Bottom = true;
    TitleBand = q.AddBand(bkTitle, QStringLiteral("TitleBand"));
    TitleBand->Height = 378;
    TitleBand->Frame.Bottom = true;
    ColumnHeaderBand = q.AddBand(bkColumnHeader, QStringLiteral("ColumnHeaderBand"));
    ColumnHeaderBand->Height = kTableHeaderHeight;
    // This detail band exists only in the design; PrepareBands deletes it in table mode, and Group
    // mode keeps it.
    ColumnBand = q.AddBand(bkDetail, QStringLiteral("ColumnBand"));
    ColumnBand->Height = 40;
    // This group-header band carries the tables' titles; below it is linked as the sub-detail's
    // header.
    DetailBand = q.AddBand(bkGroupHeader, QStringLiteral("DetailBand"));
    DetailBand->Height = kTableHeaderHeight;
    QRSubDetail = q.AddSubDetail(QStringLiteral("QRSubDetail"));
    QRSubDetail->Height = kRowHeight;
    GroupHeaderBand = q.AddGroup(QStringLiteral("GroupHeaderBand"));
    GroupHeaderBand->Height = 8;
    GroupFooterBand = q.AddBand(bkGroupFooter, QStringLiteral("GroupFooterBand"));
    GroupFooterBand->Height = 8;
    PageFooterBand = q.AddBand(bkPageFooter, QStringLiteral("PageFooterBand"));
    PageFooterBand->Height = 16;
    PageFooterBand->Color = ToQColor(clSilver);
    PageFooterBand->Frame.Top = true;
    // The sub-detail's rows use DetailBand as header and GroupFooterBand as footer, and the group
    // header's master is the sub-detail.
    QRSubDetail->HeaderBand = DetailBand;
    QRSubDetail->FooterBand = GroupFooterBand;
    GroupHeaderBand->Master = QRSubDetail;
    GroupHeaderBand->FooterBand = GroupFooterBand;

    // Every label is transparent; Tag defaults to 0, the table labels get -1 and the footer -2.
    auto label = [&](TReportBand* band, const char* name, int left, int top, int tag = 0) {
        TQRLabel* l = q.AddComponent<TQRLabel>(band, QString::fromLatin1(name));
        l->Left = left;
        l->Top = top;
        l->Tag = tag;
        l->Transparent = true;
        return l;
    };
    // A picture or memo of the title block at its design place.
    auto place = [&](auto* c, int left, int top, int width, int height) {
        c->Left = left;
        c->Top = top;
        c->Width = width;
        c->Height = height;
        return c;
    };
    auto picture = [&](const char* name, int left, int top, int width, int height) {
        TQRImage* i = place(q.AddComponent<TQRImage>(TitleBand, QString::fromLatin1(name)), left, top, width, height);
        i->Frame.SetAll(true);
        return i;
    };
    auto memo = [&](const char* name, int left, int top, int width, int height) {
        TQRMemo* m = place(q.AddComponent<TQRMemo>(TitleBand, QString::fromLatin1(name)), left, top, width, height);
        m->Transparent = true;
        m->WordWrap = true;
        return m;
    };

    lblFileName = label(PageHeaderBand, "lblFileName", 20, 5);
    lblFileName->Font.Bold = true;
    lblFileName->Font.Color = ToQColor(clBlue);

    // Fill draws in memory at exactly these picture sizes, so changing a width or height here also
    // changes the canvas.
    imgRef = picture("imgRef", 20, 0, 513, 289);
    imgRefOverview = picture("imgRefOverview", 586, 159, 220, 137);
    RefMemo1 = memo("RefMemo1", 584, 0, 425, 152);
    RefMemo = memo("RefMemo", 814, 152, 195, 229);
    RefMemo->AutoStretch = true;
    auto rightAligned = [&](const char* name, int left, int top, int width) {
        TQRLabel* l = label(TitleBand, name, left, top);
        l->Width = width;
        l->Alignment = raRight;
        return l;
    };
    lblEEL = rightAligned("lblEEL", 570, 308, 160);
    lblORL = rightAligned("lblORL", 570, 324, 160);
    lblEELV = rightAligned("lblEELV", 732, 308, 78);
    lblORLV = rightAligned("lblORLV", 732, 324, 78);
    lblViewAreaX = label(TitleBand, "lblViewAreaX", 20, 342);
    lblViewAreaY = label(TitleBand, "lblViewAreaY", 20, 358);
    // These two are fixed at 520 x 16 instead of sizing to their text.
    for (TQRLabel* l : {lblViewAreaX, lblViewAreaY}) {
        l->AutoSize = false;
        l->Width = 520;
        l->Height = 16;
    }

    lblFooter = label(PageFooterBand, "lblFooter", 0, 2, -2);
    lblFooter->Font.SetSize(6);
    lblFooter->AlignToBand = true;
    lblFooter->Alignment = raRight;

    // The tables' titles: the title row, the column titles (a number column without unit
    // first) and the unit labels.
    struct TColumn {
        // Member pointers let titles() store each label into its named member and add it to the
        // returned list in the same step.
        TQRLabel* TfrmPrint::*Title;
        const char* TitleName;
        TQRLabel* TfrmPrint::*Unit;
        const char* UnitName;
        int Left;
    };
    // The list holds the table title first, then each column title followed by its unit label when
    // it has one; PrepareBands depends on the title being element 0.
    auto titles = [&](TQRLabel* TfrmPrint::*title, const char* name, int left, std::initializer_list<TColumn> columns) {
        std::vector<TQRLabel*> list{this->*title = label(DetailBand, name, left, kTitleRow, -1)};
        for (const TColumn& c : columns) {
            list.push_back(this->*c.Title = label(DetailBand, c.TitleName, c.Left, kColumnTitleRow, -1));
            if (c.Unit) list.push_back(this->*c.Unit = label(DetailBand, c.UnitName, c.Left, kUnitRow, -1));
        }
        return list;
    };
    using F = TfrmPrint;
    KeyTableTitles = titles(
        &F::lblEventsSOR, "lblEventsSOR", kKeyTableLeft,
        {{&F::lblNo, "lblNo", nullptr, nullptr, 20},
         {&F::lblLocation, "lblLocation", &F::lblLocationUnit, "lblLocationUnit", 56},
         {&F::lblLoss, "lblLoss", &F::lblLossUnit, "lblLossUnit", 137},
         {&F::lblReflectance, "lblReflectance", &F::lblReflectanceUnit, "lblReflectanceUnit", 218},
         {&F::lblAttenuation, "lblAttenuation", &F::lblAttenuationUnit, "lblAttenuationUnit", 299},
         {&F::lblCumulativeLoss, "lblCumulativeLoss", &F::lblCumulativeLossUnit, "lblCumulativeLossUnit", 380}});
    SectionTableTitles = titles(&F::lblEventsQZV, "lblEventsQZV", kSectionTableLeft,
                                {{&F::lblNo1, "lblNo1", nullptr, nullptr, 548},
                                 {&F::lblLocBeg, "lblLocBeg", &F::lblLocBegUnit, "lblLocBegUnit", 568},
                                 {&F::lblLocEnd, "lblLocEnd", &F::lblLocEndUnit, "lblLocEndUnit", 649},
                                 {&F::lblLoss2, "lblLoss2", &F::lblLoss2Unit, "lblLoss2Unit", 730},
                                 {&F::lblLoss3, "lblLoss3", &F::lblLoss3Unit, "lblLoss3Unit", 811}});
    // This is set before the copies below are made, so the copies start with the same sign.
    lblNo->Caption = lblNo1->Caption = QString(QChar(0x2116)); // "№"

    // One row of each table.
    lblNoV = label(QRSubDetail, "lblNoV", 20, 1, -1);
    lblFV = label(QRSubDetail, "lblFV", 37, 1, -1);
    lblLocationV = label(QRSubDetail, "lblLocationV", 56, 1, -1);
    lblLossV = label(QRSubDetail, "lblLossV", 137, 1, -1);
    lblReflectanceV = label(QRSubDetail, "lblReflectanceV", 218, 1, -1);
    lblAttenuationV = label(QRSubDetail, "lblAttenuationV", 299, 1, -1);
    lblCumulativeLossV = label(QRSubDetail, "lblCumulativeLossV", 380, 1, -1);
    lblECV = label(QRSubDetail, "lblECV", 463, 1, -1);
    lblNo1V = label(QRSubDetail, "lblNo1V", 548, 1, -1);
    lblLocBegV = label(QRSubDetail, "lblLocBegV", 568, 1, -1);
    lblLocEndV = label(QRSubDetail, "lblLocEndV", 649, 1, -1);
    lblLoss2V = label(QRSubDetail, "lblLoss2V", 730, 1, -1);
    lblLoss3V = label(QRSubDetail, "lblLoss3V", 811, 1, -1);
    lblF1V = label(QRSubDetail, "lblF1V", 897, 1, -1);

    // The column header: a copy of every title, named with an "A" at the end.
    std::vector<TQRLabel*> all = KeyTableTitles;
    all.insert(all.end(), SectionTableTitles.begin(), SectionTableTitles.end());
    // Each copy is paired with its original in ColumnCopies. Fill, LayOutTables, PrepareBands,
    // ColumnHeaderBandBeforePrint and DeleteComponent all keep copy and original in step through
    // these pairs.
    for (TQRLabel* original : all) {
        TQRLabel* copy = label(ColumnHeaderBand, "", original->Left, original->Top, -1);
        copy->Name = original->Name + QLatin1Char('A');
        copy->Caption = original->Caption;
        ColumnCopies.emplace_back(copy, original);
    }

    // The report calls these while it runs; the handlers below assume Build has set every member
    // first.
    q.BeforePrint = [this] { QuickReportBeforePrint(); };
    q.NeedData = [this](bool& more) { QuickReportNeedData(more); };
    QRSubDetail->NeedData = [this](bool& more) { QRSubDetailNeedData(more); };
    ColumnHeaderBand->BeforePrint = [this](bool& print) { ColumnHeaderBandBeforePrint(print); };
    GroupHeaderBand->BeforePrint = [this](bool& print) { GroupHeaderBandBeforePrint(print); };
    DetailBand->BeforePrint = [this](bool& print) { DetailBandBeforePrint(print); };
}

// ---- filling ---------------------------------------------------------------------------------------

void TfrmPrint::Fill(TRefList* refs, const TRect& V, const TRect& B, int colour) {
    // Only the first trace is used, and an empty or null list leaves the form as it was. SorData
    // and RowUnit are kept for LayOutTables and for row filling.
    TRef* t = refs && refs->GetCount() > 0 ? refs->GetRef(0) : nullptr;
    if (!t) return;
    SorData = t->GetSorData();
    RowUnit = ProcessLenUnit();

    // 1. The title and the file name.
    QuickReport.ReportTitle = Wide(ReportFieldValue(rfFFN, t, nullptr, nullptr));
    lblFileName->Caption = QuickReport.ReportTitle;
    lblFooter->Caption.clear();

    // 2. The visible part of the trace, with event marks and grid; drawn in memory.
    TImageCanvas trace(imgRef->Width, imgRef->Height);
    TRefOverview overview;
    overview.SetCanvas(&trace, Rect(0, 0, imgRef->Width, imgRef->Height));
    // The scale factors 10000 and 1000 match the rectangles' units, km x 10000 and levels x 1000;
    // B is the drawn window.
    overview.DrawTrace(t, &B, nullptr, 10000, 1000, double(V.Top) - B.Top - B.Bottom, colour != 0, true, true);
    if (Preferences && Preferences->ShowEventBar) overview.DrawEvents(t, true, true);
    overview.DrawGrid(9, 9, clBlack);
    // 4. The event information boxes on it.
    if (Preferences && Preferences->ShowEventInfo) {
        TRefEventInfoDraw info(RowUnit);
        // Colour entries 8 and 9 are used only when colour printing is on and a colour table
        // exists; otherwise both colours are 0.
        const bool coloured = colour != 0 && Colors;
        info.SetCanvas(&trace, coloured ? TColor(Colors->Get(8)) : 0, coloured ? TColor(Colors->Get(9)) : 0);
        info.BuildItems(t);
        info.Draw(Rect(0, 0, imgRef->Width, imgRef->Height), V, TruncToInt32(t->OffsetY), B);
    }
    // copy() makes a deep copy of the image, so the picture keeps it after the canvas goes out of
    // scope.
    imgRef->Picture = trace.Image().copy();

    // 3. The whole trace with the visible window framed.
    TImageCanvas whole(imgRefOverview->Width, imgRefOverview->Height);
    overview.SetCanvas(&whole, Rect(0, 0, imgRefOverview->Width, imgRefOverview->Height));
    // The same drawer is pointed at a second canvas. Here the whole range V is the view, B is
    // framed and no offset is applied.
    overview.DrawTrace(t, &V, &B, 10000, 1000, 0, colour != 0, true, true);
    imgRefOverview->Picture = whole.Image().copy();

    // 5. The view area.
    lblViewAreaX->Caption = Wide(ReportFieldText(rfVRXS, t, &V, &B));
    lblViewAreaY->Caption = Wide(ReportFieldText(rfVRYS, t, &V, &B));

    // 6. and 7. The information memos.
    RefMemo->Lines.clear();
    // The date, instrument and fibre lines have no captions, while the lines after them carry
    // caption and value.
    for (int code : {rfDTS, rfMFIDOTDR, rfSOB}) RefMemo->Lines << Wide(ReportFieldValue(code, t, &V, &B));
    for (int code : {rfRI, rfBC, rfLMAX, rfL1, rfL2, rfDL, rfTP})
        RefMemo->Lines << Wide(ReportFieldText(code, t, &V, &B));
    RefMemo->Lines << Wide(ReportFieldValue(rfNAV, t, &V, &B));
    for (int code : {rfLT, rfRT, rfET, rfCT}) RefMemo->Lines << Wide(ReportFieldText(code, t, &V, &B));
    RefMemo1->Lines.clear();
    for (int code : {rfCID, rfFID, rfFT, rfOL, rfTL, rfCDF, rfTT, rfOP, rfCMT})
        RefMemo1->Lines << Wide(ReportFieldText(code, t, &V, &B));

    // 8. Texts by language id.
    const std::pair<TQRLabel*, int> texts[] = {
        {lblEEL, 27005},       {lblORL, 27006},         {lblEventsSOR, 27012},   {lblLocation, 27001},
        {lblLoss, 27002},      {lblReflectance, 27003}, {lblAttenuation, 27004}, {lblCumulativeLoss, 27007},
        {lblEventsQZV, 27013}, {lblLocBeg, 27008},      {lblLocEnd, 27009},      {lblLoss2, 27010},
        {lblLoss3, 27004}};
    for (const auto& [l, id] : texts) Localize(l, id);
    lblEELV->Caption = Wide(ReportFieldValue(rfEEL, t, nullptr, nullptr));
    lblORLV->Caption = Wide(ReportFieldValue(rfORL, t, nullptr, nullptr));

    // 9. The unit labels.
    if (RowUnit) {
        const TReportUnitTexts units = ReportUnitTexts(*RowUnit);
        lblLocationUnit->Caption = lblLocBegUnit->Caption = lblLocEndUnit->Caption = Wide(units.Location);
        lblLossUnit->Caption = lblReflectanceUnit->Caption = lblCumulativeLossUnit->Caption = lblLoss2Unit->Caption =
            Wide(units.Level);
        lblAttenuationUnit->Caption = lblLoss3Unit->Caption = Wide(units.Attenuation);
    }

    // 10. The column header's copies.
    for (const auto& [copy, original] : ColumnCopies) {
        copy->Caption = original->Caption;
        copy->Font = original->Font;
    }
}

// ---- preview and print -------------------------------------------------------------------------------

void TfrmPrint::LayOutTables() {
    // Each column as wide as its widest text (title, unit or a value of the trace) and a gap:
    // a column starts at its place or after the one before it, whichever lies further right,
    // so that no text runs into the next; the section table starts after the key event table.
    constexpr int kGap = 8;
    // A deleted label measures 0; the width is rounded up so the text is never narrower than its
    // column.
    auto width = [](const TQRLabel* l, const QString& text) {
        return l ? int(std::ceil(QFontMetricsF(l->Font.ToQFont()).horizontalAdvance(text))) : 0;
    };
    struct TColumnTexts {
        std::vector<TQRLabel*> Labels; // title, unit and row value, as there are
        std::vector<std::string> Values;
    };
    // Eight key columns and six section columns, in the same order as the fields taken from the
    // row texts below.
    std::vector<TColumnTexts> key(8), sections(6);
    key[0].Labels = {lblNo, lblNoV};
    key[1].Labels = {lblFV};
    key[2].Labels = {lblLocation, lblLocationUnit, lblLocationV};
    key[3].Labels = {lblLoss, lblLossUnit, lblLossV};
    key[4].Labels = {lblReflectance, lblReflectanceUnit, lblReflectanceV};
    key[5].Labels = {lblAttenuation, lblAttenuationUnit, lblAttenuationV};
    key[6].Labels = {lblCumulativeLoss, lblCumulativeLossUnit, lblCumulativeLossV};
    key[7].Labels = {lblECV};
    sections[0].Labels = {lblNo1, lblNo1V};
    sections[1].Labels = {lblLocBeg, lblLocBegUnit, lblLocBegV};
    sections[2].Labels = {lblLocEnd, lblLocEndUnit, lblLocEndV};
    sections[3].Labels = {lblLoss2, lblLoss2Unit, lblLoss2V};
    sections[4].Labels = {lblLoss3, lblLoss3Unit, lblLoss3V};
    sections[5].Labels = {lblF1V};
    // Without data or a unit, the columns are sized by their captions alone.
    if (SorData && RowUnit) {
        double cumulative = 0.0;
        for (int r = 0; r < KeyEventRows(); ++r) {
            // The same cumulative variable goes to each row's call in order.
            const TKeyEventRowTexts t = KeyEventRowTexts(*SorData, *RowUnit, Limits, r, cumulative);
            const std::string* values[] = {&t.No,          &t.Kind,        &t.Location,       &t.Loss,
                                           &t.Reflectance, &t.Attenuation, &t.CumulativeLoss, &t.Code};
            for (size_t c = 0; c < key.size(); ++c) key[c].Values.push_back(*values[c]);
        }
        for (int r = 0; r < SectionRows(); ++r) {
            const TSectionRowTexts t = SectionRowTexts(*SorData, *RowUnit, r);
            const std::string* values[] = {&t.No, &t.Begin, &t.End, &t.Loss, &t.Attenuation, &t.Technique};
            for (size_t c = 0; c < sections.size(); ++c) sections[c].Values.push_back(*values[c]);
        }
    }
    // The copies of the column header move with the labels they copy.
    auto moveTo = [this](TQRLabel* l, int left) {
        if (!l) return;
        l->Left = left;
        for (const auto& [copy, original] : ColumnCopies)
            if (original == l) copy->Left = left;
    };
    auto layOut = [&](std::vector<TColumnTexts>& columns, int start) {
        int next = start;
        for (TColumnTexts& c : columns) {
            const TQRLabel* first = nullptr;
            int left = 0, w = 0;
            for (TQRLabel* l : c.Labels) {
                if (!l) continue;
                // The first label that still exists supplies the font used to measure the values,
                // and left becomes the smallest Left of the column's labels.
                if (!first) first = l, left = l->Left;
                left = std::min(left, l->Left);
                // Labels not filled yet (the row values) are measured by the values they take.
                w = std::max(w, width(l, l->Caption));
            }
            // A column whose labels were all deleted does not move next, so the columns after it
            // close up.
            if (!first) continue;
            for (const std::string& v : c.Values) w = std::max(w, width(first, Wide(v)));
            // Example: lblNo at 20 with values 14 wide gives next = 20 + 14 + 8 = 42; lblFV,
            // designed at 37, then moves to 42.
            left = std::max(left, next);
            for (TQRLabel* l : c.Labels) moveTo(l, left);
            next = left + w + kGap;
        }
        return next;
    };
    const int keyEnd = layOut(key, kKeyTableLeft);
    if (lblEventsSOR && !key[0].Labels.empty() && lblNo) moveTo(lblEventsSOR, lblNo->Left);
    int sectionStart = kSectionTableLeft;
    // The section table starts at its title's place or after the key table's end, whichever is
    // further right; without the title it starts at 548.
    if (lblEventsQZV) sectionStart = std::max(lblEventsQZV->Left, keyEnd);
    layOut(sections, sectionStart);
    if (lblEventsQZV && lblNo1) moveTo(lblEventsQZV, lblNo1->Left);
}

void TfrmPrint::PrepareBands() {
    // Group mode removes all five table bands and clears their members, so the handlers below must
    // not touch them.
    if (Group) {
        for (TReportBand* band : {static_cast<TReportBand*>(QRSubDetail), ColumnHeaderBand,
                                  static_cast<TReportBand*>(GroupHeaderBand), GroupFooterBand, DetailBand})
            QuickReport.DeleteBand(band);
        QRSubDetail = nullptr;
        GroupHeaderBand = nullptr;
        ColumnHeaderBand = GroupFooterBand = DetailBand = nullptr;
        return;
    }
    // Table mode removes ColumnBand and then fits the columns to the trace's texts.
    QuickReport.DeleteBand(ColumnBand);
    ColumnBand = nullptr;
    LayOutTables();
    if (QuickReport.Page.Paper.Orientation != poPortrait || !lblEventsQZV || !lblEventsSOR) return;
    // The vendor table goes under the key event table: every one of its labels moves left by
    // the distance between the two titles, the title itself last.
    const int d = lblEventsQZV->Left - lblEventsSOR->Left;
    // The section titles except element 0, then the section row labels and the column header
    // copies of the section titles, with lblEventsQZV itself added at the end.
    std::vector<TQRLabel*> moved(SectionTableTitles.begin() + 1, SectionTableTitles.end());
    for (TQRLabel* l : {lblNo1V, lblLocBegV, lblLocEndV, lblLoss2V, lblLoss3V, lblF1V}) moved.push_back(l);
    for (const auto& [copy, original] : ColumnCopies)
        if (std::find(SectionTableTitles.begin(), SectionTableTitles.end(), original) != SectionTableTitles.end())
            moved.push_back(copy);
    moved.push_back(lblEventsQZV);
    for (TQRLabel* l : moved)
        if (l) l->Left -= d;
}

void TfrmPrint::DeleteComponent(TReportComponent* component) {
    // A null component is ignored.
    if (!component) return;
    using F = TfrmPrint;
    static constexpr TQRLabel* F::*labels[] = {&F::lblFileName,
                                               &F::lblEEL,
                                               &F::lblORL,
                                               &F::lblEELV,
                                               &F::lblORLV,
                                               &F::lblViewAreaX,
                                               &F::lblViewAreaY,
                                               &F::lblFooter,
                                               &F::lblEventsSOR,
                                               &F::lblNo,
                                               &F::lblLocation,
                                               &F::lblLocationUnit,
                                               &F::lblLoss,
                                               &F::lblLossUnit,
                                               &F::lblReflectance,
                                               &F::lblReflectanceUnit,
                                               &F::lblAttenuation,
                                               &F::lblAttenuationUnit,
                                               &F::lblCumulativeLoss,
                                               &F::lblCumulativeLossUnit,
                                               &F::lblNoV,
                                               &F::lblFV,
                                               &F::lblLocationV,
                                               &F::lblLossV,
                                               &F::lblReflectanceV,
                                               &F::lblAttenuationV,
                                               &F::lblCumulativeLossV,
                                               &F::lblECV,
                                               &F::lblEventsQZV,
                                               &F::lblNo1,
                                               &F::lblLocBeg,
                                               &F::lblLocBegUnit,
                                               &F::lblLocEnd,
                                               &F::lblLocEndUnit,
                                               &F::lblLoss2,
                                               &F::lblLoss2Unit,
                                               &F::lblLoss3,
                                               &F::lblLoss3Unit,
                                               &F::lblNo1V,
                                               &F::lblLocBegV,
                                               &F::lblLocEndV,
                                               &F::lblLoss2V,
                                               &F::lblLoss3V,
                                               &F::lblF1V};
    // Every member pointing at the component is cleared before the report deletes it, so no member
    // is left pointing at a deleted label, picture or memo.
    for (TQRLabel* F::*m : labels)
        if (this->*m == component) this->*m = nullptr;
    for (TQRImage* F::*m : {&F::imgRef, &F::imgRefOverview})
        if (this->*m == component) this->*m = nullptr;
    for (TQRMemo* F::*m : {&F::RefMemo1, &F::RefMemo})
        if (this->*m == component) this->*m = nullptr;
    std::erase(KeyTableTitles, component);
    std::erase(SectionTableTitles, component);
    // A pair is dropped when either its copy or its original is the component.
    std::erase_if(ColumnCopies,
                  [component](const auto& pair) { return pair.first == component || pair.second == component; });
    QuickReport.DeleteComponent(component);
}

void TfrmPrint::Preview(QPrinter& printer, QWidget* parent) {
    // Bands are prepared before the preview, as Print does, so both show the same layout.
    PrepareBands();
    PreviewReport(QuickReport, printer, parent);
}

void TfrmPrint::Print(QPagedPaintDevice& device) {
    PrepareBands();
    bool printed;
    // A QPrinter goes through PrintReportPages and any other paged device through RenderToDevice.
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        printed = PrintReportPages(QuickReport, *printer);
    else
        printed = RenderToDevice(QuickReport, device);
    // A failure is reported by exception, not by the return value.
    if (!printed) throw std::runtime_error("The device did not take the report.");
}

// ---- handlers ------------------------------------------------------------------------------------------

void TfrmPrint::QuickReportBeforePrint() {
    // Row iteration restarts on each run, so a second preview or print begins at the first row
    // again.
    StartRows();
    // Only a band taller than the cap is shortened: title 150, page header 30, page footer 40 and
    // detail 40 millimetres.
    auto limit = [](TReportBand* band, double mm) {
        if (band && band->HeightMm() > mm) band->SetHeightMm(mm);
    };
    limit(TitleBand, 150);
    limit(PageHeaderBand, 30);
    limit(PageFooterBand, 40);
    // In Group mode the table bands are gone, so nothing below applies.
    if (Group) return;
    limit(DetailBand, 40);
    // Tag 1 marks that the column header may still start a new page, which
    // ColumnHeaderBandBeforePrint does once and then clears.
    if (ColumnHeaderBand) ColumnHeaderBand->Tag = 1;
    if (GroupHeaderBand) GroupHeaderBand->Height = 1;
    if (GroupFooterBand) GroupFooterBand->Height = 1;
}

void TfrmPrint::QuickReportNeedData(bool& more) {
    Portrait = QuickReport.Page.Paper.Orientation == poPortrait;
    // The titles of each table are enabled only when that table prints for the current record.
    const TTableTitles titles = RecordTitles();
    for (TQRLabel* l : KeyTableTitles) l->Enabled = titles.KeyEvents;
    for (TQRLabel* l : SectionTableTitles) l->Enabled = titles.Sections;
    more = MoreRecords();
}

void TfrmPrint::QRSubDetailNeedData(bool& more) {
    Portrait = QuickReport.Page.Paper.Orientation == poPortrait;
    // Each step updates both rows' labels, so the two tables print side by side from the same row
    // index.
    more = NextRow();
    ShowKeyRow();
    ShowSectionRow();
}

void TfrmPrint::FillKeyEventRow(bool& more) {
    // The base class decides whether more rows follow; this step only copies the current row into
    // the labels.
    more = TPrintRows::FillKeyEventRow(more);
    ShowKeyRow();
}

void TfrmPrint::FillVendorEventRow(bool& more) {
    more = TPrintRows::FillVendorEventRow(more);
    ShowSectionRow();
}

void TfrmPrint::ShowKeyRow() {
    SetCaption(lblNoV, KeyRow.No);
    SetCaption(lblFV, KeyRow.Kind);
    SetCaption(lblLocationV, KeyRow.Location);
    SetCaption(lblLossV, KeyRow.Loss);
    SetCaption(lblReflectanceV, KeyRow.Reflectance);
    SetCaption(lblAttenuationV, KeyRow.Attenuation);
    SetCaption(lblCumulativeLossV, KeyRow.CumulativeLoss);
    SetCaption(lblECV, KeyRow.Code);
}

void TfrmPrint::ShowSectionRow() {
    SetCaption(lblNo1V, SectionRow.No);
    SetCaption(lblF1V, SectionRow.Technique);
    SetCaption(lblLocBegV, SectionRow.Begin);
    SetCaption(lblLocEndV, SectionRow.End);
    SetCaption(lblLoss2V, SectionRow.Loss);
    SetCaption(lblLoss3V, SectionRow.Attenuation);
}

void TfrmPrint::ColumnHeaderBandBeforePrint(bool& print) {
    // The new page happens only when the detail band does not force one itself, and at most once
    // per run because Tag is reset.
    if (ColumnHeaderBand->ForceNewPage && ColumnHeaderBand->Tag == 1 && !(DetailBand && DetailBand->ForceNewPage)) {
        QuickReport.NewPage();
        ColumnHeaderBand->Tag = 0;
    }
    // Below row index 2 the column header is suppressed.
    if (RowIndex < 2) {
        print = false;
        return;
    }
    // The copies follow their originals' Enabled state, and the header prints only if at least one
    // table title is enabled.
    for (const auto& [copy, original] : ColumnCopies) copy->Enabled = original->Enabled;
    print = (lblEventsSOR && lblEventsSOR->Enabled) || (lblEventsQZV && lblEventsQZV->Enabled);
}

// The group header never prints.
void TfrmPrint::GroupHeaderBandBeforePrint(bool& print) { print = false; }

void TfrmPrint::DetailBandBeforePrint(bool&) {
    // The page break comes from this handler, when the band has ForceNewPage set.
    if (DetailBand->ForceNewPage) QuickReport.NewPage();
}
