#include "synth/AccuracyFamilies.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>

#include "synth/SynthTrace.h"

namespace {

constexpr double kGroupIndex = 1.4682;
constexpr double kBackscatter = -81.0;
constexpr double kNone = TFamilyEvent::kNone;

// The thresholds of the report's generated traces, and those the program ships (ThresH.ini's
// defaults), with which a measured trace is analysed at the end of its run.
constexpr double kReportLoss = 0.1, kReportReflectance = -65.0, kReportEnd = 5.0;
constexpr double kShippedLoss = 0.2, kShippedReflectance = -60.0, kShippedEnd = 6.0;

// The simulated model's choices (tests/sim/model650/param650.ini and what its set-up dialog
// offers): the ranges, the pulses with the longest the dialog offers at each range, and the point
// spacing of each sampling cycle with the ranges it is offered at (the cycle of 40.6 m lies
// beyond the families' points). A measurement checks its choice against the dialog itself.
constexpr double kSimRangesKm[] = {2, 5, 10, 20, 40, 80, 120, 160, 240};
constexpr int kSimLongestPulse[] = {2, 3, 4, 4, 5, 5, 6, 6, 6};
constexpr double kSimPulsesNs[] = {20, 50, 100, 300, 1000, 3000, 10000};
struct TSimCycle {
    double SpacingM, FromKm, ToKm;
};
constexpr TSimCycle kSimCycles[] = {
    {1.26974, 0, 40}, {2.53949, 0, 80}, {5.07898, 0, 160}, {10.158, 0, 160}, {20.3159, 10, 250}};
// The simulated receiver's edge (dB/km) with the model's shipped filter setting (HW_Filter 0).
constexpr double kSimReceiverEdge = 2000;
// At the shortest pulses (up to 50 ns) the measurement smooths the start of the trace with the
// shipped filter setting: point by point, behind a reflection each point keeps 0.6 of the one
// before, elsewhere a half. What is left of a step over the backscatter shrinks by that share per
// point, so the points need that many more to show the fibre behind it.
constexpr double kSimSmoothedPulseNs = 50;
constexpr double kSimSmoothingBehindPeak = 0.6, kSimSmoothingBehindLoss = 0.5;
// The top of the simulated receiver's range as a level of the fibre: a reflection whose peak
// reaches -5.1 dB is measured at the top of the scale (the light of a level of 0 dB is 10 times
// full scale, and the dark takes a little of it).
constexpr double kSimTopDb = -5.1;
// A measured fibre ends within this share of the range: the last tenth is the noise window.
constexpr double kSimFibreShare = 0.8;
// Sweeps of an averaged run and of a fast run's refresh, roughly: the noise of a sweep is set
// for these (a run holds a half to twice as many: its noise lies within 1.5 dB of the target,
// which is drawn 1.5 dB inside the families' range).
constexpr double kAveragedSweeps = 4096, kFastSweeps = 1000;

// Uniform numbers from a generator whose output the C++ standard fixes: the same families on
// every platform.
class TDraw {
public:
    explicit TDraw(uint64_t seed) : rng(seed) {}
    double Uniform(double a, double b) { return a + (b - a) * Unit(); }
    double LogUniform(double a, double b) { return a * std::pow(b / a, Unit()); }
    bool Chance(double p) { return Unit() < p; }
    int Pick(int n) { return std::min(int(Unit() * n), n - 1); }

private:
    double Unit() { return double(rng() >> 11) * 0x1.0p-53; }
    std::mt19937_64 rng;
};

// A value rounded to some decimals (the double nearest the decimal number, which prints as it).
double RoundTo(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}
double RoundUpTo(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::ceil(v * scale - 1e-6) / scale;
}

std::string Exact(double v) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

std::string FamilyLine(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

double ReflectanceForPeak(double height, double pulseNs) {
    return kBackscatter + 10 * std::log10((std::pow(10.0, height / 5) - 1) * pulseNs);
}

// The fall (dB) that takes what is left of a step of h dB over the backscatter to 0.01 dB: to
// 0.46 % of the backscatter's power.
double FallDb(double h) { return std::max(5 * std::log10((std::pow(10.0, h / 5) - 1) / 0.0046), 0.0); }

// The receiver a trace is drawn with: the edge rate of its fall, a top that outlasts the pulse and
// a slow recovery tail; measured: the simulated receiver, whose low-pass also smears a loss, with
// points that each hold the mean light of their sample.
struct TReceiver {
    double Edge = 5000;
    double PeakWidth = 1;
    double RecoveryRate = 0, RecoveryDepth = 20;
    bool Measured = false;

    // Distance (km) over which the receiver brings what is left of a reflection's peak of h dB
    // (with its recovery tail), or of a loss of h dB (through a low-pass), back to within 0.01 dB
    // of the backscatter.
    double FallKm(double h, bool reflection) const {
        double km = FallDb(h) / Edge;
        if (reflection && RecoveryRate > 0 && h > RecoveryDepth)
            km = std::max(km, FallDb(h - RecoveryDepth) / RecoveryRate);
        return km;
    }

    // What an event takes beyond its pulse before the fibre behind it shows: a reflection's top
    // that outlasts the pulse and the fall from its peak; on a measured trace also the fall of a
    // loss through the receiver, and one point.
    double ZoneKm(double peakDb, double lossDb, double pulseKm, double spacingKm) const {
        double zone = 0;
        if (peakDb > 0)
            zone += (PeakWidth - 1) * pulseKm + FallKm(peakDb, true);
        else if (Measured)
            zone += FallKm(std::fabs(lossDb), false);
        if (Measured && pulseKm <= FamilyPulseKm(kSimSmoothedPulseNs, kGroupIndex) * 1.001)
            zone = std::max(zone, SmoothedZoneKm(peakDb, lossDb, pulseKm, spacingKm));
        return Measured ? zone + spacingKm : zone;
    }

    // The same where the measurement smooths the trace point by point: the top that outlasts the
    // pulse, then the points over which what is left of the step shrinks to 0.46 % of the
    // backscatter's power (0.01 dB).
    double SmoothedZoneKm(double peakDb, double lossDb, double pulseKm, double spacingKm) const {
        const bool peak = peakDb > 0;
        const double excess = std::pow(10.0, (peak ? peakDb : std::fabs(lossDb)) / 5) - 1;
        const double keep = peak ? kSimSmoothingBehindPeak : kSimSmoothingBehindLoss;
        const double points = excess > 0.0046 ? std::log(excess / 0.0046) / std::log(1 / keep) : 0;
        return (peak ? (PeakWidth - 1) * pulseKm : 0) + points * spacingKm;
    }

    // The resolvable minimum gap behind a first event (see the header).
    double MinimumGapKm(double peakDb, double lossDb, double pulseKm, double spacingKm) const {
        return std::max(2 * pulseKm, 3 * spacingKm) + ZoneKm(peakDb, lossDb, pulseKm, spacingKm);
    }
};

// The setting a trace is drawn at.
struct TSetting {
    double PulseNs = 0, SpacingM = 0;
    int Pulse = -1, Cycle = -1; // measured: entries of the model's tables
    double PulseKm() const { return FamilyPulseKm(PulseNs, kGroupIndex); }
    double SpacingKm() const { return SpacingM * 0.001; }
    double Ratio() const { return PulseKm() / SpacingKm(); }
};

// A generated setting: a pulse of shortestNs to longestNs and points of 0.25 to 20 m, the pulse a
// fifth of a point to 200 points long.
TSetting GeneratedSetting(TDraw& draw, double longestNs, double shortestNs = 10) {
    TSetting s;
    s.PulseNs = std::round(draw.LogUniform(shortestNs, longestNs));
    const double pulseM = s.PulseKm() * 1000;
    s.SpacingM = RoundTo(draw.LogUniform(std::max(0.25, pulseM / 200), std::min(20.0, 5 * pulseM)), 3);
    return s;
}

// A generated setting whose pulse is 0.2 to 10 points long.
TSetting GeneratedRatioSetting(TDraw& draw) {
    for (;;) {
        const double ratio = draw.LogUniform(0.2, 10);
        TSetting s;
        s.SpacingM = RoundTo(draw.LogUniform(0.25, 20), 3);
        s.PulseNs = std::round(ratio * s.SpacingM / (FamilyPulseKm(1, kGroupIndex) * 1000));
        if (s.PulseNs >= 10 && s.PulseNs <= 10000 && s.Ratio() >= 0.2 && s.Ratio() <= 10) return s;
    }
}

// A measured setting: a pulse (of the entries firstPulse to lastPulse of the model's table) and a
// sampling cycle of the model whose pulse is minRatio to maxRatio points long (0.1 point more at
// the top: 1 us at 10.16 m is 10.05 points).
TSetting MeasuredSetting(TDraw& draw, double minRatio, double maxRatio, int firstPulse = 0,
                         int lastPulse = int(std::size(kSimPulsesNs)) - 1) {
    for (;;) {
        TSetting s;
        s.Pulse = firstPulse + draw.Pick(lastPulse - firstPulse + 1);
        s.Cycle = draw.Pick(int(std::size(kSimCycles)));
        s.PulseNs = kSimPulsesNs[s.Pulse];
        s.SpacingM = kSimCycles[s.Cycle].SpacingM;
        if (s.Ratio() >= minRatio && s.Ratio() <= maxRatio + 0.1) return s;
    }
}

// The shortest range of the model that offers the setting for a fibre ending at endKm; -1: none.
int MeasuredRange(const TSetting& s, double endKm) {
    const TSimCycle& c = kSimCycles[s.Cycle];
    for (int r = 0; r < int(std::size(kSimRangesKm)); ++r) {
        const double km = kSimRangesKm[r];
        if (endKm <= kSimFibreShare * km && s.Pulse <= kSimLongestPulse[r] && km >= c.FromKm && km <= c.ToKm) return r;
    }
    return -1;
}

// The receiver: half the traces with a tail (a top that outlasts the pulse by up to a half;
// generated, a receiver that rises and falls at 700 to 5000 dB/km, with the point noise measured
// traces show), of which half with a recovery tail behind the trace's main reflection of
// mainPeakDb: a slow fall of what lies 30 to 70 % of its height below its top, over 20 to 250 m.
TReceiver DrawReceiver(TDraw& draw, bool measured, double mainPeakDb, bool& tail) {
    TReceiver r;
    r.Measured = measured;
    if (measured) r.Edge = kSimReceiverEdge;
    tail = draw.Chance(0.5);
    if (!tail) return r;
    if (!measured) r.Edge = std::round(draw.LogUniform(700, 5000));
    r.PeakWidth = RoundTo(draw.Uniform(1, 1.5), 2);
    if (mainPeakDb > 0 && draw.Chance(0.5)) {
        r.RecoveryDepth = RoundTo(mainPeakDb * draw.Uniform(0.3, 0.7), 2);
        r.RecoveryRate = std::max(RoundTo(FallDb(mainPeakDb - r.RecoveryDepth) / draw.Uniform(0.02, 0.25), 1), 0.1);
    }
    return r;
}

std::string ReceiverKeys(const TReceiver& r) {
    std::string keys;
    if (!r.Measured && r.Edge != 5000) keys += " rise=1 edge=" + Exact(r.Edge) + " dbnoise=0.002,0.02";
    if (r.PeakWidth != 1) keys += " peakwidth=" + Exact(r.PeakWidth);
    if (r.RecoveryRate > 0) keys += " recovery=" + Exact(r.RecoveryRate) + "," + Exact(r.RecoveryDepth);
    return keys;
}

// The highest peak of a family's reflections over the backscatter (the top of the first
// connector's 0 to 8 dB). The events lie 9 dB or more below the top of the scale, so that a
// generated one stays below it; a measured reflectance may reach the top of the receiver's range.
constexpr double kHighestPeakDb = 8;

// The losses and reflectances of the families' events, clear of the thresholds: a loss at least
// one and a half times the loss threshold, a reflectance at least 5 dB above the reflectance
// threshold with its peak at least 0.1 dB high.
double SpliceLoss(TDraw& draw, const TFamily& f) { return RoundTo(draw.Uniform(1.5 * f.LossThreshold, 0.8), 3); }
double GainLoss(TDraw& draw, const TFamily& f) { return -RoundTo(draw.Uniform(1.5 * f.LossThreshold, 0.5), 3); }
// (A point holds the mean light of its sample: of a pulse shorter than a point, the share it
// covers.)
double LowestReflectance(const TFamily& f, const TSetting& s) {
    const double share = std::min(1.0, s.Ratio());
    const double peak = 5 * std::log10(1 + (std::pow(10.0, 0.1 / 5) - 1) / share);
    return std::max(f.ReflectanceThreshold + 5, ReflectanceForPeak(peak, s.PulseNs));
}
// A reflectance from `low` to `high` whose peak rises no higher than highestPeakDb (the lowest
// when even that one's does).
double DrawReflectance(TDraw& draw, double low, double high, double pulseNs, double highestPeakDb) {
    high = std::max(low, std::min(high, ReflectanceForPeak(highestPeakDb, pulseNs)));
    return RoundTo(draw.Uniform(low, high), 2);
}
// A reflective end: from the lowest reflectance to -14 dB (a flat cleave); generated, its peak no
// higher than the family's highest.
double EndReflectance(TDraw& draw, const TFamily& f, const TSetting& s) {
    return DrawReflectance(draw, LowestReflectance(f, s), -14, s.PulseNs, f.Measured ? 100.0 : kHighestPeakDb);
}

// An event behind the first, of a kind: 0 a splice, 1 a gain, 2 a weak connector (5 to 15 dB
// above the reflectance threshold, its peak no higher than the first's may be), 3 a strong
// connector (10 dB above the reflectance threshold up to -20 dB): its loss and reflectance.
constexpr const char* kLaterEvents[] = {"splice", "gain", "weak connector", "strong connector"};
void DrawLaterEvent(TDraw& draw, const TFamily& f, const TSetting& s, int kind, double& loss, double& reflectance) {
    if (kind == 0) loss = SpliceLoss(draw, f);
    if (kind == 1) loss = GainLoss(draw, f);
    if (kind == 2) {
        const double low = LowestReflectance(f, s);
        reflectance = DrawReflectance(draw, low, low + 10, s.PulseNs, kHighestPeakDb);
    }
    if (kind == 3) {
        const double low = LowestReflectance(f, s) + 10;
        reflectance = RoundTo(draw.Uniform(low, std::max(low, -20.0)), 2);
    }
    if (kind >= 2) loss = RoundTo(draw.Uniform(1.5 * f.LossThreshold, 0.6), 3);
}

// The trace's events as they are drawn: the keys of its description and what the families know.
struct TEvents {
    std::string Keys;
    std::vector<TFamilyEvent> List;

    void Event(const std::string& what, double km, double loss, double reflectance = kNone) {
        Keys += " event=" + Exact(km) + "," + Exact(loss);
        if (!std::isnan(reflectance)) Keys += "," + Exact(reflectance);
        List.push_back({what, km, loss, reflectance, false});
        List.back().Small = what == "small splice";
    }
    void End(double km, double reflectance) {
        Keys += " end=" + Exact(km);
        if (!std::isnan(reflectance)) Keys += "," + Exact(reflectance);
        List.push_back({std::isnan(reflectance) ? "end" : "reflective end", km, 0, reflectance, true});
    }
};

// The level of the backscatter as the trace shows it (generated: at 0 km; measured: with the
// pulse's energy), before noise, with the losses of the events before a distance.
struct TFibre {
    double Attenuation = 0.2;
    double Level0 = -10;
    std::vector<std::pair<double, double>> Losses;

    double LevelAt(double km) const {
        double level = Level0 - Attenuation * km;
        for (const auto& [at, loss] : Losses)
            if (at < km) level -= loss;
        return level;
    }
};

// Fibre of 0.18 to 0.36 dB/km whose level at the first events (at km) is -16 to -9 dB (or the
// level wanted), its start no higher than -5 dB (measured: the light of the pulse 3.5 dB below the
// top of the receiver's range; one whose level is wanted at its top).
TFibre DrawFibre(TDraw& draw, const TFamily& f, double km, double wanted = kNone) {
    TFibre fibre;
    fibre.Attenuation = RoundTo(draw.Uniform(0.18, 0.36), 3);
    const double start = !f.Measured ? -5.0 : std::isnan(wanted) ? kSimTopDb - 3.5 : kSimTopDb;
    const double level = std::min(std::isnan(wanted) ? draw.Uniform(-16, -9) : wanted, start - fibre.Attenuation * km);
    fibre.Level0 = RoundTo(level + fibre.Attenuation * km, 2);
    return fibre;
}

// The fibre's length before the first event and behind the last: long against the pulse and the
// points, so that the analysis sees the fibre's slope.
double SectionKm(const TSetting& s) { return std::max({15 * s.PulseKm(), 250 * s.SpacingKm(), 0.3}); }

// The noise floor below the level at the events: 15 to 30 dB (measured 16.5 to 28.5 dB, for a
// run whose sweeps differ from the nominal ones), and deep enough that the fibre end falls 3 dB
// more than the end threshold.
double NoiseFloor(TDraw& draw, const TFamily& f, double levelAtEvents, double levelAtEnd) {
    const double below = f.Measured ? draw.Uniform(16.5, 28.5) : draw.Uniform(15, 30);
    return RoundTo(std::min(levelAtEvents - below, levelAtEnd - f.EndThreshold - 3), 2);
}

// Everything a family's trace holds but its end.
struct TDrawn {
    TSetting Setting;
    TReceiver Receiver;
    TFibre Fibre;
    TEvents Events;
    bool Tail = false;
    double FrontReflectance = -45; // the launch connector
    double EndKm = 0, EndReflectance = kNone;
    bool EndDrawn = false; // the end's reflectance is the family's subject, drawn with the fibre
    double GapKm = 0, MinimumGapKm = 0;
};

// Where the front reflection (of the launch connector, -45 dB) lets the fibre show.
double FrontZoneKm(const TDrawn& t) {
    const double peak = FamilyPeakHeight(t.FrontReflectance, t.Setting.PulseNs);
    return t.Setting.PulseKm() + t.Receiver.ZoneKm(peak, 0, t.Setting.PulseKm(), t.Setting.SpacingKm());
}

// A pair: the first event a section behind the front reflection's zone, the second at a gap drawn
// from the resolvable minimum, a section behind it the end.
void DrawPair(TDraw& draw, const TFamily& f, TDrawn& t) {
    const TSetting& s = t.Setting;
    const bool connector = draw.Chance(0.5);
    // A third of the measured connectors at the edge of the top of the receiver's range: a peak of
    // 4 to 8 dB whose top lies within 1 dB of it.
    const bool atTop = f.Measured && connector && draw.Chance(1.0 / 3);
    double reflectance1 = kNone, peak1 = 0;
    if (connector) {
        const double lowest = std::max(atTop ? 4.0 : 0.0, FamilyPeakHeight(LowestReflectance(f, s), s.PulseNs));
        reflectance1 = RoundTo(ReflectanceForPeak(draw.Uniform(lowest, std::max(lowest, kHighestPeakDb)), s.PulseNs),
                               2);
        peak1 = FamilyPeakHeight(reflectance1, s.PulseNs);
    }
    const double loss1 = SpliceLoss(draw, f);
    t.Receiver = DrawReceiver(draw, f.Measured, peak1, t.Tail);
    const double section = SectionKm(s);
    const double x1 = RoundTo(FrontZoneKm(t) + section * draw.Uniform(1, 1.5), 6);
    t.MinimumGapKm = t.Receiver.MinimumGapKm(peak1, loss1, s.PulseKm(), s.SpacingKm());
    t.GapKm = RoundUpTo(draw.LogUniform(t.MinimumGapKm, std::max(0.5, 1.5 * t.MinimumGapKm)), 6);
    const double x2 = RoundTo(x1 + t.GapKm, 6);
    t.Fibre = DrawFibre(draw, f, x1, atTop ? kSimTopDb - peak1 + draw.Uniform(-1, 1) : kNone);
    t.Events.Event(connector ? "connector" : "splice", x1, loss1, reflectance1);
    t.Fibre.Losses.push_back({x1, loss1});

    // The second: a splice, a gain or a weak connector.
    const int second = draw.Pick(3);
    double loss2 = 0, reflectance2 = kNone;
    DrawLaterEvent(draw, f, s, second, loss2, reflectance2);
    t.Events.Event(kLaterEvents[second], x2, loss2, reflectance2);
    t.Fibre.Losses.push_back({x2, loss2});
    const double peak2 = std::isnan(reflectance2) ? 0.0 : FamilyPeakHeight(reflectance2, s.PulseNs);
    t.EndKm = RoundTo(x2 + t.Receiver.ZoneKm(peak2, loss2, s.PulseKm(), s.SpacingKm()) + section * draw.Uniform(1, 1.5),
                      6);
}

// A fibre end, reflective or not, one and a half to two and a half sections behind the front
// reflection's zone.
void DrawEnd(TDraw& draw, const TFamily& f, TDrawn& t) {
    const TSetting& s = t.Setting;
    t.EndDrawn = true;
    if (draw.Chance(0.5)) t.EndReflectance = EndReflectance(draw, f, s);
    const double peak = std::isnan(t.EndReflectance) ? 0.0 : FamilyPeakHeight(t.EndReflectance, s.PulseNs);
    t.Receiver = DrawReceiver(draw, f.Measured, peak, t.Tail);
    t.EndKm = RoundTo(FrontZoneKm(t) + SectionKm(s) * draw.Uniform(1.5, 2.5), 6);
    t.Fibre = DrawFibre(draw, f, t.EndKm);
}

// A splice or a gain within a few hundred metres of the launch: behind its front reflection (-55
// to -35 dB; none for a quarter of the traces, the backscatter building up over the first pulse)
// at a gap from the resolvable minimum to 300 m.
void DrawLaunch(TDraw& draw, const TFamily& f, TDrawn& t) {
    const TSetting& s = t.Setting;
    t.FrontReflectance = draw.Chance(0.25) ? kNone : RoundTo(draw.Uniform(-55, -35), 2);
    const double front = std::isnan(t.FrontReflectance) ? 0.0 : FamilyPeakHeight(t.FrontReflectance, s.PulseNs);
    t.Receiver = DrawReceiver(draw, f.Measured, front, t.Tail);
    t.MinimumGapKm = t.Receiver.MinimumGapKm(front, 0, s.PulseKm(), s.SpacingKm());
    t.GapKm = RoundUpTo(draw.LogUniform(t.MinimumGapKm, std::max(0.3, 1.5 * t.MinimumGapKm)), 6);
    t.Fibre = DrawFibre(draw, f, t.GapKm);
    const bool gain = draw.Chance(0.5);
    const double loss = gain ? GainLoss(draw, f) : SpliceLoss(draw, f);
    t.Events.Event(gain ? "gain" : "splice", t.GapKm, loss);
    t.Fibre.Losses.push_back({t.GapKm, loss});
    t.EndKm = RoundTo(t.GapKm + SectionKm(s) * draw.Uniform(1.5, 2.5), 6);
}

// The top of the scale as a level of the fibre: generated, 0 dB; measured, the top of the
// simulated receiver's range.
double TopOfScale(const TFamily& f) { return f.Measured ? kSimTopDb : 0.0; }

// The strongest connector the families draw (-20 dB), as a peak over the backscatter.
double StrongestPeak(double pulseNs) { return FamilyPeakHeight(-20, pulseNs); }

// An event of a chain: its place, its loss and its peak over the backscatter (0 for none).
struct TLink {
    double Km = 0, Loss = 0, Peak = 0;
};
// An event of a kind of DrawLaterEvent behind the one before, at a gap drawn from the resolvable
// minimum behind that one up to `extraKm` beyond that minimum (or up to 500 m, log-uniformly, when
// extraKm is 0).
TLink NextEvent(TDraw& draw, const TFamily& f, TDrawn& t, int kind, const TLink& before, double extraKm) {
    const TSetting& s = t.Setting;
    TLink e;
    double reflectance = kNone;
    DrawLaterEvent(draw, f, s, kind, e.Loss, reflectance);
    e.Peak = std::isnan(reflectance) ? 0.0 : FamilyPeakHeight(reflectance, s.PulseNs);
    const double minimum = t.Receiver.MinimumGapKm(before.Peak, before.Loss, s.PulseKm(), s.SpacingKm());
    const double gap = RoundUpTo(
        extraKm > 0 ? minimum + draw.Uniform(0, extraKm) : draw.LogUniform(minimum, std::max(0.5, 1.5 * minimum)), 6);
    e.Km = RoundTo(before.Km + gap, 6);
    t.Events.Event(kLaterEvents[kind], e.Km, e.Loss, reflectance);
    t.Events.List.back().GapKm = gap;
    t.Events.List.back().MinimumGapKm = minimum;
    t.Fibre.Losses.push_back({e.Km, e.Loss});
    if (t.Events.List.size() == 2) {
        t.GapKm = gap;
        t.MinimumGapKm = minimum;
    }
    return e;
}

// The end a section behind the last event of a chain.
void EndBehind(TDraw& draw, TDrawn& t, const TLink& last) {
    const TSetting& s = t.Setting;
    t.EndKm = RoundTo(last.Km + t.Receiver.ZoneKm(last.Peak, last.Loss, s.PulseKm(), s.SpacingKm()) +
                          SectionKm(s) * draw.Uniform(1, 1.5),
                      6);
}

// A connector whose peak reaches 0.5 to 6 dB beyond the top of the scale, and behind it an event of
// any kind.
void DrawTopPair(TDraw& draw, const TFamily& f, TDrawn& t) {
    const TSetting& s = t.Setting;
    const double top = TopOfScale(f), strongest = StrongestPeak(s.PulseNs);
    const double beyond = draw.Uniform(0.5, 6);
    double peak = draw.Uniform(std::max(strongest - 8, 4.0), strongest);
    t.Receiver = DrawReceiver(draw, f.Measured, peak, t.Tail);
    const double x1 = RoundTo(FrontZoneKm(t) + SectionKm(s) * draw.Uniform(1, 1.5), 6);
    t.Fibre = DrawFibre(draw, f, x1, top - peak + beyond);
    // Where the fibre could not be that high, a stronger connector (up to -14 dB) reaches the top.
    peak = std::min(std::max(peak, top - t.Fibre.LevelAt(x1) + beyond), FamilyPeakHeight(-14, s.PulseNs));
    const double reflectance = RoundTo(ReflectanceForPeak(peak, s.PulseNs), 2);
    TLink first{x1, SpliceLoss(draw, f), FamilyPeakHeight(reflectance, s.PulseNs)};
    t.Events.Event("connector", x1, first.Loss, reflectance);
    t.Fibre.Losses.push_back({x1, first.Loss});
    EndBehind(draw, t, NextEvent(draw, f, t, draw.Pick(4), first, 0));
}

// Three events, each within a few pulses of the one before.
void DrawTriple(TDraw& draw, const TFamily& f, TDrawn& t) {
    const TSetting& s = t.Setting;
    const bool connector = draw.Chance(0.5);
    TLink first;
    double reflectance = kNone;
    if (connector) {
        const double lowest = FamilyPeakHeight(LowestReflectance(f, s), s.PulseNs);
        reflectance = RoundTo(ReflectanceForPeak(draw.Uniform(lowest, std::max(lowest, kHighestPeakDb)), s.PulseNs), 2);
        first.Peak = FamilyPeakHeight(reflectance, s.PulseNs);
    }
    first.Loss = SpliceLoss(draw, f);
    t.Receiver = DrawReceiver(draw, f.Measured, first.Peak, t.Tail);
    first.Km = RoundTo(FrontZoneKm(t) + SectionKm(s) * draw.Uniform(1, 1.5), 6);
    t.Fibre = DrawFibre(draw, f, first.Km);
    t.Events.Event(connector ? "connector" : "splice", first.Km, first.Loss, reflectance);
    t.Fibre.Losses.push_back({first.Km, first.Loss});
    const TLink second = NextEvent(draw, f, t, draw.Pick(3), first, 3 * s.PulseKm());
    EndBehind(draw, t, NextEvent(draw, f, t, draw.Pick(3), second, 3 * s.PulseKm()));
}

// One to three small splices, kilometres apart, ahead of a larger one.
void DrawSplices(TDraw& draw, const TFamily& f, TDrawn& t) {
    const TSetting& s = t.Setting;
    const double lt = f.LossThreshold;
    t.Receiver = DrawReceiver(draw, f.Measured, 0, t.Tail);
    const int small = 1 + draw.Pick(3);
    TLink at{RoundTo(FrontZoneKm(t) + SectionKm(s) * draw.Uniform(1, 1.5), 6), 0, 0};
    t.Fibre = DrawFibre(draw, f, at.Km);
    for (int k = 0; k <= small; ++k) {
        double gap = 0, minimum = 0;
        if (k > 0) {
            minimum = t.Receiver.MinimumGapKm(0, at.Loss, s.PulseKm(), s.SpacingKm());
            gap = RoundUpTo(draw.LogUniform(std::max(minimum, 1.0), std::max(5.0, 1.5 * minimum)), 6);
            at.Km = RoundTo(at.Km + gap, 6);
        }
        const bool larger = k == small;
        at.Loss = RoundTo(larger ? draw.Uniform(1.5 * lt, 3 * lt) : draw.Uniform(0.25 * lt, 0.5 * lt), 3);
        t.Events.Event(larger ? "splice" : "small splice", at.Km, at.Loss);
        t.Events.List.back().GapKm = gap;
        t.Events.List.back().MinimumGapKm = minimum;
        t.Fibre.Losses.push_back({at.Km, at.Loss});
        if (k == 1) {
            t.GapKm = gap;
            t.MinimumGapKm = minimum;
        }
    }
    EndBehind(draw, t, at);
}

// The keys of the trace's setting, level and noise: generated, the whole trace with the report's
// thresholds; measured, the fibre as the simulator draws it (its level that of the reference pulse
// of 100 ns, its noise that of one sweep).
std::string SettingKeys(const TFamily& f, const TDrawn& t, double noiseFloor, bool fast) {
    const TSetting& s = t.Setting;
    if (f.Measured) {
        const double level = t.Fibre.Level0 - 5 * std::log10(s.PulseNs / 100);
        const double sweepNoise = noiseFloor + 2.5 * std::log10(fast ? kFastSweeps : kAveragedSweeps);
        return "att=" + Exact(t.Fibre.Attenuation) + " level=" + Exact(RoundTo(level, 2)) +
               " noise=" + Exact(RoundTo(sweepNoise, 2));
    }
    // The fibre and a quarter of it (ten pulses, 200 points at least) of darkness behind its end.
    const double lengthKm = t.EndKm + std::max({0.25 * t.EndKm, 10 * s.PulseKm(), 200 * s.SpacingKm()});
    const int32_t points = int32_t(std::ceil(lengthKm / s.SpacingKm()));
    return "pulse=" + Exact(s.PulseNs) + " spacing=" + Exact(s.SpacingM) + " points=" + std::to_string(points) +
           " att=" + Exact(t.Fibre.Attenuation) + " level=" + Exact(t.Fibre.Level0) + " noise=" + Exact(noiseFloor) +
           " lt=" + Exact(f.LossThreshold) + " rt=" + Exact(f.ReflectanceThreshold) + " et=" + Exact(f.EndThreshold);
}

std::string EventWords(const TFamilyEvent& e) {
    std::string text = e.What + FamilyLine(" %.3f dB", e.Loss);
    if (e.Reflective()) text += FamilyLine(" (%.1f dB)", e.Reflectance);
    return text;
}

std::string SummaryOf(const TFamilyTrace& t, bool recovery) {
    std::string text = FamilyLine("%.0f ns at %.3f m points", t.PulseNs, t.SpacingM);
    if (t.Measured) text += FamilyLine(", range %.0f km, %s", t.Setting.RangeKm, t.Setting.Fast ? "fast" : "averaged");
    if (t.Tail) text += recovery ? ", receiver tail with recovery" : ", receiver tail";
    text += ": ";
    const std::vector<TFamilyEvent>& e = t.Events;
    const TFamilyEvent& end = e.back();
    if (t.Kind == TFamilyKind::Pair)
        text += EventWords(e[0]) + FamilyLine(" at %.4f km, ", e[0].Km) + EventWords(e[1]) +
                FamilyLine(" %.1f m behind (minimum %.1f m); ", t.GapKm * 1000, t.MinimumGapKm * 1000);
    if (t.Kind == TFamilyKind::TopPair || t.Kind == TFamilyKind::Triple || t.Kind == TFamilyKind::Splices)
        for (size_t k = 0; k + 1 < e.size(); ++k)
            text += EventWords(e[k]) + (k == 0 ? FamilyLine(" at %.4f km; ", e[k].Km)
                                               : FamilyLine(" %.1f m behind (minimum %.1f m); ", e[k].GapKm * 1000,
                                                            e[k].MinimumGapKm * 1000));
    if (t.Kind == TFamilyKind::TopPair)
        text += FamilyLine("(the connector's peak %.1f dB over the backscatter) ",
                           FamilyPeakHeight(e[0].Reflectance, t.PulseNs));
    if (t.Kind == TFamilyKind::Launch)
        text += EventWords(e[0]) +
                FamilyLine(" %.1f m from the launch (minimum %.1f m); ", t.GapKm * 1000, t.MinimumGapKm * 1000);
    text += end.What + FamilyLine(" at %.4f km", end.Km);
    if (end.Reflective()) text += FamilyLine(" (%.1f dB)", end.Reflectance);
    if (t.Kind == TFamilyKind::End)
        text += FamilyLine(", a pulse of %.2f points", t.PulseNs * FamilyPulseKm(1, kGroupIndex) * 1000 / t.SpacingM);
    return text + FamilyLine(", noise %.1f dB below", t.NoiseBelowDb);
}

TFamilyTrace Draw(const TFamily& f, int index) {
    // Each trace draws from a generator of its own: trace K is the same whatever the family's size.
    const uint64_t seed = f.Seed + uint64_t(kSeedSetStride) * uint64_t(f.SeedSet);
    TDraw draw(seed * 1000003 + uint64_t(index));
    for (;;) {
        TDrawn d;
        const bool fast = f.Measured && draw.Chance(0.25);
        if (f.Kind == TFamilyKind::End)
            d.Setting = f.Measured ? MeasuredSetting(draw, 0.2, 10) : GeneratedRatioSetting(draw);
        else if (f.Kind == TFamilyKind::TopPair) // 10 (the model: 20) to 300 ns
            d.Setting = f.Measured ? MeasuredSetting(draw, 0.2, 200, 0, 3) : GeneratedSetting(draw, 300);
        else if (f.Kind == TFamilyKind::Splices) // 1 to 10 us
            d.Setting = f.Measured ? MeasuredSetting(draw, 0.2, 200, 4, 6) : GeneratedSetting(draw, 10000, 1000);
        else if (f.Measured)
            d.Setting = MeasuredSetting(draw, 0.2, 200);
        else
            d.Setting = GeneratedSetting(draw, f.Kind == TFamilyKind::Launch ? 1000 : 10000);
        if (f.Kind == TFamilyKind::Pair) DrawPair(draw, f, d);
        if (f.Kind == TFamilyKind::End) DrawEnd(draw, f, d);
        if (f.Kind == TFamilyKind::Launch) DrawLaunch(draw, f, d);
        if (f.Kind == TFamilyKind::TopPair) DrawTopPair(draw, f, d);
        if (f.Kind == TFamilyKind::Triple) DrawTriple(draw, f, d);
        if (f.Kind == TFamilyKind::Splices) DrawSplices(draw, f, d);
        const int range = f.Measured ? MeasuredRange(d.Setting, d.EndKm) : -1;
        if (f.Measured && range < 0) continue; // no range of the model offers it: another setting

        // The noise below the level at the events (at an end, the level before it).
        const double eventsKm = d.Events.List.empty() ? d.EndKm : d.Events.List.back().Km + 1e-9;
        const double levelAtEvents = d.Fibre.LevelAt(eventsKm);
        const double noiseFloor = NoiseFloor(draw, f, levelAtEvents, d.Fibre.LevelAt(d.EndKm));
        if (!d.EndDrawn && draw.Chance(0.5)) d.EndReflectance = EndReflectance(draw, f, d.Setting);
        d.Events.End(d.EndKm, d.EndReflectance);

        TFamilyTrace t;
        t.Family = f.Name;
        t.SeedSet = f.SeedSet;
        t.Index = index;
        t.Kind = f.Kind;
        t.Measured = f.Measured;
        if (f.Measured) t.Setting = {range, d.Setting.Cycle, d.Setting.Pulse, fast, kSimRangesKm[range]};
        t.PulseNs = d.Setting.PulseNs;
        t.SpacingM = d.Setting.SpacingM;
        t.NoiseBelowDb = levelAtEvents - noiseFloor;
        t.Tail = d.Tail;
        t.GapKm = d.GapKm;
        t.MinimumGapKm = d.MinimumGapKm;
        t.Events = d.Events.List;
        std::string keys = SettingKeys(f, d, noiseFloor, fast);
        if (std::isnan(d.FrontReflectance))
            keys += " front=none buildup=1";
        else if (d.FrontReflectance != -45)
            keys += " front=" + Exact(d.FrontReflectance);
        keys += d.Events.Keys + ReceiverKeys(d.Receiver);
        // A generated trace whose pulse is shorter than two points (whose points might miss a
        // reflection), or with a receiver tail, holds in each point its sample's mean.
        if (!f.Measured && (d.Setting.Ratio() < 2 || d.Tail)) keys += " integrate=1";
        t.Description = keys + " seed=" + std::to_string(seed * 1000 + uint64_t(index) + 1);
        t.Summary = SummaryOf(t, d.Receiver.RecoveryRate > 0);
        return t;
    }
}

} // namespace

std::string TSeedRange::Text() const {
    return First == Last ? std::to_string(First) : std::to_string(First) + "-" + std::to_string(Last);
}

bool ParseSeedRange(const std::string& text, TSeedRange& range) {
    if (text == "tuning" || text == "validation") {
        range = text == "tuning" ? kTuningSeeds : kValidationSeeds;
        return true;
    }
    const size_t dash = text.find('-');
    const std::string first = text.substr(0, dash), last = dash == std::string::npos ? first : text.substr(dash + 1);
    TSeedRange r;
    for (const auto& [part, value] : {std::pair{&first, &r.First}, std::pair{&last, &r.Last}}) {
        const auto end = part->data() + part->size();
        const auto read = std::from_chars(part->data(), end, *value);
        if (part->empty() || read.ec != std::errc() || read.ptr != end || *value < 0 || *value > 9999) return false;
    }
    if (r.Last < r.First) return false;
    range = r;
    return true;
}

TFamily FamilyAtSeedSet(const TFamily& family, int set) {
    TFamily f = family;
    f.SeedSet = set;
    return f;
}

double FamilyPulseKm(double pulseNs, double groupIndex) { return pulseNs * 0.299792458 / (2 * groupIndex) * 0.001; }

double FamilyPeakHeight(double reflectance, double pulseNs, double bc) {
    return 5 * std::log10(1 + std::pow(10.0, (reflectance - bc) / 10) / pulseNs);
}

const std::vector<TFamily>& AccuracyFamilies() {
    static const std::vector<TFamily> families = {
        {"pairs", TFamilyKind::Pair, false, 200, 11, kReportLoss, kReportReflectance, kReportEnd,
         "pairs of events at a resolvable gap, generated"},
        {"measured-pairs", TFamilyKind::Pair, true, 200, 12, kShippedLoss, kShippedReflectance, kShippedEnd,
         "pairs of events at a resolvable gap, measured through the simulated reflectometer"},
        {"ends", TFamilyKind::End, false, 200, 13, kReportLoss, kReportReflectance, kReportEnd,
         "fibre ends, reflective or not, pulses of 0.2 to 10 points, generated"},
        {"measured-ends", TFamilyKind::End, true, 200, 14, kShippedLoss, kShippedReflectance, kShippedEnd,
         "fibre ends, reflective or not, pulses of 0.2 to 10 points, measured"},
        {"launch", TFamilyKind::Launch, false, 200, 15, kReportLoss, kReportReflectance, kReportEnd,
         "a splice or a gain within a few hundred metres of the launch, generated"},
        {"top-pairs", TFamilyKind::TopPair, false, 200, 16, kReportLoss, kReportReflectance, kReportEnd,
         "a connector at the top of the scale at 10-300 ns and an event of any kind behind it, generated"},
        {"measured-top-pairs", TFamilyKind::TopPair, true, 200, 17, kShippedLoss, kShippedReflectance, kShippedEnd,
         "a connector at the top of the scale at 20-300 ns and an event of any kind behind it, measured"},
        {"triples", TFamilyKind::Triple, false, 200, 18, kReportLoss, kReportReflectance, kReportEnd,
         "three events within a few pulses of one another, generated"},
        {"measured-triples", TFamilyKind::Triple, true, 200, 19, kShippedLoss, kShippedReflectance, kShippedEnd,
         "three events within a few pulses of one another, measured"},
        {"splices", TFamilyKind::Splices, false, 200, 20, kReportLoss, kReportReflectance, kReportEnd,
         "small splices under the loss threshold ahead of a larger one at 1-10 us, generated"},
        {"measured-splices", TFamilyKind::Splices, true, 200, 21, kShippedLoss, kShippedReflectance, kShippedEnd,
         "small splices under the loss threshold ahead of a larger one at 1-10 us, measured"},
    };
    return families;
}

const TFamily* FindAccuracyFamily(const std::string& name) {
    for (const TFamily& f : AccuracyFamilies())
        if (f.Name == name) return &f;
    return nullptr;
}

TFamilyTrace DrawFamilyTrace(const TFamily& family, int index) { return Draw(family, index); }
