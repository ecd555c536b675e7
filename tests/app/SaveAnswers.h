// The user's answers to the boxes and save dialogs of the trace window's save commands, given
// by the tests, and what the tests read back from the files saved.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/base/Prompter.h"
#include "host/modules/ModuleFiles.h"
#include "model/SorData.h"

// Whether anything is at path.
inline bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The revision of the trace file at path; -1 when it cannot be read.
inline int16_t FileRevision(const std::string& path) {
    TSorData t;
    TSorFile f(path.c_str(), "rb");
    t.Read(&f);
    return f.status == sfOk ? t.Revision : -1;
}

// Answers every box from a queue (OK when it is empty) and keeps them.
class TAnsweringPrompter : public TPrompter {
public:
    TAnsweringPrompter() { SetPrompter(this); }
    ~TAnsweringPrompter() override { SetPrompter(nullptr); }
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon, TPromptButtons buttons) override {
        Texts.push_back(text);
        Captions.push_back(caption);
        Buttons.push_back(buttons);
        if (Answers.empty()) return prOk;
        const int a = Answers.front();
        Answers.pop_front();
        return a;
    }
    std::deque<int> Answers;
    std::vector<std::string> Texts, Captions;
    std::vector<TPromptButtons> Buttons;
};

// The save dialogs as a user answers them: each run is recorded with the name it opened on;
// the answer is a filter index (0 cancels) and, when set, a name typed in place of that one.
// Like the real save dialog it remembers the name it saved under.
class TAnsweringDialogs : public TModuleFileDialogs {
public:
    int ExecuteSaveDialog(std::string& name, bool structured) override {
        Opened.push_back(name);
        Structured.push_back(structured);
        if (Answer == 0) return 0;
        if (!Typed.empty()) name = Typed;
        if (!structured) SetSaveFileName(name);
        return Answer;
    }
    int Answer = 1;
    std::string Typed;
    std::vector<std::string> Opened;
    std::vector<bool> Structured;
};
