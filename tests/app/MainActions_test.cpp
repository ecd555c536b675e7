/*
 * Checks the main window's action table and its pure helpers without any window. It covers lookup
 * by name, tags shared by copies of a command, the built-in English texts, and menus and toolbars
 * naming real entries. It also covers the enabling rules that MainActionUpdate derives from a
 * TMainActionContext. MeasProxyLook and MeasProxyCommand are checked against case tables giving,
 * for each run state, which command tag a proxy copies and what a press of it does. StateOf wraps
 * one lookup and one update so each rule reads as a single expression.
 */
#include "app/MainActions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/base/StringResource.h"

namespace {

TEST(MainActions, TableHoldsEveryActionWithItsTag) {
    // Each action is found by its own name; a copy of a command (actModeRII of actModeRI, tag
    // 405) does the same: one handler and one enabling rule.
    std::set<std::string> names;
    // The set catches a repeated name, and the pointer check demands that the lookup returns this
    // very entry, so a name shared by two entries fails on the second.
    for (int i = 0; i < kMainActionCount; ++i) {
        const TMainActionDef& a = kMainActions[i];
        EXPECT_TRUE(names.insert(a.Name).second) << a.Name;
        EXPECT_EQ(FindMainAction(a.Name), &a) << a.Name;
    }
    const TMainActionDef* copy = FindMainAction("actModeRII");
    const TMainActionDef* of = FindMainAction("actModeRI");
    ASSERT_TRUE(copy && of);
    EXPECT_EQ(copy->Handler, of->Handler);
    EXPECT_EQ(copy->Update, of->Update);
    // Copies of one command share its tag.
    const std::map<std::string, int> samples = {
        {"actSaveAs", 105},      {"actSetup", 203},        {"actModeRI1", 404},       {"actModeRI", 405},
        {"actModeRII", 405},     {"actZoomXSelect3", 200}, {"actZoomYSelect5", 1000}, {"actActiveMark0", 1027},
        {"actRightMark", 1032},  {"actLeftMark", 1033},    {"actRightMarkU", 1036},   {"actBatchFormShow", 1106},
        {"ChassisUpdate", 2001}, {"actStart", 1015}};
    // These samples include zoom steps, markers and a copy (actModeRII), so a shifted entry in the
    // table shows up as a wrong tag.
    for (const auto& [name, tag] : samples) {
        const TMainActionDef* a = FindMainAction(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->Tag, tag) << name;
    }
    // An unknown name gives a null pointer, not some fallback entry.
    EXPECT_EQ(FindMainAction("actNothing"), nullptr);
    // Every caption and hint id has a built-in English text.
    TStringResource table;
    // An empty language name in a folder that does not exist leaves the table with its built-in
    // English texts, which the loops below compare with each entry's own Caption.
    LoadLanguage(table, "", "/nonexistent/", nullptr);
    for (int i = 0; i < kMainActionCount; ++i) {
        const TMainActionDef& a = kMainActions[i];
        if (a.CaptionId) {
            EXPECT_TRUE(table.Has(a.CaptionId)) << a.Name;
        }
        if (a.HintId) {
            EXPECT_TRUE(table.Has(a.HintId)) << a.Name;
        }
        // Hint ids are only checked for presence, but captions must also equal the Caption string
        // kept in the action table, so the two copies of each English caption cannot drift apart.
        if (a.CaptionId) {
            EXPECT_STREQ(table.Get(a.CaptionId).c_str(), a.Caption) << a.Name;
        }
    }
    // Control texts (menu titles and labels) get the same equality check against their own
    // Caption.
    for (int i = 0; i < kMainControlTextCount; ++i)
        EXPECT_STREQ(table.Get(kMainControlTexts[i].CaptionId).c_str(), kMainControlTexts[i].Caption);
}

TEST(MainActions, MenusAndToolBarsNameRealActions) {
    // Every item of every menu may name an action, a submenu or both, and each name it gives must
    // resolve.
    for (const TMenuDef& m : kMainMenus)
        for (const TMenuItemDef& item : m.Items) {
            if (item.Action) {
                EXPECT_NE(FindMainAction(item.Action), nullptr) << m.Name << " " << item.Action;
            }
            if (item.Submenu) {
                EXPECT_NE(FindMainMenu(item.Submenu), nullptr) << item.Submenu;
            }
        }
    for (const std::string& name : kMenuBarOrder) EXPECT_NE(FindMainMenu(name), nullptr) << name;
    for (const auto* bar : {&kToolBarSmall, &kToolBarFull})
        for (const TToolButtonDef& b : *bar)
            if (b.Action) {
                EXPECT_NE(FindMainAction(b.Action), nullptr) << b.Action;
            }
    // mnBatchProcess is hidden, the trace menus are FullOnly, and mnFile is not FullOnly.
    EXPECT_TRUE(FindMainMenu("mnBatchProcess")->Hidden);
    for (const char* full : {"mnMode", "mnCmp", "mnZoom", "mnWindow"}) EXPECT_TRUE(FindMainMenu(full)->FullOnly);
    EXPECT_FALSE(FindMainMenu("mnFile")->FullOnly);
}

// The lookup is dereferenced unchecked, so name must be in the table. decided receives
// MainActionUpdate's return value, which is false when the rule leaves the state to the active
// trace window.
TActionState StateOf(const char* name, const TMainActionContext& c, bool* decided = nullptr) {
    TActionState s;
    bool d = MainActionUpdate(*FindMainAction(name), c, s);
    if (decided) *decided = d;
    return s;
}

TEST(MainActions, WithoutTraceWindowsProxiesAreDisabledAndTheRestUsable) {
    TMainActionContext none;
    // A default context has no trace window, so every rule must decide on its own (return true)
    // and every proxy must come out disabled.
    for (int i = 0; i < kMainActionCount; ++i) {
        const TMainActionDef& a = kMainActions[i];
        TActionState s;
        EXPECT_TRUE(MainActionUpdate(a, none, s)) << a.Name;
        if (a.Update == auProxy) {
            EXPECT_FALSE(s.Enabled) << a.Name;
        }
    }
    for (const char* usable : {"actFileOpen", "actWindowCascade", "actWindowList", "actFileExit", "actBatchFormShow",
                               // proxies without an update rule stay enabled
                               "actModeAVR", "actCmpRefSelect", "actCmpClipboardCopy"})
        EXPECT_TRUE(StateOf(usable, none).Enabled) << usable;
    // Help contents stays off even with nothing open, and adding all traces to the batch needs a
    // trace window.
    EXPECT_FALSE(StateOf("actHelpContents", none).Enabled);
    EXPECT_FALSE(StateOf("actBatchAddAll", none).Enabled);

    // With a trace window the window decides every proxy.
    TMainActionContext one;
    one.ChildCount = 1;
    // Starting at true proves that MainActionUpdate wrote false for these proxies rather than
    // leaving the flag alone.
    bool decided = true;
    StateOf("actFileSave", one, &decided);
    EXPECT_FALSE(decided);
    StateOf("actZoomOffI", one, &decided);
    EXPECT_FALSE(decided);
    // actBatchAddAll is still decided by the main rule, and with a window present it becomes
    // enabled.
    EXPECT_TRUE(StateOf("actBatchAddAll", one).Enabled);
    StateOf("actFileOpen", one, &decided);
    EXPECT_TRUE(decided);
}

TEST(MainActions, HelpIsEnabledOnlyWithAHelpFile) {
    TMainActionContext ctx;
    ctx.ChildCount = 1;
    // A trace window alone is not enough: the HelpFile flag decides.
    EXPECT_FALSE(StateOf("actHelpHelp", ctx).Enabled);
    ctx.HelpFile = true;
    EXPECT_TRUE(StateOf("actHelpHelp", ctx).Enabled);
    // The set-up and information dialogs need nothing.
    for (const char* always : {"actMeasSetup", "actSetup", "actSetupColors", "actSetupPreferences", "actHelpAbout"}) {
        TMainActionContext none;
        EXPECT_TRUE(StateOf(always, none).Enabled) << always;
    }
}

TEST(MainActions, MeasurementCommandsFollowTheConnectionAndTheRun) {
    struct Case {
        // The first three flags are the context (connected, measuring, fast run), and the last
        // three are the expected enabling of averaged start, fast start and stop. For example, a
        // fast run enables averaged start and stop but not fast start.
        bool connected, measuring, fast;
        bool aver, fastStart, stop;
    } cases[] = {
        {false, false, false, false, false, false},
        {true, false, false, true, true, false},
        {true, true, true, true, false, true},   // fast run: averaged start restarts it
        {true, true, false, false, false, true}, // averaged run
    };
    for (const Case& c : cases) {
        TMainActionContext ctx;
        ctx.Connected = c.connected;
        ctx.Measuring = c.measuring;
        ctx.FastRun = c.fast;
        EXPECT_EQ(StateOf("actMeasAverStart", ctx).Enabled, c.aver);
        EXPECT_EQ(StateOf("actMeasFastStart", ctx).Enabled, c.fastStart);
        EXPECT_EQ(StateOf("actMeasStop", ctx).Enabled, c.stop);
        // The proxies show the state of the command they copy.
        TMeasProxyLook look = MeasProxyLook(c.measuring, c.fast);
        // Maps a proxy's source tag to its command: 200 averaged start, 201 fast start, anything
        // else (202) stop.
        auto stateOfTag = [&](int tag) {
            return StateOf(tag == 200   ? "actMeasAverStart"
                           : tag == 201 ? "actMeasFastStart"
                                        : "actMeasStop",
                           ctx)
                .Enabled;
        };
        EXPECT_EQ(StateOf("actMeasProxy1", ctx).Enabled, stateOfTag(look.Proxy1Source));
        EXPECT_EQ(StateOf("actMeasProxy2", ctx).Enabled, stateOfTag(look.Proxy2Source));
    }
    // Quick stop is enabled even with an empty context.
    EXPECT_TRUE(StateOf("actMeasQuickStop", TMainActionContext()).Enabled);

    // Idle: proxy 1 copies 200, proxy 2 copies 201, and Enter belongs to 201. In a fast run, proxy
    // 2 becomes stop (202) and Enter moves to 200. In an averaged run, proxy 1 becomes stop and
    // the start hint reads Stop.
    TMeasProxyLook idle = MeasProxyLook(false, false);
    EXPECT_EQ(idle.Proxy1Source, 200);
    EXPECT_EQ(idle.Proxy2Source, 201);
    EXPECT_EQ(idle.EnterHolder, 201);
    EXPECT_STREQ(idle.StartHint, "Start");
    TMeasProxyLook fast = MeasProxyLook(true, true);
    EXPECT_EQ(fast.Proxy1Source, 200);
    EXPECT_EQ(fast.Proxy2Source, 202);
    EXPECT_EQ(fast.EnterHolder, 200);
    TMeasProxyLook aver = MeasProxyLook(true, false);
    EXPECT_EQ(aver.Proxy1Source, 202);
    EXPECT_EQ(aver.Proxy2Source, 201);
    EXPECT_STREQ(aver.StartHint, "Stop");
}

TEST(MainActions, MeasurementProxyCommands) {
    struct Case {
        int tag;
        bool measuring, fast, flFast;
        TMeasProxyCommand command;
        bool reset;
    } cases[] = {
        {1015, false, false, false, mpStartAveraged, true}, {1015, false, false, true, mpStartFast, true},
        {1015, true, true, false, mpStop, false},           {201, false, false, false, mpStartFast, false},
        {201, true, false, false, mpStop, false},           {202, true, true, false, mpStop, false},
        {200, true, false, false, mpStop, false},           {200, true, true, false, mpStartAveraged, false},
        {200, false, false, false, mpStartAveraged, false},
    };
    for (const Case& c : cases) {
        // reset starts at the opposite of the expected value, so the check below proves
        // MeasProxyCommand wrote it.
        bool reset = !c.reset;
        EXPECT_EQ(MeasProxyCommand(c.tag, c.measuring, c.fast, c.flFast, &reset), c.command) << c.tag;
        EXPECT_EQ(reset, c.reset) << c.tag;
    }
}

// Zoom steps and batch-add modes carry their preference value as their tag, so the checked item is
// the one whose tag equals the context's value (500, 110, 1105).
TEST(MainActions, ZoomStepsAndBatchModesAreCheckedByThePreferences) {
    TMainActionContext c;
    c.ZoomHorzValue = 500;
    c.ZoomVertValue = 110;
    c.Add2BatchMode = 1105;
    for (int i = 0; i < kMainActionCount; ++i) {
        const TMainActionDef& a = kMainActions[i];
        TActionState s;
        MainActionUpdate(a, c, s);
        if (a.Update == auZoomXSelect) {
            EXPECT_EQ(s.Checked, a.Tag == 500) << a.Name;
        }
        if (a.Update == auZoomYSelect) {
            EXPECT_EQ(s.Checked, a.Tag == 110) << a.Name;
        }
        if (a.Update == auBatchAddMode) {
            EXPECT_EQ(s.Checked, a.Tag == 1105) << a.Name;
        }
    }
    // The batch output commands need a non-empty batch list: a count of 2 enables them and 0
    // disables them.
    c.BatchCount = 2;
    for (const char* name : {"actBatchPreview", "actBatchPrint", "actBatchSaveRTF"})
        EXPECT_TRUE(StateOf(name, c).Enabled) << name;
    c.BatchCount = 0;
    for (const char* name : {"actBatchPreview", "actBatchPrint", "actBatchSaveRTF"})
        EXPECT_FALSE(StateOf(name, c).Enabled) << name;
}

} // namespace
