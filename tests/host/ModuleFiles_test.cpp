/*
 * Tests the holder of trace-file format modules: it reads a table of format modules from a
 * settings file, picks a module by the lower-cased file extension to read or write a trace, falls
 * back to the built-in SOR reader and writer, and reports failures in a captured log and in
 * message boxes. A fixture points the holder at a scratch folder, so each test builds its own
 * table, and a recording prompter answers every box with OK and keeps it for checking. Further
 * tests cover lists and linked groups of traces saved under wavelength-suffixed names, numbered
 * save names, dialogs without a GUI, smoothing again after a read, and box texts taken from a
 * language table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "analysis/math/SorFilter.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/StringResource.h"
#include "host/modules/ModuleFiles.h"
#include "host/modules/Modules.h"
#include "model/SorData.h"
#include "model/SorSave.h"
#include "support/SorFixtures.h"
#include "tests/host/LogCapture.h"
#include "tests/host/SaveFault.h"

namespace {

// One recorded message box. The buttons that were asked for are not kept, because every box is
// answered the same way.
struct TBox {
    std::string text, caption;
    TPromptIcon icon;
};

// Sees every box and answers OK.
class TRecordingPrompter : public TPrompter {
public:
    // Installs itself as the program's prompter for as long as it lives. The destructor removes
    // it, so no box is sent to a destroyed recorder.
    TRecordingPrompter() { SetPrompter(this); }
    ~TRecordingPrompter() override { SetPrompter(nullptr); }
    // Every box is answered prOk, so any code that asks a question always takes its OK path.
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon icon, TPromptButtons) override {
        boxes.push_back({text, caption, icon});
        return prOk;
    }
    std::vector<TBox> boxes;
};

// A module host whose trace file holder reads its format table from a Vantrel.ini of the
// test's own folder; the format modules themselves load from the test program's folder.
struct TFilesFixture {
    // The settings file must be in place and ExeDir set before Init, because Init reads the format
    // table from ExeDir. With an empty ini no file is written, and the holder finds no settings
    // file at all.
    explicit TFilesFixture(const std::string& name, const std::string& ini = "")
        : dir(ScratchDir(name) + "/"), log(name + "-log") {
        if (!ini.empty()) WriteFileText(dir + "Vantrel.ini", ini);
        files().ExeDir = dir;
        files().Init();
    }
    // The trace-file holder belongs to the module host. Every test reaches it through here, so all
    // of them use the host's own instance.
    TModuleFiles& files() { return *modules.Files; }
    static void WriteFileText(const std::string& path, const std::string& text) {
        ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
    }
    // An export of the format module of table entry i.
    template <class Proc> Proc FormatExport(int i, const char* name) {
        // GetEntry gives null outside the table, and then no export is bound. The caller's ASSERT
        // on the returned pointer catches both that case and a missing export.
        const TModuleFileExtInfo* e = files().GetEntry(i);
        return e ? BindExport<Proc>(e->Module, name) : nullptr;
    }

    std::string dir;
    TModules modules;
    TLogCapture log;
    TRecordingPrompter prompter;
};

// A trace with its descriptive fields, a wavelength and n key events.
void FillTrace(TRef& ref, const char* cid, int16_t nw, int events = 0) {
    // Adds `events` key events numbered 1, 2, … at EPT 1000, 2000, …, and sets TNKE to the same
    // count. For example, events = 2 gives EN 1 and 2 at EPT 1000 and 2000, with TNKE 2.
    TSorData* s = ref.SorData;
    s->GenParams->CID = cid;
    s->GenParams->NW = nw;
    for (int i = 0; i < events; ++i) {
        auto* e = new TSorBlockKeyEvents1E;
        e->EN = int16_t(i + 1);
        e->EPT = 1000 * (i + 1);
        s->KeyEvents->Events->Add(e);
    }
    s->KeyEvents->TNKE = int16_t(events);
}

// Writes a SOR file with our own writer: a trace of a few points, as every trace file holds.
void WriteSor(const std::string& path, const char* cid, int16_t nw, int events = 0, int16_t revision = 200) {
    // The trace is built and saved here and never read through the holder, so the file depends
    // only on the SOR writer.
    TRef ref;
    FillTrace(ref, cid, nw, events);
    sorfix::FillPoints(*ref.SorData, 50);
    ref.SorData->Revision = revision;
    ASSERT_TRUE(WriteSorFile(*ref.SorData, path.c_str())) << path;
}

// Reads a SOR file back with a module host that has no format modules.
struct TReadBack {
    // A holder made with a null host has no format table. Read therefore always takes the native
    // SOR path, whatever the extension, which makes this a neutral check of what reached the disk.
    // `ok` keeps Read's result.
    explicit TReadBack(const std::string& path) : ref(path.c_str()) { ok = TModuleFiles(nullptr).Read(&ref); }
    TRef ref;
    bool ok;
    TSorData* operator->() { return ref.SorData; }
    // Collects the names stored in the trace's QZVParams->Names. After a linked-group save these
    // are the files of the other members.
    std::vector<std::string> LinkedNames() {
        std::vector<std::string> names;
        for (const TString& n : ref.SorData->QZVParams->Names) names.push_back(n.c_str());
        return names;
    }
};

// The plain-text layout the fake format module reads and writes. Tests compare a file written
// through the module with this text byte for byte.
std::string FakeTraceText(const char* cid, int nw) {
    return std::string("FAKETRACE\nCID=") + cid + "\nNW=" + std::to_string(nw) + "\n";
}

// Three modules: act_01/ext_01 handle "trc" with read command 11, write command 12 and string id
// 10500. act_02 lists "TRC" with the same library, and act_03 uses a library without
// _ServiceFunction for "nos". The spaces before 12 show that the numbers are trimmed.
const char kFormatIni[] = "[ext]\n"
                          "count=3\n"
                          "act_01=fake_format.so|11| 12\n"
                          "ext_01=trc|Fake traces|10500\n"
                          "act_02=fake_format.so|11| 12\n"
                          "ext_02=TRC|Never matched\n"
                          "act_03=fake_format_noservice.so|11| 12\n"
                          "ext_03=nos|No service\n";

// The log's form for an error line from the trace-file holder: "D E", a tab, the text, a space,
// then the path (which may carry a reason after it).
std::string ErrorLine(const char* text, const std::string& path) { return std::string("D E\t ") + text + " " + path; }

} // namespace

TEST(TModuleFiles, FormatTableFromTheSettings) {
    // act_03 has no bar, so its entry keeps the defaults and its ext_03 is not read. act_04 gives
    // only a read command, so its write command stays -1. ext_04 has no bar, so that entry keeps
    // "sor" and an empty description.
    TFilesFixture f("files-table", "[common]\nloglevel=7\n[ext]\n"
                                   "count=4\n"
                                   "act_01=fake_format.so|11| 12\n"
                                   "ext_01=trc|Fake traces|10500\n"
                                   "act_02=other.so| 13|14\n"
                                   "ext_02=TRC|Capitals\n"
                                   "act_03=no bar here\n"
                                   "ext_03=xyz|not read without a bar in act_03\n"
                                   "act_04=reader.so|7\n"
                                   "ext_04=abc\n");
    TModuleFiles& m = f.files();
    // Count is count + 3, so 4 gives 7, and GetFormatCount is Count − 2. Format index i is table
    // entry i + 2, act_NN fills entry NN + 2, and indices 0 through GetFormatCount are valid. That
    // makes six formats here.
    ASSERT_EQ(m.Count, 7);
    EXPECT_EQ(m.GetFormatCount(), 5);
    const char* exts[] = {"sor", "trc", "TRC", "sor", "sor", "sor"};
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(m.GetFormatExt(i), exts[i]) << i;
    EXPECT_EQ(m.GetFormatExt(6), "");
    EXPECT_EQ(m.GetFormatExt(-1), "");
    // A huge index is simply out of range and gives an empty extension; nothing wraps around.
    EXPECT_EQ(m.GetFormatExt(1 << 30), "");
    // The table has Count + 1 entries, 0 through 7 here, so 8 is the first index past its end.
    EXPECT_EQ(m.GetEntry(8), nullptr);
    EXPECT_EQ(m.GetEntry(-1), nullptr);

    // Each row is one table entry. An entry not filled from the settings has an empty library
    // name, commands −1, string id −1 and an empty description.
    struct {
        int entry;
        const char* dll;
        int read, write, stringId;
        const char* description;
    } rows[] = {
        {0, "", -1, -1, -1, ""},
        {3, "fake_format.so", 11, 12, 10500, "Fake traces"},
        {4, "other.so", 13, 14, -1, "Capitals"},
        {5, "", -1, -1, -1, ""},
        {6, "reader.so", 7, -1, -1, ""},
        {7, "", -1, -1, -1, ""},
    };
    for (auto r : rows) {
        const TModuleFileExtInfo* e = m.GetEntry(r.entry);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->DllName, r.dll) << r.entry;
        EXPECT_EQ(e->ReadCmd, r.read) << r.entry;
        EXPECT_EQ(e->WriteCmd, r.write) << r.entry;
        EXPECT_EQ(e->StringId, r.stringId) << r.entry;
        EXPECT_EQ(e->Description, r.description) << r.entry;
        // Reading the table loads no library. A module is loaded only when a read or write first
        // reaches its entry.
        EXPECT_FALSE(e->Module.IsLoaded()) << "modules load on first use";
    }
}

// Without a settings file or an [ext] section the table is empty, with no SOR entry at all. A
// missing, negative or non-numeric count gives just the three SOR entries. Any count above 99 is
// clamped to 99, which gives 99 + 3 = 102; an overflowing number is clamped the same way.
TEST(TModuleFiles, FormatCountsAreBounded) {
    struct {
        const char* ini;
        int count;
    } cases[] = {
        {"", 0},                       // no file
        {"[common]\nloglevel=1\n", 0}, // no section
        {"[ext]\n", 3},                // count 0: the SOR entries only
        {"[ext]\ncount=-5\n", 3},
        {"[ext]\ncount=junk\n", 3},
        {"[ext]\ncount=150\n", 102}, // two-digit keys: at most 99 modules
        {"[ext]\ncount=99999999999999\n", 102},
    };
    for (auto c : cases) {
        TFilesFixture f("files-counts", c.ini);
        EXPECT_EQ(f.files().Count, c.count) << c.ini;
        // For a non-empty table there are Count − 2 formats; an empty table has none.
        EXPECT_EQ(f.files().GetFormatCount(), c.count ? c.count - 2 : 0) << c.ini;
        EXPECT_EQ(f.files().GetFormatExt(0), c.count ? "sor" : "") << c.ini;
    }
    // The 99th module is read from key "act_99".
    TFilesFixture f("files-99", "[ext]\ncount=120\nact_99=last.so|1| 2\next_99=zz|Last\n");
    // With count 120 clamped to 99, key act_99 is still read: format 99 is entry 101. Format 100
    // is the closing SOR entry at index Count = 102.
    EXPECT_EQ(f.files().GetFormatExt(99), "zz");
    EXPECT_EQ(f.files().GetFormatExt(100), "sor");
    EXPECT_EQ(f.files().GetEntry(101)->DllName, "last.so");
}

TEST(TModuleFiles, ReadingChoosesTheModuleByTheLowerCasedExtension) {
    TFilesFixture f("files-dispatch", kFormatIni);
    TModuleFiles& m = f.files();
    // a.trc and b.TRC hold the fake module's text. c.SOR and d.nos are real SOR files, which only
    // the native reader understands.
    TFilesFixture::WriteFileText(f.dir + "a.trc", FakeTraceText("module cable", 1625));
    TFilesFixture::WriteFileText(f.dir + "b.TRC", FakeTraceText("capital cable", 1490));
    WriteSor(f.dir + "c.SOR", "native cable", 1310);
    WriteSor(f.dir + "d.nos", "no service cable", 1550);

    TRef a((f.dir + "a.trc").c_str());
    // ".trc" matches entry 3, which gets read command 11. The trace's FileName is left exactly as
    // given.
    ASSERT_TRUE(m.Read(&a));
    EXPECT_STREQ(a.SorData->GenParams->CID.c_str(), "module cable");
    EXPECT_EQ(a.SorData->GenParams->NW, 1625);
    EXPECT_STREQ(a.FileName.c_str(), (f.dir + "a.trc").c_str());
    auto calls = f.FormatExport<int (*)()>(3, "FakeFormatCalls");
    auto lastIndex = f.FormatExport<int (*)()>(3, "FakeFormatLastIndex");
    auto lastCommand = f.FormatExport<int (*)()>(3, "FakeFormatLastCommand");
    auto inits = f.FormatExport<int (*)()>(3, "FakeFormatInits");
    ASSERT_TRUE(calls && lastIndex && lastCommand && inits);
    EXPECT_EQ(calls(), 1);
    // The module is told its table entry index (3), not its format index (1).
    EXPECT_EQ(lastIndex(), 3) << "the module gets its table index";
    EXPECT_EQ(lastCommand(), 11);
    // _DllInit runs once, on the first load of entry 3's library, and is not repeated on later
    // calls.
    EXPECT_EQ(inits(), 1) << "_DllInit once, after the first load";

    // "TRC" is lowered to "trc": the first entry, never the one listed as "TRC".
    TRef b((f.dir + "b.TRC").c_str());
    ASSERT_TRUE(m.Read(&b));
    EXPECT_STREQ(b.SorData->GenParams->CID.c_str(), "capital cable");
    EXPECT_EQ(lastIndex(), 3);
    // Entry 4 is never reached, because lowering turns "TRC" into "trc" and entry 3 matches first.
    // Its library therefore stays unloaded.
    EXPECT_FALSE(m.GetEntry(4)->Module.IsLoaded());
    EXPECT_EQ(inits(), 1);

    // SOR in capitals: no module is listed for sor.
    TRef c((f.dir + "c.SOR").c_str());
    ASSERT_TRUE(m.Read(&c));
    EXPECT_STREQ(c.SorData->GenParams->CID.c_str(), "native cable");
    // The count went to 2 with b.TRC, which passed through the module. c.SOR is read natively and
    // leaves the count at 2.
    EXPECT_EQ(calls(), 2);

    // A module without _ServiceFunction: read natively.
    TRef d((f.dir + "d.nos").c_str());
    ASSERT_TRUE(m.Read(&d));
    EXPECT_STREQ(d.SorData->GenParams->CID.c_str(), "no service cable");
    // The "nos" library is loaded when its entry is reached. Because it has no _ServiceFunction,
    // the SOR bytes under ".nos" are read natively.
    EXPECT_TRUE(m.GetEntry(5)->Module.IsLoaded());

    // A module's file that is not a trace of its format, and a SOR file that is damaged.
    TFilesFixture::WriteFileText(f.dir + "e.trc", "something else\n");
    TRef e((f.dir + "e.trc").c_str());
    // e.trc is neither the fake format nor SOR, so Read fails.
    EXPECT_FALSE(m.Read(&e));
    TFilesFixture::WriteFileText(f.dir + "f.sor", "not a trace at all");
    TRef bad((f.dir + "f.sor").c_str());
    EXPECT_FALSE(m.Read(&bad));
    TRef missing((f.dir + "missing.sor").c_str());
    EXPECT_FALSE(m.Read(&missing));
    // A null trace is refused outright.
    EXPECT_FALSE(m.Read(nullptr));
    // Read reports failures only through its result. Boxes come from LoadDataFile and Write.
    EXPECT_TRUE(f.prompter.boxes.empty()) << "Read shows nothing";
}

TEST(TModuleFiles, WritingChoosesTheModuleOrWritesSor) {
    TFilesFixture f("files-write", kFormatIni);
    TModuleFiles& m = f.files();

    TRef a((f.dir + "sub/a.trc").c_str());
    FillTrace(a, "by module", 1625);
    // "sub" does not exist yet. Write creates the missing folder before writing through the
    // module's write command.
    ASSERT_TRUE(m.Write(&a)) << "the folder is created";
    EXPECT_EQ(ReadFileText(f.dir + "sub/a.trc"), FakeTraceText("by module", 1625));
    // The write went through entry 3 with its write command 12.
    EXPECT_EQ(f.FormatExport<int (*)()>(3, "FakeFormatLastCommand")(), 12);

    // SOR in capitals overwrites that file; an extension without a module gets ".sor".
    WriteSor(f.dir + "b.SOR", "old", 1310);
    struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"b.SOR", "b.SOR"}, {"c.xyz", "c.xyz.sor"}, {"d", "d.sor"}, {"e.sor", "e.sor"}, {"dir.d/f", "dir.d/f.sor"},
    };
    for (auto c : cases) {
        TRef ref((f.dir + c.name).c_str());
        FillTrace(ref, c.name, 1550);
        ASSERT_TRUE(m.Write(&ref)) << c.name;
        // After the write the trace carries the name its file was actually given.
        EXPECT_STREQ(ref.FileName.c_str(), (f.dir + c.written).c_str()) << "the trace keeps the new name";
        TReadBack back(f.dir + c.written);
        ASSERT_TRUE(back.ok) << c.written;
        EXPECT_STREQ(back->GenParams->CID.c_str(), c.name);
    }
    EXPECT_TRUE(f.prompter.boxes.empty());
}

TEST(TModuleFiles, TheFirstModuleWithTheCommandIsTheOnlyOneTried) {
    // Three entries for "trc". The first has no read command, the second no write command, and the
    // third has both, but its commands (13, 14) are not used successfully elsewhere in these
    // tests. Write uses the first entry with a write command, and Read uses the first entry with a
    // read command.
    TFilesFixture f("files-first", "[ext]\ncount=3\n"
                                   "act_01=fake_format.so|-1| 12\next_01=trc|Writes\n"
                                   "act_02=fake_format.so|11| -1\next_02=trc|Reads\n"
                                   "act_03=fake_format.so|13| 14\next_03=trc|Refuses\n");
    TModuleFiles& m = f.files();
    TRef w((f.dir + "a.trc").c_str());
    FillTrace(w, "two modules", 1383);
    ASSERT_TRUE(m.Write(&w));
    // All three entries open the same library file, so counters bound through entry 3 also see
    // calls made through entry 4.
    auto lastIndex = f.FormatExport<int (*)()>(3, "FakeFormatLastIndex");
    EXPECT_EQ(lastIndex(), 3);
    // Write stopped at entry 3 and never loaded entry 4. Entry 4 is loaded only when Read reaches
    // it.
    EXPECT_FALSE(m.GetEntry(4)->Module.IsLoaded());

    TRef r((f.dir + "a.trc").c_str());
    ASSERT_TRUE(m.Read(&r));
    EXPECT_EQ(lastIndex(), 4);
    // The fake module's own reader got the wavelength back from the file its writer produced.
    EXPECT_EQ(r.SorData->GenParams->NW, 1383);
}

TEST(TModuleFiles, AModuleThatFailsLeavesTheFileToTheSorReaderAndWriter) {
    // Entry 3 answers 0 to its read and write commands (13 and 14). Entry 4 names a library that
    // does not exist.
    TFilesFixture f("files-fallback", "[ext]\ncount=2\n"
                                      "act_01=fake_format.so|13| 14\next_01=trc|Refuses\n"
                                      "act_02=missing_module.so|11| 12\next_02=gone|Missing\n");
    TModuleFiles& m = f.files();
    // The module answers 0: a SOR file under its extension is read natively.
    WriteSor(f.dir + "a.trc", "sor inside", 1310);
    TRef a((f.dir + "a.trc").c_str());
    // The module's 0 hands the file to the native reader, so a SOR file saved under ".trc" still
    // opens.
    ASSERT_TRUE(m.Read(&a));
    EXPECT_STREQ(a.SorData->GenParams->CID.c_str(), "sor inside");
    EXPECT_EQ(f.FormatExport<int (*)()>(3, "FakeFormatLastCommand")(), 13);

    // ... and writing goes to the name with ".sor" appended.
    TRef b((f.dir + "b.trc").c_str());
    FillTrace(b, "refused", 1310);
    // When the module declines a write, the native writer saves SOR under the name with ".sor"
    // appended. The module's extension is never given to SOR bytes.
    ASSERT_TRUE(m.Write(&b));
    EXPECT_STREQ(b.FileName.c_str(), (f.dir + "b.trc.sor").c_str());
    EXPECT_TRUE(TReadBack(f.dir + "b.trc.sor").ok);

    // A module that cannot be loaded: logged, then read natively.
    WriteSor(f.dir + "c.gone", "still readable", 1310);
    TRef c((f.dir + "c.gone").c_str());
    // The load failure of missing_module.so is logged, and the file is still read natively as SOR.
    ASSERT_TRUE(m.Read(&c));
    EXPECT_STREQ(c.SorData->GenParams->CID.c_str(), "still readable");
    // Module names resolve against the module loader's ExeDir (the test program's folder), not the
    // fixture's folder. The loader's own reason appears in the parentheses.
    EXPECT_EQ(f.log.Count("M E\t error loading module: " + f.modules.Dll->ExeDir + "missing_module.so (" +
                          f.modules.Dll->LoadError + ")"),
              1);
}

TEST(TModuleFiles, AModuleThatRaisesFailsTheOperation) {
    // Command 15 makes the fake module raise. Unlike an answer of 0, this fails the whole
    // operation, and no native fallback is tried.
    TFilesFixture f("files-raise", "[ext]\ncount=1\nact_01=fake_format.so|15| 15\next_01=trc|Raises\n");
    TModuleFiles& m = f.files();
    WriteSor(f.dir + "a.trc", "sor inside", 1310);
    TRef a((f.dir + "a.trc").c_str());
    // The file holds valid SOR data, yet Read fails, because the module raised.
    EXPECT_FALSE(m.Read(&a));

    TRef b((f.dir + "b.trc").c_str());
    b.NotSaved = 1;
    // NotSaved is set as it would be for a trace with unsaved changes. The write that raises is
    // reported in a box.
    EXPECT_FALSE(m.Write(&b));
    ASSERT_EQ(f.prompter.boxes.size(), 1u);
    // What went wrong inside the module nobody knows: the file is named.
    EXPECT_EQ(f.prompter.boxes[0].text, "Error writing file.\n" + f.dir + "b.trc");
    EXPECT_EQ(f.prompter.boxes[0].caption, f.dir + "b.trc");
    EXPECT_EQ(f.log.Count(ErrorLine("error writing data to file", f.dir + "b.trc")), 1);
}

TEST(TModuleFiles, LoadDataFileAnalysesTracesWithoutEvents) {
    TFilesFixture f("files-load", kFormatIni);
    // The analysis library must be loaded through the host's module loader so that LoadDataFile
    // can pass traces to it. The bound counters then show what was passed.
    ASSERT_TRUE(f.modules.Dll->LoadAuto("fake_automat.so"));
    auto calls = BindExport<int (*)()>(f.modules.Dll->AutoModule, "FakeServiceCalls");
    auto lastCommand = BindExport<int (*)()>(f.modules.Dll->AutoModule, "FakeLastCommand");
    auto lastValue = BindExport<int (*)()>(f.modules.Dll->AutoModule, "FakeLastValue");
    auto lastTrace = BindExport<TSorData* (*)()>(f.modules.Dll->AutoModule, "FakeLastTrace");
    ASSERT_TRUE(calls && lastCommand && lastValue && lastTrace);
    TModuleFiles& m = f.files();

    WriteSor(f.dir + "none.sor", "no events", 1310, 0);
    WriteSor(f.dir + "two.sor", "two events", 1310, 2);
    TFilesFixture::WriteFileText(f.dir + "module.trc", FakeTraceText("from module", 1550));

    TRef none((f.dir + "none.sor").c_str());
    ASSERT_TRUE(m.LoadDataFile(&none));
    EXPECT_EQ(calls(), 1);
    // A trace read with no key events is passed once for analysis, with command acAnalyseIfNoEnd,
    // value −1 and the trace itself.
    EXPECT_EQ(lastCommand(), acAnalyseIfNoEnd);
    EXPECT_EQ(lastValue(), -1);
    EXPECT_EQ(lastTrace(), none.SorData);

    TRef two((f.dir + "two.sor").c_str());
    ASSERT_TRUE(m.LoadDataFile(&two));
    EXPECT_EQ(two.SorData->KeyEvents->Events->GetCount(), 2);
    // A trace that already has key events is not analysed again, so its events stay as read.
    EXPECT_EQ(calls(), 1) << "a trace with events keeps them";

    TRef module((f.dir + "module.trc").c_str());
    ASSERT_TRUE(m.LoadDataFile(&module));
    // A trace read through a format module goes through the same check. The fake text has no
    // events, so it is analysed.
    EXPECT_EQ(calls(), 2);
    EXPECT_EQ(lastTrace(), module.SorData);
    EXPECT_TRUE(f.prompter.boxes.empty());

    // A file that cannot be read: logged and shown with the path as caption and the reason,
    // no analysis.
    TFilesFixture::WriteFileText(f.dir + "broken.sor", std::string(40, '\x7f'));
    const std::vector<unsigned char> whole = ReadFileBytes(f.dir + "two.sor");
    ASSERT_TRUE(WriteFileBytes(f.dir + "cut.sor", std::vector<unsigned char>(whole.begin(), whole.end() - 3)));
    ASSERT_EQ(mkdir((f.dir + "folder.sor").c_str(), 0755), 0);
    // Each expected reason, in the words the holder uses in both its log and its box.
    const struct {
        std::string path;
        std::string reason;
    } failures[] = {
        {f.dir + "absent.sor", "no such file"},
        {f.dir + "folder.sor", "a folder, not a file"},
        {f.dir + "broken.sor", "not a SOR trace (its Map block at offset 0: it cannot be read)"},
        {f.dir + "cut.sor",
         "damaged block 'Cksum' at offset " + std::to_string(whole.size() - 8) + ": it runs past the end of the data"},
    };
    for (const auto& c : failures) {
        TRef bad(c.path.c_str());
        EXPECT_FALSE(m.LoadDataFile(&bad));
        // Every failure is logged once as an error line carrying the path, a colon and the reason.
        EXPECT_EQ(f.log.Count(ErrorLine("error loading data from file", c.path + ": " + c.reason)), 1) << f.log.Text();
        ASSERT_FALSE(f.prompter.boxes.empty());
        std::string reason = c.reason;
        // The box repeats the reason with its first letter capitalised and a full stop after it.
        // For example, "no such file" becomes "No such file.".
        reason[0] = char(std::toupper(reason[0]));
        EXPECT_EQ(f.prompter.boxes.back().text, "Error reading file.\n" + reason + ".");
        EXPECT_EQ(f.prompter.boxes.back().caption, c.path);
        EXPECT_EQ(f.prompter.boxes.back().icon, piError);
    }
    // Four failures give four boxes, and the analysis count stays at 2, because no unread trace is
    // analysed.
    EXPECT_EQ(f.prompter.boxes.size(), 4u);
    EXPECT_EQ(calls(), 2);
}

TEST(TModuleFiles, ATraceReadWithoutSomeBlocksOpensAndSaysWhich) {
    TFilesFixture f("files-unread");
    TSorData t;
    sorfix::MakeTrace(t, 600, false);
    t.WriteExtraBlocks = 0; // the maker's block right before the checksum
    std::vector<uint8_t> b = sorfix::WriteBytes(t);
    // The kept block's Map entry loses its size.
    const std::string name("Vendor", 7);
    // Skips the 7 name bytes and the 2 bytes after them, to the Map entry's 4-byte little-endian
    // size field.
    auto at = std::search(b.begin(), b.begin() + 200, name.begin(), name.end()) - b.begin() + 7 + 2;
    // Reads only the size's low three bytes, which is enough for a block of a few hundred bytes.
    const int32_t size = int32_t(b[size_t(at)] | b[size_t(at) + 1] << 8 | b[size_t(at) + 2] << 16);
    const int32_t minusOne = -1;
    std::memcpy(b.data() + at, &minusOne, 4);
    const std::string path = f.dir + "vendor.sor";
    ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(b.begin(), b.end())));

    TRef ref(path.c_str());
    ASSERT_TRUE(f.files().LoadDataFile(&ref));
    EXPECT_EQ(ref.SorData->SpecialsCount, 0);
    // The Vendor block stands right before the 8-byte checksum block. Its offset is therefore the
    // file size − 8 − its size.
    const std::string offset = std::to_string(b.size() - 8 - size_t(size));
    const std::string line = "block 'Vendor' at offset " + offset +
                             ": the Map gives it the size -1; it was not read: the trace opens without it";
    // The checksum is sought where the skipped block stands: it is in doubt, and so are the
    // bytes after it.
    ASSERT_EQ(ref.UnreadBlocks.size(), 3u);
    EXPECT_EQ(ref.UnreadBlocks[0], line);
    EXPECT_EQ(ref.UnreadBlocks[1].rfind("block 'Cksum' at offset " + offset + ": it does not begin with its name", 0),
              0u);
    EXPECT_EQ(ref.UnreadBlocks[2].rfind("block 'Map' at offset 0: the blocks it lists end", 0), 0u);
    EXPECT_EQ(ref.UnreadFile, path);
    // A trace that opens with notes shows one warning box, captioned with the path and listing
    // each note.
    ASSERT_EQ(f.prompter.boxes.size(), 1u);
    EXPECT_EQ(f.prompter.boxes[0].icon, piWarning);
    EXPECT_EQ(f.prompter.boxes[0].caption, path);
    EXPECT_EQ(f.prompter.boxes[0].text.rfind("Some blocks of this file were not read, or are in doubt:\n" + line, 0),
              0u)
        << f.prompter.boxes[0].text;
    // Each note is also logged once as a warning line.
    EXPECT_EQ(f.log.Count("D W\t block not read or in doubt: " + path + ": " + line), 1) << f.log.Text();

    // Read again whole, the trace forgets what an earlier read left out.
    WriteSor(path, "whole", 1310);
    // Reading the whole file again through the same trace clears the notes and UnreadFile from the
    // earlier read.
    ASSERT_TRUE(f.files().Read(&ref));
    EXPECT_TRUE(ref.UnreadBlocks.empty());
    EXPECT_TRUE(ref.UnreadFile.empty());
}

// A count damaged inside a block opens the trace with the same warning as a block left out, and
// the trace remembers it for the question before a save over its file.
TEST(TModuleFiles, ATraceWithADamagedCountOpensAndSaysWhich) {
    TFilesFixture f("files-doubtful");
    TSorData t;
    sorfix::MakeTrace(t, 600, false);
    std::vector<uint8_t> b = sorfix::WriteBytes(t);
    // "KeyEvents" with its terminating zero is 10 bytes. TNKE's low byte follows right after the
    // name in the block itself.
    const std::string name("KeyEvents", 10);
    // The second occurrence is the block itself (the first is its Map entry): TNKE follows.
    auto entry = std::search(b.begin(), b.end(), name.begin(), name.end());
    auto block = std::search(entry + 1, b.end(), name.begin(), name.end());
    ASSERT_NE(block, b.end());
    const size_t at = size_t(block - b.begin());
    ASSERT_EQ(b[at + 10], 3);
    // With TNKE lowered from 3 to 2, the third event's bytes are read where the block's summary
    // stands. The reader notices that the fields no longer fill the block.
    b[at + 10] = 2; // an event fewer: its bytes would read as the summary
    const std::string path = f.dir + "events.sor";
    ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(b.begin(), b.end())));

    TRef ref(path.c_str());
    // A note from a damaged count opens the trace the same way as a skipped block: one note, the
    // file remembered, and one warning box.
    ASSERT_TRUE(f.files().LoadDataFile(&ref));
    ASSERT_EQ(ref.UnreadBlocks.size(), 1u);
    EXPECT_EQ(ref.UnreadBlocks[0].rfind("block 'KeyEvents' at offset " + std::to_string(at) + ": its fields take ", 0),
              0u)
        << ref.UnreadBlocks[0];
    EXPECT_EQ(ref.UnreadFile, path);
    ASSERT_EQ(f.prompter.boxes.size(), 1u);
    EXPECT_EQ(f.prompter.boxes[0].icon, piWarning);
    EXPECT_NE(f.prompter.boxes[0].text.find(ref.UnreadBlocks[0]), std::string::npos);
}

TEST(TModuleFiles, LoadDataFileWithoutAnAnalysisLibrary) {
    TFilesFixture f("files-load-noauto");
    WriteSor(f.dir + "none.sor", "no events", 1310, 0);
    TRef none((f.dir + "none.sor").c_str());
    // Without an analysis library the trace still loads, and no key events are added.
    EXPECT_TRUE(f.files().LoadDataFile(&none));
    EXPECT_EQ(none.SorData->KeyEvents->Events->GetCount(), 0);
}

TEST(TModuleFiles, AFailedWriteIsReportedAndKeepsTheOldFile) {
    TFilesFixture f("files-write-fail");
    TModuleFiles& m = f.files();
    // A folder that is a file: it cannot be created, nor can the file in it.
    TFilesFixture::WriteFileText(f.dir + "plain", "a file, not a folder");
    TRef ref((f.dir + "plain/x.sor").c_str());
    ref.NotSaved = 1;
    EXPECT_FALSE(m.Write(&ref));
    // A failed write leaves NotSaved as it was, so the trace still counts as unsaved.
    EXPECT_EQ(ref.NotSaved, 1);
    EXPECT_EQ(f.log.Count(ErrorLine("error writing data to file", f.dir + "plain/x.sor")), 1);
    ASSERT_EQ(f.prompter.boxes.size(), 1u);
    // The box gives the system's text for the errno after the path, then a full stop.
    EXPECT_EQ(f.prompter.boxes[0].text,
              "Error writing file.\n" + f.dir + "plain/x.sor: " + std::strerror(ENOTDIR) + ".");
    EXPECT_EQ(f.prompter.boxes[0].caption, f.dir + "plain/x.sor");
    EXPECT_EQ(f.prompter.boxes[0].icon, piError);

    // The disk refuses the bytes (a file size limit, as a full disk would): the trace that was
    // saved there before stays whole.
    WriteSor(f.dir + "old.sor", "old content", 1310);
    std::vector<unsigned char> before = ReadFileBytes(f.dir + "old.sor");
    TRef big((f.dir + "old.sor").c_str());
    FillTrace(big, "new content", 1550, 3);
    // A set of 50000 points makes the new file far larger than the 4096-byte limit set below.
    big.SorData->DataPts->AddSet(50000);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored, so going over the limit makes the write fail with an error instead of
    // ending the process. The limit and the handler are restored before any check, so a failed
    // expectation cannot leave them in place.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = m.Write(&big);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    // The old file is byte-for-byte unchanged, so the new bytes were not written into it in place.
    EXPECT_EQ(ReadFileBytes(f.dir + "old.sor"), before);
    EXPECT_EQ(f.prompter.boxes.size(), 2u);
    EXPECT_STREQ(TReadBack(f.dir + "old.sor")->GenParams->CID.c_str(), "old content");
}

TEST(TModuleFiles, AFailedSaveNamesTheFileAndItsCause) {
    // The system's text, then the file and what the system said went wrong, in the system's
    // words ("No space left on device" in English).
    TFilesFixture f("files-write-cause");
    TModuleFiles& m = f.files();
    struct {
        const char* name;
        int error;
        const char* step;
    } cases[] = {
        {"a full disk", ENOSPC, "write"},
        {"a read-only folder", EROFS, "create"},
        {"a folder without the right to write", EACCES, "create"},
        {"a file that cannot be replaced", EBUSY, "rename"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes are cleared for each case, so each case checks exactly one box.
        f.prompter.boxes.clear();
        const std::string path = f.dir + "trace.sor";
        TRef ref(path.c_str());
        FillTrace(ref, "new", 1310);
        ref.NotSaved = 1;
        {
            // Injects the errno at the named step (write, create or rename) of saves into the
            // scratch folder, for as long as this scope lasts.
            TSaveFault fault(c.error, c.step, f.dir);
            EXPECT_FALSE(m.Write(&ref));
        }
        ASSERT_EQ(f.prompter.boxes.size(), 1u);
        EXPECT_EQ(f.prompter.boxes[0].text, "Error writing file.\n" + path + ": " + std::strerror(c.error) + ".");
        EXPECT_EQ(f.prompter.boxes[0].caption, path);
    }
}

TEST(TModuleFiles, WriteRefListReportsAnyTraceNotWritten) {
    TFilesFixture f("files-list");
    TModuleFiles& m = f.files();
    TFilesFixture::WriteFileText(f.dir + "plain", "a file, not a folder");
    // Each trace is made on the heap and handed to the list. It starts as unsaved, with its Pasted
    // flag as given.
    auto make = [&](const std::string& name, int pasted) {
        auto* ref = new TRef((f.dir + name).c_str());
        FillTrace(*ref, name.c_str(), 1310);
        ref->Pasted = pasted;
        ref->NotSaved = 1;
        return ref;
    };
    {
        TRefList list;
        list.Add(make("own.sor", 0));
        list.Add(make("pasted.sor", 1));
        list.Add(make("second.sor", 0));
        // With the second argument true, pasted traces are skipped: pasted.sor keeps NotSaved 1,
        // and no file is written. Called again with false, the pasted trace is written too.
        EXPECT_TRUE(m.WriteRefList(&list, true));
        EXPECT_EQ(list.GetRef(0)->NotSaved, 0);
        EXPECT_EQ(list.GetRef(1)->NotSaved, 1) << "pasted copies are skipped";
        EXPECT_EQ(list.GetRef(2)->NotSaved, 0);
        EXPECT_FALSE(TReadBack(f.dir + "pasted.sor").ok);
        EXPECT_TRUE(m.WriteRefList(&list, false));
        EXPECT_EQ(list.GetRef(1)->NotSaved, 0);
        EXPECT_TRUE(TReadBack(f.dir + "pasted.sor").ok);
    }
    {
        TRefList list;
        list.Add(make("plain/bad.sor", 0));
        list.Add(make("good.sor", 0));
        // A trace that cannot be written makes the result false. The others in the list are still
        // written, and only the failing trace shows a box.
        EXPECT_FALSE(m.WriteRefList(&list, true)) << "not every trace reached its file";
        EXPECT_EQ(list.GetRef(0)->NotSaved, 1);
        EXPECT_EQ(list.GetRef(1)->NotSaved, 0) << "the others are still written";
        EXPECT_TRUE(TReadBack(f.dir + "good.sor").ok);
        EXPECT_EQ(f.prompter.boxes.size(), 1u);
    }
    // A null list is refused.
    EXPECT_FALSE(m.WriteRefList(nullptr, true));
}

TEST(TModuleFiles, WriteLinkedGroupNamesAndLinksEveryMember) {
    TFilesFixture f("files-group");
    TModuleFiles& m = f.files();
    TRefList list;
    auto* first = new TRef((f.dir + "old_name.sor").c_str());
    FillTrace(*first, "first", 1310);
    first->SorData->Revision = 110;
    first->NotSaved = 1;
    auto* second = new TRef((f.dir + "elsewhere/other.sor").c_str());
    FillTrace(*second, "second", 1550);
    second->NotSaved = 1;
    auto* pasted = new TRef((f.dir + "pasted.sor").c_str());
    FillTrace(*pasted, "pasted", 1625);
    pasted->Pasted = 1;
    list.Add(first);
    list.Add(pasted);
    list.Add(second);

    // Members are named from the given base with "_" and their wavelength: a.sor becomes
    // a_1310.sor and a_1550.sor, in the base's folder, even for a member that lived elsewhere. The
    // pasted member keeps its name and is not written.
    ASSERT_TRUE(m.WriteLinkedGroup(&list, f.dir + "a.sor", true));
    EXPECT_STREQ(first->FileName.c_str(), (f.dir + "a_1310.sor").c_str());
    EXPECT_STREQ(second->FileName.c_str(), (f.dir + "a_1550.sor").c_str());
    EXPECT_STREQ(pasted->FileName.c_str(), (f.dir + "pasted.sor").c_str());
    EXPECT_EQ(first->NotSaved, 0);
    EXPECT_EQ(second->NotSaved, 0);

    TReadBack a1310(f.dir + "a_1310.sor"), a1550(f.dir + "a_1550.sor");
    ASSERT_TRUE(a1310.ok && a1550.ok);
    // Each saved member lists the files of the other saved members only. The pasted trace is not
    // among them.
    EXPECT_EQ(a1310.LinkedNames(), std::vector<std::string>{f.dir + "a_1550.sor"});
    EXPECT_EQ(a1550.LinkedNames(), std::vector<std::string>{f.dir + "a_1310.sor"});
    EXPECT_EQ(a1310->QZVParams->TNWL, 1);
    EXPECT_EQ(a1310->Revision, 110);
    // The group is saved with the first member's revision, 110 here, so that one member differs
    // from its default of 200.
    EXPECT_EQ(a1550->Revision, 110) << "every member takes the first trace's revision";
    EXPECT_STREQ(a1550->GenParams->CID.c_str(), "second");
    EXPECT_FALSE(TReadBack(f.dir + "pasted.sor").ok);
}

TEST(TModuleFiles, LinkedMembersOfOneWavelengthGetTheirOwnFiles) {
    TFilesFixture f("files-group-same");
    TRefList list;
    // Two or more members of one wavelength are told apart by "-2", "-3", … after the first. The
    // ".xyz" extension has no module in this empty table, so ".sor" is used.
    const int16_t waves[] = {1550, 1310, 1550, 1550};
    for (int16_t nw : waves) {
        auto* ref = new TRef;
        FillTrace(*ref, std::to_string(list.GetCount()).c_str(), nw);
        list.Add(ref);
    }
    ASSERT_TRUE(f.files().WriteLinkedGroup(&list, f.dir + "g.xyz", false));
    std::vector<std::string> names = {f.dir + "g_1550.sor", f.dir + "g_1310.sor", f.dir + "g_1550-2.sor",
                                      f.dir + "g_1550-3.sor"};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_STREQ(list.GetRef(int(i))->FileName.c_str(), names[i].c_str());
        TReadBack back(names[i]);
        ASSERT_TRUE(back.ok) << names[i];
        EXPECT_STREQ(back->GenParams->CID.c_str(), std::to_string(i).c_str()) << "no member overwrote another";
        std::vector<std::string> others;
        for (size_t j = 0; j < names.size(); ++j)
            if (j != i) others.push_back(names[j]);
        // Each file names all the other members, in list order, so the files could not have
        // overwritten each other.
        EXPECT_EQ(back.LinkedNames(), others);
    }
}

TEST(TModuleFiles, AFailedGroupMemberIsReported) {
    TFilesFixture f("files-group-fail");
    TFilesFixture::WriteFileText(f.dir + "plain", "a file, not a folder");
    TRefList list;
    for (int16_t nw : {1310, 1550}) {
        auto* ref = new TRef;
        FillTrace(*ref, "x", nw);
        ref->NotSaved = 1;
        list.Add(ref);
    }
    // Neither member can be written beneath a file. Both stay unsaved, and each failure shows its
    // own box.
    EXPECT_FALSE(f.files().WriteLinkedGroup(&list, f.dir + "plain/a.sor", true));
    EXPECT_EQ(list.GetRef(0)->NotSaved, 1);
    EXPECT_EQ(list.GetRef(1)->NotSaved, 1);
    EXPECT_EQ(f.prompter.boxes.size(), 2u);

    TRefList empty;
    // An empty group has nothing to fail and succeeds.
    EXPECT_TRUE(f.files().WriteLinkedGroup(&empty, f.dir + "a.sor", true));
}

TEST(TModuleFiles, AppendWavelengthToNames) {
    TRefList list;
    const struct {
        const char* name;
        int16_t nw;
        int pasted;
    } traces[] = {
        {"/data/run.1/meas_01.sor", 1310, 0},
        {"/data/b.sor", 1550, 0},
        {"/data/c.sor", 1625, 1},
        {"", 1310, 0},
    };
    for (auto t : traces) {
        auto* ref = new TRef(t.name);
        FillTrace(*ref, "x", t.nw);
        ref->Pasted = t.pasted;
        list.Add(ref);
    }
    TModuleFiles files(nullptr);
    // Every name is built from the first trace's name. Its folder and stem "/data/run.1/meas_01"
    // get "_" plus each trace's wavelength, and then ".sor". A pasted trace keeps its name. An
    // empty name is renamed like the others, and a repeated wavelength gets "-2".
    EXPECT_TRUE(files.AppendWavelengthToNames(&list));
    EXPECT_STREQ(list.GetRef(0)->FileName.c_str(), "/data/run.1/meas_01_1310.sor");
    EXPECT_STREQ(list.GetRef(1)->FileName.c_str(), "/data/run.1/meas_01_1550.sor");
    EXPECT_STREQ(list.GetRef(2)->FileName.c_str(), "/data/c.sor");
    EXPECT_STREQ(list.GetRef(3)->FileName.c_str(), "/data/run.1/meas_01_1310-2.sor");

    TRefList empty;
    EXPECT_TRUE(files.AppendWavelengthToNames(&empty));
}

TEST(TModuleFiles, StripNumberSuffix) {
    // Removes the file name's last "_" and everything after it, up to the extension. Underscores
    // in folder names are left alone, and a name without an underscore is kept as it is.
    const char* cases[][2] = {
        {"/d/a_1310.sor", "/d/a.sor"},
        {"/d_1/a.sor", "/d_1/a.sor"},
        {"/d/a_b_c", "/d/a_b"},
        {"a_.sor", "a.sor"},
        {"_x.sor", ".sor"},
        {"plain", "plain"},
        {"", ""},
    };
    for (auto c : cases) {
        std::string name = c[0];
        EXPECT_TRUE(TModuleFiles::StripNumberSuffix(name));
        EXPECT_EQ(name, c[1]) << c[0];
    }
}

TEST(TModuleFiles, NextNumberedName) {
    TModuleFiles files(nullptr);
    std::string name = "kept";
    // Mode 0 with no name recorded yet fails and leaves the name untouched.
    EXPECT_FALSE(files.NextNumberedName(name, 0)) << "no name saved yet";
    EXPECT_EQ(name, "kept");

    // A trailing number keeps its width when incremented, so "07" becomes "08". If the number gets
    // longer, the name widens, so "99" becomes "100". A suffix that is not all digits gets "_01"
    // appended, and a bare "_" becomes "_01". Only the last extension is split off, so "x_7.a"
    // counts as the stem and gets "_01".
    const char* cases[][2] = {
        {"/m/x_07.sor", "/m/x_08.sor"},
        {"/m/x.sor", "/m/x_01.sor"},
        {"/m/x_x7.sor", "/m/x_x7_01.sor"},
        {"/m/x_.sor", "/m/x_01.sor"},
        {"/m/x_99.sor", "/m/x_100.sor"},
        {"/m/x_123", "/m/x_124"},
        {"/m_2/x.sor", "/m_2/x_01.sor"},
        {"/m/x_7.a.sor", "/m/x_7.a_01.sor"},
        {"/m/x_99999999999999999999999.sor", "/m/x_10000000000.sor"},
    };
    for (auto c : cases) {
        std::string last = c[0];
        // Mode −1 records the name as the last save name and returns false. Mode 1 then derives
        // the next name from that record and ignores its argument.
        EXPECT_FALSE(files.NextNumberedName(last, -1));
        EXPECT_EQ(files.Dialogs().GetSaveFileName(), c[0]);
        std::string next = "ignored";
        EXPECT_TRUE(files.NextNumberedName(next, 1));
        EXPECT_EQ(next, c[1]) << c[0];
    }

    // The worked example of an automatic series: each name recorded is the base of the next.
    std::string n = "/m/x_07.sor";
    files.NextNumberedName(n, -1);
    // Mode 0 gives the next name only. Recording it again with −1 makes it the base for the
    // following name, so 07 gives 08 and then 09.
    ASSERT_TRUE(files.NextNumberedName(n, 0));
    EXPECT_EQ(n, "/m/x_08.sor");
    files.NextNumberedName(n, -1);
    ASSERT_TRUE(files.NextNumberedName(n, 0));
    EXPECT_EQ(n, "/m/x_09.sor");

    std::string back;
    // Mode −2 returns the last recorded name. Mode −3 leaves the string unchanged; both report
    // false.
    EXPECT_FALSE(files.NextNumberedName(back, -2));
    EXPECT_EQ(back, "/m/x_08.sor");
    std::string other = "same";
    EXPECT_FALSE(files.NextNumberedName(other, -3));
    EXPECT_EQ(other, "same");
}

TEST(TModuleFiles, DialogsWithoutAGuiAnswerCancel) {
    TModuleFiles files(nullptr);
    std::string name = "x.sor";
    // Without GUI dialogs, both dialogs answer 0 (cancel) and leave the name unchanged.
    EXPECT_EQ(files.ExecuteOpenDialog(name), 0);
    EXPECT_EQ(files.ExecuteSaveDialog(name, true), 0);
    EXPECT_EQ(name, "x.sor");

    // The GUI's dialogs take over; the save dialog's name is theirs.
    struct TGuiDialogs : TModuleFileDialogs {
        int ExecuteSaveDialog(std::string& n, bool) override {
            n = "/chosen/y.sor";
            // The GUI's save dialog records its choice with SetSaveFileName. This is what
            // NextNumberedName then counts from, giving "_01" after "/chosen/y".
            SetSaveFileName(n);
            return 1;
        }
    } gui;
    files.Init(&gui);
    EXPECT_EQ(files.ExecuteSaveDialog(name, false), 1);
    EXPECT_EQ(name, "/chosen/y.sor");
    ASSERT_TRUE(files.NextNumberedName(name, 0));
    EXPECT_EQ(name, "/chosen/y_01.sor");
}

namespace {
// Every call made to the SmoothAgain hook, with its trace and mode, so a test can check them after
// a read.
std::vector<std::pair<TSorData*, int>> g_smoothed;
void RecordSmoothing(TSorData* trace, int mode) { g_smoothed.push_back({trace, mode}); }
} // namespace

TEST(TModuleFiles, ATraceSavedSmoothedIsSmoothedAgain) {
    TFilesFixture f("files-smooth");
    // With the smoothing filter: the points written are the raw ones, and the trace read back
    // shows the same smoothed points again.
    {
        TRef ref((f.dir + "filtered.sor").c_str());
        sorfix::MakeTrace(*ref.SorData, 2000);
        // Smoothing keeps the raw points in RawDataPts. The file is then written with those raw
        // points and marked as filtered.
        TSorFilter(ref.SorData).Apply(5);
        ASSERT_TRUE(ref.SorData->RawDataPts);
        ASSERT_TRUE(WriteSorFile(*ref.SorData, ref.FileName.c_str()));
        TRef back(ref.FileName);
        ASSERT_TRUE(f.files().Read(&back));
        ASSERT_TRUE(back.SorData->RawDataPts) << "smoothed again on reading";
        EXPECT_TRUE(back.SorData->QZVParams->IsFiltered());
        // Read smooths again, so the trace read back shows the same levels at every point sampled.
        for (int32_t i : {0, 500, 1234, 1999}) EXPECT_EQ(back.SorData->GetLevel(i), ref.SorData->GetLevel(i)) << i;
    }
    struct {
        const char* name;
        bool filtered;
        double level;
        int mode; // 0: not smoothed again
    } cases[] = {
        {"plain.sor", false, 1.2, 0},
        {"kernel.sor", true, 1.2, 1},
        {"adaptive.sor", true, 0.0, 5},
    };
    // The hook replaces the real smoothing, so only the call and its mode are checked.
    f.files().SmoothAgain = RecordSmoothing;
    for (auto c : cases) {
        TRef ref((f.dir + c.name).c_str());
        ref.SorData->QZVParams->SetFiltered(c.filtered);
        ref.SorData->QZVParams->SetFLevel(c.level, 1);
        ASSERT_TRUE(WriteSorFile(*ref.SorData, ref.FileName.c_str()));
        g_smoothed.clear();
        TRef back(ref.FileName);
        ASSERT_TRUE(f.files().Read(&back)) << c.name;
        if (c.mode == 0) {
            EXPECT_TRUE(g_smoothed.empty()) << c.name;
        } else {
            ASSERT_EQ(g_smoothed.size(), 1u) << c.name;
            EXPECT_EQ(g_smoothed[0].first, back.SorData);
            EXPECT_EQ(g_smoothed[0].second, c.mode) << c.name;
        }
    }
}

TEST(TModuleFiles, BoxesTakeTheirTextsFromTheLanguageTable) {
    TFilesFixture f("files-language");
    TStringResource table;
    table.Set(TModuleFiles::kTextReadError, "\xce\xf8\xe8\xe1\xea\xe0"); // code page 1251
    // The table is installed only for this one call and removed before the checks, so other tests
    // keep the built-in texts.
    SetStringTable(&table);
    TRef missing((f.dir + "absent.sor").c_str());
    bool loaded = f.files().LoadDataFile(&missing);
    SetStringTable(nullptr);
    EXPECT_FALSE(loaded);
    ASSERT_EQ(f.prompter.boxes.size(), 1u);
    // The box's first line is the table's entry, shown in UTF-8, in place of the built-in text.
    // The reason after it comes from elsewhere and stays in English.
    EXPECT_EQ(f.prompter.boxes[0].text, "\u041e\u0448\u0438\u0431\u043a\u0430\nNo such file.");
}
