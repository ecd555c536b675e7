// The measurement session without a window: runs of the scripted stand-in measurement library
// (fake_measure_script.so) driven through the step loop as the measurement thread drives it, with
// the analysis stand-in (fake_automat.so) and a recording window link; what the files, the
// series, the messages and the workbook's trace make of each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/math/Thresholds.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "host/abi/MeasParams.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/RangeView.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/MeasureSession.h"
#include "host/device/OTDR.h"
#include "host/device/sd_MeasCore.h"
#include "host/modules/ModuleDll.h"
#include "host/modules/ModuleFiles.h"
#include "host/modules/Modules.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "support/BoxRecorder.h"
#include "tests/device/BeepRecorder.h"
#include "tests/device/DeviceFixture.h"
#include "tests/host/LogCapture.h"
#include "tests/host/SaveFault.h"

namespace fs = std::filesystem;

namespace {

// What the session asked of its window, in order ("progress 1 3", "title x", ...).
struct TWindowCalls {
    std::vector<std::string> Calls;
    std::string Status;
    int Redraws = 0;
    int Next = 0;
    bool Has(const std::string& call) const {
        for (const std::string& c : Calls)
            if (c == call) return true;
        return false;
    }
};

class MeasureSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = ScratchDir(name) + "/";
        log = std::make_unique<TLogCapture>(name);
        device = std::make_unique<TOTDR>(&modules, dir);
        const std::string script = FakePath("fake_measure_script.so");
        ASSERT_TRUE(modules.Dll->LoadMeasure(script, device.get()));
        ASSERT_TRUE(scriptControls.Load(script)) << scriptControls.LastError();
        Bind<void (*)()>(scriptControls, "FakeScriptReset")();
        ASSERT_TRUE(modules.Dll->LoadAuto(FakePath("fake_automat.so")));
        ASSERT_TRUE(automatControls.Load(FakePath("fake_automat.so")));
        analysesBefore = AnalysisCalls();
        parameters = std::make_unique<TArrayParameters>(26, (dir + "param26.ini").c_str());
        session = std::make_unique<TMeasureSession>(series, Link());
    }

    TMeasureWindowLink Link() {
        TMeasureWindowLink link;
        link.Device = [this] { return device.get(); };
        link.Modules = [this] { return &modules; };
        link.Thresholds = [this]() -> const TTH* { return &thresholds; };
        link.Parameters = [this] { return parameters.get(); };
        link.Traces = [this] { return &traces; };
        link.Preferences = [this]() -> const TRefPreferences* { return &preferences; };
        link.Unattended = [this] { return unattended; };
        link.SavedAsOnce = [this] { return savedAsOnce; };
        link.ExcelExport = [] { return true; };
        link.AppFile = [this](const char* file) { return dir + file; };
        link.ProgressBegin = [this](bool averaged, int maximum) {
            window.Calls.push_back("progress " + std::to_string(averaged) + " " + std::to_string(maximum));
        };
        link.ProgressEnd = [this] { window.Calls.push_back("progress end"); };
        link.SetTitle = [this](const std::string& title) { window.Calls.push_back("title " + title); };
        link.SetModified = [this](bool modified) { window.Calls.push_back("modified " + std::to_string(modified)); };
        link.TracesRenamed = [this] { window.Calls.push_back("renamed"); };
        link.StatusMessage = [this](const std::string& text) { window.Status = text; };
        link.StartNext = [this](bool fast) { window.Calls.push_back("next " + std::to_string(fast)); };
        return link;
    }

    void Set(const char* key, int value) {
        EXPECT_TRUE(Bind<bool (*)(const char*, int)>(scriptControls, "FakeScriptSet")(key, value)) << key;
    }
    // Analyses since the test began (the stand-in counts for the whole process).
    int AnalysisCalls() { return Bind<int (*)()>(automatControls, "FakeServiceCalls")() - analysesBefore; }

    // One run as the window and the measurement thread make it: a new trace in the window, the
    // step loop with each result shown, a step error reported, the finish and the workbook's
    // copy. cancelAfter: a quick stop once that many results were shown. The run's end.
    TMeasureRunEnd Run(int cancelAfter = -1) {
        TMeasureRunEnd end;
        device->Averaging = averaged ? 1 : 0;
        if (!device->InitMeasure()) {
            ADD_FAILURE() << "the start was refused: " << device->MeasureError;
            return end;
        }
        std::unique_ptr<TRef> ref = session->NewTrace("meas%02d.sor");
        session->MeasRef = ref.get();
        traces.Add(ref.release());
        SetWholeView(*device->View);
        int shown = 0;
        TStepLoopCalls calls;
        calls.Step = [this](int* state) { return device->MeasStep(state); };
        calls.SetVisibleView = [] {};
        calls.HandOver = [this](int state) { return IsHandOver(state, *device->Trace); };
        calls.ShowData = [&] {
            if (session->ShowData(*device->Trace, shown == 0)) session->MoveProgress(*device->Trace);
            if (++shown == cancelAfter) device->StopRequest = stopCancel;
        };
        calls.Terminated = [] { return false; };
        calls.StopRequest = &device->StopRequest;
        const TStepLoopEnd loop = RunStepLoop(calls);
        if (loop.Result != 0) session->StepError(loop.Result, loop.RaisedText);
        end.Cancelled = loop.RunState == msCancel;
        end.Result = loop.Result;
        end.DoFilter = doFilter;
        written = session->Finish(end, true, [this] { ++window.Redraws; });
        workbook = session->ExportTrace(&traces, end.Failed());
        return end;
    }

    TSorData& Trace(int i) { return *traces.GetSorData(i); }

    std::string dir;
    std::unique_ptr<TLogCapture> log;
    TModules modules;
    std::unique_ptr<TOTDR> device;
    TDynamicLibrary scriptControls;
    TDynamicLibrary automatControls;
    std::unique_ptr<TArrayParameters> parameters;
    TTH thresholds;
    TRefPreferences preferences;
    TRefList traces;
    TMeasureSeries series;
    TWindowCalls window;
    std::unique_ptr<TMeasureSession> session;
    bool unattended = false;
    bool savedAsOnce = false;
    bool doFilter = false;
    bool averaged = true;
    int analysesBefore = 0;
    bool written = false;
    std::unique_ptr<TSorData> workbook;
    TBeeps beeps;
    TBoxes boxes;
};

} // namespace

TEST_F(MeasureSessionTest, AGoodAveragedRunWritesItsFilesAndTheNumberedSave) {
    // A trace was saved under a chosen name before: the run takes the next number after it.
    preferences.FileAutonumbering = 1;
    preferences.SaveAfter1st = 1;
    savedAsOnce = true;
    std::string chosen = dir + "fibre_07.sor";
    modules.Files->NextNumberedName(chosen, -1);

    const TMeasureRunEnd end = Run();
    EXPECT_FALSE(end.Failed());
    EXPECT_TRUE(written);
    TSorData& t = Trace(0);
    EXPECT_EQ(t.FxdParams->NAV, 3 * 4096);
    EXPECT_STREQ(t.SupParams->MFID.c_str(), "Qirel");
    EXPECT_EQ(t.Progress.Mode, 0u);
    EXPECT_EQ(t.FxdParams->ET, TraceThresholds(thresholds).ET);
    EXPECT_EQ(AnalysisCalls(), 1);
    EXPECT_EQ(Bind<int (*)()>(automatControls, "FakeLastCommand")(), acAnalyseIfNoEnd);

    // meas.sor holds the trace, damp.txt its dump.
    TSorData saved;
    {
        TSorFile f((dir + "meas.sor").c_str(), "rb");
        saved.Read(&f);
    }
    EXPECT_EQ(saved.GetPointCount(), t.GetPointCount());
    EXPECT_NE(ReadFileText(dir + "damp.txt").find("FxdParams"), std::string::npos);

    // The numbered save: the file, the window's title, all saved; then the complete series' trace
    // names take their wavelengths.
    EXPECT_TRUE(fs::exists(dir + "fibre_08.sor"));
    EXPECT_EQ(traces.GetRef(0)->NotSaved, 0);
    EXPECT_EQ(window.Calls, (std::vector<std::string>{"progress 1 3", "title fibre_08.sor", "modified 0",
                                                      "progress end", "renamed"}));
    EXPECT_EQ(window.Redraws, 1);
    EXPECT_TRUE(window.Status.empty());
    EXPECT_EQ(beeps.beeps, 2);
    EXPECT_EQ(beeps.tones, (std::vector<int>{2000 * 10000 + 1500}));
    EXPECT_TRUE(boxes.Texts.empty());
    // No laser file: the series is complete.
    EXPECT_EQ(series.SeriesCount, 0);
    ASSERT_NE(workbook, nullptr);
    EXPECT_EQ(workbook->GetPointCount(), t.GetPointCount());
}

// The numbered save writes over no file that is already there unasked: the user is asked (No
// keeps the file, and the trace stays unsaved under its name; Yes replaces it); an unattended run
// keeps the file and logs it. The name counts as used either way: the next run takes the number
// after it.
TEST_F(MeasureSessionTest, TheNumberedSaveAsksBeforeReplacingAFile) {
    // Answers Yes or No to every box, and records its text.
    class TAnswer : public TPrompter {
    public:
        int MessageBox(const std::string& text, const std::string&, TPromptIcon, TPromptButtons) override {
            Texts.push_back(text);
            return Answer;
        }
        int Answer = prNo;
        std::vector<std::string> Texts;
    } answer;
    SetPrompter(&answer);
    preferences.FileAutonumbering = 1;
    preferences.SaveAfter1st = 1;
    savedAsOnce = true;
    std::string chosen = dir + "fibre_07.sor";
    modules.Files->NextNumberedName(chosen, -1);
    for (const char* name : {"fibre_08.sor", "fibre_10.sor", "fibre_11.sor"})
        ASSERT_TRUE(WriteFileText(dir + name, "another trace"));

    Run();
    EXPECT_EQ(ReadFileText(dir + "fibre_08.sor"), "another trace");
    ASSERT_EQ(answer.Texts.size(), 1u);
    EXPECT_EQ(answer.Texts[0], "The next numbered name is a file that is already there:\n" + dir +
                                   "fibre_08.sor\nSaving replaces what it holds now. Save anyway?");
    EXPECT_EQ(Trace(0).Progress.Mode, 0u);
    EXPECT_EQ(traces.GetRef(0)->NotSaved, 1);
    EXPECT_FALSE(window.Has("title fibre_08.sor"));
    EXPECT_FALSE(window.Has("modified 0"));

    // The next number is free.
    Run();
    EXPECT_EQ(answer.Texts.size(), 1u);
    EXPECT_EQ(traces.GetRef(1)->NotSaved, 0);
    EXPECT_TRUE(fs::exists(dir + "fibre_09.sor"));

    answer.Answer = prYes;
    Run();
    EXPECT_EQ(answer.Texts.size(), 2u);
    EXPECT_EQ(traces.GetRef(2)->NotSaved, 0);
    EXPECT_NE(ReadFileText(dir + "fibre_10.sor"), "another trace");

    unattended = true;
    Run();
    EXPECT_EQ(answer.Texts.size(), 2u) << "nobody answers a box in an unattended run";
    EXPECT_EQ(ReadFileText(dir + "fibre_11.sor"), "another trace");
    EXPECT_NE(log->Text().find("the numbered save does not replace it: " + dir + "fibre_11.sor"), std::string::npos)
        << log->Text();
    SetPrompter(&boxes);
}

TEST_F(MeasureSessionTest, FailedAndEmptyRunsKeepTheLastGoodFilesAndSaySo) {
    struct TCase {
        const char* name;
        int errorAt; // the step that fails, or -1
        int results; // results before the end
        const char* box;
        const char* status;
    } cases[] = {
        {"no data", -1, 0, nullptr, "The measurement brought no data; meas.sor is kept as it was."},
        {"a step error", 2, 3, "Error!|Code: 6 - The instrument's memory could not be read: a read got no answer.",
         "The measurement failed; meas.sor is kept as it was."},
    };
    preferences.FileAutonumbering = 1;
    preferences.SaveAfter1st = 1;
    savedAsOnce = true;
    std::string chosen = dir + "fibre_07.sor";
    modules.Files->NextNumberedName(chosen, -1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileText(dir + "meas.sor", "the last good trace"));
        ASSERT_TRUE(WriteFileText(dir + "damp.txt", "its dump"));
        boxes.Texts.clear();
        window = TWindowCalls();
        series.SeriesCount = 1; // the second run of a series
        Set("errorAt", c.errorAt);
        Set("resultSteps", c.results);
        Run();
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadFileText(dir + "meas.sor"), "the last good trace");
        EXPECT_EQ(ReadFileText(dir + "damp.txt"), "its dump");
        EXPECT_EQ(window.Status, c.status);
        EXPECT_NE(log->Text().find(std::string(c.status) + " " + dir + "meas.sor"), std::string::npos) << log->Text();
        EXPECT_EQ(boxes.Texts, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        TRef* last = traces.GetRef(traces.GetCount() - 1);
        if (c.errorAt >= 0) {
            EXPECT_GT(last->SorData->DataPts->TNDP, 0u) << "the partial trace stays in the window";
        }
        EXPECT_EQ(last->NotSaved, 1) << "no numbered save";
        EXPECT_FALSE(window.Has("title fibre_08.sor"));
        EXPECT_FALSE(std::filesystem::exists(dir + "fibre_08.sor")) << "no trace is saved under the next number";
        EXPECT_EQ(workbook, nullptr) << "the last good workbook stays";
        EXPECT_EQ(series.SeriesCount, 0) << "the series ends";
    }

    // A good run into a folder that takes no file: the status bar names the file.
    Set("errorAt", -1);
    Set("resultSteps", 3);
    {
        TSaveFault full(ENOSPC, "write");
        Run();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileText(dir + "meas.sor"), "the last good trace");
    EXPECT_EQ(window.Status, dir + "meas.sor - Error writing file.");

    // A run whose dump cannot be written has not left its files: the last dump stays, and the
    // run is told as one that wrote nothing whole.
    {
        TSaveFault full(ENOSPC, "write", dir + "damp.txt");
        Run();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileText(dir + "meas.sor").compare(0, 3, "Map"), 0) << "the new trace";
    EXPECT_EQ(ReadFileText(dir + "damp.txt"), "its dump");
    EXPECT_EQ(window.Status, dir + "damp.txt - Error writing file.");
    EXPECT_NE(log->Text().find("the trace dump was not written: " + dir + "damp.txt: " + std::strerror(ENOSPC)),
              std::string::npos)
        << log->Text();
}

TEST_F(MeasureSessionTest, ARefusedStartSaysWhyAndNoConnectionOnlyWithoutOne) {
    // How the device stands when the start is refused, and what the box says (an unattended run
    // logs the same on one line).
    const struct {
        const char* name;
        int error;      // the connection's initialisation
        int initResult; // the library's answer to the start
        bool library;   // a measurement library is connected
        std::string told;
    } cases[] = {
        {"the instrument was reached, and failed its zero sums", 20, 0, true,
         "Can't initialize hardware.\nError code: 20.\nThe zero level could not be measured: the instrument's zero and "
         "noise sums did not come or came spoiled each time they were asked."},
        {"the library refused the start", 0, 22, true, MeasErrorText(22, "")},
        {"no library connected", 0, 0, false, "No connection with the OTDR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device->Error = c.error;
        Set("initResult", c.initResult);
        if (!c.library) device->EntryInitMeasure = nullptr;
        ASSERT_FALSE(device->InitMeasure());
        boxes.Texts.clear();
        unattended = false;
        EXPECT_EQ(session->StartRefused(), TMeasureSession::srTold);
        EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Error!|" + c.told});
        unattended = true;
        EXPECT_EQ(session->StartRefused(), TMeasureSession::srEndUnattendedRun);
        std::string line = c.told;
        std::replace(line.begin(), line.end(), '\n', ' ');
        EXPECT_NE(log->Text().find("M E\t the measurement cannot start: " + line + "\n"), std::string::npos)
            << log->Text();
    }
    EXPECT_EQ(log->Text().find("No connection with the OTDR"), log->Text().rfind("No connection with the OTDR"))
        << "said once, without a connection\n"
        << log->Text();
}

TEST_F(MeasureSessionTest, ARunWithoutAZeroIsNeitherAnalysedNorSaved) {
    Set("errorAt", 3);
    Set("errorCode", kMeasFibreBeyondRange);
    series.SeriesCount = 1;
    Run();
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Error!|" + MeasErrorText(kMeasFibreBeyondRange, "")}));
    EXPECT_EQ(AnalysisCalls(), 0);
    EXPECT_FALSE(fs::exists(dir + "meas.sor"));
    EXPECT_FALSE(fs::exists(dir + "damp.txt"));
    EXPECT_GT(Trace(0).DataPts->TNDP, 0u) << "the trace stays in the window";
    EXPECT_EQ(series.SeriesCount, 0) << "the series ends";
}

TEST_F(MeasureSessionTest, AQuickStopKeepsNoFilesAndEndsNoSeries) {
    Set("waitForStop", 1);
    averaged = false;
    series.SeriesCount = 1;
    const TMeasureRunEnd end = Run(5);
    EXPECT_TRUE(end.Cancelled);
    EXPECT_FALSE(fs::exists(dir + "meas.sor"));
    EXPECT_EQ(AnalysisCalls(), 0);
    EXPECT_EQ(series.SeriesCount, 1) << "a cancelled run leaves the series alone";
    EXPECT_EQ(window.Calls, (std::vector<std::string>{"progress 0 10", "progress end"}));
    EXPECT_EQ(beeps.beeps, 2);
    EXPECT_EQ(Trace(0).Progress.Mode, 0u) << "the run is over: the trace holds the points that came";
    ASSERT_NE(workbook, nullptr) << "the workbook is still written";
    EXPECT_EQ(workbook->GetPointCount(), int32_t(Trace(0).DataPts->TNDP));
}

TEST_F(MeasureSessionTest, ASeriesMeasuresEachLaserAndNamesItsTracesByWavelength) {
    device->Unit->Assign(TUnitOTDR("SMD/1.31/1.55", 1310, 1550));
    device->LaserFile = (dir + "laser26.ini").c_str();
    std::string lasers = "[MAIN]\nOMID=SMD/1.31/1.55\nLaserCount=2\nLaserName1=SMD1.31\nLaserName2=SMD1.55\n";
    for (const char* name : {"SMD1.31", "SMD1.55"}) lasers += std::string("[") + name + "]\nIniLm=4\n";
    ASSERT_TRUE(WriteFileText(dir + "laser26.ini", lasers));
    ASSERT_STREQ(device->Unit->CurrentLaserName().c_str(), "SMD1.31");

    Run();
    EXPECT_EQ(series.SeriesCount, 1);
    EXPECT_STREQ(device->Unit->CurrentLaserName().c_str(), "SMD1.55");
    EXPECT_FALSE(window.Has("next 0")) << "the run's thread still waits in its finish";
    EXPECT_TRUE(session->NextRunPending());
    session->RunEnded();
    EXPECT_TRUE(window.Has("next 0")) << "the next laser starts once the run's thread has ended";
    EXPECT_FALSE(session->NextRunPending());
    EXPECT_FALSE(window.Has("renamed"));

    Run();
    EXPECT_EQ(series.SeriesCount, 0) << "the series is complete";
    EXPECT_STREQ(device->Unit->CurrentLaserName().c_str(), "SMD1.31") << "back to the first laser";
    EXPECT_TRUE(window.Has("renamed"));
    ASSERT_EQ(traces.GetCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::string(traces.GetRef(i)->FileName.c_str()).rfind("meas01_", 0), 0u)
            << traces.GetRef(i)->FileName.c_str();

    // A stop in a series ends it: the next run goes back to the first laser.
    window = TWindowCalls();
    Run();
    ASSERT_EQ(series.SeriesCount, 1);
    series.StopRequested = 1;
    Run();
    EXPECT_EQ(series.SeriesCount, 0);
    EXPECT_EQ(series.StopRequested, 0);
    EXPECT_STREQ(device->Unit->CurrentLaserName().c_str(), "SMD1.31");
    session->RunEnded();
    EXPECT_FALSE(window.Has("next 0")) << "no next run after a stopped one";

    // The stop command between a run's finish and the next run's start: the next run does not
    // start and the series ends as a stopped run ends it.
    window = TWindowCalls();
    Run();
    ASSERT_TRUE(session->NextRunPending());
    session->CancelNextRun(true);
    session->RunEnded();
    EXPECT_FALSE(window.Has("next 0"));
    EXPECT_EQ(series.SeriesCount, 0);
    EXPECT_STREQ(device->Unit->CurrentLaserName().c_str(), "SMD1.31");
    EXPECT_TRUE(window.Has("renamed"));
    // A quick stop there: no next run either, and the series stays where it was.
    window = TWindowCalls();
    Run();
    session->CancelNextRun(false);
    session->RunEnded();
    EXPECT_FALSE(window.Has("next 0"));
    EXPECT_EQ(series.SeriesCount, 1);
    EXPECT_STREQ(device->Unit->CurrentLaserName().c_str(), "SMD1.55");
    EXPECT_FALSE(window.Has("renamed"));
}

namespace {

// The window's thread as the measurement thread reaches it: the run's thread hands it a call and
// waits until it has run (a blocking queued call); the window's thread serves calls until the
// run's thread says it has ended.
class TWindowThread {
public:
    // On the run's thread.
    void Call(std::function<void()> call) {
        std::unique_lock<std::mutex> lock(mutex);
        pending = std::move(call);
        done = false;
        wake.notify_all();
        wake.wait(lock, [this] { return done; });
    }
    void End() {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        wake.notify_all();
    }
    // On the window's thread.
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return pending || ended; });
            if (!pending) return;
            std::function<void()> call = std::move(pending);
            pending = nullptr;
            lock.unlock();
            call();
            lock.lock();
            done = true;
            wake.notify_all();
        }
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> pending;
    bool done = false;
    bool ended = false;
};

} // namespace

// A two-laser series with the workbook as the window runs it: each run's steps on a thread of its
// own, its results and its finish on the window's thread while the run's thread waits, then the
// workbook written on the run's thread from the copy the finish took. The next run starts only
// once that thread has ended, so the workbook of the first laser holds the first laser's trace
// and nothing the next run writes meets what the run before still reads.
TEST_F(MeasureSessionTest, TheNextRunOfASeriesStartsOnlyOnceTheThreadOfTheRunBeforeHasEnded) {
    device->Unit->Assign(TUnitOTDR("SMD/1.31/1.55", 1310, 1550));
    device->LaserFile = (dir + "laser26.ini").c_str();
    std::string lasers = "[MAIN]\nOMID=SMD/1.31/1.55\nLaserCount=2\nLaserName1=SMD1.31\nLaserName2=SMD1.55\n";
    for (const char* name : {"SMD1.31", "SMD1.55"}) lasers += std::string("[") + name + "]\nIniLm=4\n";
    ASSERT_TRUE(WriteFileText(dir + "laser26.ini", lasers));
    int starts = 1;
    session->Link.StartNext = [&starts](bool) { ++starts; };

    std::vector<std::vector<double>> exported; // the workbook's points of each run
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(starts, run + 1) << "the run before asked for this one";
        device->Averaging = 1;
        ASSERT_TRUE(device->InitMeasure());
        std::unique_ptr<TRef> ref = session->NewTrace("meas%02d.sor");
        session->MeasRef = ref.get();
        traces.Add(ref.release());
        SetWholeView(*device->View);
        TWindowThread window;
        int startsInFinish = -1;
        std::thread worker([&] {
            int shown = 0;
            TStepLoopCalls calls;
            calls.Step = [this](int* state) { return device->MeasStep(state); };
            calls.HandOver = [this](int state) { return IsHandOver(state, *device->Trace); };
            calls.ShowData = [&] {
                window.Call([&] {
                    if (session->ShowData(*device->Trace, shown++ == 0)) session->MoveProgress(*device->Trace);
                });
            };
            calls.StopRequest = &device->StopRequest;
            const TStepLoopEnd loop = RunStepLoop(calls);
            std::unique_ptr<TSorData> copy;
            window.Call([&] {
                TMeasureRunEnd end;
                end.Result = loop.Result;
                session->Finish(end, true, [] {});
                copy = session->ExportTrace(&traces, end.Failed());
                startsInFinish = starts;
            });
            // The workbook, from the copy, while the window's thread goes on.
            std::vector<double> points;
            if (copy)
                for (int32_t i = 0; i < copy->GetPointCount(); ++i) points.push_back(copy->GetLevel(i));
            exported.push_back(std::move(points));
            window.End();
        });
        window.Serve();
        worker.join();
        EXPECT_EQ(startsInFinish, run + 1) << "the finish started no run";
        EXPECT_EQ(starts, run + 1) << "no run started while the thread before was alive";
        session->RunEnded();
    }
    EXPECT_EQ(starts, 2) << "one next run for the second laser, none after the last";
    EXPECT_EQ(series.SeriesCount, 0);
    ASSERT_EQ(exported.size(), 2u);
    ASSERT_GT(exported[0].size(), 100u);
    // Both workbooks hold the window's first trace: the first laser's, as the first run left it.
    EXPECT_EQ(exported[0], exported[1]);
    const TSorData& first = Trace(0);
    ASSERT_EQ(int32_t(exported[0].size()), first.GetPointCount());
    for (int32_t i = 0; i < first.GetPointCount(); i += 97) EXPECT_DOUBLE_EQ(exported[0][size_t(i)], first.GetLevel(i));
}

TEST_F(MeasureSessionTest, AnUnattendedRunLogsItsMessagesAndLeavesTheEndToTheWindow) {
    unattended = true;
    Set("errorAt", 1);
    Run();
    EXPECT_FALSE(written);
    EXPECT_TRUE(boxes.Texts.empty()) << "nobody answers a box in an unattended run";
    // The code once, with its words.
    const std::string failed = "M E\t the measurement step failed: " + MeasErrorText(6, "") + "\n";
    EXPECT_NE(log->Text().find(failed), std::string::npos) << log->Text();
    EXPECT_EQ(log->Text().find("Code: 6"), log->Text().rfind("Code: 6")) << log->Text();
    EXPECT_NE(log->Text().find("The measurement failed; meas.sor is kept as it was."), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "meas.sor"));
    // The window ends the program after the run's thread: no redraw, tones or next run here.
    EXPECT_EQ(window.Redraws, 0);
    EXPECT_EQ(beeps.beeps, 0);
    EXPECT_FALSE(window.Has("progress end"));

    Set("errorAt", -1);
    Run();
    EXPECT_TRUE(written);
    EXPECT_TRUE(fs::exists(dir + "meas.sor"));
    EXPECT_TRUE(boxes.Texts.empty());
}

TEST_F(MeasureSessionTest, TheWorkbookOfASmoothedRunHoldsThePointsItsFileHolds) {
    doFilter = true;
    Run();
    ASSERT_TRUE(Trace(0).QZVParams->IsFiltered()) << "the window shows the trace smoothed";
    TSorData saved;
    {
        TSorFile f((dir + "meas.sor").c_str(), "rb");
        saved.Read(&f);
    }
    ASSERT_NE(workbook, nullptr);
    const int32_t n = saved.GetPointCount();
    ASSERT_GT(n, 100);
    ASSERT_EQ(workbook->GetPointCount(), n);
    int differ = 0;
    for (int32_t i = 0; i < n; ++i)
        if (std::abs(workbook->GetLevel(i) - saved.GetLevel(i)) > 1e-6) ++differ;
    EXPECT_EQ(differ, 0) << "of " << n << " points";
}
