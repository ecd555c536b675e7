// sordump FILE              prints the text dump of a SOR trace
// sordump --write OUT FILE  reads FILE and writes it to OUT at its own revision
// Both exit 0 on success; a file that cannot be read or written gives a one-line error on
// standard error (with the block the read stopped on) and exit code 1. A trace read without some
// blocks of its file, or with blocks that disagree with its Map, is dumped or written, and each
// such block is named on standard error in a line "sordump: FILE: note: block 'NAME' at offset
// N: why" (the lines the program shows its user when it opens the file).
//
// With --analyse (or --analyse=INI) first: the analysis library that key "auto" of section
// "modules" of INI names (default: the Vantrel.ini of the build's bin folder; a relative name
// is taken from the folder of INI) is loaded as the program loads it, runs command 2 on the
// trace before it is dumped or written, and "analyse result: N" is printed first. A library
// that cannot be loaded gives exit code 1.
//
// With --compare BASE [--reuse] (or --compare=INI BASE [--reuse]) first: the analysis library
// is loaded the same way and runs the monitoring comparison (command 8) of the trace against
// the base trace BASE, the re-evaluation with --reuse; "compare result: N" is printed first,
// then the trace is dumped or written with what the comparison wrote into it. What the library
// itself prints goes to standard error.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <unistd.h>

#include "host/abi/AutoData.h"
#include "host/modules/Modules.h"
#include "model/Ini.h"
#include "model/SorData.h"
#include "model/SorReadNotes.h"
#include "model/SorSave.h"
#include "tools/ToolTrace.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: sordump [--analyse[=INI] | --compare[=INI] BASE [--reuse]] FILE\n"
                         "       sordump [--analyse[=INI] | --compare[=INI] BASE [--reuse]] --write OUT FILE\n");
    return 2;
}

// Loads the analysis library named by the ini into modules; false with a reason when it cannot
// be loaded.
bool LoadAnalysis(TModules& modules, const std::string& iniPath, std::string& error) {
    TIni ini(iniPath.c_str());
    if (ini.Load() != 0) {
        error = iniPath + ": cannot read the settings";
        return false;
    }
    std::string name = ini.ReadString("modules", "auto", "");
    size_t slash = iniPath.rfind('/');
    modules.Dll->ExeDir = slash == std::string::npos ? std::string("./") : iniPath.substr(0, slash + 1);
    if (name.empty() || !modules.Dll->LoadAuto(name)) {
        std::string reason = modules.Dll->AutoModule.LastError();
        error = modules.Dll->FullName(name) + ": cannot load the analysis library" +
                (reason.empty() ? "" : ": " + reason);
        return false;
    }
    if (!modules.Dll->AutoService) {
        error = modules.Dll->FullName(name) + ": the analysis library has no _ServiceFunction";
        return false;
    }
    return true;
}

// Runs one command of the analysis library named by the ini on the trace (base: the base trace
// of a comparison) and prints its result after the label; false with a reason when the library
// cannot be loaded.
bool RunAnalysis(int command, int value, TSorData& trace, TSorData* base, const char* label, const std::string& iniPath,
                 std::string& error) {
    TModules modules;
    if (!LoadAnalysis(modules, iniPath, error)) return false;
    TAutoData request;
    request.Trace = &trace;
    request.BaseTrace = base;
    // The library's console lines go to standard error, so that the result comes first.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    if (saved >= 0) ::dup2(STDERR_FILENO, STDOUT_FILENO);
    int result = modules.RunAuto(command, &request, value);
    std::fflush(stdout);
    if (saved >= 0) {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
    std::printf("%s result: %d\n", label, result);
    return true;
}

// The ini of --analyse[=INI] or --compare[=INI]: null when arg is not that option, "" when it
// names an empty ini.
const char* OptionIni(const char* arg, const char* option) {
    const size_t n = std::strlen(option);
    if (std::strncmp(arg, option, n) != 0) return nullptr;
    if (arg[n] == 0) return SORDUMP_DEFAULT_INI;
    if (arg[n] == '=') return arg + n + 1;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    const char* out = nullptr;
    const char* in = nullptr;
    const char* analyse = nullptr;
    const char* compare = nullptr;
    const char* basePath = nullptr;
    bool reuse = false;
    if (argc > 1 && (analyse = OptionIni(argv[1], "--analyse"))) {
        --argc;
        ++argv;
    } else if (argc > 2 && (compare = OptionIni(argv[1], "--compare"))) {
        basePath = argv[2];
        argc -= 2;
        argv += 2;
        if (argc > 1 && std::strcmp(argv[1], "--reuse") == 0) {
            reuse = true;
            --argc;
            ++argv;
        }
    } else if (argc > 1 && std::strncmp(argv[1], "--", 2) == 0 && std::strcmp(argv[1], "--write") != 0) {
        return Usage();
    }
    if ((analyse && !*analyse) || (compare && !*compare)) return Usage();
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
    {
        // What the program would tell its user: the block a refused file stopped on, or the
        // blocks a trace was read without.
        TSorReadNotes notes;
        if (!ReadTraceFile(trace, in, error)) {
            if (const TSorReadNote* f = notes.Failure()) error += " (" + f->Text() + ")";
            std::fprintf(stderr, "sordump: %s: %s\n", in, error.c_str());
            return 1;
        }
        for (const TSorReadNote& n : notes.Unread())
            std::fprintf(stderr, "sordump: %s: note: %s\n", in, n.Text().c_str());
    }
    TSorData base;
    if (basePath && !ReadTraceFile(base, basePath, error)) {
        std::fprintf(stderr, "sordump: %s: %s\n", basePath, error.c_str());
        return 1;
    }
    if (analyse && !RunAnalysis(acAnalyse, 0, trace, nullptr, "analyse", analyse, error)) {
        std::fprintf(stderr, "sordump: %s\n", error.c_str());
        return 1;
    }
    if (compare && !RunAnalysis(acMonitorCompare, reuse ? 1 : 0, trace, &base, "compare", compare, error)) {
        std::fprintf(stderr, "sordump: %s\n", error.c_str());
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
