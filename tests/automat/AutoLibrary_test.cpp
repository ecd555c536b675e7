// The built library automat.so as the program loads and calls it: its entry points through the
// module host, analyses of generated traces, and the sample traces of other makers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "automat/AutoFixtures.h"
#include "automat/MonitorFixtures.h"
#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "host/modules/Modules.h"
#include "model/LogFile.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "platform/ProjectRCVersion.h"
#include "support/TestData.h"

namespace {

std::string LibraryPath() { return TestBinDir() + "/automat.so"; }

// The program's module host with the real analysis library loaded.
struct TLoadedLibrary {
    std::string logPath = ScratchDir("automat-log") + "/Vantrel.log";
    TLogFile log{logPath.c_str()};
    TLogFile* previous = ModelLog();
    TModules modules;
    bool loaded = false;

    TLoadedLibrary() {
        SetModelLog(&log);
        loaded = modules.Dll->LoadAuto(LibraryPath());
    }
    ~TLoadedLibrary() { SetModelLog(previous); }

    template <class Proc> Proc Export(const char* name) const {
        return reinterpret_cast<Proc>(modules.Dll->AutoModule.Symbol(name));
    }

    int Run(int command, TSorData* trace, int value) {
        TAutoData data;
        data.Trace = trace;
        return modules.RunAuto(command, &data, value);
    }

    // The monitoring comparison of trace with base (a reuse flag of 1: the re-evaluation).
    int Compare(TSorData* base, TSorData* trace, int reuse) {
        TAutoData data;
        data.Trace = trace;
        data.BaseTrace = base;
        return modules.RunAuto(acMonitorCompare, &data, reuse);
    }
};

int EventCount(const TSorData& t) { return t.KeyEvents->Events->GetCount(); }

} // namespace

TEST(AutoLibrary, EntryPoints) {
    TLoadedLibrary lib;
    ASSERT_TRUE(lib.loaded) << LibraryPath();
    ASSERT_NE(lib.modules.Dll->AutoService, nullptr);

    auto init = lib.Export<TDllInitProc>(kExportDllInit);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(nullptr), nullptr);
    EXPECT_EQ(init(&lib.log), &lib.log);

    auto version = lib.Export<TGetModuleVersionProc>(kExportGetModuleVersion);
    ASSERT_NE(version, nullptr);
    const int size = version(nullptr, 0);
    ASSERT_GT(size, 1);
    std::string text(size_t(size), '#');
    EXPECT_EQ(version(text.data(), size), size);
    EXPECT_EQ(text[size_t(size) - 1], '\0');
    EXPECT_EQ(std::strlen(text.c_str()), size_t(size) - 1);
    // The text is the FileVersion of the library's own version record.
    const TProjectRCVersion record(LibraryPath());
    const char* fileVersion = nullptr;
    ASSERT_NE(record.GetFileVersion(&fileVersion), 0);
    EXPECT_STREQ(text.c_str(), fileVersion);
    char shortBuf[3] = {'#', '#', '#'};
    EXPECT_EQ(version(shortBuf, 2), 2); // cut, no terminator
    EXPECT_EQ(shortBuf[0], text[0]);
    EXPECT_EQ(shortBuf[2], '#');
    EXPECT_EQ(version(shortBuf, 0), 0);

    // Only the entry points are visible.
    EXPECT_EQ(lib.modules.Dll->AutoModule.Symbol("_ZN7automat5TAuto12DetectEventsEi"), nullptr);
}

TEST(AutoLibrary, AnalysesThroughTheHost) {
    TLoadedLibrary lib;
    ASSERT_TRUE(lib.loaded);
    // After a measurement with automatic analysis: command 2.
    auto trace = GenerateTrace("length=10 event=3,0.5 event=5,0.3,-45 end=8,-14");
    EXPECT_EQ(lib.Run(acAnalyse, trace.get(), 0), 1);
    ASSERT_EQ(EventCount(*trace), 4);
    EXPECT_EQ(trace->KeyEvents->GetEvent(3)->IsEndEvent(), 1);
    EXPECT_STREQ(trace->SupParams->SR.c_str(), "1.0 VA=070920");

    // A trace loaded without events: command 5.
    auto loaded = GenerateTrace("length=10 event=3,0.5 end=8");
    EXPECT_EQ(lib.Run(acAnalyseIfNoEnd, loaded.get(), -1), 1);
    ASSERT_EQ(EventCount(*loaded), 2);
    EXPECT_EQ(loaded->KeyEvents->GetEvent(1)->IsEndEvent(), 1);

    // A comparison without a base trace: 0, nothing changes.
    EXPECT_EQ(lib.Run(acMonitorCompare, trace.get(), 0), 0);
    EXPECT_EQ(EventCount(*trace), 4);
    // A request without a trace.
    EXPECT_EQ(lib.Run(acAnalyse, nullptr, 0), 0);
    EXPECT_EQ(lib.modules.RunAuto(acAnalyse, nullptr, 0), 0);
    // Nothing failed, so nothing was logged but the load.
    EXPECT_EQ(ReadFileText(lib.logPath).find("automat:"), std::string::npos);
}

// An analysis that finds no fibre keeps the command's result (1), leaves the trace as it was,
// without the stamp of an analysis, and logs one line with the reason.
TEST(AutoLibrary, AnalysisThatFindsNoFibreSaysWhyInTheLog) {
    TLoadedLibrary lib;
    ASSERT_TRUE(lib.loaded);
    auto trace = GenerateTrace("length=10 event=3,0.5 end=8,-14");
    trace->FxdParams->PWU[0] = 0;
    trace->SupParams->SR = "2.1";
    EXPECT_EQ(lib.Run(acAnalyse, trace.get(), 0), 1);
    EXPECT_EQ(EventCount(*trace), 0);
    EXPECT_STREQ(trace->SupParams->SR.c_str(), "2.1");
    const std::string log = ReadFileText(lib.logPath);
    EXPECT_NE(log.find("automat: no fibre found: a pulse width of 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("automat:"), log.rfind("automat:")) << log; // one line
}

TEST(AutoLibrary, SampleTracesOfOtherMakers) {
    VANTREL_REQUIRE_SAMPLES();
    TLoadedLibrary lib;
    ASSERT_TRUE(lib.loaded);
    for (const std::string& path : SampleTraceFiles()) {
        SCOPED_TRACE(path);
        TSorData trace;
        {
            TSorFile f(path.c_str(), "rb");
            ASSERT_NO_THROW(trace.Read(&f));
            ASSERT_EQ(f.status, sfOk);
        }
        const int before = EventCount(trace);
        // As the program completes a loaded trace, then as it analyses one on request.
        EXPECT_EQ(lib.Run(acAnalyseIfNoEnd, &trace, -1), 1);
        EXPECT_GE(EventCount(trace), before);
        EXPECT_EQ(lib.Run(acAnalyse, &trace, 0), 1);
        EXPECT_EQ(lib.Run(acEventMarkers, &trace, -1), 1);
        EXPECT_EQ(lib.Run(acAnalyseAppend, &trace, 0), 1);
        // Events in time order, numbered from 1.
        for (int i = 0; i < EventCount(trace); ++i) {
            EXPECT_EQ(trace.KeyEvents->GetEvent(i)->EN, i + 1);
            if (i > 0) {
                EXPECT_LE(trace.KeyEvents->GetEvent(i - 1)->EPT, trace.KeyEvents->GetEvent(i)->EPT);
            }
        }
        EXPECT_EQ(trace.KeyEvents->TNKE, EventCount(trace));
    }
    EXPECT_EQ(ReadFileText(lib.logPath).find("automat:"), std::string::npos);
}

namespace {

// A fibre of 12 km: a splice at 2 km, a reflective connector at 4.5 km, a reflective end at
// 10 km; the current trace with the given changes.
TMonitorPair MonitorPair(const std::string& changes) {
    TMonitorSetup s;
    s.Base = "length=12 event=2,0.3 event=4.5,0.5,-45 end=10,-14";
    s.Changes = changes;
    TMonitorPair p;
    std::string error;
    EXPECT_TRUE(MakeMonitorPair(s, p, &error)) << error;
    return p;
}

const TSorBlockRFTSEvents1E* Monitored(const TSorData& t, int i) { return t.RFTSEvents->GetEvent(i); }

// Index of the first key event within 100 m of a distance; -1 when none.
int EventNear(const TSorData& t, double km) {
    for (int i = 0; i < EventCount(t); ++i)
        if (std::fabs(t.TimeToDistance(t.KeyEvents->GetEvent(i)->EPT) - km) < 0.1) return i;
    return -1;
}

bool Alarm(const TSorData& t) { return (t.RFTSEvents->Flags & 4) != 0; }

} // namespace

TEST(AutoLibrary, MonitorComparisonOfGeneratedPairs) {
    TLoadedLibrary lib;
    ASSERT_TRUE(lib.loaded);

    // The same fibre: every event compared and passed, no alarm.
    TMonitorPair same = MonitorPair("seed=2");
    EXPECT_EQ(lib.Compare(same.Base.get(), same.Current.get(), 0), 1);
    EXPECT_EQ(same.Current->RFTSEvents->MonitorResult, 1);
    EXPECT_FALSE(Alarm(*same.Current));
    EXPECT_STREQ(same.Current->RFTSEvents->LevelName.c_str(), "Level 1");
    ASSERT_EQ(EventCount(*same.Current), 4);
    ASSERT_EQ(same.Current->RFTSEvents->Events->GetCount(), 4);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(same.Current->KeyEvents->GetEvent(i)->EPT, same.Base->KeyEvents->GetEvent(i)->EPT);
        EXPECT_EQ(Monitored(*same.Current, i)->Flags, 1); // compared, nothing else
    }

    // A new 1 dB splice at 7 km: inserted, marked as found by the comparison, the alarm raised.
    TMonitorPair splice = MonitorPair("event=7,1.0");
    EXPECT_EQ(lib.Compare(splice.Base.get(), splice.Current.get(), 0), 1);
    ASSERT_EQ(EventCount(*splice.Current), 5);
    const int fresh = EventNear(*splice.Current, 7.0);
    ASSERT_EQ(fresh, 3);
    EXPECT_TRUE(Monitored(*splice.Current, fresh)->IsBase());
    EXPECT_NEAR(splice.Current->KeyEvents->GetEvent(fresh)->GetLoss(), 1.0, 0.05);
    EXPECT_TRUE(Alarm(*splice.Current));

    // A break at 6 km before the base's end at 10 km.
    TMonitorPair cut = MonitorPair("end=6,-20");
    EXPECT_EQ(lib.Compare(cut.Base.get(), cut.Current.get(), 0), 10004);
    EXPECT_EQ(cut.Current->RFTSEvents->MonitorResult, 10004);
    const int end = EventNear(*cut.Current, 6.0);
    ASSERT_EQ(end, EventCount(*cut.Current) - 1); // no event after it
    EXPECT_EQ(Monitored(*cut.Current, end)->Flags & 8, 8);
    EXPECT_EQ(cut.Current->KeyEvents->GetEvent(end)->IsEndEvent(), 1);
    EXPECT_TRUE(Alarm(*cut.Current));

    // 3 dB less at the link distance: no link.
    TMonitorPair offset = MonitorPair("level=-13");
    EXPECT_EQ(lib.Compare(offset.Base.get(), offset.Current.get(), 0), 10002);
    EXPECT_EQ(offset.Current->RFTSEvents->MonitorResult, 10002);

    // Nothing failed, so nothing was logged but the load.
    EXPECT_EQ(ReadFileText(lib.logPath).find("automat:"), std::string::npos);
}

TEST(AutoLibrary, MonitorReevaluationAfterNewThresholds) {
    TLoadedLibrary lib;
    ASSERT_TRUE(lib.loaded);
    // The splice at 2 km got 1 dB worse: its loss exceeds the 0.5 dB of the level.
    TMonitorPair p = MonitorPair("event=2,1.0");
    EXPECT_EQ(lib.Compare(p.Base.get(), p.Current.get(), 0), 1);
    EXPECT_TRUE(Monitored(*p.Current, 1)->IsFail());
    EXPECT_TRUE(Alarm(*p.Current));
    // The base's loss threshold raised to 1.5 dB: the re-evaluation clears Fail and the alarm.
    TRFTSLevel* level = p.Base->RFTSParams->GetLevel(0);
    for (int i = 0; i < level->EventSets->GetCount(); ++i)
        level->GetThresholdSet(i)->Thresholds[0].RelativeThreshold = 1500;
    const int events = EventCount(*p.Current);
    EXPECT_EQ(lib.Compare(p.Base.get(), p.Current.get(), 1), 1);
    EXPECT_FALSE(Monitored(*p.Current, 1)->IsFail());
    EXPECT_EQ(Monitored(*p.Current, 1)->Flags & 1, 1);
    EXPECT_FALSE(Alarm(*p.Current));
    EXPECT_EQ(EventCount(*p.Current), events);
    EXPECT_EQ(ReadFileText(lib.logPath).find("automat:"), std::string::npos);
}

TEST(AutoLibrary, MonitorComparisonRefusals) {
    TLoadedLibrary lib;
    ASSERT_TRUE(lib.loaded);
    // A base without key events is not compared; the reason is logged.
    TMonitorPair p = MonitorPair("");
    TSorData empty;
    empty.Assign(*p.Base);
    empty.KeyEvents->Events->Clear();
    empty.KeyEvents->TNKE = 0;
    EXPECT_EQ(lib.Compare(&empty, p.Current.get(), 0), 0);
    EXPECT_EQ(p.Current->RFTSEvents->MonitorResult, 0);
    EXPECT_NE(ReadFileText(lib.logPath).find("no monitoring comparison"), std::string::npos);

    // A re-evaluation against a level the trace does not hold leaves through the library's
    // guard: 0, logged, the alarm cleared and the level name set before.
    ASSERT_EQ(lib.Compare(p.Base.get(), p.Current.get(), 0), 1);
    p.Current->RFTSParams->ClearLevels();
    p.Current->RFTSEvents->Flags = 4;
    EXPECT_EQ(lib.Compare(p.Base.get(), p.Current.get(), 1), 0);
    EXPECT_FALSE(Alarm(*p.Current));
    EXPECT_STREQ(p.Current->RFTSEvents->LevelName.c_str(), "Level 1");
    EXPECT_NE(ReadFileText(lib.logPath).find("automat: the analysis failed"), std::string::npos);
}

// Each sample trace of another maker compared with itself as its base, with a monitoring set-up
// of ours.
TEST(AutoLibrary, MonitorComparisonOfSampleTraces) {
    VANTREL_REQUIRE_SAMPLES();
    TLoadedLibrary lib;
    ASSERT_TRUE(lib.loaded);
    for (const std::string& path : SampleTraceFiles()) {
        SCOPED_TRACE(path);
        TSorData base;
        {
            TSorFile f(path.c_str(), "rb");
            ASSERT_NO_THROW(base.Read(&f));
            ASSERT_EQ(f.status, sfOk);
        }
        EXPECT_EQ(lib.Run(acAnalyse, &base, 0), 1);
        TSorData current;
        current.Assign(base);
        AddMonitoring(base, TMonitorSetup{});
        // The same trace: no change of the fibre end, no alarm, in both modes.
        EXPECT_EQ(lib.Compare(&base, &current, 0), 1);
        EXPECT_FALSE(Alarm(current));
        EXPECT_EQ(lib.Compare(&base, &current, 1), 1);
        EXPECT_FALSE(Alarm(current));
        EXPECT_LE(EventCount(current), EventCount(base));
    }
}
