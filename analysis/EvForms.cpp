/*
 * Makes the labels and spin boxes of the event forms and sets control texts through
 * LocalizeComponentText, with the string table's font name and charset read again at each call.
 */
#include "analysis/EvForms.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>

#include "analysis/EvTblCore.h"
#include "app/Ref.h"
#include "app/Vcl_util.h"

namespace {

// The string table's font name; with no table set, an empty literal instead.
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

QDoubleSpinBox* MakeFormSpin(QWidget* parent, const char* name, int decimals, double step, double min, double max) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setLocale(QLocale::c());
    // The decimals are set before the range because QDoubleSpinBox rounds its range to its
    // decimals, so the other order could round the min and max given here.
    spin->setDecimals(decimals);
    spin->setSingleStep(step);
    spin->setRange(min, max);
    return spin;
}

void LocalizeFormText(QObject* control, int id) { SetFormText(control, EventTableText(id)); }

void SetFormText(QObject* control, const std::string& text) {
    LocalizeComponentText(control, FontName(), Charset(), text.c_str());
}

void SetFileCaption(QWidget* dialog, const TRef* ref) {
    if (ref) SetFormText(dialog, FileNamePart(ref->FileName.c_str()));
}
