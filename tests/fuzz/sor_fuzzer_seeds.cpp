// Writes the seed corpus of sor_fuzzer into the folder given: traces made by our own code at
// each revision, with and without every block kind, nested traces and kept blocks.
#include <cstdio>
#include <string>

#include "fuzz/FuzzTrace.h"
#include "model/SorData.h"
#include "support/SorFixtures.h"

using fuzztrace::SaveTrace;

int main(int argc, char** argv) {
    const char* folder = fuzztrace::SeedFolder(argc, argv, "sor_fuzzer_seeds");
    if (!folder) return 2;
    const std::string dir = folder;
    bool ok = true;
    for (int16_t rev : {int16_t(200), int16_t(110), int16_t(100)}) {
        const std::string r = std::to_string(rev);
        TSorData empty;
        empty.Revision = rev;
        ok = SaveTrace(empty, dir + "/default-" + r + ".sor") && ok;
        TSorData full;
        sorfix::MakeTrace(full, 64);
        full.Revision = rev;
        ok = SaveTrace(full, dir + "/full-" + r + ".sor") && ok;
        TSorData plain;
        sorfix::MakeTrace(plain, 300, false);
        plain.Revision = rev;
        plain.WriteExtraBlocks = 0;
        ok = SaveTrace(plain, dir + "/standard-" + r + ".sor") && ok;
    }
    // Two segments and a raw copy of the points.
    TSorData segments;
    sorfix::MakeTrace(segments, 40, false);
    segments.FxdParams->SetTPW(2);
    segments.FxdParams->PWU = {10, 100};
    segments.FxdParams->DS = {10000, 20000};
    segments.FxdParams->NPPW = {20, 20};
    segments.RawDataPts = new TSorBlockDataPoints;
    segments.RawDataPts->Assign(*segments.DataPts);
    ok = SaveTrace(segments, dir + "/segments.sor") && ok;
    // A trace nested two deep.
    TSorData inner, outer;
    sorfix::MakeTrace(inner, 16);
    sorfix::MakeTrace(outer, 16, false);
    TEmbData1E* rec = outer.EmbData->Add(new TEmbData1E);
    rec->SetTrace(inner);
    rec->Description = "SOR";
    ok = SaveTrace(outer, dir + "/nested.sor") && ok;
    if (!ok) std::fprintf(stderr, "sor_fuzzer_seeds: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
