// The user's settings in "ref_user.ini" next to the executable: section preferences holds
// TRefPreferences, section colors the eleven colours of the trace view elements.
#pragma once

#include <cstdint>
#include <string>

#include "model/SorString.h"

class TIni;

// The file's path: the executable's folder followed by "ref_user.ini".
std::string RefUserIniPath();

class TRefPreferences {
public:
    // Empty strings, then SetDefaults.
    TRefPreferences();

    // Every field to its default (the values of a fresh object), strings emptied.
    void SetDefaults();
    void Assign(const TRefPreferences& other);

    // Reads section preferences of the file. A file that cannot be read, or has no such
    // section, changes nothing; a key that is missing (or is no number) gives its
    // missing-key default. MoveOnClick is 1 afterwards whatever the file holds. Writes nothing.
    // Returns true when the section was read.
    bool Load();
    bool Load(const char* path);
    // The same from a file already read (the main window reads "ref_user.ini" once for the
    // preferences and the colours).
    bool Load(const TIni& ini);
    // Writes every key of section preferences in table order, keeping the rest of the file
    // (a missing file is created with them). A file that exists but cannot be read is left
    // as it is. Returns the TIniSaveResult: 4 asks the caller for message 3103 with caption
    // 3001 ("Error writing file: no write permissions.", "Error!").
    int Save() const;
    int Save(const char* path) const;

    int32_t DistanceUnit;      // 0 km, 1 m, 2 ft, 3 kft, 4 mi; in the file the unit code
    int32_t FileAutonumbering; // flags are 0 or 1
    int32_t SaveAsEx;
    int32_t SaveAsExNewOnly;
    int32_t PrintColor;
    int32_t PrintEx;
    int32_t DoAuto;
    int32_t DoFilter;
    int32_t DoAutoZoom;
    int32_t MaximizeNew;
    int32_t CopyDescript;
    int32_t ShowGrid;
    int32_t ShowEventBar;
    int32_t ShowEventInfo;
    int32_t AutoScrollV;
    int32_t MarkerSpeedLo;
    int32_t MarkerSpeedHi;
    int32_t AccelDelay;
    int32_t CheckDevice;
    int32_t ConfirmExit;
    int32_t RemindSave;
    int32_t ZoomMode; // TZoomMode: 0 left, 1 centre, 2 right, 3 scroll bar position
    int32_t ZoomHorzValue;
    int32_t ZoomVertValue;
    int32_t KeepPosSize;
    int32_t KeepWorkDir;
    int32_t RegExtOnStart;
    int32_t EnableFilesDrop;
    TString LanguageFile; // "" built-in English, "!name" a linked table, else a ".lng" base name
    TString HelpFile;
    TString PrintExSetupFile;
    TString SaveAsExSetupFile;
    TString WorkDir;
    int32_t WPS[5];      // main window: maximised flag, left, top, width, height
    int32_t EPS[5];      // event table window, the same five values
    int32_t TAVO_WPS[8]; // kept and written back
    int32_t MoveOnClick;
    int32_t Add2BatchMode; // tag of the batch-add mode action: 1103, 1104 or 1105
    int32_t SaveAfter1st;
};

// Colours are 0x00BBGGRR (red in the low byte).
constexpr int32_t RefRGB(int r, int g, int b) { return int32_t(r | (g << 8) | (b << 16)); }

// The eleven colours of the trace view elements, in the order of their keys color_00 ..
// color_10: left, right, subsidiary and central marker, grid, approximation line, marker and
// trace crossing, selected event border, events info, sections info, trace background.
class TRefColors {
public:
    static constexpr int kCount = 11;

    TRefColors() { SetDefaults(); }
    TRefColors& SetDefaults();
    void Assign(const TRefColors& other);
    // The colour at index; 0 for an index outside 0..10.
    int32_t Get(int index) const;
    // Stores the colour when index lies in 0..10.
    void Set(int index, int32_t color);

    int32_t Colors[kCount];
};

// Reads section colors: each key holding "%d, %d, %d" (red, green, blue; each limited to
// 0..255) sets its colour; other values and missing keys leave it. Returns true when the
// section was read.
bool LoadColors(TRefColors& colors);
bool LoadColors(TRefColors& colors, const char* path);
bool LoadColors(TRefColors& colors, const TIni& ini);
// Writes section colors as "%d, %d, %d" of each colour's red, green and blue bytes, keeping
// the rest of the file, never over a file that could not be read. Returns the TIniSaveResult.
int SaveColors(const TRefColors& colors);
int SaveColors(const TRefColors& colors, const char* path);
