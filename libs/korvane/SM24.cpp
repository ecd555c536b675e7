#include "libs/korvane/SM24.h"

#include <cstdint>
#include <cstring>

#include "host/abi/Port.h"
#include "model/SorFile.h"

namespace {

constexpr uint8_t kReadEeprom = 0x28;
// The characters of a kind-2 text in its 512-byte header area, and of a kind-1 text in its
// 64-byte first page and in all.
constexpr int kFirstTextLinear = 508;
constexpr int kFirstTextPaged = 60;
constexpr int kTextPaged = 2044;
// Pages of kind 1 are addressed with 11 bits.
constexpr int kPagedSize = 0x800;

} // namespace

bool TSM24::ReadBlock(int address, unsigned char* to, int size) {
    const uint16_t word = Kind == 2 ? uint16_t(address) : uint16_t(0xA000 + ((address & 0x700) * 2) + (address & 0xFF));
    const uint8_t command[3] = {kReadEeprom, uint8_t(word >> 8), uint8_t(word)};
    Link->Write(command, 3);
    return Link->Read(to, size) != 0;
}

int TSM24::ReadText(char* dst) {
    if (!dst) return -1;
    dst[0] = '\0';
    if (!Link) return -1;
    const bool linear = Kind == 2;
    const int block = linear ? 256 : 64;
    const int headerSize = linear ? 512 : 64;
    unsigned char header[512] = {};
    for (int at = 0; at < headerSize; at += block)
        if (!ReadBlock(at, header + at, block)) return -1;

    // The header: "00" among its first three bytes, read as a text.
    const char mark[4] = {char(header[0]), char(header[1]), char(header[2]), '\0'};
    if (!std::strstr(mark, "00")) return -1;
    const uint16_t stored = uint16_t(header[2] << 8 | header[3]);

    const int first = linear ? kFirstTextLinear : kFirstTextPaged;
    int n = 0;
    while (n < first && header[4 + n] != 0) {
        dst[n] = char(header[4 + n]);
        ++n;
    }
    // Kind 1: a text that fills its first page goes on in the pages after it.
    if (!linear && n == first) {
        unsigned char page[64];
        bool end = false;
        for (int at = 64; at < kPagedSize && n < kTextPaged && !end; at += 64) {
            if (!ReadBlock(at, page, 64)) break;
            for (int k = 0; k < 64 && n < kTextPaged; ++k) {
                if (page[k] == 0) {
                    end = true;
                    break;
                }
                dst[n++] = char(page[k]);
            }
        }
    }
    dst[n] = '\0';
    uint16_t crc = 0;
    TCRC().Update(crc, dst, uint64_t(n));
    return crc == stored ? 1 : 0;
}
