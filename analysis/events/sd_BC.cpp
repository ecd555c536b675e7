/*
 * Builds the backscatter coefficient dialog and hands its work to a TBackscatterCore. The spin box
 * holds the coefficient, from -90 to -40 in steps of 0.1 with one decimal. Each change of its
 * value reruns BCChange, which puts the core's read-out for that value into the reflectance label.
 * OK passes the value and the window link to the core's Apply. Cancel closes without calling the
 * core.
 */
#include "analysis/events/sd_BC.h"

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

TfrmBC::TfrmBC(QWidget* owner, TRef* ref, const TTraceWindowLink& window) : QDialog(owner), Ref(ref), Window(window) {
    setObjectName(QStringLiteral("frmBC"));
    auto* layout = new QVBoxLayout(this);
    lblCaption = MakeFormGroup(this, "lblCaption");
    auto* grid = static_cast<QGridLayout*>(lblCaption->layout());
    lblRC = MakeFormLabel(lblCaption, "lblRC");
    lblRCvalue = MakeFormLabel(lblCaption, "lblRCvalue");
    lblRCUnit = MakeFormLabel(lblCaption, "lblRCUnit");
    lblBC = MakeFormLabel(lblCaption, "lblBC");
    BC = MakeFormSpin(lblCaption, "BC", 1, 0.1, -90.0, -40.0);
    lblBC->setBuddy(BC);
    lblBCUnit = MakeFormLabel(lblCaption, "lblBCUnit");
    grid->addWidget(lblRC, 0, 0);
    grid->addWidget(lblRCvalue, 0, 1);
    grid->addWidget(lblRCUnit, 0, 2);
    grid->addWidget(lblBC, 1, 0);
    grid->addWidget(BC, 1, 1);
    grid->addWidget(lblBCUnit, 1, 2);
    layout->addWidget(lblCaption);

    AddOkCancelButtons(this, layout, btnOk, btnCancel, [this] { Ok(); });

    const std::pair<QObject*, int> texts[] = {{lblCaption, 24501}, {lblRC, 24503}, {lblBC, 24502}};
    LocalizeByIds(texts);
    SetFileCaption(this, ref);
    // Without a unit the two unit labels keep the texts they were created with.
    if (window.LenUnit) {
        SetFormText(lblRCUnit, window.LenUnit->GetLevelUnitName());
        SetFormText(lblBCUnit, window.LenUnit->GetLevelUnitName());
    }

    TSorData* trace = ref ? ref->GetSorData() : nullptr;
    // The value is set before the core exists and before valueChanged is connected, so this
    // setValue cannot reach BCChange while Core is still null.
    if (trace) BC->setValue(trace->FxdParams->GetBackscatter());
    Core = std::make_unique<TBackscatterCore>(trace, window.RefBox, window.LenUnit);
    connect(BC, &QDoubleSpinBox::valueChanged, this, [this] { BCChange(); });
    // Called once by hand so that the read-out shows the starting value before any change.
    BCChange();
}

void TfrmBC::BCChange() { SetFormText(lblRCvalue, Core->Readout(BC->value())); }

void TfrmBC::Ok() {
    Core->Apply(BC->value(), Window);
    done(mrOk);
}

void TfrmBC::reject() { done(mrCancel); }
