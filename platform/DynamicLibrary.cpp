#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <mutex>
#include <unordered_map>

#include "platform/ExeDir.h"

namespace {

// How many handles of the process hold each library (dlopen gives one handle per library,
// whatever name it was opened by). Libraries may be loaded from more than one thread.
std::mutex g_countsLock;
std::unordered_map<void*, int>& HandleCounts() {
    static auto* counts = new std::unordered_map<void*, int>; // never destroyed: used up to the exit
    return *counts;
}

void AddHandle(void* handle) {
    std::lock_guard<std::mutex> lock(g_countsLock);
    ++HandleCounts()[handle];
}

// True when this was the last handle on the library.
bool RemoveHandle(void* handle) {
    std::lock_guard<std::mutex> lock(g_countsLock);
    auto found = HandleCounts().find(handle);
    if (found == HandleCounts().end()) return true;
    if (--found->second > 0) return false;
    HandleCounts().erase(found);
    return true;
}

} // namespace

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
        return false;
    }
    AddHandle(handle);
    return true;
}

void TDynamicLibrary::Free() {
    if (!handle) return;
    void* freed = handle;
    handle = nullptr;
    if (RemoveHandle(freed)) {
        dlerror();
        if (auto detach = reinterpret_cast<void (*)()>(dlsym(freed, kLibraryDetachExport))) detach();
    }
    dlclose(freed);
}

void* TDynamicLibrary::Symbol(const char* name) const {
    if (!handle || !name) return nullptr;
    dlerror();
    return dlsym(handle, name);
}
