/*
 * Provides the elementary processor access: attaching a link, identifying the instrument and
 * deciding whether its program must be reloaded, single-word and block memory commands, and
 * reading the identity text. Each write-side command goes through StageOrSend, which either copies
 * its bytes into a caller buffer or sends them on the link, so a loader can assemble one large
 * write. Most operations check Error first and set it when an answer is missing. After one
 * failure, later calls return 0 until AttachDevice succeeds or ConnectDevice clears Error before
 * identifying again.
 */
#include "libs/korvane/DeviceDSP.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "host/abi/Port.h"

namespace {

// Command bytes sent as the first byte of an exchange with the processor.
constexpr uint8_t kRun = 0x09;
constexpr uint8_t kDataAddress = 0x10;
constexpr uint8_t kProgramAddress = 0x11;
constexpr uint8_t kBlockTransfer = 0x20;
constexpr uint8_t kReadData = 0x22;
constexpr uint8_t kReadProgram = 0x23;
constexpr uint8_t kWriteData = 0x32;
constexpr uint8_t kWriteProgram = 0x33;

// Words of one chunk of the identity text read, near and elsewhere.
constexpr int kIdentityChunkNear = 256;
constexpr int kIdentityChunk = 21;

// The bytes go to staging when there is one (their count is returned), else to the link (0).
int StageOrSend(TPort* link, const uint8_t* bytes, int count, uint8_t* staging) {
    if (staging) {
        // staging must hold at least count bytes; the callers pass at most 4.
        std::memcpy(staging, bytes, size_t(count));
        return count;
    }
    if (link) link->Write(bytes, count);
    return 0;
}

} // namespace

// Only the first character counts, so a null name counts as data memory.
bool IsProgramSpace(const char* space) { return space && space[0] == 'P'; }

// ---- TADC

TADC::TADC(int generation) {
    if (generation == 500) {
        MaxCode = 255;
        Delay = 5;
        BW[0] = 500;
    } else if (generation == 600) {
        MaxCode = 4095;
        Delay = 12;
        DelayTenths = 100;
        BW[0] = 2500;
        BW[1] = 1500;
        BW[2] = 500;
        BW[3] = 400;
    }
}

// Example for generation 600 with x = 0.5: 0.5 x 0.5 x 12 + 100 x 0.1 = 3 + 10 = 13.
double TADC::AdcDelay(double x) const { return x * 0.5 * Delay + DelayTenths * 0.1; }

// ---- TDeviceDSP: attaching and identifying

uint16_t TDeviceDSP::ProtocolOf(uint8_t version) { return version >= 107 ? 2 : version >= 102 ? 1 : 0; }

// With a null info the Info already held is kept, and Protocol is derived from its Version. Error
// is cleared only when the link is usable.
int TDeviceDSP::AttachDevice(TQZVDevInfo* info, TPort* link) {
    if (!link || !link->IsUsable()) {
        Error = deLinkNotReady;
        return Error;
    }
    if (info) Info = *info;
    Protocol = ProtocolOf(Info.Version);
    Link = link;
    Error = 0;
    return 0;
}

bool TDeviceDSP::ReadRunningVersion(uint8_t* version) {
    if (!version) return false;
    if (Error) {
        *version = 0;
        return false;
    }
    return Ident.ReadVersion(Link, version);
}

bool TDeviceDSP::ReadInfo(TQZVDevInfo* info) {
    if (Error || !info) return false;
    if (Ident.ReadDevInfo(Link, info)) return true;
    info->Serial = 0;
    Error = deNoRecord;
    return false;
}

bool TDeviceDSP::Identify() {
    // By short-circuit evaluation, a second Hello is sent only when the first one answered with
    // Ready 0. A first Hello that got no answer fails at once, without a retry.
    if (!Ident.Hello(Link, &Info.Ready) || (Info.Ready == 0 && !Ident.Hello(Link, &Info.Ready))) {
        Error = deLinkNotReady;
        return false;
    }
    if (!Ident.ReadVersion(Link, &Info.Version)) {
        Error = deNoVersion;
        return false;
    }
    if (!ReadInfo(&Info)) return false;
    // Protocol is taken after the record is read, from whatever Info.Version then holds.
    Protocol = ProtocolOf(Info.Version);
    return true;
}

int TDeviceDSP::ConnectDevice(int load) {
    // No link gives 1 and leaves Error as it was.
    if (!Link) return 1;
    // An instrument identified before that still runs the loaded program is left as it is. The
    // version must have come and be a real one: a silent instrument is not taken for a running
    // program whose version is still 0.
    uint8_t running = 0;
    // A Serial of 0 means no record was read before (ReadInfo sets it to 0 on failure), so running
    // stays 0 and the instrument is always identified again.
    if (Info.Serial != 0) {
        const bool answered = ReadRunningVersion(&running);
        if (!answered) running = 0;
        if (answered && Error == 0 && running != 0 && running == Info.DspVersion) return 0;
    }
    // When the instrument answers with the start program's version, identification is skipped and
    // the code goes on to the load decision.
    if (!(running != 0 && running == Info.Version)) {
        Link->Wake();
        // Cleared so that an earlier failure does not make Identify do nothing.
        Error = 0;
        if (!Identify()) return Error;
        if (Info.Model < MinModel || Info.Model > MaxModel) {
            Error = deModelRange;
            return Error;
        }
    }
    // After a successful identification this returns 0 without loading.
    if (Info.DspFile[0] == '\0' || load == 0) return Error;
    LoadDspProgram(Info.DspFileType, Info.DspFile, Info.DspStart);
    TQZVDevInfo after;
    if (load == 1) ReadInfo(&after);
    // The result of LoadDspProgram is not checked here; it sets Error when it fails, and that
    // Error is tested instead.
    if (Error) return Error;
    InfoAfterLoad = after.InfoAddrHi;
    return 0;
}

// ---- TDeviceDSP: memory access

int TDeviceDSP::SetAddress(const char* space, uint16_t address, uint8_t* staging) {
    if (Error || !space) return 0;
    uint8_t op = 0;
    if (space[0] == 'P')
        op = kProgramAddress;
    else if (space[0] == 'D')
        op = kDataAddress;
    else
        return 0;
    // Example: address 0x1234 gives op, 0x12, 0x34.
    const uint8_t bytes[3] = {op, uint8_t(address >> 8), uint8_t(address)};
    return StageOrSend(Link, bytes, 3, staging);
}

int TDeviceDSP::WriteValue(const char* space, uint32_t value, uint8_t* staging) {
    if (Error) return 0;
    const uint8_t hi = uint8_t(value >> 16), mid = uint8_t(value >> 8), lo = uint8_t(value);
    const bool pm = IsProgramSpace(space);
    // Example with value 0x123456: protocol 0 PM sends 0x33 0x56 0x12 0x34, and DM sends 0x32 0x34
    // 0x56 (hi is dropped). Later protocols stage 0x12 0x34 0x56, or 0x34 0x56 for DM.
    if (Protocol == 0) {
        const uint8_t program[4] = {kWriteProgram, lo, hi, mid};
        const uint8_t data[3] = {kWriteData, mid, lo};
        return pm ? StageOrSend(Link, program, 4, staging) : StageOrSend(Link, data, 3, staging);
    }
    const uint8_t program[3] = {hi, mid, lo};
    const uint8_t data[2] = {mid, lo};
    return pm ? StageOrSend(Link, program, 3, staging) : StageOrSend(Link, data, 2, staging);
}

int TDeviceDSP::PutWord(uint16_t value, uint8_t* staging) {
    if (Error) return 0;
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    return StageOrSend(Link, bytes, 2, staging);
}

int TDeviceDSP::ReadValue(const char* space, int* value) {
    if (Error || !Link || !value) return 0;
    const bool pm = IsProgramSpace(space);
    uint8_t b[3] = {};
    Link->WriteByte(pm ? kReadProgram : kReadData);
    const int r = Link->Read(b, pm ? 3 : 2);
    if (r == 0) {
        Error = deReadFailed;
        return 0;
    }
    *value = pm ? b[1] * 65536 + b[0] * 256 + b[2] : b[0] + b[1] * 256;
    return r;
}

int TDeviceDSP::ReadAt(const char* space, uint16_t address, int* value) {
    // A space that is neither P nor D sends no address, yet ReadValue still reads as data memory
    // from the address last set.
    SetAddress(space, address, nullptr);
    return ReadValue(space, value);
}

int TDeviceDSP::TransferBlock(uint8_t* buffer, const char* space, uint16_t address, int mode, int count) {
    if (Error || !Link || !buffer || count <= 0) return 0;
    const bool pm = IsProgramSpace(space);
    const int bpw = pm ? 3 : 2;

    // Reads follow the largest block the link carries; one failed chunk fails the whole read.
    if (mode == 0) {
        const int most = Link->MaxBlock();
        const int chunk = std::max(most / bpw, 1);
        // Example with MaxBlock 64 and PM: chunk 21. A count of 50 is read as 21, 21 and 8 words
        // at address, address + 21 and address + 42. Each inner call has n <= chunk, so it does
        // not split again. A MaxBlock of 0 or less reads in one transfer.
        if (most > 0 && chunk < count) {
            long long sum = 0;
            for (int done = 0; done < count; done += chunk) {
                const int n = std::min(chunk, count - done);
                const int r = TransferBlock(buffer + size_t(done) * bpw, space, uint16_t(address + done), 0, n);
                if (r == 0) {
                    Error = deNoData;
                    return 0;
                }
                sum += r;
            }
            // The summed byte counts are capped at INT_MAX so the result cannot overflow.
            return int(std::min<long long>(sum, INT_MAX));
        }
    }
    // Writes and single reads are not split, so their count must fit the header's two count bytes.
    if (count > 0xFFFF) { // the count field holds 16 bits
        Error = deNoData;
        return 0;
    }
    // Example: writing 5 PM words at 0x0100 gives the header 0x20 0x81 0x01 0x00 0x00 0x05.
    const uint8_t header[6] = {kBlockTransfer,        uint8_t((mode ? 0x80 : 0) | (pm ? 0x01 : 0)),
                               uint8_t(address >> 8), uint8_t(address),
                               uint8_t(count >> 8),   uint8_t(count)};
    const size_t bytes = size_t(count) * bpw;
    int r = 0;
    if (mode) {
        // The header and the words are joined so that one Write carries the whole command. The
        // buffer is sent as it is, so it must already hold each word high byte first.
        std::vector<uint8_t> out(header, header + 6);
        out.insert(out.end(), buffer, buffer + bytes);
        r = Link->Write(out.data(), int(out.size()));
    } else {
        Link->Write(header, 6);
        r = Link->Read(buffer, int(bytes));
        // The words come low byte first; the buffer keeps them high byte first.
        if (r != 0)
            for (size_t w = 0; w < bytes; w += size_t(bpw)) std::swap(buffer[w], buffer[w + size_t(bpw) - 1]);
    }
    if (r == 0) Error = deNoData;
    return r;
}

int TDeviceDSP::ReadSum(double* value) {
    if (Error || !Link || !value) return 0;
    uint8_t b[5] = {};
    const int r = Link->Read(b, 5);
    if (r == 0) {
        Error = deNoSum;
        return 0;
    }
    double v = 0;
    // Example: b = {1, 0, 0, 0, 0} gives 1, and b[1] = 1 alone gives 256. Five bytes stay below
    // 2^40, which a double holds exactly.
    for (int i = 4; i >= 0; --i) v = v * 256 + b[i];
    *value = v;
    return r;
}

int TDeviceDSP::ReadWordAfter(uint8_t opcode, uint16_t* value) {
    if (Error || !Link || !value) return 0;
    uint8_t b[2] = {};
    Link->WriteByte(opcode);
    const int r = Link->Read(b, 2);
    if (r == 0) {
        Error = deNoData;
        return 0;
    }
    *value = uint16_t(b[0] + b[1] * 256);
    return r;
}

int TDeviceDSP::Run(uint16_t address) {
    if (!Link) return 0;
    const int sent = Link->WriteByte(kRun);
    const int r = Link->WriteWordBE(address);
    // The address word's send result counts only when the opcode byte was sent.
    return sent ? r : 0;
}

int TDeviceDSP::ReadIdentityText(char* dst, int len) {
    if (!dst || len <= 0) return 0;
    dst[0] = '\0';
    const int room = len - 1; // characters besides the terminator
    if (Error || !Link || room == 0) return 0;
    // The two address bytes are read as a signed 16-bit number, so an address from 0x8000 up is
    // negative and never falls into the near range.
    int a = int16_t(uint16_t(Info.InfoAddrHi * 256 + Info.InfoAddrLo));
    int chunk = kIdentityChunk;
    // Example: address 0x0150 = 336 lies in the near range, so reading starts at 576 in chunks of
    // 256 words.
    if (a > 256 && a < 592) {
        a = 576;
        chunk = kIdentityChunkNear;
    }

    int n = 0;
    // Protocol 0 copies from the first word on without looking for "MFID". It stops at '$' (which
    // is not stored) or when dst is full.
    if (Protocol == 0) {
        // Single program words, their bytes from the most significant down.
        for (int w = 0; n < room; ++w) {
            int v = 0;
            if (!ReadAt("PM", uint16_t(a + w), &v)) {
                dst[0] = '\0';
                return 0;
            }
            for (int shift = 16; shift >= 0 && n < room; shift -= 8) {
                const char c = char((v >> shift) & 0xFF);
                if (c == '$') {
                    dst[n] = '\0';
                    return n;
                }
                dst[n++] = c;
            }
        }
        dst[n] = '\0';
        return n;
    }

    // Chunks of program memory scanned for "MFID" ... "$".
    std::vector<uint8_t> words(size_t(chunk) * 3);
    bool done = false;
    // At most 3 chunks are scanned. A failed block read ends the scan with what was collected so
    // far and leaves Error set.
    for (int j = 0; j < 3 && !done; ++j) {
        if (!TransferBlock(words.data(), "PM", uint16_t(a + j * chunk), 0, chunk)) break;
        for (uint8_t byte : words) {
            const char c = char(byte);
            // Collecting starts at an 'M'. A NUL byte restarts it, and so do the four characters
            // when they are not "MFID"; the byte that caused the restart is not tested as a new
            // 'M'.
            if (n == 0) {
                if (c == 'M') dst[n++] = c;
            } else if (c == '$') {
                done = true;
            } else if (c == '\0') {
                n = 0;
            } else {
                dst[n++] = c;
                if (n == 4 && std::memcmp(dst + 1, "FID", 3) != 0) n = 0;
            }
            if (n >= room) done = true;
            if (done) break;
        }
    }
    dst[n] = '\0';
    // Fewer than 6 characters (just "MFID" and one more) count as no identity text at all.
    if (n < 6) {
        dst[0] = '\0';
        return 0;
    }
    return n;
}

double TDeviceDSP::TimeStep() const { return 2000 / Info.TimeBase; }
