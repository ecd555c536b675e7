// Preloaded into a script under test: every open that creates a file named instsim.out waits
// 300 ms first, so a reader that does not wait for the file to be written sees it missing (or
// as an earlier run left it) every time rather than once in a few hundred runs. The shell opens
// its redirections with open or open64.
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstring>
#include <unistd.h>

namespace {

using TOpen = int (*)(const char*, int, ...);

int OpenLate(const char* next, const char* path, int flags, mode_t mode) {
    const char* name = path ? std::strrchr(path, '/') : nullptr;
    if (path && (flags & O_CREAT) && std::strcmp(name ? name + 1 : path, "instsim.out") == 0) usleep(300000);
    return reinterpret_cast<TOpen>(dlsym(RTLD_NEXT, next))(path, flags, mode);
}

} // namespace

#define VANTREL_OPEN_LATE(NAME)                                                                    \
    extern "C" __attribute__((visibility("default"))) int NAME(const char* path, int flags, ...) { \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;       \
        va_end(args);                                                                              \
        return OpenLate(#NAME, path, flags, mode);                                                 \
    }

VANTREL_OPEN_LATE(open)
VANTREL_OPEN_LATE(open64)
