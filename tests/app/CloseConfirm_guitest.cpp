/*
 * Checks the close-confirmation dialog: the texts SetTexts puts into its widgets, the modal result
 * each way of answering gives, and that those texts come from the string table installed when they
 * are set. AnswerModal queues an action for the next modal TfrmCloseConfirm, so it must be armed
 * before each Execute, which blocks until that action closes the dialog.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/base/ModalResult.h"
#include "app/base/StringResource.h"
#include "app/dialogs/sd_ClsC.h"
#include "tests/app/ModalAnswer.h"

TEST(CloseConfirm, EachButtonGivesItsAnswer) {
    TfrmCloseConfirm form;
    // Only the first argument is checked here, as the window title; the label keeps its own text.
    form.SetTexts("trace.sor", "ignored");
    EXPECT_EQ(form.windowTitle(), "trace.sor");
    EXPECT_EQ(form.lblText->text(), "\nData not saved. Save?");
    EXPECT_EQ(form.btnYes->text(), "&Yes");
    EXPECT_EQ(form.btnNo->text(), "&No");
    EXPECT_EQ(form.btnNoToAll->text(), "No to &All");
    EXPECT_EQ(form.btnCancel->text(), "&Cancel");

    const struct {
        QPushButton* button;
        int result;
    } cases[] = {{form.btnYes, mrYes}, {form.btnNo, mrNo}, {form.btnNoToAll, mrNoToAll}, {form.btnCancel, mrCancel}};
    // The one dialog answers every question in turn.
    for (const auto& c : cases) {
        QPushButton* button = c.button;
        AnswerModal<TfrmCloseConfirm>([button](TfrmCloseConfirm*) { button->click(); });
        // The button's object name is streamed so that a failing case names its button.
        EXPECT_EQ(form.Execute(), c.result) << button->objectName().toStdString();
    }
    // Escape and closing the window mean Cancel.
    AnswerModal<TfrmCloseConfirm>([](TfrmCloseConfirm* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(form.Execute(), mrCancel);
    AnswerModal<TfrmCloseConfirm>([](TfrmCloseConfirm* d) { d->close(); });
    EXPECT_EQ(form.Execute(), mrCancel);
}

TEST(CloseConfirm, TextsOfTheLanguageInForce) {
    TStringResource table;
    // The empty names give the built-in texts, so only ids 1004 and 3502 differ from them.
    LoadLanguage(table, "", "", nullptr);
    table.Set(1004, "&Ja");
    // The doubled backslash stores a literal backslash-n, and the label shows a real line break
    // with a leading space that the built-in text lacks.
    table.Set(3502, "\\nNicht gespeichert. Speichern?");
    SetStringTable(&table);
    TfrmCloseConfirm form;
    form.SetTexts("w", "");
    // The checks pass after the table is removed, so the texts were copied into the widgets when
    // set, and no pointer to the local table is left behind.
    SetStringTable(nullptr);
    EXPECT_EQ(form.btnYes->text(), "&Ja");
    EXPECT_EQ(form.lblText->text(), " \nNicht gespeichert. Speichern?");
}
