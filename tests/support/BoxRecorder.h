// A prompter for GUI tests: while it lives every message box is recorded as "caption|text" and
// answered with OK.
#pragma once

#include <string>
#include <vector>

#include "app/base/Prompter.h"

class TBoxes : public TPrompter {
public:
    TBoxes() { SetPrompter(this); }
    ~TBoxes() override { SetPrompter(nullptr); }
    TBoxes(const TBoxes&) = delete;
    TBoxes& operator=(const TBoxes&) = delete;
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon, TPromptButtons) override {
        Texts.push_back(caption + "|" + text);
        return prOk;
    }
    std::vector<std::string> Texts;
};
