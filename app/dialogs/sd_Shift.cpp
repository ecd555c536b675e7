/*
 * Builds the fixed-size shift form, gives its texts by id and wires the arrows, the restore button
 * and OK to Core, which changes the trace's offset and then runs the callback. The constructor
 * that takes the trace panel derives the step and the callback from it and hands them to the other
 * constructor.
 */
#include "app/dialogs/sd_Shift.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"
#include "app/base/Ref.h"
#include "app/base/TraceFileNames.h"
#include "view/MrkrsBox.h"
#include "view/RefBoxCore.h"

namespace {

// Without a panel the step is 1; otherwise it is the panel's values per pixel passed through
// StepOf, so 2.6 gives 2.
int StepOfBox(TRefBoxCore* box) { return box ? TRefShiftCore::StepOf(box->MarkersBox->ValuesInPixels(1)) : 1; }

std::function<void()> RefitAndRepaint(TRefBoxCore* box) {
    // Without a panel the callback is empty, so a move changes OffsetY and nothing is repainted.
    if (!box) return {};
    return [box] {
        // A shift of zero re-fits the markers to the moved trace before the repaint.
        box->MarkersBox->ShiftMarkers(0);
        box->MarkersBox->Invalidate();
    };
}

} // namespace

TfrmRefShift::TfrmRefShift(QWidget* owner, TRef* ref, TRefBoxCore* box)
    : TfrmRefShift(owner, ref, StepOfBox(box), RefitAndRepaint(box)) {}

TfrmRefShift::TfrmRefShift(QWidget* owner, TRef* ref, int step, std::function<void()> changed)
    : QDialog(owner), Core(ref, step, std::move(changed)) {
    Build();
}

void TfrmRefShift::Build() {
    setObjectName("frmRefShift");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // No layout is used: every child below is placed at a fixed position inside this size.
    setFixedSize(259, 115);

    lblShift = new QLabel(this);
    lblShift->setObjectName("lblShift");
    lblShift->setGeometry(7, 8, 245, 13);
    lblShift->setAlignment(Qt::AlignCenter);
    lblShift->setWordWrap(true);
    lblShiftUp = new QLabel(this);
    lblShiftUp->setObjectName("lblShiftUp");
    lblShiftUp->setGeometry(7, 34, 150, 13);
    lblShiftUp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblShiftDown = new QLabel(this);
    lblShiftDown->setObjectName("lblShiftDown");
    lblShiftDown->setGeometry(7, 55, 150, 13);
    lblShiftDown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    btnShiftRestore = new QPushButton(this);
    btnShiftRestore->setObjectName("btnShiftRestore");
    btnShiftRestore->setGeometry(7, 84, 165, 25);
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(187, 84, 65, 25);
    // As the default button, OK is clicked by Enter.
    btnOk->setDefault(true);

    btnUp = new QToolButton(this);
    btnUp->setObjectName("UpDownUp");
    btnUp->setArrowType(Qt::UpArrow);
    // Holding an arrow repeats its click, and each repeat moves the trace by one more step.
    btnUp->setAutoRepeat(true);
    btnDown = new QToolButton(this);
    btnDown->setObjectName("UpDownDown");
    btnDown->setArrowType(Qt::DownArrow);
    btnDown->setAutoRepeat(true);

    // The texts come from the localized text ids.
    LocalizeById(lblShift, 21004);
    LocalizeById(lblShiftUp, 21001);
    LocalizeById(lblShiftDown, 21003);
    LocalizeById(btnShiftRestore, 21002);
    LocalizeById(btnOk, 1000);

    // The caption is the file name part of the trace's file.
    if (Core.Ref) setWindowTitle(QFile::decodeName(FilePartOf(Core.Ref->FileName.c_str()).c_str()));

    connect(btnUp, &QToolButton::clicked, this, [this] { UpDownShift(true); });
    connect(btnDown, &QToolButton::clicked, this, [this] { UpDownShift(false); });
    connect(btnShiftRestore, &QPushButton::clicked, this, [this] { ShiftRestore(); });
    // OK ends the dialog with mrOk.
    connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
}

void TfrmRefShift::showEvent(QShowEvent* event) {
    // The up-down control beside the two labels.
    btnUp->setGeometry(170, 27, 32, 24);
    btnDown->setGeometry(170, 51, 32, 24);
    QDialog::showEvent(event);
}

void TfrmRefShift::UpDownShift(bool up) {
    if (up)
        Core.ShiftUp();
    else
        Core.ShiftDown();
}

void TfrmRefShift::ShiftRestore() { Core.Restore(); }

// Escape and closing the window also give mrOk, and the moves already made stay as they are.
void TfrmRefShift::reject() { done(mrOk); }
