// The event move dialog: five chained edits place the trace panel's markers of a key event
// (additional left, left, central = the event, right, additional right); the event table
// applies them to the event when the dialog ends with OK. The rules live in TEventMoveCore.
#pragma once

#include <QDialog>
#include <QDoubleSpinBox>
#include <functional>

#include "analysis/events/EvDlgCore.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

// A spin edit that reports the steps of its buttons (and arrow keys).
class TMarkerSpinEdit : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    void stepBy(int steps) override;

    int Tag = 0;
    std::function<void()> OnStepped;
};

class TfrmEventMove : public QDialog {
public:
    explicit TfrmEventMove(QWidget* owner);

    // The unit of the edits (decimals and unit labels).
    void SetLenUnit(TLenUnit* unit);

    void FormShow();
    void FormHide();
    // Cancel and Escape end the dialog with mrCancel.
    void reject() override;
    // An edit was left: its marker moves and the neighbours' limits follow.
    void MarkerPosExit(TMarkerSpinEdit* edit);
    // The up and down buttons of an edit.
    void EditLeftBottomClick(TMarkerSpinEdit* edit) { MarkerPosExit(edit); }

    TEventMoveCore& Core() { return core; }

    // Set by the caller before showing (see TEventMoveCore): the trace panel, the limits of the
    // event's position (km) and what the event is.
    TRefBoxCore* RefBox = nullptr;
    double LeftLimit = 0.0;
    double RightLimit = 0.0;
    int IsEndEvent = 0;
    int IsFirstEvent = 0;

    QGroupBox* grbMarkers = nullptr;
    QFrame* panTop = nullptr;
    QFrame* panBottom = nullptr;
    TMarkerSpinEdit *EditLeft = nullptr, *EditLeftMain = nullptr, *EditMain = nullptr;
    TMarkerSpinEdit *EditRightMain = nullptr, *EditRight = nullptr;
    QLabel *lblLeft = nullptr, *lblLeftMain = nullptr, *lblMain = nullptr, *lblRightMain = nullptr, *lblRight = nullptr;
    QLabel *lblLeftUnit = nullptr, *lblLeftMainUnit = nullptr, *lblMainUnit = nullptr;
    QLabel *lblRightMainUnit = nullptr, *lblRightUnit = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TMarkerSpinEdit* Edit(int tag) const;
    // The edits show the core's values and limits.
    void SyncEdits();

    TEventMoveCore core;
    bool syncing = false;
};
