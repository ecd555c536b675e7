// Reading an accumulated trace: the scaling of raw sums into normalised samples, the block and
// run-length reads of the runs a part asks for (walking the segment table on the newer
// generation, and rebuilding the interleaved phases of ModeZ), the zero and noise levels, and
// the corrections of hardware artefacts (segment steps, receiver bandwidth, overshoot).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/abi/Port.h"
#include "host/abi/UnitOTDR.h"
#include "libs/korvane/LinCode.h"
#include "libs/korvane/RelmoPlus.h"
#include "model/LogFile.h"
#include "model/Saturate.h"

namespace {

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

uint32_t Clamp32(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, int64_t(UINT32_MAX))); }

// The samples of a part at the top of the scale, as the receiver gave them: a filter that runs
// after the read smooths them with their neighbours, and they are put back.
class TClippedTops {
public:
    explicit TClippedTops(const TLinCode& part);
    void Restore(TLinCode& part) const;

private:
    std::vector<std::pair<int, uint32_t>> Tops;
};

TClippedTops::TClippedTops(const TLinCode& part) {
    if (!part.Main.Data || part.Main.Count <= 0 || part.Ceiling == 0) return;
    // Within a few standard deviations of the dark noise of the top: as far as the noise of
    // the sums lets a sample of a saturated converter lie below it.
    const uint64_t margin = std::max<uint64_t>(4 * uint64_t(part.Noise), 1);
    const uint32_t level = part.Ceiling > margin ? uint32_t(part.Ceiling - margin) : 0;
    for (int i = 0; i < part.Main.Count; ++i)
        if (part.Main.Data[i] >= level) Tops.emplace_back(i, part.Main.Data[i]);
}

void TClippedTops::Restore(TLinCode& part) const {
    if (!part.Main.Data) return;
    for (const auto& [i, v] : Tops)
        if (i < part.Main.Count) part.Main.Data[i] = std::max(part.Main.Data[i], v);
}

} // namespace

// ---- scaling

void TRelmoBase::ComputeScaling(int mainCount, int mainStep) {
    const double maxCode = Adc ? Adc->MaxCode : 0;
    const double sum = AcqRecord.Sum;
    const int64_t acc = Run.Accumulated;
    uint64_t fullScale = uint64_t(SaturateCast<int64_t>(maxCode * double(acc) * sum));
    uint64_t offset = uint64_t(SaturateCast<int64_t>(sum * double(acc))) + fullScale;
    Scaling.Wide = ModeRecord[msseMode] && mainCount != 0 &&
                   BitLen(uint64_t(acc) * uint64_t(std::max(mainStep, 1))) * 0.5 +
                           BitLen(uint64_t(SaturateCast<int64_t>(maxCode * sum))) >
                       23;
    Scaling.Shift = 0;
    const int w = Scaling.Wide ? 27 : 24;
    int b = BitLen(fullScale);
    if (b > w) {
        Scaling.Shift = w - b;
        fullScale >>= b - w;
        offset >>= b - w;
        b = w;
    }
    Scaling.UpShift = w - b;
    Scaling.FullScale = uint32_t(fullScale);
    Scaling.Offset = uint32_t(std::min<uint64_t>(offset, UINT32_MAX));
    Scaling.Top = uint32_t(fullScale << Scaling.UpShift);
}

uint32_t TRelmoBase::Normalise(uint64_t v) const {
    const uint64_t x = v >= Scaling.Offset ? v - Scaling.Offset : v;
    if (x > Scaling.FullScale) return 0;
    return uint32_t((Scaling.FullScale - x) << Scaling.UpShift);
}

// ---- a part

int TRelmoBase::ReadPart(TLinCode* part) {
    if (Error || !part) return 0;
    ComputeScaling(part->Main.Count, part->Main.Step);
    auto zeroInto = [&] {
        int level = 0, noise = 0, full = 0;
        const auto [start, length] = part->ZeroWindow();
        if (!MeasureZero(start, 1, length, &level, &noise, &full)) return false;
        part->Zero = uint32_t(std::max(level, 0));
        part->Noise = uint32_t(std::max(noise, 0));
        part->Ceiling = uint32_t(full);
        return true;
    };
    const int pass = std::clamp(Passes.Pass, 0, 2);
    if (pass != 0 && zeroInto() && part->Ceiling) DacState.Ratio[pass] = double(part->Zero) / part->Ceiling;
    if (!ReadSegments(part)) return 0;
    // The zero is read where the fibre has ended. Light in the noise window would become the
    // zero, every level would be read against it and the trace would fall to an end that is not
    // there: the zero and the noise come from the window's dark end, and a window lit to its end
    // (the fibre reaches into it and leaves too little darkness there, or goes on past the
    // range) gives no zero at all. A refresh of an averaged run is not held to that: the run
    // gathers on, and the read that ends it decides (the refresh is not shown).
    const TWindowVerdict light = pass == 0 ? NoiseWindowVerdict(*part) : TWindowVerdict();
    if (light.Light == wlThrough && !Run.WindowRefuses) {
        Run.WindowLit = true;
    } else if (light.Light == wlThrough) {
        LogError('O', "the fibre reaches into the noise window at the end of the range: no dark zero level", "");
        Error = reFibreBeyondRange;
        return 0;
    }
    if (light.Light == wlDarkTail) part->SetDarkEnd(light.DarkStart, light.DarkLength);
    if (pass == 0 && part->Main.Step == 1) {
        part->ZeroLevel();
        part->NoiseSigma();
    }
    if (part->Zero == 0 && zeroInto() && part->Ceiling) DacState.Ratio[pass] = double(part->Zero) / part->Ceiling;
    {
        // The filters smooth the samples; a top the receiver clipped stays clipped in them, so
        // that the trace still tells a reflection held at the top of the scale from one below it.
        const TClippedTops clipped(*part);
        FilterHw(part);
        if (Unit && Plan.PulseSamples * TimeStep() < Unit->tBE) FilterStart(part);
        clipped.Restore(*part);
    }
    part->Accumulations = uint32_t(std::max(int(Run.Accumulated), 0));
    if (Traces.Total) part->Accumulate(*Traces.Total);
    if (!ModeRecord[mtwoK] && Plan.Runs > 0 && Plan.SweepsPerStart > 0 &&
        Run.Accumulated / Plan.Runs / Plan.SweepsPerStart == Plan.RefreshUnit) {
        if (!Traces.Total) Traces.Total = std::make_unique<TLinCode>();
        Traces.Total->Assign(*part);
    }
    if (Unit) {
        part->Gain = Unit->GainToActive();
        if (Unit->lowM) {
            const double c = Unit->LevelCorrection(0, 0);
            if (c != 0) part->Gain /= c;
            part->Linearise(0, 0);
        } else {
            part->Linearise(Unit->LF, Unit->LF2);
        }
    }
    return Error == 0 ? 1 : 0;
}

TWindowVerdict TRelmoBase::NoiseWindowVerdict(const TLinCode& part) {
    TWindowVerdict verdict = part.NoiseWindowLight();
    if (verdict.Light != wlThrough) return verdict;
    bool sparse = false;
    for (const TDimCode* run : {&part.Front, &part.Main, &part.Back})
        if (!run->Empty() && run->Step != 1) sparse = true;
    TLinCode window;
    const TLinCode* judged = &part;
    if (sparse && part.NoiseLength > 0) {
        window.NoiseStart = part.NoiseStart;
        window.NoiseLength = part.NoiseLength;
        window.Main.First = part.NoiseStart;
        window.Main.Count = part.NoiseLength;
        if (!window.Main.Alloc() ||
            !ReadTrace(window.Main.First, 1, window.Main.Count, window.Main.Data.get(), nullptr, nullptr))
            return TWindowVerdict();
        verdict = window.NoiseWindowLight();
        judged = &window;
    }
    // Light to the window's end refuses the run: the fibre goes on past the range. But the noise
    // of a short window's last quarter, and the medians of samples that sit on a few codes or in
    // two groups a step apart (the phases of an interleaved read), scatter so far from one read of
    // a dark window to the next that now and then a dark window seems lit: a fast run, which
    // judges every refresh on its own, sooner or later refused a fibre that ends well inside its
    // range, and an interleaved read refused one now and then. The refusal stands only where the
    // steady statistics see the window lit to its end too; otherwise their verdict holds. A read
    // that does not refuse (a refresh of an averaged run) keeps the fine verdict.
    if (verdict.Light == wlThrough && Run.WindowRefuses) verdict = judged->SteadyNoiseWindowLight();
    return verdict;
}

int TRelmoBase::ReadSegments(TLinCode* part) {
    LastGainCode = -1;
    for (TDimCode* run : {&part->Front, &part->Back, &part->Main}) {
        if (run->Count > 0 && !run->Data) continue;
        if (!ReadTrace(run->First, run->Step, run->Count, run->Data.get(), &part->Ceiling, &part->Floor)) return 0;
    }
    return 1;
}

int TRelmoBase::ReadTrace(int first, int step, int n, uint32_t* values, uint32_t* full, uint32_t* threshold) {
    if (Error || !Link) return 0;
    if (n <= 0) return 1;
    if (!values || step < 1) return 0;
    const int sse = ModeRecord[msseMode] ? 1 : 0;
    const int64_t z = ModeRecord[mModeZ] ? 2 : 1;
    int64_t tail = ((int64_t(first) + int64_t(step) * (n + sse)) * z + step - Plan.RawLength - 1) / step;
    if (tail < 1) tail = 0;
    const int start = std::max(first, 0);
    const int64_t head = (int64_t(start) - first) / step;
    const int64_t c = n - head - tail;
    if (c <= 0) {
        std::fill(values, values + n, 0u);
        if (full) *full = Scaling.Top;
        if (threshold) *threshold = 0;
        return 1;
    }
    int d;
    const int maxBlock = Link->MaxBlock();
    if (maxBlock < 0)
        d = int(c);
    else if (maxBlock > 0)
        d = std::max(maxBlock / 3, 1);
    else
        d = Link->GetSpeed() <= 200000 ? 64 : 512;
    uint32_t* at = values + head;
    uint32_t thr = 0;
    if (Passes.Pass != 0) {
        const int e = BitLen(Scaling.FullScale);
        Passes.GainLimit = Passes.PassGain * ((Unit && Unit->lowM && Passes.Pass == 1) ? 10 : 1.4);
        const double g = DacState.Ratio[std::clamp(Passes.Pass, 0, 2)];
        const uint64_t h = uint64_t(SaturateCast<int64_t>((g + (1 - g) / Passes.GainLimit) * Scaling.Offset));
        // h is the pass's floor in light: the dark level plus 1 / GainLimit of the span above
        // it. Where the pass sees less light than that, the normal gain is linear and the pass
        // is not needed. The instrument compares raw sums, which fall as the light grows, so the
        // threshold word is the raw sum at that floor, Offset - h, in the 16 bits of the
        // download: every point at or above it comes back in a saturated run. (h - Offset, the
        // same distance with the sign turned, wraps in the 16-bit field and would mark all but
        // the brightest few points of the pass as saturated.)
        auto toWord = [e](uint64_t v) { return e >= 16 ? v >> (e - 16) : v << (16 - e); };
        const int word = int(std::clamp<int64_t>(int64_t(toWord(Scaling.Offset)) - int64_t(toWord(h)), 0, 0xFFFF));
        if (!LoadOverBlock(start, step, int(c), 16 - e, at, word, Scaling.FullScale)) return 0;
        thr = uint32_t(h >> std::clamp(-Scaling.Shift, 0, 63));
    } else {
        for (int64_t done = 0; done < c; done += d) {
            const int size = int(std::min<int64_t>(d, c - done));
            if (!LoadBlock(int(start + step * done), step, size, Scaling.Shift, at + done, Scaling.Wide)) return 0;
        }
    }
    for (int64_t i = 0; i < head; ++i) values[i] = values[head];
    for (int64_t i = n - tail; i < n; ++i) values[i] = values[i - 1];
    for (int i = 0; i < n; ++i) values[i] = Normalise(values[i]);
    if (threshold) *threshold = thr << Scaling.UpShift;
    if (full) *full = Scaling.Top;
    return 1;
}

// ---- zero and noise

bool TRelmoBase::SumAfter(const uint8_t* command, int n, double* sum) {
    if (Error || !Link) return false;
    Link->Write(command, n);
    return ReadSum(sum) != 0;
}

namespace {

// The 40 bits of a sum answer.
constexpr uint64_t kSumMask = (uint64_t(1) << 40) - 1;

} // namespace

void TRelmoBase::SumCommand(uint8_t* cmd, uint8_t opcode, int a, int step, int count, int mean) const {
    cmd[0] = opcode;
    cmd[1] = uint8_t(int8_t(Scaling.Shift));
    const int ring = Ring.RingSize > 0 ? (Ring.RingPos + a) % Ring.RingSize : Ring.RingPos + a;
    cmd[2] = uint8_t(ring >> 8);
    cmd[3] = uint8_t(ring);
    cmd[4] = uint8_t((Ring.BufferBase + a) >> 8);
    cmd[5] = uint8_t(Ring.BufferBase + a);
    cmd[6] = uint8_t(step >> 8);
    cmd[7] = uint8_t(step);
    cmd[8] = uint8_t(count >> 8);
    cmd[9] = uint8_t(count);
    cmd[10] = uint8_t(mean >> 8);
    cmd[11] = uint8_t(mean);
}

TRelmoBase::TSumCheck TRelmoBase::CheckedSum(uint8_t opcode, int a, int step, int count, int mean, uint64_t* sum) {
    const int n = opcode == 0x7A ? 12 : 10;
    auto ask = [&](int from, int points, uint64_t* value) {
        uint8_t cmd[12];
        SumCommand(cmd, opcode, from, step, points, mean);
        double v = 0;
        if (!SumAfter(cmd, n, &v)) return false;
        *value = uint64_t(v) & kSumMask;
        return true;
    };
    uint64_t whole = 0, first = 0, second = 0;
    if (!ask(a, count, &whole)) return scNoAnswer;
    *sum = whole;
    // One point has no halves: it is asked twice.
    const int h = count / 2;
    if (h == 0) {
        if (!ask(a, count, &first)) return scNoAnswer;
        return first == whole ? scGood : scSpoiled;
    }
    const int middle = int(std::clamp<int64_t>(int64_t(a) + int64_t(step) * h, INT32_MIN, INT32_MAX));
    if (!ask(a, h, &first) || !ask(middle, count - h, &second)) return scNoAnswer;
    // How far the halves miss the whole, either way round the answer's 40 bits.
    const uint64_t over = (first + second - whole) & kSumMask;
    const uint64_t miss = std::min(over, (kSumMask + 1 - over) & kSumMask);
    return miss <= SumHalvesSlack() ? scGood : scSpoiled;
}

uint64_t TRelmoBase::SumHalvesSlack() const {
    // Shifted sum by sum, the whole and each half are rounded to a code of their own, each to
    // less than a code from its exact value, whichever way the instrument rounds: the halves
    // then add up to the whole within two codes. That moves the mean of the points by less than
    // the rounding itself; a spoiled byte moves a sum by far more.
    constexpr uint64_t kHalves = 2;
    return Scaling.Shift < 0 ? kHalves : 0;
}

int TRelmoBase::MeasureZero(int a, int step, int count, int* level, int* noise, int* full) {
    if (Error || !Link) return 0;
    *full = int(std::min<uint32_t>(Scaling.Top, INT32_MAX));
    auto fail = [&] {
        LogAndResync("zero", Run.Accumulated);
        Error = reZeroSum;
        return 0;
    };
    if (count <= 0) return fail();
    // Neither sum carries a checksum: each is read whole and in halves (CheckedSum), and a zero
    // sum's mean, Offset taken off one that reaches it, must be at most full scale. A sum that
    // fails is a spoiled answer, resynchronised and asked again; one spoiled every time fails
    // the zero measurement with the sums logged.
    auto spoiled = [&](const char* tag, int attempt, const char* what, uint64_t sum) {
        LogAndResync(tag, Run.Accumulated);
        if (attempt < kZeroSumAttempts - 1) return false;
        char detail[160];
        std::snprintf(detail, sizeof detail, "%s sum %llu over %d points from %d, step %d, asked %d times", what,
                      static_cast<unsigned long long>(sum), count, a, step, kZeroSumAttempts);
        LogError('O', "the instrument's zero and noise sums are spoiled:", detail);
        Error = reZeroSum;
        return true;
    };
    uint64_t sum = 0;
    double mr = 0;
    for (int attempt = 0;; ++attempt) {
        const TSumCheck check = CheckedSum(0x78, a, step, count, 0, &sum);
        if (check == scNoAnswer) return fail();
        mr = double(sum) / count;
        if (mr >= Scaling.Offset) mr -= Scaling.Offset;
        if (check == scGood && mr <= Scaling.FullScale) break;
        if (spoiled("Bad zero", attempt, "zero", sum)) return 0;
    }
    const double up = std::ldexp(1.0, Scaling.UpShift);
    *level = SaturateCast<int>(std::round((Scaling.FullScale - mr) * up));
    const int rounded = SaturateCast<int>(std::round(mr));
    for (int attempt = 0;; ++attempt) {
        const TSumCheck check = CheckedSum(0x7A, a, step, count, rounded, &sum);
        if (check == scNoAnswer) return fail();
        if (check == scGood) break;
        if (spoiled("Bad noise", attempt, "noise", sum)) return 0;
    }
    if (sum == 0) {
        *noise = 0;
        return 1;
    }
    double v = double(sum) / count;
    if (!(v > 0)) v = 1.0;
    *noise = std::max(SaturateCast<int>(std::round(std::sqrt(v) * up)), 1);
    return 1;
}

int TRelmoPlus::MeasureZero(int a, int step, int count, int* level, int* noise, int* full) {
    if (Error || !Link) return 0;
    if (ModeRecord[mtwoK]) SetDac((ZeroCounter.fetch_add(1) & 0xFF) * 256, 1);
    if (ModeRecord[mModeZ]) {
        a /= 2;
        count /= 2;
    }
    if (count <= 0) return TRelmoBase::MeasureZero(a, step, count, level, noise, full);
    const int acc = Run.Accumulated;
    if (ModeRecord[mvZ] && (acc & 0x1000))
        SetDacForLevel(DacState.LevelLow + ((acc >> 12) % 16) * (DacState.LevelHigh - DacState.LevelLow) * 0.0625);
    const int savedPos = Ring.RingPos, savedBase = Ring.BufferBase;
    const int rows = UsedRows();
    step = std::max(step, 1);
    int64_t L = 0, N = 0;
    int rest = count;
    int idx = std::max(a, 0);
    int result = 1;
    for (int r = 0; r < rows && rest > 0; ++r) {
        const TSegmentRow& row = SegmentTable.Rows[r];
        if (row.SegPoints <= idx) {
            idx -= row.SegPoints;
            continue;
        }
        const int pts = std::min((step + row.SegPoints - idx - 1) / step, rest);
        const int next = (step + row.SegPoints - idx - 2) % step;
        if (rows > 1 || ModeRecord[mModeZ]) {
            LastGainCode = -1;
            SelectGain(uint8_t(row.SegGain), uint8_t(row.SegCode));
        }
        if (!ModeRecord[mvA]) Ring.RingPos = row.SegRingPos;
        Ring.BufferBase = row.SegBase;
        if (ModeRecord[mvA2]) {
            Ring.RingSize = std::max<int>(row.SegPoints, 1);
            Ring.RingPos = (Run.Status + Ring.RingPos) % Ring.RingSize;
        } else {
            Ring.RingSize = 0x4000 - Ring.RingStart;
        }
        int l = 0, nz = 0;
        result = TRelmoBase::MeasureZero(idx, step, pts, &l, &nz, full);
        if (!result) break;
        L += int64_t(l) * pts;
        N += int64_t(nz) * pts;
        rest -= pts;
        idx = next;
    }
    if (result) {
        *level = int(L / count);
        *noise = int(N / count);
    }
    Ring.RingPos = savedPos;
    Ring.BufferBase = savedBase;
    return result;
}

// ---- segment-walking reads of the newer generation

int TRelmoPlus::LoadBlock(int a, int step, int count, int shift, uint32_t* values, int wide) {
    if (Error || !Link) return 0;
    if (count <= 0) return 1;
    if (!values || step < 1) return 0;
    const int savedPos = Ring.RingPos, savedBase = Ring.BufferBase;
    const int rows = UsedRows();
    int lead = 0;
    if (a < 0) {
        lead = std::min(-a, count);
        a = 0;
    }
    int done = lead;
    int result = 1;
    for (int r = 0; r < rows && done < count; ++r) {
        const TSegmentRow& row = SegmentTable.Rows[r];
        if (row.SegPoints <= a) {
            a = std::max(a - row.SegPoints - SegmentSkip(r, step), 0);
            continue;
        }
        const int pts = std::min(((ModeRecord[msseMode] ? 0 : step - 1) + row.SegPoints - a) / step, count - done);
        SelectGain(uint8_t(row.SegGain), uint8_t(row.SegCode));
        if (!ModeRecord[mvA]) Ring.RingPos = row.SegRingPos;
        Ring.BufferBase = row.SegBase;
        if (ModeRecord[mvA2] && r == rows - 1 && Ring.RingSize > 0)
            Ring.RingPos = (Run.Status + Ring.RingPos) % Ring.RingSize;
        if (pts > 0) {
            result = TRelmoBase::LoadBlock(a, step, pts, shift, values + done, wide);
            if (!result) break;
            done += pts;
        }
        const int skip = std::min(std::max(SegmentSkip(r, step), 0), count - done);
        for (int i = 0; i < skip && done > 0; ++i, ++done) values[done] = values[done - 1];
        a = (step + row.SegPoints - a - 2) % step;
        if (a < 0) a += step;
    }
    if (result && done > lead) {
        for (int i = 0; i < lead; ++i) values[i] = values[lead];
        for (; done < count; ++done) values[done] = values[done - 1];
    }
    Ring.RingPos = savedPos;
    Ring.BufferBase = savedBase;
    return result;
}

int TRelmoPlus::LoadOverBlock(int a, int step, int count, int shift, uint32_t* values, int threshold,
                              uint32_t saturation) {
    if (Error || !Link) return 0;
    if (count <= 0) return 1;
    if (!values || step < 1) return 0;
    const int savedPos = Ring.RingPos, savedBase = Ring.BufferBase;
    const int rows = UsedRows();
    int done = 0;
    int result = 1;
    int firstRead = -1; // where the first value of the read landed
    a = std::max(a, 0);
    for (int r = 0; r < rows && done < count; ++r) {
        const TSegmentRow& row = SegmentTable.Rows[r];
        if (row.SegPoints <= a) {
            a -= row.SegPoints;
            continue;
        }
        int repeat = 0;
        if (r > 0) {
            repeat = std::min(std::max(SegmentSkip(r - 1, 1) / step, 0), count - done);
            done += repeat; // filled once the value before them is known
        }
        const int pts = std::min((step - 1 + row.SegPoints - a) / step, count - done);
        SelectGain(uint8_t(row.SegGain), uint8_t(row.SegCode));
        Ring.RingPos = row.SegRingPos;
        Ring.BufferBase = row.SegBase;
        if (pts > 0) {
            result = Options.CmdOver
                         ? LoadOverRuns(a, step, pts, shift, values + done, threshold, saturation, r)
                         : TRelmoBase::LoadOverBlock(a, step, pts, shift, values + done, threshold, saturation);
            if (!result) break;
        }
        // The repeated values take the value before them; at the start of the read, the first
        // value read in this row.
        const int from = done - repeat;
        const uint32_t fill = from > 0 ? values[from - 1] : (pts > 0 ? values[done] : saturation);
        for (int i = from; i < done; ++i) values[i] = fill;
        if (firstRead < 0 && pts > 0) firstRead = done;
        done += std::max(pts, 0);
        a = (step + row.SegPoints - a - 2) % step;
        if (a < 0) a += step;
    }
    if (result && done > 0)
        for (; done < count; ++done) values[done] = values[done - 1];
    Ring.RingPos = savedPos;
    Ring.BufferBase = savedBase;
    return result;
}

int TRelmoPlus::LoadOverRuns(int first, int step, int count, int shift, uint32_t* values, int threshold,
                             uint32_t saturation, int row) {
    if (!Options.CmdOver) return 0;
    if (Error || !Link) return 0;
    if (count <= 0) return 1;
    if (!values || step < 1 || row < 0 || row >= kSegmentRows) return 0;
    const int last = SegmentTable.Rows[row].SegPoints - 1;
    const int64_t end = int64_t(first) + int64_t(step) * count;
    const int chunk = Link->MaxBlock() > 63 ? 170 : 21;
    uint8_t cmd[12];
    const int ring = Ring.RingSize > 0 ? (last + Ring.RingPos) % Ring.RingSize : last + Ring.RingPos;
    const int buf = Ring.BufferBase + last;
    const int thr = threshold / 2;
    const int fields[6] = {ring, buf, 0xFFFF, 0x4003, thr, 0};
    cmd[0] = 0x76;
    cmd[1] = uint8_t(int8_t(shift - 1));
    for (int i = 0; i < 5; ++i) {
        cmd[2 + 2 * i] = uint8_t((fields[i] >> 8) & 0xFF);
        cmd[3 + 2 * i] = uint8_t(fields[i] & 0xFF);
    }
    std::fill(values, values + count, saturation);
    Link->Write(cmd, 12);
    uint8_t answer[8];
    int result = Link->Read(answer, 8);
    if (!result) {
        Error = reDownload;
        return 0;
    }
    int64_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = answer[2 * i] | answer[2 * i + 1] << 8;
    for (int i = 0; i < 3; ++i) {
        w[i] -= Ring.BufferBase;
        if (w[i] != 0) w[i] -= 1;
        // Words from the instrument become indices: held inside the block.
        w[i] = std::clamp<int64_t>(w[i], first, end);
    }
    if (Abs64(w[0] - w[2]) <= chunk) {
        w[2] = w[0];
        w[0] = 0;
    }
    const int64_t pairs[2][2] = {{w[0], w[1]}, {w[2], first}};
    for (const auto& pr : pairs) {
        const int64_t o = std::min(pr[0], end);
        const int64_t t = std::max<int64_t>(pr[1], first);
        int64_t u = (o + step - t - 1) / step;
        if (u > 0) u = ((3 * u + 65) / 64 * 64 - 2) / 3;
        while (u > 0 && t + step * u > end) --u;
        const int64_t index = (t - first) / step;
        if (index + u > count) u = count - index;
        if (u > 0) {
            result = TRelmoBase::LoadBlock(int(t), step, int(u), Scaling.Shift, values + index, 0);
            if (!result) return 0;
        }
    }
    return result ? 1 : 0;
}

// ---- the newer generation's trace read

int TRelmoPlus::ReadTrace(int first, int step, int n, uint32_t* values, uint32_t* full, uint32_t* threshold) {
    if (Error || !Link) return 0;
    if (n <= 0) return 1;
    if (!values || step < 1) return 0;
    if (!ModeRecord[mModeZ]) {
        const int r = TRelmoBase::ReadTrace(first, step, n, values, full, threshold);
        if (r && step < 2 && Passes.Pass == 0) CorrectSegmentSteps(values, first, n, 1);
        return r;
    }
    if (step >= 2) {
        if (step % 2 == 0) return TRelmoBase::ReadTrace(first / 2, step / 2, n, values, full, threshold);
        std::vector<uint32_t> even(size_t(n / 2 + n % 2)), odd(size_t(n / 2));
        if (!TRelmoBase::ReadTrace(first / 2, step, int(even.size()), even.data(), full, threshold)) return 0;
        if (!TRelmoBase::ReadTrace(first / 2 + step / 2, step, int(odd.size()), odd.data(), full, threshold)) return 0;
        for (int i = 0; i < n; ++i) values[i] = i % 2 ? odd[size_t(i / 2)] : even[size_t(i / 2)];
        return 1;
    }
    return ReadInterleaved(first, step, n, values, full, threshold);
}

int TRelmoPlus::ReadInterleaved(int first, int step, int n, uint32_t* values, uint32_t* full, uint32_t* threshold) {
    const int p = first % 2;
    const int h = first / 2;
    const int k = (n + 1 - p) / 2;
    const int o = n - k;
    auto put = [&](int64_t pos, uint32_t v) {
        if (pos >= 0 && pos < n) values[pos] = v;
    };
    std::vector<uint32_t> scratch(size_t(std::max(k, 1)));
    int result = TRelmoBase::ReadTrace(h + p, step, k, scratch.data(), full, threshold);
    if (result) {
        for (int i = 0; i < k; ++i) {
            put(2 * i + p, scratch[size_t(i)]);
            put(2 * i + 1 - p, scratch[size_t(i)]);
        }
        if (Passes.Pass != 0) {
            uint8_t b = 0;
            Link->WriteByte(0x92);
            Link->ReadByte(&b);
            std::vector<uint32_t> second(size_t(std::max(o, 1)));
            if (TRelmoBase::ReadTrace(h + p, step, o, second.data(), full, threshold))
                for (int i = 0; i < o; ++i) put(2 * i + 1 - p, second[size_t(i)]);
            Link->WriteByte(0x92);
            result = Link->ReadByte(&b) ? 1 : 0;
        } else {
            const TSegmentRow* rows = SegmentTable.Rows;
            int B = rows[0].SegPoints;
            if (B + rows[1].SegPoints < 0x4000) B += rows[1].SegPoints;
            std::vector<uint32_t> pm, dm;
            auto readBank = [&](int rowIndex, int at, int cnt) {
                if (cnt <= 0 || rowIndex < 0 || rowIndex >= kSegmentRows) return;
                SelectGain(uint8_t(rows[rowIndex].SegGain), uint8_t(rows[rowIndex].SegCode));
                std::vector<uint8_t> bp(size_t(cnt) * 3), bd(size_t(cnt) * 2);
                const bool okP = TransferBlock(bp.data(), "PM", uint16_t(0x2000 + at), 0, cnt) != 0;
                const bool okD = okP && TransferBlock(bd.data(), "DM", uint16_t(at), 0, cnt) != 0;
                if (!okD) return;
                for (int i = 0; i < cnt; ++i) {
                    pm.push_back(uint32_t(bp[3 * i]) << 16 | uint32_t(bp[3 * i + 1]) << 8 | bp[3 * i + 2]);
                    dm.push_back(uint32_t(bd[2 * i]) << 8 | bd[2 * i + 1]);
                }
            };
            int a1 = 0, a2 = 0;
            if (h < B) {
                const int c1 = h + o > B ? (B - h + 1) / 2 : (h % 2 + o + 1) / 2;
                a1 = h / 2;
                readBank(Ring.NumOvl - 1, a1, c1);
            }
            if (h + o > B) {
                a2 = h >= B ? (h - B) / 2 : 0;
                const int c2 = (h + o - B + 1) / 2 - a2;
                readBank(Ring.NumOvl, a2, c2);
            }
            // A failed memory read leaves Error set; the values keep their step-1 copies.
            Error = 0;
            const int a = h < B ? a1 : a2;
            int sh = 0;
            if (Scaling.FullScale >= 0xFFF00) sh = int(std::ceil(std::log2(Scaling.FullScale / 1048320.0)));
            int r0 = 0, r1 = 0;
            const int skip0 = SegmentSkip(0, 1), skip1 = SegmentSkip(1, 1);
            const int bank0 = 0x4000 - Ring.RingStart;
            for (int i = 0; i < o; ++i) {
                const int x = h + i - r0 - r1;
                const bool at0 = x == bank0 && r0 < skip0;
                const bool at1 = rows[1].SegPoints && x == rows[1].SegPoints + bank0 && r1 < skip1;
                if (at0 || at1) {
                    if (2 * i - 1 != p && 2 * i - 1 - p >= 0) {
                        put(2 * i + 1 - p, values[std::min(2 * i - 1 - p, n - 1)]);
                        (at0 ? r0 : r1) += 1;
                    }
                    continue;
                }
                const int64_t j = int64_t(x / 2) - a;
                if (j < 0 || j >= int64_t(pm.size())) continue; // keeps its step-1 value
                const uint32_t w = pm[size_t(j)], d = dm[size_t(j)];
                const uint64_t raw = x % 2 == 0 ? d + (uint64_t((w >> 4) & 0xF) << 16)
                                                : (w >> 8) + (uint64_t(w & 0xF) << 16);
                put(2 * i + 1 - p, Normalise(raw << std::clamp(sh, 0, 31)));
            }
            int64_t sumEven = 0, sumOdd = 0, cnt = 0;
            for (int i = int(k * 0.95); i <= k - 3; ++i) {
                if (2 * i + 1 >= n) break;
                sumEven += values[2 * i];
                sumOdd += values[2 * i + 1];
                ++cnt;
            }
            const int64_t e = cnt ? sumEven / cnt - sumOdd / cnt : 0;
            for (int i = 1; i < n; i += 2) values[i] = Clamp32(int64_t(values[i]) + e);
            if (full) *full = Scaling.Top;
            CorrectSegmentSteps(values, h, n, 2);
        }
    }
    if (step == 1)
        for (int i = n - 1; i >= 1; --i)
            if (values[i] && values[i - 1]) values[i] = uint32_t((uint64_t(values[i]) + values[i - 1]) / 2);
    return result;
}

// ---- corrections

int TRelmoPlus::SmoothBoundary(uint32_t* values, int s, int n, int b) {
    if (!values || b < 1 || s < 0 || int64_t(s) + 10 * b >= n) return 0;
    uint32_t lo = values[s], hi = values[s];
    for (int i = s + 6 * b; i < s + 10 * b; ++i) {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    for (int i = s + 2 * b; i < s + 6 * b; ++i) values[i] = std::clamp(values[i], lo, hi);
    for (int i = s; i < s + 20 * b && i < n - 4 * b; ++i) {
        int64_t sum = 0;
        for (int j = i; j < i + 4 * b; ++j) sum += values[j];
        values[i + 4 * b - 1] = uint32_t(sum / (4 * b));
    }
    return 1;
}

void TRelmoPlus::CorrectSegmentSteps(uint32_t* values, int first, int n, int b) {
    if (!values || n <= 0 || b < 1 || UsedRows() <= 1) return;
    const TSegmentRow* rows = SegmentTable.Rows;
    int p = (rows[0].SegPoints - first + SegmentSkip(0, 1)) * b;
    const int w = Plan.PulseSamples * AcqRecord.Serial / std::max<int>(AcqRecord.Takt, 1) + 5;
    SmoothBoundary(values, p, n, b);
    const int q =
        (rows[0].SegPoints - first + (p >= 0 ? SegmentSkip(0, 1) : 0) + SegmentSkip(1, 1) + rows[1].SegPoints) * b;
    if (SmoothBoundary(values, q, n, b) && rows[0].SegPoints <= 8192) p = q;

    const int from = int(n * 0.98);
    double mean = 0, sq = 0;
    int cnt = 0;
    for (int i = from; i <= n - 3; ++i) {
        mean += values[i];
        ++cnt;
    }
    if (cnt == 0) return;
    mean /= cnt;
    for (int i = from; i <= n - 3; ++i) sq += (values[i] - mean) * (values[i] - mean);
    const double sd = std::sqrt(sq / cnt);
    const int64_t th = int64_t(10 * sd);
    const int r = 512 * b;
    const int64_t P[4] = {int64_t(p) - r - r / 2 - 8 * b, int64_t(p) - r - 8 * b, p, int64_t(p) + r / 2};
    if (P[0] < std::max(first, 0) || n <= int64_t(p) + r / 2 + r) return;
    auto diff = [&](int k, int64_t i) -> int64_t {
        const int64_t x = P[k] + i, y = P[k + 1] + i;
        if (x < 0 || y < 0 || x >= n || y >= n) return 0;
        return int64_t(values[x]) - int64_t(values[y]);
    };
    int64_t A[3] = {0, 0, 0};
    for (int i = 0; i < r; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int64_t d = diff(k, i);
            if (d > th && diff(k, i + 1) > th && diff(k, i + w) < th) return; // a peak
            A[k] += d;
            if (Abs64(A[k]) > (int64_t(1) << 30)) return;
        }
    }
    const int64_t m = (A[0] + A[2]) / 2;
    A[1] -= 2 * m;
    A[0] -= m;
    A[2] -= m;
    for (int64_t& x : A) x = (x + (x >= 0 ? r / 2 : -(r / 2))) / r;
    if (double(Abs64(A[0]) + Abs64(A[2])) <= 3 * sd && 3 * Abs64(A[0] - A[2]) < Abs64(A[1]))
        for (int i = std::max(first, 0); i < p && i < n; ++i) values[i] = Clamp32(int64_t(values[i]) - A[1]);
}

void TRelmoBase::FilterHw(TLinCode* part) {
    const int S = AcqRecord.Serial;
    if (!part || !(ModeRecord[mHW_Filter] & 1) || S <= 2 || part->Main.Step != 1 || !part->Main.Data) return;
    uint32_t* v = part->Main.Data.get();
    const int n = part->Main.Count;
    if (n < 2 * S + 4) return;
    const int64_t cap = Scaling.Top / 500;
    const int64_t e = 10 * int64_t(part->Noise);
    const int64_t zero = part->Zero;
    const TLaserRecord* laser = Unit ? Unit->Laser(Unit->CurLaser) : nullptr;
    const bool mm = laser && laser->FB[0] == 'M';
    int64_t sum = 0;
    for (int i = 1; i <= S; ++i) sum += v[i];
    std::vector<uint32_t> out(v, v + n);
    for (int t = S; t <= n - 3; ++t) {
        const int64_t a = int64_t(v[t + 1]) - v[t + 1 - S];
        int64_t b = int64_t(v[t + 2]) - v[t + 2 - S];
        if (Abs64(a) < Abs64(b)) b = a;
        int64_t B = std::min(Abs64(sum / S - zero) >> 6, cap);
        if (mm) B /= 4;
        if (b < 3 * B / 4 + e && -b < B + e)
            out[size_t(t)] = Clamp32(sum / S);
        else if (Abs64(int64_t(v[t + 1]) - v[t + 1 - (S + 1) / 2]) < 3 * B / 4 + e)
            out[size_t(t)] = uint32_t((uint64_t(v[t]) + v[t - 1]) / 2);
        sum += a;
    }
    for (int t = S; t <= n - 2 - S / 2; ++t) v[t] = out[size_t(t)];
}

void TRelmoBase::FilterStart(TLinCode* part) {
    if (!part || Passes.Pass != 0 || part->Main.Step != 1 || part->Main.Count < 100 || !part->Main.Data ||
        ModeRecord[mHW_Filter] || !Unit)
        return;
    const int S = AcqRecord.Serial, T = std::max<int>(AcqRecord.Takt, 1);
    if (Plan.PulseSamples > Unit->Tfrc / TimeStep() + 1) return;
    const int c = S / T;
    if (c < 1) return;
    const int a = (Adc->Delay + 4) * S / T;
    const int b = a / c;
    if (b == 0) return;
    uint32_t* v = part->Main.Data.get();
    const int n = part->Main.Count;
    const int64_t z = part->Zero;
    const int64_t e9 = 9 * int64_t(part->Noise);
    const int64_t g = std::min<int64_t>(z + 9009 * int64_t(part->Noise), 0x7FFF0000);
    int d = 5;
    const int64_t limit = int64_t(0.9 * n - a);
    for (int64_t x = 0; x < limit; ++x) {
        if (x + a >= n || x + a - c < 0) continue;
        const int64_t h = v[x], l = v[x + a], m = v[x + a - c];
        if (!(h <= 0x7FFF0000 && h >= e9 + z && h > int64_t(v[x + 1]))) continue;
        if (!(l >= e9 + z && l <= g && h - l > 0 && h - l >= l - z)) continue;
        if (!(m > z && m <= g && (h - l) / b >= m - l)) continue;
        int64_t s = 0;
        for (int j = 0; j <= c; ++j) s += v[x + a - j] / (c + 1);
        int64_t o = 0;
        for (int i = 1; i <= a - 2 * c - 1; ++i)
            if (int64_t(v[x + i]) - m < e9 / 3) {
                o = i + x;
                break;
            }
        if (2 * a < x)
            for (int64_t k = c + d; k <= x - 3; ++k)
                if (k >= 1) v[k] = v[k - 1] / 2 + v[k] / 2;
        if (x * o > 0) {
            const int64_t u = (std::max(s, m / 2 + l / 2) * 5 + z) / 6;
            for (int64_t i = x + a - 2; i <= a + o && i < n; ++i)
                if (i >= 1) v[i] = Clamp32(int64_t(0.6 * v[i - 1] + 0.4 * double(std::max<int64_t>(v[i], u))));
            d = int(o - c);
        }
        x += 2 * a;
    }
    for (int i = std::max(d, 1); i < n - 1; ++i)
        if (Abs64(int64_t(v[i - 1]) - v[i]) < e9 && int64_t(v[i + 1]) < e9 + v[i]) v[i] = v[i - 1] / 2 + v[i] / 2;
}
