// Running a command-line tool built beside the test program, its output captured.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/GccFalseWarnings.h"
#include "support/TestData.h"

// The folder of the test program, with its final '/': the tools are built there.
inline std::string ToolDir() {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string p = n > 0 ? std::string(self, size_t(n)) : std::string();
    return p.substr(0, p.rfind('/') + 1);
}

struct TToolOutput {
    int code = -1; // exit code; -1 when the tool did not exit by itself
    std::string out, err;
};

// Runs the tool of that name from ToolDir with the arguments (already quoted for the shell), its
// output into dir/out and its error output into dir/err, and gives back both with the exit code.
VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
inline TToolOutput RunToolIn(const std::string& tool, const std::string& args, const std::string& dir) {
    TToolOutput r;
    std::string cmd = "'" + ToolDir() + tool + "' " + args + " >'" + dir + "/out' 2>'" + dir + "/err'";
    int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFileText(dir + "/out");
    r.err = ReadFileText(dir + "/err");
    return r;
}
VANTREL_GCC12_FALSE_WARNING_END
