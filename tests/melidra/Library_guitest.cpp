// The trace information library as a caller sees it: MelidraD.so loaded by name, its dialog
// answered by the test. The program's calls (a trace held in memory, editable or read-only), the
// viewer's calls (a file), the clipboard kept in "Vantrel._sv", the library's log, and its form
// made on first use and let go when the library is freed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>

#include "app/base/Ref.h"
#include "model/LogFile.h"
#include "model/SorSave.h"
#include "support/SorFixtures.h"
#include "tests/app/ModalAnswer.h"
#include "tests/melidra/MelidraSupport.h"

using namespace melidratest;

namespace {

// Each test starts with no library files beside the executable, an empty scratch folder and a
// freshly loaded library whose four exports are all bound; every test's dialog is answered from a
// timer, because each call into the library blocks in the modal dialog.
class MelidraLibraryTest : public ::testing::Test {
protected:
    // The leftover files are removed before loading, so an earlier test's clipboard, preferences,
    // log or language file cannot feed into this test's dialog.
    void SetUp() override {
        RemoveFilesNextToExecutable();
        // The trailing slash lets Trace and the tests append a bare file name.
        dir = ScratchDir("melidra-library") + "/";
        // An assertion in SetUp ends the test at once when the library or any of its exports is
        // missing, and LastError tells why.
        ASSERT_TRUE(lib.Load()) << lib.Library.LastError();
    }
    void TearDown() override {
        lib.Library.Free(); // the form goes and writes the clipboard file
        // Deletions queued with deleteLater are run now, since no event loop turns between the end
        // of one test and the start of the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Removed again after Free, so the clipboard file that Free writes does not reach the next
        // test.
        RemoveFilesNextToExecutable();
    }

    // A holder of the fixture trace named dir/name, changed as the test asks.
    std::unique_ptr<TRef> Trace(const char* name, const std::function<void(TSorData&)>& change = {}) {
        // The holder is named by the full path, but the trace is built in memory through its
        // SorData.
        auto ref = std::make_unique<TRef>((dir + name).c_str());
        sorfix::MakeTrace(*ref->SorData, 300, false);
        // The change runs after the fixture values are set, so it overrides them; an empty
        // function leaves the fixture as it was built.
        if (change) change(*ref->SorData);
        return ref;
    }
    // One show of the dialog for the holder, answered by answer.
    int ShowTrace(TRef* ref, int command, std::function<void(QDialog*)> answer) {
        // The answer is queued before the call, because Service does not return until the dialog
        // closes; the queued timer fires inside the dialog's own event loop. The tests expect 1
        // after OK and 0 after Cancel.
        AnswerForm(std::move(answer));
        return lib.Service(command, nullptr, ref);
    }
    int ShowFile(const std::string& path, const char* name, int toolWindow, std::function<void(QDialog*)> answer) {
        // The path is passed unchanged, with any blanks around it.
        AnswerForm(std::move(answer));
        return lib.Show(path.c_str(), name, 0, toolWindow);
    }
    static void Click(QDialog* d, const char* button) { Child<QPushButton>(d, button)->click(); }
    static void Type(QDialog* d, const char* edit, const char* text) {
        // setText does not emit editingFinished, so any check tied to that signal does not run;
        // NumberBoxesKeepTheIntegerTheyBeginWith emits the signal by hand when it needs one.
        Child<QLineEdit>(d, edit)->setText(QString::fromUtf8(text));
    }
    static std::string Text(QDialog* d, const char* name) {
        // The line edit is looked up without Child, so a name that belongs to a label records no
        // failure; Child records one only when neither kind of control exists.
        if (auto* e = d->findChild<QLineEdit*>(QString::fromLatin1(name))) return e->text().toStdString();
        return Child<QLabel>(d, name)->text().toStdString();
    }

    // Ends in a slash; set by SetUp.
    std::string dir;
    TMelidraLibrary lib;
};

// Answers the next message box with OK and keeps its caption and text.
struct TBoxSeen {
    // Holds the last box's caption and text; count tells "shown once" apart from "never shown" or
    // "shown twice".
    std::string caption, text;
    int count = 0;
};
void AnswerBox(TBoxSeen* seen) {
    // One answer is arranged per call, so the loops below call AnswerBox before each call that
    // should show a box.
    AnswerModal<QMessageBox>([seen](QMessageBox* box) {
        seen->caption = box->windowTitle().toStdString();
        seen->text = box->text().toStdString();
        ++seen->count;
        // accept closes the box as if OK were pressed.
        box->accept();
    });
}

// The lines of a text that are exactly line.
int CountLines(const std::string& text, const std::string& line) {
    // Only whole lines count. For "a\nb\na" and "a" the loop compares "a", "b" and "a" and returns
    // 2. A final newline adds no empty line, because the loop stops once start reaches the size.
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // The compare succeeds only when the lengths match too, so "ab" does not count as the line
        // "a".
        if (text.compare(start, end - start, line) == 0) ++n;
        start = end + 1;
    }
    return n;
}

} // namespace

TEST_F(MelidraLibraryTest, CommandsOtherThanEditAndViewShowNothing) {
    auto ref = Trace("a.sor");
    TFormWatch watch;
    // None of these command numbers opens the dialog, and each returns 0.
    for (int command : {0, 3, -1, 100}) EXPECT_EQ(lib.Service(command, nullptr, ref.get()), 0) << command;
    // With a null holder, even the edit command returns 0 and shows nothing.
    EXPECT_EQ(lib.Service(icEdit, nullptr, nullptr), 0);
    EXPECT_EQ(lib.Show(nullptr, "x", 0, 0), 0);
    // Gives the watch's pending timer a turn before its count is read.
    QApplication::processEvents();
    EXPECT_EQ(watch.Shown(), 0);
    // Form reads the library's exported pointer, which stays null until something needs the
    // dialog.
    EXPECT_EQ(lib.Form(), nullptr) << "nothing has needed the form yet";
}

TEST_F(MelidraLibraryTest, ViewIsReadOnlyAndEndsWithoutOk) {
    auto ref = Trace("a.sor");
    // A dump is taken first, so any change made while the dialog is open shows up as a difference.
    const std::string before = TraceDump(*ref->SorData);
    bool checked = false;
    const int result = ShowTrace(ref.get(), icView, [&](QDialog* d) {
        // The dialog shown is the same object the library exports.
        EXPECT_EQ(d, lib.Form());
        // 480 x 331, wider only where the tabs' texts need it (see TabsShowTheirWholeTexts).
        EXPECT_EQ(d->height(), 331);
        EXPECT_GE(d->width(), 480);
        // The dialog opens on the general parameters tab.
        EXPECT_EQ(Child<QTabWidget>(d, "pgcRefInfo")->currentWidget()->objectName(), "tbsGenParams");
        EXPECT_FALSE(Child<QPushButton>(d, "btnOk")->isEnabled());
        for (const char* name : {"cbxFT", "cbxCDF", "cbxTT"})
            EXPECT_FALSE(Child<QComboBox>(d, name)->isEnabled()) << name;
        for (const char* name : {"btnCopy", "btnPaste", "lblFileName"})
            EXPECT_TRUE(Child<QWidget>(d, name)->isHidden()) << name;
        // Read-only edits take the button face as their background; the module serial check below
        // uses the same rule for one box.
        const QColor buttonFace = QApplication::palette().color(QPalette::Button);
        for (QLineEdit* e : d->findChildren<QLineEdit*>()) {
            EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
            EXPECT_EQ(e->palette().color(QPalette::Base), buttonFace) << e->objectName().toStdString();
        }
        Type(d, "EditCID", "typed"); // a program may still set a text: nothing takes it back
        checked = true;
        // A rejected view returns 0.
        d->reject();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(TraceDump(*ref->SorData), before);
}

// Each fixture sets a value that the controls may not show exactly as it is. Pressing OK without
// touching anything must still leave the whole dump identical.
TEST_F(MelidraLibraryTest, OkWithoutChangesLeavesEveryTraceAsItWas) {
    const struct {
        const char* what;
        void (*change)(TSorData&);
    } fixtures[] = {
        {"FT 654", [](TSorData& t) { t.GenParams->FT = 654; }},
        {"FT 0", [](TSorData& t) { t.GenParams->FT = 0; }},
        {"CDF XX", [](TSorData& t) { t.GenParams->CDF = "XX"; }},
        {"TT zz", [](TSorData& t) { t.FxdParams->TT = "zz"; }},
        {"CID with byte 0x98", [](TSorData& t) { t.GenParams->CID = "K\x98-7"; }},
        {"editable module serial with byte 0x98",
         [](TSorData& t) {
             t.SupParams->MFID = "KV-7-3 ";
             t.SupParams->OMSN = "S\x98";
         }},
        {"user offset", [](TSorData& t) { t.GenParams->UO = -1234567; }},
    };
    for (const auto& f : fixtures) {
        // A fresh trace is made for each fixture, so no fixture's change carries over into the
        // next.
        auto ref = Trace("a.sor", f.change);
        const std::string before = TraceDump(*ref->SorData);
        bool answered = false;
        // OK returns 1 even when nothing was changed.
        EXPECT_EQ(ShowTrace(ref.get(), icEdit,
                            [&](QDialog* d) {
                                answered = true;
                                Click(d, "btnOk");
                            }),
                  1)
            << f.what;
        EXPECT_TRUE(answered) << f.what;
        EXPECT_EQ(TraceDump(*ref->SorData), before) << f.what;
    }
}

TEST_F(MelidraLibraryTest, OkWithoutChangesLeavesTheSampleTracesOfOtherMakers) {
    VANTREL_REQUIRE_SAMPLES();
    int shown = 0;
    for (const std::string& file : SampleTraceFiles()) {
        TRef ref(file.c_str());
        if (sorfix::ReadBytes(*ref.SorData, ReadFileBytes(file)) != sfOk) continue; // not ours to judge here
        const std::string before = TraceDump(*ref.SorData);
        // A trace from another maker, accepted unchanged, must come back identical in every block
        // the dump shows.
        EXPECT_EQ(ShowTrace(&ref, icEdit, [](QDialog* d) { Click(d, "btnOk"); }), 1) << file;
        EXPECT_EQ(TraceDump(*ref.SorData), before) << file;
        ++shown;
    }
    // At least one sample must be read, so the test cannot pass when no sample parses.
    EXPECT_GT(shown, 0);
}

TEST_F(MelidraLibraryTest, ListsNumbersAndTheModuleSerial) {
    // FT 652 shows its item; choosing the G.655 item writes 655.
    auto ref = Trace("a.sor", [](TSorData& t) {
        t.GenParams->FT = 652;
        t.GenParams->CDF = "rc";
    });
    EXPECT_EQ(ShowTrace(ref.get(), icEdit,
                        [](QDialog* d) {
                            auto* ft = Child<QComboBox>(d, "cbxFT");
                            // The list has four items; for FT 652 the current item is the G.652
                            // entry.
                            EXPECT_EQ(ft->currentText().toStdString(), "[G.652] Conventional SMF");
                            EXPECT_EQ(ft->count(), 4);
                            EXPECT_EQ(Child<QComboBox>(d, "cbxCDF")->currentText().toStdString(), "as-repaired");
                            EXPECT_EQ(Child<QComboBox>(d, "cbxTT")->currentText().toStdString(), "standard trace");
                            EXPECT_EQ(Text(d, "EditAW"), ""); // AW 15500 with NW 1550
                            // Index 3 is the G.655 item, so FT becomes 655.
                            ft->setCurrentIndex(3);
                            // Index 2 of the trace type list is written back as "DT".
                            Child<QComboBox>(d, "cbxTT")->setCurrentIndex(2);
                            Click(d, "btnOk");
                        }),
              1);
    EXPECT_EQ(ref->SorData->GenParams->FT, 655);
    EXPECT_STREQ(ref->SorData->FxdParams->TT.c_str(), "DT");
    EXPECT_STREQ(ref->SorData->GenParams->CDF.c_str(), "rc") << "left alone: the user did not change it";

    // AW 15495: its own value; FT 0: no selection.
    ref = Trace("a.sor", [](TSorData& t) {
        t.FxdParams->AW = 15495;
        t.GenParams->FT = 0;
    });
    // No button is pressed, so AnswerForm rejects the dialog after the checks; the result is not
    // tested.
    ShowTrace(ref.get(), icEdit, [](QDialog* d) {
        // AW is held in tenths of a nanometre: 15495 is shown as 1549.5.
        EXPECT_EQ(Text(d, "EditAW"), "1549.5");
        // FT 0 matches no item, so the list has no current item.
        EXPECT_EQ(Child<QComboBox>(d, "cbxFT")->currentIndex(), -1);
        EXPECT_EQ(Text(d, "lblAWUnit"), "nm");
        EXPECT_EQ(Text(d, "lblCTU"), "dB/km");
    });

    // The module serial can be edited only for the one mainframe, its name ending in a blank.
    for (const char* mfid : {"KV-7-3 ", "KV-7-3", "KV-7-3  "}) {
        // Only the name with exactly one trailing blank enables the box; names with no blank or
        // two blanks leave it read-only.
        const bool editable = std::string(mfid) == "KV-7-3 ";
        ref = Trace("a.sor", [mfid](TSorData& t) { t.SupParams->MFID = mfid; });
        EXPECT_EQ(ShowTrace(ref.get(), icEdit,
                            [&](QDialog* d) {
                                auto* omsn = Child<QLineEdit>(d, "EditOMSN");
                                EXPECT_EQ(omsn->isReadOnly(), !editable) << mfid;
                                // An editable box keeps the normal base colour, and a read-only
                                // box takes the button face.
                                const QPalette::ColorRole role = editable ? QPalette::Base : QPalette::Button;
                                EXPECT_EQ(omsn->palette().color(QPalette::Base), QApplication::palette().color(role));
                                // The program can set the text of a read-only box, but the
                                // read-only cases expect the fixture serial "0002" to remain after
                                // OK.
                                omsn->setText("new serial");
                                Type(d, "EditUO", "-25");
                                Click(d, "btnOk");
                            }),
                  1);
        EXPECT_EQ(std::string(ref->SorData->SupParams->OMSN.c_str()), editable ? "new serial" : "0002") << mfid;
        // The user offset is taken in all three cases, even though no editingFinished signal was
        // sent for "-25".
        EXPECT_EQ(ref->SorData->GenParams->UO, -25);
    }
}

// Bit 0x0001 shows the refresh row and bit 0x8000 the time row; with neither bit set, the averages
// row is shown. For 0x8001, both bits are set and refresh wins. Bit 0x0004 checks HiRes and 0x0008
// checks LoPow, so 0x000C checks both boxes.
TEST_F(MelidraLibraryTest, AveragingRowAndFlagsFollowTheVendorFlags) {
    const struct {
        int16_t flags;
        const char* shown;
        bool hiRes, loPow;
    } cases[] = {{0, "EditNAV", false, false},
                 {0x0001, "EditRefresh", false, false},
                 {int16_t(0x8000), "EditTime", false, false},
                 {int16_t(0x8001), "EditRefresh", false, false},
                 {0x000C, "EditNAV", true, true},
                 {0x0004, "EditNAV", true, false}};
    for (const auto& c : cases) {
        auto ref = Trace("a.sor", [&](TSorData& t) { t.QZVParams->Flags = c.flags; });
        ShowTrace(ref.get(), icEdit, [&](QDialog* d) {
            for (const char* row : {"NAV", "Time", "Refresh"}) {
                const std::string edit = std::string("Edit") + row, label = std::string("lbl") + row;
                const bool shown = edit == c.shown;
                // In each case exactly one of the three rows, edit and label together, is visible.
                EXPECT_EQ(!Child<QWidget>(d, edit.c_str())->isHidden(), shown) << c.flags << " " << edit;
                EXPECT_EQ(!Child<QWidget>(d, label.c_str())->isHidden(), shown) << c.flags << " " << label;
            }
            EXPECT_EQ(Child<QCheckBox>(d, "cbxHiRes")->isChecked(), c.hiRes) << c.flags;
            EXPECT_EQ(Child<QCheckBox>(d, "cbxLoPow")->isChecked(), c.loPow) << c.flags;
            // The bottom panel stays disabled whatever the flags are, so the flags can only be
            // seen, not changed.
            EXPECT_FALSE(Child<QWidget>(d, "panBottom")->isEnabled());
        });
    }
}

TEST_F(MelidraLibraryTest, NumberBoxesKeepTheIntegerTheyBeginWith) {
    auto ref = Trace("a.sor");
    ShowTrace(ref.get(), icEdit, [](QDialog* d) {
        auto* bc = Child<QLineEdit>(d, "EditBC");
        // The fixture's BC of 800 is shown as "-80.0".
        EXPECT_EQ(bc->text().toStdString(), "-80.0");
        bc->setText("12.5 dB");
        // Emitting the signal by hand runs the box's check, which keeps only the leading integer:
        // "12.5 dB" becomes "12".
        emit bc->editingFinished();
        EXPECT_EQ(bc->text().toStdString(), "12");
        auto* uo = Child<QLineEdit>(d, "EditUO");
        uo->setText("-12345678901"); // the box holds nine characters
        // Eleven characters are cut to the first nine.
        EXPECT_EQ(uo->text().toStdString(), "-12345678");
        uo->setText("-77 units");
        emit uo->editingFinished();
        // "-77 units" keeps its leading integer, -77, which OK then writes as the user offset.
        EXPECT_EQ(uo->text().toStdString(), "-77");
        Click(d, "btnOk");
    });
    EXPECT_EQ(ref->SorData->GenParams->UO, -77);
    EXPECT_EQ(ref->SorData->FxdParams->BC, 800) << "the analysis values are never taken back";
}

TEST_F(MelidraLibraryTest, ClipboardComesFromItsFileAndGoesBackWhenTheLibraryIsFreed) {
    // The file holds the library's section and an unrelated one; after Free, only the library's
    // section remains.
    ASSERT_TRUE(WriteFileText(ExecutableDir() + "Vantrel._sv",
                              "[melidra.save]\nCID=saved cable\nFID=saved fibre\nFT=651\nOL=X\nTL=Y\nCCD=Z\n"
                              "CDF=OT\nOP=someone\nCMT=kept\nFileName=old.sor\n[other]\nkey=1\n"));
    // TT "RF" lets the test see the paste put a new trace's type in its place.
    auto ref = Trace("a.sor", [](TSorData& t) { t.FxdParams->TT = "RF"; });
    // A default-constructed trace supplies the type that a new trace has.
    const TSorData fresh;
    EXPECT_EQ(ShowTrace(ref.get(), icEdit,
                        [](QDialog* d) {
                            // Before any paste, the label already shows the name read from the
                            // clipboard file.
                            EXPECT_EQ(Text(d, "lblFileName"), "old.sor");
                            Click(d, "btnPaste");
                            EXPECT_EQ(Text(d, "EditCID"), "saved cable");
                            // CDF "OT" is at index 2, and FT 651 is the first item.
                            EXPECT_EQ(Child<QComboBox>(d, "cbxCDF")->currentIndex(), 2);
                            EXPECT_EQ(Child<QComboBox>(d, "cbxFT")->currentIndex(), 0);
                            Click(d, "btnOk");
                        }),
              1);
    const TSorBlockGeneralParameters& g = *ref->SorData->GenParams;
    EXPECT_STREQ(g.CID.c_str(), "saved cable");
    EXPECT_STREQ(g.CMT.c_str(), "kept");
    EXPECT_EQ(g.FT, 651);
    EXPECT_STREQ(g.CDF.c_str(), "OT");
    EXPECT_STREQ(ref->SorData->FxdParams->TT.c_str(), fresh.FxdParams->TT.c_str()) << "a new trace's type";
    // The clipboard holds no module serial, so the fixture's value stays.
    EXPECT_STREQ(ref->SorData->SupParams->OMSN.c_str(), "0002");

    // Freeing the library writes the clipboard again: the unrelated section is dropped, and the
    // file ends with a blank line.
    lib.Library.Free();
    EXPECT_EQ(ReadFileText(ExecutableDir() + "Vantrel._sv"),
              "[melidra.save]\nCID=saved cable\nFID=saved fibre\nFT=651\nOL=X\nTL=Y\nCCD=Z\nCDF=OT\nOP=someone\n"
              "CMT=kept\nFileName=old.sor\n\n");

    // Loaded again, the library starts afresh from the file; Copy puts the trace's values and
    // name into it.
    ASSERT_TRUE(lib.Load());
    ref = Trace("b.sor");
    EXPECT_EQ(ShowTrace(ref.get(), icEdit,
                        [](QDialog* d) {
                            // The newly loaded library read its clipboard from the file, not from
                            // the previous load.
                            EXPECT_EQ(Text(d, "lblFileName"), "old.sor");
                            Type(d, "EditCID", "copied");
                            // Copy changes the label to this trace's name at once.
                            Click(d, "btnCopy");
                            EXPECT_EQ(Text(d, "lblFileName"), "b.sor");
                            // After Copy then Cancel, a trace held in memory returns 0; a file
                            // shown through Show returns 1 in OkWritesTheFileThatWasRead.
                            d->reject();
                        }),
              0);
    // The values copied are the typed CID plus the fixture's FID and FT.
    lib.Library.Free();
    const std::string saved = ReadFileText(ExecutableDir() + "Vantrel._sv");
    EXPECT_NE(saved.find("\nCID=copied\nFID=Fibre 12\nFT=652\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nFileName=b.sor\n"), std::string::npos) << saved;
}

TEST_F(MelidraLibraryTest, FileThatCannotBeReadIsToldAndNotShown) {
    ASSERT_TRUE(WriteFileText(dir + "damaged.sor", "Map\0not a trace"));
    TFormWatch watch;
    // A missing file, a damaged file and a folder each get the same message.
    for (const std::string& path : {dir + "missing.sor", dir + "damaged.sor", dir}) {
        TBoxSeen box;
        AnswerBox(&box);
        EXPECT_EQ(lib.Show(path.c_str(), "", 0, 0), 0) << path;
        EXPECT_EQ(box.count, 1) << path;
        // The caption is the path exactly as it was passed.
        EXPECT_EQ(box.caption, path);
        EXPECT_EQ(box.text, "Error reading file.");
    }
    QApplication::processEvents();
    EXPECT_EQ(watch.Shown(), 0);
}

TEST_F(MelidraLibraryTest, OkWritesTheFileThatWasRead) {
    const std::string path = dir + "x.sor";
    ASSERT_TRUE(sorfix::WriteTraceFile(path, 500));
    TSorData original;
    ASSERT_EQ(sorfix::ReadBytes(original, ReadFileBytes(path)), sfOk);
    // Blanks at the ends of the path: the file without them is read and written.
    const std::string padded = " " + path + "  ";
    // The name passed here becomes the caption.
    EXPECT_EQ(ShowFile(padded, "x.sor", 0,
                       [](QDialog* d) {
                           EXPECT_EQ(d->windowTitle().toStdString(), "Information - [x.sor]");
                           EXPECT_EQ(Text(d, "EditCID"), "Cable 7");
                           Type(d, "EditCID", "edited cable");
                           Click(d, "btnOk");
                       }),
              1);
    TSorData written;
    ASSERT_EQ(sorfix::ReadBytes(written, ReadFileBytes(path)), sfOk);
    EXPECT_STREQ(written.GenParams->CID.c_str(), "edited cable");
    // Every other block as it was: the file is the original with the new cable name.
    original.GenParams->CID = "edited cable";
    // The written file matches, byte for byte, the original written again with only the cable name
    // changed.
    EXPECT_EQ(ReadFileBytes(path), sorfix::WriteBytes(original));
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"x.sor"}) << "no second file, no temporary file";

    // Copy then Cancel: the fields were collected, so the result says changed, but nothing was
    // written.
    const auto bytes = ReadFileBytes(path);
    // The name is empty here, yet the caption still reads x.sor.
    EXPECT_EQ(ShowFile(path, "", 0,
                       [](QDialog* d) {
                           EXPECT_EQ(d->windowTitle().toStdString(), "Information - [x.sor]");
                           Type(d, "EditCID", "only copied");
                           Click(d, "btnCopy");
                           d->reject();
                       }),
              1);
    // Cancel after Copy leaves the file's bytes as they were.
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(MelidraLibraryTest, FailedWriteKeepsTheOldFileAndSaysUnchanged) {
    const std::string path = dir + "big.sor";
    ASSERT_TRUE(sorfix::WriteTraceFile(path, 20000));
    const auto bytes = ReadFileBytes(path);
    // The file must be larger than the 4 KiB limit set below, or writing it would not fail.
    ASSERT_GT(bytes.size(), 4096u);
    std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit then fails instead of ending the process
    rlimit old{};
    // The old limit is kept so it can be restored.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    TBoxSeen box;
    AnswerBox(&box);
    const int result = ShowFile(path, "big.sor", 0, [&](QDialog* d) {
        Type(d, "EditCID", "never written");
        // The limit is lowered only inside the answer, after the library has read the file, so
        // only the write that OK starts fails. The limit is restored once Click returns, which
        // happens after the error box has been answered.
        rlimit small = old;
        small.rlim_cur = 4096; // files of this process cannot grow beyond 4 KiB meanwhile
        setrlimit(RLIMIT_FSIZE, &small);
        Click(d, "btnOk");
        setrlimit(RLIMIT_FSIZE, &old);
    });
    // Restored again in case the answer never ran.
    setrlimit(RLIMIT_FSIZE, &old);
    // A failed write returns 0, as if nothing had changed.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.caption, path);
    EXPECT_EQ(box.text, "Error writing file.");
    EXPECT_EQ(ReadFileBytes(path), bytes);
    int entries = 0;
    // Only regular files are counted; big.sor must be the only one left.
    for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1) << "the temporary file is removed";
}

TEST_F(MelidraLibraryTest, LogIsTemporaryUntilTheProgramHandsOneOver) {
    const std::string exeLog = ExecutableDir() + "Vantrel.log";
    const std::string missing = dir + "missing.sor";
    // The expected log line is the level letters, a tab and the message with the missing path.
    const std::string line = "D E\t error loading data from file " + missing;
    // Before Init, each call writes to Vantrel.log beside the executable.
    for (int call = 0; call < 2; ++call) {
        TBoxSeen box;
        AnswerBox(&box);
        EXPECT_EQ(lib.Show(missing.c_str(), "", 0, 0), 0);
    }
    const std::string text = ReadFileText(exeLog);
    EXPECT_EQ(CountLines(text, line), 2) << text;
    EXPECT_EQ(CountLines(text, std::string(61, '-')), 4) << "two sessions, each with its header";

    // After _DllInit the program's log is used and the temporary one is not touched.
    const std::string hostPath = dir + "host.log";
    {
        TLogFile host(hostPath.c_str());
        // Init returns the log it was given.
        EXPECT_EQ(lib.Init(&host), &host);
        TBoxSeen box;
        AnswerBox(&box);
        EXPECT_EQ(lib.Show(missing.c_str(), "", 0, 0), 0);
        // The log is handed back inside the block, while host still exists.
        lib.Init(nullptr);
    }
    EXPECT_EQ(CountLines(ReadFileText(hostPath), line), 1);
    // Once the program's log was in use, the log beside the executable was not touched.
    EXPECT_EQ(ReadFileText(exeLog), text);
}

TEST_F(MelidraLibraryTest, ToolWindowBorderStaysForLaterShows) {
    const std::string path = dir + "t.sor";
    ASSERT_TRUE(sorfix::WriteTraceFile(path, 300, false));
    // The mask keeps only the window type bits, so the other flags do not affect the comparison.
    auto type = [](QDialog* d) { return d->windowFlags() & Qt::WindowType_Mask; };
    Qt::WindowFlags seen[3];
    // The third show passes 0 again, but the Tool border from the second show stays.
    const int tool[3] = {0, 1, 0};
    // Each show returns 0, because the answer only records the window type and never presses OK.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ShowFile(path, "t.sor", tool[i], [&](QDialog* d) { seen[i] = type(d); }), 0);
    EXPECT_EQ(seen[0], Qt::Dialog);
    EXPECT_EQ(seen[1], Qt::Tool);
    EXPECT_EQ(seen[2], Qt::Tool);
}

// Each tab shows its whole text, and every tab is in view without scrolling.
TEST_F(MelidraLibraryTest, TabsShowTheirWholeTexts) {
    auto ref = Trace("a.sor");
    ShowTrace(ref.get(), icView, [](QDialog* d) {
        QTabBar* bar = Child<QTabWidget>(d, "pgcRefInfo")->tabBar();
        ASSERT_EQ(bar->count(), 4);
        EXPECT_EQ(bar->tabText(2).toStdString(), "Measurement parameters");
        for (int i = 0; i < bar->count(); ++i) {
            SCOPED_TRACE(bar->tabText(i).toStdString());
            const QRect tab = bar->tabRect(i);
            // Each tab must be at least as wide as its text's advance in the bar's font.
            EXPECT_GE(tab.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)));
            // The tab's right edge must lie within the bar, so no scroll buttons are needed.
            EXPECT_LE(tab.right(), bar->width());
        }
        // Widening for the tab texts must still fit the screen's available width.
        EXPECT_LE(d->width(), d->screen()->availableGeometry().width());
    });
}

TEST_F(MelidraLibraryTest, LanguageUnitAndCaptionComeFromThePreferences) {
    auto ref = Trace("a.sor");
    ShowTrace(ref.get(), icView, [](QDialog* d) {
        EXPECT_EQ(d->windowTitle().toStdString(), "Information - [a.sor]");
        EXPECT_EQ(Child<QTabWidget>(d, "pgcRefInfo")->tabText(0).toStdString(), "General");
        // With no preferences file, which SetUp removed, distances are shown in kilometres and
        // resolution in metres.
        EXPECT_EQ(Text(d, "lblLmaxUnit"), "km");
        EXPECT_EQ(Text(d, "lblCID"), "Cable ID:");
        EXPECT_EQ(Text(d, "lblLresUnit"), "m");
    });

    // A language whose caption would read two names and write through %n keeps the built-in
    // caption; its other texts are used.
    ASSERT_TRUE(
        WriteFileText(ExecutableDir() + "ref_user.ini", "[preferences]\nDistanceUnit=ft\nLanguageFile=melidra_test\n"));
    // The language sets caption text 20000, the first tab's text, the foot unit and a font.
    ASSERT_TRUE(WriteFileText(ExecutableDir() + "melidra_test.lng",
                              "version=1\ncharset=1251\nfontname=Liberation Sans\n[texts]\n20000=%s%s%n\n"
                              "20100=Allgemein\n2003=Fuss\n"));
    ShowTrace(ref.get(), icView, [](QDialog* d) {
        // The caption stays built-in, because text 20000 is refused.
        EXPECT_EQ(d->windowTitle().toStdString(), "Information - [a.sor]");
        EXPECT_EQ(Child<QTabWidget>(d, "pgcRefInfo")->tabText(0).toStdString(), "Allgemein");
        // With feet chosen, both the length unit and the resolution unit read the language's foot
        // text.
        EXPECT_EQ(Text(d, "lblLmaxUnit"), "Fuss");
        EXPECT_EQ(Text(d, "lblLresUnit"), "Fuss");
        // The label takes the font named in the language file.
        EXPECT_EQ(Child<QLabel>(d, "lblCID")->font().family().toStdString(), "Liberation Sans");
    });

    // A language that cannot be loaded: one line in the log, the built-in texts. (A preferences
    // section without the unit reads as metres.)
    ASSERT_TRUE(WriteFileText(ExecutableDir() + "ref_user.ini", "[preferences]\nLanguageFile=no_such_language\n"));
    const std::string hostPath = dir + "host.log";
    {
        TLogFile host(hostPath.c_str());
        // The program's log is handed over so the failed language load can be read from host.log.
        lib.Init(&host);
        ShowTrace(ref.get(), icView, [](QDialog* d) {
            EXPECT_EQ(Child<QTabWidget>(d, "pgcRefInfo")->tabText(0).toStdString(), "General");
            EXPECT_EQ(Text(d, "lblLmaxUnit"), "m");
        });
        lib.Init(nullptr);
    }
    // The log line names the full path of the language file that could not be loaded.
    EXPECT_NE(
        ReadFileText(hostPath).find("R E\t Error loading resource file: " + ExecutableDir() + "no_such_language.lng"),
        std::string::npos)
        << ReadFileText(hostPath);
}
