// sorsynth: writes a synthetic trace to a SOR file.
//
//   sorsynth [-f DESCRIPTION-FILE] [key=value ...] OUTPUT.sor
//
// The keys are those of a description file (see SynthTrace.h and ParseSynthDescription); the
// arguments are applied after the file, in order.
#include <cstdio>
#include <string>

#include "model/SorData.h"
#include "model/SorSave.h"
#include "synth/SynthTrace.h"

namespace {

// Prints the keys to stderr and returns 2, the same exit status as a bad description, so any
// misuse ends as a failure.
int Usage() {
    std::fprintf(stderr, "usage: sorsynth [-f description] [key=value ...] output.sor\n"
                         "keys: wavelength index bc pulse spacing points length segment=pulse,spacing,points\n"
                         "      att level front saturation event=km,loss[,refl[,att]] end=km[,refl]\n"
                         "      noise (dB or none) seed storednoise edge recovery=rate,depth bandwidth minlevel lead\n"
                         "      top rise uo smoothed omid lt rt et peakwidth dbnoise=near,far buildup\n"
                         "      wander=deviation,km integrate\n");
    return 2;
}

// Appends the whole file to text in 4096-byte reads; false when the file cannot be opened or a
// read reports an error.
bool ReadText(const char* path, std::string& text) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace

// Each -f file and key=value token is parsed over the same description in argument order, so a
// later token overrides an earlier one (for example "-f link.txt end=2.5" replaces the file's
// end); exit 2 on bad arguments or description, 1 when writing fails.
int main(int argc, char** argv) {
    TSynthDescription d;
    std::string error;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-f") {
            if (++i >= argc) return Usage();
            std::string text;
            if (!ReadText(argv[i], text)) {
                std::fprintf(stderr, "sorsynth: cannot read %s\n", argv[i]);
                return 2;
            }
            if (!ParseSynthDescription(text, d, &error)) {
                std::fprintf(stderr, "sorsynth: %s: %s\n", argv[i], error.c_str());
                return 2;
            }
        } else if (arg.find('=') != std::string::npos) {
            if (!ParseSynthDescription(arg, d, &error)) {
                std::fprintf(stderr, "sorsynth: %s\n", error.c_str());
                return 2;
            }
        } else if (!output && !arg.empty() && arg[0] != '-') {
            output = argv[i];
        } else {
            return Usage();
        }
    }
    if (!output) return Usage();
    TSorData trace;
    // The build runs before any file is opened, so a description that fails its check leaves no
    // output file.
    if (!BuildSynthTrace(d, trace, &error)) {
        std::fprintf(stderr, "sorsynth: %s\n", error.c_str());
        return 2;
    }
    if (!WriteSorFile(trace, output)) {
        std::fprintf(stderr, "sorsynth: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
