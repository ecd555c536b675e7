/*
 * Tests registering .sor and .ref files with the desktop under a data home: a MIME package, a
 * desktop entry for the program and one for the viewer, and scalable icons. Exec values are quoted
 * and escaped by DesktopExecArgument. Failures come back through the error string, and the module
 * host writes them to its log and carries on. Each test turns RefreshDatabases off, so only the
 * written files are checked.
 */
#include "host/modules/FileTypes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "host/modules/Modules.h"
#include "model/Ini.h"
#include "tests/host/LogCapture.h"

namespace {

TEST(FileTypes, ExecArgumentsAreQuotedAndEscaped) {
    struct Case {
        const char* path;
        const char* value; // as it stands in the file
    } cases[] = {
        {"/opt/vantrel/Vantrel", "\"/opt/vantrel/Vantrel\""},
        {"/home/a b/Vantrel", "\"/home/a b/Vantrel\""},
        {"/x/\"q\"/V", "\"/x/\\\\\"q\\\\\"/V\""},
        {"/x/$HOME`id`/V", "\"/x/\\\\$HOME\\\\`id\\\\`/V\""},
        {"/x/back\\slash/V", "\"/x/back\\\\\\\\slash/V\""},
        {"/x/100%/V", "\"/x/100%%/V\""},
        {"/x/new\nline", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopExecArgument(c.path), c.value) << c.path;
}

TEST(FileTypes, RegistrationWritesTypesEntriesAndIcons) {
    std::string home = ScratchDir("filetypes");
    TFileTypeRegistration r;
    r.DataHome = home + "/share";
    r.Program = "/opt/my tools/Vantrel";
    r.Viewer = "/opt/my tools/Melidra";
    r.RefreshDatabases = false;
    std::string error;
    // The error text is streamed only if registration fails.
    ASSERT_TRUE(RegisterTraceFileTypes(r, &error)) << error;

    std::string mime = ReadFileText(r.DataHome + "/mime/packages/vantrel.xml");
    EXPECT_NE(mime.find("<mime-type type=\"application/x-vantrel-sor\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.sor\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.ref\"/>"), std::string::npos);

    TIni app((r.DataHome + "/applications/vantrel.desktop").c_str());
    ASSERT_EQ(app.Load(), 0);
    // The program path is quoted for its space, and %f passes a single file.
    EXPECT_STREQ(app.ReadString("Desktop Entry", "Exec", ""), "\"/opt/my tools/Vantrel\" %f");
    EXPECT_STREQ(app.ReadString("Desktop Entry", "MimeType", ""),
                 "application/x-vantrel-sor;application/x-vantrel-ref;");
    EXPECT_STREQ(app.ReadString("Desktop Entry", "Type", ""), "Application");
    // The viewer's entry claims .sor files only.
    TIni info((r.DataHome + "/applications/vantrel-info.desktop").c_str());
    ASSERT_EQ(info.Load(), 0);
    EXPECT_STREQ(info.ReadString("Desktop Entry", "Exec", ""), "\"/opt/my tools/Melidra\" %f");
    EXPECT_STREQ(info.ReadString("Desktop Entry", "MimeType", ""), "application/x-vantrel-sor;");
    for (const char* icon :
         {"apps/vantrel.svg", "mimetypes/application-x-vantrel-sor.svg", "mimetypes/application-x-vantrel-ref.svg"})
        EXPECT_NE(ReadFileText(r.DataHome + "/icons/hicolor/scalable/" + icon).find("<svg"), std::string::npos) << icon;

    // Registering again replaces the files.
    r.Program = "/usr/bin/Vantrel";
    // Registering again overwrites the files in place, so reloading the same TIni shows the new
    // Exec.
    ASSERT_TRUE(RegisterTraceFileTypes(r, &error)) << error;
    ASSERT_EQ(app.Load(), 0);
    EXPECT_STREQ(app.ReadString("Desktop Entry", "Exec", ""), "\"/usr/bin/Vantrel\" %f");
}

TEST(FileTypes, FailuresAreReportedAndLoggedByTheHost) {
    std::string home = ScratchDir("filetypes_fail");
    TFileTypeRegistration r;
    r.Program = "/a/Vantrel";
    r.Viewer = "/a/Melidra";
    r.RefreshDatabases = false;
    std::string error;
    // A relative data home is refused.
    r.DataHome = "relative/share";
    EXPECT_FALSE(RegisterTraceFileTypes(r, &error));
    // A file where a folder must go.
    r.DataHome = home + "/blocked";
    // A regular file stands where the data home folder must be made, so the error names the
    // folder.
    ASSERT_TRUE(WriteFileBytes(r.DataHome, {'x'}));
    EXPECT_FALSE(RegisterTraceFileTypes(r, &error));
    EXPECT_NE(error.find("folder"), std::string::npos);

    // The module host logs the failure and goes on.
    TLogCapture log("filetypes_fail_log");
    // XDG_DATA_HOME is saved and restored around the host call, so later tests see the value it
    // had before.
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", r.DataHome.c_str(), 1);
    TModules modules;
    // The host takes its data home from XDG_DATA_HOME and returns nothing here; its failure shows
    // only in the log.
    modules.RegisterFileTypes(0, 0);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_NE(log.Text().find("M E\t error registering extensions. cannot make the folder"), std::string::npos)
        << log.Text();
}

} // namespace
