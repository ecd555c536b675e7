// Writes the seed corpus of instrument_fuzzer into the folder given: for each reader the bytes a
// well-behaved instrument (or device server) sends, and the faults the links meet (a spoiled
// checksum, a short answer, a sub-negotiation that never ends, a spoiled zero sum, a record that
// reads differently the second time).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

bool Save(const std::string& path, const TBytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

void PutLe16(TBytes& b, unsigned v) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
}

// A block answer of count points of 3 (or 4) bytes, with its checksum when asked.
TBytes Block(int count, bool wide, bool checksum) {
    TBytes b;
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t v = uint32_t(0x012345 + 97 * i);
        const uint8_t p[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(i & 1)};
        b.insert(b.end(), p, p + (wide ? 4 : 3));
        sum += p[0] + 256u * p[1] + p[2] + (wide ? 256u * p[3] : 0u);
    }
    if (checksum) PutLe16(b, sum & 0xFFFF);
    return b;
}

// A run-length answer of count points: plain words with a run of saturated ones in the middle.
TBytes Runs(int count, bool checksum) {
    TBytes b;
    unsigned sum = 0;
    auto word = [&](unsigned w) {
        PutLe16(b, w);
        sum += w;
    };
    const int run = count / 4;
    for (int i = 0; i < count;) {
        if (i == count / 2) {
            word(0xFFFF);
            word(unsigned(run));
            i += run;
        } else {
            word(unsigned(0x1000 + 13 * i) & 0xFFFE);
            ++i;
        }
    }
    if (checksum) word(sum & 0xFFFF);
    return b;
}

// The header of a download case: reader, flags, count, step, shift, threshold, chunk size.
TBytes Header(uint8_t reader, uint8_t flags, int count, int step, int shift, unsigned threshold, uint8_t chunk) {
    return {reader,
            flags,
            uint8_t((count - 1) & 0xFF),
            uint8_t((count - 1) >> 8),
            uint8_t(step - 1),
            uint8_t(int8_t(shift)),
            uint8_t(threshold >> 8),
            uint8_t(threshold & 0xFF),
            chunk};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: instrument_fuzzer_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const TBytes notify = {0xFF, 0xFA, 0x2C, 0x6B, 0x30, 0xFF, 0xF0};
    TBytes neverEnds = {0x00, 7, 0xFF, 0xFA, 0x2C, 0x6B};
    neverEnds.insert(neverEnds.end(), 300, 0x41);
    const TBytes record = {0x8A, 0x02, 0x7B, 0x00, 0x28, 0x10, 0x27, 0x0D, 0x0F, 0x02, 0x40};
    bool ok = true;
    // The Telnet layer: data with escapes, negotiation, a notification, a sub-negotiation that
    // never ends.
    ok = Save(dir + "telnet-data", Join({{0x00, 3, 0x41, 0xFF, 0xFF, 0x42, 0xFF, 0xF1, 0x43},
                                         notify,
                                         {0xFF, 0xFB, 0x2C, 0xFF, 0xFD, 0x00, 0xFF, 0xFD, 0x18, 0x44}})) &&
         ok;
    ok = Save(dir + "telnet-never-ends", neverEnds) && ok;
    // The identification: readiness, version, record; one cut short.
    ok = Save(dir + "ident", Join({{0x01, 16, 0x01, 108}, record})) && ok;
    ok = Save(dir + "ident-short", Join({{0x01, 4, 0x01, 108}, TBytes(record.begin(), record.begin() + 10)})) && ok;
    // Block downloads: clean, wide, summed, without checksums, a spoiled one and its retry.
    ok = Save(dir + "block", Join({Header(0x02, 0x01, 300, 1, 0, 0, 64), Block(300, false, true)})) && ok;
    ok = Save(dir + "block-wide", Join({Header(0x02, 0x05, 64, 1, 0, 0, 64), Block(64, true, true)})) && ok;
    ok = Save(dir + "block-summed", Join({Header(0x02, 0x13, 100, 4, 0, 0, 64), Block(100, false, true)})) && ok;
    ok = Save(dir + "block-plain", Join({Header(0x02, 0x00, 50, 1, -4, 0, 64), Block(50, false, false)})) && ok;
    TBytes spoiled = Block(40, false, true);
    spoiled.back() ^= 0x55;
    ok = Save(dir + "block-spoiled",
              Join({Header(0x02, 0x01, 40, 1, 0, 0, 64), spoiled, {108}, Block(40, false, true)})) &&
         ok;
    // Run-length downloads: with and without the checksum, in odd chunks, and with a pre-read.
    ok = Save(dir + "runs", Join({Header(0x03, 0x01, 200, 1, -4, 0x7000, 64), Runs(200, true)})) && ok;
    ok = Save(dir + "runs-odd-chunks", Join({Header(0x03, 0x00, 120, 1, -2, 0x7000, 5), Runs(120, false)})) && ok;
    ok = Save(dir + "runs-pre-read",
              Join({Header(0x03, 0x01, 80, 1, -4, 0x0100, 64), Runs(80, true), Runs(80, true)})) &&
         ok;
    // Zero and noise sums: a good pair; a spoiled zero sum, the ping's byte, then a good pair.
    auto sum = [](uint64_t v) {
        TBytes b;
        for (int i = 0; i < 5; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return b;
    };
    const TBytes zeroHeader = {0x04, 0x08, 0x40, 0x04, 9, 64}; // FullScale 0xFFFF, Offset + 0x40
    ok = Save(dir + "zero", Join({zeroHeader, sum(10 * 0xF000), sum(10 * 400)})) && ok;
    ok = Save(dir + "zero-spoiled", Join({zeroHeader, sum(10 * 0x30000ull), {108}, sum(10 * 0xF000), sum(10 * 400)})) &&
         ok;
    // The check of an identification: the model's spacing 49.75 ns (12736 / 256), the record
    // passed, the second answer alike, another, or alike with a time base the model has not.
    const TBytes checkHeader = {0x05, uint8_t(12736 & 0xFF), uint8_t(12736 >> 8), 16};
    TBytes other = record;
    other[2] ^= 0xFF;
    TBytes flipped = record;
    flipped[4] ^= 0x01;
    ok = Save(dir + "ident-check", Join({checkHeader, record, record})) && ok;
    ok = Save(dir + "ident-check-differs", Join({checkHeader, record, other})) && ok;
    ok = Save(dir + "ident-check-time-base", Join({checkHeader, flipped, flipped})) && ok;
    return ok ? 0 : 1;
}
