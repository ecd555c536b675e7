#include "model/SorFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/types.h>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SORFILE_CRC_CLMUL 1
#endif

namespace {

// T[0][x]: the CRC register after folding the top byte x through eight shift steps;
// T[k][x]: the same byte followed by k zero bytes. Eight bytes are folded per step with them.
struct CrcTables {
    uint16_t t[8][256];
    constexpr CrcTables() : t() {
        for (int i = 0; i < 256; ++i) {
            uint16_t c = uint16_t(i << 8);
            for (int b = 0; b < 8; ++b) c = (c & 0x8000) ? uint16_t((c << 1) ^ 0x1021) : uint16_t(c << 1);
            t[0][i] = c;
        }
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i) t[k][i] = uint16_t((t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8]);
    }
};
constexpr CrcTables kCrc;

uint16_t TableUpdate(uint16_t c, const uint8_t* p, uint64_t count) {
    while (count >= 8) {
        c = uint16_t(kCrc.t[7][(c >> 8) ^ p[0]] ^ kCrc.t[6][(c & 0xFF) ^ p[1]] ^ kCrc.t[5][p[2]] ^ kCrc.t[4][p[3]] ^
                     kCrc.t[3][p[4]] ^ kCrc.t[2][p[5]] ^ kCrc.t[1][p[6]] ^ kCrc.t[0][p[7]]);
        p += 8;
        count -= 8;
    }
    while (count--) c = uint16_t((c << 8) ^ kCrc.t[0][(c >> 8) ^ *p++]);
    return c;
}

#ifdef SORFILE_CRC_CLMUL

// Long runs are folded 16 bytes at a time with carry-less multiplication. Read most significant
// bit first, the bytes are a polynomial M over GF(2), and the CRC register after them is
// (crc x^(8n) + M x^16) mod P with P = x^16 + x^12 + x^5 + 1; the register's start value is the
// same as the first two bytes XORed with it. A 128-bit piece A = Ahi x^64 + Alo that stands d
// bits before the piece it is added to counts as Ahi (x^(d+64) mod P) + Alo (x^d mod P), a
// product of fewer than 80 bits: folding keeps 128 bits that leave the same remainder, and the
// bytes of what is left give the register through the tables.

// x^d mod P.
constexpr uint64_t XPowMod(int d) {
    uint32_t r = 1;
    for (int i = 0; i < d; ++i) {
        r <<= 1;
        if (r & 0x10000) r ^= 0x11021;
    }
    return r;
}

__attribute__((target("pclmul,ssse3"))) inline __m128i LoadPiece(const uint8_t* p) {
    // The first byte into the highest bits.
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// a moved forward by the distance of k's constants and added to b.
__attribute__((target("pclmul,ssse3"))) inline __m128i Fold(__m128i a, __m128i k, __m128i b) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00)), b);
}

// The register after n bytes (n a multiple of 16, at least 64).
__attribute__((target("pclmul,ssse3"))) uint16_t ClmulUpdate(uint16_t crc, const uint8_t* p, uint64_t n) {
    constexpr uint64_t k576 = XPowMod(512 + 64), k512 = XPowMod(512);
    constexpr uint64_t k192 = XPowMod(128 + 64), k128 = XPowMod(128);
    const __m128i by512 = _mm_set_epi64x(int64_t(k576), int64_t(k512));
    const __m128i by128 = _mm_set_epi64x(int64_t(k192), int64_t(k128));
    // Four pieces side by side, each folded over the four that follow it.
    __m128i x0 = _mm_xor_si128(LoadPiece(p), _mm_set_epi64x(int64_t(uint64_t(crc) << 48), 0));
    __m128i x1 = LoadPiece(p + 16), x2 = LoadPiece(p + 32), x3 = LoadPiece(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x0 = Fold(x0, by512, LoadPiece(p));
        x1 = Fold(x1, by512, LoadPiece(p + 16));
        x2 = Fold(x2, by512, LoadPiece(p + 32));
        x3 = Fold(x3, by512, LoadPiece(p + 48));
    }
    x3 = Fold(Fold(Fold(x0, by128, x1), by128, x2), by128, x3);
    for (; n >= 16; p += 16, n -= 16) x3 = Fold(x3, by128, LoadPiece(p));
    alignas(16) uint8_t rest[16];
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(x3, reverse));
    return TableUpdate(0, rest, sizeof rest);
}

bool HasClmul() {
    static const bool has = [] {
        __builtin_cpu_init(); // a trace may be written before the program's constructors ran
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    }();
    return has;
}

#endif

} // namespace

uint16_t TCRC::Update(uint16_t& crc, const void* bytes, uint64_t count) const {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint16_t c = crc;
#ifdef SORFILE_CRC_CLMUL
    if (count >= 256 && HasClmul()) {
        const uint64_t bulk = count & ~uint64_t(15);
        c = ClmulUpdate(c, p, bulk);
        p += bulk;
        count -= bulk;
    }
#endif
    c = TableUpdate(c, p, count);
    crc = c;
    return c;
}

TSorFile::TSorFile(const char* filePath, const char* modeText) {
    char m = modeText ? modeText[0] : 0;
    if (m == 'v' || m == 'V') {
        mode = mdCount;
    } else if (m == 'm' || m == 'M') {
        mode = mdMemory;
    } else {
        mode = mdDisk;
        if (filePath) {
            size_t n = std::strlen(filePath);
            path = new char[n + 1];
            std::memcpy(path, filePath, n + 1);
            file = std::fopen(filePath, modeText ? modeText : "rb");
        }
        if (!file) {
            status = sfOpenFailed;
        } else if (fseeko(file, 0, SEEK_END) == 0) {
            off_t end = ftello(file);
            fileSize = end > 0 ? uint64_t(end) : 0;
            fseeko(file, 0, SEEK_SET);
        }
    }
}

TSorFile::TSorFile(FILE* stream) : file(stream) {
    if (!file) status = sfOpenFailed;
}

TSorFile::~TSorFile() {
    if (file) std::fclose(file);
    delete[] buffer;
    delete[] path;
}

bool TSorFile::Close() {
    if (file) {
        errno = 0;
        bool ok = std::fflush(file) == 0 && !std::ferror(file);
        int error = errno;
        if (std::fclose(file) != 0 && ok) {
            ok = false;
            error = errno;
        }
        file = nullptr;
        if (!ok) FailWrite(error);
    } else if (mode == mdDisk && !writeFailed) {
        writeFailed = true; // the file never opened
        writeError = EBADF;
    }
    return !writeFailed;
}

void TSorFile::FailWrite(int error) {
    status = sfWriteError;
    if (!writeFailed) writeError = error ? error : EIO;
    writeFailed = true;
}

uint64_t TSorFile::DataSize() const { return mode == mdDisk ? fileSize : mode == mdMemory ? size : 0; }

uint64_t TSorFile::Remaining() {
    uint64_t end = DataSize();
    if (readLimit != 0 && readLimit < end) end = readLimit;
    uint64_t pos = mode == mdDisk ? (file ? uint64_t(std::max<off_t>(ftello(file), 0)) : end) : position;
    return pos < end ? end - pos : 0;
}

uint16_t TSorFile::WriteRaw(const void* bytes, uint64_t n) {
    switch (mode) {
    case mdDisk:
        if (!file) {
            FailWrite(EBADF);
            return crc; // nothing reaches a file that never opened
        }
        errno = 0;
        if ((n && std::fwrite(bytes, 1, n, file) != n) || std::ferror(file)) {
            FailWrite(errno);
            std::clearerr(file);
        }
        break;
    case mdMemory: {
        // The buffer grows without clearing: the bytes are written over at once.
        const uint64_t end = position + n;
        if (end > capacity) Reallocate(std::max<uint64_t>(end, capacity + capacity / 2 + 64));
        if (position > size) std::memset(buffer + size, 0, position - size); // a hole before the bytes
        if (n) std::memcpy(buffer + position, bytes, n);
        position = end;
        size = std::max(size, end);
        break;
    }
    default: position += n; break;
    }
    return crcObject.Update(crc, bytes, n);
}

uint16_t TSorFile::WriteShort(const int16_t* v) { return WriteRaw(v, 2); }
uint16_t TSorFile::WriteWord(const uint16_t* v) { return WriteRaw(v, 2); }
uint16_t TSorFile::WriteLong(const int32_t* v) { return WriteRaw(v, 4); }
uint16_t TSorFile::WriteLong(const uint32_t* v) { return WriteRaw(v, 4); }
uint16_t TSorFile::WriteString(const TString& s) { return WriteTerminated(s.c_str(), uint64_t(s.Length()), 1); }

uint16_t TSorFile::WriteWideString(const TwString& s) {
    // UTF-16LE units; the host is little-endian like the format.
    return WriteTerminated(s.c_str(), uint64_t(s.Length()), 2);
}

// At most kMaxStringUnits - 1 units before the terminator, so that a reader, which takes at most
// kMaxStringUnits units, always takes the terminator as well and every field after the text
// stays where it was written.
uint16_t TSorFile::WriteTerminated(const void* units, uint64_t count, uint32_t unitBytes) {
    const uint64_t kept = std::min<uint64_t>(count, kMaxStringUnits - 1);
    const char16_t zero = 0; // a zero unit of either width
    WriteRaw(units, kept * unitBytes);
    return WriteRaw(&zero, unitBytes);
}

void TSorFile::WriteFixedString(const TString& s, uint32_t n) {
    if (n == 0) return;
    uint32_t len = uint32_t(s.Length());
    if (len >= n) {
        WriteRaw(s.c_str(), n);
    } else {
        char* tmp = new char[n]();
        std::memcpy(tmp, s.c_str(), len);
        WriteRaw(tmp, n);
        delete[] tmp;
    }
}

void TSorFile::WriteFixedChars(const void* bytes, uint64_t n) {
    if (n == 0) return;
    WriteRaw(bytes, n);
}

bool TSorFile::DiskReadable() {
    if (!file) {
        status = sfReadError;
        return false;
    }
    if (std::feof(file)) {
        status = sfEndOfData;
        return false;
    }
    return true;
}

size_t TSorFile::DiskRead(void* dest, uint64_t n) {
    size_t got = std::fread(dest, 1, n, file);
    if (std::ferror(file)) {
        status = sfReadError;
        std::clearerr(file);
    }
    return got;
}

uint64_t TSorFile::MemoryTake(uint64_t n) {
    uint64_t left = position < size ? size - position : 0;
    if (left < n) {
        n = left;
        status = sfEndOfData;
    }
    return n;
}

void TSorFile::ReadNumber(void* dest, uint32_t n) {
    switch (mode) {
    case mdDisk: {
        if (!DiskReadable()) return;
        // A short read stores the bytes that came; the end-of-file indicator it sets makes the
        // next read report the end of the data.
        uint8_t tmp[4];
        std::memcpy(tmp, dest, n);
        size_t got = DiskRead(tmp, n);
        std::memcpy(dest, tmp, got);
        crcObject.Update(crc, dest, n);
        break;
    }
    case mdMemory:
        if (position > size || n > size - position) {
            status = sfEndOfData;
            return;
        }
        std::memcpy(dest, buffer + position, n);
        position += n;
        break;
    default: break;
    }
}

void TSorFile::ReadShort(int16_t* v) { ReadNumber(v, 2); }
void TSorFile::ReadWord(uint16_t* v) { ReadNumber(v, 2); }
void TSorFile::ReadLong(int32_t* v) { ReadNumber(v, 4); }
void TSorFile::ReadLong(uint32_t* v) { ReadNumber(v, 4); }

bool TSorFile::ReadUnit(void* dest, uint32_t n) {
    if (mode == mdDisk) {
        if (!file) {
            status = sfReadError;
            return false;
        }
        if (std::fread(dest, 1, n, file) != n) {
            if (std::ferror(file)) {
                status = sfReadError;
                std::clearerr(file);
            } else {
                status = sfEndOfData;
            }
            return false;
        }
        return true;
    }
    if (mode == mdMemory) {
        if (position > size || n > size - position) {
            status = sfEndOfData;
            return false;
        }
        std::memcpy(dest, buffer + position, n);
        position += n;
        return true;
    }
    return false;
}

void TSorFile::ReadString(TString& s) {
    if (mode == mdCount) return;
    constexpr int kMax = kMaxStringUnits;
    char text[kMax + 1];
    int len = 0;
    int taken = 0;
    while (taken < kMax) {
        char c;
        if (!ReadUnit(&c, 1)) break;
        ++taken;
        if (c == 0) break;
        text[len++] = c;
    }
    text[len] = 0;
    s.Assign(text);
    crcObject.Update(crc, text, uint64_t(len) + 1);
}

void TSorFile::ReadWideString(TwString& s) {
    if (mode == mdCount) return;
    constexpr int kMax = kMaxStringUnits;
    char16_t text[kMax + 1];
    int len = 0;
    int taken = 0;
    while (taken < kMax) {
        uint8_t b[2];
        if (!ReadUnit(b, 2)) break;
        ++taken;
        char16_t u = char16_t(b[0] | (b[1] << 8));
        if (u == 0) break;
        text[len++] = u;
    }
    text[len] = 0;
    s = TwString(text, len);
    crcObject.Update(crc, text, (uint64_t(len) + 1) * 2);
}

void TSorFile::ReadFixedString(TString& s, uint32_t n) {
    if (n == 0 || mode == mdCount) return;
    if (mode == mdDisk && !DiskReadable()) {
        s.Assign("");
        return;
    }
    std::vector<char> tmp(size_t(n) + 1, 0); // zero beyond a short read, and a terminator
    uint64_t taken = n;
    if (mode == mdDisk) {
        (void)DiskRead(tmp.data(), n);
    } else {
        taken = MemoryTake(n);
        if (taken) std::memcpy(tmp.data(), buffer + position, taken);
        position += taken;
    }
    s.Assign(tmp.data()); // up to the first NUL
    crcObject.Update(crc, tmp.data(), taken);
}

void TSorFile::ReadBytes(void* dest, uint64_t n) {
    if (n == 0 || mode == mdCount) return;
    uint8_t* d = static_cast<uint8_t*>(dest);
    if (mode == mdDisk) {
        if (!DiskReadable()) {
            std::memset(d, 0, n);
            return;
        }
        const uint64_t got = DiskRead(d, n);
        if (got < n) std::memset(d + got, 0, n - got);
    } else {
        const uint64_t want = n;
        n = MemoryTake(n);
        if (n) std::memcpy(d, buffer + position, n);
        if (n < want) std::memset(d + n, 0, want - n);
        position += n;
    }
    crcObject.Update(crc, d, n);
}

void TSorFile::Seek(uint64_t offset) {
    status = sfOk;
    switch (mode) {
    case mdDisk:
        if (!file || offset > uint64_t(INT64_MAX) || fseeko(file, off_t(offset), SEEK_SET) != 0) status = sfSeekError;
        break;
    case mdMemory:
        if (offset > size)
            status = sfSeekError;
        else
            position = offset;
        break;
    default: position = offset; break;
    }
}

uint64_t TSorFile::GetPosition() {
    if (mode != mdDisk) return position;
    if (!file) {
        status = sfTellError;
        return 0;
    }
    off_t p = ftello(file);
    if (p < 0 || std::ferror(file)) {
        status = sfTellError;
        std::clearerr(file);
        return 0;
    }
    return uint64_t(p);
}

void TSorFile::Reallocate(uint64_t n) {
    uint8_t* b = new uint8_t[n];
    if (buffer) std::memcpy(b, buffer, size);
    delete[] buffer;
    buffer = b;
    capacity = n;
}

void TSorFile::Resize(uint64_t n) {
    if (mode != mdMemory || n == size) return;
    if (n == 0) {
        delete[] buffer;
        buffer = nullptr;
        capacity = 0;
    } else {
        // Grow geometrically so that a buffer resized step by step stays linear in time.
        if (n > capacity) Reallocate(std::max<uint64_t>(n, capacity + capacity / 2 + 64));
        if (n > size) std::memset(buffer + size, 0, n - size);
    }
    size = n;
    if (position > n) position = n;
}

void TSorFile::Reserve(uint64_t n) {
    if (mode != mdMemory || n == 0) return;
    const uint64_t end = position + n;
    if (end > capacity) Reallocate(end);
}

void TSorFile::LoadBytes(const void* data, uint64_t n) {
    if (mode != mdMemory) return;
    Resize(0);
    if (n) {
        Reallocate(n);
        std::memcpy(buffer, data, n);
    }
    size = n;
    position = 0;
}
