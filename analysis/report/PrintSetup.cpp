/*
 * Reads the print set-up from an INI file. The "report" section gives the page settings, and each
 * band section gives its colour, height, page break, frame sides and numbered items. Each item
 * text splits into geometry, content and options. The font options, picture letters and memo
 * templates are parsed by the functions at the end, and MemoTemplateLines turns a template into
 * text lines through the report field lookups.
 */
#include "analysis/report/PrintSetup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "analysis/report/ReportFields.h"
#include "model/Ini.h"

// ---- text helpers ------------------------------------------------------------------------------

char* CutAtChar(char* text, char c) {
    // Returns where c was, which is now the terminator, so the caller can step past it to the next
    // part. Returns null when c is absent, leaving the text whole.
    if (!text) return nullptr;
    char* at = std::strchr(text, c);
    if (at) *at = '\0';
    return at;
}

// On success part gets the text before the first c and text keeps what follows it; without c both
// are left unchanged.
bool SplitAtChar(std::string& text, std::string& part, char c) {
    const size_t at = text.find(c);
    if (at == std::string::npos) return false;
    part = text.substr(0, at);
    text.erase(0, at + 1);
    return true;
}

TRect ParseRect(const char* text) {
    int v[4] = {0, 0, 0, 0};
    IniScanIntList(text, v, 4);
    return TRect{v[0], v[1], v[2], v[3]};
}

int ParseColor(const char* text, int def) {
    int v[3] = {0, 0, 0};
    if (!text || IniScanIntList(text, v, 3) < 3) return def;
    // Packs red, green and blue into one int, low byte first, each masked to 8 bits: "255,128,0"
    // gives 255 + 256 * 128 = 33023.
    return (v[0] & 0xFF) + 256 * (v[1] & 0xFF) + 65536 * (v[2] & 0xFF);
}

// ---- sections ----------------------------------------------------------------------------------

namespace {

// Reads that never add the key they miss: the set-up is only read.
int Integer(const TIniSection& section, const char* name, int def) {
    const TIniKey* key = section.FindKey(name);
    return key ? key->ReadInteger(def) : def;
}

const char* Text(const TIniSection& section, const char* name) {
    const TIniKey* key = section.FindKey(name);
    return key ? key->ReadString("") : "";
}

// The number n of a key named "Item%02d" of n (at least two digits, no other leading zero), or
// 0 for any other name.
int ItemNumber(const char* name) {
    // "Item07" gives 7 and "Item123" gives 123, while "Item7", "Item007" and "Item0x" give 0.
    // "Item00" parses to 0, so the caller's n >= 1 rejects it too.
    if (std::strncmp(name, "Item", 4) != 0) return 0;
    const char* digits = name + 4;
    const size_t length = std::strlen(digits);
    if (length < 2 || length > 10 || (length > 2 && digits[0] == '0')) return 0;
    long long n = 0;
    for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        n = n * 10 + (*p - '0');
    }
    return n <= 0x7FFFFFFF ? int(n) : 0;
}

} // namespace

TPrintSetupPage ReadPrintSetupPage(const TIni& setup) {
    TPrintSetupPage page;
    const TIniSection* s = setup.FindSection("report");
    if (!s) return page;
    page.Present = true;
    page.MarginLeft = Integer(*s, "Margin.Left", 10);
    page.MarginTop = Integer(*s, "Margin.Top", 10);
    page.MarginRight = Integer(*s, "Margin.Right", 10);
    page.MarginBottom = Integer(*s, "Margin.Bottom", 10);
    page.Portrait = Integer(*s, "Portrait", 0);
    page.Group = Integer(*s, "Group", 0);
    // Columns is kept at 1 or more, so a value of 0 or below reads as one column.
    page.Columns = std::max(1, Integer(*s, "Columns", 1));
    page.EvTbl1 = Integer(*s, "EvTbl1", 1);
    page.EvTbl2 = Integer(*s, "EvTbl2", 1);
    return page;
}

bool ReadPrintSetupBand(const TIni& setup, const char* section, int colour, TPrintSetupBand& band) {
    const TIniSection* s = setup.FindSection(section);
    if (!s) return false;
    // The band is cleared only when the section exists; otherwise the caller's band stays as it
    // was.
    band = TPrintSetupBand{};
    const TIniKey* colourKey = s->FindKey("Color");
    band.Color = ParseColor(colourKey ? colourKey->Value : nullptr, colour);
    band.Height = Integer(*s, "Height", 1);
    band.PageBreak = Integer(*s, "PageBreak", 0) != 0;
    const std::string frame = Text(*s, "Frame");
    band.HasFrame = !frame.empty();
    if (band.HasFrame) {
        // Frame sides are letters anywhere in the text, in any order, so "TB" sets only the top
        // and bottom.
        band.FrameTop = frame.find('T') != std::string::npos;
        band.FrameBottom = frame.find('B') != std::string::npos;
        band.FrameLeft = frame.find('L') != std::string::npos;
        band.FrameRight = frame.find('R') != std::string::npos;
    }
    const int count = Integer(*s, "Items", 0);
    std::vector<std::pair<int, std::string>> items;
    for (int i = 0; i < s->Keys.GetCount(); ++i) {
        const TIniKey* key = s->Keys.GetItem(i);
        const int n = ItemNumber(key->Name);
        // Only keys numbered 1 to Items are kept, and gaps close up. With Items=3 and the keys
        // Item01 and Item03, band.Items holds two texts, so positions in it are not the item
        // numbers.
        if (n >= 1 && n <= count) items.emplace_back(n, key->ReadString(""));
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& item : items) band.Items.push_back(std::move(item.second));
    return true;
}

// ---- items -------------------------------------------------------------------------------------

bool ParsePrintSetupItem(const char* text, TPrintSetupItem& item) {
    if (!text || !*text) return false;
    std::string rest = text, geometry, content;
    // Needs at least two bars. "10,20,30,40|IMG|MC" gives that geometry, Content "IMG" with Image
    // set, and Options "MC"; with fewer bars the item is left unchanged.
    if (!SplitAtChar(rest, geometry, '|') || !SplitAtChar(rest, content, '|')) return false;
    item.Geometry = ParseRect(geometry.c_str());
    item.Image = content == "IMG";
    item.Content = std::move(content);
    item.Options = std::move(rest);
    return true;
}

TMemoFontOptions ParseMemoFontOptions(const char* options) {
    TMemoFontOptions o;
    if (!options) return o;
    // The style letters are searched for in the whole options text, including the size, charset
    // and colour parts.
    o.Bold = std::strchr(options, 'B') != nullptr;
    o.Italic = std::strchr(options, 'I') != nullptr;
    o.Underline = std::strchr(options, 'U') != nullptr;
    o.StrikeOut = std::strchr(options, 'S') != nullptr;
    std::string copy = options;
    // The parts after the styles are cut in order at each bar: "BI|12|204|0,0,255" gives size 12,
    // charset 204 and colour 16711680. A missing part stops the parse and keeps the earlier ones.
    char* part = CutAtChar(copy.data(), '|');
    if (!part) return o;
    ++part;
    char* charset = CutAtChar(part, '|');
    o.HasSize = IniScanInt(part, &o.Size);
    if (!charset) return o;
    ++charset;
    char* colour = CutAtChar(charset, '|');
    o.HasCharset = IniScanInt(charset, &o.Charset);
    if (!colour) return o;
    o.Color = ParseColor(colour + 1, -1);
    o.HasColor = o.Color >= 0;
    return o;
}

TPictureLetters ParsePictureLetters(const char* letters) {
    TPictureLetters l;
    if (!letters) return l;
    auto has = [letters](char c) { return std::strchr(letters, c) != nullptr; };
    l.AllTraces = has('M');
    l.Overview = has('O');
    l.Colour = has('C');
    l.Frame = has('R');
    l.Events = has('E');
    l.Info = has('I');
    l.Grid = has('G');
    return l;
}

std::vector<TString> MemoTemplateLines(const char* text, const TRef* ref, const TRect* V, const TRect* B) {
    std::vector<TString> lines(1);
    if (!text) return lines;
    const char* p = text;
    while (*p) {
        if (*p == '"') {
            const char* close = std::strchr(p + 1, '"');
            // A quoted literal is copied without its quotes; an unclosed quote takes the rest of
            // the text and ends the parse.
            const std::string literal = close ? std::string(p + 1, close) : std::string(p + 1);
            lines.back() += literal.c_str();
            if (!close) break;
            p = close + 1;
            continue;
        }
        const char* end = p;
        while (*end && *end != ',' && *end != ' ') ++end;
        std::string token(p, end);
        const bool withCaption = !token.empty() && token[0] == '*';
        if (withCaption) token.erase(0, 1);
        // A leading '*' selects ReportFieldText instead of ReportFieldValue; a token for which
        // ReportFieldCode gives 0 adds nothing.
        if (const int code = ReportFieldCode(token.c_str()))
            lines.back() +=
                (withCaption ? ReportFieldText(code, ref, V, B) : ReportFieldValue(code, ref, V, B)).c_str();
        if (!*end) break;
        if (*end == ',') lines.emplace_back();
        p = end + 1;
    }
    return lines;
}
