/*
 * Reads and writes the preferences and colors sections of ref_user.ini. One visitor function lists
 * every preference key with its fresh default and its missing-key default. Three visitors apply
 * it: TDefaults fills the fields, TReader reads them from a section and TWriter writes them, so
 * reset, load and save share one key set and order. Saves go through a load-for-update, so the
 * rest of the file survives and an existing file that cannot be read is left alone. Each colour is
 * stored as three numbers under its own key.
 */
#include "app/base/RefPreferences.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "model/Ini.h"
#include "model/LenUnit.h"
#include "platform/ExeDir.h"

namespace {

const char* const kPreferences = "preferences";
const char* const kColors = "colors";

// Every key of section preferences in the order of the file, with the value of a fresh object
// and the value that a missing key reads as.
template <class Visitor> void VisitPreferences(TRefPreferences& p, Visitor&& v) {
    // Among the integer keys, only FileAutonumbering, DoAuto and DoFilter read as 0 when missing
    // although a fresh object holds 1.
    v.Unit("DistanceUnit", p.DistanceUnit, luKm, "mt");
    v.Int("FileAutonumbering", p.FileAutonumbering, 1, 0);
    v.Int("SaveAsEx", p.SaveAsEx, 0, 0);
    v.Int("SaveAsExNewOnly", p.SaveAsExNewOnly, 1, 1);
    v.Int("PrintColor", p.PrintColor, 1, 1);
    v.Int("PrintEx", p.PrintEx, 0, 0);
    v.Int("DoAuto", p.DoAuto, 1, 0);
    v.Int("DoFilter", p.DoFilter, 1, 0);
    v.Int("DoAutoZoom", p.DoAutoZoom, 1, 1);
    v.Int("MaximizeNew", p.MaximizeNew, 1, 1);
    v.Int("CopyDescript", p.CopyDescript, 0, 0);
    v.Int("ShowGrid", p.ShowGrid, 1, 1);
    v.Int("ShowEventBar", p.ShowEventBar, 0, 0);
    v.Int("ShowEventInfo", p.ShowEventInfo, 1, 1);
    v.Int("AutoScrollV", p.AutoScrollV, 0, 0);
    v.Int("MarkerSpeedLo", p.MarkerSpeedLo, 100, 100);
    v.Int("MarkerSpeedHi", p.MarkerSpeedHi, 30, 30);
    v.Int("AccelDelay", p.AccelDelay, 10, 10);
    // The program connects at start only when asked to: as shipped, and also where the file or
    // the key is missing.
    v.Int("CheckDevice", p.CheckDevice, 0, 0);
    v.Int("ConfirmExit", p.ConfirmExit, 0, 0);
    v.Int("RemindSave", p.RemindSave, 1, 1);
    v.Int("ZoomMode", p.ZoomMode, 3, 3);
    v.Int("ZoomHorzValue", p.ZoomHorzValue, 200, 200);
    v.Int("ZoomVertValue", p.ZoomVertValue, 200, 200);
    v.Int("KeepPosSize", p.KeepPosSize, 1, 1);
    v.Int("KeepWorkDir", p.KeepWorkDir, 1, 1);
    v.Int("RegExtOnStart", p.RegExtOnStart, 0, 0);
    v.Int("EnableFilesDrop", p.EnableFilesDrop, 1, 1);
    v.Text("LanguageFile", p.LanguageFile);
    v.Text("HelpFile", p.HelpFile);
    v.Text("PrintExSetupFile", p.PrintExSetupFile);
    v.Text("SaveAsExSetupFile", p.SaveAsExSetupFile);
    v.Text("WorkDir", p.WorkDir);
    // Only TDefaults uses these arrays; on load, list fields are scanned over their current values
    // instead.
    static const int32_t wps[5] = {0, 0, 0, 640, 480};
    static const int32_t eps[5] = {0, 220, 220, 460, 250};
    static const int32_t tavo[8] = {557, 31, 676, 123, 3, 30, 122, 574};
    v.List("WPS", p.WPS, wps, 5);
    v.List("EPS", p.EPS, eps, 5);
    v.List("TAVO_WPS", p.TAVO_WPS, tavo, 8);
    v.Int("MoveOnClick", p.MoveOnClick, 1, 1);
    v.Int("Add2BatchMode", p.Add2BatchMode, 1104, 1104);
    v.Int("SaveAfter1st", p.SaveAfter1st, 0, 0);
}

struct TDefaults {
    // Text fields are cleared rather than given a default, and every missing-key argument is
    // ignored here.
    void Unit(const char*, int32_t& f, int32_t def, const char*) { f = def; }
    void Int(const char*, int32_t& f, int32_t def, int32_t) { f = def; }
    void Text(const char*, TString& f) { f = ""; }
    void List(const char*, int32_t* f, const int32_t* def, int n) { std::copy(def, def + n, f); }
};

struct TReader {
    TIniSection* s;
    void Unit(const char* key, int32_t& f, int32_t, const char* missing) {
        f = TLenUnit::TypeOfCode(s->ReadString(key, missing));
    }
    void Int(const char* key, int32_t& f, int32_t, int32_t missing) { f = s->ReadInteger(key, missing); }
    void Text(const char* key, TString& f) { f = s->ReadString(key, ""); }
    // Numbers missing at the end of the value leave their fields as they are.
    void List(const char* key, int32_t* f, const int32_t*, int n) {
        // Eight slots fit the longest list, TAVO_WPS. The field's values are copied in first, so
        // the scan only replaces the numbers it finds.
        int v[8];
        std::copy(f, f + n, v);
        IniScanIntList(s->ReadString(key, ""), v, n);
        std::copy(v, v + n, f);
    }
};

std::string IntList(const int32_t* f, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        // Numbers are joined by a comma and a space, with none before the first or after the last.
        if (i) s += ", ";
        s += IniFormatInt(f[i]);
    }
    return s;
}

struct TWriter {
    TIniSection* s;
    void Unit(const char* key, int32_t& f, int32_t, const char*) { s->WriteString(key, TLenUnit::CodeOfType(f)); }
    void Int(const char* key, int32_t& f, int32_t, int32_t) { s->WriteInteger(key, f); }
    void Text(const char* key, TString& f) { s->WriteString(key, f.c_str()); }
    void List(const char* key, int32_t* f, const int32_t*, int n) { s->WriteString(key, IntList(f, n).c_str()); }
};

// "color_" and the index in two digits.
std::string ColorKey(int index) {
    char key[16];
    // Index 7 gives "color_07", index 10 gives "color_10".
    std::snprintf(key, sizeof key, "color_%02d", index);
    return key;
}

// Loads the file for a read-modify-write, changes it and saves it; a file that exists but
// cannot be read is not written over.
template <class Change> int UpdateFile(const char* path, Change&& change) {
    TIni ini(path);
    // Any result other than iniSaveOk returns before change runs, so neither the section nor the
    // file is touched.
    int result = ini.LoadForUpdate();
    if (result != iniSaveOk) return result;
    change(ini);
    return ini.Save();
}

} // namespace

// ExecutableDir() is concatenated directly, so it must end in a separator for this path to be
// right.
std::string RefUserIniPath() { return ExecutableDir() + "ref_user.ini"; }

// ---------------------------------------------------------------------------------------------

TRefPreferences::TRefPreferences() { SetDefaults(); }

void TRefPreferences::SetDefaults() { VisitPreferences(*this, TDefaults{}); }

void TRefPreferences::Assign(const TRefPreferences& other) { *this = other; }

bool TRefPreferences::Load() { return Load(RefUserIniPath().c_str()); }

bool TRefPreferences::Load(const char* path) {
    TIni ini(path);
    // The file must load with result 0 before the section is looked at; a failed read returns
    // false and leaves every field.
    return ini.Load() == 0 && Load(ini);
}

bool TRefPreferences::Load(const TIni& ini) {
    TIniSection* section = ini.FindSection(kPreferences);
    if (!section) return false;
    VisitPreferences(*this, TReader{section});
    // Set after reading, so a stored 0 never takes effect; Save still writes the field's value.
    MoveOnClick = 1;
    return true;
}

int TRefPreferences::Save() const { return Save(RefUserIniPath().c_str()); }

int TRefPreferences::Save(const char* path) const {
    return UpdateFile(path, [this](TIni& ini) {
        // The visitor takes a non-const object, so the const Save writes from a copy.
        TRefPreferences copy(*this);
        VisitPreferences(copy, TWriter{ini.GetSection(kPreferences)});
    });
}

// ---------------------------------------------------------------------------------------------

TRefColors& TRefColors::SetDefaults() {
    static const int32_t defaults[kCount] = {
        RefRGB(255, 0, 0),   RefRGB(0, 0, 255),   RefRGB(0, 128, 128),   RefRGB(128, 64, 64),
        RefRGB(128, 64, 0),  RefRGB(0, 128, 0),   RefRGB(192, 192, 0),   RefRGB(255, 0, 0),
        RefRGB(128, 128, 0), RefRGB(128, 0, 128), RefRGB(224, 224, 176),
    };
    std::copy(defaults, defaults + kCount, Colors);
    return *this;
}

void TRefColors::Assign(const TRefColors& other) { *this = other; }

// An out-of-range index reads as 0, the same value as black, so a caller cannot tell the two
// apart.
int32_t TRefColors::Get(int index) const { return (index >= 0 && index < kCount) ? Colors[index] : 0; }

void TRefColors::Set(int index, int32_t color) {
    if (index >= 0 && index < kCount) Colors[index] = color;
}

bool LoadColors(TRefColors& colors) { return LoadColors(colors, RefUserIniPath().c_str()); }

bool LoadColors(TRefColors& colors, const char* path) {
    TIni ini(path);
    return ini.Load() == 0 && LoadColors(colors, ini);
}

bool LoadColors(TRefColors& colors, const TIni& ini) {
    TIniSection* section = ini.FindSection(kColors);
    if (!section) return false;
    for (int i = 0; i < TRefColors::kCount; ++i) {
        TIniKey* key = section->FindKey(ColorKey(i).c_str());
        int rgb[3];
        // A key with fewer than three numbers is skipped whole and keeps that colour, e.g. "255,
        // 128" leaves the old value.
        if (!key || IniScanIntList(key->Value, rgb, 3) != 3) continue;
        // Out-of-range parts are clamped, not rejected: "300, -5, 64" stores RefRGB(255, 0, 64).
        for (int& c : rgb) c = std::clamp(c, 0, 255);
        colors.Set(i, RefRGB(rgb[0], rgb[1], rgb[2]));
    }
    return true;
}

int SaveColors(const TRefColors& colors) { return SaveColors(colors, RefUserIniPath().c_str()); }

int SaveColors(const TRefColors& colors, const char* path) {
    return UpdateFile(path, [&colors](TIni& ini) {
        TIniSection* section = ini.GetSection(kColors);
        for (int i = 0; i < TRefColors::kCount; ++i) {
            int32_t c = colors.Get(i);
            // Splits 0x00BBGGRR into red, green and blue, e.g. 0x00804020 writes red 32, green 64,
            // blue 128.
            std::string value = IntList(std::array<int32_t, 3>{c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}.data(), 3);
            section->WriteString(ColorKey(i).c_str(), value.c_str());
        }
    });
}
