// The rows of the cable protocol without the report: module groups paired into the fibre table,
// the fibre types with their refractive index, and the header texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/report/PrintRRows.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "tests/analysis/TraceBuilder.h"

namespace {

// Traces kept alive for the entries that borrow them.
struct TTraces {
    std::vector<std::unique_ptr<TSorData>> Owned;
    // A trace with events key events, the third with attenuation aci (0.001 dB/km).
    const TSorData* Make(int events = 3, int aci = 350, double gi = 1.468, int aw = 15500) {
        TTraceBuilder b;
        b.GroupIndex(gi).Fibre(100, -3.0, 0.01);
        auto t = b.Build();
        for (int k = 0; k < events; ++k) AddKeyEvent(t.get(), 10 * k, k + 1 == events ? "1E9999" : "1F9999");
        if (events >= 3) t->KeyEvents->GetEvent(2)->ACI = int16_t(aci);
        t->FxdParams->AW = int16_t(aw);
        Owned.push_back(std::move(t));
        return Owned.back().get();
    }
};

TProtocolEntry Entry(const TSorData* trace, std::vector<std::string> fields) {
    TProtocolEntry e;
    e.Trace = trace;
    for (const std::string& f : fields) e.Fields.emplace_back(f.c_str());
    return e;
}

// The rows of the fibre table as "left|right", each half its fibre type and fibre number. The
// module number and colour are checked to stand on each group's first row only.
std::vector<std::string> TableRows(TPrintRRows& rows) {
    std::vector<std::string> out;
    TProtocolRow row;
    for (int guard = 0; guard < 1000 && rows.NextTableRow(row); ++guard) {
        auto half = [](const TProtocolHalfRow& h) {
            if (h.FibreNo.empty()) return std::string();
            const bool first = h.FibreNo == "1";
            EXPECT_EQ(h.ModuleNo.empty(), !first) << h.FibreType << h.FibreNo;
            EXPECT_EQ(h.ModuleColour.empty(), !first) << h.FibreType << h.FibreNo;
            return h.FibreType + h.FibreNo;
        };
        out.push_back(half(row.Left) + "|" + half(row.Right));
    }
    return out;
}

// A list whose entries have these module numbers (the fibre type repeats the module number).
TProtocolList Modules(TTraces& traces, const std::vector<std::string>& modules) {
    TProtocolList list;
    for (const std::string& m : modules) list.Entries.push_back(Entry(traces.Make(), {m, m + "c", m, m + "f"}));
    return list;
}

} // namespace

TEST(TPrintRRows, ModuleGroupsFillTheHalvesInPairs) {
    TLenUnit unit;
    TTraces traces;
    struct {
        std::vector<std::string> Modules;
        std::vector<std::string> Rows;
    } cases[] = {
        {{"A", "A", "A", "B", "B", "C", "C", "C", "C", "D"}, {"A1|B1", "A2|B2", "A3|", "C1|D1", "C2|", "C3|", "C4|"}},
        {{"1", " 1", "1 "}, {"11|", " 12|", "1 3|"}},    // blanks at the ends do not count
        {{"a", "A", "b"}, {"a1|b1", "A2|"}},             // nor the case of the letters
        {{"X"}, {"X1|"}},                                // one group fills the left half
        {{"P", "Q", "Q", "Q"}, {"P1|Q1", "|Q2", "|Q3"}}, // a longer right half
        {{"E", "F", "G"}, {"E1|F1", "G1|"}},
        {{}, {}}, // no entries, no rows
    };
    for (const auto& c : cases) {
        TPrintRRows rows(Modules(traces, c.Modules), &unit);
        EXPECT_EQ(TableRows(rows), c.Rows) << ::testing::PrintToString(c.Modules);
        // Every generation starts again from the first row.
        rows.StartTableRows();
        EXPECT_EQ(TableRows(rows), c.Rows) << ::testing::PrintToString(c.Modules);
    }
}

TEST(TPrintRRows, NextModuleGroupLooksAtMostTwoGroupsAheadAndNeverPastTheEntries) {
    TTraces traces;
    TPrintRRows rows(Modules(traces, {"A", "A", "B", "C", "C"}));
    EXPECT_EQ(rows.ModuleGroupParity(0), 0);
    EXPECT_EQ(rows.ModuleGroupParity(2), 1);
    EXPECT_EQ(rows.ModuleGroupParity(4), 0);
    EXPECT_EQ(rows.NextModuleGroup(-1, 0), 0);
    EXPECT_EQ(rows.NextModuleGroup(-1, 1), 2);
    EXPECT_EQ(rows.NextModuleGroup(0, 1), 2);
    EXPECT_EQ(rows.NextModuleGroup(1, 0), 3);
    EXPECT_EQ(rows.NextModuleGroup(2, 0), 3);
    EXPECT_EQ(rows.NextModuleGroup(2, 1), -1); // no odd group after it
    EXPECT_EQ(rows.NextModuleGroup(3, 0), -1);
    EXPECT_EQ(rows.NextModuleGroup(5, 0), -1); // at the count
    EXPECT_EQ(rows.NextModuleGroup(9, 1), -1); // beyond it

    TPrintRRows none((TProtocolList()));
    EXPECT_EQ(none.NextModuleGroup(0, 1), -1);
    EXPECT_EQ(none.NextModuleGroup(-1, 0), -1);
    EXPECT_EQ(none.ModuleGroupParity(0), 0);
    TProtocolRow row;
    EXPECT_FALSE(none.NextTableRow(row));
}

TEST(TPrintRRows, EachFibreTypeOnceWithTheRefractiveIndexOfItsFirstTrace) {
    TLenUnit unit;
    TTraces traces;
    TProtocolList list;
    list.Entries.push_back(Entry(traces.Make(3, 350, 1.4681), {"1", "red", "G652", "blue"}));
    list.Entries.push_back(Entry(traces.Make(3, 350, 1.4682), {"1", "red", "g652 ", "green"}));
    list.Entries.push_back(Entry(traces.Make(3, 350, 1.4683), {"2", "red", "G655", "blue"}));
    list.Entries.push_back(Entry(traces.Make(3, 350, 1.4684), {"2", "red", " G655", "green"}));
    list.Entries.push_back(Entry(traces.Make(3, 350, 1.4685), {"3", "red", "", "white"}));
    list.Entries.push_back(Entry(traces.Make(3, 350, 1.4686), {"3", "red"}));
    TPrintRRows rows(list, &unit);
    for (int generation = 0; generation < 2; ++generation) {
        rows.StartFibreTypeRows();
        std::vector<std::string> out;
        TFibreTypeRow row;
        while (rows.NextFibreTypeRow(row) && out.size() < 10) out.push_back(row.FibreType + "|" + row.RefractiveIndex);
        EXPECT_EQ(out, (std::vector<std::string>{"G652|1.46810", "G655|1.46830"}));
    }

    // Without a fibre type, one empty row.
    TPrintRRows none((TProtocolList()));
    TFibreTypeRow row{"x", "y"};
    EXPECT_TRUE(none.NextFibreTypeRow(row));
    EXPECT_EQ(row.FibreType, "");
    EXPECT_EQ(row.RefractiveIndex, "");
    EXPECT_FALSE(none.NextFibreTypeRow(row));
}

TEST(TPrintRRows, HeaderFromTheFirstTraceAndTheTitles) {
    TLenUnit unit;
    TTraces traces;
    auto list = [&](int aw, int titles) {
        TProtocolList l;
        l.Entries.push_back(Entry(traces.Make(3, 200, 1.468, aw), {"1", "", "G652", ""}));
        l.Entries.push_back(Entry(traces.Make(3, 300), {"1", "", "G652", ""}));
        l.Entries.push_back(Entry(traces.Make(2), {"1", "", "G652", ""}));
        for (int i = 0; i < titles; ++i) l.Titles.emplace_back(("t" + std::to_string(i)).c_str());
        return l;
    };
    struct {
        int Aw;
        const char* Wave;
        const char* Limit; // "": the form's own
    } windows[] = {
        {15500, "1550.0", "0.220"}, {13100, "1310.0", "0.345"}, {16250, "1625.0", ""}, {13550, "1355.0", "0.345"}};
    for (const auto& w : windows) {
        TProtocolHeader h = TPrintRRows(list(w.Aw, 8), &unit).Header();
        ASSERT_TRUE(h.Instrument);
        ASSERT_TRUE(h.Cable);
        EXPECT_EQ(h.WaveLength, w.Wave);
        EXPECT_EQ(h.Limit, w.Limit) << w.Aw;
        // Entries without a third key event count 0 in the mean: (0.2 + 0.3 + 0) / 3.
        EXPECT_EQ(h.Average, "0.167");
        EXPECT_EQ(h.Titles[0], "t0");
        EXPECT_EQ(h.Titles[6], "t6");
        EXPECT_EQ(h.LengthNorm, "t7");
    }

    // The range is in metres, as its caption says, whatever unit the program shows.
    TProtocolList metres = list(15500, 8);
    auto* first = const_cast<TSorData*>(metres.Entries[0].Trace); // one the test made
    first->FxdParams->AR = int32_t(first->FxdParams->DistanceToTime(60.0) + 0.5);
    for (int type : {luKm, luM, luFt}) {
        unit.SetType(type);
        EXPECT_EQ(TPrintRRows(metres, &unit).Header().Lmax, "60000") << type;
    }
    unit.SetType(luKm);

    // Fewer than eight titles: only the instrument settings.
    TProtocolHeader few = TPrintRRows(list(15500, 7), &unit).Header();
    EXPECT_TRUE(few.Instrument);
    EXPECT_FALSE(few.Cable);
    EXPECT_EQ(few.Limit, "");
    EXPECT_EQ(few.Average, "");
    EXPECT_EQ(few.PulseWidth, "10");
    // No entries: nothing.
    TProtocolHeader empty = TPrintRRows(TProtocolList(), &unit).Header();
    EXPECT_FALSE(empty.Instrument);
    EXPECT_FALSE(empty.Cable);
    EXPECT_EQ(TPrintRRows(TProtocolList(), &unit).AverageAttenuation(), 0.0);

    // A trace without a third event shows "?" in its row.
    TPrintRRows rows(list(15500, 8), &unit);
    TProtocolRow row;
    std::vector<std::string> attenuation;
    while (rows.NextTableRow(row)) attenuation.push_back(row.Left.Attenuation);
    EXPECT_EQ(attenuation, (std::vector<std::string>{"0.200", "0.300", "?"}));
}
