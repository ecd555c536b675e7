// The measurement's results in the program's trace: the descriptive blocks at the start of a
// measurement, and after every download the segments, scaling values and data points of the
// accumulated raw trace.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "host/abi/MeasParams.h"
#include "host/abi/UnitOTDR.h"
#include "libs/korvane/LinCode.h"
#include "libs/korvane/RelmoBase.h"
#include "model/SorData.h"
#include "model/SorDataPts.h"
#include "model/SorEmbData.h"
#include "model/SorFxdParams.h"
#include "model/SorGenParams.h"
#include "model/SorQZVParams.h"
#include "model/SorSupParams.h"

namespace {

// The first mode record, made as a single record when the block holds none, so callers can always
// write into MM[0].
TQZVModeRecord& FirstMode(TSorBlockQZVParameters& q) {
    if (q.MM.empty()) q.SetTMM(1);
    return q.MM[0];
}

} // namespace

void TRelmoBase::FillSorHeader(TParametersMF* set, TSorData* sor) {
    // Nothing is filled without both a parameter set and a trace; without a Unit no laser is
    // looked up and the laser fields stay as they were.
    if (!sor || !set) return;
    const TLaserRecord* L = Unit ? Unit->Laser(set->NumLaser) : nullptr;
    const bool fast = set->MeasMode != 0;
    const bool el = Unit && Unit->ModuleKind() == 7;

    if (L) {
        sor->GenParams->FT = L->FB[0] == 'M' ? 651 : 652;
        sor->GenParams->NW = int16_t(L->NW);
    }
    // Comes after the laser step and overrides it: module kind 7 gets FT 101 and NW 0 even with a
    // laser; otherwise FT is 651 for a laser whose FB starts with 'M', else 652.
    if (el) {
        sor->GenParams->FT = 101;
        sor->GenParams->NW = 0;
    }

    TSorBlockSupplierParameters& sup = *sor->SupParams;
    sup.SN = Texts.Supplier;
    sup.MFID = Texts.ModelName;
    sup.OTDR = Texts.SerialText;
    if (Unit) {
        sup.OMID = Unit->ID;
        sup.OMSN = Unit->OMSN;
    }
    char model[16];
    // Model 7 gives "[007]", appended to the software revision; 16 bytes hold any 16-bit model.
    std::snprintf(model, sizeof model, "[%03d]", int(Info.Model));
    sup.OT = Texts.SoftwareRevision + model;

    TSorBlockFixedParameters& fx = *sor->FxdParams;
    fx.DTS = uint32_t(std::time(nullptr));
    fx.NAV = 0;
    if (L) fx.AW = int16_t(L->AW);
    fx.SetTPW(1);
    fx.PWU[0] = SaturateCast<int16_t>(set->Pulse);
    // Spacing is the time step times Takt over Serial, a Serial below 1 taken as 1; DS[0] is that
    // over 0.2 times 10000, split among Parts->Cols when positive: 0.5 gives 25000, or 12500 with
    // two columns.
    const double spacing = TimeStep() * set->Takt / std::max<int>(set->Serial, 1);
    long double ds = static_cast<long double>(spacing) * (1.0L / static_cast<long double>(0.2)) * 10000;
    if (Traces.Parts && Traces.Parts->Cols > 0) ds /= Traces.Parts->Cols;
    fx.DS[0] = SaturateCast<int32_t>(ds);
    fx.SetGI(set->GI);
    fx.SetBC(set->BC);
    fx.AR = PerUnit<int32_t>(set->LmaxNS, 0.2);
    fx.AT = SaturateCast<uint16_t>(set->TimeS * 10.0);

    TSorBlockQZVParameters& q = *sor->QZVParams;
    q.SetFast(fast);
    q.SetTime(set->flTime);
    q.SetFlag2(set->Modes.HW_Filter == 0);
    q.SetFlag3(set->Modes.lowPower);
    q.ATP0 = PerUnit<uint16_t>(set->PulseNS, 0.2);
    TQZVModeRecord& mm = FirstMode(q);
    if (L) {
        // Without lowPower the laser's power is lowered by swP dB: 10 mW with swP 10 gives 1 mW.
        const double power = Unit->lowPower ? L->Ph_mW : L->Ph_mW / std::pow(10.0, L->swP / 10);
        mm.PWU = PerUnit<int16_t>(power, 0.1);
    }
    mm.SUMC = int8_t(SaturateCast<int>(set->Sum));
    mm.TAKT = int8_t(set->Takt & 0xFF);
    mm.SER = set->Serial;
    if (L) q.SetFLevel(L->FL, 0);
    q.NASF = set->ScaleAVR;
    q.NLSF = 10;
    q.SetTNL(0);

    if (Unit && (Options.TS != 0 || Unit->U25 != 0)) {
        int t = 0;
        // t is read as tenths: 250 gives (25.0 + 273.15) * 100 + 0.5, stored as 29815; any nonzero
        // result is taken, while the voltage below needs exactly 1.
        if (Service(12, &t, nullptr) != 0) q.TEMP = SaturateCast<uint16_t>((t * 0.1 + 273.15) * 100 + 0.5);
    }
    if (Unit && Unit->kVcc > 0.001 && !q.IsFast()) {
        int v = 0;
        if (Service(20, &v, nullptr) == 1) {
            char text[32];
            // v is read as thousandths: 3300 gives "V=3.30".
            std::snprintf(text, sizeof text, "V=%4.2f", v * 0.001);
            q.COMM = text;
        }
    }

    TMeasProgress& p = sor->Progress;
    p.SampleSpacing = fx.GetSampleDistance();
    p.Averages = set->AVR;
    p.AveragingTime = set->TimeS * 10;
    p.Mode = fast ? 2 : 1;
    p.RangeStart = set->L1;
    p.RangeEnd = set->L2;
    // Undoes the DS scaling: 25000 gives 0.5, so a range from 0 to 1000 counts 2000 points; a zero
    // step counts none.
    const double step = fx.DS[0] * 1e-4 * 0.2;
    p.PointCount = step > 0 ? SaturateCast<int32_t>((set->L2 - set->L1) / step) : 0;
    // Fast mode replaces the averaging time set above with FastMS / 100.
    if (q.IsFast()) {
        fx.AT = uint16_t(set->FastMS / 100);
        p.AveragingTime = set->FastMS / 100;
    }

    if (ModeRecord[mtwoK] || set->Modes.twoK) {
        // Added only while the block holds no records, so a later call adds no second copy; the
        // copy holds the fields filled so far.
        if (sor->EmbData->GetCount() == 0) {
            auto copy = std::make_unique<TSorData>();
            copy->Assign(*sor);
            if (Options.TS != 0) {
                copy->QZVParams->TYP = "AS";
                copy->FxdParams->AW = int16_t(copy->FxdParams->AW - 100);
            }
            auto* record = new TEmbData1E();
            record->SetTrace(*copy);
            record->SetDescription("SOR");
            if (Unit && Unit->R2AS > 1.0) {
                char text[48];
                std::snprintf(text, sizeof text, "R2AS=%6.3lf", Unit->R2AS);
                record->SetComment(text);
            }
            sor->EmbData->Add(record);
        }
    }
}

void TRelmoBase::TraceToDataPoints(TLinCode* part, TSorData* sor) {
    if (!part || !sor || part->Accumulations == 0) return;
    // PartB is folded into PartA and dropped first, then PartA into the part at offset mclcOffs *
    // (mvM + 1).
    if (Traces.PartA) {
        if (Traces.PartB) {
            Traces.PartA->Merge(Traces.PartB.get(), 0);
            Traces.PartB.reset();
        }
        part->Merge(Traces.PartA.get(), ModeRecord[mclcOffs] * (ModeRecord[mvM] + 1));
    }
    TSorBlockFixedParameters& fx = *sor->FxdParams;
    TSorBlockQZVParameters& q = *sor->QZVParams;
    fx.NAV = SaturateCast<int32_t>(double(part->Accumulations));
    if (!q.IsFast()) {
        // The estimate is rounded to a whole number before the factor 10: 12.4 gives 120.
        if (Params)
            fx.AT = SaturateCast<uint16_t>(std::trunc(EstimateDuration(*Params, part->Accumulations) + 0.5) * 10);
    } else {
        q.SetTNL(0);
    }

    // Later steps override this: module kind 7 replaces MAX, and a positive SC sets the minimum
    // level to -SC for every slow trace, and for a fast one only when OffsetOnce was set, which
    // the exchange clears.
    if (Passes.PassGain >= 2.0)
        q.SetMinLevel(part->GainRatio >= 100 ? -50.0 : -45.0);
    else
        q.MAX = SaturateCast<uint16_t>(q.LinearToDb(16773120, 1000));
    if (Unit && Unit->ModuleKind() == 7) {
        q.MAX = SaturateCast<uint16_t>(q.LinearToDb(std::trunc(std::pow(10.0, 6.5)), 1000));
        q.SetFlag14(1);
    }
    if (Unit && Unit->SC > 0 && !q.IsFast()) q.SetMinLevel(-Unit->SC);
    if (Unit && Unit->SC > 0 && std::atomic_ref<int>(Run.OffsetOnce).exchange(0, std::memory_order_relaxed)) {
        q.SetMinLevel(-Unit->SC);
    }
    // A minimum level below -46, such as -50, selects negative scale 2.
    if (-q.GetMinLevel() > 46) q.SetNegativeScale(2);

    q.ZERO = SaturateCast<uint16_t>(part->ZeroRatio * 65535);
    TQZVModeRecord& mm = FirstMode(q);
    mm.NPMM = part->NumSamples();
    mm.AVMM = SaturateCast<int32_t>(double(part->Accumulations));

    // c is 5000 * log10(Linearity), 0 for a linearity not above zero: 10 gives 5000; SNL adds the
    // dynamic range in dB only when TNL is 0.
    const double c = part->Linearity > 0 ? std::log10(part->Linearity) * 5000 : 0;
    q.LFPO = SaturateCast<uint16_t>(c);
    const double e = q.LinearToDb(part->DynamicRange(), 1000);
    if (q.TNL == 0) q.SNL = SaturateCast<uint16_t>(c + e);
    q.NASF = SaturateCast<uint16_t>(double(Plan.SweepsPerStart) * Plan.Runs);
    if (!q.IsFast())
        q.AppendAveragingStep(SaturateCast<uint16_t>(c + e), SaturateCast<int32_t>(double(part->Accumulations)));

    // The low two bits of Bandwidth pick the Adc bandwidth; GU is swG_5dB with GainSwitches 0,
    // swG2 with 1, else 0.
    mm.BWU1 = int16_t(Adc ? Adc->BW[Adc->Bandwidth & 3] : 0);
    if (Unit) {
        mm.BWU2 = Unit->BW;
        mm.GU = SaturateCast<int16_t>(Unit->GainSwitches == 0   ? Unit->swG_5dB
                                      : Unit->GainSwitches == 1 ? Unit->swG2
                                                                : 0);
    }

    const double x = TimeStep();
    // t0 is the time of sample 0 after the start delay and skipped samples, m the time between
    // samples; tf is the part's first point, and dOwt0 and dOwt1 are the gaps to the requested
    // range ends.
    const double t0 = GetStartDelay() + x * Plan.Window.StartSkip;
    const double m = x * AcqRecord.Takt / std::max<int>(AcqRecord.Serial, 1);
    const double tf = t0 + m * part->FirstPos();
    fx.AO = PerUnit<int32_t>(tf, 0.2);
    q.dOwt0 = PerUnit<int16_t>(sor->Progress.RangeStart - tf, 0.2);
    q.dOwt1 = PerUnit<int16_t>(sor->Progress.RangeEnd - (t0 + m * part->EndPos()), 0.2);

    // Read before SetTPW resizes PWU; every segment then gets this same pulse width.
    const int16_t pulse = fx.PWU.empty() ? 0 : fx.PWU[0];
    fx.SetTPW(part->SegmentCount());
    for (auto& w : fx.PWU) w = pulse;
    size_t k = 0;
    // Segments fill DS and NPPW in the order Front, Main, Back, skipping an empty Front or Back;
    // the Main spacing is divided by its interleave (0.5 * 2 / 4 gives 0.25), and segments past
    // the DS entries are dropped.
    auto segment = [&](const TDimCode& run, int interleave) {
        if (k >= fx.DS.size()) return;
        fx.DS[k] = PerUnit<int32_t>(m * run.Step / std::max(interleave, 1), 0.2, 10000);
        fx.NPPW[k] = run.Count;
        ++k;
    };
    if (!part->Front.Empty()) segment(part->Front, 1);
    segment(part->Main, part->Main.Interleave);
    if (!part->Back.Empty()) segment(part->Back, 1);

    fx.NFSF = 100;
    fx.SetNF(q.GetNoiseFloor());
    const int n = part->NumSamples();
    // PO is (5 * log10(GainRatio) + c / 1000) * 1000 rounded: GainRatio 100 with c 0 gives 10000;
    // with no samples PO is left as it was.
    if (n)
        fx.PO = part->GainRatio > 0 ? SaturateCast<uint16_t>((5 * std::log10(part->GainRatio) + c * 0.001) * 1000 + 0.5)
                                    : 0;

    TSorBlockDataPoints& dp = *sor->DataPts;
    TSorBlockDataPoints1SF* set = dp.Sets->GetCount() > 0 ? dp.Sets->GetItem(0) : nullptr;
    // The point set is rebuilt when its size no longer matches; with no samples none is made and
    // the function stops.
    if (n != dp.TNDP || !set || set->TPS != n) {
        dp.Sets->Clear();
        dp.TNDP = 0;
        dp.TSF = 0;
        set = n > 0 ? dp.AddSet(n, 1000) : nullptr;
    }
    if (!set) return;
    set->SF = 1000;
    // F scales the part's Span to the linear value of MAX; with Span 0 the samples are taken
    // unscaled.
    const double F = part->Span ? std::pow(10.0, q.MAX * 0.001 * 0.2) / part->Span : 1.0;
    const int64_t zero = part->Zero;
    for (int i = 0; i < n; ++i) {
        const double level = q.LinearToLevel(double(int64_t(part->SampleAt(i)) - zero) * F);
        const double v = std::trunc(-level * 1000);
        // Each point is the level negated in thousandths and truncated: -3.25 gives 3250; NaN
        // stores 0, and values outside 0..65535 are clamped.
        set->DSF[size_t(i)] = uint16_t(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 65535.0));
    }
}
