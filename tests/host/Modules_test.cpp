#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/AutoData.h"
#include "host/Modules.h"
#include "tests/host/LogCapture.h"
#include "tests/host/fakes/FakeTrace.h"

namespace {

const char kAutoFailed[] = "M E\t error doing auto. ";
const char kInfoFailed[] = "M E\t error doing info. ";

// Commands of the fake analysis library beyond the real ones.
enum { fakeRaiseInt = 90, fakeRaiseStd = 91, fakeRaiseOwn = 92, fakeCheckLayout = 93 };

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

TSorData* FakeTracePointer(int& cell) { return reinterpret_cast<TSorData*>(&cell); }

} // namespace

TEST(TModules, NothingBoundGivesTheFixedResults) {
    TLogCapture log("modules-unbound");
    TModules modules;
    ASSERT_NE(modules.Dll, nullptr);
    EXPECT_EQ(modules.Files, nullptr);
    EXPECT_EQ(modules.Print, nullptr);
    EXPECT_EQ(modules.Util, nullptr);

    TCountingCursor cursor;
    modules.SetBusyCursor(&cursor);
    TAutoData request;
    EXPECT_EQ(modules.RunAuto(acAnalyse, &request, 0), 0);
    EXPECT_EQ(cursor.shown, 1);
    EXPECT_EQ(cursor.depth, 0);

    TFakeRef<TFakeSorData> ref;
    EXPECT_EQ(modules.RunInfo(&ref, nullptr, false), 0);
    EXPECT_STREQ(ref.SorData->CID, "original");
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
        {acAnalyse, 1, 0},     {acAnalyseIni, 0, 0},  {7, 0, 0},
        {fakeRaiseInt, 0, 1},  {fakeRaiseStd, 0, 2},  {fakeRaiseOwn, 0, 3},
        {fakeCheckLayout, 1, 3}, // the library finds the monitoring thresholds where it expects them
    };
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

    int traceCell = 0, baseCell = 0;
    TAutoData request;
    request.Trace = FakeTracePointer(traceCell);
    request.BaseTrace = FakeTracePointer(baseCell);
    // The library sees the value by address and edits the caller's request in place.
    EXPECT_EQ(modules.RunAuto(acAnalyseIfNoEnd, &request, -1), 99);
    EXPECT_EQ(request.Trace, FakeTracePointer(baseCell));
    EXPECT_EQ(request.BaseTrace, FakeTracePointer(traceCell));
    EXPECT_EQ(calls(), 1);

    // No request, no call: every command of the library reads it unchecked.
    EXPECT_EQ(modules.RunAuto(acAnalyse, nullptr, 0), 0);
    EXPECT_EQ(calls(), 1);
}

TEST(TModules, RunAutoWithoutServiceExport) {
    TLogCapture log("modules-auto-noservice");
    TModules modules;
    ASSERT_TRUE(modules.Dll->LoadAuto("fake_automat_noservice.so"));
    TAutoData request;
    EXPECT_EQ(modules.RunAuto(acAnalyse, &request, 0), 0);
    EXPECT_EQ(log.Count(kAutoFailed), 0);
}

TEST(TModules, RunInfoTakesBackOnlyConfirmedDescriptiveFields) {
    TLogCapture log("modules-info");
    TModules modules;
    ASSERT_TRUE(modules.Dll->LoadInfo("fake_info.so"));
    auto lastCommand = BindExport<int (*)()>(modules.Dll->InfoModule, "FakeInfoLastCommand");
    auto lastApplication = BindExport<void* (*)()>(modules.Dll->InfoModule, "FakeInfoLastApplication");
    ASSERT_NE(lastCommand, nullptr);
    ASSERT_NE(lastApplication, nullptr);
    int application = 0;

    struct {
        int behaviour;
        bool readOnly;
        int result;
        const char* cid;
        int command;
        int failures;
    } cases[] = {
        {TFakeTrace::Confirm, false, 1, "edited", icEdit, 0},
        {TFakeTrace::Confirm, true, 1, "edited", icView, 0},
        {TFakeTrace::CancelAfterEdit, false, 0, "original", icEdit, 0},
        {TFakeTrace::Raise, false, 0, "original", icEdit, 1},
    };
    for (auto c : cases) {
        TFakeRef<TFakeSorData> ref;
        ref.SorData->Behaviour = c.behaviour;
        EXPECT_EQ(modules.RunInfo(&ref, &application, c.readOnly), c.result) << c.behaviour;
        EXPECT_STREQ(ref.SorData->CID, c.cid);
        EXPECT_EQ(ref.SorData->Points, 10); // not a descriptive field
        EXPECT_EQ(ref.SorData->InfoFlag, c.result ? 1 : -1);
        EXPECT_EQ(lastCommand(), c.command);
        EXPECT_EQ(lastApplication(), &application);
        EXPECT_EQ(log.Count(kInfoFailed), c.failures);
    }

    // A trace whose AssignInfo takes the other trace by pointer works the same.
    TFakeRef<TFakeSorDataP> byPointer;
    EXPECT_EQ(modules.RunInfo(&byPointer, nullptr, false), 1);
    EXPECT_STREQ(byPointer.SorData->CID, "edited");
    EXPECT_EQ(byPointer.SorData->InfoFlag, 1);

    EXPECT_EQ(modules.RunInfo(static_cast<TFakeRef<TFakeSorData>*>(nullptr), nullptr, false), 0);
}
