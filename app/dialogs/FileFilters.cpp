/*
 * Builds the filter strings of the open and save file dialogs from the fixed SOR entries and the
 * format modules in the module table. It also maps a chosen save filter line back to its extension
 * and SOR revision, and writes the text of the file preview. Modules is the one walk over the
 * table, so the save filter and SaveFilterExtension see the same modules in the same order. A save
 * index therefore counts the three SOR lines first, then the writing modules. SplitFilter turns a
 * filter built here back into description and pattern pairs. PreviewDescription reads the trace's
 * fixed, supplier, general and QZV blocks and formats its distances through the given length unit.
 */
#include "app/dialogs/FileFilters.h"

#include <cstdarg>
#include <cstdio>

#include "app/base/DialogTexts.h"
#include "app/base/StringResource.h"
#include "host/modules/ModuleFiles.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "platform/GccFalseWarnings.h"

namespace {

const char kSaveSorFilter[] =
    "Bellcore rev. 2.0 (.SOR)|*.sor|Bellcore rev. 1.1 (.SOR)|*.sor|Bellcore rev. 1.0 (.SOR)|*.sor";
// Must equal the number of "|*.sor" pairs in kSaveSorFilter, because SaveFilterExtension counts
// the save lines with it.
constexpr int kSorSaveLines = 3;
// Entries 0 to 2 of the format table stand for the SOR revisions; the modules follow.
constexpr int kFirstModuleEntry = 3;

// The format modules with a read (or write) command, in table order.
std::vector<const TModuleFileExtInfo*> Modules(const TModuleFiles* files, bool write) {
    std::vector<const TModuleFileExtInfo*> list;
    // The null check sits in the loop condition, so a null table gives an empty list. Entries
    // below kFirstModuleEntry are never read, null entries are skipped, and a command of -1 leaves
    // the module out of that direction.
    for (int i = kFirstModuleEntry; files && i < files->Count; ++i) {
        const TModuleFileExtInfo* e = files->GetEntry(i);
        if (e && (write ? e->WriteCmd : e->ReadCmd) != -1) list.push_back(e);
    }
    return list;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts longer output to fit the buffer and ends it with a NUL, so the result holds at
// most 511 characters.
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

} // namespace

std::string FormatDescription(const TModuleFileExtInfo& entry, TStringResource* table) {
    // The checks run in this order, so with no language file in force the settings' Description is
    // used even for StringId -1. Only with a language file does -1 give an empty description.
    if (!table || table->FileName.Length() == 0) return entry.Description;
    if (entry.StringId == -1) return std::string();
    return table->Get(entry.StringId).c_str();
}

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
std::string OpenDialogFilter(const TModuleFiles* files, TStringResource* table) {
    // Each module adds a description and a pattern, which keeps the field count even for
    // SplitFilter. One reading module with Ext "dat" gives: text 10001 " (.SOR)|*.sor|", its
    // description, "|*.dat|", text 10000, "|*.*".
    std::string filter = DialogText(10001).c_str();
    filter += " (.SOR)|*.sor";
    for (const TModuleFileExtInfo* e : Modules(files, false))
        filter += "|" + FormatDescription(*e, table) + "|*." + e->Ext;
    filter += "|";
    filter += DialogText(10000).c_str();
    filter += "|*.*";
    return filter;
}

std::string SaveDialogFilter(const TModuleFiles* files, TStringResource* table) {
    std::string filter = kSaveSorFilter;
    for (const TModuleFileExtInfo* e : Modules(files, true))
        filter += "|" + FormatDescription(*e, table) + "|*." + e->Ext;
    return filter;
}
VANTREL_GCC12_FALSE_WARNING_END

std::string SaveFilterExtension(const TModuleFiles* files, int index) {
    // Example with writing modules A and B: index 4 gives k = 0 and A's Ext, 5 gives B's Ext, and
    // 6 gives k = 2 and "". An index of 0 or below makes k negative and also gives "".
    if (index >= 1 && index <= kSorSaveLines) return "sor";
    std::vector<const TModuleFileExtInfo*> modules = Modules(files, true);
    int k = index - kSorSaveLines - 1;
    if (k < 0 || size_t(k) >= modules.size()) return std::string();
    return modules[size_t(k)]->Ext;
}

int SaveFilterRevision(int index) {
    switch (index) {
    case 1: return 200;
    case 2: return 110;
    case 3: return 100;
    default: return 0;
    }
}

std::string ReplaceExtension(const std::string& name, const std::string& ext) {
    // Only '/' counts as a separator, so a dot in a folder name is ignored: "dir.v2/trace" with
    // "sor" gives "dir.v2/trace.sor", and "a/b.x" gives "a/b.sor". A trailing dot is dropped
    // before the new one is added, so "a/b." gives "a/b.sor".
    size_t slash = name.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.rfind('.');
    std::string base = (dot != std::string::npos && dot >= nameStart) ? name.substr(0, dot) : name;
    return base + "." + ext;
}

std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Every '|' ends a field, so n bars give n + 1 fields, empty ones included. Pairs are then
    // taken two fields at a time and a lone last field is dropped: "A|*.a|B" gives only (A, *.a).
    while (true) {
        size_t bar = filter.find('|', start);
        fields.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < fields.size(); i += 2) pairs.emplace_back(fields[i], fields[i + 1]);
    return pairs;
}

std::string PreviewDescription(const TSorData& trace, TLenUnit& unit) {
    // FxdParams, SupParams, GenParams and QZVParams are dereferenced without checks, so the trace
    // must hold all four blocks.
    const TSorBlockFixedParameters& fx = *trace.FxdParams;
    const TSorBlockSupplierParameters& sup = *trace.SupParams;
    char text[TLenUnit::kTextSize];
    std::string d;

    d += fx.GetDateTimeText().c_str();
    d += "\n";

    d += sup.MFID.c_str();
    d += " \xB9"; // the numero sign of code page 1251
    d += sup.OTDR.Length() != 0 ? sup.OTDR.c_str() : sup.OMSN.c_str();
    d += "\n";

    d += Format("n=%.5lf \t ", fx.GetGroupIndex());
    unit.FormatFiberType(text, sizeof text, trace.GenParams->FT, trace.GenParams->NW);
    d += text;
    d += "\n";

    // The acquisition range in the unit in force, which is the unit named after it.
    unit.FormatRounded(text, sizeof text, unit.FromKm(trace.TimeToDistance(fx.AR)));
    d += Format("Lmax=%s %s \t dL=%.2lg %s\n", text, unit.GetName(), unit.KmToShortUnit(fx.GetSampleDistance()),
                unit.GetShortUnitName());

    unit.FormatDistance(text, sizeof text, trace.TimeToDistance(trace.GetStartTime()), 0);
    d += Format("L1=%s %s\n", text, unit.GetName());
    unit.FormatDistance(text, sizeof text, trace.TimeToDistance(trace.GetEndTime()), 0);
    d += Format("L2=%s %s\n", text, unit.GetName());

    // The time is read as tenths of a second. A fast run shows 125 as "12.5". A timed run shows
    // minutes and seconds: 750 gives 750 / 600 = 1 and 75 % 60 = 15, so "01:15".
    const int32_t time = trace.GetAveragingTime();
    if (trace.QZVParams->IsFast())
        d += Format("Time=%02.1f\n", time * 0.1);
    else if (trace.QZVParams->IsTime())
        d += Format("Time=%02d:%02d\n", int(time / 600), int(time / 10 % 60));
    else
        d += Format("Nav=%d\n", int(trace.GetAveragesCount()));

    // The pulse width is the one in force at the time of distance 0.
    d += Format("Tp=%d %s", fx.GetPulseWidthAtTime(trace.DistanceToTime(0)), unit.GetTimeUnitName());
    return d;
}
