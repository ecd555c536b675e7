/*
 * Builds, previews and prints a trace window's report. BuildReport stores the traces and the two
 * rectangles, makes a fresh TfrmPrint under a "Courier New" font scope and fills it. When the
 * preferences ask for it, the set-up file then rebuilds the page, the bands and their memos and
 * pictures; after that come the monochrome pass and, for group reports, the record handler.
 * ShowReport previews the form or prints it through PrintForm, and any failure goes to
 * TellPrintFailure. FillMemo and DrawImage read Refs[GroupIndex], ValueRect and BorderRect, so
 * BuildReport must set these before any item is filled; GroupNeedData moves GroupIndex on for each
 * block.
 */
#include "analysis/report/ModulePrint.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/report/Eventinf.h"
#include "analysis/report/PrintSetup.h"
#include "analysis/report/sd_Print.h"
#include "app/base/DialogTexts.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/base/StringResource.h"
#include "app/base/Vcl_util.h"
#include "model/Ini.h"
#include "model/LenUnit.h"
#include "model/LogFile.h"
#include "platform/ExeDir.h"
#include "view/ImageCanvas.h"
#include "view/Refoview.h"

namespace {

// The report's texts take "Courier New" as the language's font while the scope lives; the
// language's own font name comes back however the scope ends.
class TReportFontScope {
public:
    // The table is taken once. Without one, nothing is saved and the destructor changes nothing.
    TReportFontScope() : table(StringTable()) {
        if (!table) return;
        saved = table->GetFontName();
        table->FontName = "Courier New";
    }
    ~TReportFontScope() {
        // The name is restored only if the string table is still the same object, so a table
        // replaced while the scope lived is left alone.
        if (table && StringTable() == table) table->FontName = saved;
    }
    TReportFontScope(const TReportFontScope&) = delete;
    TReportFontScope& operator=(const TReportFontScope&) = delete;

private:
    TStringResource* table;
    TString saved;
};

// The mask drops the alpha channel, so only the RGB part is compared.
bool IsBlack(const QColor& c) { return (c.rgb() & 0xFFFFFF) == 0; }
bool IsWhite(const QColor& c) { return (c.rgb() & 0xFFFFFF) == 0xFFFFFF; }

// Colours of a set-up are R + 256 G + 65536 B.
int ColorValue(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }
// This is the inverse of ColorValue: QColor(1, 2, 3) gives 1 + 512 + 196608 = 197121, and
// ValueColor(197121) gives back (1, 2, 3).
QColor ValueColor(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

// The kind is compared by the runtime class name text.
bool IsKind(const TReportComponent* c, const char* kind) { return std::string(c->ClassName()) == kind; }

// A new component of the report on the band at place (Right and Bottom: width and height).
template <class T> T* Placed(TBandReport& report, TReportBand* band, const TRect& place) {
    // The component is added with an empty name. Right and Bottom of place become its width and
    // height, not its edges.
    T* c = report.AddComponent<T>(band, QString());
    c->Left = place.Left;
    c->Top = place.Top;
    c->Width = place.Right;
    c->Height = place.Bottom;
    return c;
}

// Pixels of a length in millimetres, within 0..limit.
int PixelsWithin(int mm, double limit) {
    // A negative limit counts as 0, so the rounded result always lies within 0..limit.
    return int(std::lround(std::clamp(MmToDesign(mm), 0.0, std::max(0.0, limit))));
}

} // namespace

TModulePrint::TModulePrint() : Setup(std::make_unique<TIni>("")), ExeDir(ExecutableDir()) {}

TModulePrint::~TModulePrint() {
    Form.reset();
    Setup.reset();
}

QPrinter& TModulePrint::Printer() { return output.Printer(); }

void TModulePrint::FollowTrace(const std::string& traceName) {
    // An empty name leaves both the printer's file and OutputTrace as they are.
    if (traceName.empty()) return;
    const QString output = Printer().outputFileName();
    const QFileInfo chosen(output);
    const QString trace = QString::fromLocal8Bit(traceName.c_str());
    // The file is renamed only when all of these hold: there is an output file, there is a
    // previous trace, the trace has changed, and the file's base name equals the previous trace's.
    // For example, "/out/a.pdf" chosen for "a.sor" becomes "/out/b.pdf" for "b.sor", while a file
    // named "report.pdf" stays.
    if (!output.isEmpty() && !OutputTrace.empty() && OutputTrace != traceName &&
        chosen.completeBaseName() == QFileInfo(QString::fromLocal8Bit(OutputTrace.c_str())).completeBaseName())
        Printer().setOutputFileName(
            chosen.dir().filePath(QFileInfo(trace).completeBaseName() + QStringLiteral(".pdf")));
    // OutputTrace is updated even without a rename, so the next call compares against this trace.
    OutputTrace = traceName;
}

int TModulePrint::PrintReport(TRefList* refs, const TRect* valueRect, const TRect* borderRect, int mode) {
    // After a failed build nothing is shown; the user has already had the message.
    if (!BuildReport(refs, valueRect, borderRect)) return 0;
    return ShowReport(mode);
}

int TModulePrint::BuildReport(TRefList* refs, const TRect* valueRect, const TRect* borderRect) {
    Refs = refs;
    // A null rectangle pointer stores an empty rectangle.
    ValueRect = valueRect ? *valueRect : TRect{};
    BorderRect = borderRect ? *borderRect : TRect{};
    GroupIndex = 0;
    // The old form is deleted before the new one is made.
    Form.reset();
    {
        // The scope covers both the creation and the Fill, so the texts made here take "Courier
        // New".
        TReportFontScope font;
        Form = std::make_unique<TfrmPrint>();
        Form->Preferences = Preferences;
        Form->Colors = Colors;
        // The user's warning limits, which mark the key events as the event table marks them.
        Form->Limits = TTHU((ExeDir + "ThresH.ini").c_str());
        Form->Limits.ReadWrite("UserTH", "r");
        Form->Fill(refs, ValueRect, BorderRect, PrintsInColour() ? 1 : 0);
    }
    // The set-up applies only when there are preferences with PrintEx set. On failure the new Form
    // stays built and 0 is returned.
    if (Preferences && Preferences->PrintEx && !ApplySetup()) return 0;
    // This runs after the set-up, so the memos it added are converted too.
    if (!PrintsInColour()) MakeMonochrome();
    // Only group reports get the handler. It captures this, so the builder must outlive every
    // print of the form.
    if (Form->Group) Form->QuickReport.NeedData = [this](bool& more) { GroupNeedData(more); };
    return 1;
}

int TModulePrint::ShowReport(int mode) {
    // Calling this before any BuildReport returns 0 with no message.
    if (!Form) return 0;
    std::string cause;
    try {
        TReportFontScope font;
        // Any mode other than 0 or 1 leaves cause empty and returns 1 without showing anything.
        if (mode == 0) Form->Preview(Printer(), PreviewParent);
        if (mode == 1) cause = PrintForm();
        if (cause.empty()) return 1;
    } catch (const std::exception& e) {
        cause = e.what();
    } catch (...) {
        cause = "The report could not be printed.";
    }
    TellPrintFailure(cause);
    return 0;
}

std::string TModulePrint::PrintForm() {
    // A test device skips FollowTrace and the printer; its exceptions reach ShowReport's handlers.
    if (OutputDevice) {
        Form->Print(*OutputDevice);
        return std::string();
    }
    // The PDF name follows the first trace before the job starts.
    if (Refs && Refs->GetCount() > 0) FollowTrace(Refs->GetRef(0)->FileName.c_str());
    // A runtime_error from Form->Print comes back to output.Print as false instead of escaping;
    // the string output.Print returns is the cause.
    return output.Print(Form->QuickReport.Title(), [this](QPagedPaintDevice& device) {
        try {
            Form->Print(device);
            return true;
        } catch (const std::runtime_error&) {
            return false; // the device did not take the pages
        }
    });
}

void TModulePrint::MakeMonochrome() {
    if (!Form) return;
    for (const auto& band : Form->QuickReport.Bands())
        if (!IsBlack(band->Color)) band->Color = Qt::white;
    for (const auto& c : Form->QuickReport.Components()) {
        const std::string kind = c->ClassName();
        // Only labels and memos change; pictures keep their colours here.
        if (kind != "TQRLabel" && kind != "TQRMemo") continue;
        if (!IsBlack(c->Color)) c->Color = Qt::white;
        // White text stays white and every other font colour becomes black.
        if (!IsWhite(c->Font.Color)) c->Font.Color = Qt::black;
    }
}

// Without preferences the report prints in colour.
bool TModulePrint::PrintsInColour() const { return Preferences ? Preferences->PrintColor != 0 : true; }

// ---- the set-up file ---------------------------------------------------------------------------------

int TModulePrint::ApplySetup() {
    // The set-up file name is taken relative to the executable's folder.
    const TString& name = Preferences->PrintExSetupFile;
    const std::string path = ExeDir + name.c_str();
    // A nonzero result from Load counts as failure and gives message 3112.
    if (Setup->Load(path.c_str()) != 0) {
        LogError('M', "error reading print setup file.", name.c_str());
        Prompter().MessageBox(DialogTextUtf8(3112), TextToUtf8(name), piError, pbOk);
        return 0;
    }
    try {
        // Any exception, including the no-room error below, gives message 3113.
        ApplySetupFile();
    } catch (...) {
        LogError('M', "error generating report from", name.c_str());
        Prompter().MessageBox(DialogTextUtf8(3113), TextToUtf8(name), piError, pbOk);
        return 0;
    }
    return 1;
}

void TModulePrint::ApplySetupFile() {
    TfrmPrint& form = *Form;
    // A limit of -1 deletes every label, memo and picture whose Tag is 0 or more.
    RemoveFormItems(-1);
    // The margins and orientation are set first, because PrintArea below measures with them.
    SetupPage();
    const TPrintSetupPage page = ReadPrintSetupPage(*Setup);
    form.Group = page.Group;
    form.QuickReport.Page.Columns = page.Columns;
    form.EvTbl1 = page.EvTbl1;
    form.EvTbl2 = page.EvTbl2;
    // More than one page column always forces a group report.
    if (form.QuickReport.Page.Columns > 1) form.Group = 1;
    const TPrintArea area = PrintArea();
    // This is checked before any band is placed, because band heights and item places are cut to
    // these sizes.
    if (area.Width < 1 || area.Height < 1 || area.ColumnWidth < 1)
        throw std::runtime_error("the margins and columns leave no room to print");
    SetupBand(form.PageHeaderBand, "header");
    SetupBand(form.PageFooterBand, "footer");
    SetupBand(form.TitleBand, "title");
    // A group report fills ColumnBand from "detail"; a standard report fills the column header and
    // detail bands.
    if (form.Group) {
        SetupBand(form.ColumnBand, "detail");
    } else {
        SetupBand(form.ColumnHeaderBand, "column");
        SetupBand(form.DetailBand, "detail");
    }
    // The footer label goes under the footer's content.
    if (form.lblFooter && form.PageFooterBand) {
        TReportBand& footer = *form.PageFooterBand;
        // The label goes at the band's height after the items; the band then grows by the label's
        // wrapped height, capped at the printable height.
        form.lblFooter->Top = footer.Height;
        const int label = int(std::ceil(form.lblFooter->PrintRect(area.Width).height()));
        footer.Height = std::min(footer.Height + label, int(area.Height));
    }
}

TModulePrint::TPrintArea TModulePrint::PrintArea() const {
    TPrintArea area;
    if (!Form) return area;
    const TReportPage& page = Form->QuickReport.Page;
    const QSizeF paper = page.Paper.OrientedMm();
    area.Width = MmToDesign(paper.width() - page.LeftMargin - page.RightMargin);
    area.Height = MmToDesign(paper.height() - page.TopMargin - page.BottomMargin);
    const int columns = std::max(1, page.Columns);
    // For example, a width of 1000 with 3 columns and 20-pixel gaps gives (1000 − 40) / 3 = 320.
    area.ColumnWidth = (area.Width - (columns - 1) * MmToDesign(page.ColumnSpace)) / columns;
    return area;
}

void TModulePrint::SetupPage() {
    if (!Form) return;
    const TPrintSetupPage setup = ReadPrintSetupPage(*Setup);
    // Without a "report" section the page keeps its margins and orientation.
    if (!setup.Present) return;
    TReportPage& page = Form->QuickReport.Page;
    page.LeftMargin = std::max(0, setup.MarginLeft);
    page.TopMargin = std::max(0, setup.MarginTop);
    page.RightMargin = std::max(0, setup.MarginRight);
    page.BottomMargin = std::max(0, setup.MarginBottom);
    page.Paper.Orientation = setup.Portrait ? poPortrait : poLandscape;
}

int TModulePrint::BandLimit(const TReportBand* band) const {
    // A band of height 0 (automatic) is limited by the printable height, and the result is at
    // least 1.
    return band->Height > 0 ? band->Height : std::max(1, int(PrintArea().Height));
}

double TModulePrint::BandWidth(const TReportBand* band) const {
    const TPrintArea area = PrintArea();
    // Full-width bands get the whole printable width, the others one column's width; either is at
    // least 1.
    return std::max(1.0, band->FullWidth() ? area.Width : area.ColumnWidth);
}

TRect TModulePrint::PlaceItem(const TReportBand* band, const TRect& geometry) const {
    const double width = BandWidth(band);
    const double height = BandLimit(band);
    TRect place;
    // Left and top stay within the band, at most one pixel short of its edge.
    place.Left = PixelsWithin(geometry.Left, width - 1);
    place.Top = PixelsWithin(geometry.Top, height - 1);
    // A negative width or height is automatic like 0; a positive one keeps at least a pixel.
    if (geometry.Right > 0) place.Right = std::max(1, PixelsWithin(geometry.Right, width - place.Left));
    if (geometry.Bottom > 0) place.Bottom = std::max(1, PixelsWithin(geometry.Bottom, height - place.Top));
    return place;
}

void TModulePrint::SetupBand(TReportBand* band, const char* section) {
    if (!Form || !band) return;
    const auto& bands = Form->QuickReport.Bands();
    // A band that does not belong to the current form is ignored.
    if (std::none_of(bands.begin(), bands.end(), [band](const auto& b) { return b.get() == band; })) return;
    TPrintSetupBand setup;
    // The band's current colour is passed as the section's default.
    if (!ReadPrintSetupBand(*Setup, section, ColorValue(band->Color), setup)) return;
    const double printable = PrintArea().Height;
    band->Color = ValueColor(setup.Color);
    // A positive height is cut to the printable height and kept at least 1; 0 or less stays
    // automatic until the items are placed.
    band->Height = setup.Height > 0 ? std::max(1, PixelsWithin(setup.Height, printable)) : 0;
    band->ForceNewPage = setup.PageBreak;
    if (setup.HasFrame) {
        band->Frame.Top = setup.FrameTop;
        band->Frame.Bottom = setup.FrameBottom;
        band->Frame.Left = setup.FrameLeft;
        band->Frame.Right = setup.FrameRight;
    }
    for (const std::string& item : setup.Items) AddItem(band, item.c_str());
    // The band's Tag holds the lowest item bottom. For example, a Tag of 120 gives a band of 125,
    // cut to 1..printable.
    if (band->Height == 0) band->Height = int(std::clamp(double(band->Tag) + 5, 1.0, std::max(1.0, printable)));
}

void TModulePrint::AddItem(TReportBand* band, const char* text) {
    TPrintSetupItem item;
    // A line that does not parse adds nothing.
    if (!band || !ParsePrintSetupItem(text, item)) return;
    if (item.Image)
        AddImage(band, item.Geometry, item.Options.c_str());
    else
        AddMemo(band, item.Geometry, item.Content.c_str(), item.Options.c_str());
}

TQRMemo* TModulePrint::AddMemo(TReportBand* band, const TRect& geometry, const char* memoTemplate,
                               const char* options) {
    if (!Form || !band) return nullptr;
    const TRect place = PlaceItem(band, geometry);
    auto* memo = Placed<TQRMemo>(Form->QuickReport, band, place);
    memo->Transparent = true;
    memo->AutoStretch = false;
    // The memo sizes itself while its width or height is automatic.
    memo->AutoSize = place.Right == 0 || place.Bottom == 0;
    memo->WordWrap = false;

    const TMemoFontOptions font = ParseMemoFontOptions(options);
    if (font.Bold) memo->Font.Bold = true;
    if (font.Italic) memo->Font.Italic = true;
    if (font.Underline) memo->Font.Underline = true;
    if (font.StrikeOut) memo->Font.StrikeOut = true;
    // A size must be positive and its line lower than the page; else the font keeps its own.
    const double printable = PrintArea().Height;
    // The size is converted from points to design pixels; a font that would reach the printable
    // height keeps its own size.
    if (font.HasSize && font.Size > 0 && font.Size * kDesignDpi / 72.0 < printable) memo->Font.SetSize(font.Size);
    if (font.HasCharset) memo->Font.Charset = font.Charset;
    if (font.HasColor) memo->Font.Color = ValueColor(font.Color);

    // The template stays in the hint so that RefillBand can fill the memo again for each trace.
    memo->Hint = TStringToUnicodeString(memoTemplate);
    FillMemo(memo);

    // A set width fixes the memo and turns auto size off, after the fill has run.
    if (place.Right != 0) {
        memo->Width = place.Right;
        memo->AutoSize = false;
    }
    // The memo prints with word wrap: an automatic height holds the lines as they break.
    memo->WordWrap = true;
    const int room = BandLimit(band) - memo->Top;
    // An automatic height is measured wrapped at the band's width and kept between 1 and the room
    // below the memo's top.
    memo->Height = place.Bottom == 0
                       ? std::clamp(int(std::ceil(memo->TextHeight(BandWidth(band)))), 1, std::max(1, room))
                       : place.Bottom;
    // The band's Tag tracks the lowest bottom edge of its items.
    band->Tag = std::max(band->Tag, memo->Top + memo->Height);
    return memo;
}

TQRImage* TModulePrint::AddImage(TReportBand* band, const TRect& geometry, const char* letters) {
    if (!Form || !band) return nullptr;
    auto* picture = Placed<TQRImage>(Form->QuickReport, band, PlaceItem(band, geometry));
    picture->Frame.SetAll(true);
    band->Tag = std::max(band->Tag, picture->Top + picture->Height);
    // The letters are kept in the hint so the picture can be drawn again for each trace.
    picture->Hint = QString::fromLatin1(letters ? letters : "");
    DrawImage(picture);
    return picture;
}

void TModulePrint::FillMemo(TReportComponent* component) {
    if (!component) return;
    // When GroupIndex is not a trace, the template is expanded with a null trace.
    const TRef* ref = Refs && GroupIndex >= 0 && GroupIndex < Refs->GetCount() ? Refs->GetRef(GroupIndex) : nullptr;
    const std::vector<TString> lines = MemoTemplateLines(UnicodeStringToTString(component->Hint).c_str(), ref,
                                                         &ValueRect, &BorderRect);
    QStringList texts;
    for (const TString& line : lines) texts << TStringToUnicodeString(line);
    if (auto* memo = dynamic_cast<TQRMemo*>(component)) memo->Lines = texts;
    // A label takes all the lines joined by spaces.
    if (auto* label = dynamic_cast<TQRLabel*>(component)) label->Caption = texts.join(QLatin1Char(' '));
}

void TModulePrint::DrawImage(TQRImage* picture) {
    if (!picture) return;
    const TPictureLetters letters = ParsePictureLetters(picture->Hint.toLatin1().constData());
    const int count = Refs ? Refs->GetCount() : 0;
    TRef* ref = GroupIndex >= 0 && GroupIndex < count ? Refs->GetRef(GroupIndex) : nullptr;
    const TRect client = Rect(0, 0, picture->Width, picture->Height);
    TImageCanvas canvas(picture->Width, picture->Height);
    TRefOverview overview;
    overview.SetCanvas(&canvas, client);
    // With the overview letter the trace is drawn over the whole range and framed by the visible
    // window; without it, over the visible window with no frame, shifted by offset.
    const TRect* over = letters.Overview ? &ValueRect : &BorderRect;
    const TRect* frame = letters.Overview ? &BorderRect : nullptr;
    // For example, a value top of 100 with a border top of 20 and a border bottom of 30 gives 100
    // − 20 − 30 = 50.
    const double offset = letters.Overview ? 0.0 : double(ValueRect.Top) - BorderRect.Top - BorderRect.Bottom;
    // Colour needs both the letter and colour printing.
    const bool colour = letters.Colour && PrintsInColour();
    auto draw = [&](const TRef* trace, bool fill, bool withFrame) {
        overview.DrawTrace(trace, over, frame, 10000, 1000, offset, colour, withFrame, fill);
    };
    if (letters.AllTraces) {
        // The current trace last, on top; the frame (an inverting drawing) once, with the last.
        const int current = Refs ? Refs->Current : -1;
        std::vector<int> order;
        for (int i = 0; i < count; ++i)
            if (i != current) order.push_back(i);
        if (current >= 0 && current < count) order.push_back(current);
        // For example, with 3 traces and current 1 the order is 0, 2, 1, and the frame is drawn
        // only with trace 1.
        for (size_t k = 0; k < order.size(); ++k)
            draw(Refs->GetRef(order[k]), false, letters.Frame && k + 1 == order.size());
    } else {
        // A single trace is drawn filled; ref may be null here.
        draw(ref, true, letters.Frame);
    }
    if (letters.Events && Form) overview.DrawEvents(ref, Form->EvTbl1 != 0, Form->EvTbl2 != 0);
    if (letters.Info && ref) {
        TRefEventInfoDraw info(ProcessLenUnit());
        // Both box colours are given as 0.
        info.SetCanvas(&canvas, 0, 0);
        info.BuildItems(ref);
        // The trace's vertical offset is truncated to a 32-bit integer.
        info.Draw(client, ValueRect, TruncToInt32(ref->OffsetY), BorderRect);
    }
    // The grid is drawn last, over the traces and the boxes.
    if (letters.Grid) overview.DrawGrid(9, 9, clBlack);
    // The image is copied into the picture, so it outlives the local canvas.
    picture->Picture = canvas.Image().copy();
}

void TModulePrint::RefillBand(TReportBand* band) {
    if (!Form || !band) return;
    const int count = Refs ? Refs->GetCount() : 0;
    for (TReportComponent* c : Form->QuickReport.ComponentsOf(band)) {
        if (auto* picture = dynamic_cast<TQRImage*>(c)) {
            DrawImage(picture);
        } else if (GroupIndex < count) {
            FillMemo(c);
        } else if (auto* memo = dynamic_cast<TQRMemo*>(c)) {
            memo->Lines.clear();
        } else if (auto* label = dynamic_cast<TQRLabel*>(c)) {
            label->Caption.clear();
        }
    }
}

void TModulePrint::RemoveFormItems(int limit) {
    if (!Form) return;
    std::vector<TReportComponent*> doomed;
    // The matching components are collected first and deleted afterwards, so the list is not
    // changed while it is walked.
    for (const auto& c : Form->QuickReport.Components())
        if (c->Tag > limit &&
            (IsKind(c.get(), "TQRLabel") || IsKind(c.get(), "TQRMemo") || IsKind(c.get(), "TQRImage")))
            doomed.push_back(c.get());
    for (TReportComponent* c : doomed) Form->DeleteComponent(c);
}

void TModulePrint::GroupNeedData(bool& more) {
    more = false;
    if (!Form || !Refs) return;
    // RowIndex counts the blocks. With 2 traces, rows 0 and 1 fill blocks for traces 0 and 1, and
    // row 2 sets more to false.
    const int r = Form->RowIndex;
    if (r >= Refs->GetCount()) return;
    GroupIndex = r;
    RefillBand(Form->ColumnBand);
    more = true;
    Form->RowIndex = r + 1;
}

void TellPrintFailure(const std::string& cause) {
    LogError('M', "error doing print.", cause.c_str());
    // Message 3111 is shown with the cause on the line under it, in a box captioned "!".
    Prompter().MessageBox(DialogTextUtf8(3111) + "\n" + cause, "!", piError, pbOk);
}

// The builder is made with new here and deleted only by DeleteModulePrint.
TModulePrint* NewModulePrint() { return new TModulePrint; }

void DeleteModulePrint(TModulePrint* print) { delete print; }
