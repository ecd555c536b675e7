// The one place through which the program's non-GUI units ask or tell the user something: a
// message box with a text, a caption, an icon and a set of buttons. The GUI sets a prompter
// that shows real boxes; until then (and in tools and tests that set none) the default writes
// the box to the log and answers it without asking. Tests set their own to see and answer
// every box.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

enum TPromptIcon : int { piNone = 0, piError, piWarning, piInformation, piQuestion };
enum TPromptButtons : int { pbOk = 0, pbOkCancel, pbYesNo, pbYesNoCancel };
// The answers carry the platform's message box result codes.
enum TPromptResult : int { prOk = 1, prCancel = 2, prYes = 6, prNo = 7 };

class TPrompter {
public:
    virtual ~TPrompter() = default;
    // Shows a box and returns the button chosen. Text and caption are UTF-8.
    virtual int MessageBox(const std::string& text, const std::string& caption, TPromptIcon icon,
                           TPromptButtons buttons) = 0;
    // The colour dialog, opened with *color (0x00BBGGRR): true with the chosen colour in *color
    // when the user confirms; false, *color untouched, when the dialog is cancelled. Without a
    // dialog to show (the logging default) nothing is chosen.
    virtual bool ChooseColor(int32_t* color) {
        (void)color;
        return false;
    }
};

// Writes each box to the program's log (source 'M', errors as errors, the rest as messages)
// and answers OK to an OK box and the answer that changes nothing to the others (Cancel, or No
// for a Yes/No box).
class TLogPrompter : public TPrompter {
public:
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon icon,
                   TPromptButtons buttons) override;
};

// The prompter of an unattended run: nobody is there to answer, so every box goes to the log and
// is answered as TLogPrompter answers it; each error box is counted, for the run to end as
// failed. Any thread may show a box.
class TUnattendedPrompter : public TLogPrompter {
public:
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon icon,
                   TPromptButtons buttons) override;
    // Error boxes shown so far.
    int Errors() const { return errors.load(); }

private:
    std::atomic<int> errors{0};
};

// The prompter in force: the one set last, or the logging default. Never null.
TPrompter& Prompter();
// Sets the prompter (not owned); null goes back to the logging default.
void SetPrompter(TPrompter* prompter);
