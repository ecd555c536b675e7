#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "support/TestData.h"
#include "view/OpenPreviewD.h"
#include "view/PaintBoxWidget.h"

namespace {

// The dialog with handlers that count what they are asked.
struct TPreviewFixture {
    TPreviewFixture() {
        dialog.OnPaintBoxPaint = [this](TOpenPreviewDialog*) { ++paints; };
        dialog.OnButtonClick = [this](TOpenPreviewDialog*) { ++clicks; };
        dialog.OnSelectionChange = [this](TOpenPreviewDialog* d) {
            ++changes;
            if (d->IsValidFile) d->SetFileDescription(TString("described"));
        };
        dialog.GetPaintBoxWidget()->resize(50, 40);
    }
    void Repaint() {
        dialog.GetPaintBox()->Invalidate();
        dialog.GetPaintBoxWidget()->PaintControlNow();
    }
    TOpenPreviewDialog dialog;
    int paints = 0, clicks = 0, changes = 0;
};

} // namespace

TEST(OpenPreviewDialog, OwnerIsAskedOnlyForRegularFiles) {
    const std::string dir = ScratchDir("preview-dialog");
    ASSERT_TRUE(WriteFileBytes(dir + "/a.sor", {1, 2, 3}));
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((dir + "/a.sor").c_str(), (dir + "/link.sor").c_str()), 0);
    TPreviewFixture f;
    EXPECT_EQ(f.dialog.FPanel->objectName(), "FPanel");
    EXPECT_EQ(f.dialog.FPanel->width(), 169);

    // A regular file (or a link to one): the owner describes it, paints it, and the button works.
    for (const char* file : {"/a.sor", "/link.sor"}) {
        f.paints = f.clicks = 0;
        f.dialog.DoSelectionChange(QString::fromStdString(dir + file));
        EXPECT_TRUE(f.dialog.IsValidFile) << file;
        EXPECT_EQ(f.dialog.FStaticText->text(), "described");
        EXPECT_TRUE(f.dialog.FButton->isEnabled());
        f.Repaint();
        EXPECT_EQ(f.paints, 1);
        f.dialog.FButton->click();
        EXPECT_EQ(f.clicks, 1);
    }

    // A folder, a pipe, a missing file: the description is cleared, nothing is painted and the
    // button is off.
    for (const char* other : {"", "/fifo", "/none.sor"}) {
        f.paints = f.clicks = 0;
        f.dialog.DoSelectionChange(QString::fromStdString(dir + other));
        EXPECT_FALSE(f.dialog.IsValidFile) << other;
        EXPECT_EQ(f.dialog.FStaticText->text(), "") << other;
        EXPECT_FALSE(f.dialog.FButton->isEnabled()) << other;
        f.Repaint();
        EXPECT_EQ(f.paints, 0) << other;
    }
    EXPECT_EQ(f.changes, 5);

    // The owner found the file unreadable: no painting, the button off.
    f.dialog.OnSelectionChange = [](TOpenPreviewDialog* d) { d->IsValidFile = false; };
    f.paints = 0;
    f.dialog.DoSelectionChange(QString::fromStdString(dir + "/a.sor"));
    EXPECT_FALSE(f.dialog.FButton->isEnabled());
    f.Repaint();
    EXPECT_EQ(f.paints, 0);
}

TEST(OpenPreviewDialog, EachShowingStartsEmptyAndOldStyleHasNoPreview) {
    const std::string dir = ScratchDir("preview-show");
    ASSERT_TRUE(WriteFileBytes(dir + "/a.sor", {1}));
    TPreviewFixture f;
    f.dialog.DoSelectionChange(QString::fromStdString(dir + "/a.sor"));
    ASSERT_TRUE(f.dialog.IsValidFile);

    bool panelShown = false, validAtShow = true;
    QTimer::singleShot(0, [&] {
        panelShown = f.dialog.FPanel->isVisible();
        validAtShow = f.dialog.IsValidFile;
        f.dialog.reject();
    });
    EXPECT_FALSE(f.dialog.Execute());
    EXPECT_TRUE(panelShown);
    EXPECT_FALSE(validAtShow);
    EXPECT_EQ(f.dialog.FStaticText->text(), "");

    f.dialog.OldStyleDialog = true;
    QTimer::singleShot(0, [&] {
        panelShown = f.dialog.FPanel->isVisible();
        f.dialog.DoSelectionChange(QString::fromStdString(dir + "/a.sor"));
        validAtShow = f.dialog.IsValidFile;
        f.dialog.reject();
    });
    f.dialog.Execute();
    EXPECT_FALSE(panelShown);
    EXPECT_FALSE(validAtShow);
}

TEST(OpenPreviewDialog, DescriptionAndButtonProperties) {
    TOpenPreviewDialog dialog;
    // "Длина" in code page 1251.
    dialog.SetFileDescription(TString("\xC4\xEB\xE8\xED\xE0\nline 2"));
    EXPECT_EQ(dialog.FStaticText->text(), QString::fromUtf8("Длина\nline 2"));
    EXPECT_STREQ(dialog.GetFileDescription().c_str(), "\xC4\xEB\xE8\xED\xE0\nline 2");
    EXPECT_TRUE(dialog.GetButtonVisible());
    dialog.SetButtonVisible(false);
    EXPECT_FALSE(dialog.GetButtonVisible());
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
}

// A name typed into the dialog opens the completer's list of matching files; choosing the file
// with Enter closes the dialog and the list with it, so that the next key reaches the program.
TEST(OpenPreviewDialog, TheCompleterListClosesWithTheDialog) {
    const std::string dir = ScratchDir("preview-completer");
    for (const char* name : {"/alpha 1.sor", "/alpha 2.sor", "/beta.sor"}) ASSERT_TRUE(WriteFileBytes(dir + name, {1}));
    TPreviewFixture f;
    f.dialog.setDirectory(QString::fromStdString(dir));
    auto* edit = f.dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    QWidget* popup = nullptr;
    QTimer::singleShot(0, [&] {
        QApplication::setActiveWindow(&f.dialog);
        edit->setFocus();
        QTest::keyClicks(edit, "alpha");
        // The file system model fills the list as it reads the folder.
        for (int i = 0; i < 100 && !(edit->completer() && edit->completer()->popup()->isVisible()); ++i)
            QTest::qWait(20);
        if (edit->completer()) popup = edit->completer()->popup();
        QTest::keyClicks(edit, " 1.sor");
        QTest::keyClick(edit, Qt::Key_Return);
        if (f.dialog.isVisible()) f.dialog.reject();
    });
    EXPECT_TRUE(f.dialog.Execute());
    // Whether the list was open already when Enter was pressed depends on how fast the folder
    // was read; either way it is closed once the folder's reading has ended.
    ASSERT_NE(popup, nullptr);
    QTest::qWait(300);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(f.dialog.selectedFiles().value(0).toStdString(), dir + "/alpha 1.sor");
}
