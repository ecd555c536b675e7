// Event by event, the analysis of the sample traces of other makers against the key events each
// maker's instrument stored, with any of the detection's own rules switched on or off: for every
// maker event whether our analysis found it, and our position, loss, reflectance and code beside
// the maker's; then our events that match none. An event is required when it is reflective, the
// fibre end, or loses 0.1 dB or more; the summary counts the required events found and those
// found with the maker's class. A report, not a pass/fail test.
//
//   AutomatEvents_bench                     every trace of the sample folder, the rules as shipped
//   AutomatEvents_bench FILE...             those traces
//   AutomatEvents_bench -off A,B -on C ...  with rules switched (names: -rules)
//   AutomatEvents_bench -q                  only the summary lines
//   AutomatEvents_bench -g "desc"           the events of one generated trace (description text)
//   AutomatEvents_bench -p FILE KM1 KM2     the levels of a trace between two distances
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "libs/automat/Auto.h"
#include "libs/automat/AutoEngineRules.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "support/SorFixtures.h"
#include "synth/AccuracyReport.h"
#include "synth/EventScore.h"
#include "synth/SynthTrace.h"

namespace {

std::vector<TFoundEvent> AnalyseTrace(TSorData& trace, double lossThreshold) {
    trace.FxdParams->SetLossThreshold(lossThreshold);
    automat::TAuto a;
    a.Rules = ReportRules();
    a.Analyse(&trace, nullptr, 1, 1);
    return KeyEventsOf(trace);
}

std::string Describe(const TFoundEvent& e) {
    char line[120];
    std::snprintf(line, sizeof line, "%10.4f km %7.3f dB %7.1f dB %-6s", e.Km, e.Loss, e.Reflectance, e.Code.c_str());
    return line;
}

struct TTotals {
    int Required = 0, Found = 0, Classed = 0, False = 0;
};

void ReportTrace(const std::string& path, bool quiet, TTotals& totals) {
    TSorData trace;
    if (!sorfix::ReadTraceFile(path, trace)) {
        std::printf("%s: cannot read\n", path.c_str());
        return;
    }
    const std::vector<TFoundEvent> maker = KeyEventsOf(trace);
    const double lt = trace.FxdParams->LT != 0 ? trace.FxdParams->GetLossThreshold() : 0.1;
    const double pulseKm = MakerEvents(trace).PulseKm;
    const double tol = std::max(2 * pulseKm, 0.010);
    const std::vector<TFoundEvent> ours = AnalyseTrace(trace, lt);

    // The maker's start event at time 0 and ours are the fibre start: not matched.
    const size_t m0 = !maker.empty() && trace.KeyEvents->Events->GetCount() > 0 && maker[0].Km <= 1e-9 ? 1 : 0;
    std::vector<bool> taken(ours.size(), false);
    if (!ours.empty()) taken[0] = true;
    int required = 0, found = 0, classed = 0;
    std::string lines;
    for (size_t i = m0; i < maker.size(); ++i) {
        const TFoundEvent& k = maker[i];
        const bool end = k.IsEnd();
        const bool req = end || (!k.Code.empty() && k.Code[0] != '0') || std::fabs(k.Loss) >= 0.1 - 1e-9;
        size_t best = ours.size();
        for (size_t j = 1; j < ours.size(); ++j) {
            if (taken[j] || ours[j].IsEnd() != end) continue;
            if (std::fabs(ours[j].Km - k.Km) <= tol &&
                (best == ours.size() || std::fabs(ours[j].Km - k.Km) < std::fabs(ours[best].Km - k.Km)))
                best = j;
        }
        const bool hit = best < ours.size();
        bool sameClass = false;
        if (hit) {
            taken[best] = true;
            const TFoundEvent& o = ours[best];
            sameClass = !o.Code.empty() && o.Code[0] == k.Code[0] && (!end || o.Code[1] == k.Code[1]);
        }
        if (req) {
            ++required;
            found += hit;
            classed += hit && sameClass;
        }
        lines += std::string(req ? "  * " : "    ") + Describe(k) + (hit ? " | " + Describe(ours[best]) : " | MISSED") +
                 (hit && !sameClass ? "  class differs" : "") + "\n";
        if (end) i = maker.size(); // nothing is measured beyond the end
        if (hit) {
            char d[64];
            std::snprintf(d, sizeof d, "      (position %+.1f m)\n", (ours[best].Km - k.Km) * 1000);
            lines += d;
        }
    }
    int falseEvents = 0;
    for (size_t j = 1; j < ours.size(); ++j)
        if (!taken[j]) {
            ++falseEvents;
            lines += "    " + std::string(43, ' ') + " | " + Describe(ours[j]) + "  ours only\n";
        }
    std::printf("%-48s LT %.3f  required %d  found %d  class %d  ours only %d\n",
                std::filesystem::path(path).filename().string().c_str(), lt, required, found, classed, falseEvents);
    if (!quiet) std::printf("%s", lines.c_str());
    totals.Required += required;
    totals.Found += found;
    totals.Classed += classed;
    totals.False += falseEvents;
}

int ShowGenerated(const std::string& text) {
    TSynthDescription d;
    std::string error;
    if (!ParseSynthDescription(text, d, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    TSorData trace;
    if (!BuildSynthTrace(d, trace, &error)) {
        std::fprintf(stderr, "bad description: %s\n", error.c_str());
        return 2;
    }
    const double lt = trace.FxdParams->LT != 0 ? trace.FxdParams->GetLossThreshold() : 0.1;
    const std::vector<TFoundEvent> found = AnalyseTrace(trace, lt);
    std::printf("%s", EventLines(found).c_str());
    const TKnownEvents known = DescribedEvents(d, trace.FxdParams->GetReflectanceThreshold());
    std::printf("%s", ScoreEvents(known, found, lt).Missing.c_str());
    return 0;
}

int ShowLevels(const std::string& path, double km1, double km2) {
    TSorData trace;
    if (!sorfix::ReadTraceFile(path, trace)) return 2;
    const int32_t n = trace.GetPointCount();
    for (int32_t i = 0; i < n; ++i) {
        const double km = trace.PointToDistance(i);
        if (km >= km1 && km <= km2) std::printf("%8lld %10.5f %8.3f\n", (long long)i, km, trace.GetLevel(i));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool quiet = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-rules") == 0) {
            size_t count = 0;
            const automat::TEngineRules::TName* names = automat::TEngineRules::Names(count);
            for (size_t k = 0; k < count; ++k)
                std::printf("%-18s %s\n", names[k].Name, ReportRules().*names[k].Flag ? "on" : "off");
            return 0;
        }
        if ((std::strcmp(argv[i], "-off") == 0 || std::strcmp(argv[i], "-on") == 0) && i + 1 < argc) {
            if (!SwitchReportRules(argv[i + 1], argv[i][2] == 'n')) return 2;
            ++i;
        } else if (std::strcmp(argv[i], "-q") == 0) {
            quiet = true;
        } else if (std::strcmp(argv[i], "-p") == 0 && i + 3 < argc) {
            return ShowLevels(argv[i + 1], std::atof(argv[i + 2]), std::atof(argv[i + 3]));
        } else if (std::strcmp(argv[i], "-g") == 0 && i + 1 < argc) {
            return ShowGenerated(argv[i + 1]);
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        const char* env = std::getenv("VANTREL_TEST_DATA");
        const std::string dir = (env && *env ? std::string(env) : std::string(VANTREL_DEFAULT_TEST_DATA)) + "/sor";
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            std::printf("no sample traces in %s\n", dir.c_str());
            return 0;
        }
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            if (e.path().extension() == ".sor") files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
    }
    std::printf("maker event (* required)                    | ours\n");
    TTotals totals;
    for (const std::string& f : files) ReportTrace(f, quiet, totals);
    std::printf("total: required %d  found %d  with the maker's class %d  ours only %d\n", totals.Required,
                totals.Found, totals.Classed, totals.False);
    return 0;
}
