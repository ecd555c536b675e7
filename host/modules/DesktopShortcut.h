// A launcher of the program on the user's desktop: a desktop entry file in the desktop folder.
#pragma once

#include <string>

// The user's desktop folder: XDG_DESKTOP_DIR of user-dirs.dirs ($XDG_CONFIG_HOME, else
// ~/.config), "$HOME/..." expanded; else $HOME/Desktop. Empty without a home folder.
std::string XdgDesktopDir();

struct TDesktopShortcut {
    std::string Link;        // the launcher file
    std::string Target;      // the program it starts
    std::string Name;        // the launcher's name
    std::string Description; // its comment; none when empty
};

// Writes the launcher whole (an executable desktop entry starting Target), making the link's
// folder when missing. False with *error naming what failed.
bool WriteDesktopShortcut(const TDesktopShortcut& shortcut, std::string* error);
