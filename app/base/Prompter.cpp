/*
 * Keeps the prompter in force as a non-owning global pointer that falls back to a static logging
 * prompter. Implements the logging prompter and the unattended one, which counts error boxes
 * before answering as the logging one does.
 */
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
    case pbOk: return prOk;
    // pbOkCancel and pbYesNoCancel fall to default and get Cancel.
    case pbYesNo: return prNo;
    default: return prCancel;
    }
}

int TUnattendedPrompter::MessageBox(const std::string& text, const std::string& caption, TPromptIcon icon,
                                    TPromptButtons buttons) {
    if (icon == piError) errors.fetch_add(1);
    return TLogPrompter::MessageBox(text, caption, icon, buttons);
}

TPrompter& Prompter() { return g_prompter ? *g_prompter : g_logPrompter; }

void SetPrompter(TPrompter* prompter) { g_prompter = prompter; }
