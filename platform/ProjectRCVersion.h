// The version record of a module: the program itself or one of its libraries.
//
// Each deliverable carries one record, generated at build time into the ELF section
// kVersionSection: the magic kVersionMagic, a 32-bit translation value (language in the low
// half, code page in the high half, little-endian), then pairs of NUL-terminated texts (key,
// value) up to an empty key. String keys are "\StringFileInfo\<translation>\<name>", the
// translation written with "%08lx" once its halves are swapped (language first). The record is
// read from the module's file, like a version resource, so one module may read another's.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

inline constexpr char kVersionSection[] = ".vtversion";
inline constexpr char kVersionMagic[] = "VTVERSION1"; // 10 bytes, no terminator in the record

class TProjectRCVersion {
public:
    // module: an address inside the module whose record is read (the module's handle on the
    // platform the program was written for is its load address); null reads the program's own.
    explicit TProjectRCVersion(const void* module = nullptr);
    // Reads the record of the module file fileName.
    explicit TProjectRCVersion(const std::string& fileName);
    TProjectRCVersion(const TProjectRCVersion&) = delete;
    TProjectRCVersion& operator=(const TProjectRCVersion&) = delete;

    // Each stores a pointer to the entry's text (inside the record, valid while this object
    // lives) in *text and returns nonzero; 0, with *text untouched, without a record or without
    // the entry.
    int GetFileVersion(const char** text) const { return Query("FileVersion", text); }
    int GetLegalCopyright(const char** text) const { return Query("LegalCopyright", text); }
    int GetWebSite(const char** text) const { return Query("WebSite", text); }
    int GetEMail(const char** text) const { return Query("E-Mail", text); }
    int GetComments(const char** text) const { return Query("Comments", text); }
    int GetProductName(const char** text) const { return Query("ProductName", text); }

    // Any string entry of the record's translation, by name.
    int Query(const char* name, const char** text) const;
    // The translation value, language first ("%08lx" gives e.g. 080904e4); 0 without a record.
    uint32_t Translation() const { return translation; }
    bool HasRecord() const { return !versionData.empty(); }
    const std::string& ModuleFileName() const { return moduleFileName; }
    // The module's file name: false when it is empty, else *name points to it (valid while
    // this object lives).
    bool GetModuleName(const char** name) const {
        if (!name || moduleFileName.empty()) return false;
        *name = moduleFileName.c_str();
        return true;
    }

    // The file of the module that holds address (null: the running program); empty when unknown.
    static std::string ModuleFileOf(const void* address);
    // The record bytes of a 64-bit little-endian ELF file, or empty when the file holds none or
    // is malformed. Reads only the headers and the record's section.
    static std::vector<char> RecordOfFile(std::istream& file);

private:
    void Read();

    uint32_t translation = 0;
    std::vector<char> versionData; // the record, from its first entry key on
    std::string moduleFileName;
};
