// The fibre data dialog: n edit boxes in a row for the descriptive texts of one batch entry
// (module number and colour, fibre type and colour), each under its label. OK fills the result
// with the n texts; nothing changes until the caller copies them (TBatchData::SetFields). Its
// texts are the form's own Russian literals.
#pragma once

#include <QDialog>
#include <vector>

#include "model/SorString.h"

class QLabel;
class QLineEdit;
class QPushButton;
struct TFieldLayout;

// The edit boxes of a field layout on parent, each boxWidth x boxHeight under its centred label
// with captions[i] (UTF-8; a box beyond the captions gets an empty label); appended in order.
void MakeFieldControls(QWidget* parent, const TFieldLayout& layout, int boxWidth, int boxHeight,
                       const std::vector<const char*>& captions, std::vector<QLineEdit*>& edits,
                       std::vector<QLabel*>& labels);

class TfrmAddData : public QDialog {
public:
    // Every caller asks for 4 fields.
    TfrmAddData(QWidget* owner, int fieldCount);

    // Shows texts 0 to n - 1 in the boxes; a box the list has no text for stays empty.
    void SetTexts(const std::vector<TString>* texts);

    // After exec() returned mrOk: the n texts in order (code page 1251, '?' for characters it
    // lacks).
    std::vector<TString> Result;

    std::vector<QLineEdit*> Edits;
    std::vector<QLabel*> Labels;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    // The width the boxes need (the largest right edge + 7).
    int MaxLeft = 0;

    // OK: the texts into the result, then the dialog ends with mrOk.
    void btnOkClick();

protected:
    // On activation: as wide as the boxes need + 20, the first box focused.
    void showEvent(QShowEvent* event) override;
};
