#include "analysis/report/ModulePrint.h"

#include <QPrinter>

#include "analysis/report/sd_Print.h"
#include "app/base/DialogTexts.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/base/StringResource.h"
#include "model/Ini.h"
#include "model/LogFile.h"

namespace {

// The report's texts take "Courier New" as the language's font while the scope lives; the
// language's own font name comes back however the scope ends.
class TReportFontScope {
public:
    TReportFontScope() : table(StringTable()) {
        if (!table) return;
        saved = table->GetFontName();
        table->FontName = "Courier New";
    }
    ~TReportFontScope() {
        if (table && StringTable() == table) table->FontName = saved;
    }
    TReportFontScope(const TReportFontScope&) = delete;
    TReportFontScope& operator=(const TReportFontScope&) = delete;

private:
    TStringResource* table;
    TString saved;
};

bool IsBlack(const QColor& c) { return (c.rgb() & 0xFFFFFF) == 0; }
bool IsWhite(const QColor& c) { return (c.rgb() & 0xFFFFFF) == 0xFFFFFF; }

} // namespace

TModulePrint::TModulePrint() : Setup(std::make_unique<TIni>("")) {}

TModulePrint::~TModulePrint() {
    Form.reset();
    Setup.reset();
}

QPrinter& TModulePrint::Printer() {
    if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

int TModulePrint::PrintReport(TRefList* refs, const TRect* valueRect, const TRect* borderRect, int mode) {
    if (!BuildReport(refs, valueRect, borderRect)) return 0;
    return ShowReport(mode);
}

int TModulePrint::BuildReport(TRefList* refs, const TRect* valueRect, const TRect* borderRect) {
    Refs = refs;
    ValueRect = valueRect ? *valueRect : TRect{};
    BorderRect = borderRect ? *borderRect : TRect{};
    GroupIndex = 0;
    Form.reset();
    const int colour = Preferences ? Preferences->PrintColor : 1;
    {
        TReportFontScope font;
        Form = std::make_unique<TfrmPrint>();
        Form->Preferences = Preferences;
        Form->Colors = Colors;
        Form->Fill(refs, ValueRect, BorderRect, colour);
    }
    if (!colour) MakeMonochrome();
    return 1;
}

int TModulePrint::ShowReport(int mode) {
    if (!Form) return 0;
    try {
        TReportFontScope font;
        if (mode == 0) Form->Preview(Printer(), PreviewParent);
        if (mode == 1) Form->Print(OutputDevice ? *OutputDevice : static_cast<QPagedPaintDevice&>(Printer()));
        return 1;
    } catch (...) {
        LogError('M', "error doing print.", "");
        Prompter().MessageBox(DialogTextUtf8(3111), "!", piError, pbOk);
        return 0;
    }
}

void TModulePrint::MakeMonochrome() {
    if (!Form) return;
    for (const auto& band : Form->QuickReport.Bands())
        if (!IsBlack(band->Color)) band->Color = Qt::white;
    for (const auto& c : Form->QuickReport.Components()) {
        const std::string kind = c->ClassName();
        if (kind != "TQRLabel" && kind != "TQRMemo") continue;
        if (!IsBlack(c->Color)) c->Color = Qt::white;
        if (!IsWhite(c->Font.Color)) c->Font.Color = Qt::black;
    }
}

TModulePrint* NewModulePrint() { return new TModulePrint; }

void DeleteModulePrint(TModulePrint* print) { delete print; }
