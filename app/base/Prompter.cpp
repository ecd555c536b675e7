#include "app/base/Prompter.h"

#include "model/LogFile.h"

namespace {
TLogPrompter g_logPrompter;
TPrompter* g_prompter = nullptr;
} // namespace

int TLogPrompter::MessageBox(const std::string& text, const std::string& caption, TPromptIcon icon,
                             TPromptButtons buttons) {
    std::string detail = caption.empty() ? text : caption + ": " + text;
    if (icon == piError)
        LogError('M', "message box:", detail.c_str());
    else
        LogMessage('M', "message box:", detail.c_str());
    switch (buttons) {
    case pbOk:
        return prOk;
    case pbYesNo:
        return prNo;
    default:
        return prCancel;
    }
}

TPrompter& Prompter() { return g_prompter ? *g_prompter : g_logPrompter; }

void SetPrompter(TPrompter* prompter) { g_prompter = prompter; }
