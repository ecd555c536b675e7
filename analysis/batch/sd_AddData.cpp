/*
 * Builds the fibre data dialog from LayOutFields and MakeFieldControls. SetTexts fills its boxes,
 * and on OK every box is copied into Result. showEvent then sets the final width from the layout's
 * MaxLeft.
 */
#include "analysis/batch/sd_AddData.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "analysis/batch/FieldLayout.h"
#include "app/base/ModalResult.h"
#include "app/base/Vcl_util.h"

namespace {

constexpr int kClientWidth = 579, kClientHeight = 134;
constexpr int kEditWidth = 100, kEditHeight = 21;
const std::vector<const char*> kCaptions = {"ОМ №", "Цвет ОM", "Тип ОВ", "Цвет ОВ"};

} // namespace

void MakeFieldControls(QWidget* parent, const TFieldLayout& layout, int boxWidth, int boxHeight,
                       const std::vector<const char*>& captions, std::vector<QLineEdit*>& edits,
                       std::vector<QLabel*>& labels) {
    for (size_t i = 0; i < layout.Places.size(); ++i) {
        const TFieldPlace& p = layout.Places[i];
        auto* edit = new QLineEdit(parent);
        edit->setGeometry(p.Left, p.Top, boxWidth, boxHeight);
        auto* label = new QLabel(parent);
        // Labels are 13 high, so a label placed 14 above its box ends one pixel above it.
        label->setGeometry(p.Left, p.LabelTop, boxWidth, 13);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        if (i < captions.size()) label->setText(QString::fromUtf8(captions[i]));
        edits.push_back(edit);
        labels.push_back(label);
    }
}

TfrmAddData::TfrmAddData(QWidget* owner, int fieldCount) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Дополнительные параметры"));
    setFixedSize(kClientWidth, kClientHeight);
    // With 4 fields the boxes sit at left 10, 117, 224 and 331, 107 apart. After the last one left
    // is 438, and 438 + 100 stays under 569, so all four stay on one row and MaxLeft is 438. A
    // negative count gives no boxes.
    const TFieldLayout layout = LayOutFields(std::max(0, fieldCount), kClientWidth, 10, 40, kEditWidth, kEditHeight,
                                             2 * kEditHeight + 4);
    MaxLeft = layout.MaxLeft;
    MakeFieldControls(this, layout, kEditWidth, kEditHeight, kCaptions, Edits, Labels);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // Cancel ends the dialog with Result left empty.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TfrmAddData::SetTexts(const std::vector<TString>* texts) {
    if (!texts) return;
    for (size_t i = 0; i < Edits.size() && i < texts->size(); ++i)
        Edits[i]->setText(TStringToUnicodeString((*texts)[i]));
}

void TfrmAddData::btnOkClick() {
    // One text per edit box, so Result holds as many texts as the dialog has boxes.
    for (QLineEdit* edit : Edits) Result.push_back(UnicodeStringToTString(edit->text()));
    done(mrOk);
}

void TfrmAddData::showEvent(QShowEvent* event) {
    const int width = MaxLeft + 20;
    // Four boxes give a width of 458, which puts Cancel at 373 and OK at 293, both 33 above the
    // bottom.
    setFixedSize(width, kClientHeight);
    // The buttons at the bottom right of the width the boxes gave.
    btnCancel->setGeometry(width - 85, kClientHeight - 33, 75, 25);
    btnOk->setGeometry(width - 165, kClientHeight - 33, 75, 25);
    if (!Edits.empty()) Edits.front()->setFocus();
    QDialog::showEvent(event);
}
