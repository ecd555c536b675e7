/*
 * Ini reads that accept a null section. Each looks the key up without creating it and falls back
 * to def when the section or the key is absent.
 */
#include "host/abi/RecordFields.h"

#include <string>

#include "model/LogFile.h"

int RecordReadInt(const TIniSection* section, const char* key, int def) {
    const TIniKey* k = section ? section->FindKey(key) : nullptr;
    return k ? k->ReadInteger(def) : def;
}

double RecordReadFloat(const TIniSection* section, const char* key, double def) {
    const TIniKey* k = section ? section->FindKey(key) : nullptr;
    return k ? k->ReadFloat(def) : def;
}

const char* RecordReadText(const TIniSection* section, const char* key, const char* def) {
    const TIniKey* k = section ? section->FindKey(key) : nullptr;
    return k ? k->ReadString(def) : def;
}

long long RecordLimit(const char* what, long long value, long long lo, long long hi) {
    long long v = std::clamp(value, lo, hi);
    if (v != value) {
        // For value 300 with hi 255 the detail reads "300, taken as 255". Nothing is logged when
        // the value was already inside lo..hi.
        std::string detail = std::to_string(value) + ", taken as " + std::to_string(v);
        LogWarning('D', (std::string(what) + " out of range:").c_str(), detail.c_str());
    }
    return v;
}
