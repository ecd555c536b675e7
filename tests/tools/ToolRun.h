// Running a tool built beside the test program, and counting colours of the pictures it makes.
#pragma once

#include <QImage>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "platform/GccFalseWarnings.h"
#include "tools/ToolExec.h"

// Runs the tool of that name from the test program's folder with the arguments (already quoted
// for the shell), its error output into dir/err; returns its exit code.
VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
inline int RunTool(const std::string& tool, const std::string& args, const std::string& dir) {
    std::string cmd = "'" + ToolDir() + tool + "' " + args + " 2>'" + dir + "/err'";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
VANTREL_GCC12_FALSE_WARNING_END

// Pixels of the picture in exactly that colour.
inline int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
}
