/*
 * Tests TBatchDataList and TBatchData. A list is saved to an ini-style .rfl file with [REPORT],
 * [TITLE] and [MAIN] sections and loaded back, with trace names resolved and counts cut to the
 * keys present. Texts that would break a line are refused, the old file survives a failed save,
 * and entries copy and analyse their traces in set ways. Helpers write synthetic traces with the
 * program's own writer, wrap them as entries and write raw list text. When a TModules holding the
 * analysis library is passed in, entries are analysed as they are set or loaded, and the library's
 * exported counters report each call. Captured logs check the warning and error lines each path
 * writes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/batch/Refbatch.h"
#include "app/base/Ref.h"
#include "host/abi/ModuleApi.h"
#include "host/LogCapture.h"
#include "host/modules/Modules.h"
#include "model/Ini.h"
#include "model/SorData.h"
#include "model/SorSave.h"
#include "support/TestData.h"
#include "tests/analysis/TraceBuilder.h"

namespace fs = std::filesystem;

namespace {

// "Протокол", "ОКЛ-01" in code page 1251.
const char kProtocolCp1251[] = "\xCF\xF0\xEE\xF2\xEE\xEA\xEE\xEB 7";
const char kBrandCp1251[] = "\xCE\xCA\xCB-01";

// A small trace with two key events whose cable id names it; written to path.
void WriteTrace(const std::string& path, const char* cid) {
    // Two key events, so every loaded trace can be checked for TNKE 2. An ASSERT failure here
    // returns only from this helper, and the calling test goes on.
    TTraceBuilder b;
    b.Segment(400, 100.0).Fibre(400, -5.0, 0.002);
    auto trace = b.Build();
    trace->GenParams->CID = cid;
    AddKeyEvent(trace.get(), 0, "1F9999");
    AddKeyEvent(trace.get(), 30000, "1E9999");
    ASSERT_TRUE(WriteSorFile(*trace, path.c_str())) << path;
}

// A list entry for the trace file at path (read with the program's own reader) with fields.
TBatchData* Entry(const std::string& path, std::vector<TString> fields) {
    // Reads the file back with the program's reader, so the entry holds exactly what loading a
    // list would give. SetRef with 0 stores it without analysis.
    TRef ref(path.c_str());
    TSorFile file(path.c_str(), "rb");
    ref.SorData->Read(&file);
    EXPECT_EQ(file.status, sfOk) << path;
    auto* entry = new TBatchData;
    entry->SetRef(&ref, 0);
    entry->SetFields(&fields);
    return entry;
}

std::vector<std::string> FieldsOf(const TBatchData* entry) {
    std::vector<std::string> v;
    for (const TString& t : entry->GetFields()) v.emplace_back(t.c_str());
    return v;
}

// The stand-in analysis library: every entry loaded from a list is analysed through it.
struct TFakeAnalysis {
    // Loads the library into modules and binds its five counter exports; the final check catches
    // any export that failed to bind.
    TFakeAnalysis() {
        EXPECT_TRUE(modules.Dll->LoadAuto("fake_automat.so"));
        calls = BindExport<int (*)()>(modules.Dll->AutoModule, "FakeServiceCalls");
        lastCommand = BindExport<int (*)()>(modules.Dll->AutoModule, "FakeLastCommand");
        lastValue = BindExport<int (*)()>(modules.Dll->AutoModule, "FakeLastValue");
        lastTrace = BindExport<TSorData* (*)()>(modules.Dll->AutoModule, "FakeLastTrace");
        lastPointCount = BindExport<int (*)()>(modules.Dll->AutoModule, "FakeLastPointCount");
        EXPECT_TRUE(calls && lastCommand && lastValue && lastTrace && lastPointCount);
    }
    TModules modules;
    int (*calls)() = nullptr;
    int (*lastCommand)() = nullptr;
    int (*lastValue)() = nullptr;
    TSorData* (*lastTrace)() = nullptr;
    int (*lastPointCount)() = nullptr;
};

// Writes a list file of our own.
std::string WriteList(const std::string& dir, const std::string& text) {
    // Every call writes dir/list.rfl, so each new list overwrites the one before.
    std::string path = dir + "/list.rfl";
    EXPECT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
    return path;
}

} // namespace

// SaveToFile with 0 writes only each trace's file name. The expected text shows the layout: a
// blank line after each section, Count and AddFieldCount, then key i for entry i's trace and i_j
// for its field j.
TEST(TBatchDataList, WorkedExampleWrittenInKeyOrderAndReadBack) {
    TLogCapture log("rfl-example-log");
    std::string dir = ScratchDir("rfl-example");
    WriteTrace(dir + "/a.sor", "cable A");
    WriteTrace(dir + "/b.sor", "cable B");

    TBatchDataList list;
    list.SetMode(brmProtocol);
    list.SetProtocol(kProtocolCp1251);
    list.ClearTitles();
    // Eight titles, matching the count a new list starts with.
    const char* titles[8] = {kBrandCp1251, "TU 16.K71", "C-77", "F-1", "D-3", "2050", "2024-05-01", "500"};
    for (const char* t : titles) list.AddTitle(t);
    list.Add(Entry(dir + "/a.sor", {"1", "red", "SM", "blue"}));
    list.Add(Entry(dir + "/b.sor", {"2", "green", "SM", "white"}));

    // No ".rfl" in the name: it is appended; only the traces' file names are written.
    ASSERT_TRUE(list.SaveToFile(dir + "/cable", 0));
    std::string expected = std::string("[REPORT]\nMode=1\nProtocol=") + kProtocolCp1251 +
                           "\n\n"
                           "[TITLE]\nTitleCount=8\n0=" +
                           kBrandCp1251 +
                           "\n1=TU 16.K71\n2=C-77\n3=F-1\n4=D-3\n"
                           "5=2050\n6=2024-05-01\n7=500\n\n"
                           "[MAIN]\nCount=2\nAddFieldCount=4\n"
                           "0=a.sor\n0_0=1\n0_1=red\n0_2=SM\n0_3=blue\n"
                           "1=b.sor\n1_0=2\n1_1=green\n1_2=SM\n1_3=white\n\n";
    EXPECT_EQ(ReadFileText(dir + "/cable.rfl"), expected);

    // Read back: everything as it was, the bare names resolved next to the list, each trace
    // analysed again through the analysis library.
    TFakeAnalysis analysis;
    TBatchDataList loaded(&analysis.modules);
    // Counted just before the load, so only the load's calls are measured.
    int callsBefore = analysis.calls();
    ASSERT_TRUE(loaded.LoadFromFile(dir + "/cable.rfl"));
    EXPECT_EQ(loaded.GetMode(), brmProtocol);
    EXPECT_STREQ(loaded.GetProtocol().c_str(), kProtocolCp1251);
    ASSERT_EQ(loaded.GetTitleCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(loaded.GetTitle(i).c_str(), titles[i]) << i;
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetItem(0)->GetRef()->FileName, (dir + "/a.sor").c_str());
    EXPECT_EQ(loaded.GetItem(1)->GetRef()->FileName, (dir + "/b.sor").c_str());
    EXPECT_STREQ(loaded.GetItem(0)->GetRef()->SorData->GenParams->CID.c_str(), "cable A");
    EXPECT_STREQ(loaded.GetItem(1)->GetRef()->SorData->GenParams->CID.c_str(), "cable B");
    EXPECT_EQ(loaded.GetItem(1)->GetRef()->SorData->KeyEvents->TNKE, 2);
    EXPECT_EQ(FieldsOf(loaded.GetItem(0)), (std::vector<std::string>{"1", "red", "SM", "blue"}));
    EXPECT_EQ(FieldsOf(loaded.GetItem(1)), (std::vector<std::string>{"2", "green", "SM", "white"}));
    EXPECT_TRUE(loaded.Skipped.empty());
    EXPECT_EQ(analysis.calls() - callsBefore, 2);
    EXPECT_EQ(analysis.lastCommand(), acAnalyse);
    EXPECT_EQ(analysis.lastValue(), 0);
    EXPECT_EQ(analysis.lastTrace(), loaded.GetItem(1)->GetRef()->SorData);
    EXPECT_EQ(log.Text().find(" E\t"), std::string::npos) << log.Text();
}

// Saving with 1 writes full trace paths.
TEST(TBatchDataList, TraceNamesResolveAgainstTheListFolder) {
    TLogCapture log("rfl-paths-log");
    std::string traces = ScratchDir("rfl-paths-traces");
    std::string lists = ScratchDir("rfl-paths-lists");
    fs::create_directories(lists + "/sub");
    WriteTrace(traces + "/full.sor", "full");
    WriteTrace(lists + "/sub/rel.sor", "relative");
    WriteTrace(lists + "/bare.sor", "bare");
    WriteFileBytes(lists + "/broken.sor", {'n', 'o', 't', ' ', 's', 'o', 'r'});

    // Full paths from the list written with them; a list name holding ".rfl" in its middle is
    // used as it is.
    TBatchDataList list;
    list.Add(Entry(traces + "/full.sor", {}));
    std::string full = lists + "/saved.rfl.bak";
    ASSERT_TRUE(list.SaveToFile(full, 1));
    EXPECT_FALSE(fs::exists(full + ".rfl"));
    EXPECT_NE(ReadFileText(full).find("0=" + traces + "/full.sor\n"), std::string::npos);

    // Relative names (with or without folders) resolve next to the list, whatever the working
    // folder; missing and unreadable traces are left out and the entries after them load.
    std::string path = WriteList(lists, "[MAIN]\nCount=6\nAddFieldCount=1\n"
                                        "0=sub/rel.sor\n0_0=r\n1=missing.sor\n2=broken.sor\n"
                                        "3=" +
                                            traces + "/full.sor\n3_0=f\n4=bare.sor\n4_0=b\n5=\n");
    // Of the six entries, the missing file, the unreadable file and the empty name are skipped.
    // Skipped lists their resolved paths in order, with "" for the empty name. Fields follow their
    // own entry index, so entry 4's "b" lands on item 2 once the gaps close. The missing and the
    // unreadable trace each log their own warning.
    TBatchDataList loaded;
    EXPECT_TRUE(loaded.LoadFromFile(path));
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_STREQ(loaded.GetItem(0)->GetRef()->SorData->GenParams->CID.c_str(), "relative");
    EXPECT_EQ(loaded.GetItem(0)->GetRef()->FileName, (lists + "/sub/rel.sor").c_str());
    EXPECT_STREQ(loaded.GetItem(1)->GetRef()->SorData->GenParams->CID.c_str(), "full");
    EXPECT_STREQ(loaded.GetItem(2)->GetRef()->SorData->GenParams->CID.c_str(), "bare");
    EXPECT_EQ(FieldsOf(loaded.GetItem(2)), std::vector<std::string>{"b"});
    EXPECT_EQ(loaded.Skipped, (std::vector<std::string>{lists + "/missing.sor", lists + "/broken.sor", ""}));
    EXPECT_EQ(log.Count("D W\t batch list trace not found " + lists + "/missing.sor"), 1);
    EXPECT_EQ(log.Count("D W\t batch list trace not loaded " + lists + "/broken.sor"), 1);
    // No analysis library: the traces are kept as read.
    EXPECT_EQ(loaded.GetItem(1)->GetRef()->SorData->KeyEvents->TNKE, 2);
}

// Each case gives the counts the loaded list must report. Huge counts produce no more titles or
// entries than the keys hold, the list keeps its eight starting titles when TITLE supplies fewer,
// and negative counts leave no titles and no entries. Keys with leading zeros, signs or letters
// are not entries.
TEST(TBatchDataList, CountsAreCutToTheKeysPresent) {
    std::string dir = ScratchDir("rfl-counts");
    WriteTrace(dir + "/t.sor", "t");
    struct {
        const char* text;
        int titles;
        int entries;
        int fields;
    } cases[] = {
        // Ten titles when the file holds ten.
        {"[TITLE]\nTitleCount=10\n0=a\n1=b\n2=c\n3=d\n4=e\n5=f\n6=g\n7=h\n8=i\n9=j\n[MAIN]\nCount=1\n0=t.sor\n", 10, 1,
         1},
        // Huge counts stop at the keys present (the eight header texts always stay).
        {"[TITLE]\nTitleCount=2000000000\n0=a\n1=b\n[MAIN]\nCount=2147483647\nAddFieldCount=1000000000\n"
         "0=t.sor\n0_0=x\n0_1=y\n",
         8, 1, 2},
        // Saved with four fields, AddFieldCount edited to 2: two fields; to 6: six, two empty.
        {"[MAIN]\nCount=1\nAddFieldCount=2\n0=t.sor\n0_0=a\n0_1=b\n0_2=c\n0_3=d\n", 8, 1, 2},
        {"[MAIN]\nCount=2\nAddFieldCount=6\n0=t.sor\n0_0=a\n0_1=b\n0_2=c\n0_3=d\n1=t.sor\n1_0=e\n1_1=f\n1_2=g\n1_3=h\n",
         8, 2, 6},
        // Negative counts read nothing.
        {"[TITLE]\nTitleCount=-3\n0=a\n[MAIN]\nCount=-1\n0=t.sor\n", 0, 0, 0},
        // Keys that are no entry (leading zeros, signs, junk) do not raise a count.
        {"[MAIN]\nCount=5\n0=t.sor\n01=t.sor\n-1=t.sor\nx=t.sor\n0_x=1\n", 8, 1, 1},
    };
    for (const auto& c : cases) {
        TBatchDataList list;
        list.LoadFromFile(WriteList(dir, c.text));
        EXPECT_EQ(list.GetTitleCount(), c.titles) << c.text;
        ASSERT_EQ(list.GetCount(), c.entries) << c.text;
        for (int j = 0; j < c.entries; ++j) EXPECT_EQ(list.GetItem(j)->GetFieldCount(), c.fields) << c.text;
    }

    // Reloads the AddFieldCount=6 case to show the padding fields are empty strings and that
    // GetTitle past the last title gives "".
    TBatchDataList list;
    list.LoadFromFile(WriteList(dir, cases[3].text));
    EXPECT_EQ(FieldsOf(list.GetItem(1)), (std::vector<std::string>{"e", "f", "g", "h", "", ""}));
    EXPECT_STREQ(list.GetTitle(9).c_str(), "");
}

// A line break or '[' in the protocol, a title, a field or a trace name makes SaveToFile return
// false before anything is written. The log names the section and key that broke the rule, for
// example "MAIN 0_1" for entry 0's field 1, and the file from the good save stays byte for byte
// the same.
TEST(TBatchDataList, TextsThatWouldBreakTheirLineAreRefusedAndTheOldFileKept) {
    TLogCapture log("rfl-refused-log");
    std::string dir = ScratchDir("rfl-refused");
    WriteTrace(dir + "/t.sor", "t");
    std::string path = dir + "/list.rfl";
    {
        TBatchDataList good;
        good.Add(Entry(dir + "/t.sor", {"a"}));
        ASSERT_TRUE(good.SaveToFile(path, 0));
    }
    const std::string before = ReadFileText(path);

    enum Where { protocol, title, field, trace };
    struct {
        Where where;
        const char* text;
        const char* key;
    } cases[] = {
        {protocol, "P\n[MAIN]\nCount=99", "REPORT Protocol"},
        {title, "line\rbreak", "TITLE 3"},
        {field, "[x]", "MAIN 0_1"},
        {trace, "/data/[cable]/t.sor", "MAIN 0"},
    };
    for (const auto& c : cases) {
        TBatchDataList list;
        list.Add(Entry(dir + "/t.sor", {"a", "b"}));
        switch (c.where) {
        case protocol: list.SetProtocol(c.text); break;
        case title:
            list.ClearTitles();
            for (int i = 0; i < 8; ++i) list.AddTitle(i == 3 ? c.text : "ok");
            break;
        case field: {
            std::vector<TString> fields{"a", c.text};
            list.GetItem(0)->SetFields(&fields);
            break;
        }
        // The trace name is checked as well, since it is written as a key's value.
        case trace: list.GetItem(0)->GetRef()->FileName = c.text; break;
        }
        EXPECT_FALSE(list.SaveToFile(path, 1)) << c.text;
        EXPECT_EQ(ReadFileText(path), before) << c.text;
        EXPECT_EQ(log.Count(std::string("D E\t batch list not saved: a text holds a line break or '[' ") + path + " (" +
                            c.key + ")"),
                  1)
            << c.text;
    }
}

// The fault hook fails the save step named "rename" with code 5. The save must then report
// failure, log an error and leave the earlier content in place.
TEST(TBatchDataList, FailedSaveIsReportedAndTheOldFileKept) {
    TLogCapture log("rfl-save-fail-log");
    std::string dir = ScratchDir("rfl-save-fail");
    std::string path = dir + "/list.rfl";
    TBatchDataList list;
    list.SetProtocol("first");
    ASSERT_TRUE(list.SaveToFile(path, 1));
    const std::string before = ReadFileText(path);

    SetIniSaveFault([](const char* step, const char*) { return std::string(step) == "rename" ? 5 : 0; });
    list.SetProtocol("second");
    bool saved = list.SaveToFile(path, 1);
    // Removed right after the save so the fault touches only that one call.
    SetIniSaveFault(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileText(path), before);
    EXPECT_EQ(log.Count("D E\t error writing batch list " + path), 1);

    // A folder that does not exist cannot take the list either.
    EXPECT_FALSE(list.SaveToFile(dir + "/no/such/folder/list.rfl", 1));
}

// A list that cannot be read resets the object to a new list's state: passport mode, no protocol,
// the eight default titles, no entries and nothing skipped. One error line is logged.
TEST(TBatchDataList, UnreadableListGivesTheEmptyList) {
    TLogCapture log("rfl-unreadable-log");
    TBatchDataList list;
    list.SetMode(brmProtocol);
    list.SetProtocol("old");
    list.Add(new TBatchData);
    std::string missing = ScratchDir("rfl-unreadable") + "/none.rfl";
    EXPECT_FALSE(list.LoadFromFile(missing));
    EXPECT_EQ(list.GetMode(), brmPassport);
    EXPECT_STREQ(list.GetProtocol().c_str(), "");
    EXPECT_EQ(list.GetTitleCount(), 8);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.Skipped.empty());
    EXPECT_EQ(log.Count("D E\t error reading batch list " + missing), 1);
}

// SetRef with 1 copies the source into the entry's own trace and analyses that copy, so later
// edits to the source do not reach the entry. SetFields(nullptr) gives the default four empty
// fields, and passing the entry its own vector keeps them. Out-of-range GetField and GetItem give
// "" and nullptr, and Delete and Exchange with a bad index change nothing.
TEST(TBatchDataList, EntriesAndTitles) {
    TFakeAnalysis analysis;
    TBatchDataList list(&analysis.modules);
    EXPECT_EQ(list.GetTitleCount(), 8);
    EXPECT_EQ(list.GetMode(), brmPassport);

    TRef source("/x/one.sor");
    source.SorData->GenParams->CID = "one";
    auto* first = new TBatchData(&analysis.modules);
    int calls = analysis.calls();
    first->SetRef(&source, 1); // copied, then analysed
    EXPECT_EQ(analysis.calls(), calls + 1);
    EXPECT_EQ(analysis.lastTrace(), first->GetRef()->SorData);
    EXPECT_NE(first->GetRef()->SorData, source.SorData);
    source.SorData->GenParams->CID = "changed later";
    EXPECT_STREQ(first->GetRef()->SorData->GenParams->CID.c_str(), "one");
    first->SetFields(nullptr);
    EXPECT_EQ(FieldsOf(first), (std::vector<std::string>{"", "", "", ""}));
    first->SetFields(&first->GetFields()); // its own fields
    EXPECT_EQ(first->GetFieldCount(), 4);
    EXPECT_STREQ(first->GetField(4).c_str(), "");
    EXPECT_STREQ(first->GetField(-1).c_str(), "");

    auto* second = new TBatchData;
    std::vector<TString> mn{"m", "n"};
    second->SetFields(&mn);
    EXPECT_EQ(list.Add(first), 0);
    EXPECT_EQ(list.Add(second), 1);
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    list.Delete(2);      // nothing
    list.Exchange(0, 2); // nothing
    EXPECT_EQ(list.GetCount(), 2);
    list.Exchange(0, 1);
    EXPECT_EQ(list.GetItem(0), second);
    EXPECT_EQ(list.GetItems(), (std::vector<TBatchData*>{second, first}));

    // Assign copies the entries deeply, without analysis, and leaves titles, mode and name.
    TBatchDataList copy;
    copy.SetMode(brmProtocol);
    copy.ClearTitles();
    copy.AddTitle("own");
    calls = analysis.calls();
    copy.Assign(list);
    EXPECT_EQ(analysis.calls(), calls);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_NE(copy.GetItem(1), first);
    EXPECT_NE(copy.GetItem(1)->GetRef()->SorData, first->GetRef()->SorData);
    EXPECT_STREQ(copy.GetItem(1)->GetRef()->SorData->GenParams->CID.c_str(), "one");
    EXPECT_EQ(copy.GetItem(1)->GetRef()->FileName, "/x/one.sor");
    EXPECT_EQ(FieldsOf(copy.GetItem(0)), (std::vector<std::string>{"m", "n"}));
    EXPECT_EQ(copy.GetTitleCount(), 1);
    EXPECT_EQ(copy.GetMode(), brmProtocol);

    list.Delete(0);
    EXPECT_EQ(list.GetItems(), std::vector<TBatchData*>{first});
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetTitleCount(), 0);
    EXPECT_STREQ(list.GetTitle(0).c_str(), "");
}

// Way 0 is SetRef without analysis, way 1 SetRef with it, and way 2 TakeRef of a separately owned
// copy with it. In every way the entry keeps the file name, parameters and key events, but drops
// the data points, raw points and special blocks. When analysed, the library still saw all 400
// points, so the points are dropped only after analysis.
TEST(TBatchData, KeepsParametersAndEventsAndLetsGoOfThePointsOnceAnalysed) {
    TFakeAnalysis analysis;
    TTraceBuilder b;
    b.Segment(400, 100.0).Fibre(400, -5.0, 0.002);
    TRef source("/x/fibre.sor");
    source.SorData->Assign(*b.Build());
    source.SorData->GenParams->CID = "cable 9";
    source.SorData->FxdParams->AW = 13100;
    AddKeyEvent(source.SorData, 0, "1F9999");
    AddKeyEvent(source.SorData, 30000, "1E9999");
    auto* special = new TSorBlockSpecial;
    special->Name = "Maker";
    special->SetBytes("0123456789", 10);
    source.SorData->Specials->Add(special);
    // The count is set by hand to match the one block added to Specials.
    source.SorData->SpecialsCount = 1;
    ASSERT_EQ(source.SorData->DataPts->TNDP, 400);

    // SetRef with and without the analysis; TakeRef as the list's loading uses it.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        TBatchData entry(&analysis.modules);
        const int calls = analysis.calls();
        if (way == 2) {
            // TakeRef receives the copy by moving the unique_ptr in.
            auto own = std::make_unique<TRef>();
            own->Assign(source);
            entry.TakeRef(std::move(own), 1);
        } else {
            entry.SetRef(&source, way);
        }
        EXPECT_EQ(analysis.calls() - calls, way == 0 ? 0 : 1);
        if (way != 0) {
            EXPECT_EQ(analysis.lastTrace(), entry.GetRef()->SorData);
            EXPECT_EQ(analysis.lastPointCount(), 400); // the analysis saw every point
        }
        const TSorData& kept = *entry.GetRef()->SorData;
        EXPECT_EQ(kept.DataPts->TNDP, 0);
        EXPECT_EQ(kept.RawDataPts, nullptr);
        EXPECT_EQ(kept.Specials->GetCount(), 0);
        EXPECT_EQ(kept.SpecialsCount, 0);
        EXPECT_EQ(entry.GetRef()->FileName, "/x/fibre.sor");
        EXPECT_STREQ(kept.GenParams->CID.c_str(), "cable 9");
        EXPECT_EQ(kept.FxdParams->AW, 13100);
        EXPECT_EQ(kept.FxdParams->GI, source.SorData->FxdParams->GI);
        EXPECT_EQ(kept.KeyEvents->TNKE, 2);
        EXPECT_EQ(kept.KeyEvents->Events->GetCount(), 2);
    }
    // The source keeps everything.
    EXPECT_EQ(source.SorData->DataPts->TNDP, 400);
    EXPECT_EQ(source.SorData->Specials->GetCount(), 1);
}
