// The analysis commands: their results, where the thresholds come from, what reaches the
// caller's trace, the revision stamp, the completion of traces without an end event and the
// event markers from an automatic analysis.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "automat/AutoFixtures.h"
#include "automat/AutoTestAccess.h"
#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "libs/automat/Auto.h"
#include "libs/automat/AutoMath.h"
#include "model/RFTSThresholds.h"
#include "model/SorData.h"
#include "support/TestData.h"

using namespace automat;

namespace {

// A 10 km fibre: a 0.5 dB splice at 3 km, a reflective connector at 5 km, a reflective end at
// 8 km.
const char kLink[] = "length=10 event=3,0.5 event=5,0.3,-45 end=8,-14";

struct TEventView {
    int EN;
    int32_t EPT;
    std::string EC;
    int32_t ML[5];
    int16_t ACI, EL;
    int32_t ER;
    bool operator==(const TEventView&) const = default;
};

std::vector<TEventView> Events(const TSorData& t) {
    std::vector<TEventView> v;
    for (int i = 0; i < t.KeyEvents->Events->GetCount(); ++i) {
        const TSorBlockKeyEvents1E* e = t.KeyEvents->Events->GetItem(i);
        v.push_back(
            {e->EN, e->EPT, e->EC.c_str(), {e->ML[0], e->ML[1], e->ML[2], e->ML[3], e->ML[4]}, e->ACI, e->EL, e->ER});
    }
    return v;
}

int RunCommand(TSorData* trace, int command, int value = 0, TTH* thresholds = nullptr) {
    TAutoData data;
    data.Trace = trace;
    data.Thresholds = thresholds;
    TAuto a;
    return a.ServiceCall(unsigned(command), &value, &data);
}

std::string WriteThresholds(const std::string& name, const std::string& text) {
    std::string path = ScratchDir(name) + "/ThresH.ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
}

} // namespace

TEST(AutoCommands, UnknownCommandsAndMissingPointersReturnZero) {
    auto trace = GenerateTrace(kLink);
    const std::vector<TEventView> before = Events(*trace);
    const std::string sr = trace->SupParams->SR.c_str();
    for (int command : {0, 7, 8, 9, -1, 1000}) {
        EXPECT_EQ(RunCommand(trace.get(), command), 0) << command;
        EXPECT_EQ(Events(*trace), before) << command;
        EXPECT_EQ(trace->SupParams->SR, sr.c_str()) << command;
    }
    TAuto a;
    EXPECT_EQ(a.ServiceCall(acAnalyse, nullptr, nullptr), 0);
    TAutoData empty;
    EXPECT_EQ(a.ServiceCall(acAnalyse, nullptr, &empty), 0);
    TAutoData data;
    data.Trace = trace.get();
    EXPECT_EQ(a.ServiceCall(acEventMarkers, nullptr, &data), 0);
    EXPECT_EQ(a.ServiceCall(acReadThresholds, nullptr, &data), 0); // no threshold set
}

TEST(AutoCommands, AnalyseWithoutThresholdSetTakesThemFromTheTrace) {
    auto trace = GenerateTrace(kLink);
    trace->FxdParams->SetEndThreshold(0.5);
    trace->FxdParams->SetLossThreshold(0.25);
    trace->QZVParams->SetAttenuationThreshold(0.3);
    EXPECT_EQ(RunCommand(trace.get(), acAnalyse), 1);
    const std::vector<TEventView> ev = Events(*trace);
    ASSERT_EQ(ev.size(), 4u);
    for (size_t i = 0; i < ev.size(); ++i) EXPECT_EQ(ev[i].EN, int(i) + 1);
    // The thresholds the engine wrote (the end threshold raised to 1 dB) went with the work copy.
    EXPECT_EQ(trace->FxdParams->ET, 500);
    EXPECT_EQ(trace->FxdParams->LT, 250);
    EXPECT_EQ(trace->QZVParams->CT, 300);
    EXPECT_STREQ(trace->SupParams->SR.c_str(), "1.0 VA=070920");

    // The engine itself sees the effective thresholds.
    auto again = GenerateTrace(kLink);
    TAuto a;
    a.TH.THEnd = 0.5;
    a.Trace = again.get();
    ASSERT_TRUE(a.DetectEvents(1));
    EXPECT_EQ(a.TH.THEnd, 1.0);
    EXPECT_EQ(a.TH.Event, a.TH.THLoss);
    a.BuildKeyEvents(1);
    EXPECT_EQ(again->FxdParams->ET, 1000);
    EXPECT_EQ(again->QZVParams->CT, 250);
}

TEST(AutoCommands, RevisionStamp) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"", " VA=070920"},
        {"2.31", "2.31 VA=070920"},
        {"2.31 VA=060512", "2.31 VA=070920"},
        {"2.31 VA=070920", "2.31 VA=070920"},
        {"2.31 VA=06", "2.31 VA=070920"}, // a cut stamp
        {"2.31 VA=", "2.31 VA=070920"},
        {"2.31 VA=060512 beta", "2.31 beta VA=070920"}, // text after a stamp stays
        {"2.31 VA=0605123", "2.313 VA=070920"},         // six digits at most
        {"JAVA 2 VAX", "JAVA 2 VAX VA=070920"},         // other text with " VA" is kept
        {"2.31 VA=x VA=060512", "2.31 VA=x VA=070920"},
    };
    for (const auto& c : cases) {
        TString sr(c.before);
        StampSoftwareRevision(sr);
        EXPECT_STREQ(sr.c_str(), c.after) << '"' << c.before << '"';
    }
    EXPECT_EQ(std::strlen(kRevisionStamp), 10u);
}

TEST(AutoCommands, ReadThresholdsFromTheFile) {
    auto trace = GenerateTrace(kLink + std::string(" omid=MOD1550"));
    // A file that cannot be read: 0 and nothing changes.
    TTH missing((ScratchDir("th-missing") + "/none.ini").c_str());
    missing.THLoss = 0.33;
    EXPECT_EQ(RunCommand(trace.get(), acReadThresholds, 0, &missing), 0);
    EXPECT_EQ(missing.THLoss, 0.33);

    // A file without the module's section: 1, every member as it was.
    const std::string other = WriteThresholds("th-other", "[OTHER]\nTHLoss=0.5\n");
    TTH kept(other.c_str());
    kept.THLoss = 0.33;
    EXPECT_EQ(RunCommand(trace.get(), acReadThresholds, 0, &kept), 1);
    EXPECT_EQ(kept.THLoss, 0.33);
    EXPECT_EQ(kept.THEnd, 6.0);

    // The module's section: its keys, the others kept.
    const std::string own = WriteThresholds("th-own",
                                            "[MOD1550]\nTHLoss=0.12\nTHRef=-55\nTHEnd=4\nMinPin=7\nRefSat=-0.5\n");
    TTH read(own.c_str());
    EXPECT_EQ(RunCommand(trace.get(), acReadThresholds, 0, &read), 1);
    EXPECT_EQ(read.THLoss, 0.12);
    EXPECT_EQ(read.THRef, -55);
    EXPECT_EQ(read.THEnd, 4);
    EXPECT_EQ(read.MinPin, 7);
    EXPECT_EQ(read.RefSat, -0.5);
    EXPECT_EQ(read.dBkm, 0.25);
    EXPECT_EQ(read.Event, 0.2); // the program's threshold set keeps its own default

    // The analysis by module reads the same section; the trace's own four replace them only
    // when asked.
    TAuto a;
    a.TH.FileName = own.c_str();
    ASSERT_TRUE(a.AnalyseByModule(trace.get(), 1, 0));
    EXPECT_EQ(a.TH.THLoss, 0.12);
    EXPECT_EQ(a.TH.MinPin, 7);
    TAuto b;
    b.TH.FileName = own.c_str();
    ASSERT_TRUE(b.AnalyseByModule(trace.get(), 0, 1));
    EXPECT_EQ(b.TH.THLoss, trace->FxdParams->GetLossThreshold());
    EXPECT_EQ(b.TH.MinPin, 7);
}

TEST(AutoCommands, FailedDetectionLeavesTheEventsAsTheyWere) {
    // A flat trace shows no fall: nothing can be detected.
    std::vector<double> flat(3000, -10.0);
    TSorData trace;
    BuildLevelTrace(flat, trace);
    auto* e = new TSorBlockKeyEvents1E;
    e->EPT = 500;
    e->EC = "0F9999";
    trace.KeyEvents->Events->Add(e);
    trace.KeyEvents->TNKE = 1;
    trace.SupParams->SR = "x";
    const std::vector<TEventView> before = Events(trace);
    TAuto a;
    EXPECT_FALSE(a.Analyse(&trace, nullptr, 1, 1));
    EXPECT_EQ(Events(trace), before);
    EXPECT_STREQ(trace.SupParams->SR.c_str(), "x");
    EXPECT_EQ(a.Trace, &trace);
    EXPECT_EQ(RunCommand(&trace, acAnalyse), 1);
    EXPECT_EQ(Events(trace), before);
}

TEST(AutoCommands, SmoothedTraceIsAnalysedOnItsRawPoints) {
    auto trace = GenerateTrace(kLink);
    TSorData plain;
    plain.Assign(*trace);
    // The raw copy holds the measured points; the shown points carry a false 2 dB step at 6 km.
    trace->RawDataPts = new TSorBlockDataPoints;
    trace->RawDataPts->Assign(*trace->DataPts);
    const int32_t from = int32_t(trace->DistanceToPoint(6.0));
    for (int32_t i = from; i < trace->DataPts->TNDP; ++i)
        trace->DataPts->SetValue(i, trace->DataPts->GetValue(i) - 2.0);
    trace->QZVParams->SetFiltered(1);
    std::vector<double> shown;
    for (int32_t i = 0; i < trace->DataPts->TNDP; ++i) shown.push_back(trace->DataPts->GetValue(i));

    ASSERT_EQ(RunCommand(trace.get(), acAnalyse), 1);
    ASSERT_EQ(RunCommand(&plain, acAnalyse), 1);
    // The same events were found as on the raw points (the recomputation then measures on the
    // shown points), and the shown points stay as they were.
    ASSERT_EQ(trace->KeyEvents->Events->GetCount(), plain.KeyEvents->Events->GetCount());
    for (int i = 0; i < plain.KeyEvents->Events->GetCount(); ++i)
        EXPECT_EQ(trace->KeyEvents->GetEvent(i)->EPT, plain.KeyEvents->GetEvent(i)->EPT) << i;
    for (int32_t i = 0; i < trace->DataPts->TNDP; i += 997) EXPECT_EQ(trace->DataPts->GetValue(i), shown[size_t(i)]);
    EXPECT_NE(trace->RawDataPts, nullptr);
    EXPECT_TRUE(trace->QZVParams->IsFiltered());
}

TEST(AutoCommands, FirstAndLastEventCodes) {
    // Full rebuild: a start event and an end event, the end "E" where the fall exceeds the end
    // threshold and "O" where the fibre runs past the trace.
    auto ended = GenerateTrace("length=10 end=7");
    ASSERT_EQ(RunCommand(ended.get(), acAnalyse), 1);
    std::vector<TEventView> ev = Events(*ended);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].EN, 1);
    EXPECT_EQ(ev[0].EC.substr(1), "F9999");
    EXPECT_NE(std::string("012").find(ev[0].EC[0]), std::string::npos);
    EXPECT_EQ(ev[0].EPT, 0);
    EXPECT_EQ(ev[0].ML[0], 0);
    EXPECT_EQ(ev[0].ML[1], 0);
    EXPECT_EQ(ev[1].EN, 2);
    EXPECT_EQ(ev[1].EC.substr(1), "E9999");
    EXPECT_NEAR(ended->TimeToDistance(ev[1].EPT), 7.0, 0.02);

    auto open = GenerateTrace("length=10 noise=-45");
    ASSERT_EQ(RunCommand(open.get(), acAnalyse), 1);
    ev = Events(*open);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].EC.substr(1), "O9999");

    // A launch reflection that reaches the top of the scale is saturated.
    auto saturated = GenerateTrace("length=10 end=7 front=-20");
    saturated->FxdParams->SetReflectanceThreshold(-60);
    ASSERT_EQ(RunCommand(saturated.get(), acAnalyse), 1);
    EXPECT_STREQ(saturated->KeyEvents->GetEvent(0)->EC.c_str(), "2F9999");
}

TEST(AutoCommands, AppendingNumbersOnAfterTheEventsThere) {
    auto trace = GenerateTrace(kLink);
    for (int i = 0; i < 3; ++i) {
        auto* e = new TSorBlockKeyEvents1E;
        e->EN = int16_t(i + 1);
        e->EPT = 1000 * (i + 1);
        e->EC = "0F9999";
        trace->KeyEvents->Events->Add(e);
    }
    trace->KeyEvents->TNKE = 3;
    const std::vector<TEventView> before = Events(*trace);
    TAuto a;
    a.Trace = trace.get();
    ASSERT_TRUE(a.DetectEvents(0));
    ASSERT_EQ(Inside(a).Items().GetCount(), 1); // one section to the fibre end
    a.BuildKeyEvents(0);
    const std::vector<TEventView> after = Events(*trace);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(std::vector<TEventView>(after.begin(), after.begin() + 3), before);
    EXPECT_EQ(after[3].EN, 4);
    EXPECT_EQ(after[3].EC.substr(1), "E9999");
    EXPECT_EQ(trace->KeyEvents->TNKE, 4);
}

TEST(AutoCommands, EventListsFollowTheKeyEvents) {
    auto trace = GenerateTrace(kLink);
    auto* level = new TRFTSLevel;
    level->LevelName = "L1";
    trace->RFTSParams->Levels->Add(level);
    trace->RFTSParams->TNL = 1;
    ASSERT_EQ(RunCommand(trace.get(), acAnalyse), 1);
    EXPECT_EQ(level->EventSets->GetCount(), trace->KeyEvents->Events->GetCount());
    EXPECT_EQ(ResyncEventLists(trace.get()), trace->KeyEvents->Events->GetCount());
    EXPECT_EQ(level->EventSets->GetCount(), trace->KeyEvents->Events->GetCount());
}

TEST(AutoCommands, CompleteEventsOfATraceWithoutEvents) {
    auto trace = GenerateTrace(kLink);
    ASSERT_EQ(RunCommand(trace.get(), acAnalyseIfNoEnd, -1), 1);
    const std::vector<TEventView> ev = Events(*trace);
    // The append analysis adds one end event; the front event comes before it.
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].EN, 1);
    EXPECT_EQ(ev[0].EPT, 0);
    EXPECT_EQ(ev[0].EC.substr(1), "F9999");
    EXPECT_EQ(ev[1].EN, 2);
    EXPECT_EQ(ev[1].EC[1], 'E');
    EXPECT_NEAR(trace->TimeToDistance(ev[1].EPT), 8.0, 0.02);
    EXPECT_STREQ(trace->SupParams->SR.c_str(), "1.0 VA=070920");
}

TEST(AutoCommands, CompletionPlacesNoEventBeforeTheTracesStart) {
    // A negative acquisition offset puts the fibre's end before the file's time 0, where the
    // trace starts (points before it are not shown): the end the completion appends lies at the
    // start, as the events of a full analysis do, not before it.
    auto trace = GenerateTrace(kLink);
    trace->FxdParams->AO = -440000; // the end at 8 km at -1 km, the last point at 1 km
    ASSERT_EQ(RunCommand(trace.get(), acAnalyseIfNoEnd, -1), 1);
    const std::vector<TEventView> ev = Events(*trace);
    ASSERT_FALSE(ev.empty());
    for (const TEventView& e : ev) EXPECT_GE(e.EPT, trace->GetStartTime()) << e.EN;
}

TEST(AutoCommands, CompleteEventsOfATraceWithAnEnd) {
    auto trace = GenerateTrace(kLink);
    ASSERT_EQ(RunCommand(trace.get(), acAnalyse), 1);
    // Without its start event the first event lies far after point 10: a front event is put
    // before it, with the markers of the first event's section; no analysis runs (the revision
    // text keeps its single stamp), and events with markers keep them.
    trace->KeyEvents->Events->Delete(0);
    trace->KeyEvents->TNKE = int16_t(trace->KeyEvents->Events->GetCount());
    trace->SupParams->SR = "old";
    const std::vector<TEventView> before = Events(*trace);
    ASSERT_EQ(RunCommand(trace.get(), acAnalyseIfNoEnd, 0), 1);
    std::vector<TEventView> ev = Events(*trace);
    ASSERT_EQ(ev.size(), before.size() + 1);
    EXPECT_EQ(ev[0].EPT, 0);
    EXPECT_EQ(ev[0].EC.substr(1), "F9999");
    EXPECT_EQ(ev[0].ML[2], before[0].ML[0]);
    EXPECT_EQ(ev[0].ML[3], before[0].ML[1]);
    for (size_t i = 0; i < before.size(); ++i) {
        TEventView moved = before[i];
        moved.EN = int(i) + 2;
        EXPECT_EQ(ev[i + 1], moved) << i;
    }
    EXPECT_STREQ(trace->SupParams->SR.c_str(), "old");

    // A first event at the start: nothing is inserted.
    ASSERT_EQ(RunCommand(trace.get(), acAnalyseIfNoEnd, 0), 1);
    EXPECT_EQ(Events(*trace), ev);
}

TEST(AutoCommands, EventMarkersFromAnAnalysis) {
    auto analysed = GenerateTrace(kLink);
    ASSERT_EQ(RunCommand(analysed.get(), acAnalyseIni), 1);
    const std::vector<TEventView> found = Events(*analysed);
    ASSERT_EQ(found.size(), 4u);

    // Every event already has markers: nothing changes.
    EXPECT_EQ(RunCommand(analysed.get(), acEventMarkers, -1), 1);
    EXPECT_EQ(Events(*analysed), found);
    // An index beyond the events: 1, nothing changes.
    EXPECT_EQ(RunCommand(analysed.get(), acEventMarkers, 9), 1);
    EXPECT_EQ(Events(*analysed), found);

    // Events without markers: one at a detected event, one inside a section, one at exactly a
    // pulse width after a detected event, one after the last detected event.
    auto trace = GenerateTrace(kLink);
    const double w = 5 * 100; // the pulse in time units
    const int32_t times[] = {found[1].EPT + 20, found[1].EPT + 4000, int32_t(found[2].EPT + w), found[3].EPT + 100};
    for (int32_t t : times) {
        auto* e = new TSorBlockKeyEvents1E;
        e->EPT = t;
        trace->KeyEvents->Events->Add(e);
    }
    trace->KeyEvents->TNKE = 4;
    TAuto a;
    EXPECT_EQ(a.SetEventMarkers(trace.get(), 9), 0);
    a.EventMarkersCommand(trace.get(), -1);
    EXPECT_EQ(a.Trace, nullptr);
    const std::vector<TEventView> ev = Events(*trace);
    for (int m = 0; m < 5; ++m) EXPECT_EQ(ev[0].ML[m], found[1].ML[m]) << m;
    EXPECT_EQ(ev[0].ACI, found[1].ACI);
    EXPECT_EQ(ev[1].ML[0], found[1].ML[2]);
    EXPECT_EQ(ev[1].ML[1], times[1]);
    EXPECT_EQ(ev[1].ML[2], int32_t(times[1] + w));
    EXPECT_EQ(ev[1].ML[3], found[2].EPT);
    EXPECT_NEAR(ev[1].ACI * 0.001, 0.19, 0.02); // the fibre's slope over the section before it
    EXPECT_EQ(ev[2].ML[1], times[2]);           // not taken as the event a pulse before it
    EXPECT_EQ(ev[2].ML[3], found[3].EPT);
    for (int m = 0; m < 5; ++m) EXPECT_EQ(ev[3].ML[m], 0) << m;

    // An event that has markers keeps them.
    EXPECT_EQ(a.SetEventMarkers(trace.get(), 0), -1);
}
