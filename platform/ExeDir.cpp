/*
 * Finds the running program's folder through /proc/self/exe, falling back to "./" when the link
 * cannot be read, and resolves relative names against it; it also sets and checks the numeric
 * locale's decimal point.
 */
#include "platform/ExeDir.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <limits.h>
#include <unistd.h>

std::string ExecutableDir() {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return "./";
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string ResolveInFolder(const std::string& folder, const std::string& name) {
    // Only a leading '/' counts as absolute; an empty name yields the folder itself.
    if (!name.empty() && name[0] == '/') return name;
    return folder + name;
}

std::string ResolveNextToExecutable(const std::string& name) { return ResolveInFolder(ExecutableDir(), name); }

void UseCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

bool DecimalPointIsDot() {
    const char* point = nl_langinfo(RADIXCHAR);
    return point && std::strcmp(point, ".") == 0;
}
