// Saving a trace window's traces without widgets: the revision question, own traces against
// pasted comparison copies, failed writes, the save-as revisions by filter, numbered names,
// linked groups, the structured save-as choice, and the close question's answers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/ChildSave.h"
#include "host/LogCapture.h"
#include "host/modules/ModuleFiles.h"
#include "model/FileStamp.h"
#include "model/SorData.h"
#include "model/SorSave.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "tests/app/SaveAnswers.h"

namespace {

// Waits until the clock that stamps a file's changes has passed the change time of the file
// that was (at most a second), so that the next change of that file gives it another one.
void WaitPastChangeTime(const struct stat& was) {
    for (int i = 0; i < 1000; ++i) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > was.st_ctim.tv_sec || (now.tv_sec == was.st_ctim.tv_sec && now.tv_nsec > was.st_ctim.tv_nsec))
            return;
        ::usleep(1000);
    }
}

class ChildSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchDir("childsave") + "/";
        files.Init(&dialogs);
        prefs.SetDefaults();
        prefs.FileAutonumbering = 0;
        prefs.SaveAsEx = 0;
        c.List = &list;
        c.Files = &files;
        c.Preferences = &prefs;
        c.SavedAsOnce = &savedAsOnce;
        c.Modified = &modified;
        c.Caption = "window";
        c.SetCaption = [this](const std::string& caption) { captions.push_back(caption); };
    }
    // A trace of the fixtures named path, in the window's list.
    TRef* Add(const std::string& path, int16_t revision = 200, int16_t wavelength = 1550, int pasted = 0) {
        return AddTo(list, path, revision, wavelength, pasted);
    }
    // The same in another list, which becomes the window's.
    TRef* AddTo(TRefList& window, const std::string& path, int16_t revision = 200, int16_t wavelength = 1550,
                int pasted = 0) {
        auto* ref = new TRef(path.c_str());
        sorfix::MakeTrace(*ref->SorData, 1500, false);
        ref->SorData->Revision = revision;
        ref->SorData->GenParams->NW = wavelength;
        ref->Pasted = pasted;
        EXPECT_EQ(window.Add(ref), 1);
        c.List = &window;
        return ref;
    }
    // A file that another window or an earlier day wrote: a trace of the fixtures of that many
    // points. Its bytes.
    static std::vector<unsigned char> WriteOtherTrace(const std::string& path, int32_t points) {
        TSorData other;
        sorfix::MakeTrace(other, points, false);
        EXPECT_TRUE(WriteSorFile(other, path.c_str()));
        return ReadFileBytes(path);
    }
    // A new trace (never saved) alone in a window.
    TRef* NewTrace(TRefList& window, const std::string& path) {
        TRef* ref = AddTo(window, path);
        ref->NotSaved = 1;
        return ref;
    }

    std::string dir;
    TModuleFiles files{nullptr};
    TAnsweringDialogs dialogs;
    TAnsweringPrompter prompter;
    TRefPreferences prefs;
    TRefList list;
    uint8_t savedAsOnce = 0;
    bool modified = true;
    TChildSaveContext c;
    std::vector<std::string> captions;
};

} // namespace

// A trace read without some blocks of its file is written over that file only when the user
// agrees; written elsewhere, nobody is asked and the file it came from keeps its blocks.
TEST_F(ChildSaveTest, SavingOverAFileWhoseBlocksWereNotReadAsksFirst) {
    const std::string path = dir + "unread.sor";
    const std::vector<unsigned char> original(100, 'x');
    const std::string line = "block 'Maker' at offset 900: the Map gives it the size -1, so it was not read";
    auto make = [&](TRefList& window) {
        ASSERT_TRUE(WriteFileBytes(path, original));
        TRef* ref = AddTo(window, path);
        // As a read leaves it: the blocks it noted, and the file as it read it.
        ref->UnreadBlocks = {line};
        ref->UnreadFile = path;
        ref->StampFile = path;
        ref->Stamp = FileStampOf(path);
    };

    TRefList refused;
    make(refused);
    prompter.Answers = {prNo};
    modified = true;
    EXPECT_EQ(SaveWindowTraces(c, true), soCancelled);
    ASSERT_EQ(prompter.Texts.size(), 1u);
    EXPECT_NE(prompter.Texts[0].find(line), std::string::npos);
    EXPECT_EQ(prompter.Buttons[0], pbYesNo);
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_TRUE(modified);

    // Saved as another file: no question, the old file is untouched, and a later save over the
    // old file still asks.
    TRefList elsewhere;
    make(elsewhere);
    prompter.Texts.clear();
    dialogs.Answer = 1;
    dialogs.Typed = dir + "copy.sor";
    EXPECT_EQ(SaveWindowTracesAs(c), soSaved);
    EXPECT_TRUE(prompter.Texts.empty());
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_EQ(elsewhere.GetRef(0)->UnreadBlocks.size(), 1u);

    TRefList agreed;
    make(agreed);
    prompter.Texts.clear();
    prompter.Answers = {prYes};
    EXPECT_EQ(SaveWindowTraces(c, true), soSaved);
    EXPECT_EQ(prompter.Texts.size(), 1u);
    EXPECT_EQ(FileRevision(path), 200);
    // The file now holds what the trace holds: the next save asks nothing.
    EXPECT_TRUE(agreed.GetRef(0)->UnreadBlocks.empty());
    prompter.Texts.clear();
    EXPECT_EQ(SaveWindowTraces(c, true), soSaved);
    EXPECT_TRUE(prompter.Texts.empty());
}

// A maker's file whose Map lists FxdParams under a name with one letter's case changed opens
// with the block noted as kept in doubt and the fixed parameters missing; a save over it asks,
// and No leaves the file as it was.
TEST_F(ChildSaveTest, ASampleWithADamagedMapAsksBeforeItIsReplaced) {
    VANTREL_REQUIRE_SAMPLES();
    std::vector<unsigned char> bytes = ReadFileBytes(SampleTraceDir() + "/example2-exfo-maxtester730c.sor");
    ASSERT_GT(bytes.size(), 45u);
    ASSERT_EQ(bytes[45], 'x');
    bytes[45] = 'X';
    const std::string path = dir + "example2.sor";
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    TRef* ref = Add(path);
    ASSERT_TRUE(files.Read(ref));
    ASSERT_EQ(ref->UnreadBlocks.size(), 2u);
    EXPECT_EQ(ref->UnreadBlocks[0].rfind("block 'FXdParams' at offset 224: it does not begin with its name", 0), 0u);
    EXPECT_EQ(ref->UnreadBlocks[1],
              "block 'FxdParams': the Map does not list it; it was not read: the trace opens without it");

    prompter.Answers = {prNo};
    modified = true;
    EXPECT_EQ(SaveWindowTraces(c, true), soCancelled);
    ASSERT_EQ(prompter.Texts.size(), 1u);
    EXPECT_NE(prompter.Texts[0].find(ref->UnreadBlocks[1]), std::string::npos) << prompter.Texts[0];
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_TRUE(modified);
}

TEST_F(ChildSaveTest, OlderRevisionQuestion) {
    struct Case {
        int answer;
        TSaveOutcome outcome;
        int16_t written; // -1: nothing written
    } cases[] = {{prYes, soSaved, 200}, {prNo, soSaved, 110}, {prCancel, soCancelled, -1}};
    int n = 0;
    for (const Case& k : cases) {
        const std::string path = dir + "old" + std::to_string(n++) + ".sor";
        TRefList own;
        AddTo(own, path, 110);
        modified = true;
        prompter.Answers = {k.answer};
        prompter.Texts.clear();
        EXPECT_EQ(SaveWindowTraces(c, true), k.outcome);
        ASSERT_EQ(prompter.Texts.size(), 1u);
        EXPECT_EQ(prompter.Texts[0].rfind("This file has a previous version of Bellcore format.", 0), 0u);
        EXPECT_EQ(prompter.Captions[0], "window");
        EXPECT_EQ(prompter.Buttons[0], pbYesNoCancel);
        EXPECT_EQ(FileRevision(path), k.written);
        EXPECT_EQ(modified, k.outcome != soSaved);
    }
    // Without ask, and for a trace of revision 2.00, there is no question.
    c.List = &list;
    prompter.Texts.clear();
    TRef* ref = Add(dir + "new.sor", 110);
    EXPECT_EQ(SaveWindowTraces(c, false), soSaved);
    EXPECT_EQ(FileRevision(dir + "new.sor"), 110);
    ref->SorData->Revision = 200;
    EXPECT_EQ(SaveWindowTraces(c, true), soSaved);
    EXPECT_TRUE(prompter.Texts.empty());
}

TEST_F(ChildSaveTest, ComparisonCopiesAreNeverWrittenOverTheirSources) {
    // A comparison copy pasted from another window's file, changed here since.
    const std::string source = dir + "other.sor";
    const std::vector<unsigned char> sourceBytes = WriteOtherTrace(source, 1500);

    for (int own : {1, 2}) {
        TRefList window;
        for (int i = 0; i < own; ++i)
            NewTrace(window, dir + "own" + std::to_string(own) + "_" + std::to_string(i) + ".sor");
        TRef* copy = AddTo(window, source, 200, 1550, 1);
        copy->SorData->GenParams->CID = "changed here";
        copy->NotSaved = 1;
        modified = true;
        EXPECT_EQ(SaveWindowTraces(c, true), soSaved) << own;
        EXPECT_FALSE(modified);
        EXPECT_EQ(ReadFileBytes(source), sourceBytes) << own;
        EXPECT_EQ(copy->NotSaved, 1);
        for (int i = 0; i < own; ++i) {
            EXPECT_TRUE(Exists(window.GetRef(i)->FileName.c_str()));
            EXPECT_EQ(window.GetRef(i)->NotSaved, 0);
        }
    }
}

TEST_F(ChildSaveTest, FailedWriteIsReportedAndKeepsTheChanges) {
    // The folder of the file is a file: nothing can be written there.
    ASSERT_TRUE(WriteFileBytes(dir + "blocker", {1, 2, 3}));
    TRef* ref = Add(dir + "blocker/trace.sor");
    ref->NotSaved = 1;
    EXPECT_EQ(SaveWindowTraces(c, true), soFailed);
    EXPECT_TRUE(modified);
    EXPECT_EQ(ref->NotSaved, 1);
    ASSERT_EQ(prompter.Texts.size(), 1u);
    EXPECT_EQ(prompter.Texts[0], "Error writing file.\n" + dir + "blocker/trace.sor: " + std::strerror(ENOTDIR) + ".");

    // Two own traces, one of which cannot be written: the window stays modified, the one
    // written is saved.
    TRef* good = Add(dir + "good.sor");
    good->NotSaved = 1;
    EXPECT_EQ(SaveWindowTraces(c, false), soFailed);
    EXPECT_TRUE(modified);
    EXPECT_EQ(good->NotSaved, 0);
    EXPECT_EQ(ref->NotSaved, 1);
}

// A read-only trace file (mode 0444 in a writable folder) is not replaced: Save fails naming
// the permission, the file keeps its bytes and the window stays modified.
TEST_F(ChildSaveTest, AReadOnlyFileIsNotReplaced) {
    const std::string path = dir + "readonly.sor";
    TSorData old;
    sorfix::MakeTrace(old, 800, false);
    ASSERT_TRUE(WriteSorFile(old, path.c_str()));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::vector<unsigned char> before = ReadFileBytes(path);
    TRef* ref = Add(path);
    ASSERT_TRUE(files.Read(ref));
    ref->SorData->GenParams->CID = "changed here";
    modified = true;
    EXPECT_EQ(SaveWindowTraces(c, true), soFailed);
    EXPECT_TRUE(modified);
    ASSERT_EQ(prompter.Texts.size(), 1u);
    EXPECT_EQ(prompter.Texts[0], "Error writing file.\n" + path + ": no write permissions.");
    EXPECT_EQ(ReadFileBytes(path), before);
}

// A Save As that does not reach its file leaves the window as it was: its traces keep their
// names (a group's members too) and trace 0 its revision, and the window its caption.
TEST_F(ChildSaveTest, FailedSaveAsKeepsTheNames) {
    ASSERT_TRUE(WriteFileBytes(dir + "blocker", {1, 2, 3}));
    for (int traces : {1, 2}) {
        SCOPED_TRACE(traces);
        TRefList window;
        TRef* first = AddTo(window, dir + "kept.sor", 110, 1310);
        TRef* second = traces > 1 ? AddTo(window, dir + "kept_1550.sor", 200, 1550) : nullptr;
        dialogs.Answer = 1; // filter 1: revision 200
        dialogs.Typed = dir + "blocker/new1.sor";
        captions.clear();
        prompter.Texts.clear();
        modified = true;
        EXPECT_EQ(SaveWindowTracesAs(c), soFailed);
        // The write error, once for each file (a group's files are written once).
        EXPECT_EQ(prompter.Texts.size(), size_t(traces));
        EXPECT_EQ(std::string(first->FileName.c_str()), dir + "kept.sor");
        if (second) {
            EXPECT_EQ(std::string(second->FileName.c_str()), dir + "kept_1550.sor");
        }
        EXPECT_EQ(first->SorData->Revision, 110);
        EXPECT_TRUE(captions.empty());
        EXPECT_EQ(c.Caption, "window");
        EXPECT_TRUE(modified);
    }
}

// A file that something else wrote after the window read it (a measurement, another window) is
// not written over unasked; the window's own earlier save does not count as a change.
TEST_F(ChildSaveTest, SavingOverAFileChangedOnDiskAsksFirst) {
    const std::string path = dir + "meas.sor";
    TSorData old;
    sorfix::MakeTrace(old, 800, false);
    ASSERT_TRUE(WriteSorFile(old, path.c_str()));
    TRef* ref = Add(path);
    ASSERT_TRUE(files.Read(ref));
    // Saved unchanged on disk: no question; again after its own save.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(SaveWindowTraces(c, true), soSaved);
        EXPECT_TRUE(prompter.Texts.empty());
    }

    // Changed in place to the same size, its modification time set back: a change all the same.
    {
        struct stat was {};
        ASSERT_EQ(::stat(path.c_str(), &was), 0);
        WaitPastChangeTime(was);
        std::vector<unsigned char> bytes = ReadFileBytes(path);
        bytes[bytes.size() / 2] ^= 0xFF;
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        ::close(fd);
        const timespec times[2] = {was.st_atim, was.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        struct stat is {};
        ASSERT_EQ(::stat(path.c_str(), &is), 0);
        ASSERT_EQ(is.st_size, was.st_size);
        ASSERT_EQ(is.st_ino, was.st_ino);
        prompter.Answers = {prNo};
        EXPECT_EQ(SaveWindowTraces(c, true), soCancelled);
        ASSERT_EQ(prompter.Texts.size(), 1u);
        EXPECT_NE(prompter.Texts[0].find("changed on disk"), std::string::npos) << prompter.Texts[0];
        EXPECT_EQ(ReadFileBytes(path), bytes);
        prompter.Texts.clear();
    }

    // A newer measurement replaces the file.
    TSorData newer;
    sorfix::MakeTrace(newer, 1200, false);
    ASSERT_TRUE(WriteSorFile(newer, path.c_str()));
    const std::vector<unsigned char> measured = ReadFileBytes(path);
    prompter.Answers = {prNo};
    modified = true;
    EXPECT_EQ(SaveWindowTraces(c, true), soCancelled);
    ASSERT_EQ(prompter.Texts.size(), 1u);
    EXPECT_NE(prompter.Texts[0].find("changed on disk"), std::string::npos) << prompter.Texts[0];
    EXPECT_NE(prompter.Texts[0].find(path), std::string::npos);
    EXPECT_EQ(prompter.Buttons[0], pbYesNo);
    EXPECT_EQ(ReadFileBytes(path), measured);
    EXPECT_TRUE(modified);

    // Nobody to answer (an unattended run): the file stays.
    {
        TUnattendedPrompter unattended;
        SetPrompter(&unattended);
        EXPECT_EQ(SaveWindowTraces(c, true), soCancelled);
        SetPrompter(&prompter);
        EXPECT_EQ(ReadFileBytes(path), measured);
    }

    // Save As under the same name asks the same; Yes writes, and the next save asks nothing.
    prompter.Texts.clear();
    prompter.Answers = {prYes};
    dialogs.Answer = 1;
    dialogs.Typed = path;
    EXPECT_EQ(SaveWindowTracesAs(c), soSaved);
    EXPECT_EQ(prompter.Texts.size(), 1u);
    EXPECT_NE(ReadFileBytes(path), measured);
    prompter.Texts.clear();
    EXPECT_EQ(SaveWindowTraces(c, true), soSaved);
    EXPECT_TRUE(prompter.Texts.empty());

    // A file deleted since is simply written again.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_EQ(SaveWindowTraces(c, true), soSaved);
    EXPECT_TRUE(prompter.Texts.empty());
    EXPECT_TRUE(Exists(path));
}

// Save As asks about the file it would replace once the name is whole: a name the file services
// give ".sor" to, a name the structured save-as composes. The window's own file, as it last read
// or wrote it, is not asked about. No changes nothing.
TEST_F(ChildSaveTest, SaveAsAsksAboutTheFileItWouldReplace) {
    const std::string there = dir + "there.sor";
    const std::vector<unsigned char> bytes = WriteOtherTrace(there, 700);
    struct Case {
        const char* what;
        std::string typed;
        bool structured;
    };
    const Case cases[] = {{"the file services add .sor", dir + "there", false},
                          {"the structured save-as composes it", there, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TRefList window;
        TRef* ref = NewTrace(window, dir + "new.sor");
        prefs.SaveAsEx = k.structured;
        dialogs.Answer = 1;
        dialogs.Typed = k.typed;
        prompter.Texts.clear();
        prompter.Answers = {prNo};
        modified = true;
        captions.clear();
        EXPECT_EQ(SaveWindowTracesAs(c), soCancelled);
        EXPECT_EQ(dialogs.Structured.back(), k.structured);
        ASSERT_EQ(prompter.Texts.size(), 1u);
        EXPECT_EQ(prompter.Texts[0],
                  "This file is already there:\n" + there + "\nSaving replaces what it holds now. Save anyway?");
        EXPECT_EQ(ReadFileBytes(there), bytes);
        EXPECT_EQ(std::string(ref->FileName.c_str()), dir + "new.sor");
        EXPECT_TRUE(captions.empty());
        EXPECT_TRUE(modified);
        EXPECT_EQ(savedAsOnce, 0);
    }
    prefs.SaveAsEx = 0;

    // Yes replaces it; the window's own file is then saved again without a question.
    TRefList window;
    TRef* ref = NewTrace(window, dir + "new.sor");
    dialogs.Typed = there;
    prompter.Texts.clear();
    prompter.Answers = {prYes};
    EXPECT_EQ(SaveWindowTracesAs(c), soSaved);
    EXPECT_EQ(prompter.Texts.size(), 1u);
    EXPECT_EQ(std::string(ref->FileName.c_str()), there);
    EXPECT_NE(ReadFileBytes(there), bytes);
    prompter.Texts.clear();
    EXPECT_EQ(SaveWindowTracesAs(c), soSaved);
    EXPECT_EQ(SaveWindowTraces(c, true), soSaved);
    EXPECT_TRUE(prompter.Texts.empty());
}

// A window with several own traces asks before any of its group's files is written: about a
// file a trace was read from without some of its blocks, and about files that are there. An
// unattended run answers nobody: the files stay, and its log names them.
TEST_F(ChildSaveTest, AGroupAsksBeforeAnyOfItsFilesIsWritten) {
    const std::string noted = dir + "g_1310.sor";
    const std::string there = dir + "g_1550.sor";
    const std::vector<unsigned char> notedBytes = WriteOtherTrace(noted, 700);
    const std::vector<unsigned char> thereBytes = WriteOtherTrace(there, 700);
    // The first trace was read from g_1310.sor with a block in doubt.
    TRef* read = Add(dir + "g_1310.sor", 200, 1310);
    ASSERT_TRUE(files.Read(read));
    read->SorData->GenParams->NW = 1310;
    read->UnreadBlocks = {"block 'Maker' at offset 900: it does not begin with its name"};
    read->UnreadFile = noted;
    Add(dir + "new.sor", 200, 1550);
    dialogs.Answer = 1;
    dialogs.Typed = dir + "g.sor";

    // No to the blocks, then to the files: nothing is written either time.
    for (const int answers : {1, 2}) {
        prompter.Texts.clear();
        prompter.Answers = answers == 1 ? std::deque<int>{prNo} : std::deque<int>{prYes, prNo};
        EXPECT_EQ(SaveWindowTracesAs(c), soCancelled);
        ASSERT_EQ(prompter.Texts.size(), size_t(answers));
        EXPECT_EQ(prompter.Texts[0].rfind("Some blocks of this trace's file were not read", 0), 0u);
        if (answers == 2) {
            EXPECT_EQ(prompter.Texts[1],
                      "This file is already there:\n" + there + "\nSaving replaces what it holds now. Save anyway?");
        }
        EXPECT_EQ(ReadFileBytes(noted), notedBytes);
        EXPECT_EQ(ReadFileBytes(there), thereBytes);
        EXPECT_TRUE(modified);
    }

    {
        TLogCapture log("childsave-unattended");
        TUnattendedPrompter unattended;
        SetPrompter(&unattended);
        read->UnreadBlocks.clear();
        EXPECT_EQ(SaveWindowTracesAs(c), soCancelled);
        SetPrompter(&prompter);
        EXPECT_EQ(ReadFileBytes(noted), notedBytes);
        EXPECT_EQ(ReadFileBytes(there), thereBytes);
        EXPECT_NE(log.Text().find("This file is already there:\n" + there), std::string::npos) << log.Text();
    }
}

TEST_F(ChildSaveTest, SaveAsRevisionsByFilter) {
    const int16_t expected[] = {200, 110, 100};
    for (int filter = 1; filter <= 3; ++filter) {
        TRefList window;
        TRef* ref = AddTo(window, dir + "start.sor", filter == 1 ? 100 : 200);
        dialogs.Answer = filter;
        dialogs.Typed = dir + "rev" + std::to_string(filter) + ".sor";
        modified = true;
        captions.clear();
        EXPECT_EQ(SaveWindowTracesAs(c), soSaved);
        EXPECT_EQ(FileRevision(dialogs.Typed), expected[filter - 1]);
        EXPECT_EQ(std::string(ref->FileName.c_str()), dialogs.Typed);
        EXPECT_EQ(captions, std::vector<std::string>{"rev" + std::to_string(filter) + ".sor"});
        EXPECT_FALSE(modified);
        EXPECT_EQ(savedAsOnce, 1);
    }
    // No revision question after a choice of format.
    EXPECT_TRUE(prompter.Texts.empty());
}

TEST_F(ChildSaveTest, CancelledSaveAsChangesNothing) {
    TRef* ref = Add(dir + "kept.sor", 110);
    ref->NotSaved = 1;
    dialogs.Answer = 0;
    dialogs.SetSaveFileName(dir + "elsewhere.sor");
    EXPECT_EQ(SaveWindowTracesAs(c), soCancelled);
    EXPECT_EQ(std::string(ref->FileName.c_str()), dir + "kept.sor");
    EXPECT_EQ(ref->SorData->Revision, 110);
    EXPECT_TRUE(modified);
    EXPECT_EQ(savedAsOnce, 0);
    EXPECT_FALSE(Exists(dir + "kept.sor"));
    EXPECT_TRUE(captions.empty());
    // The save dialog's name goes back to the trace's.
    EXPECT_EQ(dialogs.GetSaveFileName(), dir + "kept.sor");
}

TEST_F(ChildSaveTest, NewTracesGetNumberedNamesAfterTheFirstNamedSave) {
    prefs.FileAutonumbering = 1;
    dialogs.Answer = 1;
    auto saveNew = [&](const std::string& typed) {
        TRefList window;
        TRef* ref = NewTrace(window, dir + "meas01.sor");
        dialogs.Typed = typed;
        EXPECT_EQ(SaveWindowTracesAs(c), soSaved);
        EXPECT_EQ(ref->NotSaved, 0);
        return std::string(ref->FileName.c_str());
    };
    // The first save of the run takes the trace's own name into the dialog.
    EXPECT_EQ(saveNew(dir + "x.sor"), dir + "x.sor");
    EXPECT_EQ(dialogs.Opened.back(), dir + "meas01.sor");
    // Then each new trace is offered the next number after the last name saved.
    EXPECT_EQ(saveNew(""), dir + "x_01.sor");
    EXPECT_EQ(dialogs.Opened.back(), dir + "x_01.sor");
    dialogs.SetSaveFileName(dir + "x_07.sor");
    EXPECT_EQ(saveNew(""), dir + "x_08.sor");
    EXPECT_EQ(saveNew(""), dir + "x_09.sor");
    for (const char* name : {"x.sor", "x_01.sor", "x_08.sor", "x_09.sor"}) EXPECT_TRUE(Exists(dir + name)) << name;

    // A trace that has a file keeps its own name in the dialog.
    c.List = &list;
    TRef* saved = Add(dir + "saved.sor");
    dialogs.Typed.clear();
    EXPECT_EQ(SaveWindowTracesAs(c), soSaved);
    EXPECT_EQ(dialogs.Opened.back(), dir + "saved.sor");
    EXPECT_EQ(std::string(saved->FileName.c_str()), dir + "saved.sor");

    // Cancelled: the dialog forgets the numbered name it was offered.
    dialogs.SetSaveFileName(dir + "x_09.sor");
    TRefList window;
    NewTrace(window, dir + "meas02.sor");
    dialogs.Answer = 0;
    EXPECT_EQ(SaveWindowTracesAs(c), soCancelled);
    EXPECT_EQ(dialogs.Opened.back(), dir + "x_10.sor");
    EXPECT_EQ(dialogs.GetSaveFileName(), dir + "x_09.sor");
}

TEST_F(ChildSaveTest, StructuredSaveAsForNewTracesOrAll) {
    TRef* ref = Add(dir + "s.sor");
    dialogs.Answer = 0;
    struct Case {
        int saveAsEx, newOnly, notSaved;
        bool structured;
    } cases[] = {{0, 0, 1, false}, {1, 0, 0, true}, {1, 1, 0, false}, {1, 1, 1, true}};
    for (const Case& k : cases) {
        prefs.SaveAsEx = k.saveAsEx;
        prefs.SaveAsExNewOnly = k.newOnly;
        ref->NotSaved = k.notSaved;
        SaveWindowTracesAs(c);
        EXPECT_EQ(dialogs.Structured.back(), k.structured);
    }
    // The structured dialog's OK saves at revision 2.00.
    prefs.SaveAsEx = 1;
    prefs.SaveAsExNewOnly = 0;
    ref->SorData->Revision = 100;
    dialogs.Answer = 1;
    dialogs.Typed = dir + "a/b/composed.sor";
    EXPECT_EQ(SaveWindowTracesAs(c), soSaved);
    EXPECT_EQ(FileRevision(dir + "a/b/composed.sor"), 200);
}

TEST_F(ChildSaveTest, SeveralOwnTracesAreSavedAsALinkedGroup) {
    Add(dir + "span_1310.sor", 200, 1310);
    Add(dir + "span_1550.sor", 200, 1550);
    Add(dir + "compare.sor", 200, 1625, 1);
    dialogs.Answer = 1;
    EXPECT_EQ(SaveWindowTracesAs(c), soSaved);
    // The dialog opened on the group's name without its wavelength.
    EXPECT_EQ(dialogs.Opened.back(), dir + "span.sor");
    EXPECT_TRUE(Exists(dir + "span_1310.sor"));
    EXPECT_TRUE(Exists(dir + "span_1550.sor"));
    EXPECT_FALSE(Exists(dir + "compare.sor"));
    EXPECT_FALSE(Exists(dir + "span.sor"));
    TSorData member;
    TSorFile f((dir + "span_1310.sor").c_str(), "rb");
    member.Read(&f);
    ASSERT_EQ(f.status, sfOk);
    EXPECT_EQ(std::string(member.QZVParams->Names[0].c_str()), dir + "span_1550.sor");
    EXPECT_FALSE(modified);
}

TEST(ChildCloseQuery, AnswersOfTheQuestion) {
    struct Case {
        const char* what;
        bool allowed, remind, modified;
        int32_t noToAll;
        int answer;      // -1: not asked
        bool saveClears; // the save leaves the window unmodified
        bool canClose;
        int32_t noToAllAfter;
        int saves;
    } cases[] = {
        {"a measurement writes into it", false, true, true, 0, -1, true, false, 0, 0},
        {"not modified", true, true, false, 0, -1, true, true, 0, 0},
        {"no reminder", true, false, true, 0, -1, true, true, 0, 0},
        {"after no to all", true, true, true, 1, -1, true, true, 1, 0},
        {"yes, saved", true, true, true, 0, mrYes, true, true, 0, 1},
        {"yes, save cancelled or failed", true, true, true, 0, mrYes, false, false, 0, 1},
        {"no", true, true, true, 0, mrNo, true, true, 0, 0},
        {"no to all", true, true, true, 0, mrNoToAll, true, true, 1, 0},
        {"cancel", true, true, true, 0, mrCancel, true, false, 0, 0},
    };
    for (const Case& k : cases) {
        bool modified = k.modified;
        int32_t noToAll = k.noToAll;
        int asked = 0, saves = 0;
        const bool canClose = ChildCloseQuery(
            k.allowed, k.remind, noToAll, modified,
            [&] {
                ++asked;
                return k.answer;
            },
            [&] {
                ++saves;
                if (k.saveClears) modified = false;
            });
        EXPECT_EQ(canClose, k.canClose) << k.what;
        EXPECT_EQ(asked, k.answer < 0 ? 0 : 1) << k.what;
        EXPECT_EQ(noToAll, k.noToAllAfter) << k.what;
        EXPECT_EQ(saves, k.saves) << k.what;
    }
}
