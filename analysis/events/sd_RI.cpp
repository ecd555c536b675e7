/*
 * Builds the refractive index dialog: a group box whose grid holds a row for each of the two
 * markers (name, position, distance unit) and a row with the index spin box, then OK and Cancel.
 * When there is a trace, the spin box starts at its group index. Each change of the index rewrites
 * both marker positions through TRefractiveIndexCore, which must exist before the change signal is
 * connected. OK passes the index and the window link to Core->Apply and closes with mrOk.
 */
#include "analysis/events/sd_RI.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/events/EvForms.h"
#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"
#include "app/base/Ref.h"
#include "app/base/Vcl_util.h"
#include "model/LenUnit.h"
#include "model/SorData.h"

TfrmRI::TfrmRI(QWidget* owner, TRef* ref, const TTraceWindowLink& window) : QDialog(owner), Ref(ref), Window(window) {
    setObjectName(QStringLiteral("frmRI"));
    auto* layout = new QVBoxLayout(this);
    lblCaption = MakeFormGroup(this, "lblCaption");
    auto* grid = static_cast<QGridLayout*>(lblCaption->layout());
    lblLeftMarker = MakeFormLabel(lblCaption, "lblLeftMarker");
    lblLeftMarkerPos = MakeFormLabel(lblCaption, "lblLeftMarkerPos");
    lblLeftMarkerLenU = MakeFormLabel(lblCaption, "lblLeftMarkerLenU");
    lblRightMarker = MakeFormLabel(lblCaption, "lblRightMarker");
    lblRightMarkerPos = MakeFormLabel(lblCaption, "lblRightMarkerPos");
    lblRightMarkerLenU = MakeFormLabel(lblCaption, "lblRightMarkerLenU");
    lblRI = MakeFormLabel(lblCaption, "lblRI");
    // Five decimals and a step of 0.00001, within 1.0 to 2.0.
    RI = MakeFormSpin(lblCaption, "RI", 5, 0.00001, 1.0, 2.0);
    lblRI->setBuddy(RI);
    grid->addWidget(lblLeftMarker, 0, 0);
    grid->addWidget(lblLeftMarkerPos, 0, 1);
    grid->addWidget(lblLeftMarkerLenU, 0, 2);
    grid->addWidget(lblRightMarker, 1, 0);
    grid->addWidget(lblRightMarkerPos, 1, 1);
    grid->addWidget(lblRightMarkerLenU, 1, 2);
    grid->addWidget(lblRI, 2, 0);
    grid->addWidget(RI, 2, 1);
    layout->addWidget(lblCaption);

    AddOkCancelButtons(this, layout, btnOk, btnCancel, [this] { Ok(); });

    const std::pair<QObject*, int> texts[] = {
        {lblCaption, 24001}, {lblLeftMarker, 24002}, {lblRightMarker, 24003}, {lblRI, 24004}};
    LocalizeByIds(texts);
    SetFileCaption(this, ref);
    // Without a distance unit, the unit labels keep the text they were made with.
    if (window.LenUnit) {
        SetFormText(lblLeftMarkerLenU, window.LenUnit->GetName());
        SetFormText(lblRightMarkerLenU, window.LenUnit->GetName());
    }

    TSorData* trace = ref ? ref->GetSorData() : nullptr;
    // The value is set before the change signal is connected at 57, so no RIChange runs while Core
    // is still null.
    if (trace) RI->setValue(trace->FxdParams->GetGroupIndex());
    Core = std::make_unique<TRefractiveIndexCore>(trace, window.RefBox, window.LenUnit);
    connect(RI, &QDoubleSpinBox::valueChanged, this, [this] { RIChange(); });
    // The value set at 55 fired no signal, so this call fills both position labels for the
    // starting index.
    RIChange();
}

void TfrmRI::RIChange() {
    // Without a trace, the position labels are left unchanged.
    if (!Core->Trace) return;
    SetFormText(lblLeftMarkerPos, Core->LeftReadout(RI->value()));
    SetFormText(lblRightMarkerPos, Core->RightReadout(RI->value()));
}

void TfrmRI::Ok() {
    Core->Apply(RI->value(), Window);
    done(mrOk);
}

void TfrmRI::reject() { done(mrCancel); }
