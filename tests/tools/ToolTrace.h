// How the command-line tools read their traces: a SOR file whole, or a generated long-haul
// trace for the picture tools.
#pragma once

#include <cstdlib>
#include <exception>
#include <string>

#include "model/RegularFile.h"
#include "model/SorData.h"
#include "support/LongTrace.h"

inline const char* TraceStatusText(int status) {
    switch (status) {
    case sfOpenFailed: return "cannot open the file";
    case sfReadError: return "read error or unsupported Map revision";
    case sfEndOfData: return "unexpected end of the data";
    case sfSeekError: return "seek error";
    case sfTellError: return "position error";
    default: return "read error";
    }
}

// Reads the trace; false with a reason when it cannot be read whole. A name that is no regular
// file (a pipe, a device, a folder) is refused before it is opened, as the program refuses it:
// opening a pipe would wait for a writer for ever.
inline bool ReadTraceFile(TSorData& trace, const char* path, std::string& error) {
    error = FileOpenProblem(path);
    if (!error.empty()) return false;
    TSorFile f(path, "rb");
    try {
        trace.Read(&f);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    } catch (...) {
        error = "impossible count in the data";
        return false;
    }
    if (f.status != sfOk) {
        error = TraceStatusText(f.status);
        return false;
    }
    return true;
}

// A trace of a picture tool: "gen:N" a generated long-haul trace of N points, anything else a
// SOR file.
inline bool LoadToolTrace(TSorData& trace, const std::string& name, std::string& error) {
    if (name.rfind("gen:", 0) == 0) {
        long n = std::strtol(name.c_str() + 4, nullptr, 10);
        if (n < 2 || n > TSorBlockDataPoints1SF::kMaxPoints) {
            error = "the generated trace needs 2 to 1000000 points";
            return false;
        }
        longtrace::Make(trace, int32_t(n));
        return true;
    }
    return ReadTraceFile(trace, name.c_str(), error);
}
