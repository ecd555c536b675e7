/*
 * Finds the user's desktop folder and writes a program launcher into it. XdgDesktopDir scans
 * user-dirs.dirs in the config folder, with UserDirValue turning each XDG_DESKTOP_DIR value into
 * an absolute folder; if none is usable it falls back to $HOME/Desktop. WriteDesktopShortcut
 * quotes the target with DesktopExecArgument, makes the link's folder and writes the entry with
 * the helpers of FileTypes, then marks the file executable.
 */
#include "host/modules/DesktopShortcut.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "host/modules/FileTypes.h"

namespace {

// A relative or empty HOME counts as none, so every folder built from it is either absolute or
// empty.
std::string Home() {
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) : std::string();
}

// The folder of a user-dirs.dirs line's quoted value ("$HOME/Desktop" or an absolute path);
// empty for anything else.
std::string UserDirValue(const std::string& value, const std::string& home) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    std::string path = value.substr(1, value.size() - 2);
    // Only a leading "$HOME" is expanded: with home "/home/u", the value "\"$HOME/Desktop/\""
    // becomes "/home/u/Desktop/", and its trailing slash is then stripped. A lone "/" is kept.
    if (path.rfind("$HOME", 0) == 0) {
        if (home.empty()) return {};
        path = home + path.substr(5);
    }
    if (path.empty() || path[0] != '/') return {};
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

std::string XdgDesktopDir() {
    const std::string home = Home();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder = config && config[0] == '/' ? std::string(config) : home.empty() ? "" : home + "/.config";
    if (!folder.empty()) {
        std::ifstream dirs(folder + "/user-dirs.dirs");
        std::string line;
        // A missing file reads as no lines. A line with an unusable value is skipped and later
        // lines are still tried, so the first usable value wins.
        while (std::getline(dirs, line)) {
            const std::string key = "XDG_DESKTOP_DIR=";
            if (line.rfind(key, 0) != 0) continue;
            std::string path = UserDirValue(line.substr(key.size()), home);
            if (!path.empty()) return path;
        }
    }
    return home.empty() ? std::string() : home + "/Desktop";
}

bool WriteDesktopShortcut(const TDesktopShortcut& s, std::string* error) {
    auto fail = [error](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    if (s.Link.empty() || s.Link[0] != '/') return fail("no desktop folder for the shortcut");
    const std::string exec = DesktopExecArgument(s.Target);
    if (exec.empty()) return fail("the program path cannot be written into a desktop entry");
    const size_t slash = s.Link.rfind('/');
    // The link was checked to start with '/', so the last slash always exists. For "/x.desktop" it
    // is at 0 and the folder is the root.
    const std::string folder = slash == 0 ? std::string("/") : s.Link.substr(0, slash);
    if (!MakeFolders(folder)) return fail("cannot make the folder " + folder);
    // WriteDesktopEntry writes the keys in this order, and Comment is appended only when there is
    // a description.
    std::vector<std::pair<const char*, std::string>> keys = {
        {"Type", "Application"}, {"Name", s.Name}, {"Exec", exec}, {"Icon", "vantrel"}, {"Terminal", "false"}};
    if (!s.Description.empty()) keys.push_back({"Comment", s.Description});
    if (!WriteDesktopEntry(s.Link, keys)) return fail("cannot write " + s.Link);
    // Desktops start only launchers that are marked executable.
    if (::chmod(s.Link.c_str(), 0755) != 0) return fail("cannot mark " + s.Link + " executable");
    return true;
}
