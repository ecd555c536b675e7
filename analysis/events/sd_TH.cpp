/*
 * Builds the thresholds dialog as seven grid rows: four threshold rows for the trace, a warning
 * heading, and two user limit rows. The limits object reads section "UserTH" of the threshold
 * file. When there is a trace, Loaded takes the trace's and the file's values, the edits show
 * them, and Shown keeps what the boxes hold afterwards. OK passes the edited values, measured
 * against Shown and Loaded, to ApplyThresholds and reports the result of saving the limit file.
 */
#include "analysis/events/sd_TH.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/events/EvForms.h"
#include "analysis/math/Thresholds.h"
#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"
#include "app/base/SettingsReport.h"
#include "app/base/Ref.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "platform/ExeDir.h"

TfrmTH::TfrmTH(QWidget* owner, TRef* ref, const TTraceWindowLink& window, const std::string& thresholdsFile)
    : QDialog(owner), Ref(ref),
      Limits(
          std::make_unique<TTHU>((thresholdsFile.empty() ? ExecutableDir() + "ThresH.ini" : thresholdsFile).c_str())) {
    setObjectName(QStringLiteral("frmTH"));
    auto* layout = new QVBoxLayout(this);
    lblCaption = MakeFormGroup(this, "lblCaption");
    auto* grid = static_cast<QGridLayout*>(lblCaption->layout());
    // Each row puts a label, a spin box and a unit label in columns 0, 1 and 2 of the given grid
    // line.
    auto row = [&](int line, QLabel*& label, const char* labelName, QDoubleSpinBox*& edit, const char* editName,
                   int decimals, double step, double min, double max, QLabel*& unit, const char* unitName) {
        label = MakeFormLabel(lblCaption, labelName);
        edit = MakeFormSpin(lblCaption, editName, decimals, step, min, max);
        unit = MakeFormLabel(lblCaption, unitName);
        grid->addWidget(label, line, 0);
        grid->addWidget(edit, line, 1);
        grid->addWidget(unit, line, 2);
    };
    row(0, lblLT, "lblLT", EditLT, "EditLT", 2, 0.01, 0, 65, lblLTU, "lblLTU");
    // The reflectance threshold is the only row with one decimal, and its range is from -65 to 0.
    row(1, lblRT, "lblRT", EditRT, "EditRT", 1, 0.1, -65, 0, lblRTU, "lblRTU");
    row(2, lblET, "lblET", EditET, "EditET", 2, 0.01, 0, 65, lblETU, "lblETU");
    row(3, lblCT, "lblCT", EditCT, "EditCT", 2, 0.01, 0, 65, lblCTU, "lblCTU");
    Label1 = MakeFormLabel(lblCaption, "Label1", "Warning thresholds:");
    grid->addWidget(Label1, 4, 0, 1, 3);
    row(5, lblLTUs, "lblLTUs", EditLTU, "EditLTU", 2, 0.01, 0, 65, lblLTUU, "lblLTUU");
    row(6, lblRTUs, "lblRTUs", EditRTU, "EditRTU", 2, 0.01, -65, 0, lblRTUU, "lblRTUU");
    layout->addWidget(lblCaption);

    AddOkCancelButtons(this, layout, btnOk, btnCancel, [this] { Ok(); });

    // The warning rows reuse ids 29002 and 29003, so they carry the same captions as the loss and
    // reflectance rows.
    const std::pair<QObject*, int> texts[] = {{lblCaption, 29001}, {lblLT, 29002},   {lblRT, 29003},  {lblET, 29004},
                                              {lblCT, 29005},      {lblLTUs, 29002}, {lblRTUs, 29003}};
    LocalizeByIds(texts);
    SetFileCaption(this, ref);
    if (TLenUnit* unit = window.LenUnit) {
        const std::string level = unit->GetLevelUnitName();
        for (QLabel* label : {lblLTU, lblRTU, lblETU, lblLTUU, lblRTUU}) SetFormText(label, level);
        // The slope unit is the level unit divided by the unit named by GetNameOf(0), for example
        // "dB/km".
        SetFormText(lblCTU, level + "/" + unit->GetNameOf(0));
    }

    // The limits are read even without a trace, but they only reach the edits through Loaded when
    // there is one.
    Limits->ReadWrite("UserTH", "r");
    if (ref) {
        Loaded.Load(ref->GetSorData(), *Limits);
        EditLT->setValue(Loaded.LT);
        EditRT->setValue(Loaded.RT);
        EditET->setValue(Loaded.ET);
        EditCT->setValue(Loaded.CT);
        EditLTU->setValue(Loaded.LTU);
        EditRTU->setValue(Loaded.RTU);
        // Shown is taken after setValue, which rounds to each box's decimals; with one decimal, a
        // loaded RT of -52.37 shows as -52.4. Comparing against Shown keeps that rounding from
        // counting as an edit.
        Shown = Values();
    }
}

// The destructor is defined here, where TTHU is a complete type, because unique_ptr needs that to
// delete it.
TfrmTH::~TfrmTH() = default;

TThresholdValues TfrmTH::Values() const {
    TThresholdValues v;
    v.LT = EditLT->value();
    v.RT = EditRT->value();
    v.ET = EditET->value();
    v.CT = EditCT->value();
    v.LTU = EditLTU->value();
    v.RTU = EditRTU->value();
    return v;
}

void TfrmTH::Ok() {
    // Without a trace, OK writes nothing and only closes.
    if (Ref) {
        const int result = ApplyThresholds(Values().Edited(Shown, Loaded), Loaded, Ref->GetSorData(), *Limits);
        // The trace took the thresholds; the user's limits that did not reach their file are
        // reported rather than lost in silence.
        ReportSettingsSave(result, Limits->FileName.c_str());
    }
    done(mrOk);
}

void TfrmTH::reject() { done(mrCancel); }
