// dspprog: writes a signal-processor program file from a hex text program.
//
//   dspprog [--bit] TEXT OUT
//
// The words of TEXT (one hexadecimal word a line; '@' lines and their address lines skipped)
// go to OUT packed, 3 bytes a word with the most significant first, or with --bit in the
// stored-scrambled "BIT" form that the measurement library's binary loader reads.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/DspProgram.h"

int main(int argc, char** argv) {
    int at = 1;
    const bool scrambled = argc > at && std::strcmp(argv[at], "--bit") == 0;
    if (scrambled) ++at;
    if (argc - at != 2) {
        std::fprintf(stderr, "usage: dspprog [--bit] TEXT OUT\n");
        return 2;
    }
    std::ifstream in(argv[at], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "dspprog: cannot read %s\n", argv[at]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<uint32_t> words = DspTextWords(text);
    if (words.empty()) {
        std::fprintf(stderr, "dspprog: no program words in %s\n", argv[at]);
        return 1;
    }
    const std::vector<uint8_t> bytes = scrambled ? DspScrambledProgram(words) : DspPackedProgram(words);
    std::ofstream out(argv[at + 1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "dspprog: cannot write %s\n", argv[at + 1]);
        return 1;
    }
    return 0;
}
