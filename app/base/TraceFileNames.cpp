/*
 * Handles trace file names: it strips the quotes from command-line names, takes the part after the
 * last '/', and locates a linked trace whose stored name may be a Windows path, using its bare
 * name beside the opened file.
 */
#include "app/base/TraceFileNames.h"

#include <cctype>
#include <cstring>

#include "app/base/DialogTexts.h"

std::string StripOpenFileQuotes(const std::string& name) {
    if (name.empty() || name[0] != '"') return name;
    if (name.size() < 2) return std::string();
    std::string out;
    // The loop covers only the inner characters. For example, the quoted name "a""b" yields a"b,
    // because the second quote of a doubled pair is skipped.
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        out += name[i];
        if (name[i] == '"' && i + 2 < name.size() && name[i + 1] == '"') ++i;
    }
    return out;
}

std::string FilePartOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsWindowsPath(const char* name) {
    if (!name) return false;
    if (std::strchr(name, '\\')) return true;
    return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

std::string LinkedFilePath(const TString& stored, const std::string& openedFile) {
    if (stored.Length() <= 4) return "";
    std::string path;
    if (IsWindowsPath(stored.c_str())) {
        const std::string text = stored.c_str();
        const size_t cut = text.find_last_of("\\/:");
        const std::string bare = TextToUtf8(TString(text.substr(cut + 1).c_str()));
        if (bare.empty()) return "";
        const size_t slash = openedFile.rfind('/');
        // When openedFile has no '/', the bare name is taken relative to the working folder.
        path = (slash == std::string::npos ? std::string() : openedFile.substr(0, slash + 1)) + bare;
    } else {
        path = stored.c_str();
    }
    // Both branches must name a regular file; otherwise the result is empty.
    return IsRegularFile(path) ? path : std::string();
}
