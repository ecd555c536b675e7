// What an instrument, or the device server in front of it, sends, as the program takes it in.
// The first byte picks the reader, the next few its arguments, the rest is what arrives:
//   0: the Telnet layer of the device-server link (decoded in pieces the input cuts, the
//      server's option negotiation answered);
//   1: the identification exchange (wake-up, 0x80, 0x08 and the 11-byte record of 0x50);
//   2: the measurement library's block download (points of 3 or 4 bytes, summed or not, with
//      or without the checksum), with its retries and resynchronisations;
//   3: its run-length download (words, runs of saturated points, the checksum word), with the
//      pre-read at a coarser shift when the threshold asks for it;
//   4: its zero and noise sums (the 40-bit answers to 0x78 and 0x7A, each asked whole and in
//      halves), a sum the converter cannot give or whose halves do not add up to it retried
//      after a resynchronisation;
//   5: its check of an identification: the record the program passed against the answer to a
//      second 0x50, and the time base against the model's sample spacing.
// Nothing may crash, read past what arrived, or write past the values the caller gave; a
// measured level lies between 0 and the top of the scale, and an identification taken has a
// time base that fits.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "host/abi/DevInfo.h"
#include "host/abi/Port.h"
#include "libs/korvane/RelmoPlus.h"
#include "libs/links/common/IdentDevCom.h"
#include "libs/links/common/TelnetCodec.h"
#include "libs/links/common/TelnetOptions.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// A link whose reads take the input in order and whose writes go nowhere. A read of a positive
// count takes all of it or, when fewer bytes are left, nothing (and the rest is gone, as after a
// time-out); a read of a negative count takes the next chunk, whose size the input chose.
class TInputLink final : public TPort {
public:
    TInputLink(const uint8_t* data, size_t size, size_t chunk)
        : data(data), size(size), chunk(std::max<size_t>(chunk, 1)) {}

    int Write(const void* buffer, int length) override {
        if (buffer && length > 0) {
            const auto* b = static_cast<const uint8_t*>(buffer);
            command = b[0];
            points = length >= 10 ? b[8] * 256 + b[9] : -1;
        }
        return length;
    }
    int Wake() override { return 1; }
    void Delay(uint16_t) override {}
    int Read(void* buffer, int length) override {
        if (!buffer || length == 0 || length == INT_MIN) return 0;
        const size_t left = size - at;
        if (length > 0) {
            if (left < size_t(length)) {
                at = size;
                return 0;
            }
            std::memcpy(buffer, data + at, size_t(length));
            at += size_t(length);
            if (command == 0x78 && length == 5 && points == wholeCount) {
                zeroSum = 0;
                for (int i = 4; i >= 0; --i) zeroSum = zeroSum * 256 + static_cast<const uint8_t*>(buffer)[i];
            }
            return length;
        }
        const size_t n = std::min({size_t(-length), left, chunk});
        std::memcpy(buffer, data + at, n);
        at += n;
        return int(n);
    }

    // The last answer to a zero sum command (0x78) over wholeCount points that a read took (the
    // sum is also asked in halves).
    uint64_t zeroSum = 0;
    int wholeCount = -1;

private:
    const uint8_t* data;
    size_t size;
    size_t chunk;
    size_t at = 0;
    uint8_t command = 0; // the first byte of the last write
    int points = -1;     // the count of points the last write asked for
};

struct TServer : TTelnetDecoder::TListener {
    TTelnetOptions options;
    void TelnetOption(uint8_t verb, uint8_t option) override {
        uint8_t answer[3];
        Check(options.Answer(verb, option, answer) <= sizeof answer);
    }
    void TelnetSubnegotiation(const uint8_t*, size_t size) override {
        Check(size <= TTelnetDecoder::kMaxSubnegotiation);
    }
};

void Telnet(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const size_t piece = size_t(data[0]) + 1;
    TTelnetDecoder decoder;
    TServer server;
    std::vector<uint8_t> out;
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        std::vector<uint8_t> wire(data + at, data + at + n);
        const size_t got = decoder.Decode(wire.data(), n, wire.data(), &server);
        Check(got <= n);
        out.insert(out.end(), wire.begin(), wire.begin() + long(got));
    }
    Check(out.size() <= size);
}

void Identification(const uint8_t* data, size_t size) {
    if (size < 1) return;
    TInputLink link(data + 1, size - 1, data[0]);
    TQZVDevInfo info;
    const int result = TIdentDevCom().Identify(&link, &info);
    Check(result == irIdentified || result == irNotReady || result == irNoVersion || result == irNoRecord);
}

// A device of the newer generation on the link, checksums on or off.
void Prepare(TRelmoPlus& d, TPort& link, uint8_t flags) {
    d.Link = &link;
    d.Protocol = 2;
    d.Info.TimeBase = 40.2;
    d.Md(mcrcMode) = flags & 1;
    d.Md(msseMode) = (flags >> 1) & 1;
    d.Scaling.FullScale = 0xFFFFFFu >> (flags >> 4);
}

constexpr uint32_t kGuard = 0xA5A5A5A5u;

void Downloads(const uint8_t* data, size_t size, bool runLength) {
    if (size < 8) return;
    const uint8_t flags = data[0];
    const int count = 1 + (data[1] | data[2] << 8) % 700;
    const int step = 1 + data[3] % 8;
    const int shift = int(int8_t(data[4])) % 12;
    const int threshold = data[5] << 8 | data[6];
    const size_t chunk = data[7];
    TInputLink link(data + 8, size - 8, chunk);
    TRelmoPlus d;
    Prepare(d, link, flags);
    // Guard values past the block show any write beyond it.
    std::vector<uint32_t> values(size_t(count) + 4, kGuard);
    int result = 0;
    if (runLength)
        result = d.TRelmoBase::LoadOverBlock(0, step, count, shift, values.data(), threshold, 0x7FFFFF >> (flags >> 5));
    else
        result = d.TRelmoBase::LoadBlock(0, step, count, shift, values.data(), (flags >> 2) & 1);
    Check(result == 0 || result == 1);
    Check((result == 1) == (d.Error == 0));
    for (size_t i = size_t(count); i < values.size(); ++i) Check(values[i] == kGuard);
    d.Link = nullptr;
}

// The scaling from the first bytes: FullScale, Offset above it, UpShift; then the count of
// points and the chunk size; the rest answers.
void ZeroSums(const uint8_t* data, size_t size) {
    if (size < 5) return;
    TInputLink link(data + 5, size - 5, data[4]);
    TRelmoPlus d;
    Prepare(d, link, 0);
    d.Scaling.FullScale = 0xFFFFFFu >> (data[0] & 15);
    d.Scaling.Offset = d.Scaling.FullScale + (uint32_t(data[1]) << (data[0] >> 4));
    d.Scaling.UpShift = data[2] % 8;
    d.Scaling.Top = d.Scaling.FullScale << d.Scaling.UpShift;
    const int count = 1 + data[3];
    link.wholeCount = count;
    int level = -1, noise = -1, full = 0;
    const int result = d.TRelmoBase::MeasureZero(0, 1, count, &level, &noise, &full);
    Check(result == 0 || result == 1);
    Check((result == 1) == (d.Error == 0));
    if (result == 1) {
        // Measured only from a sum the converter can give: a mean of at most full scale, Offset
        // taken off one that reaches it.
        double mean = double(link.zeroSum) / count;
        if (mean >= d.Scaling.Offset) mean -= d.Scaling.Offset;
        Check(mean <= d.Scaling.FullScale);
        Check(level >= 0 && uint64_t(level) <= uint64_t(d.Scaling.Top));
        Check(noise >= 0);
    }
    d.Link = nullptr;
}

// The model's sample spacing from the first two bytes (0: none), the chunk size, the 11 bytes
// of the record the program passed; the rest answers the second 0x50.
void IdentificationCheck(const uint8_t* data, size_t size) {
    if (size < 3 + kDevInfoRecordSize) return;
    TRelmoPlus d;
    uint8_t record[kDevInfoRecordSize];
    std::memcpy(record, data + 3, sizeof record);
    DecodeDevInfo(record, d.Info);
    const unsigned spacing = data[0] | unsigned(data[1]) << 8;
    d.NomTakt = spacing == 0 ? std::numeric_limits<double>::quiet_NaN() : spacing / 256.0;
    TInputLink link(data + 3 + sizeof record, size - 3 - sizeof record, data[2]);
    d.Link = &link;
    const bool taken = d.CheckIdentification();
    Check(taken == (d.Error == 0));
    if (taken) Check(TRelmoPlus::TimeBaseFits(d.Info.TimeBase, d.NomTakt) && d.Info.TimeBase > 0);
    d.Link = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    switch (data[0] % 6) {
    case 0: Telnet(data + 1, size - 1); break;
    case 1: Identification(data + 1, size - 1); break;
    case 2: Downloads(data + 1, size - 1, false); break;
    case 3: Downloads(data + 1, size - 1, true); break;
    case 4: ZeroSums(data + 1, size - 1); break;
    case 5: IdentificationCheck(data + 1, size - 1); break;
    }
    return 0;
}
