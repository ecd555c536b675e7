// The names a shared object exports: the defined global and weak symbols of its dynamic symbol
// table, read from the ELF file itself.
#pragma once

#include <cstring>
#include <elf.h>
#include <set>
#include <string>
#include <vector>

#include "support/TestData.h"

// Collects the names of the defined global and weak symbols in every SHT_DYNSYM section of a
// 64-bit ELF file read whole into memory, finding each section's string table through its sh_link.
// Every offset is checked with fits before bytes are copied, and a short or non-ELF64 file gives
// an empty set.
inline std::set<std::string> ExportedSymbols(const std::string& path) {
    std::set<std::string> names;
    std::vector<unsigned char> file = ReadFileBytes(path);
    // The offset is checked first so that file.size() - offset cannot wrap and offset + size never
    // overflows.
    auto fits = [&](uint64_t offset, uint64_t size) { return offset <= file.size() && size <= file.size() - offset; };
    Elf64_Ehdr eh;
    if (!fits(0, sizeof eh)) return names;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
    auto section = [&](unsigned i, Elf64_Shdr& sh) {
        uint64_t at = eh.e_shoff + uint64_t(i) * eh.e_shentsize;
        // The check on i >= e_shnum also bounds the sh_link index taken from a symbol table.
        if (eh.e_shentsize < sizeof sh || i >= eh.e_shnum || !fits(at, sizeof sh)) return false;
        std::memcpy(&sh, file.data() + at, sizeof sh);
        return true;
    };
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr symtab, strtab;
        if (!section(i, symtab) || symtab.sh_type != SHT_DYNSYM || !section(symtab.sh_link, strtab)) continue;
        if (!fits(symtab.sh_offset, symtab.sh_size) || !fits(strtab.sh_offset, strtab.sh_size)) continue;
        // A trailing partial entry is skipped.
        for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= symtab.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + symtab.sh_offset + at, sizeof sym);
            int bind = ELF64_ST_BIND(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            if (sym.st_name >= strtab.sh_size) continue;
            const char* name = reinterpret_cast<const char*>(file.data() + strtab.sh_offset + sym.st_name);
            // strnlen stops at the end of the string table when a name lacks its terminating zero.
            names.insert(std::string(name, strnlen(name, strtab.sh_size - sym.st_name)));
        }
    }
    return names;
}
