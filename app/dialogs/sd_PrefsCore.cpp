/*
 * Reads a folder with POSIX opendir, readdir and stat and keeps only regular entries with the
 * suffix. It then turns the ".lng" names into the language list, with item 0 standing for the
 * built-in texts. It also maps between that list's indexes and the stored language names.
 */
#include "app/dialogs/sd_PrefsCore.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool HoldsControl(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

} // namespace

std::vector<std::string> FolderFilesWithSuffix(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    // The prefix is joined to each entry name for stat. For an empty folder the names are stat'ed
    // as they stand, relative to the current folder.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        if (HoldsControl(name)) continue;
        struct stat st {};
        if (::stat((prefix + name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::vector<std::string> LanguageListItems(const std::string& folder) {
    std::vector<std::string> items{"english"};
    for (const std::string& name : FolderFilesWithSuffix(folder, ".lng"))
        items.push_back(name.substr(0, name.size() - 4));
    return items;
}

std::string LanguageOfItem(const std::vector<std::string>& items, int index) {
    if (index <= 0 || index >= int(items.size())) return std::string();
    return items[size_t(index)];
}

int ItemOfLanguage(const std::vector<std::string>& items, const std::string& language) {
    // The search starts at 1, so an empty stored language finds no match and falls to item 0.
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i] == language) return int(i);
    return 0;
}
