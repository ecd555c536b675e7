/*
 * Builds the close question with four buttons, each ending exec with its own result code, and a
 * question icon from the style. Localize puts the language texts on the label and the buttons, and
 * SetTexts sets the caption and text and then localizes. CloseConfirm keeps one instance in a
 * QPointer and creates it on demand. A post-routine deletes it when the application ends.
 */
#include "app/dialogs/sd_ClsC.h"

#include <QApplication>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"

TfrmCloseConfirm::TfrmCloseConfirm(QWidget* owner) : QDialog(owner) {
    setObjectName("frmCloseConfirm");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(390, 95);

    Icon = new QLabel(this);
    Icon->setGeometry(4, 8, 32, 32);
    Icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));

    lblText = new QLabel(this);
    lblText->setObjectName("lblText");
    lblText->setGeometry(44, 8, 335, 37);
    lblText->setAlignment(Qt::AlignCenter);
    lblText->setWordWrap(true);

    struct {
        QPushButton** button;
        const char* name;
        int x;
        int result;
    } buttons[] = {{&btnYes, "btnYes", 24, mrYes},
                   {&btnNo, "btnNo", 112, mrNo},
                   {&btnNoToAll, "btnNoToAll", 200, mrNoToAll},
                   {&btnCancel, "btnCancel", 288, mrCancel}};
    for (auto& b : buttons) {
        auto* button = new QPushButton(this);
        button->setObjectName(b.name);
        button->setGeometry(b.x, 55, 78, 25);
        const int result = b.result;
        // result is copied into the lambda because b is an element of a local array that no longer
        // exists when the button is clicked.
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        *b.button = button;
    }
    btnYes->setDefault(true);
    Localize();
}

void TfrmCloseConfirm::SetTexts(const QString& caption, const QString& text) {
    setWindowTitle(caption);
    lblText->setText(text);
    // Localize runs after the text is set, so LocalizeById for 3502 has the last word over
    // lblText.
    Localize();
}

void TfrmCloseConfirm::Localize() {
    LocalizeById(lblText, 3502);
    LocalizeById(btnYes, 1004);
    LocalizeById(btnCancel, 1001);
    LocalizeById(btnNo, 1006);
    LocalizeById(btnNoToAll, 1007);
}

// Escape and closing the window give mrCancel, so the trace window stays open.
void TfrmCloseConfirm::reject() { done(mrCancel); }

namespace {

// The QPointer turns null if the dialog is deleted elsewhere, and CloseConfirm then builds a new
// one.
QPointer<TfrmCloseConfirm> g_closeConfirm;

void DeleteCloseConfirm() { delete g_closeConfirm.data(); }

} // namespace

TfrmCloseConfirm* CloseConfirm() {
    // The post-routine is registered once, even if the dialog is rebuilt. DeleteCloseConfirm
    // deletes whichever instance is current, and deleting null does nothing.
    static bool deletedWithApplication = false;
    if (!g_closeConfirm) {
        g_closeConfirm = new TfrmCloseConfirm(nullptr);
        if (!deletedWithApplication) {
            deletedWithApplication = true;
            qAddPostRoutine(DeleteCloseConfirm);
        }
    }
    return g_closeConfirm.data();
}
