// The language reader on any bytes: no crash, and every text the program formats keeps
// conversions that its callers' arguments satisfy.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/base/StringResource.h"
#include "model/Ini.h"

namespace {

TStringResource& English() {
    static TStringResource* table = [] {
        auto* t = new TStringResource;
        LoadLanguage(*t, "", "/nowhere/", nullptr);
        return t;
    }();
    return *table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TStringResource table;
    table.LoadFromArray(kGeneralTexts, kGeneralTextCount);
    table.LoadFromArray(kMenuDialogTexts, kMenuDialogTextCount);
    table.LoadFromArray(kTraceInfoTexts, kTraceInfoTextCount);
    TIni ini(nullptr);
    ini.LoadFromBuffer(reinterpret_cast<const char*>(data), size);
    table.LoadFromIni(&ini);

    // Format every text as its caller does; the check is what keeps this safe.
    char out[512];
    for (int i = 0; i < kFormatTextRuleCount; ++i) {
        int id = kFormatTextRules[i].id;
        if (!table.Has(id)) continue;
        TString format = table.Get(id);
        if (!FormatTextAccepted(id, format.c_str()) && format != English().Get(id)) __builtin_trap();
        std::string sig = FormatSignature(format.c_str());
        if (sig == "d")
            std::snprintf(out, sizeof out, format.c_str(), 7);
        else if (sig == "s")
            std::snprintf(out, sizeof out, format.c_str(), "name");
        else if (sig == "ss")
            std::snprintf(out, sizeof out, format.c_str(), "a", "b");
        else if (sig == "sss" || sig == "ssss")
            std::snprintf(out, sizeof out, format.c_str(), "a", "b", "c", "d");
        else if (!sig.empty())
            __builtin_trap();
    }
    table.GetVersion();
    CharsetFromCodePage(table.GetCharset().c_str());
    table.GetFontName();
    for (int id : {0, 5, 1000, 2001, 4100, 20000})
        if (table.Has(id)) table.GetWide(id);
    return 0;
}
