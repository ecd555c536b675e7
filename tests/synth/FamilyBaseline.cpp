/*
 * Writes the committed family figures as text, reads them back, and compares new figures with
 * them. FamilyBaselineText prints one "family" line of key-value pairs per family, followed by a
 * "verdicts" line when the family has per-trace verdicts. ParseFamilyBaseline reads that form back
 * and hands each verdicts line to the family read just before it. FindFamilyFigures picks a record
 * by name and seed range, and CompareFamilyFigures sorts the differences into failures, gains and
 * notes, naming traces by their index in the verdict strings.
 */
#include "synth/FamilyBaseline.h"

#include <charconv>
#include <cstdio>
#include <sstream>

namespace {

// The text goes through a 256-byte buffer, and snprintf cuts longer output short, so a line cannot
// overflow but may lose its end.
std::string BaselineLine(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Accepts only a string that is wholly a non-negative decimal int: "12" passes, while "12x", "-3",
// an empty string and values beyond int fail.
bool WholeNumber(const std::string& s, int& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= 0;
}

// The indexes of the traces right in one list of verdicts and not in the other ("#3 #17").
std::string TracesRightOnlyIn(const std::string& in, const std::string& other) {
    // Only the common length of the two lists is compared, so verdicts past the end of the shorter
    // one are ignored. With in "+-+" and other "+--" the result is " #2", since indexes count from
    // 0.
    std::string list;
    for (size_t i = 0; i < in.size() && i < other.size(); ++i)
        if (in[i] == '+' && other[i] != '+') list += BaselineLine(" #%d", int(i));
    return list;
}

// One "family" line: its name and its key-value pairs.
bool ParseFamilyLine(const std::vector<std::string>& t, TFamilyFigures& f) {
    // t[0] is the word "family" and t[1] the name, so a well-formed line has an even number of
    // words: the name plus whole pairs.
    if (t.size() < 2 || t.size() % 2 != 0) return false;
    f.Name = t[1];
    bool traces = false, right = false, falseEvents = false;
    for (size_t i = 2; i + 1 < t.size(); i += 2) {
        const std::string& key = t[i];
        if (key == "seeds") {
            // The seed range must be given as numbers: the words "tuning" and "validation" are
            // refused here, whatever ParseSeedRange makes of them.
            if (!ParseSeedRange(t[i + 1], f.Seeds) || t[i + 1] == "tuning" || t[i + 1] == "validation") return false;
            continue;
        }
        int* field = key == "traces"    ? &f.Traces
                     : key == "right"   ? &f.Right
                     : key == "lost"    ? &f.Lost
                     : key == "false"   ? &f.False
                     : key == "losses"  ? &f.Losses
                     : key == "classes" ? &f.Classes
                     : key == "notmade" ? &f.Errors
                                        : nullptr;
        // "rate" maps to no field, so without this skip it would fail the line; its value is
        // neither read nor checked.
        if (key == "rate") continue; // the right traces' share, for the reader
        if (!field || !WholeNumber(t[i + 1], *field)) return false;
        traces = traces || key == "traces";
        right = right || key == "right";
        falseEvents = falseEvents || key == "false";
    }
    // A line lacking any of traces, right or false is refused; a key that appears twice keeps its
    // last value.
    return traces && right && falseEvents;
}

} // namespace

std::string FamilyBaselineText(const std::vector<TFamilyFigures>& families) {
    std::string text =
        "# The analysis on random families of traces (tests/synth/AccuracyFamilies.h): per family and\n"
        "# range of seed sets the traces it analyses right, the events it loses, the false events, the\n"
        "# losses off by more than 0.05 dB and the wrong classes (and the traces the simulated\n"
        "# reflectometer would not measure, where there are any). Seeds 0 is the tuning range (the\n"
        "# traces read one by one when the analysis is mended), with the verdict on each trace in order\n"
        "# ('+' right, '-' not); seeds 21-30 the validation range, whose traces nobody reads one by one.\n"
        "# Written by `AutomatAccuracy_bench --write-families FILE`; the tests AccuracyFamily (tuning)\n"
        "# and AccuracyFamilyValidation fail when a family has fewer right traces or more false events\n"
        "# on a range than this file says.\n";
    for (const TFamilyFigures& f : families) {
        // Each family line starts with a newline, which leaves a blank line that the parser skips,
        // and the rate written here is ignored on reading.
        text += BaselineLine(
            "\nfamily %s seeds %s traces %d right %d rate %.1f lost %d false %d losses %d classes %d\n", f.Name.c_str(),
            f.Seeds.Text().c_str(), f.Traces, f.Right, f.Rate(), f.Lost, f.False, f.Losses, f.Classes);
        // The notmade pair goes in before the newline that ends the family line just added, and
        // only when some trace was not made.
        if (f.Errors > 0) text.insert(text.size() - 1, BaselineLine(" notmade %d", f.Errors));
        if (!f.Verdicts.empty()) text += "verdicts " + f.Verdicts + "\n";
    }
    return text;
}

bool ParseFamilyBaseline(const std::string& text, std::vector<TFamilyFigures>& families, std::string* error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::vector<std::string> t;
        for (std::string w; words >> w;) t.push_back(w);
        if (t.empty() || t[0][0] == '#') continue;
        bool ok = false;
        if (t[0] == "family") {
            TFamilyFigures f;
            ok = ParseFamilyLine(t, f);
            // Families are appended to the caller's vector, which is never cleared, so on a bad
            // line the families read before it stay in the vector.
            if (ok) families.push_back(f);
        } else if (t[0] == "verdicts" && t.size() == 2 && !families.empty()) {
            // A verdicts line is refused when no family line comes before it, when it has more
            // than one word, or when it holds a character other than '+', '-' or '!'.
            ok = t[1].find_first_not_of("+-!") == std::string::npos;
            families.back().Verdicts = t[1];
        }
        if (!ok) {
            if (error) *error = BaselineLine("line %d: ", number) + line;
            return false;
        }
    }
    return true;
}

const TFamilyFigures* FindFamilyFigures(const std::vector<TFamilyFigures>& families, const std::string& name,
                                        const TSeedRange& seeds) {
    for (const TFamilyFigures& f : families)
        if (f.Name == name && f.Seeds == seeds) return &f;
    return nullptr;
}

TFamilyChanges CompareFamilyFigures(const TFamilyFigures& baseline, const TFamilyFigures& now) {
    TFamilyChanges c;
    const std::string name = now.Name + " (seeds " + now.Seeds.Text() + ")";
    // A different trace count, verdict length or seed range means the figures describe another set
    // of traces, so the only result is one failure asking for the file to be written again.
    if (baseline.Traces != now.Traces || baseline.Verdicts.size() != now.Verdicts.size() ||
        !(baseline.Seeds == now.Seeds)) {
        c.Failures.push_back(BaselineLine("%s: the family has %d traces, the committed figures are of %d (seeds %s): "
                                          "write them again",
                                          name.c_str(), now.Traces, baseline.Traces, baseline.Seeds.Text().c_str()));
        return c;
    }
    // With baseline "++-" and now "+-+", lostRight is " #1" and newRight is " #2"; Right stays at
    // 2, so both lists go to Notes, not to Failures or Gains.
    const std::string lostRight = TracesRightOnlyIn(baseline.Verdicts, now.Verdicts);
    const std::string newRight = TracesRightOnlyIn(now.Verdicts, baseline.Verdicts);
    if (now.Right < baseline.Right)
        c.Failures.push_back(BaselineLine("%s: %d traces right, the committed figures have %d (%.1f %% against "
                                          "%.1f %%)",
                                          name.c_str(), now.Right, baseline.Right, now.Rate(), baseline.Rate()) +
                             (lostRight.empty() ? "" : "; no longer right:" + lostRight));
    else if (!lostRight.empty())
        c.Notes.push_back(name + ": right before, no longer:" + lostRight);
    if (now.False > baseline.False)
        c.Failures.push_back(BaselineLine("%s: %d false events, the committed figures have %d", name.c_str(), now.False,
                                          baseline.False));
    if (now.Right > baseline.Right)
        c.Gains.push_back(BaselineLine("%s: %d traces right, %d more than committed", name.c_str(), now.Right,
                                       now.Right - baseline.Right) +
                          (newRight.empty() ? "" : "; now right:" + newRight));
    else if (!newRight.empty())
        c.Notes.push_back(name + ": now right:" + newRight);
    if (now.False < baseline.False)
        c.Gains.push_back(BaselineLine("%s: %d false events, %d fewer than committed", name.c_str(), now.False,
                                       baseline.False - now.False));
    return c;
}
