// The message boxes of the program's non-GUI units shown as real boxes: the prompter the main
// window sets at start (SetPrompter). Each box is modal over the active window.
#pragma once

#include "app/base/Prompter.h"

class QWidget;

class TQtPrompter : public TPrompter {
public:
    // Boxes open over the active modal dialog, else the active window, else parent.
    explicit TQtPrompter(QWidget* parent = nullptr) : parent(parent) {}
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon icon,
                   TPromptButtons buttons) override;
    bool ChooseColor(int32_t* color) override;

private:
    // Boxes and dialogs open over this window.
    QWidget* Owner() const;
    QWidget* parent;
};
