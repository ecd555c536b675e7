// The ini reader on any bytes: no crash, no unbounded work, and a file it writes reads back
// to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/Ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIni ini(nullptr);
    ini.LoadFromBuffer(reinterpret_cast<const char*>(data), size);
    std::string first = ini.SaveToString();

    TIni again(nullptr);
    again.LoadFromBuffer(first.data(), first.size());
    if (again.SaveToString() != first) __builtin_trap();

    for (int s = 0; s < ini.Sections.GetCount(); ++s) {
        TIniSection* section = ini.Sections.GetItem(s);
        TIniSection copy(*section);
        if (copy.Keys.GetCount() != section->Keys.GetCount()) __builtin_trap();
        for (int k = 0; k < section->Keys.GetCount() && k < 64; ++k) {
            TIniKey* key = section->Keys.GetItem(k);
            key->ReadInteger(0);
            key->ReadFloat(0);
            int list[8];
            IniScanIntList(key->Value, list, 8);
            if (!key->IsComment() && section->FindKey(key->Name) != key) __builtin_trap();
        }
    }

    std::string text(reinterpret_cast<const char*>(data), size);
    TIni fromText(nullptr);
    fromText.LoadFromText(text.c_str());
    fromText.LoadFromText(text.c_str()); // a second pass merges into the first
    return 0;
}
