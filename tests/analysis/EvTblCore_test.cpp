#include "analysis/events/EvTblCore.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/EventLinkTrace.h"
#include "analysis/EventsBehindEndTrace.h"
#include "analysis/math/EventEdit.h"
#include "analysis/math/EventMath.h"
#include "analysis/math/Thresholds.h"
#include "app/base/Ref.h"
#include "app/base/StringResource.h"
#include "app/sd_ChildCore.h"
#include "model/LenUnit.h"
#include "platform/GccFalseWarnings.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "view/PanelFixture.h"

namespace {

std::string Lvl(double dB) {
    TLenUnit unit;
    char text[TLenUnit::kTextSize];
    unit.FormatLevel(text, sizeof text, dB, 0);
    return text;
}

std::string Dist(double km) {
    TLenUnit unit;
    char text[TLenUnit::kTextSize];
    unit.FormatDistance(text, sizeof text, km, 0);
    return text;
}

std::vector<std::string> Column(const TEventGrid& grid, int col) {
    std::vector<std::string> v;
    for (int r = 0; r < grid.RowCount(); ++r) v.push_back(grid.Cell(col, r));
    return v;
}

// A trace window as the event table sees it: it counts the calls.
struct TFakeWindow {
    TFakeWindow() {
        panel.Ready(100000, 30000);
        link.RefBox = &panel;
        link.EventsChanged = [this] { ++eventsChanged; };
        link.SelectEvent = [this](int index, bool keyEvent, int place) {
            selected.push_back({index, keyEvent ? 1 : 0, place});
        };
    }
    TTestPanel panel;
    TTraceWindowLink link;
    int eventsChanged = 0;
    std::vector<std::vector<int>> selected;
};

// A table bound to a trace file that holds the Link trace, with its own threshold file.
struct TBoundTable {
    explicit TBoundTable(std::unique_ptr<TSorData> trace = EventLinkTrace())
        : ref("/data/site/link 7.sor"), table(&unit) {
        ref.SorData->Assign(*trace);
        table.ThresholdsFile = ScratchDir("evtable") + "ThresH.ini";
        table.EnableMainWindow = [this](bool on) { mainEnabled.push_back(on); };
        table.Visible = true;
        table.SetRef(&ref, &window.link);
    }
    bool MainEnabled() const { return mainEnabled.empty() || mainEnabled.back(); }
    TSorData* s() { return ref.SorData; }

    TLenUnit unit;
    TRef ref;
    TFakeWindow window;
    TEventTableCore table;
    std::vector<bool> mainEnabled;
};

} // namespace

TEST(TEventGrid, ClipboardTextIsEveryCellWithATabAndCrLfPerRow) {
    TEventGrid grid(8);
    grid.Reset(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c) grid.SetCell(c, r, std::to_string(10 * r + c));
    std::string expected;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 8; ++c) expected += std::to_string(10 * r + c) + "\t";
        expected += "\r\n";
    }
    EXPECT_EQ(grid.ClipboardText(), expected);

    // Rows longer than any fixed room per row come out whole.
    TEventGrid wide(3);
    wide.Reset(2);
    const std::string longCell(300, 'x');
    wide.SetCell(1, 1, longCell);
    EXPECT_EQ(wide.ClipboardText(), "\t\t\t\r\n\t" + longCell + "\t\t\r\n");
    // An empty grid still has its one blank row; cells outside it are not written.
    TEventGrid empty(2);
    empty.Reset(0);
    empty.SetCell(0, 5, "lost");
    EXPECT_EQ(empty.RowCount(), 1);
    EXPECT_EQ(empty.ClipboardText(), "\t\t\r\n");
}

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
TEST(EventTableRows, KeyEventsWithMarksAndCumulativeLoss) {
    auto s = EventLinkTrace();
    TLenUnit unit;
    TTHU limits("/nonexistent/ThresH.ini"); // defaults: loss 0.2 dB, reflectance -60 dB
    TEventGrid grid(8);
    std::string eel, orl;
    BuildKeyEventRows(s.get(), &unit, limits, grid, &eel, &orl);

    ASSERT_EQ(grid.RowCount(), 4);
    const double d1 = s->TimeToDistance(5000), d2 = s->TimeToDistance(12000), d3 = s->TimeToDistance(20000);
    // Event 1: reflectance above -60, loss above 0.2 and attenuation above the trace's CT of 0.3
    // (one mark, and one on the attenuation itself);
    // event 2 within every limit; the end event's reflectance is above -60.
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"0", "*1", "2", "*3"}));
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"S", "R", "S", "R"}));
    EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{Dist(0), Dist(d1), Dist(d2), Dist(d3)}));
    // A saturated reflection (code beginning with '2') is a limit: ">" before its value.
    EXPECT_EQ(Column(grid, 3), (std::vector<std::string>{"", Lvl(-45), "", ">" + Lvl(-30)}));
    // The end event shows the end threshold as a limit, not its loss.
    EXPECT_EQ(Column(grid, 4), (std::vector<std::string>{"", Lvl(0.3), Lvl(0.1), ">" + Lvl(3.0)}));
    EXPECT_EQ(Column(grid, 5), (std::vector<std::string>{"", "*" + Lvl(0.35), Lvl(0.2), Lvl(0.25)}));
    // Cumulative: ACI1 L1, then + EL1 + ACI2 L2, then + EL2 + ACI3 L3 (the end's loss counts
    // after it).
    const double c1 = 0.35 * d1;
    const double c2 = c1 + 0.3 + 0.2 * (d2 - d1);
    const double c3 = c2 + 0.1 + 0.25 * (d3 - d2);
    EXPECT_EQ(Column(grid, 6), (std::vector<std::string>{"", Lvl(c1), Lvl(c2), Lvl(c3)}));
    EXPECT_EQ(Column(grid, 7), (std::vector<std::string>{"F", "F", "F", "E"}));
    EXPECT_EQ(eel, Lvl(5.65));
    EXPECT_EQ(orl, Lvl(28.5));

    // The text on the clipboard: four lines of eight tab-terminated cells.
    std::string expected;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 8; ++c) expected += grid.Cell(c, r) + "\t";
        expected += "\r\n";
    }
    EXPECT_EQ(grid.ClipboardText(), expected);
}
VANTREL_GCC12_FALSE_WARNING_END

TEST(EventTableRows, WarningMarkFollowsEachLimit) {
    struct TCase {
        const char* name;
        double lossLimit, reflectanceLimit;
        double attenuationLimit; // dB/km, the trace's CT
        std::vector<std::string> numbers;
    } cases[] = {
        {"all limits high", 5.0, -10.0, 0.9, {"0", "1", "2", "3"}},
        {"loss above its limit", 0.25, -10.0, 0.9, {"0", "*1", "2", "3"}},
        {"reflectance above its limit", 5.0, -40.0, 0.9, {"0", "1", "2", "*3"}},
        {"attenuation above its limit", 5.0, -10.0, 0.24, {"0", "*1", "2", "*3"}},
        // The end threshold shown in the loss column is not compared with the loss limit.
        {"loss limit below the end threshold", 0.05, -10.0, 0.9, {"0", "*1", "*2", "3"}},
    };
    for (const TCase& c : cases) {
        auto s = EventLinkTrace();
        // The attenuation limit is the trace's own, as the thresholds dialog shows it; the
        // user's attenuation limit of "ThresH.ini" does not mark.
        s->QZVParams->SetAttenuationThreshold(c.attenuationLimit);
        TLenUnit unit;
        TTHU limits("/nonexistent/ThresH.ini");
        limits.THLoss = c.lossLimit;
        limits.THRef = c.reflectanceLimit;
        limits.THEnd = 0.01;
        TEventGrid grid(8);
        BuildKeyEventRows(s.get(), &unit, limits, grid, nullptr, nullptr);
        EXPECT_EQ(Column(grid, 0), c.numbers) << c.name;
    }
    // An end event whose code says 'O' shows its loss, and that loss is checked.
    auto s = EventLinkTrace();
    s->KeyEvents->GetEvent(3)->EC = "0O9999";
    TLenUnit unit;
    TTHU limits("/nonexistent/ThresH.ini");
    TEventGrid grid(8);
    BuildKeyEventRows(s.get(), &unit, limits, grid, nullptr, nullptr);
    EXPECT_EQ(grid.Cell(4, 3), Lvl(4.0));
    EXPECT_EQ(grid.Cell(0, 3), "*3");
    EXPECT_EQ(grid.Cell(3, 3), "");
}

TEST(EventTableRows, TraceWithoutEventsShowsOneBlankRowAndStoredReadouts) {
    auto s = TTraceBuilder().Segment(100, 20).Fibre(100, -10).Build();
    s->KeyEvents->EEL = 1234;
    s->KeyEvents->ORL = 40000;
    TLenUnit unit;
    TTHU limits("/nonexistent/ThresH.ini");
    TEventGrid grid(8);
    std::string eel, orl;
    BuildKeyEventRows(s.get(), &unit, limits, grid, &eel, &orl);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.ClipboardText(), "\t\t\t\t\t\t\t\t\r\n");
    EXPECT_EQ(eel, "1.234");
    EXPECT_EQ(orl, "40.000");
}

// A saturated reflection within the return loss's markers returned more than the trace shows:
// its reflectance is a lower and the return loss an upper limit.
TEST(EventTableRows, SaturatedReflectionMakesTheReturnLossALimit) {
    auto s = EventLinkTrace();
    TLenUnit unit;
    TTHU limits("/nonexistent/ThresH.ini");
    TEventGrid grid(8);
    std::string eel, orl;
    struct Case {
        int32_t from, to;
        const char* shown;
    } cases[] = {{0, 20000, "<"}, {0, 19999, ""}, {20000, 20000, "<"}};
    for (const Case& c : cases) {
        s->KeyEvents->RLMP1 = c.from;
        s->KeyEvents->RLMP2 = c.to;
        BuildKeyEventRows(s.get(), &unit, limits, grid, &eel, &orl);
        EXPECT_EQ(orl, c.shown + Lvl(28.5)) << c.from << " " << c.to;
    }
    // Without a saturated reflection it is the value.
    s->KeyEvents->GetEvent(3)->EC = "1E9999";
    BuildKeyEventRows(s.get(), &unit, limits, grid, &eel, &orl);
    EXPECT_EQ(orl, Lvl(28.5));
}

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
// Values that are no measurement are blank and add nothing to the cumulative loss: the ends of
// a 16-bit field, where older analyses held values that did not fit (an EL of 32.767 dB, an ACI
// of -32.768 dB/km, an ORL of 65.535 dB), and an ORL or end-to-end loss of 0 (none computed).
TEST(EventTableRows, ValuesThatAreNoMeasurementAreBlank) {
    auto s = EventLinkTrace();
    s->KeyEvents->GetEvent(1)->EL = 32767;
    s->KeyEvents->GetEvent(2)->ACI = -32768;
    s->KeyEvents->ORL = 65535;
    s->KeyEvents->EEL = INT32_MIN;
    TLenUnit unit;
    TTHU limits("/nonexistent/ThresH.ini");
    TEventGrid grid(8);
    std::string eel, orl;
    BuildKeyEventRows(s.get(), &unit, limits, grid, &eel, &orl);
    const double d1 = s->TimeToDistance(5000), d2 = s->TimeToDistance(12000), d3 = s->TimeToDistance(20000);
    EXPECT_EQ(Column(grid, 4), (std::vector<std::string>{"", "", Lvl(0.1), ">" + Lvl(3.0)}));
    EXPECT_EQ(Column(grid, 5), (std::vector<std::string>{"", "*" + Lvl(0.35), "", Lvl(0.25)}));
    const double c1 = 0.35 * d1;
    const double c3 = c1 + 0.1 + 0.25 * (d3 - d2);
    EXPECT_EQ(Column(grid, 6), (std::vector<std::string>{"", Lvl(c1), Lvl(c1), Lvl(c3)}));
    EXPECT_EQ(eel, "");
    EXPECT_EQ(orl, "");
    // Nor a value a file stores as 0 where it measured none (demo_ab: a 50 km link of 17.870 dB
    // once showed an end-to-end loss of 0.000 dB beside a blank return loss).
    s->KeyEvents->ORL = 0;
    s->KeyEvents->EEL = 0;
    BuildKeyEventRows(s.get(), &unit, limits, grid, &eel, &orl);
    EXPECT_EQ(orl, "");
    EXPECT_EQ(eel, "");
    // A reflectance of 0 dB or more cannot be measured on fibre (nothing reflects all it
    // receives): blank, as for a reflective event and a saturated one.
    s->KeyEvents->GetEvent(1)->SetER(4.475);
    s->KeyEvents->GetEvent(3)->SetER(0.5);
    BuildKeyEventRows(s.get(), &unit, limits, grid, &eel, &orl);
    EXPECT_EQ(Column(grid, 3), (std::vector<std::string>{"", "", "", ""}));
}

TEST(EventTableRows, SectionsAndOlderFamilyEvents) {
    auto s = EventLinkTrace();
    auto* a = AddSection(s.get(), 1000, 11000, "2P");
    a->EL = 150;
    auto* b = AddSection(s.get(), 12000, 12000, "LS"); // both markers at one distance
    b->EL = -20;
    auto* c = AddSection(s.get(), 13000, 14000, "LS");
    c->EL = 900; // far above 0.3 dB/km
    TLenUnit unit;
    s->QZVParams->CT = 300; // the trace's own threshold marks
    TEventGrid sections(6);
    BuildSectionRows(s.get(), &unit, sections);
    ASSERT_EQ(sections.RowCount(), 3);
    const double len = s->TimeToDistance(11000) - s->TimeToDistance(1000);
    EXPECT_EQ(Column(sections, 0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(sections.Cell(1, 0), Dist(s->TimeToDistance(1000)));
    EXPECT_EQ(sections.Cell(2, 0), Dist(s->TimeToDistance(11000)));
    EXPECT_EQ(Column(sections, 3), (std::vector<std::string>{Lvl(0.15), Lvl(-0.02), Lvl(0.9)}));
    EXPECT_EQ(sections.Cell(4, 0), 0.15 / len > 0.3 ? "*" + Lvl(0.15 / len) : Lvl(0.15 / len));
    EXPECT_EQ(sections.Cell(4, 1), "?");
    EXPECT_EQ(sections.Cell(4, 2)[0], '*');
    EXPECT_EQ(Column(sections, 5), (std::vector<std::string>{"2P", "LS", "LS"}));

    s->QZVParams->SetTQX(5);
    const int16_t types[5] = {1, 2, 3, 4, 7};
    for (int i = 0; i < 5; ++i) s->QZVParams->QXEvents[size_t(i)] = TQZVQXEvent{types[i], int16_t(100 * i)};
    TEventGrid qx(3);
    BuildQXRows(s.get(), &unit, qx);
    ASSERT_EQ(qx.RowCount(), 5);
    EXPECT_EQ(Column(qx, 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Column(qx, 1), (std::vector<std::string>{"R", "S", "S", "", ""}));
    EXPECT_EQ(qx.Cell(2, 1), Dist(s->PointToDistance(100)));
    EXPECT_EQ(qx.Cell(2, 3), "\xED\xE5\xF2 \xF1\xE8\xE3\xED\xE0\xEB\xE0");
    EXPECT_EQ(qx.Cell(2, 4), Dist(s->PointToDistance(400)));
}
VANTREL_GCC12_FALSE_WARNING_END

// A stored count that disagrees with the events held (a damaged file, an edit in progress)
// never shows rows beyond either of the two.
TEST(EventTableRows, RowsFollowTheSmallerOfTheStoredCountAndTheEventsHeld) {
    struct TCase {
        const char* name;
        int storedKeyEvents, storedSections;
        int keyRows, sectionRows;
    } cases[] = {
        {"counts as held", 4, 2, 4, 2},
        {"counts above the lists", 30000, 20000, 4, 2},
        {"counts below the lists", 2, 1, 2, 1},
        {"negative counts", -5, -1, 1, 1}, // no rows: the grid keeps its one blank row
    };
    for (const TCase& c : cases) {
        auto s = EventLinkTrace();
        AddSection(s.get(), 1000, 11000, "2P");
        AddSection(s.get(), 12000, 14000, "LS");
        s->KeyEvents->TNKE = int16_t(c.storedKeyEvents);
        s->QZVEvents->TNE = int16_t(c.storedSections);
        TLenUnit unit;
        TTHU limits("/nonexistent/ThresH.ini");
        TEventGrid keys(8), sections(6);
        BuildKeyEventRows(s.get(), &unit, limits, keys, nullptr, nullptr);
        BuildSectionRows(s.get(), &unit, sections);
        EXPECT_EQ(keys.RowCount(), c.keyRows) << c.name;
        EXPECT_EQ(sections.RowCount(), c.sectionRows) << c.name;
    }
}

TEST(EventTableCaption, LanguageTextWithAHugeWidthIsNotPaddedOut) {
    // The language file may give the caption any "%s" conversion, widths included; one of two
    // thousand million characters must not become a caption of that size.
    TStringResource table;
    for (const char* text : {"Events of %s", "[%2000000000s]", "[%20s]"}) {
        ASSERT_TRUE(FormatTextAccepted(27000, text)) << text;
        table.Set(27000, text);
        SetStringTable(&table);
        const std::string caption = EventTableCaption("/traces/link 7.sor");
        SetStringTable(nullptr);
        if (std::string(text) == "Events of %s")
            EXPECT_EQ(caption, "Events of link 7.sor");
        else if (std::string(text) == "[%20s]")
            EXPECT_EQ(caption, "[          link 7.sor]");
        else
            EXPECT_EQ(caption, text);
    }
}

TEST(TEventTableCore, BindingFillsPagesCaptionAndTabs) {
    TBoundTable t;
    EXPECT_EQ(t.table.Caption, "Event Table - [link 7.sor]");
    EXPECT_EQ(t.table.KeyEventsGrid.RowCount(), 4);
    EXPECT_FALSE(t.table.RFTSTabVisible);
    EXPECT_FALSE(t.table.QXTabVisible);
    EXPECT_TRUE(t.table.CommentEnabled);
    EXPECT_EQ(t.table.CommentText, "start");
    EXPECT_EQ(t.window.selected, (std::vector<std::vector<int>>{{0, 1, 0}}));

    // The older family's page: shown with its caption by QXFL, hidden (and left) when 0.
    t.s()->QZVParams->QXFL = 1;
    t.table.SetRef(&t.ref, &t.window.link);
    EXPECT_TRUE(t.table.QXTabVisible);
    EXPECT_EQ(t.table.QXCaptionKPL, 1);
    t.table.Page = etpQX;
    t.table.PageChanged();
    EXPECT_FALSE(t.table.CommentEnabled || t.table.DelEnabled || t.table.MarkersEnabled || t.table.MoveEnabled);
    t.s()->QZVParams->QXFL = 2;
    t.table.SetRef(&t.ref, &t.window.link);
    EXPECT_EQ(t.table.QXCaptionKPL, 0);
    EXPECT_EQ(t.table.Page, etpQX);
    t.s()->QZVParams->QXFL = 0;
    t.table.SetRef(&t.ref, &t.window.link);
    EXPECT_FALSE(t.table.QXTabVisible);
    EXPECT_EQ(t.table.Page, etpKeyEvents);

    // Without sections the sections page disables the comment and the move button.
    t.table.Page = etpSections;
    t.table.PageChanged();
    EXPECT_FALSE(t.table.CommentEnabled);
    EXPECT_FALSE(t.table.MoveEnabled);
    EXPECT_TRUE(t.table.DelEnabled && t.table.MarkersEnabled);

    t.table.SetRef(nullptr, nullptr);
    EXPECT_EQ(t.table.SorData, nullptr);
    EXPECT_FALSE(t.table.HasWindow);
    t.table.EventDel(); // nothing without a trace
    t.table.SelectCell(1);
    EXPECT_EQ(t.window.eventsChanged, 0);
}

TEST(TEventTableCore, CommentEditingStoresTheCommentAndGivesTheMainWindowBack) {
    TBoundTable t;
    t.table.SelectCell(1);
    EXPECT_EQ(t.table.CommentText, "connector");
    t.table.CommentEnter();
    EXPECT_FALSE(t.MainEnabled());
    t.table.CommentChanged();
    t.table.CommentExit("patch panel \xC0"); // code page 1251 text as it is
    EXPECT_TRUE(t.MainEnabled());
    EXPECT_EQ(t.s()->KeyEvents->GetEvent(1)->CMT, "patch panel \xC0");
    EXPECT_EQ(t.window.eventsChanged, 1);
    EXPECT_FALSE(t.table.CommentModified);

    // Left without a change: nothing stored, the window is not told.
    t.table.CommentEnter();
    t.table.CommentExit("typed but not changed");
    EXPECT_EQ(t.s()->KeyEvents->GetEvent(1)->CMT, "patch panel \xC0");
    EXPECT_EQ(t.window.eventsChanged, 1);

    // A section's comment on the sections page.
    AddSection(t.s(), 1000, 3000)->CMT = "old";
    t.table.FillSections();
    t.table.Page = etpSections;
    t.table.PageChanged();
    EXPECT_EQ(t.table.CommentText, "old");
    t.table.CommentEnter();
    t.table.CommentChanged();
    t.table.CommentExit("new");
    EXPECT_EQ(t.s()->QZVEvents->Events->GetItem(0)->CMT, "new");
    EXPECT_TRUE(t.MainEnabled());

    // Every other end of the editing gives the main window back too.
    struct TPath {
        const char* name;
        std::function<void(TBoundTable&)> end;
    } paths[] = {
        {"unbound", [](TBoundTable& b) { b.table.SetRef(nullptr, nullptr); }},
        {"comment disabled on the QX page",
         [](TBoundTable& b) {
             b.table.Page = etpQX;
             b.table.PageChanged();
         }},
        {"ended without storing", [](TBoundTable& b) { b.table.EndCommentEditing(); }},
    };
    for (const TPath& p : paths) {
        TBoundTable b;
        b.table.CommentEnter();
        b.table.CommentEnter(); // entered twice, blocked once
        EXPECT_EQ(b.mainEnabled, std::vector<bool>{false}) << p.name;
        p.end(b);
        EXPECT_EQ(b.mainEnabled, (std::vector<bool>{false, true})) << p.name;
        EXPECT_FALSE(b.table.CommentEditing()) << p.name;
    }
    std::vector<bool> calls;
    {
        TBoundTable b;
        b.table.EnableMainWindow = [&calls](bool on) { calls.push_back(on); };
        b.table.CommentEnter();
    }
    EXPECT_EQ(calls, (std::vector<bool>{false, true})) << "the table destroyed while editing";
}

TEST(TEventTableCore, DeleteKeepsTheFirstAndTheEndEvent) {
    TBoundTable t;
    for (int row : {0, 3, 7}) {
        t.table.SelectCell(row);
        t.table.EventDel();
        EXPECT_EQ(t.s()->KeyEvents->TNKE, 4) << row;
    }
    t.table.SelectCell(2);
    t.table.EventDel();
    EXPECT_EQ(t.s()->KeyEvents->TNKE, 3);
    EXPECT_EQ(t.table.KeyEventsGrid.RowCount(), 3);
    EXPECT_EQ(t.s()->KeyEvents->GetEvent(2)->EPT, 20000);

    // Deleting the last section leaves the sections page without a comment to edit.
    AddSection(t.s(), 1000, 3000);
    t.table.FillSections();
    t.table.Page = etpSections;
    t.table.PageChanged();
    EXPECT_TRUE(t.table.CommentEnabled);
    t.table.EventDel();
    EXPECT_EQ(t.s()->QZVEvents->TNE, 0);
    EXPECT_FALSE(t.table.CommentEnabled);
    EXPECT_EQ(t.table.CommentText, "");
}

TEST(TEventTableCore, MarkersOnAnEventAndOnTheEnd) {
    TBoundTable t;
    t.window.selected.clear();
    t.table.SelectCell(1);
    t.table.EventMarkers();
    EXPECT_EQ(t.window.selected.back(), (std::vector<int>{1, 1, 1}));
    // The end event: markers 4 and 3 at the end of the trace.
    t.table.SelectCell(3);
    t.table.EventMarkers();
    const int32_t end = int32_t(t.s()->TimeToDistance(t.s()->GetEndTime()) * 10000);
    EXPECT_EQ(t.window.panel.Pos(4), end);
    EXPECT_LE(t.window.panel.Pos(3), end - 1);
    // A section.
    AddSection(t.s(), 1000, 3000);
    t.table.FillSections();
    t.table.Page = etpSections;
    t.table.SelectCell(0);
    t.table.EventMarkers();
    EXPECT_EQ(t.window.selected.back(), (std::vector<int>{0, 0, 1}));
}

TEST(TEventTableCore, MovedEventStaysBetweenItsNeighbours) {
    TBoundTable t;
    TSorData* s = t.s();
    t.table.SelectCell(1);
    TEventMoveLimits limits;
    ASSERT_TRUE(t.table.GetMoveLimits(&limits));
    EXPECT_DOUBLE_EQ(limits.Left, s->TimeToDistance(0));
    EXPECT_DOUBLE_EQ(limits.Right, s->TimeToDistance(12000));
    EXPECT_EQ(limits.IsEndEvent, 0);
    EXPECT_EQ(limits.IsFirstEvent, 0);

    auto pos = [s](double t) { return int32_t(s->TimeToDistance(t) * 10000); };
    const int32_t inside[5] = {pos(3000), pos(6000), pos(7000), pos(8000), pos(9000)};
    t.table.ApplyMove(inside);
    const TSorBlockKeyEvents1E* e = s->KeyEvents->GetEvent(1);
    // Times from positions (0.1 m, about 5 time units here).
    EXPECT_NEAR(e->EPT, 7000, 5);
    EXPECT_EQ(e->EC.c_str()[1], 'M');
    EXPECT_NEAR(e->ML[0], 3000, 5);
    EXPECT_NEAR(e->ML[1], 6000, 5);
    EXPECT_NEAR(e->ML[2], 8000, 5);
    EXPECT_NEAR(e->ML[3], 9000, 5);
    EXPECT_EQ(t.window.eventsChanged, 1);

    // Positions past the neighbours do not take the event out of its place.
    const int32_t beyond[5] = {pos(3000), pos(6000), pos(12000) + 50, pos(13000), pos(14000)};
    t.table.ApplyMove(beyond);
    EXPECT_EQ(s->KeyEvents->GetEvent(1)->EPT, 12000);
    const int32_t before[5] = {0, 0, -500, pos(1000), pos(2000)};
    t.table.ApplyMove(before);
    EXPECT_EQ(s->KeyEvents->GetEvent(1)->EPT, 0);

    // The end event keeps its end code; its right limit is the trace's end.
    t.table.SelectCell(3);
    ASSERT_TRUE(t.table.GetMoveLimits(&limits));
    EXPECT_EQ(limits.IsEndEvent, 1);
    EXPECT_DOUBLE_EQ(limits.Right, s->TimeToDistance(s->GetEndTime()));
    const int32_t end[5] = {pos(14000), pos(16000), pos(39000), pos(39990), pos(39990)};
    t.table.ApplyMove(end);
    EXPECT_EQ(s->KeyEvents->GetEvent(3)->EC.c_str()[1], 'D');
    EXPECT_LE(s->KeyEvents->GetEvent(3)->EPT, int32_t(s->GetEndTime()));

    t.table.SelectCell(0);
    ASSERT_TRUE(t.table.GetMoveLimits(&limits));
    EXPECT_EQ(limits.IsFirstEvent, 1);
    EXPECT_DOUBLE_EQ(limits.Left, s->TimeToDistance(s->GetStartTime()));
    // Only on the key events page and with a window.
    t.table.Page = etpSections;
    EXPECT_FALSE(t.table.GetMoveLimits(&limits));
}

namespace {

// A trace after its end event is moved as the user moves it: Markers places the window's
// markers on the event (on its marker places, or for an event without any on the fibre clear
// of the events beside it) and the end's last two at the trace's end, and the move dialog
// closes with OK without a change, or with the event's marker moved to km.
std::unique_ptr<TSorData> TraceAfterMovingTheEnd(const TSorData& trace, double km = std::nan("")) {
    auto copy = std::make_unique<TSorData>();
    copy->Assign(trace);
    TBoundTable t(std::move(copy));
    TSorData& s = *t.s();
    t.window.panel.Ready(TimeToPosition(s, s.GetEndTime()) + 1);
    int end = 0;
    while (!s.KeyEvents->GetEvent(end)->IsEndEvent()) ++end;
    t.table.SelectCell(end);
    t.table.EventMarkers();
    const std::array<double, 5> places = EventMarkerTimes(s, end);
    const int32_t event = std::isnan(km) ? TimeToPosition(s, places[2]) : int32_t(km * 10000);
    const int32_t positions[5] = {TimeToPosition(s, places[0]), TimeToPosition(s, places[1]), event,
                                  t.window.panel.Pos(3), t.window.panel.Pos(4)};
    t.table.ApplyMove(positions);
    auto moved = std::make_unique<TSorData>();
    moved->Assign(s);
    return moved;
}

// The end-to-end loss of a trace after its end event is moved as the user moves it.
double LossAfterMovingTheEnd(const TSorData& trace) {
    return TraceAfterMovingTheEnd(trace)->KeyEvents->GetEndToEndLoss();
}

// The end-to-end loss after the events of a template are copied in (the end event is
// recomputed): the template's events behind the trace's own start event.
double LossAfterCopyingEvents(const TSorData& trace, const TSorData& templateTrace) {
    TSorData s, from;
    s.Assign(trace);
    from.Assign(templateTrace);
    CopyEventsFrom(&s, &from);
    return s.KeyEvents->GetEndToEndLoss();
}

// The trace without any marker places, as a file of revision 1.0 holds it.
void ClearMarkerPlaces(TSorData& s) {
    for (int i = 0; i < s.KeyEvents->Events->GetCount(); ++i)
        for (int32_t& m : s.KeyEvents->GetEvent(i)->ML) m = 0;
}

} // namespace

// Other makers' traces whose events carry marker places, and the same traces with their marker
// places cleared (as saved as revision 1.0): the end-to-end loss after the end event is moved,
// or after a template's events are copied in, reads the same with and without them. It once
// read the level for the fibre's start before the start event, where no trace may be at all
// (-18.160 dB for the Anritsu trace). The table shows the stored value of a trace as it opens.
// Left out: the trace of the remote unit, whose end event lies 15 m from the start with three
// reflections its maker lists no event for between them, where no place tells the fibre.
TEST(TEventTableCore, TheLossOfAMovedEndIsTheSameWithoutMarkerPlaces) {
    VANTREL_REQUIRE_SAMPLES();
    const char* const files[] = {"example2-exfo-maxtester730c.sor", "example3-anritsu-accessmastermt9085.sor",
                                 "example4-exfo-ftb4ftbx730c-mfdgainer-1310nm.sor",
                                 "example4-exfo-ftb4ftbx730c-mfdgainer-1550nm.sor"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        TSorData marked;
        ASSERT_TRUE(sorfix::ReadTraceFile(SampleTraceDir() + "/" + file, marked));
        ASSERT_NE(marked.KeyEvents->GetEvent(0)->ML[2], 0);
        TSorData cleared;
        cleared.Assign(marked);
        ClearMarkerPlaces(cleared);

        auto opened = std::make_unique<TSorData>();
        opened->Assign(cleared);
        TBoundTable shown(std::move(opened));
        EXPECT_EQ(shown.table.EELText, Lvl(marked.KeyEvents->GetEndToEndLoss()));

        EXPECT_NEAR(LossAfterMovingTheEnd(cleared), LossAfterMovingTheEnd(marked), 0.05);
        EXPECT_NEAR(LossAfterCopyingEvents(cleared, marked), LossAfterCopyingEvents(marked, marked), 0.05);
    }
}

// Traces of other makers that store no marker places: the loss after a move of the end event is
// the loss their own events give (their attenuations over their sections and the losses between,
// as the table's cumulative loss at the end event shows it). The 50 km trace once read 4.744 dB
// for its 17.870 dB.
TEST(TEventTableCore, TheLossOfAMovedEndWithoutMarkerPlacesIsTheLossOfTheEvents) {
    VANTREL_REQUIRE_SAMPLES();
    for (const char* file : {"demo_ab.sor", "M200_Sample_005_S13.sor"}) {
        SCOPED_TRACE(file);
        auto trace = std::make_unique<TSorData>();
        ASSERT_TRUE(sorfix::ReadTraceFile(SampleTraceDir() + "/" + file, *trace));
        const double moved = LossAfterMovingTheEnd(*trace);
        TBoundTable t(std::move(trace));
        const int end = t.s()->KeyEvents->TNKE - 1;
        ASSERT_TRUE(t.s()->KeyEvents->GetEvent(end)->IsEndEvent());
        EXPECT_NEAR(moved, std::atof(t.table.KeyEventsGrid.Cell(6, end).c_str()), 0.05);
    }
}

namespace {

// The trace with the events listed behind its end event deleted, as the user deletes them.
std::unique_ptr<TSorData> WithoutEventsBehindTheEnd(const TSorData& trace) {
    auto s = std::make_unique<TSorData>();
    s->Assign(trace);
    while (s->KeyEvents->TNKE > 1 && !s->KeyEvents->GetEvent(s->KeyEvents->TNKE - 1)->IsEndEvent())
        DeleteEvent(s.get(), s->KeyEvents->TNKE - 1, 1);
    return s;
}

} // namespace

// Other makers' traces that list events behind the fibre's end event: the end-to-end loss and
// the ORL after the end event is moved are those of the same trace without the events behind
// it, near what the maker stored, and the loss is the one a copy of the trace's own events as a
// template gives; the ORL that a backscatter coefficient recomputes is that of the trace without
// them too. Both were read at the last event: 8.288 dB for the stored 1.912 dB and 9.951 dB for
// 1.457 dB, an ORL of 32.659 dB for 19.852 dB (the end's reflection left out).
TEST(TEventTableCore, EventsBehindTheEndChangeNothingInTheLossOfAMovedEnd) {
    VANTREL_REQUIRE_SAMPLES();
    for (const char* file : {"example2-exfo-maxtester730c.sor", "example5-exfo-rtu2ftbx735c-sm7r-ea-hrd.sor"}) {
        SCOPED_TRACE(file);
        TSorData trace;
        ASSERT_TRUE(sorfix::ReadTraceFile(SampleTraceDir() + "/" + file, trace));
        const auto alone = WithoutEventsBehindTheEnd(trace);
        ASSERT_LT(alone->KeyEvents->TNKE, trace.KeyEvents->TNKE);

        const auto moved = TraceAfterMovingTheEnd(trace);
        const auto movedAlone = TraceAfterMovingTheEnd(*alone);
        EXPECT_EQ(moved->KeyEvents->EEL, movedAlone->KeyEvents->EEL);
        EXPECT_EQ(moved->KeyEvents->ORL, movedAlone->KeyEvents->ORL);
        EXPECT_NEAR(moved->KeyEvents->GetEndToEndLoss(), trace.KeyEvents->GetEndToEndLoss(), 0.1);
        EXPECT_NEAR(moved->KeyEvents->GetOpticalReturnLoss(), trace.KeyEvents->GetOpticalReturnLoss(), 1.0);
        EXPECT_NEAR(LossAfterCopyingEvents(trace, trace), moved->KeyEvents->GetEndToEndLoss(), 0.005);

        // The backscatter dialog confirmed with the trace's own coefficient.
        SetBackscatterCoefficient(&trace, trace.FxdParams->GetBackscatter());
        SetBackscatterCoefficient(alone.get(), alone->FxdParams->GetBackscatter());
        EXPECT_EQ(trace.KeyEvents->ORL, alone->KeyEvents->ORL);
    }
}

// A generated link whose events mark a break at 12 km as the end and list the far end behind it
// (EventsBehindEndTrace): moving the end event gives the loss up to the break, 12 km of fibre at
// 0.2 dB/km and the 0.3 dB splice, and the loss and ORL of the same link without the event
// behind; the ORL that a new backscatter coefficient recomputes, and the markers' read-out up
// to the trace's end, are that one too. The loss was read at the far end once (10.3 dB), the
// read-out counted the far end's reflection.
TEST(TEventTableCore, TheLossOfAMovedEndIsReadAtTheEndEventWhereverItIsListed) {
    const auto link = EventsBehindEndTrace();
    ASSERT_TRUE(link);
    const auto alone = WithoutEventsBehindTheEnd(*link);
    ASSERT_EQ(alone->KeyEvents->TNKE, 3);

    const auto moved = TraceAfterMovingTheEnd(*link);
    const auto movedAlone = TraceAfterMovingTheEnd(*alone);
    EXPECT_NEAR(moved->KeyEvents->GetEndToEndLoss(), 0.2 * 12 + 0.3, 0.05);
    EXPECT_EQ(moved->KeyEvents->EEL, movedAlone->KeyEvents->EEL);
    EXPECT_EQ(moved->KeyEvents->ORL, movedAlone->KeyEvents->ORL);
    ASSERT_GT(moved->KeyEvents->ORL, 0);

    SetBackscatterCoefficient(moved.get(), moved->FxdParams->GetBackscatter());
    EXPECT_EQ(moved->KeyEvents->ORL, movedAlone->KeyEvents->ORL);
    // The markers' read-out with the last marker at the trace's end reads what the table shows.
    EXPECT_NEAR(ComputeOrl(moved.get(), moved->KeyEvents->ELMP1, moved->GetEndTime()),
                moved->KeyEvents->GetOpticalReturnLoss(), 0.001);
}

// The end event moved by hand onto its own reflection (its rise, its top, the start of its fall):
// the end-to-end loss is read on the fibre before the reflection, the loss of the link as the
// table's cumulative loss at the end gives it. It was read on the reflection, several dB short
// (demo_ab at 50.7500 km: 7.970 dB beside a cumulative loss of 17.878 dB).
TEST(TEventTableCore, TheLossOfAnEndMovedOntoItsReflectionIsReadBeforeIt) {
    const auto link = EventsBehindEndTrace();
    ASSERT_TRUE(link);
    const auto alone = WithoutEventsBehindTheEnd(*link);
    alone->KeyEvents->GetEvent(1)->SetEL(0.3); // the splice's loss, for the table's sum
    const double atTheRise = TraceAfterMovingTheEnd(*alone, 12.0)->KeyEvents->GetEndToEndLoss();
    EXPECT_NEAR(atTheRise, 0.2 * 12 + 0.3, 0.05);
    for (double km : {12.003, 12.006, 12.010, 12.015}) {
        SCOPED_TRACE(km);
        auto moved = TraceAfterMovingTheEnd(*alone, km);
        EXPECT_NEAR(moved->KeyEvents->GetEndToEndLoss(), atTheRise, 0.01);
        TBoundTable t(std::move(moved));
        EXPECT_NEAR(std::atof(t.table.EELText.c_str()), std::atof(t.table.KeyEventsGrid.Cell(6, 2).c_str()), 0.05);
    }
}

TEST(TEventTableCore, TheLossOfTheSampleEndMovedOntoItsReflectionIsTheLossOfTheEvents) {
    VANTREL_REQUIRE_SAMPLES();
    TSorData trace;
    ASSERT_TRUE(sorfix::ReadTraceFile(SampleTraceDir() + "/demo_ab.sor", trace));
    TBoundTable t(TraceAfterMovingTheEnd(trace, 50.75));
    ASSERT_TRUE(t.s()->KeyEvents->GetEvent(4)->IsEndEvent());
    EXPECT_NEAR(std::atof(t.table.EELText.c_str()), std::atof(t.table.KeyEventsGrid.Cell(6, 4).c_str()), 0.05);
}

// Events listed behind the end event, with the events of the link copied in from a template: they
// show no loss and no attenuation of their own, and the cumulative loss stays the link's, the one
// the end event shows beside the end-to-end loss. The generated link, and another maker's trace
// copied onto the same trace without its marker places (saved as revision 1.0): its events behind
// the end once read 5.365 dB, 16.688 dB/km and a cumulative loss of 17.029 to 22.954 dB beside an
// end-to-end loss of 1.994 dB.
TEST(TEventTableCore, EventsBehindTheEndCopiedInAddNothingToTheCumulativeLoss) {
    std::vector<std::pair<std::unique_ptr<TSorData>, std::unique_ptr<TSorData>>> cases;
    cases.emplace_back(EventsBehindEndTrace(), EventsBehindEndTrace());
    if (!SampleTraceDir().empty()) {
        auto marked = std::make_unique<TSorData>(), cleared = std::make_unique<TSorData>();
        ASSERT_TRUE(sorfix::ReadTraceFile(SampleTraceDir() + "/example2-exfo-maxtester730c.sor", *marked));
        cleared->Assign(*marked);
        ClearMarkerPlaces(*cleared);
        cases.emplace_back(std::move(cleared), std::move(marked));
    }
    for (auto& [trace, templateTrace] : cases) {
        ASSERT_TRUE(trace && templateTrace);
        CopyEventsFrom(trace.get(), templateTrace.get());
        TBoundTable t(std::move(trace));
        const TSorData& s = *t.s();
        int end = 0;
        while (!s.KeyEvents->GetEvent(end)->IsEndEvent()) ++end;
        ASSERT_LT(end + 1, s.KeyEvents->TNKE);
        const std::string cumulative = t.table.KeyEventsGrid.Cell(6, end);
        EXPECT_NEAR(std::atof(cumulative.c_str()), std::atof(t.table.EELText.c_str()), 0.1);
        for (int i = end + 1; i < s.KeyEvents->TNKE; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(t.table.KeyEventsGrid.Cell(4, i), Lvl(0));
            EXPECT_EQ(t.table.KeyEventsGrid.Cell(5, i), Lvl(0));
            EXPECT_EQ(t.table.KeyEventsGrid.Cell(6, i), cumulative);
        }
    }
}
