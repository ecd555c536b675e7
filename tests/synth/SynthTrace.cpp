/*
 * Turns a whitespace-separated key=value text into a TSynthDescription, writes one back as text,
 * checks it, and builds a synthetic trace from it. ParseSynthDescription cuts the text into tokens
 * and hands each to ApplyToken, which sets or appends one field. BuildSynthTrace validates the
 * description, lays out the point axis with SetAxis, and builds a TSynthModel that gives linear
 * power (0 dB = 1) at any distance. It then samples that power at every point, adds the requested
 * noise and stores the levels as 5·log10 of power. SynthLevelAt, SynthPulseKm, SynthReflectionPeak
 * and TSynthPower build the same model for single queries.
 */
#include "synth/SynthTrace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cctype>
#include <numbers>
#include <random>

#include "model/SorAxes.h"
#include "model/SorData.h"

namespace {

// Cap on points for one segment, for all segments plus lead points in CheckSynthDescription, and
// for the levels BuildLevelTrace takes.
constexpr int32_t kMaxPoints = 10000000;

// ---- description text ----------------------------------------------------------------------

bool ParseNumber(const std::string& s, double& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    // The whole text must be a number: from_chars takes no leading space or '+'. For "0.2x" ptr
    // stops before 'x' and the parse fails. An empty string fails too, and "inf" or "nan" are read
    // but then refused by std::isfinite.
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// A number, or "none" for kNone.
bool ParseOptional(const std::string& s, double& v) {
    // "none" marks an optional field as unset, which the model and the trace builder test with
    // std::isnan.
    if (s == "none") {
        v = TSynthDescription::kNone;
        return true;
    }
    return ParseNumber(s, v);
}

// Always gives at least one part: "" gives one empty part, "a,,b" three with an empty middle, and
// a trailing comma an empty last part that ParseNumber then refuses.
std::vector<std::string> SplitCommas(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t c = s.find(',', start);
        parts.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
        if (c == std::string::npos) break;
        start = c + 1;
    }
    return parts;
}

// Always false, so a caller can return Fail(...) in one step. The message is written only when the
// caller passed somewhere to put it.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// A scalar key overwrites what an earlier token set, while event and segment append. Order matters
// for the first segment: length uses the spacing in force when it is read. "spacing=5 length=25"
// gives ceil(25000/5) = 5000 points. "length=25 spacing=5" gives 50000 points at the default 0.5 m
// spacing, which then span 250 km.
bool ApplyToken(const std::string& key, const std::string& value, TSynthDescription& d, std::string* error) {
    const std::vector<std::string> parts = SplitCommas(value);
    double v = 0;
    auto number = [&](double& field) {
        if (!ParseNumber(value, field)) return Fail(error, "bad number in " + key + "=" + value);
        return true;
    };
    auto optional = [&](double& field) {
        if (!ParseOptional(value, field)) return Fail(error, "bad number in " + key + "=" + value);
        return true;
    };
    // Copies the default segment in before the first edit, so pulse= alone keeps the default
    // spacing and points rather than starting from an empty segment.
    auto first = [&]() -> TSynthSegment& {
        if (d.Segments.empty()) d.Segments = d.EffectiveSegments();
        return d.Segments.front();
    };
    // The negated test also refuses NaN, and a value with a fraction fails, so wavelength=1550.5
    // is an error. The value is then cast to the field's own type.
    auto integer = [&](double x, double lo, double hi, auto& field) {
        if (!(x >= lo && x <= hi) || x != std::floor(x))
            return Fail(error, "value out of range in " + key + "=" + value);
        field = static_cast<std::remove_reference_t<decltype(field)>>(x);
        return true;
    };

    if (key == "wavelength") return number(v) && integer(v, 1, 32767, d.Wavelength);
    if (key == "index") return number(d.GroupIndex);
    if (key == "bc") return number(d.Backscatter);
    if (key == "pulse") return number(first().PulseNs);
    if (key == "spacing") return number(first().SpacingM);
    if (key == "points") return number(v) && integer(v, 1, kMaxPoints, first().Points);
    if (key == "length") {
        // Points of the first segment for a trace of this many km.
        if (!number(v)) return false;
        TSynthSegment& s = first();
        // Example: 25 km at 5 m spacing gives 25·1000/5 = 5000 points. A length that is not a
        // whole number of spacings rounds up.
        double points = std::ceil(v * 1000 / s.SpacingM);
        // A zero or negative length still gives one point rather than an error.
        return integer(std::max(points, 1.0), 1, kMaxPoints, s.Points);
    }
    if (key == "segment") {
        TSynthSegment s;
        double points = 0;
        if (parts.size() != 3 || !ParseNumber(parts[0], s.PulseNs) || !ParseNumber(parts[1], s.SpacingM) ||
            !ParseNumber(parts[2], points))
            return Fail(error, "segment needs pulse,spacing,points: " + value);
        if (!integer(points, 1, kMaxPoints, s.Points)) return false;
        // Materialises the default first segment, so the added one becomes the second segment and
        // not the only one.
        if (d.Segments.empty()) d.Segments = d.EffectiveSegments();
        d.Segments.push_back(s);
        return true;
    }
    if (key == "att") return optional(d.Attenuation);
    if (key == "level") return number(d.Level0);
    if (key == "front") return optional(d.FrontReflectance);
    if (key == "saturation") return number(d.Saturation);
    if (key == "event") {
        TSynthEvent e;
        if (parts.size() < 2 || parts.size() > 4 || !ParseNumber(parts[0], e.Km) || !ParseNumber(parts[1], e.Loss) ||
            (parts.size() > 2 && !ParseOptional(parts[2], e.Reflectance)) ||
            (parts.size() > 3 && !ParseOptional(parts[3], e.AttenuationAfter)))
            return Fail(error, "event needs km,loss[,reflectance[,attenuation]]: " + value);
        // Events are kept in text order here; TSynthModel sorts them by distance.
        d.Events.push_back(e);
        return true;
    }
    if (key == "end") {
        if (parts.empty() || parts.size() > 2 || !ParseOptional(parts[0], d.EndKm) ||
            (parts.size() > 1 && !ParseOptional(parts[1], d.EndReflectance)))
            return Fail(error, "end needs km[,reflectance]: " + value);
        // A one-part end clears any reflectance left by an earlier end token, so the end is
        // non-reflective.
        if (parts.size() == 1) d.EndReflectance = TSynthDescription::kNone;
        return true;
    }
    if (key == "noise") {
        // Only the literal none turns noise off. A number sets the floor but does not set Noise
        // back on, so "noise=none noise=-30" stays noiseless.
        if (value == "none") {
            d.Noise = false;
            return true;
        }
        return number(d.NoiseFloor);
    }
    // The upper bound is 2^53, past which a double no longer holds every integer.
    if (key == "seed") return number(v) && integer(v, 0, 9007199254740992.0, d.Seed);
    if (key == "storednoise") return number(v) && integer(v, 0, 1, d.StoreNoiseFloor);
    if (key == "edge") return number(d.EdgeRate);
    if (key == "recovery") {
        if (parts.size() != 2 || !ParseNumber(parts[0], d.RecoveryRate) || !ParseNumber(parts[1], d.RecoveryDepth))
            return Fail(error, "recovery needs rate,depth: " + value);
        return true;
    }
    if (key == "top") return optional(d.Top);
    if (key == "peakwidth") return number(d.PeakWidth);
    if (key == "dbnoise") {
        if (parts.size() != 2 || !ParseNumber(parts[0], d.PointNoiseNear) || !ParseNumber(parts[1], d.PointNoiseFar))
            return Fail(error, "dbnoise needs near,far: " + value);
        return true;
    }
    if (key == "rise") return number(v) && integer(v, 0, 1, d.Rise);
    if (key == "buildup") return number(v) && integer(v, 0, 1, d.BuildUp);
    if (key == "wander") {
        if (parts.size() != 2 || !ParseNumber(parts[0], d.Wander) || !ParseNumber(parts[1], d.WanderKm))
            return Fail(error, "wander needs deviation,km: " + value);
        return true;
    }
    if (key == "uo") return number(d.UserOffsetKm);
    if (key == "lt") return optional(d.LossThreshold);
    if (key == "rt") return optional(d.ReflectanceThreshold);
    if (key == "et") return optional(d.EndThreshold);
    if (key == "bandwidth") return optional(d.Bandwidth);
    if (key == "minlevel") return optional(d.MinLevel);
    if (key == "lead") return number(v) && integer(v, 0, kMaxPoints, d.LeadPoints);
    if (key == "smoothed") return number(v) && integer(v, 0, 1, d.Smoothed);
    if (key == "integrate") return number(v) && integer(v, 0, 1, d.Integrate);
    if (key == "omid") {
        // Taken as raw text, commas included, with no check.
        d.ModuleId = value;
        return true;
    }
    return Fail(error, "unknown key: " + key);
}

// ---- the power model -----------------------------------------------------------------------

struct TSegmentSpan {
    // A segment's distance range in km, its pulse width in ns and that pulse's length in km.
    double StartKm, EndKm, PulseNs, PulseKm;
};

struct TReflection {
    // Km is where the reflection starts and Power its linear height before the receiver's rise and
    // fall.
    double Km, TopKm, Power; // TopKm: how long its top lasts
};

// Holds references to the description and the spans, so both must outlive the model; TSynthPower's
// holder keeps its own copies for that. Power() adds the backscatter, the saturated front and
// every reflection.
class TSynthModel {
public:
    TSynthModel(const TSynthDescription& d, const std::vector<TSegmentSpan>& spans) : d(d), spans(spans) {
        events = d.Events;
        // Stable, so events at the same km keep their text order.
        std::stable_sort(events.begin(), events.end(),
                         [](const TSynthEvent& a, const TSynthEvent& b) { return a.Km < b.Km; });
        att0 = std::isnan(d.Attenuation) ? TypicalAttenuation(d.Wavelength) : d.Attenuation;
        // Attenuation in force after each event.
        double a = att0;
        for (const TSynthEvent& e : events) {
            if (!std::isnan(e.AttenuationAfter)) a = e.AttenuationAfter;
            after.push_back(a);
        }
        // The front reflection is left out under saturation, where the flat top already covers the
        // start.
        if (!std::isnan(d.FrontReflectance) && d.Saturation <= 0) AddReflection(0.0, d.FrontReflectance);
        // Reflections of events at or past the end are dropped.
        for (const TSynthEvent& e : events)
            if (!std::isnan(e.Reflectance) && !(Ended(e.Km))) AddReflection(e.Km, e.Reflectance);
        // The end's reflection is added only when both its km and its reflectance are given.
        if (!std::isnan(d.EndKm) && !std::isnan(d.EndReflectance)) AddReflection(d.EndKm, d.EndReflectance);
        // These nodes are filled after the reflections are added, so AddReflection's Backscatter
        // call sees no wander.
        if (d.Wander > 0 && d.WanderKm > 0) {
            // Box-Muller on a generator of its own: the point noise of a seed stays what it was.
            std::mt19937_64 rng(d.Seed ^ 0x5851f42d4c957f2dULL);
            // Adding 0.5 keeps the value strictly inside (0, 1), so the log below stays finite.
            auto uniform = [&rng] { return (double(rng() >> 11) + 0.5) * 0x1.0p-53; };
            const double length = std::isnan(d.EndKm) ? 0 : d.EndKm;
            // Covers the longer of the fibre and the axis, plus two nodes so Wandered always has a
            // node k+1. For an end at 20 km, an axis to 25 km and WanderKm=1, this gives 27 nodes.
            const size_t nodes = size_t(std::max(length, spans.back().EndKm) / d.WanderKm) + 2;
            for (size_t k = 0; k < nodes; ++k)
                wander.push_back(d.Wander * std::sqrt(-2 * std::log(uniform())) *
                                 std::cos(2 * std::numbers::pi * uniform()));
        }
    }

    static double TypicalAttenuation(int wavelength) {
        switch (wavelength) {
        case 850: return 2.5;
        case 1300: return 0.5;
        case 1310: return 0.33;
        case 1550: return 0.19;
        case 1625: return 0.21;
        // For other wavelengths the rate scales with the cube of 1550/wavelength: 1000 nm gives
        // 0.2·1.55³ ≈ 0.745.
        default: return 0.2 * std::pow(1550.0 / wavelength, 3);
        }
    }

    // Power (0 dB = 1) at a distance.
    double Power(double z) const {
        // Zero power before the start; SynthLevelAt turns that into minus infinity.
        if (z < 0) return 0;
        double p = Backscatter(z);
        double lp0 = PulseKmAt(0);
        if (d.Saturation > 0) {
            // The top lasts Saturation pulse lengths from the start, at power 1.0 (0 dB).
            const double sat = d.Saturation * lp0;
            if (z < sat) return 1.0;
            // The overloaded receiver shows nothing of the backscatter for one pulse after the
            // saturation and falls from the top at its edge rate.
            if (z < sat + lp0) p = 0;
            p += Fall(z - sat);
        }
        for (const TReflection& r : reflections) {
            // Reflections do not depend on their order: each adds its own term from its own km on.
            if (z < r.Km) continue;
            double past = z - r.Km - r.TopKm;
            // During its top a reflection climbs by Rise. After the top it falls from the height
            // it reached, so a short top with a slow rise never reaches full power.
            p += past < 0 ? r.Power * Rise(z - r.Km) : r.Power * Rise(r.TopKm) * Fall(past);
        }
        return p;
    }

    // The receiver's response a distance into a reflection, as a fraction of its power: with a
    // rise, that of a receiver of the edge rate's bandwidth (it rises as it falls), else at once.
    double Rise(double into) const {
        if (!d.Rise) return 1;
        // Example: edge rate 100 per km and 0.01 km in gives 1 − 10^(−0.2) ≈ 0.37 of the
        // reflection's power.
        return 1 - std::pow(10.0, -d.EdgeRate * into / 5);
    }

    // The receiver's response a distance after the end of a reflection, as a fraction of its
    // peak: the fast edge, and the slow tail of the part that lies RecoveryDepth below the peak.
    double Fall(double past) const {
        const double fast = std::pow(10.0, -d.EdgeRate * past / 5);
        if (!(d.RecoveryRate > 0)) return fast;
        // Example: RecoveryDepth 10 gives f = 0.01, so 99% falls at the edge rate and 1% at the
        // slower recovery rate.
        const double f = std::pow(10.0, -d.RecoveryDepth / 5);
        return (1 - f) * fast + f * std::pow(10.0, -d.RecoveryRate * past / 5);
    }

    double PulseNsAt(double z) const { return Span(z).PulseNs; }
    double PulseKmAt(double z) const { return Span(z).PulseKm; }

private:
    const TSegmentSpan& Span(double z) const {
        // The first span whose end lies past z; beyond the axis the last span's pulse holds.
        // SetAxis always gives at least one span.
        for (const TSegmentSpan& s : spans)
            if (z < s.EndKm) return s;
        return spans.back();
    }

    bool Ended(double z) const { return !std::isnan(d.EndKm) && z >= d.EndKm; }

    // Backscatter power at z: the fibre's fall and the losses passed so far.
    double Backscatter(double z) const {
        double level = d.Level0;
        double from = 0, a = att0;
        double factor = 1;
        // Walks the sorted events before z, taking off each stretch's attenuation at the rate in
        // force there. Events at negative km count from 0.
        for (size_t k = 0; k < events.size(); ++k) {
            const TSynthEvent& e = events[k];
            if (e.Km >= z) break;
            level -= a * (std::max(e.Km, 0.0) - from);
            from = std::max(e.Km, 0.0);
            a = after[k];
            // Each loss is a power ratio of 10^(−Loss/5), eased in over one pulse. Example: level
            // −8, att 0.2, an event at 5 km with loss 0.3, z = 10: level −10, times a factor of
            // about 0.871.
            factor *= Spread(z, e.Km, std::pow(10.0, -e.Loss / 5));
        }
        level -= a * (z - from) + Wandered(z);
        // Past the end the power falls linearly to zero over one pulse.
        if (!std::isnan(d.EndKm)) factor *= Spread(z, d.EndKm, 0.0);
        // With build-up the backscatter grows linearly from zero over the first pulse length.
        if (d.BuildUp && z < PulseKmAt(0)) factor *= z / PulseKmAt(0);
        return factor * std::pow(10.0, level / 5);
    }

    // The fibre's own backscatter variation at z (dB), 0 without one.
    double Wandered(double z) const {
        if (wander.empty()) return 0;
        const double x = std::max(z, 0.0) / d.WanderKm;
        // Clamped so k+1 stays in range; past the last node f reaches 1 and the last value holds.
        const size_t k = std::min(size_t(x), wander.size() - 2);
        // Raised-cosine blend between nodes: x = 2.5 gives k = 2 and f = 0.5, the midpoint of
        // nodes 2 and 3.
        const double f = (1 - std::cos(std::numbers::pi * std::min(x - double(k), 1.0))) / 2;
        return wander[k] + f * (wander[k + 1] - wander[k]);
    }

    // The power ratio that a step to `ratio` at km gives at z: it moves linearly over one pulse.
    double Spread(double z, double km, double ratio) const {
        if (z <= km) return 1;
        double lp = PulseKmAt(km);
        double x = z - km;
        // Example: pulse 0.01 km, 0.005 km past a step to 0.871 gives 1 − 0.129·0.5 ≈ 0.935.
        return x >= lp ? ratio : 1 - (1 - ratio) * x / lp;
    }

    void AddReflection(double km, double reflectance) {
        // Scaled from the backscatter at the reflection's start. events and after must already be
        // filled, which the constructor ensures by adding reflections after them.
        double before = Backscatter(std::max(km, 0.0));
        double pw = PulseNsAt(km);
        // The reflectance above the backscatter coefficient in 10·log10 terms, divided by the
        // pulse width in ns.
        double power = before * std::pow(10.0, (reflectance - d.Backscatter) * 0.1) / pw;
        // The top lasts PeakWidth pulse lengths.
        reflections.push_back({km, PulseKmAt(km) * d.PeakWidth, power});
    }

    // References: valid only while the caller's description and spans live.
    const TSynthDescription& d;
    const std::vector<TSegmentSpan>& spans;
    std::vector<TSynthEvent> events;
    std::vector<double> after;
    std::vector<TReflection> reflections;
    std::vector<double> wander; // the backscatter variation's values, one every WanderKm
    double att0 = 0;
};

// Pulse length in km from its width in ns and the group index.
double PulseLengthKmOf(double ns, double n) { return TimeToDistance(ScaleByFive(ns), n); }

// Fills the FxdParams axis of the description and returns the segments as distances.
std::vector<TSegmentSpan> SetAxis(const TSynthDescription& d, TSorBlockFixedParameters& f) {
    // Always at least one segment, so spans is never empty.
    const std::vector<TSynthSegment> segs = d.EffectiveSegments();
    f.SetGI(d.GroupIndex);
    f.SetTPW(int(segs.size()));
    for (size_t k = 0; k < segs.size(); ++k) {
        f.PWU[k] = int16_t(std::lround(segs[k].PulseNs));
        // DS holds each point spacing as time ×1e4, rounded to an integer.
        f.DS[k] = int32_t(std::lround(DistanceToTime(segs[k].SpacingM * 0.001, f.GetGroupIndex()) * 1e4));
        f.NPPW[k] = segs[k].Points;
    }
    // Lead points go before the first segment's own points. The negative AO places them before 0
    // km, so point LeadPoints sits at the zero.
    f.NPPW[0] += d.LeadPoints;
    f.AO = -int32_t(std::lround(d.LeadPoints * f.GetSampleTime(0)));
    std::vector<TSegmentSpan> spans;
    int32_t first = 0;
    // Each span runs from its first point to the first point of the next, so neighbouring spans
    // share a boundary.
    for (size_t k = 0; k < segs.size(); ++k) {
        int32_t last = first + f.NPPW[k];
        spans.push_back({f.TimeToDistance(f.PointToTime(first)), f.TimeToDistance(f.PointToTime(last)),
                         double(f.PWU[k]), PulseLengthKmOf(f.PWU[k], f.GetGroupIndex())});
        first = last;
    }
    return spans;
}

// The mean power over the sample of a point at km, spacingKm long: a pulse spans four
// sub-samples at least (64 a point at most).
double SampleMean(const TSynthModel& model, double km, double spacingKm) {
    // At least four sub-samples per pulse length across the point. A spacing of two pulse lengths
    // gives ceil(8) = 8, and the count is clamped to 1..64.
    const int k = std::clamp(int(std::ceil(4 * spacingKm / model.PulseKmAt(km))), 1, 64);
    double sum = 0;
    // Sub-samples sit at the centres of k equal slices of [km − spacing/2, km + spacing/2].
    for (int j = 0; j < k; ++j) sum += model.Power(km + ((j + 0.5) / k - 0.5) * spacingKm);
    return sum / k;
}

// Standard normal numbers from a generator whose output the C++ standard fixes: the same
// numbers on every platform.
class TGauss {
public:
    explicit TGauss(uint64_t seed) : rng(seed) {}
    // Box-Muller makes two numbers per draw; the second is kept for the next call.
    double Next() {
        if (have) {
            have = false;
            return spare;
        }
        double u1 = 0;
        // u1 must be nonzero for the log; u2 may be zero.
        do u1 = Uniform();
        while (u1 <= 0);
        double u2 = Uniform();
        double r = std::sqrt(-2 * std::log(u1));
        spare = r * std::sin(2 * std::numbers::pi * u2);
        have = true;
        return r * std::cos(2 * std::numbers::pi * u2);
    }

private:
    // 53 random bits give a multiple of 2^−53 in [0, 1).
    double Uniform() { return double(rng() >> 11) * 0x1.0p-53; }
    std::mt19937_64 rng;
    double spare = 0;
    bool have = false;
};

} // namespace

std::vector<TSynthSegment> TSynthDescription::EffectiveSegments() const {
    if (!Segments.empty()) return Segments;
    // The default when no segment was given: 100 ns, 0.5 m spacing, 40000 points.
    return {TSynthSegment{100, 0.5, 40000}};
}

// Applies tokens on top of what d already holds and stops at the first bad one. Changes from
// earlier tokens stay in d even when it returns false.
bool ParseSynthDescription(const std::string& text, TSynthDescription& d, std::string* error) {
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // '#' starts a comment to the end of the line, even right after a value: "att=0.2#x" reads
        // as att=0.2.
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '#') ++i;
        std::string token = text.substr(start, i - start);
        size_t eq = token.find('=');
        // A token with no '=' or an empty key fails. An empty value ("att=") goes on to ApplyToken
        // and fails there.
        if (eq == std::string::npos || eq == 0) return Fail(error, "expected key=value: " + token);
        if (!ApplyToken(token.substr(0, eq), token.substr(eq + 1), d, error)) return false;
    }
    return true;
}

namespace {

std::string Num(double v) {
    // NaN is written as none, the word ParseOptional reads.
    if (std::isnan(v)) return "none";
    char buf[64];
    // to_chars gives the shortest text that reads back as the same double.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

// Writes every field, default or not, in the key=value form ParseSynthDescription reads. The first
// segment uses pulse/spacing/points and later ones segment=. With noise off only noise=none is
// written, so the floor is not kept.
std::string FormatSynthDescription(const TSynthDescription& d) {
    const TSynthDescription defaults;
    std::string text = "wavelength=" + Num(d.Wavelength) + " index=" + Num(d.GroupIndex) + " bc=" + Num(d.Backscatter);
    const std::vector<TSynthSegment> segments = d.EffectiveSegments();
    for (size_t k = 0; k < segments.size(); ++k) {
        const TSynthSegment& s = segments[k];
        if (k == 0)
            text += " pulse=" + Num(s.PulseNs) + " spacing=" + Num(s.SpacingM) + " points=" + Num(s.Points);
        else
            text += " segment=" + Num(s.PulseNs) + "," + Num(s.SpacingM) + "," + Num(s.Points);
    }
    text += " att=" + Num(d.Attenuation) + " level=" + Num(d.Level0) + " front=" + Num(d.FrontReflectance) +
            " saturation=" + Num(d.Saturation);
    for (const TSynthEvent& e : d.Events)
        text += " event=" + Num(e.Km) + "," + Num(e.Loss) + "," + Num(e.Reflectance) + "," + Num(e.AttenuationAfter);
    text += " end=" + Num(d.EndKm) + "," + Num(d.EndReflectance);
    text += d.Noise ? " noise=" + Num(d.NoiseFloor) : " noise=none";
    text += " seed=" + std::to_string(d.Seed) + " storednoise=" + Num(d.StoreNoiseFloor) + " edge=" + Num(d.EdgeRate) +
            " recovery=" + Num(d.RecoveryRate) + "," + Num(d.RecoveryDepth) + " top=" + Num(d.Top) +
            " rise=" + Num(d.Rise) + " buildup=" + Num(d.BuildUp) + " wander=" + Num(d.Wander) + "," + Num(d.WanderKm) +
            " peakwidth=" + Num(d.PeakWidth) + " dbnoise=" + Num(d.PointNoiseNear) + "," + Num(d.PointNoiseFar) +
            " bandwidth=" + Num(d.Bandwidth) + " minlevel=" + Num(d.MinLevel) + " lead=" + Num(d.LeadPoints) +
            " uo=" + Num(d.UserOffsetKm) + " lt=" + Num(d.LossThreshold) + " rt=" + Num(d.ReflectanceThreshold) +
            " et=" + Num(d.EndThreshold) + " smoothed=" + Num(d.Smoothed) + " integrate=" + Num(d.Integrate) +
            " omid=" + d.ModuleId;
    return text;
}

bool CheckSynthDescription(const TSynthDescription& d, std::string* error) {
    if (!(d.GroupIndex > 0)) return Fail(error, "the group index must be positive");
    if (d.Wavelength <= 0) return Fail(error, "the wavelength must be positive");
    // Lead points count towards the 10 million limit.
    int64_t points = d.LeadPoints;
    for (const TSynthSegment& s : d.EffectiveSegments()) {
        if (!(s.PulseNs >= 1 && s.PulseNs <= 32767)) return Fail(error, "a pulse width must lie in 1 .. 32767 ns");
        if (!(s.SpacingM > 0)) return Fail(error, "a point spacing must be positive");
        // The spacing must fit in DS's int32 after SetAxis multiplies its time by 1e4.
        if (DistanceToTime(s.SpacingM * 0.001, d.GroupIndex) * 1e4 >= INT32_MAX)
            return Fail(error, "a point spacing is too large");
        if (s.Points <= 0) return Fail(error, "a segment needs points");
        points += s.Points;
    }
    if (points > kMaxPoints) return Fail(error, "at most 10 million points");
    if (!(d.NoiseFloor > -63 && d.NoiseFloor < 0)) return Fail(error, "the noise floor must lie in -63 .. 0 dB");
    // An unset top is allowed; a set one must lie in (NoiseFloor, 0].
    if (!std::isnan(d.Top) && !(d.Top <= 0 && d.Top > d.NoiseFloor))
        return Fail(error, "the top of the range must lie between the noise floor and 0 dB");
    if (d.Saturation < 0 || d.EdgeRate < 0 || d.RecoveryRate < 0)
        return Fail(error, "saturation and the edge and recovery rates cannot be negative");
    if (!(d.PeakWidth >= 1 && d.PeakWidth <= 10)) return Fail(error, "a peak lasts 1 .. 10 pulse lengths");
    // Near and far must both be zero or both positive: the growth rate in BuildSynthTrace takes
    // the log of their ratio.
    if (!(d.PointNoiseNear >= 0 && d.PointNoiseFar >= 0 && d.PointNoiseNear <= 1 && d.PointNoiseFar <= 1) ||
        (d.PointNoiseNear > 0) != (d.PointNoiseFar > 0))
        return Fail(error, "the point noise needs near and far in 0 .. 1 dB, both or neither");
    if (!(d.Wander >= 0 && d.Wander <= 1 && d.WanderKm >= 0.001))
        return Fail(error, "the backscatter variation needs 0 .. 1 dB over 1 m at least");
    return true;
}

// Builds a fresh axis and model on every call, and returns minus infinity where the power is zero
// or less.
double SynthLevelAt(const TSynthDescription& d, double km) {
    TSorBlockFixedParameters f;
    std::vector<TSegmentSpan> spans = SetAxis(d, f);
    TSynthModel model(d, spans);
    double p = model.Power(km);
    return p > 0 ? 5 * std::log10(p) : -std::numeric_limits<double>::infinity();
}

// Keeps its own description, axis and spans, which TSynthModel only references. Members are built
// in declaration order, so d, f and spans exist before power does.
struct TSynthPower::TModelOf {
    explicit TModelOf(const TSynthDescription& description) : d(description), spans(SetAxis(d, f)), power(d, spans) {}
    TSynthDescription d;
    TSorBlockFixedParameters f;
    std::vector<TSegmentSpan> spans;
    TSynthModel power;
};

TSynthPower::TSynthPower(const TSynthDescription& d) : model(std::make_unique<TModelOf>(d)) {}

TSynthPower::~TSynthPower() = default;

double TSynthPower::At(double km) const { return model->power.Power(km); }

double SynthReflectionPeak(const TSynthDescription& d, double km) {
    // Samples at 0.999 of the top's length, just before the fall begins, where the rise is
    // highest.
    return SynthLevelAt(d, km + 0.999 * SynthPulseKm(d, km) * d.PeakWidth);
}

double SynthPulseKm(const TSynthDescription& d, double km) {
    TSorBlockFixedParameters f;
    std::vector<TSegmentSpan> spans = SetAxis(d, f);
    return TSynthModel(d, spans).PulseKmAt(km);
}

// Level 0 when no top is given.
double SynthTop(const TSynthDescription& d) { return std::isnan(d.Top) ? 0.0 : d.Top; }

bool BuildSynthTrace(const TSynthDescription& d, TSorData& trace, std::string* error) {
    // Fails before touching the trace if the description does not pass the checks.
    if (!CheckSynthDescription(d, error)) return false;
    trace.Clear();
    trace.Init();
    trace.Revision = 200;

    TSorBlockFixedParameters& f = *trace.FxdParams;
    const std::vector<TSegmentSpan> spans = SetAxis(d, f);
    // The point count includes the lead points.
    const int32_t n = f.GetPointCount();
    f.SetBC(d.Backscatter);
    // The stored wavelength is ten times the description's, capped to int16.
    f.AW = int16_t(std::min(d.Wavelength * 10, 32767));
    f.NAV = 1000;
    f.AT = 300;
    // The acquisition range is the time from first to last point, clamped to int32.
    f.AR = int32_t(std::clamp(std::llround(f.GetEndTime() - f.GetStartTime()), 0LL, (long long)INT32_MAX));
    f.UD = "km";

    auto store = [](double v, auto set) {
        if (!std::isnan(v)) set(v);
    };
    // The thresholds are written only when the description gives them.
    store(d.LossThreshold, [&f](double v) { f.SetLossThreshold(v); });
    store(d.ReflectanceThreshold, [&f](double v) { f.SetReflectanceThreshold(v); });
    store(d.EndThreshold, [&f](double v) { f.SetEndThreshold(v); });

    TSorBlockGeneralParameters& g = *trace.GenParams;
    g.NW = int16_t(d.Wavelength);
    g.UO = int32_t(std::lround(f.DistanceToTime(d.UserOffsetKm)));
    g.CID = "SYNTH";
    g.FID = "1";
    g.CMT = "synthetic trace";

    TSorBlockSupplierParameters& s = *trace.SupParams;
    s.SN = "Vantrel";
    s.MFID = "sorsynth";
    s.OMID = d.ModuleId.c_str();
    s.SR = "1.0";

    TSorBlockQZVParameters& q = *trace.QZVParams;
    const double minLevel = std::isnan(d.MinLevel) ? d.NoiseFloor - 2.4 : d.MinLevel;
    q.SetMinLevel(minLevel - 0.0005); // MAX holds the nearest step, not the one below
    q.SetTMM(1);
    q.MM[0].PWU = f.PWU[0];
    const double bandwidth = std::isnan(d.Bandwidth) ? d.EdgeRate : d.Bandwidth;
    // The bandwidth defaults to the edge rate, rounded and clamped to int16.
    q.MM[0].BWU1 = int16_t(std::clamp(std::lround(bandwidth), 0L, 32767L));
    q.MM[0].BWU2 = 0;
    q.SetTNL(0);
    q.NASF = 1;
    q.NLSF = 50;
    // The noise floor is stored in both blocks only when StoreNoiseFloor is set; otherwise both
    // hold 0.
    q.SNL = d.StoreNoiseFloor ? uint16_t(std::lround((2.4 - d.NoiseFloor) * 1000)) : 0;
    q.SetFiltered(d.Smoothed);
    f.NF = d.StoreNoiseFloor ? uint16_t(std::lround(-d.NoiseFloor * f.NFSF)) : 0;

    // The points, in sets of at most the largest set a file holds.
    TSorBlockDataPoints& pts = *trace.DataPts;
    // The points are split into sets no larger than the per-set maximum, with one last set taking
    // the rest.
    for (int32_t done = 0; done < n;) {
        int32_t take = std::min(n - done, TSorBlockDataPoints1SF::kMaxPoints);
        pts.AddSet(take, 1000);
        done += take;
    }

    TSynthModel model(d, spans);
    TGauss gauss(d.Seed);
    // The point noise in dB draws from a generator of its own: the linear noise of a seed stays
    // what it was without it.
    TGauss pointGauss(d.Seed ^ 0x9e3779b97f4a7c15ULL);
    const bool pointNoise = d.Noise && d.PointNoiseNear > 0;
    // Grows the dB noise so it reaches PointNoiseFar at 100 km. With near 0.1 and far 0.4, growth
    // = ln4/100 ≈ 0.0139 per km, and the deviation at 50 km is 0.2 dB.
    const double growth = pointNoise ? std::log(d.PointNoiseFar / d.PointNoiseNear) / 100 : 0; // per km
    // The linear deviation of the additive noise, taken from the noise floor.
    const double sigma = std::pow(10.0, (d.NoiseFloor - 2.4) / 5);
    // The linear power that the stored minimum level stands for; powers are scaled by it before
    // LinearToLevel.
    const double unit = std::pow(10.0, q.GetMinLevel() / 5); // linear 1 of the vendor scale
    const double top = SynthTop(d);
    for (int32_t i = 0; i < n; ++i) {
        const double km = f.TimeToDistance(f.PointToTime(i));
        // With integration each point is the mean over the spacing up to the next point, not the
        // power at its start.
        double p = d.Integrate ? SampleMean(model, km, f.TimeToDistance(f.PointToTime(i + 1)) - km) : model.Power(km);
        // Multiplicative noise: a Gaussian deviation in dB, wider further out.
        if (pointNoise) p *= std::pow(10.0, d.PointNoiseNear * std::exp(growth * km) * pointGauss.Next() / 5);
        if (d.Noise) p += sigma * gauss.Next();
        // Rounded to the nearest step; the receiver gives nothing above the top of its range.
        pts.SetValue(i, std::min(q.LinearToLevel(p / unit) - 0.0005, top));
    }
    // Runs after every point is set.
    trace.ResetLevels();
    return true;
}

bool BuildSynthTrace(const std::string& description, TSorData& trace, std::string* error) {
    TSynthDescription d;
    // Parses into a fresh default description, so nothing from an earlier trace carries over. Both
    // steps write to the same error.
    return ParseSynthDescription(description, d, error) && BuildSynthTrace(d, trace, error);
}

// Stores the given levels as they are in a single-segment trace with no lead points, so the first
// level sits at the zero. The number of levels is capped at kMaxPoints.
void BuildLevelTrace(const std::vector<double>& levels, TSorData& trace, const TLevelTraceOptions& o) {
    trace.Clear();
    trace.Init();
    trace.Revision = 200;
    const int32_t n = int32_t(std::min<size_t>(levels.size(), size_t(kMaxPoints)));
    TSorBlockFixedParameters& f = *trace.FxdParams;
    f.SetGI(o.GroupIndex);
    f.SetBC(o.Backscatter);
    f.SetTPW(1);
    f.PWU[0] = int16_t(o.PulseNs);
    // SampleTime ×1e4, as SetAxis stores DS.
    f.DS[0] = int32_t(std::lround(o.SampleTime * 1e4));
    f.NPPW[0] = n;
    f.NF = uint16_t(std::lround(-o.NoiseFloor * f.NFSF));
    trace.GenParams->NW = int16_t(o.Wavelength);
    TSorBlockQZVParameters& q = *trace.QZVParams;
    // Lowered by half a step, as the levels below are.
    q.SetMinLevel(o.MinLevel - 0.0005);
    q.SetTMM(1);
    q.MM[0].PWU = f.PWU[0];
    q.SNL = uint16_t(std::lround((2.4 - o.NoiseFloor) * 1000));
    TSorBlockDataPoints& pts = *trace.DataPts;
    for (int32_t done = 0; done < n;) {
        int32_t take = std::min(n - done, TSorBlockDataPoints1SF::kMaxPoints);
        pts.AddSet(take, 1000);
        done += take;
    }
    // The data points truncate -level x 1000; half a step down rounds to the nearest instead.
    for (int32_t i = 0; i < n; ++i) pts.SetValue(i, levels[size_t(i)] - 0.0005);
    trace.ResetLevels();
}
