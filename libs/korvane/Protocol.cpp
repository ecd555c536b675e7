// The wire commands of the device classes: control word, DAC, ADC, gain and mode bytes, the
// accumulation start and wait, the block and run-length downloads with their checksums and
// retries, and the log-and-resync after a failed exchange.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "host/abi/MeasParams.h"
#include "host/abi/Port.h"
#include "libs/korvane/RelmoPlus.h"
#include "model/LogFile.h"
#include "model/Saturate.h"

namespace {

void PutBE(uint8_t* to, int v) {
    to[0] = uint8_t((v >> 8) & 0xFF);
    to[1] = uint8_t(v & 0xFF);
}

// The link's Timeout lowered to at most ms for the reads of a scope, and put back after them.
class TLoweredTimeout {
public:
    TLoweredTimeout(TPort* link, int ms) : link(link), saved(link->Timeout) {
        if (ms < saved) link->Timeout = ms;
    }
    ~TLoweredTimeout() { link->Timeout = saved; }
    TLoweredTimeout(const TLoweredTimeout&) = delete;
    TLoweredTimeout& operator=(const TLoweredTimeout&) = delete;

private:
    TPort* link;
    int32_t saved;
};

// Words of a run-length answer from reads of at most 64 bytes; an odd byte waits for the next
// chunk. The first bytes are waited for as long as the link waits, the later ones at most
// pauseMs each.
class TWordStream {
public:
    TWordStream(TPort* link, int pauseMs) : link(link), pauseMs(pauseMs) {}
    bool Next(uint16_t* w) {
        while (bytes.size() - pos < 2) {
            const TLoweredTimeout flowing(link, started ? pauseMs : link->Timeout);
            started = true;
            uint8_t chunk[64];
            int n = link->Read(chunk, -64);
            if (n <= 0) {
                // Nothing came: one read of exactly the word's missing bytes.
                const int need = int(2 - (bytes.size() - pos));
                n = link->Read(chunk, need) ? need : 0;
                if (n <= 0) return false;
            }
            bytes.erase(bytes.begin(), bytes.begin() + long(pos));
            pos = 0;
            bytes.insert(bytes.end(), chunk, chunk + std::min(n, 64));
        }
        *w = uint16_t(bytes[pos] | bytes[pos + 1] << 8);
        pos += 2;
        return true;
    }

private:
    TPort* link;
    int pauseMs;
    bool started = false;
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

} // namespace

// ---- single commands

void TRelmoBase::SendControlWord(uint16_t w) {
    if (Error || !Link) return;
    uint8_t b[3] = {0x85, 0, 0};
    PutBE(b + 1, w);
    Link->Write(b, 3);
}

int TRelmoBase::SetDac(int value, int mode) {
    if (Error || !Link) return 0;
    if (mode == 2) {
        SendControlWord(uint16_t(value + 0x800));
        return 1;
    }
    if (Protocol != 0) return 1;
    uint8_t b[4] = {0xA3, 0, 0, uint8_t(mode)};
    PutBE(b + 1, (value >> 4) & 0xFFFF);
    Link->Write(b, 4);
    uint8_t a = 0;
    if (!Link->ReadByte(&a)) {
        Error = reNoDac;
        return 0;
    }
    return 1;
}

void TRelmoBase::SetDacForLevel(double level) {
    if (Error || DacSlope == 0) return;
    const double v = (DacState.Ratio[0] - level) / DacSlope + DacState.DacValue;
    SetDac(std::clamp(SaturateCast<int>(v), 0, 65535), 1);
}

bool TRelmoBase::ReadAdc(uint8_t channel, uint16_t* value) {
    if (Error || !Link || !value) return false;
    Link->WriteByte(0xA5);
    Link->WriteByte(channel);
    return Link->ReadWord(value);
}

void TRelmoBase::SelectGain(uint8_t value, uint8_t code) {
    if (Error || !Link || Ring.NumOvl < 3 || code == LastGainCode) return;
    const uint8_t b[3] = {0x12, code, value};
    Link->Write(b, 3);
    LastGainCode = code;
}

void TRelmoBase::SetModeByte(uint8_t value) {
    if (Error || !Link) return;
    const uint8_t b[2] = {0x0C, value};
    Link->Write(b, 2);
}

int TRelmoBase::PulseToSamples(const TParametersMF* set) {
    if (!set) return 1;
    return SaturateCast<int>(set->PulseNS / TimeStep() + 0.125);
}

// ---- failure

TRelmoBase::TDrain TRelmoBase::DrainInput() {
    TDrain drain;
    if (!Link) return drain;
    const auto deadline = Now() + std::chrono::milliseconds(kDrainMs);
    // Each read waits only the drain's short time-out for a byte: what the instrument still
    // sends is on its way already, and the read that finds nothing must not take the link's
    // whole time-out. Reads take what has come, a chunk at a time, so that a long stream of
    // bytes nobody asked for (a megabyte behind a download) is gone well before the deadline.
    const TLoweredTimeout quick(Link, kDrainReadMs);
    uint8_t chunk[kDrainChunk];
    while (Now() < deadline) {
        const int n = Link->Read(chunk, -kDrainChunk);
        if (n <= 0) {
            drain.Quiet = true;
            break;
        }
        drain.Bytes += std::min(n, kDrainChunk);
    }
    return drain;
}

bool TRelmoBase::ReadAnswer(uint8_t* data, int count) {
    if (count <= 0) return true;
    if (!Link->Read(data, 1)) return false;
    if (count == 1) return true;
    const TLoweredTimeout flowing(Link, kAnswerPauseMs);
    return Link->Read(data + 1, count - 1) != 0;
}

int TRelmoBase::LogAndResync(const char* tag, int number) {
    Error = 0;
    const TDrain drain = DrainInput();
    // Bytes beyond what the failed exchange still owed (a download's rest, or a late answer of
    // a command: never more than kLateAnswerBytes) came unasked: the log says so, since they and
    // not the exchange are what went wrong.
    if (!drain.Quiet || drain.Bytes > int64_t(DrainBound) + kLateAnswerBytes) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "%lld bytes thrown away%s", static_cast<long long>(drain.Bytes),
                      drain.Quiet ? "" : ", and more still coming");
        LogError('O', "the instrument sent bytes it was not asked for:", detail);
    }
    uint8_t v = 0;
    ReadRunningVersion(&v);
    char text[64], detail[24];
    std::snprintf(text, sizeof text, "%s%s", tag, Error ? " err" : "-res");
    std::snprintf(detail, sizeof detail, "%d", number);
    LogError('O', text, detail);
    return Error;
}

// ---- downloads

int TRelmoBase::LoadBlock(int a, int step, int count, int shift, uint32_t* values, int wide) {
    if (Error || !Link) return 0;
    if (count <= 0) return 1;
    if (!values || step < 1) return 0;
    const int bpp = wide ? 4 : 3;
    const bool summed = ModeRecord[msseMode] && step > 1;
    int s = 0;
    int flags = 0;
    if (summed) {
        flags = wide ? 0x8000 : 0xC000;
        if (shift == 0) {
            const int bl = BitLen(uint64_t(Scaling.FullScale) * uint64_t(step));
            s = bl < 25 ? 0 : bl - 24;
        } else {
            s = BitLen(uint64_t(step - 1));
        }
    }
    uint8_t cmd[10];
    cmd[0] = 0x76;
    cmd[1] = uint8_t(int8_t(shift - s));
    PutBE(cmd + 2, Ring.RingSize > 0 ? (Ring.RingPos + a) % Ring.RingSize : Ring.RingPos + a);
    PutBE(cmd + 4, Ring.BufferBase + a);
    PutBE(cmd + 6, step);
    PutBE(cmd + 8, (count & 0x3FFF) | flags);
    const bool crc = CrcCounter() != 0;
    const size_t bytes = size_t(count) * size_t(bpp) + (crc ? 2 : 0);
    std::vector<uint8_t> buffer(bytes);
    DrainBound = int(bytes);
    bool ok = false;
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
        Link->Write(cmd, 10);
        if (!ReadAnswer(buffer.data(), int(bytes))) {
            LogAndResync("ld_block:", a / count);
            // A block that did not come has no checksum to pass: with checksums on it counts
            // as a failed one and takes up the check's attempt as well, logged as what it was.
            if (crc) {
                CountCrcFailure();
                LogAndResync("No answer", 0);
                ++attempt;
            }
            continue;
        }
        uint32_t sum = 0;
        for (int i = 0; i < count; ++i) {
            const uint8_t* p = buffer.data() + size_t(i) * size_t(bpp);
            uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            sum += p[0] + 256u * p[1] + p[2];
            if (bpp == 4) {
                v |= uint32_t(p[3]) << 24;
                sum += 256u * p[3];
            }
            if (summed) v = uint32_t((uint64_t(v) << s) & 0xFFFFFFFFu) / uint32_t(step);
            values[i] = v;
        }
        if (crc) {
            const uint16_t got = uint16_t(buffer[bytes - 2] | buffer[bytes - 1] << 8);
            if (got != uint16_t(sum)) {
                CountCrcFailure();
                LogAndResync("Bad CRC", 0);
                continue;
            }
        }
        ok = true;
    }
    DrainBound = 0;
    if (!ok) {
        Error = reDownload;
        return 0;
    }
    return 1;
}

int TRelmoBase::LoadOverBlock(int a, int step, int count, int shift, uint32_t* values, int threshold,
                              uint32_t saturation) {
    if (Error || !Link) return 0;
    if (count <= 0) return 1;
    if (!values || step < 1) return 0;
    std::vector<uint32_t> pre;
    const int down = std::clamp(-shift, 0, 31);
    if (threshold < (DacState.Ratio[std::clamp(Passes.Pass, 0, 2)] + 0.05) * double(saturation >> down) && shift < -1 &&
        threshold < 0x4000) {
        pre.assign(size_t(count), 0);
        if (!LoadOverBlock(a, step, count, shift, pre.data(), 0x4000, saturation)) return 0;
        shift += 2;
        threshold = (threshold * 4) & 0xFFFF;
    }
    Link->Delay(3);
    // Words come back shifted right by -shift (at most 8) and are shifted left again here. A
    // positive shift (sums narrower than 16 bits, widened by the instrument to fill the word) is
    // undone by shifting right, so points keep the scale of the raw sums.
    const int s = std::clamp(-shift, 0, 8);
    const int narrow = std::clamp(shift, 0, 31);
    auto point = [s, narrow](uint32_t w) { return (w << s) >> narrow; };
    uint8_t cmd[12];
    cmd[0] = 0x76;
    cmd[1] = uint8_t(int8_t(shift));
    PutBE(cmd + 2, Ring.RingSize > 0 ? (Ring.RingPos + a) % Ring.RingSize : Ring.RingPos + a);
    PutBE(cmd + 4, Ring.BufferBase + a);
    PutBE(cmd + 6, step);
    PutBE(cmd + 8, (count & 0x3FFF) | 0x4000);
    PutBE(cmd + 10, threshold & 0xFFFF);
    const bool crc = CrcCounter() != 0;
    const uint32_t marker = std::min(point(0xFFFF), saturation);
    DrainBound = count * 2 + 2;
    bool ok = false;
    for (int left = 3; left >= 0 && !ok; --left) {
        Link->Write(cmd, 12);
        TWordStream in(Link, kAnswerPauseMs);
        int idx = 0;
        uint32_t sum = 0;
        bool failed = false;
        while (idx < count) {
            uint16_t w = 0;
            if (!in.Next(&w)) {
                failed = true;
                break;
            }
            sum += w;
            if (w != 0xFFFF) {
                values[idx++] = point(w);
                continue;
            }
            uint16_t L = 0;
            if (!in.Next(&L) || L == 0 || idx + L > count) {
                failed = true;
                break;
            }
            sum += L;
            values[idx++] = marker;
            for (int k = 1; k < L; ++k) values[idx++] = saturation;
        }
        if (failed) {
            LogAndResync("ld_over:", idx);
            continue;
        }
        if (crc) {
            uint16_t c = 0;
            if (!in.Next(&c)) {
                LogAndResync("ld_over:", idx);
                continue;
            }
            if (c != uint16_t(sum)) {
                CountCrcFailure();
                continue;
            }
        }
        ok = true;
    }
    DrainBound = 0;
    if (!ok) {
        Error = reDownload;
        return 0;
    }
    if (!pre.empty()) {
        for (int i = 0; i < count; ++i) {
            const uint32_t f = values[i];
            if ((f >> s) == 0xFFFF)
                values[i] = pre[size_t(i)];
            else if (pre[size_t(i)] == saturation)
                values[i] = f | (0x30000u << s);
            else
                values[i] = ((((f >> s) != 0) ? 1u : 0u) + (pre[size_t(i)] >> s)) << s;
        }
    }
    return 1;
}

// ---- accumulation

int TRelmoBase::StartAccumulation(const TAcqRecord& acq) {
    if (Error || !Link) return 0;
    uint8_t op = 0x8F;
    if (acq.Sum == 4.0 && acq.Takt == 8)
        op = 0x89;
    else if (acq.Sum == 2.0 && acq.Takt == 4)
        op = 0x88;
    else if (acq.Takt == 2 && acq.Sum == 1.0 && acq.Serial == 1)
        op = 0x84;
    else if (acq.Takt == 2 && acq.Sum == 1.0 && acq.Serial == 2)
        op = 0x86;
    else if (acq.Takt == 2 && acq.Sum == 1.0 && acq.Serial == 4)
        op = 0x8A;
    if (op == 0x8F) {
        uint8_t b[5] = {0x8F, uint8_t(acq.Takt / 2), uint8_t(SaturateCast<int>(acq.Sum)), 0, 0};
        PutBE(b + 3, Plan.Runs);
        Link->Write(b, 5);
    } else {
        uint8_t b[3] = {op, 0, 0};
        PutBE(b + 1, Plan.Runs);
        Link->Write(b, 3);
    }
    if (ModeRecord[mvA]) Ring.RingPos = int(uint32_t(Ring.RingPos + Plan.Runs) & DacState.Mask);
    return 1;
}

int TRelmoPlus::StartAccumulation(const TAcqRecord& acq) {
    if (Error || !Link) return 0;
    if (ModeRecord[mModeZ]) {
        const int64_t n = int64_t(Plan.Runs) * Plan.SweepsPerStart;
        int sh = 0;
        if (n > 0) {
            const double x = double((Run.Accumulated / n + 1) * n) * acq.Sum;
            if (x > 0) sh = std::max(0, int(std::ceil(std::log2(x))) - 8);
        }
        SegmentTable.Rows[6].SegPoints = uint16_t(uint32_t(sh) >> 16);
        SegmentTable.Rows[6].SegPerPhase = uint16_t(sh & 0xFFFF);
        uint8_t word[2];
        PutBE(word, uint16_t(-sh));
        TransferBlock(word, "DM", uint16_t(AdrPrm + 43), 1, 1);
        if (Error) return 0;
    }
    uint8_t b[5] = {0x8F, uint8_t(acq.Takt / 2), uint8_t(SaturateCast<int>(acq.Sum)), 0, 0};
    PutBE(b + 3, Plan.Runs);
    Link->Write(b, 5);
    if (ModeRecord[mvA] == 1) Ring.RingPos = int(uint32_t(Ring.RingPos + Plan.Runs) & DacState.Mask);
    return 1;
}

int TRelmoBase::WaitAccumulation(const TParametersMF& set) {
    if (Error || !Link) return 0;
    const double t = set.LmaxNS * 1e-9 * set.ScaleAVR * set.Serial;
    const int attempts = SaturateCast<int>(t * 1000 * 1.25 * 2 / std::max(WaitUnit, 1)) + 1;
    const auto budget = std::chrono::duration<double>(std::max(t, 0.0) * 2.5 + Link->Timeout * 1e-3);
    const auto deadline = Now() + std::chrono::duration_cast<TClock::duration>(budget);
    bool ok = false;
    for (int i = 0; i < attempts && !ok; ++i) {
        if (Protocol != 0) {
            ok = Link->ReadWord(&Run.Status);
        } else {
            uint8_t b = 0;
            ok = Link->ReadByte(&b);
        }
        if (!ok && Now() >= deadline) break;
    }
    if (ok && Protocol == 0) {
        Link->WriteByte(0x00);
        if (!Link->ReadWord(&Run.Status)) {
            Error = deNoData;
            return 0;
        }
    }
    if (!ok) {
        LogAndResync("wait", Run.Accumulated);
        Error = reWaitTimeout;
        return 0;
    }
    Run.Accumulated += Plan.Runs * Plan.SweepsPerStart;
    return 1;
}

// ---- set-up of the older generation

int TRelmoBase::SendMeasSetup() {
    if (Error || !Link) return 0;
    uint8_t ack = 0;
    Link->WriteByte(0x81);
    Link->WriteByte(AcqRecord.Serial);
    Link->WriteWordBE(uint16_t(Plan.PulseSamples));
    Link->WriteByte(Plan.SweepsPerStart);
    bool ok = Link->ReadByte(&ack);
    if (ok) {
        Link->WriteByte(0x82);
        Link->WriteWordBE(uint16_t(Ring.RingPos));
        Link->WriteWordBE(uint16_t(Ring.BufferBase));
        Link->WriteWordBE(uint16_t(Plan.PointCount));
        Link->WriteByte(ModeRecord[mvA]);
        Link->WriteWordBE(uint16_t(Plan.Window.StartSkip / 4));
        Link->WriteByte(ModeRecord[mvZ]);
        Link->WriteByte(0x90);
        Link->WriteWordBE(uint16_t(Ring.RingPos));
        Link->WriteWordBE(uint16_t(Ring.BufferBase));
        Link->WriteWordBE(uint16_t(Plan.RawLength));
        ok = Link->ReadByte(&ack);
    }
    if (!ok) {
        LogAndResync("set_meas", Run.Accumulated);
        Error = reNoAcknowledge;
        return 0;
    }
    return 1;
}

int TRelmoPlus::SegmentStatus() {
    if (!Link) return 0;
    uint8_t status = 0;
    int code = 0;
    if (!Error) {
        Link->WriteByte(0x91);
        code = Link->ReadByte(&status) ? 0 : reNoAcknowledge;
    } else {
        code = Error;
    }
    if (code) {
        LogAndResync("clr_ovl", Run.Accumulated);
        Error = code;
        return 0;
    }
    if (status == 7) return 1;
    uint8_t v = 0;
    return ReadRunningVersion(&v) ? 1 : 0;
}
