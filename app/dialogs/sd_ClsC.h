// The question a trace window asks before it closes with unsaved changes: Yes (save), No,
// No to all (do not ask the other windows closing in the same run) or Cancel (stay open).
// One instance is made at start-up and reused for every question.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmCloseConfirm : public QDialog {
public:
    explicit TfrmCloseConfirm(QWidget* owner = nullptr);

    // Caption := caption, lblText := text, then Localize (which puts text 3502 into lblText).
    void SetTexts(const QString& caption, const QString& text);
    // lblText := text 3502, the buttons := texts 1004, 1006, 1007, 1001.
    void Localize();
    // Shows the question modally: mrYes, mrNo, mrNoToAll or mrCancel (also for Escape and for
    // closing the window).
    int Execute() { return exec(); }

    void reject() override;

    QLabel* Icon = nullptr;
    QLabel* lblText = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;
    QPushButton* btnNoToAll = nullptr;
    QPushButton* btnCancel = nullptr;
};

// The program's one close question: made at its first use (the program's start makes it) and
// deleted with the application.
TfrmCloseConfirm* CloseConfirm();
