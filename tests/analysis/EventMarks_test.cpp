// The key events as the event table shows them and as the trace report prints them: the same
// texts in every cell, the same warning marks for the same reasons, the same bounds, and the
// check after an analysis warning exactly when a row is marked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/EventLinkTrace.h"
#include "analysis/events/EvDlgCore.h"
#include "analysis/events/EvTblCore.h"
#include "analysis/math/Thresholds.h"
#include "analysis/report/PrintRows.h"
#include "analysis/report/ReportFields.h"
#include "app/ChildCommands.h"
#include "app/base/Ref.h"
#include "model/LenUnit.h"
#include "model/SorFile.h"
#include "platform/GccFalseWarnings.h"
#include "support/TestData.h"

namespace {

std::string Level(double dB) {
    TLenUnit unit;
    return LevelText(unit, dB);
}

// The eight cells of each row of the key event table, and its end-to-end loss and ORL.
std::vector<std::vector<std::string>> ScreenRows(TSorData& s, const TTHU& limits, std::string* eel = nullptr,
                                                 std::string* orl = nullptr) {
    TLenUnit unit;
    TEventGrid grid(8);
    BuildKeyEventRows(&s, &unit, limits, grid, eel, orl);
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < 8; ++c) row.push_back(grid.Cell(c, r));
        rows.push_back(row);
    }
    return rows;
}

// The same eight texts of each row as the report prints them.
std::vector<std::vector<std::string>> PaperRows(TSorData& s, const TTHU& limits) {
    TLenUnit unit;
    TPrintRows rows;
    rows.Limits = limits;
    rows.SorData = &s;
    rows.RowUnit = &unit;
    rows.StartRows();
    std::vector<std::vector<std::string>> out;
    while (rows.FillKeyEventRow(true)) {
        const TKeyEventRowTexts& k = rows.KeyRow;
        out.push_back({k.No, k.Kind, k.Location, k.Reflectance, k.Loss, k.Attenuation, k.CumulativeLoss, k.Code});
        ++rows.RowIndex;
    }
    return out;
}

std::vector<std::string> Column(const std::vector<std::vector<std::string>>& rows, size_t col) {
    std::vector<std::string> v;
    for (const auto& row : rows) v.push_back(row[col]);
    return v;
}

} // namespace

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
TEST(EventMarks, TableReportAndTheCheckAfterAnAnalysisMarkAlike) {
    // The user's limits as shipped (loss 0.2 dB, reflectance -60 dB), an attenuation limit of the
    // user's of 0.1 dB/km, and the trace's own attenuation threshold CT of 0.3 dB/km.
    TTHU limits("/nonexistent/ThresH.ini");
    limits.THEnd = 0.1;
    struct TCase {
        const char* what;
        double splice;   // loss of event 2, dB
        int spliceACI;   // its attenuation, 0.001 dB/km
        int connectorER; // reflectance of event 1, 0.001 dB
        int endER;       // reflectance of the saturated end, 0.001 dB
        std::vector<std::string> numbers, attenuations;
    } cases[] = {
        // The connector's loss 0.3 and reflectance -45 are beyond the user's limits, its 0.35
        // dB/km beyond CT; the end's reflectance too.
        {"as built", 0.1, 200, -45000, -30000, {"0", "*1", "2", "*3"}, {"", "*0.350", "0.200", "0.250"}},
        // A section above CT is marked wherever the event is within the user's limits.
        {"steep section", 0.1, 320, -65000, -65000, {"0", "*1", "*2", "3"}, {"", "*0.350", "*0.320", "0.250"}},
        // Above the user's 0.1 dB/km, below the trace's CT: nothing to mark.
        {"within CT", 0.1, 200, -65000, -65000, {"0", "*1", "2", "3"}, {"", "*0.350", "0.200", "0.250"}},
    };
    for (const TCase& c : cases) {
        auto s = EventLinkTrace();
        s->KeyEvents->GetEvent(1)->ER = c.connectorER;
        s->KeyEvents->GetEvent(2)->SetEL(c.splice);
        s->KeyEvents->GetEvent(2)->ACI = int16_t(c.spliceACI);
        s->KeyEvents->GetEvent(3)->ER = c.endER;
        const auto screen = ScreenRows(*s, limits);
        EXPECT_EQ(Column(screen, 0), c.numbers) << c.what;
        EXPECT_EQ(Column(screen, 5), c.attenuations) << c.what;
        EXPECT_EQ(PaperRows(*s, limits), screen) << c.what;
    }
    // The check after an analysis opens the table exactly when a row is marked.
    auto s = EventLinkTrace();
    s->KeyEvents->GetEvent(1)->ER = -65000;
    s->KeyEvents->GetEvent(1)->SetEL(0.1);
    s->KeyEvents->GetEvent(1)->ACI = 200;
    s->KeyEvents->GetEvent(3)->ER = -65000;
    EXPECT_EQ(Column(ScreenRows(*s, limits), 0), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_FALSE(ExceedsUserThresholds(*s, limits)) << "attenuations above 0.1 but within CT";
    s->KeyEvents->GetEvent(2)->ACI = 320;
    EXPECT_TRUE(ExceedsUserThresholds(*s, limits));
}

TEST(EventMarks, ABoundStaysABoundOnPaper) {
    // A saturated reflection within the return loss's markers: the ORL is at most the value.
    auto s = EventLinkTrace();
    s->KeyEvents->RLMP1 = 0;
    s->KeyEvents->RLMP2 = 21000;
    std::string eel, orl;
    const auto screen = ScreenRows(*s, TTHU("/nonexistent/ThresH.ini"), &eel, &orl);
    EXPECT_EQ(orl, "<" + Level(28.5));
    TLenUnit unit;
    TRef ref("link.sor");
    ref.SorData->Assign(*s);
    SetProcessLenUnit(&unit);
    EXPECT_EQ(std::string(ReportFieldValue(rfORL, &ref, nullptr, nullptr).c_str()), orl + " dB");
    EXPECT_EQ(std::string(ReportFieldValue(rfEEL, &ref, nullptr, nullptr).c_str()), eel + " dB");
    // The event fields print what the table shows.
    EXPECT_EQ(std::string(ReportFieldValue(rfEventReflectance + 3, &ref, nullptr, nullptr).c_str()),
              screen[3][3] + " dB");
    EXPECT_EQ(std::string(ReportFieldValue(rfEventLoss + 3, &ref, nullptr, nullptr).c_str()), screen[3][4] + " dB");
    SetProcessLenUnit(nullptr);
}

// A return loss computed between two markers reads as the key events block stores one (to
// 0.001 dB, truncated), so that over the block's own markers it reads what the table shows, and
// is a bound over a saturated reflection as the table's is.
TEST(EventMarks, AReturnLossBetweenMarkersReadsAsTheStoredOne) {
    auto s = EventLinkTrace();
    TLenUnit unit;
    s->KeyEvents->SetORL(19.6739);
    s->KeyEvents->RLMP1 = 0;
    s->KeyEvents->RLMP2 = 1000; // before the saturated reflection
    EXPECT_EQ(ReturnLossText(*s, unit), Level(19.673));
    EXPECT_EQ(ReturnLossText(*s, unit, 19.6739, 0, 1000), ReturnLossText(*s, unit));
    EXPECT_EQ(ReturnLossText(*s, unit, 19.6739, 0, 21000), "<" + Level(19.673));
    EXPECT_EQ(ReturnLossText(*s, unit, 70.25, 0, 1000), Level(70.25)) << "beyond the field's range";
    for (double none : {0.0, -3.0, std::nan("")}) EXPECT_EQ(ReturnLossText(*s, unit, none, 0, 1000), "") << none;
}

// A trace without data points (a run refused before its first result) measured no loss: its
// stored zeros are no end-to-end loss or return loss.
TEST(EventMarks, ATraceWithoutPointsShowsNoLinkLoss) {
    auto s = EventLinkTrace();
    TLenUnit unit;
    s->KeyEvents->SetORL(28.5);
    ASSERT_FALSE(EndToEndLossText(*s, unit).empty());
    ASSERT_FALSE(ReturnLossText(*s, unit).empty());
    s->DataPts->TNDP = 0;
    EXPECT_EQ(EndToEndLossText(*s, unit), "");
    EXPECT_EQ(ReturnLossText(*s, unit), "");
}

// A first stored event that does not lie at the trace's start is an event like the others: its
// loss and attenuation are shown and the fibre before it counts in the cumulative loss.
TEST(EventMarks, AFirstEventAwayFromTheStartIsAnEvent) {
    auto s = EventLinkTrace();
    // Move the start event 0.1 km into the fibre: 0.4 dB, 0.3 dB/km before it.
    TSorBlockKeyEvents1E* first = s->KeyEvents->GetEvent(0);
    first->EPT = int32_t(s->DistanceToTime(0.1));
    first->SetEL(0.4);
    first->ACI = 300;
    TTHU limits("/nonexistent/ThresH.ini");
    limits.THLoss = 5;
    const auto screen = ScreenRows(*s, limits);
    const double d0 = s->TimeToDistance(first->EPT), d1 = s->TimeToDistance(5000);
    EXPECT_EQ(screen[0][4], Level(0.4));
    EXPECT_EQ(screen[0][5], "0.300");
    EXPECT_EQ(screen[0][6], Level(0.3 * d0));
    EXPECT_EQ(screen[1][6], Level(0.3 * d0 + 0.4 + 0.35 * (d1 - d0)));
    EXPECT_EQ(PaperRows(*s, limits), screen);

    // At the trace's start it is the start: no loss, attenuation or cumulative loss.
    first->EPT = 0;
    const auto start = ScreenRows(*s, limits);
    EXPECT_EQ(start[0][4], "");
    EXPECT_EQ(start[0][5], "");
    EXPECT_EQ(start[0][6], "");
    EXPECT_EQ(PaperRows(*s, limits), start);
}
VANTREL_GCC12_FALSE_WARNING_END

// A maker's trace whose first event lies 1 km into the fibre: the cumulative loss at its end
// event comes to the end-to-end loss it stores.
TEST(EventMarks, CumulativeLossOfASampleReachesItsEndToEndLoss) {
    VANTREL_REQUIRE_SAMPLES();
    TSorData s;
    TSorFile f((SampleTraceDir() + "/example3-anritsu-accessmastermt9085.sor").c_str(), "rb");
    s.Read(&f);
    ASSERT_EQ(s.KeyEvents->Events->GetCount(), 3);
    TTHU limits("/nonexistent/ThresH.ini");
    const auto screen = ScreenRows(s, limits);
    ASSERT_EQ(screen.size(), 3u);
    EXPECT_EQ(screen[0][4], Level(0.434));
    const double cumulative = std::stod(screen[2][6]);
    EXPECT_NEAR(cumulative, s.KeyEvents->GetEndToEndLoss(), 0.01);
    EXPECT_EQ(PaperRows(s, limits), screen);
}

// The thresholds dialog shows the attenuation threshold that marks the rows: the trace's.
TEST(EventMarks, ThresholdsDialogShowsTheTracesAttenuationThreshold) {
    auto s = EventLinkTrace();
    TTHU limits("/nonexistent/ThresH.ini");
    limits.THEnd = 0.4;
    TThresholdValues v;
    v.Load(s.get(), limits);
    EXPECT_DOUBLE_EQ(v.CT, 0.3);
}
