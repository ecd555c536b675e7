/*
 * Helpers for the trace information dialog that work without its widgets. InfoTexts turns a trace
 * into the strings the tabs show, the list functions map stored codes to combo items and back, and
 * TakeBackEdits writes only the edited values into the trace. InfoCaption and LoadBuiltInTexts
 * prepare the caption and the built-in text table that a language file can then override.
 * ReadClipboardFile and WriteClipboardFile move the clipboard's general parameters to and from one
 * section of an ini file.
 */
#include "libs/melidra/ml_DlgCore.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/base/StringResource.h"
#include "app/base/TraceFileNames.h"
#include "model/Ini.h"
#include "model/LenUnit.h"
#include "model/SorData.h"

namespace {

// The id of the general text that the dialog's table leaves out ("Select All").
constexpr int kSelectAllTextId = 26205;
// The caption's text and its built-in form.
constexpr int kCaptionTextId = 20000;
// Used whenever the language table's caption text is not accepted as a format for kCaptionTextId;
// %s receives the shown name.
constexpr char kBuiltInCaption[] = "Information - [%s]";

// A number in a printf format of one conversion.
template <class T> std::string Number(const char* format, T value) {
    // Longer results are cut to 63 characters by snprintf.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// ---- The lists ------------------------------------------------------------------------------

const int kFiberTypeTextIds[kFiberTypeItemCount] = {20111, 20112, 20113, 20114};

const TCodeItem kConditionItems[kConditionItemCount] = {{"BC", 2601}, {"RC", 2602}, {"OT", 2603}};

const TCodeItem kTraceTypeItems[kTraceTypeItemCount] = {{"ST", 2611}, {"RT", 2612}, {"DT", 2613}, {"RF", 2614}};

// Both 654 and 655 share item 3, and FiberTypeOfItem maps item 3 back to 655, so a stored 654
// becomes 655 only if the user picks the item. For example, 652 gives item 1, which maps back to
// 652. Anything else gives -1.
int FiberTypeItem(int ft) {
    if (ft == 654 || ft == 655) return 3;
    if (ft >= 651 && ft <= 653) return ft - 651;
    return -1;
}

int FiberTypeOfItem(int item) { return item == 3 ? 655 : item + 651; }

// The match ignores case. An unknown or empty code falls back to item 0, so the box shows the
// first entry rather than none.
int CodeItem(const TCodeItem* items, int count, const TString& code) {
    for (int i = 0; i < count; ++i)
        if (code.CompareIC(TString(items[i].Code)) == 0) return i;
    return 0;
}

// ---- What the tabs show ---------------------------------------------------------------------

TAveragingRow AveragingRow(const TSorBlockQZVParameters& q) {
    // The fast (refresh) row wins when both tests would hold.
    if (q.IsFast()) return arRefresh;
    if (q.IsTime()) return arTime;
    return arAverages;
}

TInfoTexts InfoTexts(const TSorData& trace, TLenUnit& unit) {
    const TSorBlockGeneralParameters& gen = *trace.GenParams;
    const TSorBlockFixedParameters& fx = *trace.FxdParams;
    TInfoTexts t;
    char text[TLenUnit::kTextSize];
    t.DTS = fx.GetDateTimeText().c_str();
    t.NW = Number("%hd", gen.NW);
    t.UO = Number("%ld", long(gen.UO));
    // AW is in tenths. It is shown only when it differs from ten times NW. For example, NW 1310
    // with AW 13100 leaves AW empty, while AW 13105 shows "1310.5".
    if (int32_t(fx.AW) != 10 * int32_t(gen.NW)) t.AW = Number("%.1lf", fx.AW * 0.1);
    t.GI = Number("%.5lf", fx.GetGroupIndex());
    unit.FormatRounded(text, sizeof text, unit.FromKm(fx.TimeToDistance(fx.AR)));
    t.Lmax = text;
    unit.FormatDistance(text, sizeof text, trace.TimeToDistance(fx.AO), 0);
    t.L1 = text;
    unit.FormatDistance(text, sizeof text, trace.TimeToDistance(trace.GetEndTime()), 0);
    t.L2 = text;
    // %.2lg keeps two significant digits of the spacing in the short unit.
    t.Lres = Number("%.2lg", unit.KmToShortUnit(trace.GetSampleSpacing()));
    t.Pulse = Number("%i", fx.GetPulseWidthAtTime(fx.AO));
    t.NAV = Number("%ld", long(trace.GetAveragesCount()));
    const int32_t time = trace.GetAveragingTime(); // tenths of a second
    // For example, 754 tenths gives 754/600 = 1 and (754/10) % 60 = 15, so "01:15". Refresh shows
    // the same value as "75.4".
    t.Time = Number("%02d:", int(time / 600)) + Number("%02d", int((time / 10) % 60));
    t.Refresh = Number("%02.1f", time * 0.1);
    t.BC = Number("%.1lf", fx.GetBackscatter());
    unit.FormatLevel(text, sizeof text, fx.GetLossThreshold(), 0);
    t.LT = text;
    unit.FormatLevel(text, sizeof text, fx.GetReflectanceThreshold(), 0);
    t.RT = text;
    unit.FormatLevel(text, sizeof text, fx.GetEndThreshold(), 0);
    t.ET = text;
    unit.FormatLevel(text, sizeof text, trace.QZVParams->GetAttenuationThreshold(), 0);
    t.CT = text;
    return t;
}

// ---- What goes back -------------------------------------------------------------------------

void TakeBackEdits(TSorData& trace, const TInfoEdits& edits) {
    TSorBlockGeneralParameters& gen = *trace.GenParams;
    // Each pair links an optional edit to its target. An empty optional means the control was not
    // changed, so the field keeps its value. OMSN goes to the supplier block, not the general one.
    const std::pair<const std::optional<TString>*, TString*> texts[] = {
        {&edits.CID, &gen.CID}, {&edits.FID, &gen.FID}, {&edits.OL, &gen.OL},   {&edits.TL, &gen.TL},
        {&edits.CCD, &gen.CCD}, {&edits.OP, &gen.OP},   {&edits.CMT, &gen.CMT}, {&edits.OMSN, &trace.SupParams->OMSN}};
    for (const auto& [edit, field] : texts)
        if (*edit) *field = **edit;
    // Item indexes outside the list, such as -1 for an unselected box, leave the stored code
    // unchanged.
    if (const auto item = edits.FiberTypeItem; item && *item >= 0 && *item < kFiberTypeItemCount)
        gen.FT = int16_t(FiberTypeOfItem(*item));
    if (const auto item = edits.ConditionItem; item && *item >= 0 && *item < kConditionItemCount)
        gen.CDF = kConditionItems[*item].Code;
    if (const auto item = edits.TraceTypeItem; item && *item >= 0 && *item < kTraceTypeItemCount)
        trace.FxdParams->TT = kTraceTypeItems[*item].Code;
    if (edits.UO) gen.UO = *edits.UO;
}

int32_t LeadingInteger(const char* text) {
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // No digits at the start, or a null pointer, gives 0. strtoll skips leading white space, so "
    // -7x" gives -7.
    if (end == text) return 0;
    // Values beyond 32 bits are clamped to that range instead of wrapping.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

// For example, "12abc" becomes "12" and "abc" becomes "0".
std::string IntValueText(const char* text) { return Number("%i", int(LeadingInteger(text))); }

// ---- Caption and texts ----------------------------------------------------------------------

TString ShownName(const TString& displayName, const TString& filePath) {
    TString name = displayName.Trim();
    // Falls back to the file part of the path when the trimmed display name is empty.
    if (name.Length() == 0) name = FilePartOf(filePath.c_str()).c_str();
    return name;
}

TString InfoCaption(const TString& format, const TString& displayName, const TString& filePath) {
    const char* form = FormatTextAccepted(kCaptionTextId, format.c_str()) ? format.c_str() : kBuiltInCaption;
    const TString name = ShownName(displayName, filePath);
    // This first call only measures the text. The second writes it into a buffer with room for the
    // terminator. A negative result yields an empty caption.
    const int size = std::snprintf(nullptr, 0, form, name.c_str());
    if (size < 0) return TString();
    std::vector<char> text(size_t(size) + 1);
    std::snprintf(text.data(), text.size(), form, name.c_str());
    return TString(text.data());
}

void LoadBuiltInTexts(TStringResource& table) {
    // The filtered copy is built once, on the first call, and reused by later calls.
    static const std::vector<TStringRecord> general = [] {
        std::vector<TStringRecord> records;
        for (int i = 0; i < kGeneralTextCount; ++i)
            if (kGeneralTexts[i].id != kSelectAllTextId) records.push_back(kGeneralTexts[i]);
        return records;
    }();
    // Clearing first means each Prepare starts again from the built-in texts.
    table.Clear();
    // The language file that is loaded next sets its own when it names them.
    table.Charset = "1251";
    table.FontName = "MS Sans Serif";
    table.LoadFromArray(general.data(), int(general.size()));
    table.LoadFromArray(kTraceInfoTexts, kTraceInfoTextCount);
}

// ---- The clipboard file ---------------------------------------------------------------------

void ReadClipboardFile(const std::string& path, TSorData& clipboard, TString& fileName) {
    TIni ini(path.c_str());
    ini.Load();
    TIniSection* s = ini.GetSection(kClipboardSection);
    TSorBlockGeneralParameters& gen = *clipboard.GenParams;
    const std::pair<const char*, TString*> texts[] = {{"CID", &gen.CID}, {"FID", &gen.FID}, {"OL", &gen.OL},
                                                      {"TL", &gen.TL},   {"CCD", &gen.CCD}, {"OP", &gen.OP},
                                                      {"CMT", &gen.CMT}};
    // Missing keys leave these texts empty, while FT and CDF below keep their current values as
    // defaults.
    for (const auto& [key, field] : texts) *field = s->ReadString(key, "");
    const int ft = s->ReadInteger("FT", gen.FT);
    // An out-of-range integer from the file is clamped into int16 rather than truncated.
    gen.FT = int16_t(ft < INT16_MIN ? INT16_MIN : ft > INT16_MAX ? INT16_MAX : ft);
    gen.CDF = TString(s->ReadString("CDF", gen.CDF.c_str()));
    fileName = s->ReadString("FileName", "");
}

// The ini is not loaded first, so the saved file holds the keys written here. The result of Save
// is returned unchanged.
int WriteClipboardFile(const std::string& path, const TSorData& clipboard, const TString& fileName) {
    TIni ini(path.c_str());
    TIniSection* s = ini.GetSection(kClipboardSection);
    const TSorBlockGeneralParameters& gen = *clipboard.GenParams;
    s->WriteString("CID", gen.CID.c_str());
    s->WriteString("FID", gen.FID.c_str());
    s->WriteInteger("FT", gen.FT);
    s->WriteString("OL", gen.OL.c_str());
    s->WriteString("TL", gen.TL.c_str());
    s->WriteString("CCD", gen.CCD.c_str());
    s->WriteString("CDF", gen.CDF.c_str());
    s->WriteString("OP", gen.OP.c_str());
    s->WriteString("CMT", gen.CMT.c_str());
    s->WriteString("FileName", fileName.c_str());
    return ini.Save();
}
