#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/base/ModalResult.h"
#include "app/dialogs/sd_Save.h"
#include "support/TestData.h"
#include "tests/app/ModalAnswer.h"

namespace {

std::string WriteSetup(const std::string& name, const std::string& text) {
    std::string path = ScratchDir(name) + "/s._sa";
    EXPECT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
    return path;
}

// The form with a set-up loaded, names starting in "/data" and ending in ".sor".
void Load(TfrmSaveAsEx& form, const std::string& name, const std::string& text) {
    form.SetupFile = WriteSetup(name, text);
    form.Suffix = ".sor";
    form.BaseDir = "/data";
    form.LoadSetup();
}

const char kSetup[] = "[global]\nCount=3\nCaption=Structured save\nBFF_Title=Folder\n"
                      "[1]\nItems=2\nIsDirEnd=1\nDescription=Site\nItem01=Alpha|alpha\nItem02=Beta|beta\n"
                      "[2]\nVisible=0\n"
                      "[3]\nDescription=Fibre\n";

} // namespace

TEST(SaveAsExForm, RowsBecomeControlsAndComposeTheName) {
    TfrmSaveAsEx form;
    Load(form, "saveas-form", kSetup);
    EXPECT_EQ(form.windowTitle(), "Structured save");
    ASSERT_EQ(form.RowControls.size(), 3u);
    EXPECT_EQ(form.RowControls[1], nullptr); // the hidden row has no controls
    auto* list = dynamic_cast<QComboBox*>(form.RowControls[0]);
    auto* edit = dynamic_cast<QLineEdit*>(form.RowControls[2]);
    ASSERT_TRUE(list && edit);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(1), "Beta");
    EXPECT_EQ(form.RowLabels[2]->text(), "Fibre");
    EXPECT_EQ(edit->text(), "x");
    EXPECT_EQ(edit->geometry(), QRect(245, 29, 120, 22));
    EXPECT_EQ(form.EditFileName->text(), "/data/alpha/x.sor");
    // Two rows need less room than the scroll box has: the form shrinks, but not below 110.
    EXPECT_EQ(form.height(), 300 - (232 + 3 - 54));

    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(form.EditFileName->text(), "/data/beta/x.sor");
    edit->setText("F3");
    emit edit->editingFinished();
    EXPECT_EQ(form.ComposedName, "/data/beta/F3.sor");

    // The folder browser: a chosen folder becomes the start of the name, none changes nothing.
    QString title;
    form.ChooseFolder = [&title](QWidget*, const QString& t, QString& folder) {
        title = t;
        EXPECT_EQ(folder, "/data");
        folder = "/srv/out";
        return true;
    };
    form.btnBrowseForFolder->click();
    EXPECT_EQ(title, "Folder");
    EXPECT_EQ(form.EditFileName->text(), "/srv/out/beta/F3.sor");
    form.ChooseFolder = [](QWidget*, const QString&, QString& folder) {
        folder = "/elsewhere";
        return false;
    };
    form.BrowseForFolder();
    EXPECT_EQ(form.BaseDir, "/srv/out");

    // Loading a set-up without rows leaves none.
    form.SetupFile = WriteSetup("saveas-form-empty", "[global]\nCount=0\n");
    form.LoadSetup();
    EXPECT_TRUE(form.RowControls.empty());
    EXPECT_EQ(form.VisibleCount, 0);
    EXPECT_EQ(form.height(), 110);
}

TEST(SaveAsExForm, ValuesGoBackOnlyOnOk) {
    TfrmSaveAsEx form;
    Load(form, "saveas-exec", kSetup);
    form.ChooseFolder = [](QWidget*, const QString&, QString& folder) {
        folder = "/tmp/chosen";
        return true;
    };

    // Typed text counts even when the field was not left before OK.
    AnswerModal<TfrmSaveAsEx>([](TfrmSaveAsEx* d) {
        static_cast<QLineEdit*>(d->RowControls[2])->setText("typed");
        d->btnOk->click();
    });
    EXPECT_EQ(form.Execute(), mrOk);
    EXPECT_EQ(form.ComposedName, "/data/alpha/typed.sor");

    // Cancel: choices, folder and name as they were.
    AnswerModal<TfrmSaveAsEx>([](TfrmSaveAsEx* d) {
        auto* list = static_cast<QComboBox*>(d->RowControls[0]);
        list->setCurrentIndex(1);
        emit list->activated(1);
        static_cast<QLineEdit*>(d->RowControls[2])->setText("other");
        d->BrowseForFolder();
        d->reject();
    });
    EXPECT_EQ(form.Execute(), mrCancel);
    EXPECT_EQ(form.ComposedName, "/data/alpha/typed.sor");
    EXPECT_EQ(form.BaseDir, "/data");
    EXPECT_EQ(static_cast<QComboBox*>(form.RowControls[0])->currentIndex(), 0);
    EXPECT_EQ(static_cast<QLineEdit*>(form.RowControls[2])->text(), "typed");
    EXPECT_EQ(form.EditFileName->text(), "/data/alpha/typed.sor");
}
