/*
 * Parses the vendor:product pairs that decide which USB devices the link may open.
 * ReadUsbMatchList loads the settings file and walks the keys of its devices section in order. It
 * keeps each key whose value, or whose name when it has no value, ParseUsbId accepts; ParseUsbId
 * splits the text at the first colon and reads each side with HexWord.
 */
#include "libs/links/kalousb/UsbMatchList.h"

#include <cctype>

#include "model/Ini.h"

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool HexWord(const std::string& text, uint16_t& value) {
    std::string t = Trim(text);
    // The prefix is stripped only when something follows it, so a bare "0x" fails on its x.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
    // At most four digits, so the value always fits 16 bits.
    if (t.empty() || t.size() > 4) return false;
    unsigned v = 0;
    for (char c : t) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        // e.g. "1A2b": ((1*16 + 10)*16 + 2)*16 + 11 = 6699, which is 0x1A2B.
        v = v * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    value = uint16_t(v);
    return true;
}

} // namespace

bool ParseUsbId(const std::string& text, TUsbId& id) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    TUsbId parsed;
    // A second colon lands in the product text and fails there; id changes only when both sides
    // parse.
    if (!HexWord(text.substr(0, colon), parsed.Vendor) || !HexWord(text.substr(colon + 1), parsed.Product))
        return false;
    id = parsed;
    return true;
}

std::vector<TUsbId> ReadUsbMatchList(const std::string& path) {
    std::vector<TUsbId> list;
    TIni ini(path.c_str());
    // A file that does not load, or that has no devices section, gives an empty list, and Open
    // then looks at no device.
    if (ini.Load() != 0) return list;
    TIniSection* devices = ini.FindSection("devices");
    if (!devices) return list;
    for (int i = 0; i < devices->Keys.GetCount(); ++i) {
        const TIniKey* key = devices->Keys.GetItem(i);
        if (key->IsComment()) continue;
        TUsbId id;
        // A text that does not parse is skipped, and the lines after it are still read.
        if (ParseUsbId(key->Value ? key->Value : key->Name, id)) list.push_back(id);
    }
    return list;
}
