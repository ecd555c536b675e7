// The measurement state machine: preparing a measurement from the parameter file, the steps
// the program's measurement thread drives (start, wait, download, decide), the gain passes, the
// refresh schedule of averaged runs, the restart of fast runs, and which raw points a step
// transfers for the program's view.
#include <algorithm>
#include <cmath>
#include <memory>

#include "host/abi/MeasParams.h"
#include "host/abi/RangeView.h"
#include "host/abi/UnitOTDR.h"
#include "libs/korvane/LinCode.h"
#include "libs/korvane/ParamFile.h"
#include "libs/korvane/RelmoBase.h"
#include "model/SorData.h"
#include "model/SorEmbData.h"
#include "model/SorQZVParams.h"

namespace {

// Rounds an odd step above 1 up to the next even step and keeps 1 and even steps: 3 becomes 4, 1
// stays 1.
int EvenUp(int step) { return step > 1 && step % 2 ? step + 1 : step; }

} // namespace

bool TRelmoBase::IsFast() const { return Params && Params->MeasMode != 0; }

// Mode 0 asks for a fast measurement and any other mode for an averaged one. The stop request is
// reset before the set is read, so a stop from an earlier run does not carry over.
int TRelmoBase::InitMeasure(TSorData* sor, int mode) {
    Run.Mode = mode;
    Run.StepState = 1;
    Run.StopRequest = stopNone;
    return PrepareMeasurement(sor, mode == 0, Info.MeasFile);
}

int TRelmoBase::PrepareMeasurement(TSorData* sor, int fast, const char* path) {
    // A refusal of the last set-up says nothing about the link: a new start reads the file again
    // and takes the set-up it holds now. The link's own failures stay until the next attach.
    if (Error == reBadSet || Error == reFibreBeyondRange) Error = 0;
    Params = std::make_unique<TParametersMF>();
    // A file that cannot be read, or a set that does not fit the instrument and its module, is
    // refused before anything is sent.
    if (Params->ReadFile(path) != 0 || Params->Model != Info.Model || !Unit || Params->Unit != Unit->ID ||
        !CheckSet(*Params, *Unit)) {
        Error = reBadSet;
        return Error;
    }
    TMeasModes& m = Params->Modes;
    if (Info.DspVersion > 103) m.crcMode = 1;
    Params->MeasMode = fast ? 1 : 0;
    if (fast && !Options.Vf) m.vG = 0;
    // A module whose swG_5dB is within 0.1 of zero gets neither the gain-switch pass nor low gain;
    // dM plays the same part for vM and lowM below.
    if (std::fabs(Unit->swG_5dB) < 0.1) {
        m.vG = 0;
        m.lowG = 0;
    }
    if (std::fabs(Unit->dM) < 0.1) {
        m.vM = 0;
        m.lowM = 0;
    }
    // A fast run takes as many sweeps as fit in FastMS milliseconds, in whole SweepUnits, with AVR
    // 1. For LmaxNS 100000, Serial 2 and FastMS 500 a sweep lasts 0.2 ms, so n is 2500; with
    // SweepUnit 64 that is trunc(39.06 + 0.5) = 39 units, a ScaleAVR of 2496. A zero sweep time
    // gives n 0, which the clamp lifts to 1.
    if (fast) {
        Params->ScaleAVR = 1;
        const double t1 = Params->LmaxNS * 1e-9 * 1 * Params->Serial;
        const double n = t1 > 0 ? std::trunc(Params->FastMS / t1 * 0.001) : 0;
        const int unit = std::max(Plan.SweepUnit, 1);
        const double scale = std::trunc(n / unit + 0.5) * unit;
        Params->ScaleAVR = uint16_t(std::clamp(scale, 1.0, double(65536 - unit)));
        Params->AVR = 1;
    }
    ModeRecord[mtwoK] = m.twoK;
    FillSorHeader(Params.get(), sor);
    // Error is 0 here unless a link failure from an earlier measurement is still set.
    return Error;
}

// Advances the measurement by one step and writes the next one into *state: start, wait, acquire
// and result follow in turn, and from result the run goes back to wait, back to acquire for a
// closing read, or to done. The caller asks for a stop through the value it leaves in *state.
int TRelmoBase::MeasStep(TSorData* sor, TRangeView* view, int* state) {
    if (!state) return Error ? Error : reNoArgument;
    // In the result step the caller's value is read as msFinish or msCancel below, so only the
    // other steps turn it into a stop request.
    if (Run.StepState != msResult && StopRequestOf(*state) != stopNone) Run.StopRequest = StopRequestOf(*state);
    if (!Params) {
        Error = reBadSet;
        return Error;
    }
    switch (Run.StepState) {
    case msStart:
        // Each start builds a fresh grid of hPoints + 1 by vG + vM + 1: DownloadStep stores the
        // main reads at index 0, and StartRun stores the gain passes at 1 and 2.
        Traces.Parts = std::make_unique<TMLinCode>(Params->Modes.hPoints + 1, Params->Modes.vG + Params->Modes.vM + 1);
        StartRun(view);
        *state = msWait;
        break;
    case msWait:
        WaitStep();
        *state = msAcquire;
        break;
    case msAcquire:
        DownloadStep(view, sor, &Run.StopRequest);
        *state = msResult;
        break;
    case msResult:
        // A finish asked for in the result step sends the run back to acquire once with
        // stopFinish, so the closing read takes the full range; the stop request it leaves set
        // makes the next result step stop the run.
        if (*state == msFinish && Run.StopRequest != stopFinish) {
            Run.StopRequest = stopFinish;
            *state = msAcquire;
        } else if (Run.StopRequest == stopNone && *state != msCancel) {
            if (!IsFast() || Run.Accumulated < int64_t(Params->ScaleAVR) * Params->AVR)
                StartAccumulation(AcqRecord);
            else
                StartRun(view);
            *state = msWait;
        } else {
            StopRun();
            *state = msDone;
        }
        break;
    default: *state = msDone; break;
    }
    Run.StepState = *state;
    return Error;
}

// Runs a whole measurement in one call until done or an error. The view starts at kind -1, so
// nothing is transferred until DownloadStep widens it to kind 5 for the closing read.
int TRelmoBase::MeasFull(TSorData* sor, int mode) {
    if (InitMeasure(sor, mode)) return Error;
    TRangeView view;
    view.Kind = -1;
    SetViewFromParams(&view);
    int state = msStart;
    while (state != msDone && Error == 0) {
        // A fast run repeats until asked to stop: here it ends after its first complete count.
        if (state == msResult && IsFast() && Run.StopRequest == stopNone &&
            Run.Accumulated >= int64_t(Params->ScaleAVR) * Params->AVR)
            state = msFinish;
        MeasStep(sor, &view, &state);
    }
    return Error;
}

// Measures the gain passes a run needs, then starts the main accumulation. The passes use P2, a
// copy of the set with the low-power, low-gain or low-M switch on, while the loaded set has those
// switches off. PassGain holds the gain between pass and main run, and a pass runs only when that
// gain is above 1.
int TRelmoBase::StartRun(TRangeView* view) {
    if (Error || !Params) return Error;
    TParametersMF P2(*Params);
    TRangeView passView;
    double r2 = -1.0;
    Passes.PassGain = 1.0;
    if ((!IsFast() || Options.Vf) && Unit) {
        TMeasModes& m = Params->Modes;
        const TLaserRecord* L = Unit->Laser(Unit->CurLaser);
        if (m.vP && L && std::pow(10.0, L->swP / 10) > 1) {
            m.lowPower = 0;
            P2.Modes.lowPower = 1;
            Passes.PassGain *= std::pow(10.0, L->swP / 10);
        }
        if (m.vG) {
            P2.Modes.lowG = 1;
            m.lowG = 0;
            Passes.PassGain = Unit->GainOfSwitch(1);
        }
        // When a gain above 1 is already set, the low-M pass runs first without the gain switch,
        // and that gain is kept in r2 for a second pass.
        if (m.vM && Unit->dM > 0) {
            P2.Modes.lowM = 1;
            m.lowM = 0;
            if (Passes.PassGain > 1) {
                r2 = Passes.PassGain;
                P2.Modes.lowG = 0;
            }
            Passes.PassGain = Unit->LevelCorrection(0, 0);
        }
        if (Passes.PassGain > 1) {
            Passes.Pass = 1;
            // The pass takes PassSweeps sweeps, held within 1..65535. A fast run with Options.Vf
            // and a view takes one SweepUnit instead; otherwise a view makes the pass read through
            // kind 6, which sets Floor.
            P2.ScaleAVR = uint16_t(std::clamp(PassSweeps(P2), 1, 65535));
            if (view) {
                if (IsFast() && Options.Vf)
                    P2.ScaleAVR = uint16_t(std::clamp(Plan.SweepUnit, 1, 65535));
                else
                    passView.Kind = 6;
            }
            P2.Modes.vA = P2.Modes.vZ = P2.Modes.vA2 = 0;
            MeasurePart(&Traces.PartA, &P2, &passView);
            // The gain passes are merged from the parts themselves: the grid keeps their counts.
            if (Traces.PartA && Traces.Parts) Traces.Parts->Store(*Traces.PartA, 1, Traces.Parts->Current, false);
            // The second pass, with the gain switch on and a quarter of the sweeps (at least 1),
            // runs only when part A fills more than 1/r2 of its range. Otherwise part A is scaled
            // by r2: for r2 4 and a fill ratio of 0.2, Span, Ceiling and GainRatio grow fourfold
            // and Gain falls to a quarter.
            if (r2 >= 0 && Traces.PartA && !Error) {
                Passes.Pass = 2;
                P2.Modes.lowG = 1;
                P2.ScaleAVR = uint16_t(std::max(P2.ScaleAVR / 4, 1));
                P2.Modes.vA = P2.Modes.vZ = P2.Modes.vA2 = 0;
                if (Traces.PartA->FillRatio() <= 1 / r2) {
                    Traces.PartA->Span = SaturateCast<uint32_t>(Traces.PartA->Span * r2);
                    Traces.PartA->Ceiling = SaturateCast<uint32_t>(Traces.PartA->Ceiling * r2);
                    Traces.PartA->GainRatio *= r2;
                    Traces.PartA->Gain /= r2;
                } else {
                    Passes.PassGain = Unit->GainOfSwitch(1);
                    TRangeView second;
                    second.Kind = 6;
                    MeasurePart(&Traces.PartB, &P2, &second);
                    if (Traces.PartB && Traces.Parts)
                        Traces.Parts->Store(*Traces.PartB, 2, Traces.Parts->Current, false);
                }
            }
            P2.Modes.lowG = 0;
            m.lowG = 0;
        }
    }
    Passes.Pass = 0;
    RangeSetup(Params.get());
    StartAccumulation(AcqRecord);
    return Error;
}

// Measures one part to its end: sets up the range, starts the accumulation, waits for it and reads
// it into *part, which is created if empty. Without a view it reads the full range as kind 5;
// without a set it uses the loaded one. Returns ReadPart's result, or 0 when part or set is
// missing.
int TRelmoBase::MeasurePart(std::unique_ptr<TLinCode>* part, TParametersMF* set, TRangeView* view) {
    TRangeView own;
    own.Kind = 5;
    if (!view) view = &own;
    if (!set) set = Params.get();
    if (!part || !set) return 0;
    RangeSetup(set);
    StartAccumulation(AcqRecord);
    SetViewFromParams(view);
    if (!*part) *part = std::make_unique<TLinCode>();
    PlanPart(part->get(), view);
    WaitAccumulation(*set);
    return ReadPart(part->get());
}

int TRelmoBase::WaitStep() {
    if (Params) WaitAccumulation(*Params);
    return Error;
}

// Reads one step's accumulation into the trace data and decides whether the run goes on. An
// averaged run sets stopFinish once its sweeps reach the planned count, and may set stopPart to
// end a phase; a stopPart is resolved here, so the caller never gets it back.
int TRelmoBase::DownloadStep(TRangeView* view, TSorData* sor, TStopRequest* request) {
    if (!view || !sor) {
        Error = reNoArgument;
        return Error;
    }
    if (Error || !Params) return Error;
    const int64_t planned = int64_t(Params->ScaleAVR) * Params->AVR;
    const int64_t totalAcc = Traces.Total ? Traces.Total->Accumulations : 0;
    const int cols = Traces.Parts ? std::max(Traces.Parts->Cols, 1) : 1;
    if (!IsFast()) {
        int64_t n = Run.Accumulated + totalAcc;
        // With a grid, the count is what its parts hold plus one start set, Runs × SweepsPerStart,
        // which RangeSetup made equal to ScaleAVR: for ScaleAVR 256 and AVR 4, a grid holding 768
        // reaches the planned 1024.
        if (Traces.Parts) n = int64_t(Traces.Parts->TotalAccumulations()) + int64_t(Plan.Runs) * Plan.SweepsPerStart;
        if (n >= planned) {
            *request = stopFinish;
        } else if (!ModeRecord[mtwoK] && Plan.Runs > 0 && Plan.SweepsPerStart > 0) {
            // c counts the starts made in this phase. A phase ends after cols × RefreshUnit starts
            // or after AVR / cols starts, so with 2 phases and AVR 8 each phase ends after 4.
            const int c = Run.Accumulated / Plan.Runs / Plan.SweepsPerStart;
            if (cols * Plan.RefreshUnit == c || Params->AVR / cols == c) *request = stopPart;
        }
    }
    // On an ordinary step the view is transferred only on a refresh count; the closing read of a
    // run or a phase takes the full range, and a cancel transfers nothing.
    if (*request == stopNone) {
        if (!IsRefreshCount(*Params, Run.Accumulated + totalAcc)) view->Kind = -1;
    } else if (*request == stopFinish || *request == stopPart) {
        view->Kind = 5;
    } else if (*request == stopCancel) {
        view->Kind = -1;
    }
    SetViewFromParams(view);
    TLinCode part;
    PlanPart(&part, view);
    if (ModeRecord[mtwoK]) SetModeByte(3);
    // Whether the noise window has a dark end is decided with all the light the run gathers: a
    // refresh of an averaged run whose window still shows light to its end is not shown, and the
    // run goes on. The read that ends the run or a part of it, and every read of a fast run (each
    // its own accumulation), refuse a window lit to its end.
    Run.WindowRefuses = IsFast() || *request != stopNone;
    Run.WindowLit = false;
    if (!ReadPart(&part)) {
        *request = stopFinish;
    } else {
        // The phases joined into one trace count its positions from phase 0, whose window began
        // 4 time steps per phase before the current one's.
        int joinedSkip = Plan.Window.StartSkip;
        if (Traces.Parts) {
            // Only the phases of a grid of several are joined from their samples; a grid of one
            // keeps the part's counts without a copy of its samples.
            Traces.Parts->Store(part, 0, Traces.Parts->Current, Traces.Parts->Cols > 1);
            if (*request == stopFinish && Traces.Parts->Cols > 1 && Traces.Parts->Combine(part))
                joinedSkip -= 4 * Traces.Parts->Current;
        }
        // With K2 a second read is taken with mode byte 0, starting from a zero Zero, and woven
        // into the first by Serial; mode byte 3 is set again only when the run goes on.
        if (ModeRecord[mK2]) {
            SetModeByte(0);
            const TLinCode copy(part);
            part.Zero = 0;
            if (ReadPart(&part)) part.WeaveWith(copy, AcqRecord.Serial);
            if (*request == stopNone) SetModeByte(3);
        }
        // StartSkip holds the joined value only while the points are converted, because the rest
        // of the run still plans from the current phase.
        const int skip = Plan.Window.StartSkip;
        Plan.Window.StartSkip = joinedSkip;
        if (!Run.WindowLit) TraceToDataPoints(&part, sor);
        Plan.Window.StartSkip = skip;
        // With twoK the first embedded trace gets its own read with mode byte 0. Options.TS 1
        // starts that read two raw points earlier, and Main.First is restored afterwards.
        if (ModeRecord[mtwoK] && sor->EmbData->GetCount() != 0) {
            TEmbData1E* record = sor->EmbData->GetRecord(0);
            TSorData* embedded = record ? record->GetTrace() : nullptr;
            if (embedded) {
                SetModeByte(0);
                const int first = part.Main.First;
                if (Options.TS == 1) part.Main.First -= 2;
                part.Zero = 0;
                const int ok = ReadPart(&part);
                part.Main.First = first;
                if (ok) {
                    if (!Run.WindowLit) TraceToDataPoints(&part, embedded);
                    SetModeByte(3);
                }
            }
        }
        // A finished phase moves the grid to its next column, and the new RangeSetup adds 4 to
        // StartSkip and sets Accumulated to 0; the run then goes on as if no stop had been asked
        // for.
        if (*request == stopPart) {
            if (Traces.Parts && Traces.Parts->Cols > 1) Traces.Parts->AdvanceCurrent();
            RangeSetup(Params.get());
            *request = stopNone;
        }
    }
    if (*request != stopNone) {
        if (ModeRecord[mSW_Filter]) sor->QZVParams->SetFiltered(ModeRecord[mSW_Filter]);
        sor->Progress.Mode = 0;
        if (sor->EmbData->GetCount() != 0)
            if (TEmbData1E* record = sor->EmbData->GetRecord(0))
                if (TSorData* embedded = record->GetTrace()) embedded->Progress.Mode = 0;
        Traces.Parts.reset();
        Traces.Total.reset();
        Traces.PartA.reset();
        Traces.PartB.reset();
    }
    Run.WindowRefuses = true;
    return Error;
}

// Fills a view's range from the loaded set; RangeLimit, 90 % of LmaxNS, is where PlanPart starts
// the noise window. Kinds 1, 2, 5 and 6 show the full range, 5 and 6 with one point per ring
// position, and kind -1 transfers no points.
void TRelmoBase::SetViewFromParams(TRangeView* view) {
    if (!view || !Params) return;
    view->RangeLimit = 0.9 * Params->LmaxNS;
    view->FullStart = Params->L1;
    view->FullEnd = Params->L2;
    switch (view->Kind) {
    case 1:
    case 2:
        view->ViewStart = view->FullStart;
        view->ViewEnd = view->FullEnd;
        break;
    case 5:
    case 6:
        view->ViewStart = view->FullStart;
        view->ViewEnd = view->FullEnd;
        view->Points = Ring.RingLength;
        break;
    case -1: view->Points = 0; break;
    default: break;
    }
}

// Plans which raw points a read transfers: a front, main and back run, each with a first index, a
// step and a count in raw points (time index × Serial), plus the noise window at the far end of
// the sweep.
void TRelmoBase::PlanPart(TLinCode* part, const TRangeView* view) {
    if (!part || !view) return;
    part->Clear();
    for (TDimCode* run : {&part->Front, &part->Main, &part->Back}) {
        run->Clear();
        run->First = 0;
        run->Step = 1;
        run->Interleave = 1;
    }
    const int S = std::max<int>(AcqRecord.Serial, 1);
    // Times become raw indices capped at RawLength; a time that is not finite falls back to the
    // set's L1 or L2.
    auto index = [&](double t, double fallback) {
        if (!std::isfinite(t)) t = fallback;
        return std::min(PointOfTime(t, 0) * S, Plan.RawLength);
    };
    const double fullStartT = std::isfinite(view->FullStart) ? view->FullStart : (Params ? Params->L1 : 0);
    const double fullEndT = std::isfinite(view->FullEnd) ? view->FullEnd : (Params ? Params->L2 : 0);
    int fs = index(view->FullStart, fullStartT), fe = index(view->FullEnd, fullEndT);
    int vs = index(view->ViewStart, fullStartT), ve = index(view->ViewEnd, fullEndT);
    if (fe > fs) fe = std::min(fe + 2, Plan.RawLength);
    if (ve > vs) ve = std::min(ve + 2, Plan.RawLength);
    vs = std::max(vs, fs);
    ve = std::min(ve, fe);

    const double x = TimeStep();
    // sh is the start delay in raw points; only a negative delay counts, and it shortens the noise
    // window.
    int sh = x > 0 ? SaturateCast<int>(GetStartDelay() / x / std::max<int>(AcqRecord.Takt, 1) * S) : 0;
    if (sh > 0) sh = 0;
    part->NoiseStart = PointOfTime(view->RangeLimit, Plan.PointCount) * S;
    part->NoiseLength = Plan.RawLength + S * (Plan.Overlap - 1) - part->NoiseStart + sh;

    int g = view->Points;
    // For kind 1 Points is a percentage of the ring: 50 of a 16000-point ring gives 8000.
    if (view->Kind == 1) g = SaturateCast<int>(double(view->Points) * Ring.RingLength / 100);
    const int span = std::max(ve - vs, 0);
    TDimCode& M = part->Main;
    M.First = vs;
    if (view->Kind == -1 || view->Points <= 0 || g <= 0 || span <= 0) {
        // Nothing of the view is transferred in this step.
        M.Step = std::max(span, 1);
        M.Count = 0;
    } else {
        // The step is span / g rounded up and then made even: 10000 raw points shown as 4000 give
        // 3, then 4, and 2500 points.
        M.Step = (span - 1) / g + 1;
        if (M.Step == 1 && ModeRecord[mModeZ] && view->Kind == 3) M.Step = 2;
        M.Step = EvenUp(M.Step);
        M.Count = (span + M.Step - 1) / M.Step;
        // Kind 3 keeps the view at its own step and covers the rest of the full range before and
        // after it at the full range's coarser step.
        if (view->Kind == 3) {
            const int fullSpan = std::max(fe - fs, 1);
            const int step = EvenUp((fullSpan - 1) / g + 1);
            part->Front.First = fs;
            part->Front.Step = step;
            part->Front.Count = std::max((vs - fs) / step, 0);
            M.First = part->Front.End();
            M.Count = std::max((ve - M.First) / M.Step, 0);
            part->Back.First = ve;
            part->Back.Step = step;
            part->Back.Count = std::max((fe - ve) / step, 0);
        }
    }
    // No run counts more points than a sweep holds.
    for (TDimCode* run : {&part->Front, &part->Main, &part->Back}) {
        run->Count = std::clamp(run->Count, 0, std::max(Plan.RawLength, 0));
        run->Alloc();
    }
    if (view->Kind == 6) part->Floor = 1;
}
