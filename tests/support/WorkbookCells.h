// Reads the cells of a workbook's first worksheet back for tests, through the unzip program:
// each cell's reference ("B3") with its value as the worksheet holds it (a number's text, a
// string, inline or shared, unescaped).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace workbook {

inline bool HaveUnzip() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

// The member of the archive as text; empty when it is not there.
inline std::string Member(const std::string& xlsx, const std::string& member) {
    const std::string cmd = "unzip -p '" + xlsx + "' '" + member + "' 2>/dev/null";
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buffer[1 << 14];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Whether unzip finds every member whole.
inline bool ArchiveIsWhole(const std::string& xlsx) {
    return std::system(("unzip -tqq '" + xlsx + "' >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Unescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + 1))
            s.replace(p, std::string(from).size(), to);
    return s;
}

// The texts of every <t> element inside [begin, end) of xml, joined.
inline std::string TextsIn(const std::string& xml, size_t begin, size_t end) {
    std::string text;
    for (size_t p = xml.find("<t", begin); p != std::string::npos && p < end; p = xml.find("<t", p + 1)) {
        const size_t open = xml.find('>', p);
        if (open == std::string::npos || (xml[p + 2] != '>' && xml[p + 2] != ' ')) continue;
        const size_t close = xml.find("</t>", open);
        if (close == std::string::npos || close > end) break;
        text += xml.substr(open + 1, close - open - 1);
    }
    return Unescape(text);
}

inline std::map<std::string, std::string> Cells(const std::string& xlsx) {
    std::vector<std::string> shared;
    const std::string strings = Member(xlsx, "xl/sharedStrings.xml");
    for (size_t p = strings.find("<si>"); p != std::string::npos; p = strings.find("<si>", p + 1))
        shared.push_back(TextsIn(strings, p, strings.find("</si>", p)));

    std::map<std::string, std::string> cells;
    const std::string sheet = Member(xlsx, "xl/worksheets/sheet1.xml");
    for (size_t p = sheet.find("<c r=\""); p != std::string::npos; p = sheet.find("<c r=\"", p + 1)) {
        const size_t refEnd = sheet.find('"', p + 6);
        const std::string ref = sheet.substr(p + 6, refEnd - p - 6);
        const size_t head = sheet.find('>', p);
        const bool empty = sheet[head - 1] == '/';
        const size_t end = empty ? head : sheet.find("</c>", head);
        const std::string attributes = sheet.substr(p, head - p);
        std::string value;
        const size_t v = sheet.find("<v>", head);
        if (!empty && v != std::string::npos && v < end) value = sheet.substr(v + 3, sheet.find("</v>", v) - v - 3);
        if (attributes.find("t=\"s\"") != std::string::npos) {
            const size_t index = std::strtoul(value.c_str(), nullptr, 10);
            value = index < shared.size() ? shared[index] : std::string();
        } else if (attributes.find("t=\"inlineStr\"") != std::string::npos) {
            value = TextsIn(sheet, head, end);
        }
        cells[ref] = value;
    }
    return cells;
}

} // namespace workbook
