/*
 * Reads a "._sa" set-up file into rows and composes a file name from them. ReadSetup fills Rows,
 * Caption and BffTitle from the ini sections and has to run before Compose has anything to walk.
 * Compose then takes the visible rows in order and passes each part through SafePart, so
 * ComposedName is BaseDir, the cleaned parts with their separators, and Suffix.
 */
#include "app/dialogs/sd_SaveCore.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/base/DialogTexts.h"
#include "model/Ini.h"

namespace {

// Holds v to lo .. hi: with a Count of 150 and hi 99 it gives 99, and with -3 and lo 0 it gives 0.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

std::string ReadText(TIni& ini, const char* section, const char* key) {
    // A missing key reads as empty text, which is then converted to UTF-8.
    return TextToUtf8(TString(ini.ReadString(section, key, "")));
}

} // namespace

TSaveAsExSetup::TSaveAsExSetup() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    // When the current folder cannot be found, BaseDir stays empty and Compose starts the name
    // with a bare "/".
    if (!ec) BaseDir = cwd.string();
}

void TSaveAsExSetup::ReadSetup() {
    Rows.clear();
    VisibleCount = 0;
    Caption.clear();
    BffTitle.clear();
    TIni ini(SetupFile.c_str());
    // Everything was cleared above, so an empty path or a failed load leaves no rows, no caption
    // and no browser title.
    if (SetupFile.empty() || ini.Load() != 0) return;

    int count = Clamp(ini.ReadInteger("global", "Count", 0), 0, kMaxRows);
    Caption = ReadText(ini, "global", "Caption");
    BffTitle = ReadText(ini, "global", "BFF_Title");
    for (int i = 1; i <= count; ++i) {
        char section[16];
        std::snprintf(section, sizeof section, "%d", i);
        TSaveAsExRow row;
        row.Items = Clamp(ini.ReadInteger(section, "Items", 0), 0, kMaxItems);
        row.IsDirEnd = ini.ReadInteger(section, "IsDirEnd", 0);
        // A row without a Visible key counts as visible.
        row.Visible = ini.ReadInteger(section, "Visible", 1);
        // A hidden row keeps Items and IsDirEnd but reads no label and no entries, and it does not
        // count in VisibleCount.
        if (row.Visible) {
            row.Description = ReadText(ini, section, "Description");
            for (int k = 1; k <= row.Items; ++k) {
                char key[16];
                std::snprintf(key, sizeof key, "Item%02d", k);
                std::string entry = ReadText(ini, section, key);
                size_t bar = entry.find('|');
                // An entry without a bar is shown whole and gives the value "0"; "North|N" shows
                // "North" and gives "N".
                if (bar == std::string::npos) {
                    row.Texts.push_back(entry);
                    row.Values.push_back("0");
                } else {
                    row.Texts.push_back(entry.substr(0, bar));
                    row.Values.push_back(entry.substr(bar + 1));
                }
            }
            ++VisibleCount;
        }
        // Hidden rows are stored too, so Rows[i - 1] always belongs to section i.
        Rows.push_back(std::move(row));
    }
}

std::string TSaveAsExSetup::SafePart(const std::string& text) {
    std::string out;
    size_t start = 0;
    // The "<=" also takes the segment after the last separator; "a\..\b/" splits into "a", "..",
    // "b" and "" and gives "a/b".
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(start, end - start);
        if (!name.empty() && name != "." && name != "..") {
            if (!out.empty()) out += '/';
            out += name;
        }
        start = end + 1;
    }
    return out;
}

const std::string& TSaveAsExSetup::Compose() {
    std::string name = BaseDir + "/";
    for (const TSaveAsExRow& row : Rows) {
        if (!row.Visible) continue;
        // A list row whose Selected is outside its values adds no part, but IsDirEnd still adds
        // the '/'.
        if (row.Items <= 0)
            name += SafePart(row.Text);
        else if (row.Selected >= 0 && size_t(row.Selected) < row.Values.size())
            name += SafePart(row.Values[size_t(row.Selected)]);
        if (row.IsDirEnd) name += '/';
    }
    ComposedName = name + Suffix;
    return ComposedName;
}
