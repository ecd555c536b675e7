// Makes every whole-file write of the program fail at one step while it lives (the save seam of
// the ini writer), so tests can show that a failed write keeps the old file and is reported.
#pragma once

#include <string>

#include "model/Ini.h"

class TSaveFault {
public:
    explicit TSaveFault(int err, const char* step = "rename") {
        Err() = err;
        Step() = step;
        SetIniSaveFault(&Fail);
    }
    ~TSaveFault() { SetIniSaveFault(nullptr); }
    TSaveFault(const TSaveFault&) = delete;
    TSaveFault& operator=(const TSaveFault&) = delete;

private:
    static int& Err() {
        static int err = 0;
        return err;
    }
    static std::string& Step() {
        static std::string step;
        return step;
    }
    static int Fail(const char* step, const char*) { return Step() == step ? Err() : 0; }
};
