/*
 * Holds the process-wide prompter: one set by SetPrompter, or else a fallback that logs each
 * message box and answers without asking. Also converts UTF-16 text to UTF-8.
 */
#include "host/Prompter.h"

#include "model/LogFile.h"

namespace {
TLogPrompter g_logPrompter;
TPrompter* g_prompter = nullptr;
} // namespace

int TLogPrompter::MessageBox(const std::string& text, const std::string& caption, TPromptIcon icon,
                             TPromptButtons buttons) {
    // The log line reads "caption: text", or just the text when the caption is empty.
    std::string detail = caption.empty() ? text : caption + ": " + text;
    if (icon == piError)
        LogError('M', "message box:", detail.c_str());
    else
        LogMessage('M', "message box:", detail.c_str());
    // The fallback answers Ok for pbOk, No for pbYesNo and Cancel for any other buttons.
    switch (buttons) {
    case pbOk:
        return prOk;
    case pbYesNo:
        return prNo;
    default:
        return prCancel;
    }
}

// The prompter is not owned; SetPrompter(nullptr) returns to the logging fallback.
TPrompter& Prompter() { return g_prompter ? *g_prompter : g_logPrompter; }

void SetPrompter(TPrompter* prompter) { g_prompter = prompter; }

std::string Utf16ToUtf8(const char16_t* text) {
    std::string out;
    if (!text) return out;
    for (const char16_t* p = text; *p; ++p) {
        char32_t c = *p;
        // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate
        }
        // Code points below 0x80, 0x800 and 0x10000 take one, two and three bytes; the rest take
        // four.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
