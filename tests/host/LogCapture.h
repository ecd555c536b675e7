// Points the program's log at a fresh file for one test and reads back what was written.
#pragma once

#include <string>

#include "model/LogFile.h"
#include "platform/GccFalseWarnings.h"
#include "support/TestData.h"

class TLogCapture {
public:
    explicit TLogCapture(const std::string& name)
        : path(ScratchDir(name) + "/Vantrel.log"), log(path.c_str()), previous(ModelLog()) {
        SetModelLog(&log);
    }
    ~TLogCapture() { SetModelLog(previous); }

    std::string Text() const { return ReadFileText(path); }
    // How many times a whole line ("M E\t error doing auto. ") appears.
    VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
    int Count(const std::string& line) const {
        std::string text = "\n" + Text();
        std::string needle = "\n" + line + "\n";
        int n = 0;
        for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
        return n;
    }
    VANTREL_GCC12_FALSE_WARNING_END

    std::string path;
    TLogFile log;

private:
    TLogFile* previous;
};
