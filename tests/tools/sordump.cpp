// sordump FILE              prints the text dump of a SOR trace
// sordump --write OUT FILE  reads FILE and writes it to OUT at its own revision
// Both exit 0 on success; a file that cannot be read or written gives a one-line error on
// standard error and exit code 1.
//
// With --analyse (or --analyse=INI) first: the analysis library that key "auto" of section
// "modules" of INI names (default: the Vantrel.ini of the build's bin folder; a relative name
// is taken from the folder of INI) is loaded as the program loads it, runs command 2 on the
// trace before it is dumped or written, and "analyse result: N" is printed first. A library
// that cannot be loaded gives exit code 1.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "host/abi/AutoData.h"
#include "host/modules/Modules.h"
#include "model/Ini.h"
#include "model/SorData.h"
#include "model/SorSave.h"
#include "tools/ToolTrace.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: sordump [--analyse[=INI]] FILE | sordump [--analyse[=INI]] --write OUT FILE\n");
    return 2;
}

// Runs command 2 of the analysis library named by the ini on the trace and prints its result;
// false with a reason when the library cannot be loaded.
bool Analyse(TSorData& trace, const std::string& iniPath, std::string& error) {
    TIni ini(iniPath.c_str());
    if (ini.Load() != 0) {
        error = iniPath + ": cannot read the settings";
        return false;
    }
    std::string name = ini.ReadString("modules", "auto", "");
    TModules modules;
    size_t slash = iniPath.rfind('/');
    modules.Dll->ExeDir = slash == std::string::npos ? std::string("./") : iniPath.substr(0, slash + 1);
    if (name.empty() || !modules.Dll->LoadAuto(name)) {
        std::string reason = modules.Dll->AutoModule.LastError();
        error = modules.Dll->FullName(name) + ": cannot load the analysis library" + (reason.empty() ? "" : ": " + reason);
        return false;
    }
    if (!modules.Dll->AutoService) {
        error = modules.Dll->FullName(name) + ": the analysis library has no _ServiceFunction";
        return false;
    }
    TAutoData request;
    request.Trace = &trace;
    int result = modules.RunAuto(acAnalyse, &request, 0);
    std::printf("analyse result: %d\n", result);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    const char* out = nullptr;
    const char* in = nullptr;
    const char* analyse = nullptr;
    if (argc > 1 && std::strncmp(argv[1], "--analyse", 9) == 0) {
        if (argv[1][9] == '=' && argv[1][10])
            analyse = argv[1] + 10;
        else if (argv[1][9] == 0)
            analyse = SORDUMP_DEFAULT_INI;
        else
            return Usage();
        --argc;
        ++argv;
    }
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
    if (!ReadTraceFile(trace, in, error)) {
        std::fprintf(stderr, "sordump: %s: %s\n", in, error.c_str());
        return 1;
    }
    if (analyse && !Analyse(trace, analyse, error)) {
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
