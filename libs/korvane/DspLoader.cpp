// Loading and starting the signal processor's program: the binary loader (3-byte words written
// one by one from a packed file) and the text loader (hex words in '@' sections, staged and sent
// in one write, or block-written and read back section by section).
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/abi/Port.h"
#include "libs/korvane/DeviceDSP.h"
#include "libs/korvane/DspProgramKey.h"
#include "model/RegularFile.h"

namespace {

// Words a program may place: the 16-bit address space.
constexpr long kAddressSpace = 0x10000;

// A line that begins with a hexadecimal number (as "%lx" reads it: blanks, a sign and "0x"
// allowed): true and its value.
bool ParseHex(const std::string& line, unsigned long long* value) {
    const char* text = line.c_str();
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 16);
    if (end == text) return false;
    *value = v;
    return true;
}

// One '@' section of a text program: its space, its address and its words as staged for a
// block write.
struct TTextSection {
    char space[2] = {};
    long address = 0;
    int words = 0;
    std::vector<uint8_t> staged;
};

} // namespace

bool TDeviceDSP::LoadDspProgram(const char* type, const char* file, uint16_t start) {
    if (Error) return false;
    if (!type || !*type) return true;
    if (!Link || !Ident.Hello(Link, &Info.Ready)) {
        Error = deNotStarted;
        return false;
    }
    const int loaded = std::strstr(type, "EXE") ? LoadTextProgram(file) : LoadBinaryProgram(type, file, start);
    if (loaded != dlLoaded) {
        Error = deProgramFile;
        return false;
    }
    if (!ReadRunningVersion(&Info.DspVersion)) {
        Error = deNoStartVersion;
        return false;
    }
    Run(start);
    Link->Delay(5);
    const bool started = ReadRunningVersion(&Info.DspVersion);
    if (!started) Error = deNotStarted;
    return started;
}

int TDeviceDSP::LoadBinaryProgram(const char* type, const char* path, uint16_t start) {
    if (!path || !IsRegularFile(path)) return dlNoFile;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return dlNoFile;
    const std::streamoff size = in.tellg();
    if (size < 0) return dlNoFile;
    const long n = long(size / 3);
    // A program must fit the address space from its start on.
    if (n > kAddressSpace - start) return dlShortFile;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return dlShortFile;

    SetAddress("PM", start, nullptr);
    const bool scrambled = type && std::strstr(type, "BIT");
    const size_t total = bytes.size();
    for (long w = 0; w < n; ++w) {
        const size_t k = size_t(w) * 3;
        uint8_t b[3];
        if (scrambled) { // read from the file's end
            b[0] = bytes[total - k - 3] ^ kDspProgramKey;
            b[1] = bytes[total - k - 1] ^ kDspProgramKey;
            b[2] = bytes[total - k - 2] ^ kDspProgramKey;
        } else {
            b[0] = bytes[k + 2];
            b[1] = bytes[k];
            b[2] = bytes[k + 1];
        }
        Link->WriteByte(0x33);
        for (uint8_t c : b) Link->WriteByte(c);
    }
    Info.DspEnd = uint16_t(start + n);
    return dlLoaded;
}

int TDeviceDSP::LoadTextProgram(const char* path) {
    if (!path || !IsRegularFile(path)) return dlNoFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) return dlNoFile;

    std::vector<uint8_t> inline0; // protocol 0: addresses and words staged inline
    std::vector<TTextSection> sections;
    TTextSection* section = nullptr;
    long words = 0; // in all sections
    uint8_t staged[4];
    std::string line;
    // Reads the next line without its CR; false at the end of the file.
    auto next = [&]() {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    // A malformed program is not sent: the first fault ends the reading.
    while (next()) {
        unsigned long long value = 0;
        if (!line.empty() && line[0] == '@') {
            sections.emplace_back();
            section = &sections.back();
            section->space[0] = line.size() > 1 ? line[1] : '\0';
            if (!next()) break;
            if (!ParseHex(line, &value) || value > 0xFFFF) return dlBadAddress;
            section->address = long(value);
            if (Protocol == 0) {
                const int k = SetAddress(section->space, uint16_t(value), staged);
                inline0.insert(inline0.end(), staged, staged + k);
                inline0.push_back(0x00);
            }
            Info.DspEnd = uint16_t(value);
            continue;
        }
        if (!ParseHex(line, &value)) continue;
        if (!section) return dlBadAddress; // a word without an address to go to
        // Words past the end of the address space would wrap onto the program's start; more
        // words than both memories hold cannot be a program either.
        if (section->address + section->words >= kAddressSpace || section->words >= 0xFFFF ||
            ++words > 2 * kAddressSpace)
            return dlNotVerified;
        const int k = WriteValue(section->space, uint32_t(value), staged);
        if (Protocol == 0)
            inline0.insert(inline0.end(), staged, staged + k);
        else
            section->staged.insert(section->staged.end(), staged, staged + k);
        ++section->words;
        Info.DspEnd = uint16_t(Info.DspEnd + 1);
    }
    in.close();

    if (Protocol == 0) {
        if (!inline0.empty()) Link->Write(inline0.data(), int(inline0.size()));
        return dlLoaded;
    }
    int result = dlLoaded;
    for (TTextSection& s : sections) {
        if (s.words == 0) continue;
        result = WriteAndVerify(s.space, uint16_t(s.address), s.words, s.staged);
        if (result != dlLoaded) break;
    }
    return result;
}

int TDeviceDSP::WriteAndVerify(const char* space, uint16_t address, int words, std::vector<uint8_t>& staged) {
    uint8_t version = 0;
    ReadRunningVersion(&version);
    TransferBlock(staged.data(), space, address, 1, words);
    ReadRunningVersion(&version);
    std::vector<uint8_t> back(staged.size());
    TransferBlock(back.data(), space, address, 0, words);
    if (back == staged) return dlLoaded;
    TransferBlock(back.data(), space, address, 0, words);
    return back == staged ? dlLoaded : dlNotVerified;
}
