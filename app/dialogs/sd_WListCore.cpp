/*
 * Sorting, lookup and path shortening for the window lists, with only the letters A .. Z compared
 * without case. MinimizeName tries ever shorter forms of a path and returns the first one that
 * widthOf says fits.
 */
#include "app/dialogs/sd_WListCore.h"

#include <algorithm>

#include "app/base/ModalResult.h"

namespace {

// Only ASCII letters are folded; other bytes, such as those of UTF-8 text, are compared as they
// are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) == Lower(y); });
}

} // namespace

std::vector<TWindowLine> SortedWindowLines(std::vector<TWindowLine> lines) {
    // The sort is stable, so two windows with the same file name keep their order in the frame.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TWindowLine& a, const TWindowLine& b) { return LessIgnoringCase(a.Text, b.Text); });
    return lines;
}

int FindLineIgnoringCase(const std::vector<TWindowLine>& lines, const std::string& text) {
    // When texts repeat, the first match wins.
    for (size_t i = 0; i < lines.size(); ++i)
        if (EqualIgnoringCase(lines[i].Text, text)) return int(i);
    return -1;
}

int ConfirmSelection(int selected) { return selected >= 0 ? mrOk : mrCancel; }

int TWndListCore::WindowOf(int line) const {
    if (line < 0 || size_t(line) >= Lines.size()) return -1;
    return Lines[size_t(line)].Window;
}

std::string MinimizeName(const std::string& path, int width, const std::function<int(const std::string&)>& widthOf) {
    if (widthOf(path) <= width) return path;
    size_t slash = path.rfind('/');
    // A path without a slash comes back unchanged, even when it is too wide.
    if (slash == std::string::npos) return path;
    const std::string name = path.substr(slash + 1);
    const bool rooted = !path.empty() && path[0] == '/';
    // The folders between the root and the name.
    std::vector<std::string> folders;
    // The leading slash of a rooted path does not start a folder.
    size_t start = rooted ? 1 : 0;
    while (start < slash) {
        // start stays below slash, so this find never gives npos.
        size_t end = path.find('/', start);
        folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    std::string shortened = path;
    // cut = n drops the first n folders: "/home/u/data/a.sor" gives "/.../u/data/a.sor", then
    // "/.../data/a.sor", then "/.../a.sor".
    for (size_t cut = 1; cut <= folders.size(); ++cut) {
        shortened = rooted ? "/.../" : ".../";
        for (size_t i = cut; i < folders.size(); ++i) shortened += folders[i] + "/";
        shortened += name;
        if (widthOf(shortened) <= width) return shortened;
    }
    // Next the root goes as well.
    shortened = ".../" + name;
    if (widthOf(shortened) <= width) return shortened;
    // Last comes the bare name, even when it is still too wide.
    return name;
}
