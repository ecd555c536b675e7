// The accuracy report and its baseline: the text reads back as written, every kind of change is
// judged as the baseline test relies on, and the impossible values are told from possible ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/SorData.h"
#include "synth/AccuracyBaseline.h"
#include "synth/AccuracyReport.h"
#include "synth/SynthTrace.h"

namespace {

TAccuracyRow Row(int index, double km, double loss, const char* code, bool expected, const char* ours,
                 const char* status, double oursKm = -1) {
    TAccuracyRow r;
    r.Index = index;
    r.End = index == 0;
    r.Km = km;
    r.Loss = loss;
    r.Code = code;
    r.Expected = expected;
    r.Found = *ours != 0;
    if (r.Found) r.Ours = TFoundEvent{oursKm >= 0 ? oursKm : km, loss, -50, ours};
    r.Status = status;
    return r;
}

// A trace of four events and an end, as written and read back.
TAccuracyTrace Baseline() {
    TAccuracyTrace t;
    t.Name = "synth/example/a";
    t.Rows = {Row(1, 2.5, 0.3, "0F", true, "0F9999", "ok"), Row(2, 5, 0.5, "1F", true, "0F9999", "class"),
              Row(3, 7.5, 0.2, "0F", true, "", "missed"), Row(4, 9, 0.02, "0F", false, "", "missed"),
              Row(0, 12, 0, "1E", true, "1O9999", "class")};
    t.Extra.push_back(TFoundEvent{8, 0.1, -80, "0F9999"});
    t.Impossible.push_back("   12.0000 km  reflectance +3.0 dB");
    std::vector<TAccuracyTrace> read;
    std::string error;
    EXPECT_TRUE(ParseAccuracyBaseline(AccuracyReportHeader() + "\n" + FormatAccuracyTrace(t), read, &error)) << error;
    EXPECT_EQ(read.size(), 1u);
    return read.empty() ? t : read.front();
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& s : lines) text += s + "\n";
    return text;
}

} // namespace

TEST(AccuracyBaseline, ReadsBackWhatItWrites) {
    const TAccuracyTrace b = Baseline();
    EXPECT_EQ(b.Name, "synth/example/a");
    ASSERT_EQ(b.Rows.size(), 5u);
    EXPECT_EQ(b.Rows[0].Index, 1);
    EXPECT_DOUBLE_EQ(b.Rows[1].Km, 5);
    EXPECT_EQ(b.Rows[1].Code, "1F");
    EXPECT_EQ(b.Rows[1].Ours.Code, "0F9999");
    EXPECT_EQ(b.Rows[1].Status, "class");
    EXPECT_FALSE(b.Rows[2].Found);
    EXPECT_FALSE(b.Rows[3].Expected);
    EXPECT_TRUE(b.Rows[4].End);
    EXPECT_EQ(b.Rows[4].Code, "1E");
    ASSERT_EQ(b.Extra.size(), 1u);
    EXPECT_DOUBLE_EQ(b.Extra[0].Km, 8);
    EXPECT_EQ(b.Extra[0].Code, "0F9999");
    ASSERT_EQ(b.Impossible.size(), 1u);

    std::vector<TAccuracyTrace> read;
    std::string error;
    EXPECT_FALSE(ParseAccuracyBaseline("  event  1 ref 2.5 km\n", read, &error));
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    EXPECT_FALSE(ParseAccuracyBaseline("trace x\n  event  1 ref 2.5 km  nothing else\n", read, &error));
}

// The same report again: nothing changes.
TEST(AccuracyBaseline, TheSameReportChangesNothing) {
    TAccuracyTrace now = Baseline();
    const TBaselineChanges c = CompareWithBaseline(Baseline(), now);
    EXPECT_TRUE(c.Failures.empty()) << Joined(c.Failures);
    EXPECT_TRUE(c.Improvements.empty()) << Joined(c.Improvements);
    EXPECT_TRUE(c.Notes.empty()) << Joined(c.Notes);
    EXPECT_EQ(c.Known.size(), 1u);
}

// Each change, what it is judged to be, and a failure that names the trace, the event and what
// changed.
TEST(AccuracyBaseline, JudgesEachChange) {
    struct TCase {
        const char* What;
        int Row; // index into the rows, or -1
        TAccuracyRow Now;
        int Failures, Improvements, Notes;
        const char* Says = "";
    };
    const TCase cases[] = {
        {"found right, now missed", 0, Row(1, 2.5, 0.3, "0F", true, "", "missed"), 1, 0, 0, "was found right"},
        {"found right, now loss outside", 0, Row(1, 2.5, 0.3, "0F", true, "0F9999", "loss"), 1, 0, 0, "status 'loss'"},
        {"found with a wrong class, now missed", 1, Row(2, 5, 0.5, "1F", true, "", "missed"), 1, 0, 0, "now missed"},
        {"found with a wrong class, now another", 1, Row(2, 5, 0.5, "1F", true, "2F9999", "class"), 1, 0, 0,
         "changed from 0 to 2"},
        {"found with a wrong class, now right", 1, Row(2, 5, 0.5, "1F", true, "1F9999", "ok"), 0, 1, 0},
        {"missed, now found", 2, Row(3, 7.5, 0.2, "0F", true, "0F9999", "ok"), 0, 1, 0},
        {"optional, now found", 3, Row(4, 9, 0.02, "0F", false, "0F9999", "ok"), 0, 0, 1},
        {"end out of range, now an end", 4, Row(0, 12, 0, "1E", true, "1E9999", "ok"), 0, 1, 0},
        {"end out of range, now non-reflective", 4, Row(0, 12, 0, "1E", true, "0O9999", "class"), 1, 0, 0,
         "the fibre end at 12.0000 km"},
        {"another reference event", 2, Row(3, 7.6, 0.2, "0F", true, "", "missed"), 1, 0, 0, "regenerate"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.What);
        TAccuracyTrace now = Baseline();
        now.Rows[size_t(k.Row)] = k.Now;
        FormatAccuracyTrace(now);
        const TBaselineChanges c = CompareWithBaseline(Baseline(), now);
        EXPECT_EQ(int(c.Failures.size()), k.Failures) << Joined(c.Failures);
        EXPECT_EQ(int(c.Improvements.size()), k.Improvements) << Joined(c.Improvements);
        EXPECT_EQ(int(c.Notes.size()), k.Notes) << Joined(c.Notes);
        if (k.Failures > 0) {
            EXPECT_NE(c.Failures[0].find("synth/example/a"), std::string::npos) << c.Failures[0];
            EXPECT_NE(c.Failures[0].find(k.Says), std::string::npos) << c.Failures[0];
            EXPECT_NE(c.Failures[0].find("baseline:"), std::string::npos) << c.Failures[0];
        }
    }

    // An impossible value the baseline does not list fails; one it lists that is gone is a gain.
    TAccuracyTrace now = Baseline();
    now.Impossible = {"    5.0000 km  gain 4.900 dB"};
    const TBaselineChanges c = CompareWithBaseline(Baseline(), now);
    ASSERT_EQ(c.Failures.size(), 1u);
    EXPECT_NE(c.Failures[0].find("gain 4.900 dB"), std::string::npos);
    EXPECT_EQ(c.Improvements.size(), 1u);

    // An extra event gone is a gain; a new one fails, naming its place, and so does one moved
    // beyond the window. The same extra placed within the window is the baseline's.
    now = Baseline();
    now.Extra.clear();
    EXPECT_EQ(CompareWithBaseline(Baseline(), now).Improvements.size(), 1u);
    EXPECT_TRUE(CompareWithBaseline(Baseline(), now).Failures.empty());
    now.WindowKm = 0.2;
    now.Extra = {TFoundEvent{8.1, 0.1, -80, "0F9999"}, TFoundEvent{3.25, -1.057, -60, "0F9999"}};
    TBaselineChanges extra = CompareWithBaseline(Baseline(), now);
    ASSERT_EQ(extra.Failures.size(), 1u) << Joined(extra.Failures);
    EXPECT_NE(extra.Failures[0].find("3.2500 km (loss -1.057 dB"), std::string::npos) << extra.Failures[0];
    EXPECT_TRUE(extra.Improvements.empty()) << Joined(extra.Improvements);
    now.Extra = {TFoundEvent{8.5, 0.1, -80, "0F9999"}};
    extra = CompareWithBaseline(Baseline(), now);
    EXPECT_EQ(extra.Failures.size(), 1u) << Joined(extra.Failures);
    EXPECT_EQ(extra.Improvements.size(), 1u) << Joined(extra.Improvements);
    now = Baseline();
    now.Rows.pop_back();
    ASSERT_EQ(CompareWithBaseline(Baseline(), now).Failures.size(), 1u);
}

// Impossible values: a reflectance of 0 dB or more, a gain of more than 2 dB, a code that is no
// event's, and an end behind which the fibre goes on; the possible ones pass.
TEST(AccuracyBaseline, ImpossibleValues) {
    TSorData trace;
    ASSERT_TRUE(BuildSynthTrace("pulse=1000 spacing=20 length=160 level=-10 noise=-45 event=1.2,0.5,-45 end=2,-14 "
                                "et=5",
                                trace));
    auto event = [&trace](double km, double loss, double reflectance, const char* code) {
        auto* e = new TSorBlockKeyEvents1E;
        e->EPT = int32_t(trace.DistanceToTime(km));
        e->SetEL(loss);
        e->SetER(reflectance);
        e->EC = code;
        trace.KeyEvents->Events->Add(e);
        trace.KeyEvents->TNKE = int16_t(trace.KeyEvents->Events->GetCount());
    };
    auto reset = [&trace] {
        trace.KeyEvents->Events->Clear();
        trace.KeyEvents->TNKE = 0;
    };
    // The fibre as it is: the start, the connector, the end.
    event(0, 0, -50, "1F9999");
    event(1.2, 0.5, -45, "1F9999");
    event(2.0, 20, -14, "2E9999");
    EXPECT_TRUE(ImpossibleValues(trace).empty());

    reset();
    event(0, 0, -50, "1F9999");
    event(1.2, -4.9, 32.5, "3F9999");
    event(1.6, -1.5, -60, "0F9999");
    event(2.0, 20, -14, "2F9999");
    const std::vector<std::string> found = ImpossibleValues(trace);
    std::string all;
    for (const std::string& s : found) all += s + "\n";
    EXPECT_EQ(found.size(), 4u) << all;
    EXPECT_NE(all.find("1.2000 km  reflectance +32.5 dB"), std::string::npos) << all;
    EXPECT_NE(all.find("1.2000 km  gain 4.900 dB"), std::string::npos) << all;
    EXPECT_NE(all.find("1.2000 km  code 3F9999"), std::string::npos) << all;
    EXPECT_NE(all.find("2.0000 km  code 2F9999"), std::string::npos) << all;

    // The connector taken for the end: the fibre goes on behind it.
    reset();
    event(0, 0, -50, "1F9999");
    event(1.2, 0.5, -45, "2O9999");
    ASSERT_EQ(ImpossibleValues(trace).size(), 1u);
    EXPECT_NE(ImpossibleValues(trace)[0].find("backscatter behind the end"), std::string::npos);
}
