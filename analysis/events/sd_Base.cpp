/*
 * Lays out the base trace dialog: a level list with its enable box, absolute and relative LT, RT
 * and CT thresholds, and a row for adding a named level. Every signal is connected to a handler,
 * and every handler is empty. The dialog reads no values from the trace into these controls. The
 * only trace state it keeps is the RFTS parameters pointer. The Close button always ends the
 * dialog with mrCancel.
 */
#include "analysis/events/sd_Base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "analysis/events/EvForms.h"
#include "app/base/ModalResult.h"
#include "app/base/Ref.h"
#include "model/SorData.h"

TfrmBase::TfrmBase(QWidget* owner, TRef* ref) : QDialog(owner) {
    setObjectName(QStringLiteral("frmBase"));
    auto* layout = new QVBoxLayout(this);

    auto* levels = new QHBoxLayout;
    cbxLevel = new QComboBox(this);
    cbxLevel->setObjectName(QStringLiteral("cbxLevel"));
    cbxEnableLevel = new QCheckBox(QStringLiteral("Enable level"), this);
    cbxEnableLevel->setObjectName(QStringLiteral("cbxEnableLevel"));
    // Stretch factor 1 gives the level list the spare width of the row, leaving the check box at
    // its natural size.
    levels->addWidget(cbxLevel, 1);
    levels->addWidget(cbxEnableLevel);
    layout->addLayout(levels);

    auto* thresholds = new QGroupBox(QStringLiteral("Thresholds"), this);
    auto* grid = new QGridLayout(thresholds);
    rbAbsolute = new QRadioButton(QStringLiteral("Absolute"), thresholds);
    rbAbsolute->setObjectName(QStringLiteral("rbAbsolute"));
    // Both radio buttons share the group box as parent, so Qt's auto-exclusivity keeps exactly one
    // of them checked; Absolute starts checked.
    rbAbsolute->setChecked(true);
    rbRelative = new QRadioButton(QStringLiteral("Relative"), thresholds);
    rbRelative->setObjectName(QStringLiteral("rbRelative"));
    grid->addWidget(rbAbsolute, 0, 1);
    grid->addWidget(rbRelative, 0, 2);
    // Pointers to the spin box fields let one loop create all six boxes and store each one in its
    // member. Row i+1 holds threshold names[i], absolute values in column 1 and relative values in
    // column 2.
    const char* const names[3] = {"LT", "RT", "CT"};
    QDoubleSpinBox** absolute[3] = {&spnAbsLT, &spnAbsRT, &spnAbsCT};
    QDoubleSpinBox** relative[3] = {&spnRelLT, &spnRelRT, &spnRelCT};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(MakeFormLabel(thresholds, "", names[i]), i + 1, 0);
        // Object names are built as "spnAbs"/"spnRel" plus the threshold name, matching the member
        // names, e.g. spnRelCT.
        const std::string abs = std::string("spnAbs") + names[i];
        const std::string rel = std::string("spnRel") + names[i];
        *absolute[i] = MakeFormSpin(thresholds, abs.c_str(), 2, 0.01, -65.0, 65.0);
        *relative[i] = MakeFormSpin(thresholds, rel.c_str(), 2, 0.01, -65.0, 65.0);
        grid->addWidget(*absolute[i], i + 1, 1);
        grid->addWidget(*relative[i], i + 1, 2);
        for (QDoubleSpinBox* spin : {*absolute[i], *relative[i]})
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { spnChange(); });
    }
    layout->addWidget(thresholds);

    auto* add = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("<< Add Level <<"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    edtNewLevelName = new QLineEdit(this);
    edtNewLevelName->setObjectName(QStringLiteral("edtNewLevelName"));
    add->addWidget(BitBtn1);
    add->addWidget(edtNewLevelName, 1);
    layout->addLayout(add);

    // The Close button (text 1001) closes the dialog.
    btnOk = AddDialogButton(this, AddButtonRow(layout), "btnOk", 1001, [this] {
        btnOkClick();
        done(mrCancel);
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(cbxEnableLevel, &QCheckBox::clicked, this, [this] { cbxEnableLevelClick(); });
    // Only rbAbsolute is connected. Checking Relative unchecks Absolute, so its toggled signal
    // fires on a switch in either direction.
    connect(rbAbsolute, &QRadioButton::toggled, this, [this] { AbsRelUpdate(); });

    SetFileCaption(this, ref);
    // The pointer is not owned and stays null when there is no trace reference.
    RFTSParams = ref ? ref->GetSorData()->RFTSParams : nullptr;
    cbxLevel->clear();
}
