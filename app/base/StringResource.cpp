/*
 * Builds the process's language table. Built-in record arrays go in first through LoadFromArray. A
 * language file, read as an INI, then replaces texts id by id through Set. Each text that the
 * program uses as a printf format is checked by FormatTextAccepted against kFormatTextRules before
 * it may replace the built-in one. Texts are held as UTF-16 in a vector kept in insertion order,
 * with a hash index from id to position, so a repeated id overwrites in place. LoadLanguage clears
 * and refills the table, then LoadLanguageTexts picks the source from the name. One table pointer
 * is kept for the process through SetStringTable.
 */
#include "app/base/StringResource.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "model/Ini.h"
#include "model/LogFile.h"
#include "platform/ExeDir.h"

namespace {

// Null until SetStringTable is called. StringTable hands back whatever was set, and nothing here
// deletes it.
TStringResource* g_table = nullptr;

const char* const kDefaultCharset = "1251";
const char* const kDefaultFontName = "MS Sans Serif";

// Every backslash-n pair becomes a blank and a line feed (the text keeps its length).
std::string WithLineFeeds(const char* text) {
    std::string s(text ? text : "");
    // The i + 1 bound keeps s[i + 1] inside the string. For example, the four characters a,
    // backslash, n, b become "a \nb", which keeps the length of 4.
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == '\\' && s[i + 1] == 'n') {
            s[i] = ' ';
            s[i + 1] = '\n';
            ++i;
        }
    return s;
}

// Linear search over the rules. Null means the id is not a format text, which FormatTextAccepted
// reads as "any text is accepted".
const TFormatTextRule* FormatRuleOf(int id) {
    for (int i = 0; i < kFormatTextRuleCount; ++i)
        if (kFormatTextRules[i].id == id) return &kFormatTextRules[i];
    return nullptr;
}

// The text id that a key name gives ("%d": leading digits, blanks before them); false when the
// name does not begin with a number or the number is out of range.
bool IdOfKey(const char* name, int* id) {
    const char* p = name;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    if (*p == '+' || *p == '-') ++p;
    // This only checks that a digit follows. strtoll below parses name again from its start,
    // skipping the same blanks and sign, and ignores whatever follows the digits, so "12abc" gives
    // 12 while "+x" is rejected here.
    if (*p < '0' || *p > '9') return false;
    errno = 0;
    long long v = std::strtoll(name, nullptr, 10);
    // errno is cleared first so that ERANGE can come only from this call. A value beyond 32 bits,
    // such as 3000000000, is rejected rather than truncated.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *id = int(v);
    return true;
}

} // namespace

// Example: "%-05.2f km %s %%". The flags "-0", the width 5 and the precision .2 are skipped to
// reach 'f', then %s adds 's' and "%%" adds nothing, giving "fs".
std::string FormatSignature(const char* format) {
    std::string sig;
    if (!format) return sig;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        // A lone '%' at the end leaves p on the terminator. It then falls through to the last
        // branch and gives "?".
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        char c = *p;
        // 'c' counts as 'd' because its argument is an int.
        if (c && std::strchr("diouxXc", c))
            sig += 'd';
        else if (c == 's')
            sig += 's';
        else if (c && std::strchr("eEfFgGaA", c))
            sig += 'f';
        else
            return "?"; // '*', '$', n, p, a length modifier, or the end of the text
    }
    return sig;
}

// A null text has the empty signature, so it is accepted only where a form is empty.
bool FormatTextAccepted(int id, const char* text) {
    const TFormatTextRule* rule = FormatRuleOf(id);
    if (!rule) return true;
    std::string sig = FormatSignature(text);
    if (sig == "?") return false;
    const char* forms = rule->forms;
    for (;;) {
        // n is the length of the current form, up to the next '|' or the end. Example: forms
        // "d|dd" with signature "dd" fails on "d" (n 1), steps past the '|', then matches "dd" (n
        // 2).
        size_t n = std::strcspn(forms, "|");
        if (sig.size() == n && sig.compare(0, n, forms, n) == 0) return true;
        if (!forms[n]) return false;
        forms += n + 1;
    }
}

// ---------------------------------------------------------------------------------------------

TStringResource::TStringResource() = default;

// Both containers are cleared together because index holds positions into texts.
void TStringResource::Clear() {
    texts.clear();
    index.clear();
}

int TStringResource::LoadFromFile() {
    TIni ini(FileName.c_str());
    if (ini.Load() != 0) {
        LogError('R', "error reading string resources file:", FileName.c_str());
        return -1;
    }
    // LoadFromIni never fails once the file is read, so -1 comes only from reading.
    return LoadFromIni(&ini);
}

int TStringResource::LoadFromIni(TIni* ini) {
    if (!ini) return 0;
    TIniSection* head = ini->FindSection("");
    // When the unnamed section has no keys, Version, Charset and FontName keep their earlier
    // values.
    if (head && head->Keys.GetCount() > 0) {
        Version = head->ReadString("version", "");
        Charset = head->ReadString("charset", kDefaultCharset);
        FontName = head->ReadString("fontname", kDefaultFontName);
    }
    // Section names are ignored. The same id in a later section replaces the earlier text, because
    // Set overwrites.
    for (int s = 0; s < ini->Sections.GetCount(); ++s) {
        TIniSection* section = ini->Sections.GetItem(s);
        for (int k = 0; k < section->Keys.GetCount(); ++k) {
            TIniKey* key = section->Keys.GetItem(k);
            int id = 0;
            if (!IdOfKey(key->Name, &id) || id == -1) continue;
            if (!FormatTextAccepted(id, key->Value)) {
                LogWarning('R', "string resource format does not match the program's, kept built-in text, ID=",
                           std::to_string(id).c_str());
                continue;
            }
            Set(id, key->Value);
        }
    }
    LogMessage('R', "string resources loaded from file:", FileName.c_str());
    return 0;
}

// This reads nothing and reports success. LoadLanguageTexts takes any result but -1 as loaded, so
// a "!name" language leaves the texts already held.
int TStringResource::LoadFromResource(void*, const TString&, const TString&) { return 0; }

void TStringResource::LoadFromArray(const TStringRecord* records, int count) {
    // A null records pointer loads nothing, but the load is still logged.
    for (int i = 0; records && i < count; ++i) Set(records[i].id, records[i].text);
    LogMessage('R', "string resources loaded from array", "");
}

void TStringResource::Set(int id, const char* text) {
    TwString wide = NarrowToWide(TString(WithLineFeeds(text).c_str()));
    auto found = index.find(id);
    if (found != index.end()) {
        texts[found->second].second = std::move(wide);
        return;
    }
    // The position is recorded before the append, so texts.size() is the new element's index.
    index.emplace(id, texts.size());
    texts.emplace_back(id, std::move(wide));
}

// The returned pointer points into the vector, so a later Set that appends may invalidate it. Get
// and GetWide copy the text at once.
const TwString* TStringResource::Find(int id) const {
    auto found = index.find(id);
    if (found != index.end()) return &texts[found->second].second;
    LogError('R', "string resource not found, ID=", std::to_string(id).c_str());
    return nullptr;
}

TString TStringResource::Get(int id) {
    const TwString* text = Find(id);
    return text ? WideToNarrow(*text) : TString();
}

TwString TStringResource::GetWide(int id) {
    const TwString* text = Find(id);
    return text ? *text : TwString();
}

TString TStringResource::GetVersion() { return Version; }
TString TStringResource::GetCharset() { return Charset; }
TString TStringResource::GetFontName() { return FontName; }

// ---------------------------------------------------------------------------------------------

int LoadLanguage(TStringResource& table, const char* languageFile, const std::string& exeDir, TString* failedName) {
    table.Clear();
    // Later arrays replace any id that an earlier array also gives.
    table.LoadFromArray(kGeneralTexts, kGeneralTextCount);
    table.LoadFromArray(kMenuDialogTexts, kMenuDialogTextCount);
    table.LoadFromArray(kTraceInfoTexts, kTraceInfoTextCount);
    return LoadLanguageTexts(table, languageFile, exeDir, failedName);
}

int LoadLanguageTexts(TStringResource& table, const char* languageFile, const std::string& exeDir,
                      TString* failedName) {
    const char* name = languageFile ? languageFile : "";
    table.FileName = name;
    // A null or empty name keeps the built-in texts, resets charset and font to their defaults,
    // and leaves Version as it was.
    if (!*name) {
        table.Charset = kDefaultCharset;
        table.FontName = kDefaultFontName;
        return 0;
    }
    if (name[0] == '!') {
        table.FileName = name + 1;
        if (table.LoadFromResource(nullptr, TString(name + 1), TString("RESLANG")) != -1) return 0;
        LogError('R', "Error loading resource:", name);
        // failedName receives the name as given, with its leading '!'.
        if (failedName) *failedName = name;
        table.FileName = "";
        return -1;
    }
    // A base name lies next to the program; an absolute one is taken as it stands.
    std::string path = ResolveInFolder(exeDir, name) + ".lng";
    // LoadFromFile reads the path from FileName, so FileName must be set before the call.
    table.FileName = path.c_str();
    if (table.LoadFromFile() != -1) return 0;
    LogError('R', "Error loading resource file:", path.c_str());
    if (failedName) *failedName = path.c_str();
    table.FileName = "";
    return -1;
}

int CharsetFromCodePage(const char* name) {
    TString trimmed = TString(name ? name : "").Trim();
    // These two are tested before the range check because both exceed 255. Examples: " 204 " gives
    // 204, "12x" gives 1 (a character after the number), "300" gives 1, and "0" gives 0.
    if (trimmed == "1251") return 204;
    if (trimmed == "2312") return 134;
    const char* s = trimmed.c_str();
    if (!*s) return 1;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s || *end || errno == ERANGE || v < 0 || v > 255) return 1;
    return int(v);
}

void ListResourceNames(std::vector<TString>&, void*, const TString&) {}

TStringResource* StringTable() { return g_table; }
void SetStringTable(TStringResource* table) { g_table = table; }
