// Preloaded into a script under test: every open that creates a file named instsim.out waits
// 300 ms first, so a reader that does not wait for the file to be written sees it missing (or
// as an earlier run left it) every time rather than once in a few hundred runs.
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstring>
#include <unistd.h>

namespace {

bool Delayed(const char* path, int flags) {
    if (!path || !(flags & O_CREAT)) return false;
    const char* name = std::strrchr(path, '/');
    return std::strcmp(name ? name + 1 : path, "instsim.out") == 0;
}

template <typename F> F Next(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

mode_t ModeOf(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0; }

} // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    if (Delayed(path, flags)) usleep(300000);
    return Next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    if (Delayed(path, flags)) usleep(300000);
    return Next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    if (Delayed(path, flags)) usleep(300000);
    return Next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    if (Delayed(path, flags)) usleep(300000);
    return Next<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, mode);
}
}
