/*
 * Tests the start-up and shut-down pieces of the main window without a window: TMainLifetime's
 * create and delete bookkeeping, reading and reporting the settings file, the first activation,
 * and clearing the run state. TRecordingPrompter installs itself as the prompter for its lifetime
 * and records "caption|text" of every box, so tests can assert that nothing, or exactly one thing,
 * was shown. TActivationRun hands RunFirstActivation callbacks that only log a word each, so the
 * order of its steps can be compared as a list of strings.
 */
#include "app/MainStartup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <climits>

#include "app/base/Prompter.h"
#include "model/Ini.h"
#include "support/TestData.h"
#include "tests/host/SaveFault.h"

namespace {

// Answers every box with OK and keeps what it was asked.
class TRecordingPrompter : public TPrompter {
public:
    TRecordingPrompter() { SetPrompter(this); }
    // The destructor clears the prompter instead of restoring an earlier one, so two instances
    // must not overlap.
    ~TRecordingPrompter() override { SetPrompter(nullptr); }
    // Icon and buttons are ignored, and every box is answered with OK.
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon, TPromptButtons) override {
        Boxes.push_back(caption + "|" + text);
        return prOk;
    }
    std::vector<std::string> Boxes;
};

TEST(MainLifetime, ObjectsAreMadeInOrderAndDeletedInTheCloseOrder) {
    TMainLifetime life;
    std::vector<std::string> log;
    for (int i = 0; i < kMainObjectCount; ++i) {
        // moDevice and moParameters get no steps, but Create and DeleteAll still record them in
        // History in their places.
        TMainObject o = TMainObject(i);
        // The device object and the parameter tables have no steps in this test: they still
        // keep their places.
        if (o == moDevice || o == moParameters) continue;
        life.Bind(
            o, [&log, o] { log.push_back(std::string("+") + MainObjectName(o)); },
            [&log, o] { log.push_back(std::string("-") + MainObjectName(o)); });
    }
    for (int i = 0; i < kMainObjectCount; ++i) life.Create(TMainObject(i));
    // A second Create of an object already made runs no step, and a second DeleteAll deletes
    // nothing more.
    life.Create(moLog); // made once
    life.DeleteAll();
    life.DeleteAll(); // deleted once
    // Deletion follows its own close order, not the reverse of creation: the module host goes
    // after the log and before the traces, and the string table goes last.
    EXPECT_EQ(log, (std::vector<std::string>{"+string table", "+overview",       "+buffer trace", "+template trace",
                                             "+log",          "+distance unit",  "+thresholds",   "+module host",
                                             "+event table",  "+batch list",     "-batch list",   "-event table",
                                             "-thresholds",   "-distance unit",  "-log",          "-module host",
                                             "-buffer trace", "-template trace", "-overview",     "-string table"}));
    // History holds one record per create and one per delete, unbound objects included, so the
    // delete records start at index kMainObjectCount.
    ASSERT_EQ(life.History.size(), size_t(2 * kMainObjectCount));
    // The device object goes before the module host, which frees the link driver.
    auto at = [&](TMainObject o) {
        for (size_t i = kMainObjectCount; i < life.History.size(); ++i)
            if (life.History[i].Object == o) return i;
        return size_t(0);
    };
    EXPECT_LT(at(moDevice), at(moModules));
    EXPECT_LT(at(moBatchList), at(moParameters));
    EXPECT_FALSE(life.IsCreated(moStringTable));
}

TEST(MainLifetime, OnlyObjectsMadeAreDeleted) {
    TMainLifetime life;
    int deleted = 0;
    // A null create step is allowed. Only objects actually created get their delete step run, so
    // moModules' step never fires.
    life.Bind(moLog, nullptr, [&] { ++deleted; });
    life.Bind(moModules, nullptr, [&] { ++deleted; });
    life.Create(moLog);
    life.DeleteAll();
    EXPECT_EQ(deleted, 1);
}

TEST(MainSettings, KeysAndDefaults) {
    std::string dir = ScratchDir("main_settings");
    // A missing file gives zero levels, no library name and an explanation in NoAutoModule. A file
    // with the auto key leaves that explanation empty.
    TMainSettings none = ReadMainSettings(dir + "/missing.ini");
    EXPECT_EQ(none.LogLevel, 0);
    EXPECT_EQ(none.Excel, 0);
    EXPECT_EQ(none.AutoModule, "");
    EXPECT_EQ(none.NoAutoModule,
              "This settings file is missing, so it names no analysis library (key auto of section [modules]).");
    std::string path = dir + "/Vantrel.ini";
    std::string text = "[common]\nloglevel=5\nexcel=1\n[modules]\nauto=automat.so\ninfo=MelidraD.so\n";
    ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
    TMainSettings s = ReadMainSettings(path);
    EXPECT_EQ(s.LogLevel, 5);
    EXPECT_EQ(s.Excel, 1);
    EXPECT_EQ(s.AutoModule, "automat.so");
    EXPECT_EQ(s.InfoModule, "MelidraD.so");
    EXPECT_EQ(s.NoAutoModule, "");
    EXPECT_EQ(ReadFileText(path), text); // read only
}

// Runs the first activation with calls that record what they were asked.
struct TActivationRun {
    std::vector<std::string> calls;
    TFirstActivationCalls Calls() {
        TFirstActivationCalls c;
        // Every callback only appends a word, so the test sees which steps ran and in what order.
        c.SetCaption = [this](const std::string& t) { calls.push_back("caption " + t); };
        c.OpenFile = [this](const std::string& f) { calls.push_back("open " + f); };
        c.RestorePlacement = [this] { calls.push_back("placement"); };
        c.RegisterFileTypes = [this] { calls.push_back("register"); };
        c.SetSaveAsExSetup = [this](const std::string& f) { calls.push_back("save-as setup " + f); };
        c.AcceptDroppedFiles = [this] { calls.push_back("drops"); };
        c.Minimize = [this] { calls.push_back("minimize"); };
        c.ConnectDevice = [this] {
            calls.push_back("connect");
            return 0;
        };
        c.StartAveragedMeasurement = [this] { calls.push_back("measure"); };
        c.StateChanged = [this](int r) { calls.push_back("state " + std::to_string(r)); };
        return c;
    }
};

TEST(FirstActivation, CommandLineWritesTheHardwareKeysOpensAndConnects) {
    std::string dir = ScratchDir("first_activation");
    std::string ini = dir + "/Vantrel.ini";
    TMainState state;
    state.Preferences.CheckDevice = 0;
    state.Preferences.KeepPosSize = 0;
    state.Preferences.KeepWorkDir = 0;
    state.Preferences.SaveAsExSetupFile = "plan._sa";
    state.FirstActivation = 1;
    TActivationRun run;
    // -n and -p write the hardware keys (port type tcpS) and turn CheckDevice on, so the
    // connection is tried. The file opens before the -h caption is set, and FirstActivation is
    // cleared, so the second run below does nothing.
    RunFirstActivation(state, {"Vantrel", "-n", "10.0.0.5", "-p", "4001", "a.sor", "-h", "Lab"}, ini, run.Calls());
    EXPECT_EQ(run.calls, (std::vector<std::string>{"open a.sor", "caption OTDR Lab", "save-as setup plan._sa", "drops",
                                                   "connect", "state 0"}));
    TIni file(ini.c_str());
    ASSERT_EQ(file.Load(), 0);
    EXPECT_STREQ(file.ReadString("hardware", "port_type", ""), "tcpS");
    EXPECT_STREQ(file.ReadString("hardware", "port_name", ""), "10.0.0.5");
    EXPECT_STREQ(file.ReadString("hardware", "port_speed", ""), "4001");
    EXPECT_EQ(state.Preferences.CheckDevice, 1);
    EXPECT_EQ(state.ConnectTried, 1);
    EXPECT_EQ(state.FirstActivation, 0);

    // Later activations do nothing.
    run.calls.clear();
    RunFirstActivation(state, {"Vantrel", "b.sor"}, ini, run.Calls());
    EXPECT_TRUE(run.calls.empty());
}

TEST(FirstActivation, AutoStartAndThePreferenceSteps) {
    std::string dir = ScratchDir("first_activation_auto");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    TMainState state;
    state.Preferences.CheckDevice = 0;
    state.Preferences.RegExtOnStart = 1;
    state.Preferences.EnableFilesDrop = 0;
    state.Preferences.WorkDir = dir.c_str();
    state.FirstActivation = 1;
    TActivationRun run;
    // "/auto" as the first argument is opened as a file, while "/AUTO" sets AutoStart, adding
    // minimize and measure after connect. RegExtOnStart adds register, a placement is restored,
    // and no drops step runs because EnableFilesDrop is 0.
    RunFirstActivation(state, {"Vantrel", "/auto", "/AUTO"}, dir + "/Vantrel.ini", run.Calls());
    EXPECT_EQ(run.calls, (std::vector<std::string>{"open /auto", "placement", "register", "save-as setup ", "minimize",
                                                   "connect", "measure", "state 0"}));
    EXPECT_EQ(state.AutoStart, 1);
    char now[PATH_MAX];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    // The work-directory preference changes the process's current folder, so the test restores the
    // saved one afterwards.
    EXPECT_EQ(std::string(now), dir);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(FirstActivation, RefusedAndUnsavedValuesAreReported) {
    TRecordingPrompter prompter;
    std::string dir = ScratchDir("first_activation_refused");
    std::string ini = dir + "/Vantrel.ini";
    std::string text = "[modules]\nauto=automat.so\n";
    ASSERT_TRUE(WriteFileBytes(ini, std::vector<unsigned char>(text.begin(), text.end())));
    TMainState state;
    state.Preferences.CheckDevice = 0;
    state.FirstActivation = 1;
    TActivationRun run;
    // A host with a line break and a port with brackets are both refused. Nothing reaches the
    // file, CheckDevice stays off, no connection is tried, and no box is shown.
    RunFirstActivation(state, {"Vantrel", "-n", "h\nauto=/tmp/evil.so", "-p", "[x]"}, ini, run.Calls());
    EXPECT_EQ(ReadFileText(ini), text); // nothing written
    EXPECT_EQ(state.Preferences.CheckDevice, 0);
    EXPECT_EQ(state.ConnectTried, 0);
    EXPECT_TRUE(prompter.Boxes.empty()); // refusals are logged

    // A settings file that cannot be written: the save is reported, not passed over.
    state.FirstActivation = 1;
    // The command line is cleared and FirstActivation set again, or the earlier refused values and
    // the finished activation would carry over.
    state.CommandLine.Clear();
    RunFirstActivation(state, {"Vantrel", "-p", "4001"}, dir + "/no/such/folder/Vantrel.ini", run.Calls());
    ASSERT_EQ(prompter.Boxes.size(), 1u);
    EXPECT_NE(prompter.Boxes[0].find("Error writing file."), std::string::npos);
    // rfind with position 0 checks a prefix: the box's caption is "Error!".
    EXPECT_EQ(prompter.Boxes[0].rfind("Error!|", 0), 0u);
}

TEST(MainSettings, ReportOfASave) {
    TRecordingPrompter prompter;
    // A successful save shows nothing and passes its result through.
    EXPECT_EQ(ReportSettingsSave(iniSaveOk, "/x/ref_user.ini"), iniSaveOk);
    EXPECT_TRUE(prompter.Boxes.empty());
    ReportSettingsSave(iniSaveDenied, "/x/ref_user.ini");
    // A save that failed: the system's words for its cause follow the text.
    TIni ini("/x/no/such/folder/ref_user.ini");
    ReportSettingsSave(ini.Save(nullptr), "/x/no/such/folder/ref_user.ini");
    // A read-only file system is no missing permission.
    {
        // TSaveFault makes the save fail with EROFS for its scope, and the report gives the
        // system's words for it, not the no-permission text used for iniSaveDenied.
        TSaveFault readOnly(EROFS, "create");
        ReportSettingsSave(ini.Save(nullptr), "/x/no/such/folder/ref_user.ini");
    }
    EXPECT_EQ(prompter.Boxes, (std::vector<std::string>{"Error!|/x/ref_user.ini - Error writing file: no write "
                                                        "permissions.",
                                                        "Error!|/x/no/such/folder/ref_user.ini - Error writing file. " +
                                                            std::string(std::strerror(ENOENT)) + ".",
                                                        "Error!|/x/no/such/folder/ref_user.ini - Error writing file. " +
                                                            std::string(std::strerror(EROFS)) + "."}));
}

TEST(MainState, RunStateIsCleared) {
    TMainState s;
    s.CommandLine.Take("-n");
    s.SeriesCount = 3;
    s.NoToAll = 1;
    s.CorrectZero = 1;
    s.Measuring = 1;
    s.SavedAsOnce = 1;
    // ClearRunState resets the taken command-line options, the counters and flags, and the two
    // atomic flags, which are read with load().
    s.ClearRunState();
    EXPECT_EQ(s.CommandLine.PortName.State, 0);
    EXPECT_EQ(s.SeriesCount, 0);
    EXPECT_EQ(s.NoToAll, 0);
    EXPECT_EQ(s.CorrectZero.load(), 0);
    EXPECT_EQ(s.Measuring.load(), 0);
    EXPECT_EQ(s.SavedAsOnce, 0);
}

} // namespace
