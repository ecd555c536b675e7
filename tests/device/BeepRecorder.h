// A beeper for the measurement tests: while it lives every beep and tone is counted instead of
// sounded (a tone as hz * 10000 + ms).
#pragma once

#include <vector>

#include "platform/Beep.h"

class TBeeps : public TBeeper {
public:
    TBeeps() { SetBeeper(this); }
    ~TBeeps() override { SetBeeper(nullptr); }
    TBeeps(const TBeeps&) = delete;
    TBeeps& operator=(const TBeeps&) = delete;
    bool DefaultBeep() override {
        ++beeps;
        return true;
    }
    bool Tone(int hz, int ms) override {
        tones.push_back(hz * 10000 + ms);
        return true;
    }
    int beeps = 0;
    std::vector<int> tones;
};
