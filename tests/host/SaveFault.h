// Makes every whole-file write of the program fail at one step while it lives (the save seam of
// the ini writer), so tests can show that a failed write keeps the old file and is reported.
// Given a folder, only the writes of files in it fail.
#pragma once

#include <string>

#include "model/Ini.h"

class TSaveFault {
public:
    explicit TSaveFault(int err, const char* step = "rename", const std::string& folder = std::string()) {
        Err() = err;
        Step() = step;
        Folder() = folder;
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
    static std::string& Folder() {
        static std::string folder;
        return folder;
    }
    static int Fail(const char* step, const char* path) {
        return Step() == step && std::string(path ? path : "").compare(0, Folder().size(), Folder()) == 0 ? Err() : 0;
    }
};
