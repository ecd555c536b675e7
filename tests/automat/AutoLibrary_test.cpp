// The built library automat.so as the program loads and calls it: its entry points through the
// module host, analyses of generated traces, and the sample traces of other makers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "automat/AutoFixtures.h"
#include "host/AutoData.h"
#include "host/ModuleApi.h"
#include "host/Modules.h"
#include "model/LogFile.h"
#include "model/SorData.h"
#include "model/SorFile.h"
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

    // The comparison against a base trace is not part of this library: 0, nothing changes.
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
