// sormutate [--seed N] [--copies K] [--damages D] FILE OUTDIR: reads the SOR trace FILE and
// writes K damaged copies of it (default 10) into OUTDIR, named after FILE with the seed and the
// copy number ("name.N-k.sor"); each copy carries 1 to D damages (default 3) drawn from the seed,
// the name of FILE and the copy's number (see SorMutation.h) and is written through the model, so that a reader gets
// the damaged values. One line per copy on standard output names it and its damages. The same
// seed on the same file gives the same copies. Exit 0 when every copy was written; 1 when FILE
// cannot be read or a copy cannot be written; 2 for a wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/SorData.h"
#include "model/SorSave.h"
#include "tools/SorMutation.h"
#include "tools/ToolTrace.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: sormutate [--seed N] [--copies K] [--damages D] FILE OUTDIR\n");
    return 2;
}

bool ParseCount(const char* text, long long lo, long long hi, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == 0 && value >= lo && value <= hi;
}

std::string BaseName(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// FNV-1a of the name.
uint64_t NameHash(const std::string& name) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : name) h = (h ^ c) * 0x100000001B3ull;
    return h;
}

} // namespace

int main(int argc, char** argv) {
    long long seed = 1, copies = 10, damages = 3;
    int arg = 1;
    for (; arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
        const char* v = argv[arg + 1];
        bool ok = false;
        if (std::strcmp(argv[arg], "--seed") == 0)
            ok = ParseCount(v, 0, INT64_MAX, seed);
        else if (std::strcmp(argv[arg], "--copies") == 0)
            ok = ParseCount(v, 1, 100000, copies);
        else if (std::strcmp(argv[arg], "--damages") == 0)
            ok = ParseCount(v, 1, 100, damages);
        if (!ok) return Usage();
    }
    if (argc - arg != 2) return Usage();
    const std::string in = argv[arg], dir = argv[arg + 1];
    const std::string stem = dir + "/" + BaseName(in) + "." + std::to_string(seed) + "-";

    TSorData original;
    std::string error;
    if (!ReadTraceFile(original, in.c_str(), error)) {
        std::fprintf(stderr, "sormutate: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    for (long long k = 0; k < copies; ++k) {
        TSorData trace;
        trace.Assign(original);
        // Each copy has a seed of its own, mixed from the seed, the file's name (so that the
        // traces of one sweep get different damage) and its number.
        TMutationRandom mix(uint64_t(seed) * 0x100000001B3ull + NameHash(BaseName(in)) + uint64_t(k));
        const uint64_t copySeed = mix.Next();
        const int count = int(1 + TMutationRandom(copySeed ^ 0x5A5A).Below(damages));
        const std::vector<std::string> said = MutateTrace(trace, copySeed, count);
        const std::string out = stem + std::to_string(k) + ".sor";
        if (!WriteSorFile(trace, out.c_str())) {
            std::fprintf(stderr, "sormutate: %s: cannot write the trace\n", out.c_str());
            return 1;
        }
        std::string line = out + ":";
        for (size_t i = 0; i < said.size(); ++i) line += (i ? "; " : " ") + said[i];
        std::printf("%s\n", line.c_str());
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "sormutate: cannot write the list of copies\n");
        return 1;
    }
    return 0;
}
