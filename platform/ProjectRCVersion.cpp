/*
 * Reads a module's version record from the module's file on disk. ModuleFileOf finds that file
 * from an address through dladdr or /proc/self/exe, RecordOfFile walks the ELF section headers to
 * the record section, and Read checks the magic, takes the translation value and keeps the
 * key/value texts for Query. Both constructors call Read once. Every failure leaves an empty
 * record and translation 0, so every query then returns 0.
 */
#include "platform/ProjectRCVersion.h"

#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

namespace {

constexpr size_t kMagicSize = sizeof kVersionMagic - 1;
// A record is a few hundred bytes; anything far larger is not one of ours.
constexpr uint64_t kMaxRecordSize = 64 * 1024;
// Cap on the size of the section-name table, so a corrupt header cannot make RecordOfFile allocate
// without bound.
constexpr uint64_t kMaxSectionNames = 1024 * 1024;

// Reads exactly size bytes at offset. The clear() comes first because an earlier failed or short
// read leaves the fail bit set, and seekg would then do nothing. Offsets beyond the streamoff
// range are refused.
bool ReadAt(std::istream& file, uint64_t offset, void* dst, uint64_t size) {
    if (offset > uint64_t(std::numeric_limits<std::streamoff>::max())) return false;
    file.clear();
    file.seekg(std::streamoff(offset));
    if (!file) return false;
    file.read(static_cast<char*>(dst), std::streamsize(size));
    return file && uint64_t(file.gcount()) == size;
}

} // namespace

TProjectRCVersion::TProjectRCVersion(const void* module) : moduleFileName(ModuleFileOf(module)) { Read(); }

TProjectRCVersion::TProjectRCVersion(const std::string& fileName) : moduleFileName(fileName) { Read(); }

std::string TProjectRCVersion::ModuleFileOf(const void* address) {
    if (!address) {
        char path[4096];
        // The buffer keeps one byte spare. readlink adds no terminator, so the string is built
        // from the length n.
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return {};
        return std::string(path, size_t(n));
    }
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return {};
    // The main program's own addresses may report an empty or bare name.
    if (std::strchr(info.dli_fname, '/') == nullptr) return ModuleFileOf(nullptr);
    return info.dli_fname;
}

std::vector<char> TProjectRCVersion::RecordOfFile(std::istream& file) {
    Elf64_Ehdr eh{};
    if (!ReadAt(file, 0, &eh, sizeof eh)) return {};
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_ident[EI_DATA] != ELFDATA2LSB)
        return {};
    // Section headers must have the 64-bit size, and the name-table index must lie among them;
    // otherwise sections[eh.e_shstrndx] below would read past the vector.
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum) return {};
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!ReadAt(file, eh.e_shoff, sections.data(), uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr))) return {};
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    if (names.sh_type != SHT_STRTAB || names.sh_size == 0 || names.sh_size > kMaxSectionNames) return {};
    // One extra NUL after the table, so strcmp on a name at the very end of the table stops inside
    // the vector.
    std::vector<char> nameText(names.sh_size + 1, '\0');
    if (!ReadAt(file, names.sh_offset, nameText.data(), names.sh_size)) return {};
    for (const Elf64_Shdr& s : sections) {
        // A name offset outside the table is skipped rather than read.
        if (s.sh_name >= names.sh_size) continue;
        if (std::strcmp(nameText.data() + s.sh_name, kVersionSection) != 0) continue;
        // The first section with the name decides: a wrong type or an oversized section ends the
        // search with no record.
        if (s.sh_type != SHT_PROGBITS || s.sh_size > kMaxRecordSize) return {};
        std::vector<char> record(s.sh_size);
        if (!ReadAt(file, s.sh_offset, record.data(), s.sh_size)) return {};
        return record;
    }
    return {};
}

void TProjectRCVersion::Read() {
    versionData.clear();
    translation = 0;
    if (moduleFileName.empty()) return;
    std::ifstream file(moduleFileName, std::ios::binary);
    if (!file) return;
    std::vector<char> record = RecordOfFile(file);
    // The magic and the translation entry must be there, and the entries must end inside the
    // record: a record without its translation is no record.
    if (record.size() < kMagicSize + 4 + 1 || std::memcmp(record.data(), kVersionMagic, kMagicSize) != 0) return;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(record.data()) + kMagicSize;
    // Assembled byte by byte as little-endian, whatever the host's byte order.
    const uint32_t stored = uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
    if (stored == 0) return;
    // Language in the high half, code page in the low one, so it prints language first.
    translation = (stored << 16) | (stored >> 16);
    versionData.assign(record.begin() + long(kMagicSize + 4), record.end());
    versionData.push_back('\0'); // every text ends inside the data, however the record ended
    versionData.push_back('\0');
}

int TProjectRCVersion::Query(const char* name, const char** text) const {
    if (versionData.empty() || !name || !text) return 0;
    char key[128];
    // Builds the key the way the record writes its keys: translation 0x080904e4 and name
    // FileVersion give \StringFileInfo\080904e4\FileVersion. snprintf cuts a longer key to 127
    // characters.
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%08lx\\%s", (unsigned long)translation, name);
    const char* p = versionData.data();
    const char* end = p + versionData.size();
    // Walks the key/value pairs up to an empty key, and stops when a key has no value before the
    // end. The two NULs appended in Read make every strlen stop inside the data.
    while (p < end && *p) {
        const char* k = p;
        p += std::strlen(p) + 1;
        if (p >= end) break;
        const char* value = p;
        p += std::strlen(p) + 1;
        if (std::strcmp(k, key) == 0) {
            *text = value;
            return 1;
        }
    }
    return 0;
}
