// Loading a shared library by name and binding its exports (dlopen/dlsym).
#pragma once

#include <string>

// A library that exports this function (void, no arguments) is called through it when the last
// handle of the process on it is freed: the stand-in for the process-detach notification a
// library gets on the platform the program was written for. Freed libraries stay mapped (see
// Load), so without it a library would never learn that it is no longer used while its caller,
// and the objects it shares with it, still exist.
inline constexpr char kLibraryDetachExport[] = "_DllDetach";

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
    // Unbinds the library; when no other handle of the process holds it, its detach export
    // (kLibraryDetachExport) is called first.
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
