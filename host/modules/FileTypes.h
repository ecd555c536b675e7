// Registration of the trace file types for the user, the freedesktop way: a shared-mime-info
// package that names the ".sor" and ".ref" types, desktop entries that open them with the
// program (and a ".sor" file's information with the separate viewer), and their icons, all
// under $XDG_DATA_HOME. The desktop databases are refreshed when their tools are installed.
#pragma once

#include <string>
#include <utility>
#include <vector>

// MIME types of the two trace file kinds.
inline constexpr const char* kSorMimeType = "application/x-vantrel-sor";
inline constexpr const char* kRefMimeType = "application/x-vantrel-ref";

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty when neither
// can be found.
std::string XdgDataHome();

// One argument of a desktop entry's Exec key, as the desktop entry rules want it: in double
// quotes, with '"', '`', '$' and '\' escaped by a backslash and '%' doubled, then written as a
// string value (each backslash doubled once more). Empty when the text holds a control
// character, which no desktop entry can carry.
std::string DesktopExecArgument(const std::string& text);

// Makes every missing folder of path; true when path is a folder afterwards.
bool MakeFolders(const std::string& path);
// A desktop entry with these keys of group "Desktop Entry" in their order, written whole
// (through a temporary file renamed over the old one) or not at all.
bool WriteDesktopEntry(const std::string& path, const std::vector<std::pair<const char*, std::string>>& keys);

struct TFileTypeRegistration {
    std::string DataHome;         // where the files go (XdgDataHome() by default)
    std::string Program;          // the program that opens both types
    std::string Viewer;           // the viewer that shows a ".sor" file's information
    bool RefreshDatabases = true; // run update-mime-database and update-desktop-database
};

// Writes (each file through a temporary file renamed over the old one):
//   mime/packages/vantrel.xml, applications/vantrel.desktop, applications/vantrel-info.desktop,
//   icons/hicolor/scalable/apps/vantrel.svg and the two types' icons in .../mimetypes/.
// Returns false with *error naming what failed (files written before stay).
bool RegisterTraceFileTypes(const TFileTypeRegistration& registration, std::string* error);
