/*
 * Reads the text of an accuracy report back into traces and compares a trace's baseline with a new
 * report of the same trace. Each difference is sorted into failures, improvements, notes or known
 * impossible values. ParseAccuracyBaseline splits each line into whitespace tokens. A "trace NAME"
 * line opens a trace, and the lines after it fill that trace's rows, impossible values and extra
 * events. CompareWithBaseline pairs rows by position, matches impossible values by place and kind,
 * and matches extra events to the baseline's within the trace's window, so both traces must list
 * their reference events in the same order.
 */
#include "synth/AccuracyBaseline.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <sstream>

namespace {

std::vector<std::string> Tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    return tokens;
}

// Succeeds only when from_chars consumes the whole token, so "2.5km" fails; from_chars also
// rejects a leading '+'.
bool Number(const std::string& s, double& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Returns tokens.size() when the word is absent, so a test such as "index + 1 < size" checks both
// that the word is present and that a value follows it.
size_t Find(const std::vector<std::string>& tokens, const std::string& word) {
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i] == word) return i;
    return tokens.size();
}

// A row of the baseline from its line.
bool ParseRow(const std::string& line, TAccuracyRow& r) {
    const std::vector<std::string> t = Tokens(line);
    if (t.size() < 4) return false;
    // An end row carries no index, so its "ref" is token 1; an event row has its index at 1 and
    // "ref" at 2. For example, "event 3 ref 7.5 ..." gives Index 3 and Km 7.5.
    r.End = t[0] == "end";
    size_t i = 1;
    if (!r.End) {
        double index = 0;
        if (!Number(t[1], index)) return false;
        r.Index = int(index);
        i = 2;
    }
    if (t[i] != "ref" || i + 1 >= t.size() || !Number(t[i + 1], r.Km)) return false;
    const size_t loss = Find(t, "loss");
    // Loss is optional: without "loss" or a readable number after it, r.Loss keeps its prior
    // value.
    if (loss + 1 < t.size()) Number(t[loss + 1], r.Loss);
    const size_t expected = Find(t, "expected"), optional = Find(t, "optional");
    if (expected == t.size() && optional == t.size()) return false;
    r.Expected = expected < t.size();
    // The reference code is the token just before the flag; "expected" wins when both flags
    // appear.
    const size_t flag = r.Expected ? expected : optional;
    if (flag == 0) return false;
    r.Code = t[flag - 1];
    const size_t ours = Find(t, "ours");
    // At least two tokens must follow "ours": the found distance, or "-" when missed, and, last of
    // all, the status. When the event is found, our code is the token just before the status.
    if (ours + 2 >= t.size()) return false;
    r.Status = t.back();
    r.Found = t[ours + 1] != "-";
    if (r.Found) {
        if (!Number(t[ours + 1], r.Ours.Km)) return false;
        r.Ours.Code = t[t.size() - 2];
    }
    r.Line = line;
    return true;
}

// The place and kind of an impossible value: "   45.1600 km  gain 5.450 dB" -> "45.1600 gain".
std::string ImpossibleKey(const std::string& s) {
    const std::vector<std::string> t = Tokens(s);
    // Keys on the distance and the kind word only, so a value that changes size at the same place
    // still matches. A line with fewer than three tokens is compared whole.
    return t.size() >= 3 ? t[0] + " " + t[2] : s;
}

std::string Describe(const std::string& trace, const TAccuracyRow& r) {
    // snprintf cuts the text at 159 characters if the trace name or code is long.
    char text[160];
    if (r.End)
        std::snprintf(text, sizeof text, "%s: the fibre end at %.4f km (%s)", trace.c_str(), r.Km, r.Code.c_str());
    else
        std::snprintf(text, sizeof text, "%s: event %d at %.4f km (loss %.3f dB, %s)", trace.c_str(), r.Index, r.Km,
                      r.Loss, r.Code.c_str());
    return text;
}

std::string Lines(const TAccuracyRow& was, const TAccuracyRow& now) {
    return "\n    baseline:" + was.Line + "\n    now:     " + now.Line;
}

// The class character and, for an end, its kind.
std::string ClassKey(const TAccuracyRow& r) {
    // A missed row gives an empty key. An end keeps two characters ("1O" from "1O9999") and an
    // event keeps one ("0" from "0F9999").
    if (!r.Found) return "";
    return r.End ? r.Ours.Code.substr(0, 2) : r.Ours.Code.substr(0, 1);
}

} // namespace

bool ParseAccuracyBaseline(const std::string& text, std::vector<TAccuracyTrace>& traces, std::string* error) {
    std::istringstream in(text);
    int number = 0;
    TAccuracyTrace* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::vector<std::string> t = Tokens(line);
        // Skips blank lines and lines whose first token starts with '#'; a token is never empty,
        // so t[0][0] exists.
        if (t.empty() || t[0][0] == '#') continue;
        if (t[0] == "trace" && t.size() == 2) {
            traces.emplace_back();
            // current is taken after emplace_back, so growth of the vector never leaves it
            // pointing at freed storage.
            current = &traces.back();
            current->Name = t[1];
            continue;
        }
        if (!current) {
            if (error) *error = "line " + std::to_string(number) + ": no trace before it";
            return false;
        }
        // Other first words after a trace is opened are ignored without error.
        if (t[0] == "event" || t[0] == "end") {
            TAccuracyRow r;
            if (!ParseRow(line, r)) {
                if (error) *error = "line " + std::to_string(number) + ": not a row: " + line;
                return false;
            }
            current->Rows.push_back(r);
        } else if (t[0] == "impossible") {
            // Keeps the text after "impossible" and one separating character, leading spaces
            // included.
            current->Impossible.push_back(line.substr(line.find("impossible") + 11));
        } else if (t[0] == "extra") {
            // "extra   ours  KM km  loss L dB  refl R dB  CODE"
            TFoundEvent e;
            const size_t ours = Find(t, "ours"), loss = Find(t, "loss"), refl = Find(t, "refl");
            // An extra line needs a readable distance after "ours"; loss and reflectance are
            // optional, and the code is the last token.
            if (ours + 1 >= t.size() || !Number(t[ours + 1], e.Km)) {
                if (error) *error = "line " + std::to_string(number) + ": not an extra event: " + line;
                return false;
            }
            if (loss + 1 < t.size()) Number(t[loss + 1], e.Loss);
            if (refl + 1 < t.size()) Number(t[refl + 1], e.Reflectance);
            e.Code = t.back();
            current->Extra.push_back(e);
        }
    }
    return true;
}

TBaselineChanges CompareWithBaseline(const TAccuracyTrace& baseline, const TAccuracyTrace& now) {
    TBaselineChanges c;
    const std::string& name = now.Name;
    const std::string regenerate = " (regenerate the baseline: AutomatAccuracy_bench --write-baseline)";
    // Rows are paired by position, so a different count would misalign everything after it; the
    // comparison stops here.
    if (baseline.Rows.size() != now.Rows.size()) {
        c.Failures.push_back(name + ": the baseline holds " + std::to_string(baseline.Rows.size()) +
                             " reference events, the trace " + std::to_string(now.Rows.size()) + regenerate);
        return c;
    }
    for (size_t i = 0; i < now.Rows.size(); ++i) {
        const TAccuracyRow& was = baseline.Rows[i];
        const TAccuracyRow& is = now.Rows[i];
        // The kind, index and place must agree to within 0.00006 km; a reference at 7.5 km now at
        // 7.6 km means the references themselves changed.
        if (was.End != is.End || was.Index != is.Index || std::fabs(was.Km - is.Km) > 0.00006) {
            c.Failures.push_back(Describe(name, is) + ": the baseline has another reference event here" + regenerate +
                                 Lines(was, is));
            continue;
        }
        const std::string what = Describe(name, is);
        // If either side marks the event optional, only a change between found and not found is
        // noted; it is never a failure.
        if (!is.Expected || !was.Expected) {
            if (was.Found != is.Found)
                c.Notes.push_back(what + ": optional, " + (is.Found ? "now found" : "no longer found") +
                                  Lines(was, is));
            continue;
        }
        // Only the first matching branch reports, so a right find that is now missed yields the
        // single "was found right" failure and not also "now missed".
        if (was.Status == "ok" && is.Status != "ok") {
            c.Failures.push_back(what + ": was found right, now " +
                                 (is.Found ? "found with status '" + is.Status + "'" : std::string("missed")) +
                                 Lines(was, is));
        } else if (was.Found && !is.Found) {
            c.Failures.push_back(what + ": was found (status '" + was.Status + "'), now missed" + Lines(was, is));
        } else if (was.Found && is.Status != "ok" && ClassKey(was) != ClassKey(is)) {
            c.Failures.push_back(what + ": its class changed from " + ClassKey(was) + " to " + ClassKey(is) +
                                 Lines(was, is));
        } else if (!was.Found && is.Found) {
            c.Improvements.push_back(what + ": was missed, now found (status '" + is.Status + "')" + Lines(was, is));
        } else if (was.Status != "ok" && is.Status == "ok") {
            c.Improvements.push_back(what + ": now found right (was '" + was.Status + "')" + Lines(was, is));
        } else if (was.Status != is.Status) {
            c.Notes.push_back(what + ": status '" + was.Status + "' became '" + is.Status + "'" + Lines(was, is));
        }
    }
    // Every pair of keys is compared, so one baseline entry can match several entries now.
    for (const std::string& s : now.Impossible) {
        bool known = false;
        for (const std::string& b : baseline.Impossible) known = known || ImpossibleKey(b) == ImpossibleKey(s);
        if (!known) c.Failures.push_back(name + ": stores an impossible value:" + s);
    }
    for (const std::string& b : baseline.Impossible) {
        bool still = false;
        for (const std::string& s : now.Impossible) still = still || ImpossibleKey(b) == ImpossibleKey(s);
        if (!still)
            c.Improvements.push_back(name + ": no longer stores the impossible value" + b);
        else
            c.Known.push_back(name + ": still stores the impossible value" + b);
    }
    // An event the references lack costs as much as one lost: each one the baseline does not hold
    // at its place (within the trace's window) fails; one of the baseline's gone is a gain.
    const double window = std::max(now.WindowKm, 0.01);
    // held marks the baseline extras already claimed, so one cannot absorb two new ones; each new
    // extra takes the first unclaimed one within the window, which is at least 0.01 km. With a
    // window of 0.2, a new extra at 8.1 claims the baseline's at 8, while one at 8.5 fails and
    // leaves 8 unclaimed.
    std::vector<bool> held(baseline.Extra.size(), false);
    for (const TFoundEvent& e : now.Extra) {
        size_t k = 0;
        while (k < baseline.Extra.size() && (held[k] || std::fabs(baseline.Extra[k].Km - e.Km) > window)) ++k;
        if (k < baseline.Extra.size()) {
            held[k] = true;
            continue;
        }
        char text[160];
        std::snprintf(text, sizeof text, ": an event at %.4f km (loss %.3f dB, %s) that no reference event lists", e.Km,
                      e.Loss, e.Code.c_str());
        c.Failures.push_back(name + text + regenerate);
    }
    // Baseline extras that no new extra claimed are gone now and count as gains.
    for (size_t k = 0; k < baseline.Extra.size(); ++k)
        if (!held[k]) {
            char text[120];
            std::snprintf(text, sizeof text, ": no longer finds the extra event at %.4f km (%s)", baseline.Extra[k].Km,
                          baseline.Extra[k].Code.c_str());
            c.Improvements.push_back(name + text);
        }
    return c;
}
