// The preferences, colours and about dialogs on their own (offscreen), and the main window's
// utilities menu and set-up commands that open them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QStyle>

#include <QStyleOptionComboBox>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cerrno>
#include <dirent.h>
#include <deque>
#include <sys/stat.h>

#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/dialogs/sd_About.h"
#include "app/dialogs/sd_Color.h"
#include "app/dialogs/sd_Prefs.h"
#include "app/MainActionList.h"
#include "app/sd_Main.h"
#include "host/modules/Modules.h"
#include "model/Ini.h"
#include "platform/ExeDir.h"
#include "support/TestData.h"
#include "tests/app/ModalAnswer.h"
#include "tests/host/SaveFault.h"

namespace {

// Keeps every box ("caption|text") and answers the colour dialog from a queue (an empty queue
// cancels it).
class TDialogAnswers : public TPrompter {
public:
    // Registers itself as the prompter so every box and colour request made while the object lives
    // lands here; the destructor unregisters it so no later test reaches a destroyed answerer.
    TDialogAnswers() { SetPrompter(this); }
    ~TDialogAnswers() override { SetPrompter(nullptr); }
    // Every box is answered with prOk and kept as "caption|text", so a test can compare the whole
    // list, usually expecting it empty when nothing should have been reported.
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon, TPromptButtons) override {
        Boxes.push_back(caption + "|" + text);
        return prOk;
    }
    // The starting colour is recorded in Offered before the queue is checked, so even a cancelled
    // dialog shows what it opened with; on an empty queue *color is left as it was.
    bool ChooseColor(int32_t* color) override {
        Offered.push_back(*color);
        if (Colors.empty()) return false;
        *color = Colors.front();
        Colors.pop_front();
        return true;
    }
    std::vector<std::string> Boxes;
    std::deque<int32_t> Colors;
    std::vector<int32_t> Offered; // the colour each dialog opened with
};

// The box of a settings file without write permission, which names the file.
std::string DeniedBox(const std::string& path) {
    // Compared character for character against the boxes a failed save produces, so the wording
    // has to match the dialog's message exactly.
    return "Error!|" + path + " - Error writing file: no write permissions.";
}

// Gives each test its own scratch folder, so files left by one test never show up in another.
std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// The preferences of a settings file, as the main window hands them to the dialog.
TRefPreferences PreferencesOf(const std::string& path) {
    TRefPreferences p;
    p.Load(path.c_str());
    return p;
}

// The names of a folder in the order it lists them.
std::vector<std::string> FolderOrder(const std::string& folder) {
    // Returns an empty list if the folder cannot be opened; otherwise it keeps whatever readdir
    // yields, "." and ".." included, in its order, which need not be sorted.
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* e = dir ? readdir(dir) : nullptr) names.push_back(e->d_name);
    if (dir) closedir(dir);
    return names;
}

struct TPrefsFixture {
    // An empty userIni writes nothing, so the settings file may not exist; dir ends in "/" because
    // file names are appended to it directly.
    explicit TPrefsFixture(const std::string& userIni) : dir(ScratchDir(TestName()) + "/"), ini(dir + "ref_user.ini") {
        if (!userIni.empty()) {
            EXPECT_TRUE(WriteFileText(ini, userIni));
        }
    }
    std::unique_ptr<TfrmPreferences> Open() {
        // The preferences are loaded from the file and assigned before show(), as the main window
        // does, because the controls are filled from Preferences when the dialog is shown.
        auto d = std::make_unique<TfrmPreferences>(nullptr, dir, ini, nullptr);
        d->Preferences.Assign(PreferencesOf(ini));
        d->show();
        return d;
    }
    std::string dir, ini;
    // Member, so the prompter stays installed for as long as any dialog that a test opens from
    // this fixture.
    TDialogAnswers answers;
};

} // namespace

// The stored 150 is above the low-speed slider's range and comes back as 100, and 0 comes back as
// 1, while 55 is in range and kept; saving must still leave the unrelated [other] section intact.
TEST(PreferencesDialog, SlidersAreClampedAndSavedWithTheOtherSections) {
    TPrefsFixture f("[other]\nkey=kept\n[preferences]\nMarkerSpeedLo=150\nMarkerSpeedHi=55\nAccelDelay=0\n");
    auto d = f.Open();
    EXPECT_EQ(d->trbMarkerSpeedLo->value(), 100);
    EXPECT_EQ(d->trbMarkerSpeedHi->value(), 55);
    EXPECT_EQ(d->trbAccelDelay->value(), 1);
    EXPECT_TRUE(d->tbsGeneral->isVisible());
    EXPECT_FALSE(d->cbxMoveOnClick->isVisible());
    EXPECT_FALSE(d->LabelOf(d->cbxMoveOnClick)->isVisible());
    EXPECT_EQ(d->LabelOf(d->cbxShowGrid)->text().toStdString(), "Show grid");
    EXPECT_EQ(d->findChild<QLabel*>("lblHiSlow")->text().toStdString(), "Slower");
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    EXPECT_EQ(d->result(), mrOk);

    // Read back from disk rather than from the dialog, to prove that OK actually wrote the clamped
    // values.
    TIni ini(f.ini.c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_EQ(ini.ReadInteger("preferences", "MarkerSpeedLo", -1), 100);
    EXPECT_EQ(ini.ReadInteger("preferences", "AccelDelay", -1), 1);
    EXPECT_STREQ(ini.ReadString("other", "key", ""), "kept");
    EXPECT_TRUE(f.answers.Boxes.empty());
}

// Only regular *.lng files whose names hold no line break are offered: the folder named
// folder.lng, notes.txt and "bad\nname.lng" are all left out.
TEST(PreferencesDialog, LanguagesOfTheProgramsFolder) {
    TPrefsFixture f("[preferences]\nLanguageFile=german\n");
    for (const char* name : {"russian.lng", "german.lng", "bad\nname.lng", "notes.txt"})
        ASSERT_TRUE(WriteFileText(f.dir + name, "[]\n"));
    ASSERT_EQ(mkdir((f.dir + "folder.lng").c_str(), 0755), 0);
    // "english" always comes first, and the others follow in the folder's listing order, so the
    // expectation is built from FolderOrder and not from a sorted list.
    std::vector<std::string> expected{"english"};
    for (const std::string& n : FolderOrder(f.dir))
        if (n == "russian.lng" || n == "german.lng") expected.push_back(n.substr(0, n.size() - 4));

    auto d = f.Open();
    std::vector<std::string> shown;
    for (int i = 0; i < d->cbxLanguageFile->count(); ++i)
        shown.push_back(d->cbxLanguageFile->itemText(i).toStdString());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(d->cbxLanguageFile->currentText().toStdString(), "german");

    struct Case {
        const char* choice;
        const char* stored;
    };
    // Choosing "english" stores an empty name, both in the dialog's Preferences and in the file.
    for (const Case& c : {Case{"russian", "russian"}, Case{"english", ""}}) {
        d->cbxLanguageFile->setCurrentIndex(d->cbxLanguageFile->findText(c.choice));
        d->Ok();
        EXPECT_STREQ(d->Preferences.LanguageFile.c_str(), c.stored);
        EXPECT_STREQ(PreferencesOf(f.ini).LanguageFile.c_str(), c.stored);
    }
    // A stored language that is not offered shows "english".
    d->Preferences.LanguageFile = "klingon";
    d->FormShow();
    // Index 0 is the "english" entry that is always listed first.
    EXPECT_EQ(d->cbxLanguageFile->currentIndex(), 0);
}

TEST(PreferencesDialog, OptionFilesAndEnablingRules) {
    TPrefsFixture f("[preferences]\nSaveAsEx=1\nSaveAsExNewOnly=1\nPrintEx=1\nFileAutonumbering=0\n");
    {
        // No "._sa" or "._pe" file: the controls that need one are off, and OK switches the
        // extended Save As off.
        auto d = f.Open();
        // With no matching option file in the folder, every control that depends on one is
        // disabled even though the settings file turns them on.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 d->cbxSaveAsEx, d->cbxSaveAsExNewOnly, d->cbxSaveAsExSetupFile, d->cbxPrintEx, d->cbxPrintExSetupFile})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        // Disabled here because the file sets FileAutonumbering=0.
        EXPECT_FALSE(d->cbxSaveAfter1st->isEnabled());
        d->Ok();
        EXPECT_EQ(d->Preferences.SaveAsEx, 0);
        EXPECT_EQ(d->Preferences.PrintEx, 1); // stays as checked
        EXPECT_EQ(PreferencesOf(f.ini).SaveAsEx, 0);
    }
    // Now a "._sa" file exists and autonumbering is on, so the same controls must become enabled.
    ASSERT_TRUE(WriteFileText(f.dir + "traces._sa", "[]\n"));
    ASSERT_TRUE(WriteFileText(f.ini, "[preferences]\nSaveAsEx=1\nSaveAsExSetupFile=traces._sa\nFileAutonumbering=1\n"));
    auto d = f.Open();
    EXPECT_TRUE(d->cbxSaveAsEx->isEnabled());
    EXPECT_EQ(d->cbxSaveAsExSetupFile->currentText().toStdString(), "traces._sa");
    EXPECT_TRUE(d->cbxSaveAsExNewOnly->isEnabled());
    EXPECT_TRUE(d->cbxSaveAfter1st->isEnabled());
    // The enabling rules follow the check boxes live: NewOnly follows SaveAsEx, and SaveAfter1st
    // follows FileAutonumbering.
    d->cbxSaveAsEx->setChecked(false);
    EXPECT_FALSE(d->cbxSaveAsExNewOnly->isEnabled());
    d->cbxFileAutonumbering->setChecked(false);
    EXPECT_FALSE(d->cbxSaveAfter1st->isEnabled());
    d->cbxSaveAsEx->setChecked(true);
    d->Ok();
    EXPECT_EQ(d->Preferences.SaveAsEx, 1);
    EXPECT_STREQ(d->Preferences.SaveAsExSetupFile.c_str(), "traces._sa");
}

// The option files' lists, filled as the dialog shows, are as wide as their names.
TEST(PreferencesDialog, OptionFileNamesAreShownWhole) {
    // The long option file name checks that the combo boxes widen to their contents instead of
    // cutting the name off.
    TPrefsFixture f("[preferences]\nPrintEx=1\nPrintExSetupFile=PortraitReport._pe\nSaveAsEx=1\n"
                    "SaveAsExSetupFile=structured-names-by-route._sa\n");
    ASSERT_TRUE(WriteFileText(f.dir + "PortraitReport._pe", "[report]\n"));
    ASSERT_TRUE(WriteFileText(f.dir + "structured-names-by-route._sa", "[]\n"));
    auto d = f.Open();
    // Lets the layout and resize events queued by show() run before any widths are measured.
    QCoreApplication::processEvents();
    for (QComboBox* list : {d->cbxPrintExSetupFile, d->cbxSaveAsExSetupFile}) {
        SCOPED_TRACE(list->currentText().toStdString());
        ASSERT_FALSE(list->currentText().isEmpty());
        QStyleOptionComboBox option;
        option.initFrom(list);
        // The edit field of the combo box must be at least as wide as the current name's advance
        // width in the box's own font.
        const QRect text = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                         list);
        EXPECT_GE(text.width(), list->fontMetrics().horizontalAdvance(list->currentText()));
    }
}

// The ini starts with ShowGrid=1, so the first click on the label must clear the box and the
// second must set it again.
TEST(PreferencesDialog, LabelsToggleTheirCheckBoxes) {
    TPrefsFixture f("[preferences]\nShowGrid=1\n");
    auto d = f.Open();
    QLabel* label = d->LabelOf(d->cbxShowGrid);
    ASSERT_NE(label, nullptr);
    // Switches to the page that holds the check box, so its label is shown and can receive the
    // click.
    d->pgcRefInfo->setCurrentWidget(d->tbsRef);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(d->cbxShowGrid->isChecked());
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(d->cbxShowGrid->isChecked());
    // A disabled check box stays as it is.
    d->pgcRefInfo->setCurrentWidget(d->tbsGeneral);
    // Guards the precondition: the case below only means something if the box really is disabled.
    ASSERT_FALSE(d->cbxSaveAfter1st->isEnabled());
    const bool before = d->cbxSaveAfter1st->isChecked();
    QTest::mouseClick(d->LabelOf(d->cbxSaveAfter1st), Qt::LeftButton);
    EXPECT_EQ(d->cbxSaveAfter1st->isChecked(), before);
}

// Reset changes only the controls (to the defaults: grid shown, low speed 100); after Cancel the
// file must be byte-for-byte what it was before.
TEST(PreferencesDialog, ResetThenCancelWritesNothing) {
    TPrefsFixture f("[preferences]\nShowGrid=0\nMarkerSpeedLo=40\nLanguageFile=russian\n[x]\ny=1\n");
    const std::string before = ReadFileText(f.ini);
    auto d = f.Open();
    QTest::mouseClick(d->btnReset, Qt::LeftButton);
    EXPECT_TRUE(d->cbxShowGrid->isChecked()); // the default
    EXPECT_EQ(d->trbMarkerSpeedLo->value(), 100);
    QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    EXPECT_EQ(d->result(), mrCancel);
    EXPECT_EQ(ReadFileText(f.ini), before);
}

// TSaveFault is scoped around Ok() alone, so only that save fails with EACCES; exactly one box
// naming the file is expected, and the file stays unchanged.
TEST(PreferencesDialog, AFailedWriteIsReported) {
    TPrefsFixture f("[preferences]\nShowGrid=0\n");
    const std::string before = ReadFileText(f.ini);
    auto d = f.Open();
    d->cbxShowGrid->setChecked(true);
    {
        TSaveFault denied(EACCES);
        d->Ok();
    }
    EXPECT_EQ(f.answers.Boxes, std::vector<std::string>{DeniedBox(f.ini)});
    EXPECT_EQ(ReadFileText(f.ini), before);
}

TEST(ColoursDialog, ChangeStoresTheChosenColourAndDrawsIt) {
    const std::string dir = ScratchDir(TestName()) + "/";
    const std::string ini = dir + "ref_user.ini";
    ASSERT_TRUE(WriteFileText(ini, "[preferences]\nShowGrid=0\n[colors]\ncolor_03=1, 2, 3\n"));
    TDialogAnswers answers;
    TfrmSetupColors d(nullptr, ini);
    // The colour is read from the file when the dialog is constructed, before it is shown.
    EXPECT_EQ(d.Colors.Get(3), RefRGB(1, 2, 3)); // read at construction
    // The list has 11 colour entries, and the last of them is the trace background.
    EXPECT_EQ(d.lbxColors->count(), 11);
    EXPECT_EQ(d.lbxColors->item(10)->text().toStdString(), "Trace background");
    d.show();
    // Row 3 is the entry stored as color_03; the list needs focus so that the Space key reaches it
    // and opens the colour dialog.
    d.lbxColors->setCurrentRow(3);
    d.lbxColors->setFocus();

    // Cancel in the colour dialog changes nothing.
    QTest::keyClick(d.lbxColors, Qt::Key_Space);
    // The colour dialog opens with the stored colour (1, 2, 3); the queue is still empty, so it is
    // cancelled.
    ASSERT_EQ(answers.Offered, std::vector<int32_t>{RefRGB(1, 2, 3)});
    EXPECT_FALSE(d.Modified);
    EXPECT_EQ(d.Colors.Get(3), RefRGB(1, 2, 3));

    const int32_t chosen = RefRGB(10, 200, 30);
    answers.Colors.push_back(chosen);
    QTest::keyClick(d.lbxColors, Qt::Key_Space);
    EXPECT_TRUE(d.Modified);
    EXPECT_EQ(d.Colors.Get(3), chosen);
    // The row draws a swatch of its colour at the left: a point 8 px in must have the chosen
    // colour and a point 15 px in must not, which bounds the swatch's width.
    const QRect r = d.lbxColors->visualItemRect(d.lbxColors->item(3));
    const QImage image = d.lbxColors->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(r.left() + 8, r.center().y()), QColor(10, 200, 30));
    EXPECT_NE(image.pixelColor(r.left() + 15, r.center().y()), QColor(10, 200, 30));

    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), mrOk);
    // Colours are saved as "r, g, b" text, and the [preferences] section, which this dialog does
    // not edit, must survive the save.
    TIni saved(ini.c_str());
    ASSERT_EQ(saved.Load(), 0);
    EXPECT_STREQ(saved.ReadString("colors", "color_03", ""), "10, 200, 30");
    EXPECT_EQ(saved.ReadInteger("preferences", "ShowGrid", -1), 0);
    EXPECT_TRUE(answers.Boxes.empty());
}

TEST(ColoursDialog, ResetAndAFailedWrite) {
    const std::string dir = ScratchDir(TestName()) + "/";
    const std::string ini = dir + "ref_user.ini";
    ASSERT_TRUE(WriteFileText(ini, "[colors]\ncolor_00=1, 2, 3\n"));
    const std::string before = ReadFileText(ini);
    TDialogAnswers answers;
    TfrmSetupColors d(nullptr, ini);
    d.show();
    QTest::mouseClick(d.btnReset, Qt::LeftButton);
    EXPECT_EQ(d.Colors.Get(0), TRefColors().Get(0));
    // Each list item carries its colour in Qt::UserRole, so Reset has to update the items as well
    // as Colors.
    EXPECT_EQ(d.lbxColors->item(0)->data(Qt::UserRole).toInt(), TRefColors().Get(0));
    EXPECT_EQ(ReadFileText(ini), before); // nothing written until OK
    {
        TSaveFault denied(EACCES);
        d.Ok();
    }
    EXPECT_EQ(answers.Boxes, std::vector<std::string>{DeniedBox(ini)});
    EXPECT_EQ(ReadFileText(ini), before);
}

TEST(AboutBox, ShowsTheVersionRecord) {
    // This test program's record carries a web link and a mail address.
    TfrmAbout about(nullptr);
    std::vector<std::string> opened;
    // Replacing OpenUrl makes the link clicks record their targets instead of opening anything.
    about.OpenUrl = [&opened](const QString& url) { opened.push_back(url.toStdString()); };
    EXPECT_EQ(about.windowTitle().toStdString(), "About");
    EXPECT_EQ(about.Version->text().toStdString(), "Version " VANTREL_TEST_VERSION_MAJOR_MINOR);
    EXPECT_EQ(about.ProductName->text().toStdString(), "Qirel");
    EXPECT_FALSE(about.Copyright->text().isEmpty());
    // The size and the OK button position are fixed values and are checked exactly.
    EXPECT_EQ(about.size(), QSize(307, 315));
    EXPECT_EQ(about.btnOk->x(), 112);
    about.show();
    ASSERT_TRUE(about.WebSite->isVisible());
    ASSERT_TRUE(about.Email->isVisible());
    QTest::mouseClick(about.WebSite, Qt::LeftButton);
    QTest::mouseClick(about.Email, Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/qirel?a=1&b=2", "mailto:support@example.org"}));
}

TEST(AboutBox, WithoutLinksOrRecord) {
    struct Case {
        const char* what;
        std::string file;
        bool versioned;
    };
    const std::string plain = ScratchDir(TestName()) + "/plain";
    ASSERT_TRUE(WriteFileText(plain, "no record\n"));
    // The link test program's record leaves the web link and the mail address empty.
    const Case cases[] = {{"record without links", ExecutableDir() + "platform_tests", true},
                          {"no record", plain, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument names the file whose version record is read; the plain text file has
        // none, so Version shows "Version" alone.
        TfrmAbout about(nullptr, c.file);
        about.show();
        EXPECT_FALSE(about.WebSite->isVisible());
        EXPECT_FALSE(about.Email->isVisible());
        EXPECT_EQ(about.Version->text().startsWith("Version "), c.versioned);
        if (!c.versioned) {
            EXPECT_EQ(about.Version->text().toStdString(), "Version");
        }
        EXPECT_EQ(about.ProductName->text().toStdString(), "Qirel");
    }
}

namespace {

using TFakeUtilLastCall = int (*)(int* command, int* value, TModuleUtilContext* context);

// The main window in a folder of its own with the given section util in Vantrel.ini.
class MainUtilTest : public ::testing::Test {
protected:
    // Writes the program's ini with the automat module and the given util text, and a user
    // settings file that turns off position restore and the device check.
    void Make(const std::string& util) {
        dir = ScratchDir(TestName()) + "/";
        ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[modules]\nauto=" + TestBinDir() + "/automat.so\n" + util));
        ASSERT_TRUE(WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=0\nCheckDevice=0\n"
                                                        "EnableFilesDrop=1\n"));
        main = std::make_unique<TfrmMain>(nullptr, dir);
    }
    // The window is destroyed in TearDown, while the answers prompter is still installed.
    void TearDown() override { main.reset(); }
    // at() throws if there is no "mnUtil" menu, so a missing menu fails the test instead of
    // crashing it.
    QMenu* UtilMenu() const { return main->ActionTable().Menus.at("mnUtil"); }
    // Runs the action through the main window's own execute path, the same way a menu or toolbar
    // command would.
    void Run(const char* action) { main->ActionExecute(main->ActionTable().Find(action)); }

    TDialogAnswers answers;
    std::string dir;
    std::unique_ptr<TfrmMain> main;
};

} // namespace

TEST_F(MainUtilTest, UtilitiesMenuRunsListedLibraries) {
    // count=2 but only util_02 is given, so exactly one item appears; its data is 1, the index of
    // util_02 among the entries.
    Make("[util]\ncount=2\nutil_02=" + ExecutableDir() + "fake_util.so|Fake tool\n");
    ASSERT_TRUE(UtilMenu()->menuAction()->isVisible());
    const QList<QAction*> items = UtilMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text().toStdString(), "Fake tool");
    EXPECT_EQ(items[0]->data().toInt(), 1);

    items[0]->trigger();
    const TModuleUtilInfo& entry = main->Modules->Util->Entries[1];
    // The fake library exports a function that returns how many times it has been called and fills
    // in the last command, value and context it received.
    auto lastCall = BindExport<TFakeUtilLastCall>(entry.Module, "FakeUtilLastCall");
    ASSERT_NE(lastCall, nullptr);
    int command = 0, value = 0;
    TModuleUtilContext context{};
    const int calls = lastCall(&command, &value, &context);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(command, 1);
    EXPECT_EQ(context.Device, nullptr); // no instrument connected

    // Off while a measurement runs.
    main->Measuring = 1;
    main->UpdateActions();
    EXPECT_FALSE(items[0]->isEnabled());
    items[0]->trigger();
    EXPECT_EQ(lastCall(&command, &value, &context), calls);
    main->Measuring = 0;
    main->UpdateActions();
    EXPECT_TRUE(items[0]->isEnabled());
}

TEST_F(MainUtilTest, NoUtilitiesNoMenu) {
    Make("");
    EXPECT_FALSE(UtilMenu()->menuAction()->isVisible());
}

TEST_F(MainUtilTest, SetUpCommandsOpenTheDialogsAndTakeTheirResults) {
    Make("");
    // Drops are switched on first so that turning the preference off is seen to switch them off.
    main->setAcceptDrops(true);
    // AnswerModal supplies the steps taken inside the preferences dialog that the next command
    // opens.
    AnswerModal<TfrmPreferences>([](TfrmPreferences* d) {
        d->cbxEnableFilesDrop->setChecked(false);
        d->cbxShowGrid->setChecked(false);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    Run("actSetupPreferences");
    EXPECT_EQ(main->Preferences.EnableFilesDrop, 0);
    EXPECT_EQ(main->Preferences.ShowGrid, 0);
    EXPECT_FALSE(main->acceptDrops()); // dropping switched off as well as on
    EXPECT_EQ(PreferencesOf(dir + "ref_user.ini").EnableFilesDrop, 0);

    // Cancel leaves the program's preferences.
    AnswerModal<TfrmPreferences>([](TfrmPreferences* d) {
        d->cbxShowGrid->setChecked(true);
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    Run("actSetupPreferences");
    EXPECT_EQ(main->Preferences.ShowGrid, 0);

    // The queued colour answers the colour dialog that Change opens for row 4, and after OK the
    // main window must hold it.
    const int32_t chosen = RefRGB(1, 99, 7);
    answers.Colors.push_back(chosen);
    AnswerModal<TfrmSetupColors>([](TfrmSetupColors* d) {
        d->lbxColors->setCurrentRow(4);
        d->Change();
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    Run("actSetupColors");
    EXPECT_EQ(main->Colors.Get(4), chosen);

    // Proves that the About command really opened a TfrmAbout.
    bool shown = false;
    AnswerModal<TfrmAbout>([&shown](TfrmAbout* d) {
        shown = true;
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    Run("actHelpAbout");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(answers.Boxes.empty());
}
