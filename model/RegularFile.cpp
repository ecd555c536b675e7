/*
 * Answers, through stat, whether a path names a regular file and, through stat then access, why
 * one cannot be read; both follow symbolic links as stat does.
 */
#include "model/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileOpenProblem(const std::string& path) {
    if (path.empty()) return "no file name";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    if (::access(path.c_str(), R_OK) != 0) return errno == EACCES ? "no permission to read it" : std::strerror(errno);
    return std::string();
}
