#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include "platform/ExeDir.h"

TDynamicLibrary::~TDynamicLibrary() { Free(); }

bool TDynamicLibrary::Load(const std::string& name) {
    Free();
    error.clear();
    if (name.empty()) {
        error = "empty library name";
        return false;
    }
    std::string path = ResolveNextToExecutable(name);
    // Objects a library makes outlive it in the program: blocks the analysis library adds to a
    // trace, the link object a driver creates. Their code must stay mapped when the library is
    // freed, so a freed library is only unbound, never unmapped.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* e = dlerror();
        error = e ? e : "dlopen failed";
    }
    return handle != nullptr;
}

void TDynamicLibrary::Free() {
    if (handle) dlclose(handle);
    handle = nullptr;
}

void* TDynamicLibrary::Symbol(const char* name) const {
    if (!handle || !name) return nullptr;
    dlerror();
    return dlsym(handle, name);
}
