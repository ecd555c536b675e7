/*
 * Checks the binary stream used for SOR data and its CRC-16. One set of fields is written in
 * memory mode ("m"), counting-sink mode ("vw"/"v") and disk mode ("wb"), and all three must give
 * the same bytes, length and running crc. The same fields are then read back from memory and disk,
 * and the tests cover what each mode does at the end of the data. They also pin the status codes:
 * 0 for success, 1 when the open fails, 3 for the end of data, 5 for a seek past the end and 7 for
 * a write error. Finally they cover the 1024-unit string limit, buffer resizing and reserving, and
 * the read limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "model/SorFile.h"
#include "support/TestData.h"

namespace {

// Copies only the bytes up to size, so room reserved beyond the data never shows up in a
// comparison.
std::vector<unsigned char> StreamBytes(const TSorFile& f) {
    return std::vector<unsigned char>(f.buffer, f.buffer + f.size);
}

// Writes the same fields to any stream.
void WriteSample(TSorFile& f) {
    int16_t s = -2;
    uint16_t w = 0xABCD;
    int32_t l = -100000;
    f.WriteShort(&s);
    f.WriteWord(&w);
    f.WriteLong(&l);
    f.WriteString(TString("Map"));
    f.WriteWideString(TwString(u"\u0410b"));
    f.WriteFixedString(TString("abc"), 6);
    f.WriteFixedString(TString("abc"), 2);
    const char raw[3] = {1, 0, 2};
    f.WriteFixedChars(raw, 3);
}

// Little-endian layout of WriteSample, 29 bytes in all. -2 is FE FF, 0xABCD is CD AB, -100000 is
// 60 79 FE FF, and "Map" is followed by its NUL. The wide text is 10 04, 62 00 and a two-byte
// terminator. The fixed string of 6 is padded with NULs, while the fixed string of 2 is cut to
// "ab" with no terminator. The raw bytes keep their 0.
const std::vector<unsigned char> kSampleBytes = {
    0xFE, 0xFF, 0xCD, 0xAB, 0x60, 0x79, 0xFE, 0xFF, 'M', 'a', 'p', 0, 0x10, 0x04, 'b',
    0,    0,    0,    'a',  'b',  'c',  0,    0,    0,   'a', 'b', 1, 0,    2,
};

} // namespace

// TCRC is CRC-16 with polynomial 0x1021 and initial value 0xFFFF. 0x29B1 is its well-known check
// value for "123456789". Update both returns the new register and stores it through the reference,
// so feeding the data in pieces must match feeding it in one call.
TEST(TCRC, CheckValue) {
    TCRC c;
    uint16_t crc = 0xFFFF;
    EXPECT_EQ(c.Update(crc, "123456789", 9), 0x29B1);
    EXPECT_EQ(crc, 0x29B1);
    uint16_t split = 0xFFFF;
    c.Update(split, "1234", 4);
    c.Update(split, "56789", 5);
    EXPECT_EQ(split, 0x29B1);
}

// Short runs go through the tables, long ones are folded 16 bytes at a time: every length around
// the borders of both, from any start value and any alignment, gives the bit-by-bit register.
TEST(TCRC, FastFoldMatchesBitByBitDefinition) {
    std::vector<uint8_t> data(5000);
    uint32_t x = 12345;
    // A fixed linear congruential generator, so the data is pseudo-random but the same on every
    // run.
    for (auto& b : data) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
    // The largest offset plus length is 3 + 4099, which stays inside the 5000 bytes.
    for (size_t len : {0, 1, 7, 8, 9, 15, 16, 17, 64, 255, 256, 257, 271, 299, 300, 320, 1000, 4099}) {
        for (size_t offset : {0, 1, 3}) {
            for (uint16_t start : {uint16_t(0xFFFF), uint16_t(0), uint16_t(0x1D0F)}) {
                uint16_t slow = start;
                // Reference CRC: each byte is XORed into the high byte of the register, then there
                // are eight shifts, each XORing in 0x1021 when the top bit falls out.
                for (size_t i = offset; i < offset + len; ++i) {
                    slow = uint16_t(slow ^ (data[i] << 8));
                    for (int b = 0; b < 8; ++b)
                        slow = (slow & 0x8000) ? uint16_t((slow << 1) ^ 0x1021) : uint16_t(slow << 1);
                }
                uint16_t fast = start;
                TCRC().Update(fast, data.data() + offset, len);
                EXPECT_EQ(fast, slow) << len << " from " << offset << " start " << start;
            }
        }
    }
}

TEST(TSorFile, FieldLayoutIsTheSameInEveryWritingMode) {
    TSorFile mem(nullptr, "m");
    WriteSample(mem);
    EXPECT_EQ(StreamBytes(mem), kSampleBytes);

    // A counting sink keeps no bytes, yet its position and crc must match the memory stream
    // exactly.
    TSorFile count(nullptr, "vw");
    WriteSample(count);
    EXPECT_EQ(count.GetPosition(), kSampleBytes.size());
    EXPECT_EQ(count.crc, mem.crc);

    std::string path = ScratchDir("sorfile-layout") + "/a.bin";
    {
        TSorFile disk(path.c_str(), "wb");
        WriteSample(disk);
        EXPECT_EQ(disk.crc, mem.crc);
        EXPECT_TRUE(disk.Close());
        EXPECT_EQ(disk.status, 0);
    }
    EXPECT_EQ(ReadFileBytes(path), kSampleBytes);
}

TEST(TSorFile, CountingSinkPosition) {
    TSorFile f(nullptr, "vw");
    uint16_t w = 1;
    int32_t l = 2;
    f.WriteString(TString("123456789"));
    f.WriteWord(&w);
    f.WriteLong(&l);
    // 9 characters plus the NUL, a 2-byte word and a 4-byte long make 16.
    EXPECT_EQ(f.GetPosition(), 16u);
    int16_t s = 7;
    f.ReadShort(&s); // reading a sink does nothing
    EXPECT_EQ(s, 7);
    EXPECT_EQ(f.GetPosition(), 16u);
}

TEST(TSorFile, WriteReturnsRunningCrc) {
    TSorFile f(nullptr, "m");
    TString t("123456789");
    // The string and its NUL: compare with folding the ten bytes directly.
    uint16_t expect = 0xFFFF;
    // The ten bytes are the nine characters plus the terminating NUL, which c_str of a std literal
    // holds.
    TCRC().Update(expect, "123456789", 10);
    EXPECT_EQ(f.WriteString(t), expect);
}

namespace {

// The same reads over a memory stream and a disk stream of the same bytes.
struct SampleSource {
    const char* name;
    bool disk;
};
// Gives gtest a readable name for each parameter in its output.
void PrintTo(const SampleSource& s, std::ostream* os) { *os << s.name; }

class TSorFileReads : public ::testing::TestWithParam<SampleSource> {
protected:
    std::unique_ptr<TSorFile> Open() {
        if (!GetParam().disk) {
            auto f = std::make_unique<TSorFile>(nullptr, "m");
            f->LoadBytes(kSampleBytes.data(), kSampleBytes.size());
            return f;
        }
        const std::string path = ScratchDir("sorfile-diskread") + "/a.bin";
        // A null pointer here makes the ASSERT_TRUE in the test fail, so the test stops before it
        // dereferences the stream.
        if (!WriteFileBytes(path, kSampleBytes)) return nullptr;
        return std::make_unique<TSorFile>(path.c_str(), "rb");
    }
};

} // namespace

TEST_P(TSorFileReads, EveryType) {
    auto f = Open();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->status, 0);
    EXPECT_EQ(f->Remaining(), kSampleBytes.size());
    int16_t s = 0;
    uint16_t w = 0;
    int32_t l = 0;
    TString str, fixed1, fixed2;
    TwString wide;
    char raw[3] = {9, 9, 9};
    f->ReadShort(&s);
    f->ReadWord(&w);
    f->ReadLong(&l);
    f->ReadString(str);
    f->ReadWideString(wide);
    // Reading 6 fixed bytes gives "abc", because trailing NUL padding is not part of the text.
    // Reading 2 gives "ab", though no terminator was stored.
    f->ReadFixedString(fixed1, 6);
    f->ReadFixedString(fixed2, 2);
    f->ReadBytes(raw, 3);
    EXPECT_EQ(f->status, 0);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(w, 0xABCD);
    EXPECT_EQ(l, -100000);
    EXPECT_EQ(str, "Map");
    EXPECT_TRUE(wide == TwString(u"\u0410b"));
    EXPECT_EQ(fixed1, "abc");
    EXPECT_EQ(fixed2, "ab");
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[1], 0);
    EXPECT_EQ(raw[2], 2);
    EXPECT_EQ(f->Remaining(), 0u);
    // Only the disk stream is checked here; a memory read's crc is checked separately, over just
    // the bytes it took.
    if (GetParam().disk) {
        // A disk read folds every byte it read, like the writer did.
        uint16_t expect = 0xFFFF;
        TCRC().Update(expect, kSampleBytes.data(), kSampleBytes.size());
        EXPECT_EQ(f->crc, expect);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, TSorFileReads,
                         ::testing::Values(SampleSource{"Memory", false}, SampleSource{"Disk", true}),
                         [](const ::testing::TestParamInfo<SampleSource>& i) { return std::string(i.param.name); });

TEST(TSorFile, DiskShortReadThenEndOfData) {
    std::string path = ScratchDir("sorfile-short") + "/a.bin";
    ASSERT_TRUE(WriteFileBytes(path, {0x11, 0x22}));
    TSorFile f(path.c_str(), "rb");
    int32_t l = 0x7F7F7F7F;
    // The file holds 2 of the 4 bytes. They land little-endian in the low half (0x2211) and the
    // high half keeps 0x7F7F. A short disk read still leaves status 0; only the next read, which
    // finds nothing, sets 3.
    f.ReadLong(&l);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(uint32_t(l), 0x7F7F2211u);
    uint16_t w = 5;
    f.ReadWord(&w);
    EXPECT_EQ(f.status, 3);
    EXPECT_EQ(w, 5);
}

TEST(TSorFile, MemoryReadPastEndLeavesDestination) {
    TSorFile f(nullptr, "m");
    const unsigned char b[3] = {1, 2, 3};
    f.LoadBytes(b, 3);
    f.Seek(2);
    uint16_t w = 0x5555;
    // Position 2 of 3 leaves one byte. A memory read that cannot fill the whole word fails with
    // status 3 and writes nothing.
    f.ReadWord(&w);
    EXPECT_EQ(f.status, 3);
    EXPECT_EQ(w, 0x5555);
    f.Seek(1);
    EXPECT_EQ(f.status, 0); // a seek clears an earlier failure
    char raw[4] = {0, 0, 0, 0};
    // Position 1 leaves two bytes: raw[0..1] get 2 and 3, the position moves to the end (3) and
    // status becomes 3.
    f.ReadBytes(raw, 4); // cut to what remains
    EXPECT_EQ(f.status, 3);
    EXPECT_EQ(raw[0], 2);
    EXPECT_EQ(raw[1], 3);
    EXPECT_EQ(f.GetPosition(), 3u);
    // 4 is past the size of 3, so the seek fails with 5 and the position stays where it was.
    f.Seek(4);
    EXPECT_EQ(f.status, 5);
    EXPECT_EQ(f.GetPosition(), 3u);
}

// Raw bytes that the data does not hold are 0 in the destination, in both reading modes; the
// CRC takes the bytes as the mode says (memory: those taken; disk: all n of the destination).
TEST(TSorFile, RawBytesBeyondTheDataAreZero) {
    const unsigned char b[3] = {1, 2, 3};
    TSorFile m(nullptr, "m");
    m.LoadBytes(b, 3);
    m.Seek(1);
    unsigned char raw[5];
    std::memset(raw, 9, sizeof raw);
    m.ReadBytes(raw, 4);
    EXPECT_EQ(m.status, 3);
    // Bytes 0 and 0 were never in the data and raw[4] was outside the request, so it keeps its 9.
    EXPECT_EQ(std::vector<unsigned char>(raw, raw + 5), (std::vector<unsigned char>{2, 3, 0, 0, 9}));
    uint16_t expect = 0xFFFF;
    TCRC().Update(expect, b + 1, 2);
    EXPECT_EQ(m.crc, expect);

    std::string path = ScratchDir("sorfile-rawshort") + "/a.bin";
    ASSERT_TRUE(WriteFileBytes(path, {1, 2, 3}));
    TSorFile d(path.c_str(), "rb");
    std::memset(raw, 9, sizeof raw);
    d.ReadBytes(raw, 5);
    EXPECT_EQ(std::vector<unsigned char>(raw, raw + 5), (std::vector<unsigned char>{1, 2, 3, 0, 0}));
    expect = 0xFFFF;
    // The disk crc covers all five destination bytes, the zero fill included.
    TCRC().Update(expect, raw, 5);
    EXPECT_EQ(d.crc, expect);
    std::memset(raw, 9, sizeof raw);
    d.ReadBytes(raw, 2); // the end of the file was reached: nothing is read
    EXPECT_EQ(d.status, 3);
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], 0);
    // The zero fill from the disk read at end of file leaves the crc unchanged.
    EXPECT_EQ(d.crc, expect);
}

TEST(TSorFile, StringStopsAt1024Units) {
    std::vector<unsigned char> data(2000, 'x');
    data.push_back(0);
    for (const char* mode : {"m", "rb"}) {
        std::string path = ScratchDir("sorfile-long") + "/a.bin";
        ASSERT_TRUE(WriteFileBytes(path, data));
        // The path is given for both modes. In "m" mode the bytes come from LoadBytes instead of
        // the file.
        TSorFile f(path.c_str(), mode);
        if (f.mode == TSorFile::mdMemory) f.LoadBytes(data.data(), data.size());
        TString s;
        f.ReadString(s);
        EXPECT_EQ(s.Length(), 1024) << mode;
        // The read stops after 1024 characters without consuming a terminator, so the position is
        // 1024 and the status stays 0.
        EXPECT_EQ(f.GetPosition(), 1024u) << mode;
        EXPECT_EQ(f.status, 0) << mode;
    }
    // Wide strings count units.
    std::vector<unsigned char> wide(4000, 'y');
    TSorFile f(nullptr, "m");
    f.LoadBytes(wide.data(), wide.size());
    TwString w;
    f.ReadWideString(w);
    EXPECT_EQ(w.Length(), 1024);
    // 4000 bytes of 'y' form 2000 units of 0x7979. 1024 units are taken, which is 2048 bytes.
    EXPECT_EQ(f.GetPosition(), 2048u);
}

// A text longer than a read takes is written cut, so that it and every field after it read
// back where they were written, in every writing mode.
TEST(TSorFile, LongTextsAreWrittenSoThatTheyReadBack) {
    for (int len : {0, 1022, 1023, 1024, 1025, 2000}) {
        const std::string text(size_t(len), 'x');
        const std::u16string wide(size_t(len), u'y');
        const int32_t after = 0x12345678;
        const auto write = [&](TSorFile& f) {
            f.WriteString(TString(text.c_str()));
            f.WriteWideString(TwString(wide.c_str(), len));
            f.WriteLong(&after);
        };
        TSorFile m(nullptr, "m"), v(nullptr, "v");
        write(m);
        write(v);
        // Writers keep at most 1023 units plus the terminator, which fits the 1024 a read takes.
        // Written at 1024 units, the terminator would be left unread and shift every later field.
        // Each text writes kept + 1 narrow bytes and 2 × (kept + 1) wide bytes, then the long adds
        // 4. For len 2000: 1024 + 2048 + 4 = 3076; for len 0: 1 + 2 + 4 = 7.
        const int kept = std::min(len, 1023);
        EXPECT_EQ(m.size, uint64_t(kept + 1) * 3 + 4) << len;
        EXPECT_EQ(v.GetPosition(), m.size) << len;
        EXPECT_EQ(v.crc, m.crc) << len;

        TSorFile r(nullptr, "m");
        r.LoadBytes(m.buffer, m.size);
        TString s;
        TwString w;
        int32_t back = 0;
        r.ReadString(s);
        r.ReadWideString(w);
        r.ReadLong(&back);
        EXPECT_EQ(std::string(s.c_str()), text.substr(0, size_t(kept))) << len;
        EXPECT_EQ(std::u16string(w.c_str(), size_t(w.Length())), wide.substr(0, size_t(kept))) << len;
        EXPECT_EQ(back, after) << len;
        EXPECT_EQ(r.status, 0) << len;
        EXPECT_EQ(r.GetPosition(), m.size) << len;
    }
}

TEST(TSorFile, StringAtEndOfData) {
    const unsigned char b[2] = {'a', 'b'};
    TSorFile f(nullptr, "m");
    f.LoadBytes(b, 2);
    TString s;
    f.ReadString(s);
    EXPECT_EQ(s, "ab");
    // Two bytes with no NUL read as "ab", with status 3 because the terminator was never found.
    EXPECT_EQ(f.status, 3);
    TString fixed;
    f.Seek(1);
    f.ReadFixedString(fixed, 4);
    EXPECT_EQ(fixed, "b");
    EXPECT_EQ(f.status, 3);
}

TEST(TSorFile, FixedCharsKeepNulBytes) {
    const char raw[5] = {'a', 0, 0, 'b', 0};
    TSorFile f(nullptr, "m");
    f.WriteFixedChars(raw, 5);
    ASSERT_EQ(f.size, 5u);
    EXPECT_EQ(std::memcmp(f.buffer, raw, 5), 0);
    uint16_t expect = 0xFFFF;
    TCRC().Update(expect, raw, 5);
    EXPECT_EQ(f.crc, expect);
    // A zero-length write adds nothing.
    f.WriteFixedChars(raw, 0);
    EXPECT_EQ(f.size, 5u);
}

TEST(TSorFile, ResizeKeepsPrefixAndClampsPosition) {
    TSorFile f(nullptr, "m");
    f.WriteFixedChars("abcdef", 6);
    // Shrinking from 6 to 3 pulls the position, which was 6, back to the new end.
    f.Resize(3);
    EXPECT_EQ(f.size, 3u);
    EXPECT_EQ(f.GetPosition(), 3u);
    // Growing fills the new bytes with zeros and keeps the prefix.
    f.Resize(5);
    EXPECT_EQ(std::memcmp(f.buffer, "abc\0\0", 5), 0);
    f.Resize(0);
    // A size of 0 releases the buffer entirely.
    EXPECT_EQ(f.buffer, nullptr);
    EXPECT_EQ(f.size, 0u);
}

// Writes grow the buffer without losing bytes; room reserved ahead keeps the buffer where it
// is while it fills, and changes neither its size nor its contents.
TEST(TSorFile, ReservedRoomIsFilledInPlace) {
    TSorFile f(nullptr, "m");
    f.WriteFixedChars("abc", 3);
    f.Reserve(4000);
    EXPECT_EQ(f.size, 3u);
    EXPECT_EQ(std::memcmp(f.buffer, "abc", 3), 0);
    const uint8_t* before = f.buffer;
    std::vector<uint8_t> more(4000);
    // The values follow i × 7 modulo 256, so a lost or moved block of bytes would show up in the
    // memcmp.
    for (size_t i = 0; i < more.size(); ++i) more[i] = uint8_t(i * 7);
    // Eight writes of 500 bytes fill the 4000 reserved bytes exactly.
    for (size_t i = 0; i < more.size(); i += 500) f.WriteFixedChars(more.data() + i, 500);
    EXPECT_EQ(f.buffer, before);
    ASSERT_EQ(f.size, 4003u);
    EXPECT_EQ(std::memcmp(f.buffer + 3, more.data(), more.size()), 0);
    // Beyond the reservation the buffer may move, so only its contents are checked, not its
    // address.
    f.WriteFixedChars("z", 1); // past the reserved room
    EXPECT_EQ(f.size, 4004u);
    EXPECT_EQ(std::memcmp(f.buffer, "abc", 3), 0);
    EXPECT_EQ(std::memcmp(f.buffer + 3, more.data(), more.size()), 0);
    EXPECT_EQ(f.buffer[4003], 'z');
    // Writing inside the data overwrites and does not grow it.
    f.Seek(1);
    f.WriteFixedChars("XY", 2);
    EXPECT_EQ(f.size, 4004u);
    EXPECT_EQ(std::memcmp(f.buffer, "aXY", 3), 0);
}

TEST(TSorFile, OpenFailureNeverTouchesAFile) {
    std::string dir = ScratchDir("sorfile-missing");
    // The directories do not exist, so both opening for read and opening for write fail.
    std::string path = dir + "/no/such/file.sor";
    TSorFile r(path.c_str(), "rb");
    EXPECT_EQ(r.status, 1);
    int32_t l = 3;
    r.ReadLong(&l);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(l, 3);
    TSorFile w(path.c_str(), "wb");
    EXPECT_EQ(w.status, 1);
    // A write on a stream that never opened sets status 7 rather than being dropped silently.
    w.WriteLong(&l);
    EXPECT_EQ(w.status, 7); // a write that cannot happen is a write error
    EXPECT_FALSE(w.Close());
}

TEST(TSorFile, WriteErrorIsReported) {
    // /dev/full accepts the open and fails every write that reaches it.
    TSorFile f("/dev/full", "wb");
    if (f.status != 0) GTEST_SKIP() << "/dev/full not available";
    std::vector<char> big(1 << 16, 'x');
    // The failure may show up at the write or when Close flushes, so everything is checked only
    // after Close.
    f.WriteFixedChars(big.data(), big.size());
    bool closed = f.Close();
    EXPECT_FALSE(closed);
    EXPECT_EQ(f.status, 7);
    // WriteError gives the errno of the failed write; on /dev/full that is ENOSPC.
    EXPECT_EQ(f.WriteError(), ENOSPC);

    // The same through a stream the caller opened.
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Wraps a FILE the caller opened; status and WriteError start at 0.
    TSorFile g(full);
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.WriteError(), 0);
    g.WriteFixedChars(big.data(), big.size());
    EXPECT_FALSE(g.Close());
    EXPECT_EQ(g.status, 7);
    EXPECT_EQ(g.WriteError(), ENOSPC);
}

TEST(TSorFile, ReadOfBytesIntoSmallLimitReportsRemaining) {
    TSorFile f(nullptr, "m");
    std::vector<unsigned char> b(100, 1);
    f.LoadBytes(b.data(), b.size());
    f.Seek(10);
    EXPECT_EQ(f.Remaining(), 90u);
    // The limit is an absolute end: 40 - 10 = 30. A limit of 0 removes it, giving back 100 - 10 =
    // 90.
    f.SetReadLimit(40);
    EXPECT_EQ(f.Remaining(), 30u);
    f.SetReadLimit(0);
    EXPECT_EQ(f.Remaining(), 90u);
}
