/*
 * Runs the automatic analysis on a sample trace or a generated trace and holds each reference
 * event against the key event the analysis put near it. The flow is ReportSampleTrace or
 * ReportGeneratedTrace, then Analyse and AnalyseForReport, then ReportEvents, then
 * FormatAccuracyTrace. ReportEvents takes the matches from ScoreEvents and gives each row the
 * first status that fails. Found events left unmatched become extras, and values no fibre gives
 * are collected by ImpossibleValues. Every analysis here runs with the one shared rule set
 * returned by ReportRules(), so SwitchReportRules must be called before a report for a switch to
 * take effect.
 */
#include "synth/AccuracyReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "libs/automat/Auto.h"
#include "model/SorAxes.h"
#include "model/SorData.h"
#include "synth/AccuracyClasses.h"
#include "synth/SynthTrace.h"

namespace {

// Loss tolerances: a maker measures its losses its own way; a generated event's loss is known.
constexpr double kSampleLossDb = 0.1, kSampleLossShare = 0.25;
// A generated event is judged more tightly. For a 2 dB loss the allowed error is max(0.05, 0.3) =
// 0.3 dB, against max(0.1, 0.5) = 0.5 dB for a maker's event.
constexpr double kGeneratedLossDb = 0.05, kGeneratedLossShare = 0.15;
// A gain larger than this between two stretches of backscatter is none that fibre gives.
constexpr double kLargestGain = 2.0;

// snprintf writes into a 256-byte buffer, so any text longer than 255 characters is cut off.
std::string Printf(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A value as printed with the given decimals, never "-0.000".
double Tidy(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(v * scale) / scale;
    // -0.0 compares equal to 0, so a value like -0.0004 at 3 decimals comes back as +0.0 and
    // prints without a sign.
    return r == 0 ? 0.0 : r;
}

// Takes the pulse width in force at the time of km, passes it through ScaleByFive, and converts it
// to km with the trace's group index.
double PulseKmAt(const TSorData& trace, double km) {
    return TimeToDistance(ScaleByFive(trace.GetPulseWidthAtTime(trace.DistanceToTime(km))),
                          trace.FxdParams->GetGroupIndex());
}

// Uses a throwaway analysis object, so its figures are dropped once the key events are in the
// trace.
void Analyse(TSorData& trace, double lossThreshold, double reflectanceThreshold, double endThreshold) {
    automat::TAuto a;
    AnalyseForReport(trace, lossThreshold, reflectanceThreshold, endThreshold, a);
}

// The least-squares line through the levels of points [from, to): level at the middle, slope in
// dB per point (falling positive) and the rms of the points about it.
struct TLine {
    double Mean = 0, SlopePerPoint = 0, Rms = 0;
};

TLine FitLine(const TSorData& trace, int32_t from, int32_t to) {
    TLine line;
    // Centring the indices on mid makes the offsets sum to zero, so the mean is the level at the
    // middle and the slope does not depend on it. For from=10 and to=14, mid=11.5, the offsets are
    // -1.5, -0.5, 0.5 and 1.5, and sxx=5. The range must not be empty, because n=0 would divide by
    // zero; the only caller checks for at least 3 points.
    const double n = double(to - from), mid = 0.5 * (from + to - 1);
    double sy = 0, sxy = 0, sxx = 0;
    for (int32_t i = from; i < to; ++i) {
        sy += trace.GetLevel(i);
        sxy += (i - mid) * trace.GetLevel(i);
        sxx += (i - mid) * (i - mid);
    }
    line.Mean = sy / n;
    // A single point gives sxx=0, and the slope is then taken as 0.
    const double k = sxx > 0 ? sxy / sxx : 0;
    // The sign is flipped so that levels falling with distance give a positive slope.
    line.SlopePerPoint = -k;
    double r = 0;
    for (int32_t i = from; i < to; ++i) {
        const double e = trace.GetLevel(i) - (line.Mean + k * (i - mid));
        r += e * e;
    }
    line.Rms = std::sqrt(r / n);
    return line;
}

// Whether the trace behind an end at km still runs as backscatter; the text says how.
bool BackscatterBehindEnd(const TSorData& trace, double km, std::string& how) {
    const int32_t n = trace.GetPointCount();
    if (n < 2) return false;
    const double spacing = trace.PointToDistance(1) - trace.PointToDistance(0);
    const double pulse = PulseKmAt(trace, km);
    // Writing !(x > 0) also rejects NaN.
    if (!(spacing > 0) || !(pulse > 0)) return false;
    // Before: the fibre just before the end; behind: past the pulse, a top that outlasts it and
    // the receiver's fall.
    const int32_t b0 = std::max<int32_t>(0, int32_t(trace.DistanceToPoint(km - 1.5 * pulse - 10 * spacing)));
    const int32_t b1 = int32_t(trace.DistanceToPoint(km - 0.5 * pulse));
    // The behind window starts three pulses plus three points past the end. For a 0.1 km pulse and
    // 4 m spacing it runs from km+0.312 for max(0.3, 0.048) = 0.3 km, about 75 points.
    const double behind = km + 3 * pulse + 3 * spacing;
    const double length = std::max(3 * pulse, 12 * spacing);
    const int32_t a0 = int32_t(std::ceil(trace.DistanceToPoint(behind)));
    const int32_t a1 = int32_t(trace.DistanceToPoint(behind + length));
    // The code makes no claim unless there are at least 3 points before the end and 8 behind it,
    // all inside the trace.
    if (b1 - b0 < 3 || a1 - a0 < 8 || a1 > n || a0 < 0) return false;
    const TLine before = FitLine(trace, b0, b1), after = FitLine(trace, a0, a1);
    const double slope = after.SlopePerPoint / spacing; // dB/km
    const double drop = before.Mean - after.Mean;
    const double endThreshold = trace.FxdParams->GetEndThreshold();
    // Backscatter means a slope from -0.5 to 2 dB/km, an rms of at most 0.1 dB, and a level no
    // more than max(end threshold, 1 dB) below and no more than 1 dB above the level before the
    // end. The negated form makes NaN fail as well.
    if (!(slope >= -0.5 && slope <= 2.0 && after.Rms <= 0.1 && drop <= std::max(endThreshold, 1.0) && drop >= -1.0))
        return false;
    how = Printf("backscatter behind the end: %.3f dB below it, %.2f dB/km, rms %.3f dB", Tidy(drop, 3), Tidy(slope, 2),
                 Tidy(after.Rms, 3));
    return true;
}

// Whether the found event has the reference's class (and, for an end, its kind).
bool RightClass(const TAccuracyRow& r) {
    // An empty code reads as '?'.
    const char ours = r.Ours.Code.empty() ? '?' : r.Ours.Code[0];
    const char want = r.Code.empty() ? '?' : r.Code[0];
    // The reference class '+' accepts a found class of 1 or 2.
    const bool cls = want == '+' ? (ours == '1' || ours == '2') : ours == want;
    if (!r.End) return cls;
    // Ends must also agree in kind, so a reference "2E" against a found "2O" fails.
    return cls && r.Ours.Code.size() >= 2 && r.Code.size() >= 2 && r.Ours.Code[1] == r.Code[1];
}

// Saturated takes precedence over may-saturate, which takes precedence over reflective. For
// example, saturated together with maySaturate gives "2".
std::string ClassOf(bool reflective, bool saturated, bool maySaturate) {
    if (saturated) return "2";
    if (maySaturate) return "+";
    return reflective ? "1" : "0";
}

std::string EventText(const TFoundEvent& e) {
    return Printf("%10.4f km  loss %6.3f dB  refl %6.1f dB  %-6s", Tidy(e.Km, 4), Tidy(e.Loss, 3),
                  Tidy(e.Reflectance, 1), e.Code.c_str());
}

} // namespace

// A function-local static holds one default-built rule set that every report analysis shares.
automat::TEngineRules& ReportRules() {
    static automat::TEngineRules rules;
    return rules;
}

void AnalyseForReport(TSorData& trace, double lossThreshold, double reflectanceThreshold, double endThreshold,
                      automat::TAuto& a) {
    trace.FxdParams->SetLossThreshold(lossThreshold);
    trace.FxdParams->SetReflectanceThreshold(reflectanceThreshold);
    trace.FxdParams->SetEndThreshold(endThreshold);
    // The analysis object receives the report rules before Analyse runs.
    a.Rules = ReportRules();
    a.Analyse(&trace, nullptr, 1, 1);
}

bool SwitchReportRules(const char* list, bool on) {
    size_t count = 0;
    const automat::TEngineRules::TName* names = automat::TEngineRules::Names(count);
    const std::string text = list;
    // Using <= lets the name after the last comma be handled; "x,y" gives the names x and y.
    for (size_t at = 0; at <= text.size();) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string name = text.substr(at, comma - at);
        // An empty name, as in "" or "a,,b", counts as known and switches nothing.
        bool known = name.empty();
        for (size_t k = 0; k < count; ++k)
            if (name == names[k].Name) {
                // Each entry whose name matches has its flag set through its pointer to member.
                ReportRules().*names[k].Flag = on;
                known = true;
            }
        if (!known) {
            std::fprintf(stderr, "unknown rule %s\n", name.c_str());
            // Names before the unknown one have already been switched.
            return false;
        }
        at = comma + 1;
    }
    return true;
}

TAccuracyCounts CountRows(const TAccuracyTrace& t) {
    TAccuracyCounts c;
    for (const TAccuracyRow& r : t.Rows) {
        // Rows that are not expected count only as optional, found or not, and their status is not
        // tallied.
        if (!r.Expected) {
            ++c.Optional;
            c.OptionalFound += r.Found;
            continue;
        }
        ++c.Expected;
        // These strings must match the ones judge writes.
        if (r.Status == "ok") ++c.Ok;
        if (r.Status == "class") ++c.Class;
        if (r.Status == "place") ++c.Place;
        if (r.Status == "loss") ++c.Loss;
        if (r.Status == "missed") ++c.Missed;
    }
    return c;
}

TAccuracyTrace ReportEvents(const std::string& name, const TSorData& trace, const TKnownEvents& known,
                            const std::vector<TFoundEvent>& found, double placeKm, bool sample) {
    TAccuracyTrace t;
    t.Name = name;
    const TSorBlockFixedParameters& f = *trace.FxdParams;
    t.PulseNs = trace.GetPulseWidthAtTime(0);
    // Spacing comes from the first two points, in metres; a trace with fewer than two points gives
    // 0.
    t.SpacingM = trace.GetPointCount() > 1 ? (trace.PointToDistance(1) - trace.PointToDistance(0)) * 1000 : 0;
    t.LossThreshold = f.GetLossThreshold();
    t.ReflectanceThreshold = f.GetReflectanceThreshold();
    t.EndThreshold = f.GetEndThreshold();
    // This is the same match window ScoreEvents uses: two pulses and at least 10 m, so a 0.1 km
    // pulse gives 0.2 km.
    t.WindowKm = std::max(2 * known.PulseKm, 0.010);
    const TEventScore score = ScoreEvents(known, found, t.LossThreshold);
    const double lossDb = sample ? kSampleLossDb : kGeneratedLossDb;
    const double lossShare = sample ? kSampleLossShare : kGeneratedLossShare;
    std::vector<bool> used(found.size(), false);
    // found[0] is the start event and is never reported as extra.
    if (!found.empty()) used[0] = true; // the start event

    // Checks run in the order missed, class, place, loss, and the first failure is the status. A
    // placeKm of 0 skips the place check, and ends skip the loss check. For a generated reference
    // loss of 0.7 dB the tolerance is max(0.05, 0.105) = 0.105, so a found loss of 0.85 gives
    // "loss".
    auto judge = [&](TAccuracyRow& r, int match) {
        r.Found = match >= 0;
        if (!r.Found) {
            r.Status = "missed";
            return;
        }
        // Marking the match as used keeps it out of Extra.
        used[size_t(match)] = true;
        r.Ours = found[size_t(match)];
        if (!RightClass(r))
            r.Status = "class";
        else if (placeKm > 0 && std::fabs(r.Ours.Km - r.Km) > placeKm)
            r.Status = "place";
        else if (!r.End && std::fabs(r.Ours.Loss - r.Loss) > std::max(lossDb, lossShare * std::fabs(r.Loss)))
            r.Status = "loss";
        else
            r.Status = "ok";
    };
    for (size_t k = 0; k < known.Events.size(); ++k) {
        const TKnownEvent& e = known.Events[k];
        TAccuracyRow r;
        r.Index = int(k) + 1;
        r.Km = e.Km;
        r.Loss = e.Loss;
        // Reflective here only governs whether a reflectance is shown. The class code uses
        // e.Reflective, which ScoreEvents also uses.
        r.Reflective = !std::isnan(e.Reflectance);
        r.Reflectance = r.Reflective ? e.Reflectance : 0;
        r.Code = ClassOf(e.Reflective, e.Saturated, e.MaySaturate) + "F";
        r.Expected = ExpectedEvent(e, t.LossThreshold);
        // score.Matches follows the order of known.Events, and a missing entry counts as
        // unmatched.
        judge(r, k < score.Matches.size() ? score.Matches[k] : -1);
        t.Rows.push_back(r);
    }
    // An end row is added only when the reference has an end distance.
    if (!std::isnan(known.EndKm)) {
        TAccuracyRow r;
        r.End = true;
        r.Km = known.EndKm;
        r.Code = ClassOf(known.EndReflective, known.EndSaturated, known.EndMaySaturate) + "E";
        r.Expected = true;
        judge(r, score.EndMatch);
        t.Rows.push_back(r);
    }
    for (size_t i = 0; i < found.size(); ++i)
        if (!used[i]) t.Extra.push_back(found[i]);
    // Impossible values are read from the trace's key events, not from the found argument.
    t.Impossible = ImpossibleValues(trace);
    return t;
}

TAccuracyTrace ReportSampleTrace(const std::string& name, TSorData& trace) {
    // The maker's events must be read before Analyse, because afterwards KeyEventsOf returns the
    // analysis's events.
    TKnownEvents known = MakerEvents(trace);
    // The maker's own end code and reflectances stand in the reference.
    const std::vector<TFoundEvent> stored = KeyEventsOf(trace);
    std::string endCode;
    double endReflectance = 0;
    for (const TFoundEvent& e : stored)
        if (e.IsEnd()) {
            // Keeps the class and kind of the maker's end code, for example "1E".
            endCode = e.Code.substr(0, 2);
            endReflectance = e.Reflectance;
            break;
        }
    // A stored LT of 0 means no loss threshold is stored, so 0.1 dB is used.
    const double lossThreshold = trace.FxdParams->LT != 0 ? trace.FxdParams->GetLossThreshold() : 0.1;
    Analyse(trace, lossThreshold, trace.FxdParams->GetReflectanceThreshold(), trace.FxdParams->GetEndThreshold());
    // A placeKm of 0 means no place check, and sample selects the looser loss tolerance.
    TAccuracyTrace t = ReportEvents(name, trace, known, KeyEventsOf(trace), 0, true);
    for (TAccuracyRow& r : t.Rows)
        if (r.End && !endCode.empty()) {
            r.Code = endCode;
            // The maker's end is reflective when its class character is not '0'.
            r.Reflective = endCode[0] != '0';
            r.Reflectance = endReflectance;
            // Judged again against the maker's own end code.
            if (r.Found) r.Status = RightClass(r) ? "ok" : "class";
        }
    return t;
}

TAccuracyTrace ReportGeneratedTrace(const TAccuracyClassTrace& c) {
    TSynthDescription d;
    std::string error;
    TSorData trace;
    // A parse or build failure yields a trace with only its name and one impossible line holding
    // the error.
    if (!ParseSynthDescription(c.Description, d, &error) || !BuildSynthTrace(d, trace, &error)) {
        TAccuracyTrace t;
        t.Name = c.Name;
        t.Impossible.push_back("bad description: " + error);
        return t;
    }
    const TKnownEvents known = DescribedEvents(d, trace.FxdParams->GetReflectanceThreshold());
    Analyse(trace, trace.FxdParams->GetLossThreshold(), trace.FxdParams->GetReflectanceThreshold(),
            trace.FxdParams->GetEndThreshold());
    // The placement tolerance is PlacePoints times the first segment's spacing, so 2 points at 4 m
    // give 0.008 km.
    const double spacingKm = d.EffectiveSegments().front().SpacingM * 0.001;
    return ReportEvents(c.Name, trace, known, KeyEventsOf(trace), c.PlacePoints * spacingKm, false);
}

std::vector<std::string> ImpossibleValues(const TSorData& trace) {
    std::vector<std::string> lines;
    const std::vector<TFoundEvent> events = KeyEventsOf(trace);
    const size_t n = events.size();
    for (size_t i = 0; i < n; ++i) {
        const TFoundEvent& e = events[i];
        const std::string at = Printf("%10.4f km  ", Tidy(e.Km, 4));
        // An event counts as last only when there is more than one, so a lone start event is not
        // treated as an end.
        const bool last = i + 1 == n && i > 0;
        // A reflectance of exactly 0 dB is flagged too.
        if (e.Reflectance >= 0) lines.push_back(at + Printf("reflectance %+.1f dB", Tidy(e.Reflectance, 1)));
        // The start event's loss is exempt, and only a gain above 2 dB is flagged.
        if (i > 0 && e.Loss < -kLargestGain) lines.push_back(at + Printf("gain %.3f dB", Tidy(-e.Loss, 3)));
        const bool classOk = !e.Code.empty() && (e.Code[0] == '0' || e.Code[0] == '1' || e.Code[0] == '2');
        const char kind = e.Code.size() >= 2 ? e.Code[1] : '?';
        // The last event must be of kind E or O, and every other event of kind F.
        const bool kindOk = last ? (kind == 'E' || kind == 'O') : kind == 'F';
        if (!classOk || !kindOk) lines.push_back(at + "code " + (e.Code.empty() ? std::string("(none)") : e.Code));
        std::string how;
        // The backscatter test runs only for a last event whose kind passed.
        if (last && kindOk && BackscatterBehindEnd(trace, e.Km, how)) lines.push_back(at + how);
    }
    return lines;
}

std::string AccuracyReportHeader() {
    return "# Accuracy of the automatic analysis, event by event against the reference events: the key\n"
           "# events the maker stored in a sample trace (sor/...), the events a generated trace was made\n"
           "# with (synth/...). Written by `AutomatAccuracy_bench --write-baseline FILE`; the test\n"
           "# AutoAccuracyBaseline fails when an event found right here (ok) is no longer, when an\n"
           "# event found here is lost or changes its class, and on an impossible value not listed here.\n"
           "#   event N ref KM LOSS REFL CLASS expected|optional  ours KM LOSS REFL CODE  STATUS\n"
           "#   STATUS: ok (class right, within the placement and loss tolerance), class, place,\n"
           "#   loss, missed. CLASS: the reference's class character ('+': 1 or 2) and kind (F, E).\n"
           "#   window: the distance within which an event counts as found (two pulses, 10 m at least).\n"
           "#   extra: an event of ours that matches no reference event; impossible: a value no fibre\n"
           "#   gives (reflectance >= 0 dB, a gain over 2 dB, a bad code, backscatter behind the end).\n";
}

// The row is taken by non-const reference because each row's Line is stored here.
std::string FormatAccuracyTrace(TAccuracyTrace& t) {
    std::string text = "trace " + t.Name + "\n";
    text += Printf("  setting pulse %.0f ns  spacing %.4f m  lt %.3f dB  rt %.1f dB  et %.3f dB  window %.4f km\n",
                   t.PulseNs, Tidy(t.SpacingM, 4), Tidy(t.LossThreshold, 3), Tidy(t.ReflectanceThreshold, 1),
                   Tidy(t.EndThreshold, 3), Tidy(t.WindowKm, 4));
    for (TAccuracyRow& r : t.Rows) {
        std::string line = r.End ? std::string("  end     ") : Printf("  event %2d", r.Index);
        line += Printf(" ref %10.4f km  loss ", Tidy(r.Km, 4));
        line += r.End ? std::string("     -") : Printf("%6.3f", Tidy(r.Loss, 3));
        line += " dB  refl ";
        line += r.Reflective ? Printf("%6.1f", Tidy(r.Reflectance, 1)) : std::string("     -");
        line += " dB  " + r.Code + (r.Expected ? " expected  ours " : " optional  ours ");
        // A missing match is padded to 52 characters.
        line += r.Found ? EventText(r.Ours) : Printf("%-52s", "-");
        line += "  " + r.Status;
        r.Line = line;
        text += line + "\n";
    }
    // A fixed run of 68 spaces takes the place of the reference columns.
    for (const TFoundEvent& e : t.Extra) text += "  extra" + std::string(68, ' ') + "ours " + EventText(e) + "\n";
    for (const std::string& s : t.Impossible) text += "  impossible " + s + "\n";
    // The summary is counted from the rows after they have been formatted.
    const TAccuracyCounts c = CountRows(t);
    text += Printf("  summary expected %d ok %d class %d place %d loss %d missed %d optional %d/%d extra %d "
                   "impossible %d\n",
                   c.Expected, c.Ok, c.Class, c.Place, c.Loss, c.Missed, c.OptionalFound, c.Optional,
                   int(t.Extra.size()), int(t.Impossible.size()));
    return text;
}
