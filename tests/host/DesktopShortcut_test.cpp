/*
 * Tests where the desktop launcher goes and what it holds. The desktop folder comes from
 * XDG_DESKTOP_DIR in user-dirs.dirs under XDG_CONFIG_HOME, with $HOME/Desktop when that is absent
 * or unusable. TEnvScope points HOME and XDG_CONFIG_HOME at a scratch folder for each test and
 * puts them back when the test ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "host/modules/DesktopShortcut.h"
#include "host/modules/Modules.h"
#include "model/Ini.h"
#include "support/TestData.h"
#include "tests/host/LogCapture.h"

namespace {

// Sets an environment variable for one scope.
class TEnvScope {
public:
    // The old value is read before it is overwritten, so the destructor can restore exactly that
    // state, or unset the variable if it had none.
    TEnvScope(const char* name, const std::string& value) : name(name) {
        const char* old = std::getenv(name);
        had = old != nullptr;
        if (had) saved = old;
        setenv(name, value.c_str(), 1);
    }
    ~TEnvScope() {
        if (had)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the scope; every caller here passes a
    // string literal.
    const char* name;
    std::string saved;
    bool had = false;
};

} // namespace

TEST(DesktopShortcut, DesktopFolderOfTheUserDirs) {
    const std::string home = ScratchDir("shortcut-dirs");
    TEnvScope h("HOME", home);
    TEnvScope c("XDG_CONFIG_HOME", home + "/config");
    // With no user-dirs.dirs yet, the fallback is home + "/Desktop".
    EXPECT_EQ(XdgDesktopDir(), home + "/Desktop"); // no user-dirs.dirs
    mkdir((home + "/config").c_str(), 0755);
    ASSERT_TRUE(WriteFileText(home + "/config/user-dirs.dirs", "# user dirs\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                                               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch/\"\n"));
    // $HOME is expanded and the trailing slash dropped: "$HOME/Schreibtisch/" gives home +
    // "/Schreibtisch".
    EXPECT_EQ(XdgDesktopDir(), home + "/Schreibtisch");
    ASSERT_TRUE(WriteFileText(home + "/config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk\"\n"));
    EXPECT_EQ(XdgDesktopDir(), "/srv/desk");
    // An unquoted, relative value is not taken, and the fallback returns.
    ASSERT_TRUE(WriteFileText(home + "/config/user-dirs.dirs", "XDG_DESKTOP_DIR=relative\n"));
    EXPECT_EQ(XdgDesktopDir(), home + "/Desktop");
}

TEST(DesktopShortcut, TheHostWritesAnExecutableLauncher) {
    const std::string home = ScratchDir("shortcut-host");
    TEnvScope h("HOME", home);
    TEnvScope c("XDG_CONFIG_HOME", home + "/config");
    mkdir((home + "/config").c_str(), 0755);
    ASSERT_TRUE(WriteFileText(home + "/config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/My Desktop\"\n"));
    TLogCapture log("shortcut-host-log");
    TModules modules;
    modules.Dll->ExeDir = "/opt/my apps/";
    // Empty arguments leave the place to the user dirs: home + "/My Desktop", the quoted value
    // with its space kept.
    ASSERT_TRUE(modules.CreateShortcut("", "", ""));

    const std::string link = home + "/My Desktop/Vantrel.desktop";
    struct stat st {};
    ASSERT_EQ(stat(link.c_str(), &st), 0);
    // The launcher must carry the owner's execute bit.
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    TIni ini(link.c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_STREQ(ini.ReadString("Desktop Entry", "Type", ""), "Application");
    EXPECT_STREQ(ini.ReadString("Desktop Entry", "Name", ""), "Vantrel");
    EXPECT_STREQ(ini.ReadString("Desktop Entry", "Exec", ""), "\"/opt/my apps/Vantrel\"");
    // Run again: the same launcher, written whole.
    EXPECT_TRUE(modules.CreateShortcut("", "", ""));
    EXPECT_EQ(log.Text().find("error creating shortcut."), std::string::npos);

    // A file where the desktop folder must go: logged, nothing more.
    ASSERT_TRUE(WriteFileText(home + "/blocked", "x"));
    // The target's folder runs through a regular file, so it cannot be made; the call returns
    // false, and the failure is logged.
    EXPECT_FALSE(modules.CreateShortcut(home + "/blocked/Vantrel.desktop", "", ""));
    // A target that no desktop entry can carry.
    EXPECT_FALSE(modules.CreateShortcut(home + "/x.desktop", "/opt/a\nb", ""));
    EXPECT_NE(log.Text().find("M E\t error creating shortcut. cannot make the folder"), std::string::npos)
        << log.Text();
}
