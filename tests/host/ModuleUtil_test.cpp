#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/base/StringResource.h"
#include "host/modules/ModuleUtil.h"
#include "host/modules/Modules.h"
#include "support/TestData.h"
#include "tests/host/LogCapture.h"

namespace {

using TFakeUtilLastCall = int (*)(int* command, int* value, TModuleUtilContext* context);

// The utilities menu as a test sees it.
class TRecordingMenu : public TUtilMenu {
public:
    struct TItem {
        std::string caption, hint;
        bool enabled = true;
    };
    void Clear() override {
        order.clear();
        items.clear();
    }
    void AddItem(int tag) override {
        order.push_back(tag);
        items[tag];
    }
    void SetItemText(int tag, const TString& caption, const TString& hint) override {
        items[tag].caption = caption.c_str();
        items[tag].hint = hint.c_str();
    }
    void SetItemEnabled(int tag, bool enabled) override { items[tag].enabled = enabled; }
    void SetMenuVisible(bool on) override { visible = on; }

    std::vector<int> order;
    std::map<int, TItem> items;
    bool visible = true;
};

// The fake utility counts its calls for the life of the process (a freed library stays mapped):
// tests compare counts before and after.

// A module host whose utility list reads the Vantrel.ini of the test's own folder; the utility
// libraries load from the test program's folder.
struct TUtilFixture {
    explicit TUtilFixture(const std::string& name, const std::string& ini) : log(name + "-log") {
        const std::string dir = ScratchDir(name) + "/";
        if (!ini.empty()) {
            EXPECT_TRUE(WriteFileText(dir + "Vantrel.ini", ini));
        }
        util().ExeDir = dir;
        util().BuildMenu(&menu);
    }
    TModuleUtil& util() { return *modules.Util; }
    // Calls so far of the utility of entry i, with the last one's arguments.
    int LastCall(int i, int* command, int* value, TModuleUtilContext* context) {
        auto proc = BindExport<TFakeUtilLastCall>(util().Entries[size_t(i)].Module, "FakeUtilLastCall");
        return proc ? proc(command, value, context) : -1;
    }

    TLogCapture log;
    TModules modules;
    TRecordingMenu menu;
};

} // namespace

TEST(TModuleUtil, EntriesOfTheSettings) {
    struct Case {
        const char* value;
        bool item;
        const char* dll;
        const char* caption;
        int stringId;
    };
    const Case cases[] = {
        {"x.so|Tools|7102", true, "x.so", "Tools", 7102},
        {"x.so|Tools", true, "x.so", "Tools", -1},
        {"x.so|Tools and more|", true, "x.so", "Tools and more", 0},
        {"/opt/u.so|A|b|12", true, "/opt/u.so", "A", 0}, // "b|12" is no number: strtol gives 0
        {"x.so|Big|99999999999", true, "x.so", "Big", -1},
        {"x.so|Neg|-5", true, "x.so", "Neg", -5},
        {"x.so", false, "", "", -1},
        {"", false, "", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TUtilFixture f("util-entry", std::string("[util]\ncount=1\nutil_01=") + c.value + "\n");
        ASSERT_EQ(f.util().Count, 1);
        const TModuleUtilInfo& e = f.util().Entries[0];
        EXPECT_EQ(e.MenuItem, c.item);
        EXPECT_STREQ(e.DllName.c_str(), c.dll);
        EXPECT_STREQ(e.Caption.c_str(), c.caption);
        EXPECT_EQ(e.StringId, c.stringId);
        EXPECT_EQ(f.menu.visible, c.item);
        if (c.item) {
            EXPECT_EQ(f.menu.items[0].caption, c.caption);
            EXPECT_EQ(f.menu.items[0].hint, c.caption);
        }
    }
}

TEST(TModuleUtil, OnlyListedEntriesBecomeItems) {
    // The first entry is created but not shown; the item of the second carries tag 1.
    TUtilFixture two("util-second", "[util]\ncount=2\nutil_02=fake_util.so|Second\n");
    EXPECT_EQ(two.util().Count, 2);
    EXPECT_FALSE(two.util().Entries[0].MenuItem);
    EXPECT_EQ(two.menu.order, std::vector<int>{1});
    EXPECT_TRUE(two.menu.visible);

    // No items: no menu.
    for (const char* ini : {"[util]\ncount=0\nutil_01=x.so|X\n", "[ext]\ncount=0\n", "[util]\n", ""}) {
        SCOPED_TRACE(ini);
        TUtilFixture f("util-none", ini);
        EXPECT_TRUE(f.menu.order.empty());
        EXPECT_FALSE(f.menu.visible);
    }
    // A count beyond the two-digit keys is taken as 99.
    TUtilFixture many("util-many", "[util]\ncount=1000\nutil_99=x.so|Last\n");
    EXPECT_EQ(many.util().Count, 99);
    EXPECT_EQ(many.menu.order, std::vector<int>{98});
}

TEST(TModuleUtil, CaptionsFollowTheLanguage) {
    TUtilFixture f("util-language", "[util]\ncount=2\nutil_01=a.so|Plain\nutil_02=b.so|Tools|7102\n");
    TStringResource table;
    table.Set(7102, "Werkzeuge");
    SetStringTable(&table);
    f.util().ApplyLanguage(); // no language file in force: the captions of the settings
    EXPECT_EQ(f.menu.items[0].caption, "Plain");
    EXPECT_EQ(f.menu.items[1].caption, "Tools");
    table.FileName = "german";
    f.modules.ApplyLanguage();
    EXPECT_EQ(f.menu.items[0].caption, ""); // no id, no text
    EXPECT_EQ(f.menu.items[1].caption, "Werkzeuge");
    EXPECT_EQ(f.menu.items[1].hint, "Werkzeuge");
    SetStringTable(nullptr);
}

TEST(TModuleUtil, ClickRunsTheUtilityWithTheDeviceContext) {
    TUtilFixture f("util-click", "[util]\ncount=1\nutil_01=fake_util.so|Fake\n");
    int command = 0, value = 0;
    TModuleUtilContext context{};

    // Before any device: three null pointers.
    f.util().ItemClick(0);
    ASSERT_TRUE(f.util().Entries[0].Module.IsLoaded());
    const int first = f.LastCall(0, &command, &value, &context);
    ASSERT_GE(first, 1);
    EXPECT_EQ(command, 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(context.Link, nullptr);
    EXPECT_EQ(context.DevInfo, nullptr);
    EXPECT_EQ(context.Device, nullptr);

    // The context of the device object in use at the click; gone again once it is deleted.
    int link = 0, info = 0, device = 0;
    f.modules.UtilContext = TModuleUtilContext{reinterpret_cast<TPort*>(&link), reinterpret_cast<TQZVDevInfo*>(&info),
                                               reinterpret_cast<TOTDR*>(&device)};
    f.util().ItemClick(0);
    ASSERT_EQ(f.LastCall(0, &command, &value, &context), first + 1);
    EXPECT_EQ(static_cast<void*>(context.Link), &link);
    EXPECT_EQ(static_cast<void*>(context.DevInfo), &info);
    EXPECT_EQ(static_cast<void*>(context.Device), &device);
    f.modules.UtilContext = TModuleUtilContext{};
    f.util().ItemClick(0);
    ASSERT_EQ(f.LastCall(0, &command, &value, &context), first + 2);
    EXPECT_EQ(context.Device, nullptr);
    EXPECT_TRUE(f.menu.items[0].enabled);

    // Tags of no item do nothing.
    f.util().ItemClick(-1);
    f.util().ItemClick(5);
    EXPECT_EQ(f.LastCall(0, &command, &value, &context), first + 2);
}

TEST(TModuleUtil, NoUtilityWhileMeasuring) {
    TUtilFixture f("util-busy", "[util]\ncount=1\nutil_01=fake_util.so|Fake\n");
    bool measuring = true;
    f.util().Busy = [&measuring] { return measuring; };
    f.util().UpdateEnabled();
    EXPECT_FALSE(f.menu.items[0].enabled);
    f.util().ItemClick(0); // a click that raced the disabling
    EXPECT_FALSE(f.util().Entries[0].Module.IsLoaded());

    measuring = false;
    f.util().UpdateEnabled();
    EXPECT_TRUE(f.menu.items[0].enabled);
    f.util().ItemClick(0);
    int command = 0, value = 0;
    TModuleUtilContext context{};
    const int calls = f.LastCall(0, &command, &value, &context);
    EXPECT_GE(calls, 1);
    // Measuring again: the loaded utility is not called either.
    measuring = true;
    f.util().ItemClick(0);
    EXPECT_EQ(f.LastCall(0, &command, &value, &context), calls);
}

TEST(TModuleUtil, BrokenUtilitiesAreLoggedAndDisabled) {
    TUtilFixture f("util-broken", "[util]\ncount=3\nutil_01=no_such_util.so|Missing\n"
                                  "util_02=fake_util_noservice.so|No entry\nutil_03=fake_util_raises.so|Raises\n");
    f.util().ItemClick(0);
    EXPECT_FALSE(f.menu.items[0].enabled);
    EXPECT_NE(f.log.Text().find("error loading module:"), std::string::npos) << f.log.Text();
    f.util().ItemClick(1);
    EXPECT_FALSE(f.menu.items[1].enabled);
    // The disabled state survives the refresh of the enabling.
    f.util().UpdateEnabled();
    EXPECT_FALSE(f.menu.items[0].enabled);
    EXPECT_FALSE(f.menu.items[1].enabled);

    // What a utility raises stays in the host; the utility may be chosen again.
    f.util().ItemClick(2);
    int command = 0, value = 0;
    TModuleUtilContext context{};
    const int calls = f.LastCall(2, &command, &value, &context);
    f.util().ItemClick(2);
    EXPECT_EQ(f.LastCall(2, &command, &value, &context), calls + 1);
    EXPECT_TRUE(f.menu.items[2].enabled);
    EXPECT_NE(f.log.Text().find("error running utility module: fake_util_raises.so"), std::string::npos)
        << f.log.Text();
}
