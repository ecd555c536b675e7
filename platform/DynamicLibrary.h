// Loading a shared library by name and binding its exports (dlopen/dlsym).
#pragma once

#include <string>

class TDynamicLibrary {
public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary();
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // Loads the library; a name that is not absolute is taken relative to the executable's
    // folder. Frees a library loaded before. False on failure (LastError tells why). A freed
    // library stays mapped, so objects it created (with their virtual functions) stay valid.
    bool Load(const std::string& name);
    void Free();
    bool IsLoaded() const { return handle != nullptr; }
    void* Handle() const { return handle; }
    // Address of an exported symbol, or null.
    void* Symbol(const char* name) const;
    const std::string& LastError() const { return error; }

private:
    void* handle = nullptr;
    std::string error;
};
