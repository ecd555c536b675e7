/*
 * Tests of how the module host runs the analysis and info libraries through RunAuto and RunInfo.
 * With nothing bound both give 0 and leave the data untouched. Anything a library raises is caught
 * and logged as one fixed line, and the busy cursor is shown once and restored on every call. The
 * fake libraries load by file name, and their extra exports, bound with BindExport, let a test
 * read call counters or pick a behaviour. Failures are counted by matching the fixed log lines.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/base/Ref.h"
#include "host/abi/AutoData.h"
#include "host/modules/Modules.h"
#include "model/SorData.h"
#include "tests/host/LogCapture.h"

namespace {

// Exact log lines the host writes when an auto or info call fails; tests count them to know how
// many calls ended in a caught error.
const char kAutoFailed[] = "M E\t error doing auto. ";
const char kInfoFailed[] = "M E\t error doing info. ";

// Commands of the fake analysis library beyond the real ones.
enum { fakeRaiseInt = 90, fakeRaiseStd = 91, fakeRaiseOwn = 92, fakeCheckLayout = 93 };

// Busy cursor that counts its Show and Restore calls; depth is back at 0 only when each Show was
// paired with a Restore, so a call that skipped the restore leaves it positive.
class TCountingCursor : public TBusyCursor {
public:
    void Show() noexcept override {
        ++shown;
        ++depth;
    }
    void Restore() noexcept override {
        ++restored;
        --depth;
    }
    int shown = 0, restored = 0, depth = 0;
};

// Gives a distinct pointer used only for its address: the test compares the addresses the library
// puts back into the request.
TSorData* FakeTracePointer(int& cell) { return reinterpret_cast<TSorData*>(&cell); }

} // namespace

TEST(TModules, NothingBoundGivesTheFixedResults) {
    TLogCapture log("modules-unbound");
    TModules modules;
    ASSERT_NE(modules.Dll, nullptr);
    ASSERT_NE(modules.Files, nullptr);
    EXPECT_EQ(modules.Print, nullptr);
    ASSERT_NE(modules.Util, nullptr);
    EXPECT_EQ(modules.Util->Count, 0);

    TCountingCursor cursor;
    modules.SetBusyCursor(&cursor);
    TAutoData request;
    // Even with no library bound, the host still shows and restores the cursor once and returns 0.
    EXPECT_EQ(modules.RunAuto(acAnalyse, &request, 0), 0);
    EXPECT_EQ(cursor.shown, 1);
    EXPECT_EQ(cursor.depth, 0);

    TRef ref;
    ref.SorData->GenParams->CID = "original";
    EXPECT_EQ(modules.RunInfo(&ref, nullptr, false), 0);
    EXPECT_STREQ(ref.SorData->GenParams->CID.c_str(), "original");
    EXPECT_EQ(log.Count(kAutoFailed) + log.Count(kInfoFailed), 0);
}

TEST(TModules, RunAutoPassesResultsAndCatchesEverything) {
    TLogCapture log("modules-auto");
    TModules modules;
    ASSERT_TRUE(modules.Dll->LoadAuto("fake_automat.so"));
    TCountingCursor cursor;
    modules.SetBusyCursor(&cursor);

    struct {
        int command;
        int result;
        int failures; // "error doing auto." lines so far
    } cases[] = {
        {acAnalyse, 1, 0},    {acAnalyseIni, 0, 0},    {7, 0, 0}, {fakeRaiseInt, 0, 1}, {fakeRaiseStd, 0, 2},
        {fakeRaiseOwn, 0, 3}, {fakeCheckLayout, 1, 3}, // the library finds the monitoring thresholds where it expects them
    };
    // n counts the calls so far; each call, whether it returns or raises, must show the cursor
    // exactly once and restore it.
    int n = 0;
    for (auto c : cases) {
        TAutoData request;
        EXPECT_EQ(modules.RunAuto(c.command, &request, 0), c.result) << c.command;
        EXPECT_EQ(log.Count(kAutoFailed), c.failures) << c.command;
        ++n;
        EXPECT_EQ(cursor.shown, n);
        EXPECT_EQ(cursor.depth, 0) << "cursor restored after command " << c.command;
    }
}

TEST(TModules, RunAutoHandsTheRequestAndTheValue) {
    TLogCapture log("modules-auto-request");
    TModules modules;
    ASSERT_TRUE(modules.Dll->LoadAuto("fake_automat.so"));
    auto calls = BindExport<int (*)()>(modules.Dll->AutoModule, "FakeServiceCalls");
    ASSERT_NE(calls, nullptr);

    // A freed library stays mapped, so its counter runs on over the tests of this process.
    const int before = calls();
    int traceCell = 0, baseCell = 0;
    TAutoData request;
    request.Trace = FakeTracePointer(traceCell);
    request.BaseTrace = FakeTracePointer(baseCell);
    // The library sees the value by address and edits the caller's request in place.
    EXPECT_EQ(modules.RunAuto(acAnalyseIfNoEnd, &request, -1), 99);
    EXPECT_EQ(request.Trace, FakeTracePointer(baseCell));
    EXPECT_EQ(request.BaseTrace, FakeTracePointer(traceCell));
    EXPECT_EQ(calls(), before + 1);

    // No request, no call: every command of the library reads it unchecked.
    EXPECT_EQ(modules.RunAuto(acAnalyse, nullptr, 0), 0);
    EXPECT_EQ(calls(), before + 1);
}

TEST(TModules, RunAutoWithoutServiceExport) {
    TLogCapture log("modules-auto-noservice");
    TModules modules;
    ASSERT_TRUE(modules.Dll->LoadAuto("fake_automat_noservice.so"));
    TAutoData request;
    // A library lacking the service export gives 0 without writing a failure line.
    EXPECT_EQ(modules.RunAuto(acAnalyse, &request, 0), 0);
    EXPECT_EQ(log.Count(kAutoFailed), 0);
}

TEST(TModules, RunInfoTakesBackOnlyConfirmedDescriptiveFields) {
    TLogCapture log("modules-info");
    TModules modules;
    ASSERT_TRUE(modules.Dll->LoadInfo("fake_info.so"));
    auto setBehaviour = BindExport<void (*)(int)>(modules.Dll->InfoModule, "FakeInfoSetBehaviour");
    auto lastCommand = BindExport<int (*)()>(modules.Dll->InfoModule, "FakeInfoLastCommand");
    auto lastApplication = BindExport<void* (*)()>(modules.Dll->InfoModule, "FakeInfoLastApplication");
    ASSERT_TRUE(setBehaviour && lastCommand && lastApplication);
    int application = 0;

    // Behaviours the fake info library can be set to: accept its edits, edit then cancel, or
    // raise.
    enum { confirm = 0, cancelAfterEdit = 1, raise = 2 };
    struct {
        int behaviour;
        bool readOnly;
        int result;
        const char* cid;
        const char* serial;
        int command;
        int failures;
    } cases[] = {
        {confirm, false, 1, "edited", "edited serial", icEdit, 0},
        {confirm, true, 1, "edited", "edited serial", icView, 0},
        {cancelAfterEdit, false, 0, "original", "serial", icEdit, 0},
        {raise, false, 0, "original", "serial", icEdit, 1},
    };
    // Each case starts from fresh data. CID and OMSN may change only when the library confirms;
    // NW, the file name and the colour must keep their values. readOnly turns the command from
    // icEdit into icView.
    for (auto c : cases) {
        TRef ref("/data/trace.sor");
        TSorData* trace = ref.SorData;
        trace->GenParams->CID = "original";
        trace->SupParams->OMSN = "serial";
        trace->GenParams->NW = 1310;
        ref.Color = 0x123456;
        setBehaviour(c.behaviour);
        EXPECT_EQ(modules.RunInfo(&ref, &application, c.readOnly), c.result) << c.behaviour;
        EXPECT_EQ(ref.SorData, trace) << "the trace object stays";
        EXPECT_STREQ(trace->GenParams->CID.c_str(), c.cid);
        EXPECT_STREQ(trace->SupParams->OMSN.c_str(), c.serial);
        EXPECT_EQ(trace->GenParams->NW, 1310) << "not a descriptive field";
        EXPECT_STREQ(ref.FileName.c_str(), "/data/trace.sor");
        EXPECT_EQ(ref.Color, 0x123456u);
        EXPECT_EQ(lastCommand(), c.command);
        EXPECT_EQ(lastApplication(), &application);
        EXPECT_EQ(log.Count(kInfoFailed), c.failures);
    }

    // A null reference gives 0.
    EXPECT_EQ(modules.RunInfo(nullptr, nullptr, false), 0);
}
