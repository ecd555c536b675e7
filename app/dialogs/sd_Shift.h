// The vertical shift dialog: two arrow buttons move the trace window's current trace up or down
// on the screen by the view values of one pixel per click, a button puts it back at its own
// shift, OK closes. The moves take effect at once (only the trace's drawing offset changes).
#pragma once

#include <QDialog>
#include <functional>

#include "app/dialogs/sd_ShiftCore.h"

class QLabel;
class QPushButton;
class QToolButton;
class TRefBoxCore;

class TfrmRefShift : public QDialog {
public:
    // ref: the window's current trace; box: the window's trace panel (the step is the view
    // values of one pixel of its drawing surface; after each move its markers are re-fitted
    // and it is repainted).
    TfrmRefShift(QWidget* owner, TRef* ref, TRefBoxCore* box);
    // The same with a step and what to do after each move given.
    TfrmRefShift(QWidget* owner, TRef* ref, int step, std::function<void()> changed);

    // The arrows: up subtracts the step from the offset, down adds it.
    void UpDownShift(bool up);
    void ShiftRestore();
    // Enter and Escape end the dialog with mrOk, as the OK button does.
    void reject() override;

    TRefShiftCore Core;
    QLabel* lblShift = nullptr;
    QLabel* lblShiftUp = nullptr;
    QLabel* lblShiftDown = nullptr;
    QPushButton* btnShiftRestore = nullptr;
    QPushButton* btnOk = nullptr;
    QToolButton* btnUp = nullptr;   // the up-down control's upper arrow
    QToolButton* btnDown = nullptr; // its lower arrow

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
};
