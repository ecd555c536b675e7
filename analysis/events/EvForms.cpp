/*
 * Builds the controls the event forms share and gives them their texts from the language table.
 * Each factory names the new widget in Latin-1 and gives it a parent that owns it. Button texts
 * come by id through LocalizeById, while SetFormText passes code page 1251 text with the table's
 * font name and charset.
 */
#include "analysis/events/EvForms.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "analysis/events/EvTblCore.h"
#include "app/base/FormLocalize.h"
#include "app/base/Ref.h"
#include "app/base/Vcl_util.h"

namespace {

// Empty when no string table is loaded. The pointer points into the table's own string.
const char* FontName() {
    TStringResource* table = StringTable();
    return table ? table->FontName.c_str() : "";
}

const char* Charset() {
    TStringResource* table = StringTable();
    return table ? table->Charset.c_str() : "";
}

} // namespace

QLabel* MakeFormLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QGroupBox* MakeFormGroup(QWidget* parent, const char* name) {
    auto* group = new QGroupBox(parent);
    group->setObjectName(QString::fromLatin1(name));
    // The grid layout is installed on the group by making the group its parent; it is reached
    // later through group->layout().
    new QGridLayout(group);
    return group;
}

QHBoxLayout* AddButtonRow(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right.
    row->addStretch(1);
    layout->addLayout(row);
    return row;
}

QPushButton* AddDialogButton(QDialog* dialog, QHBoxLayout* row, const char* name, int textId,
                             std::function<void()> onClick, bool isDefault) {
    auto* button = new QPushButton(dialog);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefault(isDefault);
    row->addWidget(button);
    // With the dialog as the context object, the connection ends when the dialog is destroyed.
    QObject::connect(button, &QPushButton::clicked, dialog, std::move(onClick));
    LocalizeById(button, textId);
    return button;
}

void AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel,
                        std::function<void()> onOk) {
    QHBoxLayout* row = AddButtonRow(layout);
    ok = AddDialogButton(dialog, row, "btnOk", 1000, std::move(onOk), true);
    // Cancel only rejects. OK runs onOk, which must close the dialog itself if it is meant to
    // close.
    cancel = AddDialogButton(dialog, row, "btnCancel", 1001, [dialog] { dialog->reject(); });
}

void LocalizeByIds(std::span<const std::pair<QObject*, int>> texts) {
    for (const auto& [control, id] : texts) LocalizeById(control, id);
}

QDoubleSpinBox* MakeFormSpin(QWidget* parent, const char* name, int decimals, double step, double min, double max) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // The C locale makes the box read and write '.' whatever the user's locale.
    spin->setLocale(QLocale::c());
    spin->setDecimals(decimals);
    spin->setSingleStep(step);
    spin->setRange(min, max);
    return spin;
}

void SetFormText(QObject* control, const std::string& text) {
    LocalizeComponentText(control, FontName(), Charset(), text.c_str());
}

void SetFileCaption(QWidget* dialog, const TRef* ref) {
    // Without a trace the caption is left as it was.
    if (ref) SetFormText(dialog, FileNamePart(ref->FileName.c_str()));
}
