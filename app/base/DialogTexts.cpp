/*
 * Looks up a form text by id in the language table from StringTable() when that table holds the
 * id, else in four built-in record tables, and converts such texts to UTF-8 through a wide string.
 */
#include "app/base/DialogTexts.h"

#include "app/base/StringResource.h"
#include "model/SorString.h"

namespace {

const char* BuiltInText(int id) {
    const struct {
        const TStringRecord* records;
        int count;
    } tables[] = {{kGeneralTexts, kGeneralTextCount},
                  {kMenuDialogTexts, kMenuDialogTextCount},
                  {kTraceInfoTexts, kTraceInfoTextCount},
                  {kProgramTexts, kProgramTextCount}};
    // Linear search in table order: on a duplicate id, the first table listed, and the first
    // record in it, wins.
    for (const auto& t : tables)
        for (int i = 0; i < t.count; ++i)
            if (t.records[i].id == id) return t.records[i].text;
    return "";
}

} // namespace

TString DialogText(int id) {
    TStringResource* table = StringTable();
    if (table && table->Has(id)) return table->Get(id);
    return TString(BuiltInText(id));
}

std::string TextToUtf8(const TString& text) {
    TwString wide = NarrowToWide(text);
    return Utf16ToUtf8(std::u16string_view(wide.c_str(), size_t(wide.Length())));
}

std::string DialogTextUtf8(int id) { return TextToUtf8(DialogText(id)); }

std::string WriteErrorText(const std::string& name) { return name + " - " + DialogTextUtf8(3102); }
