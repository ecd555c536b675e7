// What the SOR fuzzers and their seed generators share: a trace read from bytes the way the
// program reads a file, a trace written into a file of a seed corpus, and the seed generators'
// one argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "model/SorData.h"
#include "support/SorFixtures.h"

namespace fuzztrace {

// Reads the bytes as a whole trace: false when the stream stopped or the reader raised an
// impossible count or damaged data (the program reports such a file as unreadable).
inline bool ReadTrace(TSorData& t, const uint8_t* data, size_t size) {
    TSorFile f(nullptr, "m");
    f.LoadBytes(data, size);
    try {
        t.Read(&f);
    } catch (int) {
        return false; // an impossible count
    } catch (const std::exception&) {
        return false; // damaged data
    }
    return f.status == sfOk;
}

// Writes the trace as a file of the seed corpus; false when the file cannot be written.
inline bool SaveTrace(TSorData& t, const std::string& path) {
    sorfix::Bytes b = sorfix::WriteBytes(t);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

// The folder a seed generator writes into, its one argument; null (after a usage line) when it
// is given none or more.
inline const char* SeedFolder(int argc, char** argv, const char* program) {
    if (argc == 2) return argv[1];
    std::fprintf(stderr, "usage: %s FOLDER\n", program);
    return nullptr;
}

} // namespace fuzztrace
