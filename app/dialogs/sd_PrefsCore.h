// The preferences dialog without widgets: the lists it offers from the program's folder and
// the ranges of its sliders.
#pragma once

#include <string>
#include <vector>

// The names of the files (not folders) of folder whose names end in suffix and are longer than
// it, in the order the folder lists them. Names holding a control character are skipped: they
// cannot be stored in a settings file.
std::vector<std::string> FolderFilesWithSuffix(const std::string& folder, const std::string& suffix);

// The language list: "english" (the built-in texts), then the base name of every ".lng" file
// of folder in the order the folder lists them. No language table is linked into the program,
// so no "!" entries follow.
std::vector<std::string> LanguageListItems(const std::string& folder);
// The stored language of a list choice: empty for item 0 ("english") or no choice, else the
// item's text.
std::string LanguageOfItem(const std::vector<std::string>& items, int index);
// The list item showing a stored language: the item equal to it, else 0.
int ItemOfLanguage(const std::vector<std::string>& items, const std::string& language);

// The sliders: the marker speeds 1..100 in steps of 10, the acceleration delay 1..21 in steps
// of 2.
struct TSliderRange {
    int Min, Max, Step;
    int Clamp(int value) const { return value < Min ? Min : value > Max ? Max : value; }
};
inline constexpr TSliderRange kMarkerSpeedRange{1, 100, 10};
inline constexpr TSliderRange kAccelDelayRange{1, 21, 2};
