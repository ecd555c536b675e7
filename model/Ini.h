// The reader and writer of every settings file: the whole file in memory as an ordered list of
// sections, each an ordered list of lines, so that a file read and saved again keeps its
// sections, keys and comment lines in their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/TArray.h"

// One line of a section: the text before its first '=' and the text after it.
class TIniKey {
public:
    // From a line: Name = the text before the first '=', Value = the text after it; a line
    // without '=' is a bare line (null Value).
    explicit TIniKey(const char* line);
    // From a name and a value; a null value makes a bare line. Both are copied.
    TIniKey(const char* name, const char* value);
    ~TIniKey();
    TIniKey(const TIniKey&) = delete;
    TIniKey& operator=(const TIniKey&) = delete;

    // Value when it is neither null nor empty, else def.
    const char* ReadString(const char* def) const;
    // Value := a copy of the text (null makes the line bare).
    void WriteString(const char* text);
    // The number the value begins with ("%d"); def when it is null, empty or no number.
    int ReadInteger(int def) const;
    void WriteInteger(int value);
    // The number the value begins with ("%lg"); def when it is null, empty or no number.
    double ReadFloat(double def) const;
    // Stored as "%lg": six significant digits (0.25 stays 0.25, 1234567.0 is 1.23457e+06).
    void WriteFloat(double value);

    // A line whose first character is ';' or '#'.
    bool IsComment() const { return Name[0] == ';' || Name[0] == '#'; }

    char* Name;  // never null
    char* Value; // null for a bare line, "" for a line that ends in '='

private:
    friend class TIniSection;
    friend class TIniReader;
    struct FromSpan {};
    TIniKey(FromSpan, const char* line, size_t length);
};

using TArrayIniKeys = TArray<TIniKey>;

class TIniSection {
public:
    explicit TIniSection(const char* name);
    // The same lines in the same order, added one by one through AddKey.
    TIniSection(const TIniSection& other);
    TIniSection& operator=(const TIniSection&) = delete;
    ~TIniSection();

    // A comment line is appended; any other line replaces the value of the key of its name
    // (the key keeps its place) or is appended. Returns the key that now holds the line.
    TIniKey* AddLine(const char* line);
    // A name beginning with ';' or '#' is appended as a new line; otherwise the key of that
    // name gets the value, or a new key is appended.
    TIniKey* AddKey(const char* name, const char* value);
    // The first key (comment lines included) of that name and its index; null when there is
    // none. Creates nothing.
    TIniKey* FindKey(const char* name, int* index = nullptr) const;
    // FindKey, or a new key built from the name as from a line and appended.
    TIniKey* GetKey(const char* name);

    const char* ReadString(const char* name, const char* def);
    void WriteString(const char* name, const char* text);
    // With create 0 a missing key gives def and is not added.
    int ReadInteger(const char* name, int def, int create = 1);
    void WriteInteger(const char* name, int value);
    double ReadFloat(const char* name, double def);
    void WriteFloat(const char* name, double value);

    char* Name; // never null; "" is the unnamed section before the first header
    TArrayIniKeys Keys;
};

using TArrayIniSections = TArray<TIniSection>;

// Results of TIni::Save.
enum TIniSaveResult : int {
    iniSaveOk = 0,
    iniSaveFailed = 1, // the file could not be created, written or put in place (a full disk, a
                       // read-only file system, ...: LastIniSaveError gives the cause)
    iniSaveDenied = 4, // write permission refused (access denied, operation not permitted)
};

// The errno value of the last TIni::Save or LoadForUpdate on this thread that failed (0 before
// any): the cause a report of the failure gives.
int LastIniSaveError();

class TIni {
public:
    // Files larger than this are not read (a settings file is a few kilobytes).
    static constexpr size_t kMaxFileSize = 8u << 20;

    // The path is copied; null gives an object without a file (filled by LoadFromText).
    explicit TIni(const char* fileName);
    ~TIni();
    TIni(const TIni&) = delete;
    TIni& operator=(const TIni&) = delete;

    // The section of that name and its index; null when absent. Creates nothing.
    TIniSection* FindSection(const char* name, int* index = nullptr) const;
    // The section of that name, appended empty when absent (the two behave alike).
    TIniSection* AddSection(const char* name);
    TIniSection* GetSection(const char* name);

    TIniKey* AddKey(const char* section, const char* name, const char* value);
    const char* ReadString(const char* section, const char* name, const char* def);
    void WriteString(const char* section, const char* name, const char* text);
    int ReadInteger(const char* section, const char* name, int def);
    void WriteInteger(const char* section, const char* name, int value);
    double ReadFloat(const char* section, const char* name, double def);
    void WriteFloat(const char* section, const char* name, double value);

    // Reads the file at path (FileName when null): 0, or 1 when it cannot be read (missing,
    // not a regular file, unreadable, larger than kMaxFileSize); the sections then stay as
    // they are. Lines of any length are read; the CRs at the end of a line are dropped, and a
    // zero byte ends a line.
    int Load(const char* path = nullptr);
    // Replaces every section by the lines of an in-memory file (same rules as Load).
    void LoadFromBuffer(const char* data, size_t size);
    // Adds the lines of a text to this object without clearing it: the current section starts
    // as the unnamed one (added when missing); lines end with LF, an optional CR before it is
    // not part of the line; the text ends at its terminating zero.
    void LoadFromText(const char* text);
    static void LoadFromText(TIni* ini, const char* text) {
        if (ini) ini->LoadFromText(text);
    }
    // Why the last Load failed: 0 after a success, else the errno value (ENOENT: no file).
    int LoadError() const { return loadError; }

    // For a read-modify-write: loads the file and gives 0 when it was read or does not exist
    // yet (the object is then empty and the next Save creates it), or the TIniSaveResult that
    // the caller reports instead of writing over a file that exists but could not be read.
    int LoadForUpdate(const char* path = nullptr);

    // Writes the file at path (FileName when null) whole or not at all (WriteWholeFile: a
    // temporary file in the same folder renamed over the target only when every byte reached
    // it; a read-only file is written like one whose read-only attribute was cleared); a
    // failure leaves the old file as it was. Returns a TIniSaveResult.
    int Save(const char* path = nullptr);
    // The text that Save writes.
    std::string SaveToString() const;

    char* FileName;
    TArrayIniSections Sections;
    uint8_t SaveEmptySections = 0; // 0: sections without lines are not written

private:
    int loadError = 0;
};

// Test seam of TIni::Save (SetFileWriteFault: it applies to every whole-file write): when set,
// called before each step ("create", "write", "rename") with the target path; a nonzero result
// makes that step fail with that errno value.
using TIniSaveFault = int (*)(const char* step, const char* path);
void SetIniSaveFault(TIniSaveFault fault);

// Number readers with the C library's "%d" and "%lg" rules in the "C" locale (leading white
// space skipped, the number must come first, text after it ignored). Integers beyond the
// range of int saturate. Return false, leaving *value alone, when no number is there.
bool IniScanInt(const char* text, int* value, const char** end = nullptr);
bool IniScanFloat(const char* text, double* value, const char** end = nullptr);
// Reads "%d, %d, ..." into values[0..count-1]: each number after the first must follow a ','
// right after the previous number; stops at the first mismatch. Returns how many were read;
// the others keep their values.
int IniScanIntList(const char* text, int* values, int count);
// "%d" and "%lg" (general form, six significant digits) in the "C" locale.
std::string IniFormatInt(int value);
std::string IniFormatFloat(double value);
// "%.*lf" in the "C" locale: a fixed number of decimals.
std::string IniFormatFixed(double value, int decimals);
