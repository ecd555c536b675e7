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
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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
