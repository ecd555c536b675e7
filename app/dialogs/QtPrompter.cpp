/*
 * Shows the prompter's questions with QMessageBox and its colour choice with QColorDialog.
 * MessageBox turns the prompt icon into a Qt icon and adds the language's button texts in a fixed
 * order. It then maps the clicked button back to the prompter result code. The first button is the
 * default and the last is the escape button. Owner picks the parent each time a box opens, so the
 * box stands over whatever is topmost at that moment.
 */
#include "app/dialogs/QtPrompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/base/DialogTexts.h"
#include "view/ImageCanvas.h"

namespace {

QMessageBox::Icon IconOf(TPromptIcon icon) {
    switch (icon) {
    case piError: return QMessageBox::Critical;
    case piWarning: return QMessageBox::Warning;
    case piInformation: return QMessageBox::Information;
    case piQuestion: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

// The length is passed, so the text needs no terminating NUL and any NUL bytes inside it are kept.
QString Utf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

QWidget* TQtPrompter::Owner() const {
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    return owner ? owner : parent;
}

int TQtPrompter::MessageBox(const std::string& text, const std::string& caption, TPromptIcon icon,
                            TPromptButtons buttons) {
    QMessageBox box(IconOf(icon), Utf8(caption), Utf8(text), QMessageBox::NoButton, Owner());

    // The buttons with the language's texts, each answering with its result code.
    struct TButton {
        int id;
        QMessageBox::ButtonRole role;
        int result;
    };
    // Each entry pairs a dialog text id for the caption with the role Qt uses for layout and the
    // result code MessageBox returns.
    const TButton ok{1000, QMessageBox::AcceptRole, prOk}, cancel{1001, QMessageBox::RejectRole, prCancel},
        yes{1004, QMessageBox::YesRole, prYes}, no{1006, QMessageBox::NoRole, prNo};
    std::vector<TButton> set;
    switch (buttons) {
    case pbOkCancel: set = {ok, cancel}; break;
    case pbYesNo: set = {yes, no}; break;
    case pbYesNoCancel: set = {yes, no, cancel}; break;
    default: set = {ok}; break;
    }
    std::vector<std::pair<QAbstractButton*, int>> answers;
    for (const TButton& b : set) {
        QPushButton* button = box.addButton(Utf8(DialogTextUtf8(b.id)), b.role);
        answers.emplace_back(button, b.result);
    }
    // Each case of the switch puts at least one button into set, so answers is never empty and
    // front and back are valid.
    box.setDefaultButton(static_cast<QPushButton*>(answers.front().first));
    // Escape and closing the box answer with the last button: Cancel where there is one, No in
    // a Yes/No box, OK in an OK box.
    QAbstractButton* escape = answers.back().first;
    box.setEscapeButton(escape);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // If the clicked button matches none, for example after the box is closed another way, the
    // last button's result is returned, the same as for Escape.
    for (const auto& [button, result] : answers)
        if (button == clicked) return result;
    return answers.back().second;
}

bool TQtPrompter::ChooseColor(int32_t* color) {
    if (!color) return false;
    // The colour goes out and comes back through TImageCanvas's conversions. If the dialog is
    // cancelled, the result is invalid and *color stays unchanged.
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(TImageCanvas::ToQRgb(TColor(*color))), Owner());
    if (!chosen.isValid()) return false;
    *color = int32_t(TImageCanvas::FromQRgb(chosen.rgb()));
    return true;
}
