/*
 * Lists the ttyACM and ttyUSB device entries of a folder. DeviceName accepts a name only when one
 * of the two prefixes is followed by one to six decimal digits, and gives its kind and number.
 * SerialDevicePaths keeps the matching entries that are not folders and sorts them by that pair.
 */
#include "platform/SerialPorts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>

namespace {

// The kind (0 ttyACM, 1 ttyUSB) and number of a device name; false for any other name.
bool DeviceName(const char* name, int& kind, long& number) {
    const char* const prefixes[] = {"ttyACM", "ttyUSB"};
    for (int k = 0; k < 2; ++k) {
        const size_t length = std::strlen(prefixes[k]);
        if (std::strncmp(name, prefixes[k], length) != 0) continue;
        const char* digits = name + length;
        // Six digits at most keep strtol's result well within long; a bare prefix such as ttyUSB
        // is rejected.
        if (!*digits || std::strlen(digits) > 6) return false;
        for (const char* c = digits; *c; ++c)
            if (*c < '0' || *c > '9') return false;
        kind = k;
        number = std::strtol(digits, nullptr, 10);
        return true;
    }
    return false;
}

} // namespace

std::vector<std::string> SerialDevicePaths(const std::string& folder) {
    std::vector<std::pair<std::pair<int, long>, std::string>> found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            int kind = 0;
            long number = 0;
            if (!DeviceName(entry->d_name, kind, number)) continue;
            const std::string path = folder + "/" + entry->d_name;
            struct stat st {};
            // stat follows links, so a link to a device counts; an entry that cannot be stat'ed is
            // dropped.
            if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
            found.push_back({{kind, number}, path});
        }
        closedir(dir);
    }
    // Sorting by the numeric pair puts ttyUSB2 before ttyUSB10, which sorting the texts would not.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& f : found) paths.push_back(std::move(f.second));
    return paths;
}
