/*
 * Drives the prompter through real modal QMessageBox dialogs. Before each blocking MessageBox
 * call, Click or an inline AnswerModal queues a timer callback that waits for the box to become
 * the active modal widget, records its text and caption, then presses a button or sends a key. The
 * call returns the result for that button. Each answer must be queued before its call, because the
 * call does not return until the box is closed.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include "app/dialogs/QtPrompter.h"
#include "tests/app/ModalAnswer.h"

namespace {

// Clicks the button with this text in the next box; records the box's texts.
void Click(const QString& text, QString* shown = nullptr, QString* caption = nullptr) {
    // Button texts are compared with the ampersand mnemonic included, so callers pass "&OK" and
    // not "OK". If no button matches, the test fails and reject closes the box, so the blocked
    // MessageBox call still returns.
    AnswerModal<QMessageBox>([text, shown, caption](QMessageBox* box) {
        if (shown) *shown = box->text();
        if (caption) *caption = box->windowTitle();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
        box->reject();
    });
}

} // namespace

TEST(QtPrompter, BoxesAnswerWithTheButtonChosen) {
    TQtPrompter prompter;
    QString text, caption;
    Click("&OK", &text, &caption);
    EXPECT_EQ(prompter.MessageBox("Error reading file.", "/t/a.sor", piError, pbOk), prOk);
    EXPECT_EQ(text, "Error reading file.");
    EXPECT_EQ(caption, "/t/a.sor");

    Click("&Yes");
    EXPECT_EQ(prompter.MessageBox("Update?", "w", piQuestion, pbYesNoCancel), prYes);
    Click("&No");
    EXPECT_EQ(prompter.MessageBox("Update?", "w", piQuestion, pbYesNoCancel), prNo);
    Click("&Cancel");
    EXPECT_EQ(prompter.MessageBox("Update?", "w", piQuestion, pbYesNoCancel), prCancel);
    Click("&Cancel");
    EXPECT_EQ(prompter.MessageBox("Go?", "w", piWarning, pbOkCancel), prCancel);

    // Escape gives the last button: Cancel, or No in a Yes/No box.
    AnswerModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(prompter.MessageBox("Sure?", "w", piQuestion, pbYesNo), prNo);
    AnswerModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(prompter.MessageBox("Sure?", "w", piQuestion, pbYesNoCancel), prCancel);

    // UTF-8 texts.
    Click("&OK", &text);
    // The caption is empty here, and only the body text is recorded. It is compared with the same
    // literal decoded as UTF-8.
    prompter.MessageBox("Ошибка", "", piInformation, pbOk);
    EXPECT_EQ(text, QString::fromUtf8("Ошибка"));
}
