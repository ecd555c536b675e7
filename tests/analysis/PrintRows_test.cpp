/*
 * Tests how TPrintRows turns a trace's key events and vendor sections into the records and rows of
 * a report's two tables. Generate drives it in the report's order: StartRows once, then for each
 * record RecordTitles, MoreRecords and NextRow until it says no more, collecting the titles shown
 * and the number column of both rows. The fixture owns the trace and unit that TPrintRows only
 * points to. The cases cover landscape against portrait layout, either table switched off, counts
 * that disagree with the events held, when the column header prints, the cumulative loss sums and
 * the texts and marks of single rows.
 */
#include "analysis/report/PrintRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/TraceBuilder.h"
#include "model/LenUnit.h"
#include "platform/GccFalseWarnings.h"

namespace {

// What a generation of the report prints: each record's enabled titles (key table, section
// table) and each row's numbers (key table, section table; empty: that table's row is blank).
struct TPrinted {
    // One pair per record: whether the key table's titles and the section table's titles are
    // enabled.
    std::vector<std::pair<bool, bool>> Records;
    std::vector<std::pair<std::string, std::string>> Rows;
};

// Runs the records and rows as the report does: the record's titles, then rows while the
// sub-detail says more.
TPrinted Generate(TPrintRows& rows) {
    TPrinted out;
    rows.StartRows();
    // The guard stops the test after 1000 records, so a MoreRecords that never turns false fails
    // the test instead of hanging it.
    for (int guard = 0; guard < 1000; ++guard) {
        // The titles are read before MoreRecords is asked, so a record counts only once
        // MoreRecords confirms it.
        const TTableTitles titles = rows.RecordTitles();
        if (!rows.MoreRecords()) break;
        out.Records.push_back({titles.KeyEvents, titles.Sections});
        while (rows.NextRow()) out.Rows.push_back({rows.KeyRow.No, rows.SectionRow.No});
    }
    return out;
}

// A trace with n key events and m vendor sections along 10 km.
std::unique_ptr<TSorData> Trace(int n, int m) {
    auto s = TTraceBuilder().Segment(20000, 50).Fibre(20000, -5, 0.0001).Build();
    // Key events sit 10000 time units apart; the first code starting with 1 reads as reflective,
    // the rest with 0 as splices.
    for (int i = 0; i < n; ++i) AddKeyEvent(s.get(), 10000 * i, i == 0 ? "1F9999" : "0F9999");
    // Sections are 5000 long and start every 10000.
    for (int j = 0; j < m; ++j) AddSection(s.get(), 10000 * j, 10000 * j + 5000);
    return s;
}

struct TRowsFixture {
    // The rows borrow the trace and unit; unit and s are declared before rows, so they outlive it.
    explicit TRowsFixture(std::unique_ptr<TSorData> trace) : s(std::move(trace)) {
        rows.SorData = s.get();
        rows.RowUnit = &unit;
    }
    TLenUnit unit;
    std::unique_ptr<TSorData> s;
    TPrintRows rows;
};

using TRow = std::pair<std::string, std::string>;

} // namespace

TEST(TPrintRows, WhichRowsPrintByCountsOrientationAndTables) {
    const struct {
        int n, m;
        bool portrait;
        int evTbl1, evTbl2;
        std::vector<std::pair<bool, bool>> records;
        std::vector<TRow> rows;
    } cases[] = {
        // Side by side: the shorter table leaves its row blank.
        {3, 2, false, 1, 1, {{true, true}}, {{"0", "1"}, {"1", "2"}, {"2", ""}}},
        {2, 3, false, 1, 1, {{true, true}}, {{"0", "1"}, {"1", "2"}, {"", "3"}}},
        // One under the other: the key table, then a second record with the vendor titles.
        {3, 2, true, 1, 1, {{true, false}, {false, true}}, {{"0", ""}, {"1", ""}, {"2", ""}, {"", "1"}, {"", "2"}}},
        {3, 0, true, 1, 1, {{true, false}}, {{"0", ""}, {"1", ""}, {"2", ""}}},
        {0, 2, true, 1, 1, {{false, false}, {false, true}}, {{"", "1"}, {"", "2"}}},
        // Only the vendor table.
        {3, 2, false, 0, 1, {{false, true}}, {{"", "1"}, {"", "2"}}},
        {3, 2, true, 0, 1, {{false, false}, {false, true}}, {{"", "1"}, {"", "2"}}},
        // Only the key table.
        {3, 2, false, 1, 0, {{true, false}}, {{"0", ""}, {"1", ""}, {"2", ""}}},
        {3, 2, true, 1, 0, {{true, false}}, {{"0", ""}, {"1", ""}, {"2", ""}}},
        // A trace without events prints both headers disabled and no rows.
        {0, 0, false, 1, 1, {{false, false}}, {}},
        {0, 0, true, 1, 1, {{false, false}}, {}},
    };
    for (const auto& c : cases) {
        TRowsFixture f(Trace(c.n, c.m));
        f.rows.Portrait = c.portrait;
        f.rows.EvTbl1 = c.evTbl1;
        f.rows.EvTbl2 = c.evTbl2;
        const TPrinted printed = Generate(f.rows);
        const std::string what = std::to_string(c.n) + " events, " + std::to_string(c.m) + " sections, " +
                                 (c.portrait ? "portrait" : "landscape") + ", tables " + std::to_string(c.evTbl1) +
                                 std::to_string(c.evTbl2);
        EXPECT_EQ(printed.Records, c.records) << what;
        EXPECT_EQ(printed.Rows, c.rows) << what;
    }
}

TEST(TPrintRows, CountsFollowTheEventsHeld) {
    TRowsFixture more(Trace(2, 0));
    // The declared count of 5 exceeds the two events held, yet only two rows print.
    more.s->KeyEvents->TNKE = 5;
    EXPECT_EQ(Generate(more.rows).Rows, (std::vector<TRow>{{"0", ""}, {"1", ""}}));
    TRowsFixture fewer(Trace(3, 2));
    fewer.s->KeyEvents->TNKE = 1;
    // A negative section count prints no section rows.
    fewer.s->QZVEvents->TNE = -4;
    EXPECT_EQ(Generate(fewer.rows).Rows, (std::vector<TRow>{{"0", ""}}));
    TRowsFixture none(Trace(0, 0));
    none.s->KeyEvents->TNKE = 3;
    none.s->QZVEvents->TNE = 3;
    EXPECT_TRUE(Generate(none.rows).Rows.empty());
}

TEST(TPrintRows, ColumnHeaderFromTheThirdRowWithATitle) {
    TPrintRows rows;
    for (int r : {0, 1, 2, 7}) {
        rows.RowIndex = r;
        // The header repeats from the third row on whenever either table has a title, never
        // without one.
        EXPECT_EQ(rows.ColumnHeaderPrints(true, false), r >= 2) << r;
        EXPECT_EQ(rows.ColumnHeaderPrints(false, true), r >= 2) << r;
        EXPECT_FALSE(rows.ColumnHeaderPrints(false, false)) << r;
    }
}

TEST(TPrintRows, CumulativeLossAddsFibreBeforeAndLossesOfEarlierEvents) {
    auto s = TTraceBuilder().Segment(40000, 20).Fibre(40000, -5, 0.0001).Build();
    const TSorBlockFixedParameters& fx = *s->FxdParams;
    // Converts km to a time offset, rounded to the nearest unit.
    auto at = [&](double km) { return int32_t(std::lround(fx.DistanceToTime(km))); };
    AddKeyEvent(s.get(), 0, "1F9999");
    auto* splice = AddKeyEvent(s.get(), at(1.0), "0F9999");
    splice->ACI = 200;
    splice->EL = 100;
    AddKeyEvent(s.get(), at(3.0), "0F9999")->ACI = 250;
    // The trace moves into each fixture and back out at the end, so both units read the same
    // events.
    for (int type : {luKm, luM}) {
        TRowsFixture f(std::move(s));
        f.unit.SetType(type);
        f.rows.StartRows();
        std::vector<std::string> cumulative, attenuation, loss;
        for (int r = 0; r < 3; ++r) {
            f.rows.RowIndex = r;
            ASSERT_TRUE(f.rows.FillKeyEventRow(true));
            cumulative.push_back(f.rows.KeyRow.CumulativeLoss);
            attenuation.push_back(f.rows.KeyRow.Attenuation);
            loss.push_back(f.rows.KeyRow.Loss);
        }
        // Worked sums: at 1 km, 1 km × 0.200 dB/km = 0.200; at 3 km, 0.200 + 2 km × 0.250 + the
        // splice's 0.100 loss = 0.800. An event's own loss is added only for the events after it,
        // and the results match in km and m.
        EXPECT_EQ(cumulative, (std::vector<std::string>{"", "0.200", "0.800"})) << type;
        EXPECT_EQ(attenuation, (std::vector<std::string>{"", "0.200", "0.250"})) << type;
        // The first event's row leaves loss, attenuation and cumulative loss blank.
        EXPECT_EQ(loss, (std::vector<std::string>{"", "0.100", "0.000"})) << type;
        s = std::move(f.s);
    }
    // The unit labels: the attenuation is per km whatever the distance unit.
    TLenUnit unit;
    unit.SetType(luM);
    const TReportUnitTexts texts = ReportUnitTexts(unit);
    EXPECT_EQ(texts.Location, unit.GetName());
    EXPECT_EQ(texts.Attenuation, std::string(unit.GetLevelUnitName()) + "/" + unit.GetNameOf(0));
}

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
TEST(TPrintRows, RowTextsByEventKindAndSection) {
    auto s = TTraceBuilder().Segment(20000, 50).Fibre(20000, -5, 0.0001).Build();
    AddKeyEvent(s.get(), 0, "1F9999")->ER = -40000;
    AddKeyEvent(s.get(), 2000, "0F9999")->ACI = 500; // above the vendor's threshold
    AddKeyEvent(s.get(), 4000, "2F9999")->ER = -12345;
    auto* end = AddKeyEvent(s.get(), 8000, "0E9999");
    end->EL = 7000;
    AddKeyEvent(s.get(), 9000, "");
    // The end event's loss of 7.000 dB lies past this 3.000 dB limit and prints as ">3.000".
    s->FxdParams->ET = 3000;
    // The 0.5 dB/km on the splice lies above this 0.3 dB/km threshold and is starred; sections are
    // checked against the same value.
    s->QZVParams->CT = 300;
    AddSection(s.get(), 1000, 6000, "LS")->EL = 900;
    AddSection(s.get(), 6000, 6000, "2P")->EL = 100;
    AddSection(s.get(), 7000, 5000)->EL = 100;
    TRowsFixture f(std::move(s));
    auto key = [&](int r) {
        f.rows.RowIndex = r;
        f.rows.FillKeyEventRow(true);
        return f.rows.KeyRow;
    };
    auto section = [&](int r) {
        f.rows.RowIndex = r;
        f.rows.FillVendorEventRow(true);
        return f.rows.SectionRow;
    };
    EXPECT_EQ(key(0).Kind, "R");
    EXPECT_EQ(key(0).Reflectance, "-40.000");
    EXPECT_EQ(key(0).Loss, "");
    EXPECT_EQ(key(0).No, "*0"); // above the user's reflectance limit (-60 dB unless read)
    EXPECT_EQ(key(1).Kind, "S");
    EXPECT_EQ(key(1).Reflectance, "");
    EXPECT_EQ(key(1).Attenuation, "*0.500");
    EXPECT_EQ(key(2).Reflectance, ">-12.345");
    EXPECT_EQ(key(3).Loss, ">3.000");
    EXPECT_EQ(key(3).Code, "E");
    EXPECT_EQ(key(4).Code, ""); // an empty code has no characters to show
    EXPECT_EQ(key(4).Kind, "R");
    EXPECT_EQ(key(5).No, ""); // beyond the events: a blank row
    EXPECT_FALSE(f.rows.FillKeyEventRow(true));

    EXPECT_EQ(section(0).No, "1");
    EXPECT_EQ(section(0).Technique, "LS");
    EXPECT_EQ(section(0).Loss, "0.900");
    EXPECT_EQ(section(1).Attenuation, "?"); // no length
    EXPECT_EQ(section(2).Attenuation, "?"); // ends before it begins
    const TSectionRowTexts first = section(0);
    // The expected text is computed, because the 1000 to 6000 span in km depends on the built
    // trace; 0.9 dB over that span is starred only above 0.3 dB/km.
    const double km = f.s->TimeToDistance(6000) - f.s->TimeToDistance(1000);
    EXPECT_EQ(first.Attenuation, (0.9 / km > 0.3 ? "*" : "") + LevelText(f.unit, 0.9 / km));
    // With false, no section row fills and its number stays blank.
    EXPECT_FALSE(f.rows.FillVendorEventRow(false));
    EXPECT_EQ(f.rows.SectionRow.No, "");
}
VANTREL_GCC12_FALSE_WARNING_END
