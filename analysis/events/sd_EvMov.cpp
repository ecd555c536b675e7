/*
 * Builds the event move dialog: five marker position edits split over a top and a bottom panel,
 * plus OK and Cancel. A TEventMoveCore owns the edits' values, ranges, steps and the panels'
 * visibility. The owner sets RefBox, the limits and the end and first flags before showing the
 * dialog. FormShow copies them into the core, runs core.Show and copies the core's state into the
 * widgets through SyncEdits. A finished edit goes to core.MarkerPosExit by its tag, then SyncEdits
 * shows the core's result. While the dialog is visible the trace panel's keys are switched off.
 */
#include "analysis/events/sd_EvMov.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "analysis/events/EvForms.h"
#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"
#include "model/LenUnit.h"
#include "view/RefBox.h"

// The base step runs first, so OnStepped sees the value already changed by the arrow or key step.
void TMarkerSpinEdit::stepBy(int steps) {
    QDoubleSpinBox::stepBy(steps);
    if (OnStepped) OnStepped();
}

TfrmEventMove::TfrmEventMove(QWidget* owner) : QDialog(owner), core(nullptr) {
    setObjectName(QStringLiteral("frmEventMove"));
    auto* layout = new QVBoxLayout(this);
    grbMarkers = new QGroupBox(this);
    grbMarkers->setObjectName(QStringLiteral("grbMarkers"));
    auto* markers = new QVBoxLayout(grbMarkers);
    panTop = new QFrame(grbMarkers);
    panTop->setObjectName(QStringLiteral("panTop"));
    panBottom = new QFrame(grbMarkers);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    markers->addWidget(panTop);
    markers->addWidget(panBottom);
    layout->addWidget(grbMarkers);

    // The members are references to the dialog's pointer fields, so assigning through a row stores
    // the created widgets in the dialog.
    struct TRow {
        TMarkerSpinEdit*& edit;
        QLabel*& label;
        QLabel*& unit;
        const char* editName;
        const char* labelName;
        const char* unitName;
    };
    const TRow rows[] = {
        {EditLeft, lblLeft, lblLeftUnit, "EditLeft", "lblLeft", "lblLeftUnit"},
        {EditLeftMain, lblLeftMain, lblLeftMainUnit, "EditLeftMain", "lblLeftMain", "lblLeftMainUnit"},
        {EditMain, lblMain, lblMainUnit, "EditMain", "lblMain", "lblMainUnit"},
        {EditRightMain, lblRightMain, lblRightMainUnit, "EditRightMain", "lblRightMain", "lblRightMainUnit"},
        {EditRight, lblRight, lblRightUnit, "EditRight", "lblRight", "lblRightUnit"},
    };
    auto* top = new QGridLayout(panTop);
    auto* bottom = new QGridLayout(panBottom);
    for (int tag = 0; tag < TEventMoveCore::kEdits; ++tag) {
        QFrame* panel = tag <= TEventMoveCore::kMain ? panTop : panBottom;
        QGridLayout* grid = tag <= TEventMoveCore::kMain ? top : bottom;
        const int line = tag <= TEventMoveCore::kMain ? tag : tag - 3;
        const TRow& row = rows[tag];
        row.label = MakeFormLabel(panel, row.labelName);
        row.edit = new TMarkerSpinEdit(panel);
        row.edit->setObjectName(QString::fromLatin1(row.editName));
        // The C locale makes the decimal point '.' whatever the system locale is.
        row.edit->setLocale(QLocale::c());
        row.edit->setDecimals(1);
        row.edit->setRange(0.0, 1e20);
        // The tag is the edit's index into core.Edits and the value passed to the core's handlers.
        row.edit->Tag = tag;
        row.unit = MakeFormLabel(panel, row.unitName);
        grid->addWidget(row.label, line, 0);
        grid->addWidget(row.edit, line, 1);
        grid->addWidget(row.unit, line, 2);
        TMarkerSpinEdit* edit = row.edit;
        connect(edit, &QAbstractSpinBox::editingFinished, this, [this, edit] { MarkerPosExit(edit); });
        edit->OnStepped = [this, edit] { EditLeftBottomClick(edit); };
    }

    AddOkCancelButtons(this, layout, btnOk, btnCancel, [this] { done(mrOk); });

    const std::pair<QObject*, int> texts[] = {{this, 30000},        {grbMarkers, 30001}, {lblLeft, 30002},
                                              {lblLeftMain, 30003}, {lblMain, 30004},    {lblRightMain, 30005},
                                              {lblRight, 30006}};
    LocalizeByIds(texts);
}

void TfrmEventMove::reject() { done(mrCancel); }

void TfrmEventMove::SetLenUnit(TLenUnit* unit) {
    core.SetLenUnit(unit);
    const std::string name = unit ? unit->GetName() : "";
    for (QLabel* label : {lblLeftUnit, lblLeftMainUnit, lblMainUnit, lblRightMainUnit, lblRightUnit})
        SetFormText(label, name);
    SyncEdits();
}

TMarkerSpinEdit* TfrmEventMove::Edit(int tag) const {
    TMarkerSpinEdit* const edits[] = {EditLeft, EditLeftMain, EditMain, EditRightMain, EditRight};
    // Returns null for any tag outside 0..kEdits-1.
    return tag >= 0 && tag < TEventMoveCore::kEdits ? edits[tag] : nullptr;
}

void TfrmEventMove::SyncEdits() {
    // Keeps MarkerPosExit from feeding the core back while the edits are being rewritten.
    syncing = true;
    for (int tag = 0; tag < TEventMoveCore::kEdits; ++tag) {
        TMarkerSpinEdit* edit = Edit(tag);
        const TSpinValue& v = core.Edits[tag];
        const QSignalBlocker block(edit);
        // Decimals come first because QDoubleSpinBox rounds the range and value to them. The range
        // comes before the value so that the old range does not clamp the new value.
        edit->setDecimals(v.Decimals);
        edit->setRange(v.Min, v.Max);
        edit->setSingleStep(v.Step);
        edit->setValue(v.Value);
    }
    panTop->setVisible(core.TopVisible);
    panBottom->setVisible(core.BottomVisible);
    syncing = false;
}

void TfrmEventMove::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmEventMove::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FormHide();
}

void TfrmEventMove::FormShow() {
    core.RefBox = RefBox;
    core.LeftLimit = LeftLimit;
    core.RightLimit = RightLimit;
    core.IsEndEvent = IsEndEvent;
    core.IsFirstEvent = IsFirstEvent;
    // Without a trace panel the core is not shown and the edits keep their previous state.
    if (!RefBox) return;
    core.Show();
    SyncEdits();
    // The trace panel takes no keys while the edits move its markers.
    if (auto* box = dynamic_cast<TRefBox*>(RefBox)) box->Activate(false);
}

void TfrmEventMove::FormHide() {
    // Gives the trace panel its keys back, however the dialog was closed.
    if (auto* box = dynamic_cast<TRefBox*>(RefBox)) box->Activate(true);
}

void TfrmEventMove::MarkerPosExit(TMarkerSpinEdit* edit) {
    // Ignores edits finished during SyncEdits, a null edit, and a core with no trace panel.
    if (syncing || !edit || !core.RefBox) return;
    core.MarkerPosExit(edit->Tag, edit->value());
    // Rewrites every edit, because the core may have adjusted this value or the other edits'
    // values and ranges.
    SyncEdits();
}
