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
const char* const kCaptions[] = {"ОМ №", "Цвет ОM", "Тип ОВ", "Цвет ОВ"};

} // namespace

TfrmAddData::TfrmAddData(QWidget* owner, int fieldCount) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Дополнительные параметры"));
    setFixedSize(kClientWidth, kClientHeight);
    const TFieldLayout layout = LayOutFields(std::max(0, fieldCount), kClientWidth, 10, 40, kEditWidth,
                                             kEditHeight, 2 * kEditHeight + 4);
    MaxLeft = layout.MaxLeft;
    for (size_t i = 0; i < layout.Places.size(); ++i) {
        const TFieldPlace& p = layout.Places[i];
        auto* edit = new QLineEdit(this);
        edit->setGeometry(p.Left, p.Top, kEditWidth, kEditHeight);
        auto* label = new QLabel(this);
        label->setGeometry(p.Left, p.LabelTop, kEditWidth, 13);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        if (i < std::size(kCaptions)) label->setText(QString::fromUtf8(kCaptions[i]));
        Edits.push_back(edit);
        Labels.push_back(label);
    }
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TfrmAddData::SetTexts(const std::vector<TString>* texts) {
    if (!texts) return;
    for (size_t i = 0; i < Edits.size() && i < texts->size(); ++i)
        Edits[i]->setText(TStringToUnicodeString((*texts)[i]));
}

void TfrmAddData::btnOkClick() {
    for (QLineEdit* edit : Edits)
        Result.push_back(UnicodeStringToTString(edit->text()));
    done(mrOk);
}

void TfrmAddData::showEvent(QShowEvent* event) {
    const int width = MaxLeft + 20;
    setFixedSize(width, kClientHeight);
    // The buttons at the bottom right of the width the boxes gave.
    btnCancel->setGeometry(width - 85, kClientHeight - 33, 75, 25);
    btnOk->setGeometry(width - 165, kClientHeight - 33, 75, 25);
    if (!Edits.empty()) Edits.front()->setFocus();
    QDialog::showEvent(event);
}
