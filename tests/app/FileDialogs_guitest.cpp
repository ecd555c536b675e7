#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/base/Ref.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/sd_Save.h"
#include "host/modules/ModuleFiles.h"
#include "model/SorData.h"
#include "model/SorSave.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "tests/app/ModalAnswer.h"
#include "view/ImageCanvas.h"
#include "view/OpenPreviewD.h"
#include "view/PaintBoxWidget.h"

namespace {

// The trace files of a folder of their own, with a format table and the GUI's dialogs.
struct TDialogsFixture {
    explicit TDialogsFixture(const std::string& name)
        : dir(ScratchDir(name)), files(nullptr), dialogs(&files, nullptr) {
        EXPECT_TRUE(WriteFileText(dir + "/Vantrel.ini", "[ext]\ncount=2\nact_01=trc.so|5| 6\next_01=trc|TRC traces\n"
                                                        "act_02=dat.so|7| -1\next_02=dat|Data\n"));
        files.ExeDir = dir + "/";
        files.Init(&dialogs);
        dialogs.BuildFilters();
    }
    std::string dir;
    TModuleFiles files;
    TFileDialogs dialogs;
};

// Chooses filter line index (1-based), goes to the file's folder, types its name and accepts.
void AnswerFileDialog(int filter, const std::string& file) {
    AnswerModal<QFileDialog>([filter, file](QFileDialog* d) {
        d->selectNameFilter(d->nameFilters().at(filter - 1));
        d->setDirectory(QString::fromStdString(file.substr(0, file.rfind('/'))));
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(file.substr(file.rfind('/') + 1)));
        static_cast<QDialog*>(d)->accept(); // the file dialog's own accept checks the name
    });
}

std::string WriteFixtureTrace(const std::string& path) {
    TSorData trace;
    sorfix::MakeTrace(trace, 3000, false);
    EXPECT_TRUE(WriteSorFile(trace, path.c_str()));
    return path;
}

// Pixels of the preview box that are not its background.
int DrawnPixels(TFileDialogs& dialogs) {
    TPaintBoxWidget* box = dialogs.OpenDialog()->GetPaintBoxWidget();
    box->resize(155, 98);
    box->PaintControlNow();
    const QImage& image = box->ImageCanvas()->Image();
    const QRgb background = image.pixel(0, 0);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) ++n;
    return n;
}

} // namespace

TEST(FileDialogs, TheFileDialogsAreMadeAtTheirFirstUseWithTheFiltersBuiltLast) {
    auto fileDialogs = [] {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets()) n += qobject_cast<QFileDialog*>(w) != nullptr;
        return n;
    };
    const int before = fileDialogs();
    TDialogsFixture f("dialogs-first-use");
    EXPECT_EQ(fileDialogs(), before); // filters built, no dialog made yet

    // The open dialog takes the filters built last; a rebuild reaches it once it is there.
    EXPECT_EQ(f.dialogs.OpenDialog()->nameFilters().size(), 4);
    EXPECT_EQ(fileDialogs(), before + 1);
    ASSERT_TRUE(WriteFileText(f.dir + "/Vantrel.ini", "[ext]\ncount=1\nact_01=trc.so|5|6\next_01=trc|TRC files\n"));
    f.files.ReadFormatTable(f.dir + "/Vantrel.ini");
    f.dialogs.BuildFilters();
    EXPECT_EQ(f.dialogs.OpenDialog()->nameFilters().size(), 3);
    // The save dialog, made later, takes them too.
    QFileDialog* save = f.dialogs.SaveDialog();
    EXPECT_EQ(fileDialogs(), before + 2);
    ASSERT_EQ(save->nameFilters().size(), 4);
    EXPECT_EQ(save->nameFilters().at(3), "TRC files (*.trc)");
}

TEST(FileDialogs, SaveDialogFiltersAndTheChosenExtension) {
    TDialogsFixture f("dialogs-save");
    QFileDialog* save = f.dialogs.SaveDialog();
    ASSERT_EQ(save->nameFilters().size(), 4);
    EXPECT_EQ(save->nameFilters().at(1), "Bellcore rev. 1.1 (.SOR) (*.sor)");
    EXPECT_EQ(save->nameFilters().at(3), "TRC traces (*.trc)");
    EXPECT_EQ(f.dialogs.OpenDialog()->nameFilters().size(), 4);

    // Each SOR revision line gives ".sor" in place of the typed extension, and its index.
    for (int line = 1; line <= 3; ++line) {
        std::string name = f.dir + "/before.sor";
        AnswerFileDialog(line, f.dir + "/typed.txt");
        EXPECT_EQ(f.dialogs.ExecuteSaveDialog(name, false), line);
        EXPECT_EQ(name, f.dir + "/typed.sor");
    }
    // A format module's line gives its extension; a name without one gets it appended.
    std::string name;
    AnswerFileDialog(4, f.dir + "/other.sor");
    EXPECT_EQ(f.files.ExecuteSaveDialog(name, false), 4);
    EXPECT_EQ(name, f.dir + "/other.trc");
    AnswerFileDialog(1, f.dir + "/plain");
    EXPECT_EQ(f.files.ExecuteSaveDialog(name, false), 1);
    EXPECT_EQ(name, f.dir + "/plain.sor");

    // Cancelled: 0 and the name stays.
    AnswerModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(f.files.ExecuteSaveDialog(name, false), 0);
    EXPECT_EQ(name, f.dir + "/plain.sor");
}

// A proposed name whose bytes are not UTF-8, in its file name or its folder's (the dialog shows
// U+FFFD in their place), taken as proposed (Return) comes back with its own bytes, not with
// those of U+FFFD.
TEST(FileDialogs, SaveDialogKeepsTheBytesOfANameThatIsNotUtf8) {
    TDialogsFixture f("dialogs-bytes");
    const std::string folder = f.dir + "/f\xE9";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    for (const std::string& proposed : {f.dir + "/caf\xE9.sor", folder + "/trace.sor", folder + "/\xE9.sor"}) {
        SCOPED_TRACE(proposed);
        std::string name = proposed;
        AnswerModal<QFileDialog>([](QFileDialog* d) { static_cast<QDialog*>(d)->accept(); });
        EXPECT_EQ(f.dialogs.ExecuteSaveDialog(name, false), 1);
        EXPECT_EQ(name, proposed);
    }
}

TEST(FileDialogs, NumberedNamesFollowTheNameSavedUnder) {
    TDialogsFixture f("dialogs-numbered");
    std::string name;
    EXPECT_FALSE(f.files.NextNumberedName(name, 0)); // nothing saved yet
    AnswerFileDialog(2, f.dir + "/meas_07.txt");
    ASSERT_EQ(f.files.ExecuteSaveDialog(name, false), 2);
    EXPECT_TRUE(f.files.NextNumberedName(name, 0));
    EXPECT_EQ(name, f.dir + "/meas_08.sor");

    // Mode -1 puts a name into the save dialog, mode -2 takes it out; the dialog opens on it.
    std::string kept = f.dir + "/kept_03.sor";
    EXPECT_FALSE(f.files.NextNumberedName(kept, -1));
    std::string back;
    EXPECT_FALSE(f.files.NextNumberedName(back, -2));
    EXPECT_EQ(back, kept);
    EXPECT_TRUE(f.files.NextNumberedName(back, 0));
    EXPECT_EQ(back, f.dir + "/kept_04.sor");
}

TEST(FileDialogs, StructuredSaveAsWhenItHasVisibleRows) {
    TDialogsFixture f("dialogs-structured");
    ASSERT_TRUE(WriteFileText(f.dir + "/route._sa",
                              "[global]\nCount=2\n[1]\nItems=2\nIsDirEnd=1\nItem01=A|site_a\nItem02=B|site_b\n"
                              "[2]\nItems=0\n"));
    f.files.SetSaveAsExSetup("route._sa");
    TfrmSaveAsEx* form = f.dialogs.SaveAsEx();
    ASSERT_EQ(form->VisibleCount, 2);
    form->BaseDir = f.dir;

    std::string name = "unchanged";
    AnswerModal<TfrmSaveAsEx>([](TfrmSaveAsEx* d) {
        auto* list = static_cast<QComboBox*>(d->RowControls[0]);
        list->setCurrentIndex(1);
        static_cast<QLineEdit*>(d->RowControls[1])->setText("F7");
        d->btnOk->click();
    });
    EXPECT_EQ(f.files.ExecuteSaveDialog(name, true), 1);
    EXPECT_EQ(name, f.dir + "/site_b/F7.sor");

    AnswerModal<TfrmSaveAsEx>([](TfrmSaveAsEx* d) { d->btnCancel->click(); });
    std::string cancelled = "unchanged";
    EXPECT_EQ(f.files.ExecuteSaveDialog(cancelled, true), 0);
    EXPECT_EQ(cancelled, "unchanged");

    // Without a visible row the save dialog asks instead.
    ASSERT_TRUE(WriteFileText(f.dir + "/none._sa", "[global]\nCount=1\n[1]\nVisible=0\n"));
    f.files.SetSaveAsExSetup("none._sa");
    AnswerFileDialog(3, f.dir + "/plain.x");
    EXPECT_EQ(f.files.ExecuteSaveDialog(name, true), 3);
    EXPECT_EQ(name, f.dir + "/plain.sor");
}

TEST(FileDialogs, OpenDialogGivesTheFileAndTheFilterIndex) {
    TDialogsFixture f("dialogs-open");
    const std::string trace = WriteFixtureTrace(f.dir + "/open.sor");
    EXPECT_EQ(f.dialogs.OpenFilter, "Bellcore files (.SOR)|*.sor|TRC traces|*.trc|Data|*.dat|All files|*.*");
    std::string name;
    const QString before = QDir::currentPath();
    AnswerFileDialog(4, trace);
    EXPECT_EQ(f.files.ExecuteOpenDialog(name), 4);
    EXPECT_EQ(name, trace);
    // The chosen file's folder is the working folder now, and the next opening starts there.
    EXPECT_EQ(QDir::currentPath(), QString::fromStdString(f.dir));
    QString startedIn;
    AnswerModal<TOpenPreviewDialog>([&startedIn](TOpenPreviewDialog* d) {
        startedIn = d->directory().absolutePath();
        d->reject();
    });
    std::string none = "kept";
    EXPECT_EQ(f.files.ExecuteOpenDialog(none), 0);
    EXPECT_EQ(none, "kept");
    EXPECT_EQ(startedIn, QString::fromStdString(f.dir));
    // A working folder set elsewhere (the preferences at start) is where it opens.
    const std::string other = ScratchDir("dialogs-open-other");
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(other)));
    AnswerModal<TOpenPreviewDialog>([&startedIn](TOpenPreviewDialog* d) {
        startedIn = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_EQ(f.files.ExecuteOpenDialog(none), 0);
    EXPECT_EQ(startedIn, QString::fromStdString(other));
    QDir::setCurrent(before);
}

TEST(FileDialogs, PreviewOfATraceAndOfFilesThatAreNone) {
    TDialogsFixture f("dialogs-preview");
    TOpenPreviewDialog* open = f.dialogs.OpenDialog();
    const std::string trace = WriteFixtureTrace(f.dir + "/good.sor");

    open->DoSelectionChange(QString::fromStdString(trace));
    EXPECT_TRUE(open->IsValidFile);
    ASSERT_NE(f.dialogs.PreviewRef(), nullptr);
    const std::string description = open->GetFileDescription().c_str();
    EXPECT_NE(description.find("\nn=1.46800 \t "), std::string::npos) << description;
    EXPECT_NE(description.find("\nTp=1000 ns"), std::string::npos) << description;
    EXPECT_TRUE(open->FButton->isEnabled());
    EXPECT_GT(DrawnPixels(f.dialogs), 50);

    // A damaged trace, an empty file, a folder, a pipe and a missing file: no preview, no
    // description, the button off, nothing drawn; the dialog stays usable.
    std::vector<unsigned char> bytes = ReadFileBytes(trace);
    bytes.resize(bytes.size() / 3);
    ASSERT_TRUE(WriteFileBytes(f.dir + "/cut.sor", bytes));
    ASSERT_TRUE(WriteFileBytes(f.dir + "/empty.sor", {}));
    std::vector<unsigned char> noise(5000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = (unsigned char)(i * 7919 % 251);
    ASSERT_TRUE(WriteFileBytes(f.dir + "/noise.sor", noise));
    ASSERT_EQ(::mkfifo((f.dir + "/pipe.sor").c_str(), 0600), 0);
    for (const char* other : {"/cut.sor", "/empty.sor", "/noise.sor", "", "/pipe.sor", "/missing.sor"}) {
        open->DoSelectionChange(QString::fromStdString(f.dir + other));
        EXPECT_FALSE(open->IsValidFile) << other;
        EXPECT_EQ(f.dialogs.PreviewRef(), nullptr) << other;
        EXPECT_STREQ(open->GetFileDescription().c_str(), "") << other;
        EXPECT_FALSE(open->FButton->isEnabled()) << other;
        EXPECT_EQ(DrawnPixels(f.dialogs), 0) << other;
        f.dialogs.PreviewInfoClick(); // does nothing
    }

    // And back to a good one.
    open->DoSelectionChange(QString::fromStdString(trace));
    EXPECT_TRUE(open->IsValidFile);
}

TEST(FileDialogs, PreviewOfTheSampleTraces) {
    VANTREL_REQUIRE_SAMPLES();
    TDialogsFixture f("dialogs-samples");
    TOpenPreviewDialog* open = f.dialogs.OpenDialog();
    for (const std::string& path : SampleTraceFiles()) {
        open->DoSelectionChange(QString::fromStdString(path));
        EXPECT_TRUE(open->IsValidFile) << path;
        const std::string description = open->GetFileDescription().c_str();
        EXPECT_NE(description.find("\nn=1."), std::string::npos) << path << "\n" << description;
        EXPECT_GT(DrawnPixels(f.dialogs), 20) << path;
    }
    open->DoSelectionChange(QString::fromStdString(SampleTraceDir() + "/demo_ab.sor"));
    const std::string description = open->GetFileDescription().c_str();
    EXPECT_NE(description.find("\nn=1.47110 \t "), std::string::npos) << description;
    EXPECT_NE(description.find("\nNav=30\nTp=1000 "), std::string::npos) << description;
}
