// sordump FILE              prints the text dump of a SOR trace
// sordump --write OUT FILE  reads FILE and writes it to OUT at its own revision
// Both exit 0 on success; a file that cannot be read or written gives a one-line error on
// standard error and exit code 1.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "model/SorData.h"
#include "model/SorSave.h"

namespace {

const char* StatusText(int status) {
    switch (status) {
    case sfOpenFailed: return "cannot open the file";
    case sfReadError: return "read error or unsupported Map revision";
    case sfEndOfData: return "unexpected end of the data";
    case sfSeekError: return "seek error";
    case sfTellError: return "position error";
    default: return "read error";
    }
}

// Reads the trace; false with a reason when it cannot be read whole.
bool ReadTrace(TSorData& trace, const char* path, std::string& error) {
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
        error = StatusText(f.status);
        return false;
    }
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: sordump FILE | sordump --write OUT FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    const char* out = nullptr;
    const char* in = nullptr;
    if (argc == 2 && argv[1][0] != '-') {
        in = argv[1];
    } else if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
        out = argv[2];
        in = argv[3];
    } else {
        return Usage();
    }

    TSorData trace;
    std::string error;
    if (!ReadTrace(trace, in, error)) {
        std::fprintf(stderr, "sordump: %s: %s\n", in, error.c_str());
        return 1;
    }
    if (out) {
        if (!WriteSorFile(trace, out)) {
            std::fprintf(stderr, "sordump: %s: cannot write the trace\n", out);
            return 1;
        }
        return 0;
    }
    trace.Dump(stdout, 0);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "sordump: cannot write the dump\n");
        return 1;
    }
    return 0;
}
