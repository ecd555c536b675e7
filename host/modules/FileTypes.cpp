/*
 * Writes the files that register the two trace types with the freedesktop databases.
 * RegisterTraceFileTypes first checks that both program paths can be quoted by
 * DesktopExecArgument. It then makes the folders with MakeFolders and writes the MIME package and
 * three icons through WriteTextFile. The two desktop entries follow through WriteDesktopEntry, and
 * the refresh tools run last when asked for. Each step stops at the first failure, and files
 * already written stay.
 */
#include "host/modules/FileTypes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/FileWrite.h"
#include "model/Ini.h"

extern char** environ;

namespace {

// The text into path, whole or not at all.
bool WriteTextFile(const std::string& path, const std::string& text) {
    return WriteWholeFile(path, text.data(), text.size()) == 0;
}

// Runs a tool with one folder argument when it is installed; its outcome does not matter.
void RunRefresh(const char* tool, const std::string& folder) {
    // posix_spawnp searches PATH for the tool. If the tool cannot be started, the function returns
    // at once without waiting.
    char* argv[] = {const_cast<char*>(tool), const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid;
    if (::posix_spawnp(&pid, tool, nullptr, nullptr, argv, environ) != 0) return;
    int status;
    // Retrying on EINTR makes sure the child is reaped, so the refresh has finished before
    // registration returns.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

const char* const kMimePackage = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                 "  <mime-type type=\"application/x-vantrel-sor\">\n"
                                 "    <comment>OTDR trace (Bellcore SR-4731)</comment>\n"
                                 "    <glob pattern=\"*.sor\"/>\n"
                                 "  </mime-type>\n"
                                 "  <mime-type type=\"application/x-vantrel-ref\">\n"
                                 "    <comment>OTDR trace</comment>\n"
                                 "    <glob pattern=\"*.ref\"/>\n"
                                 "  </mime-type>\n"
                                 "</mime-info>\n";

// A trace falling in steps with one reflection, on a light page.
const char* const kIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">\n"
    "  <rect x=\"3\" y=\"3\" width=\"42\" height=\"42\" rx=\"5\" fill=\"#f4f1da\" stroke=\"#3a4a66\" "
    "stroke-width=\"2\"/>\n"
    "  <polyline points=\"7,9 9,9 10,6 11,14 21,19 22,23 30,27 31,18 32,31 37,34 38,41 42,41\" fill=\"none\" "
    "stroke=\"#1f4fa0\" stroke-width=\"2.4\" stroke-linejoin=\"round\"/>\n"
    "</svg>\n";

} // namespace

bool MakeFolders(const std::string& path) {
    // Each prefix that ends before a '/', and the whole path, is made in turn. For "/a/b" that is
    // "/a" then "/a/b". Starting at 1 skips the root, and EEXIST lets existing folders pass.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes back when a plain file holds the name, so the final stat confirms the path
    // really is a folder.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteDesktopEntry(const std::string& path, const std::vector<std::pair<const char*, std::string>>& keys) {
    TIni ini(path.c_str());
    for (const auto& [key, value] : keys) ini.WriteString("Desktop Entry", key, value.c_str());
    return ini.Save() == iniSaveOk;
}

std::string XdgDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the base directory rules require.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return "";
}

std::string DesktopExecArgument(const std::string& text) {
    std::string quoted = "\"";
    for (unsigned char c : text) {
        // An empty result is the failure signal that callers check; a valid argument is never
        // empty because it always holds the quotes.
        if (c < 0x20 || c == 0x7F) return "";
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        // Doubling '%' keeps it from being read as a field code such as %f.
        if (c == '%') quoted += '%';
        quoted += char(c);
    }
    quoted += '"';
    // The key's value is a string: its backslashes are escaped once more.
    std::string value;
    // Example: the text a"b% becomes "a\"b%%" after the first pass and "a\\"b%%" after this one.
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

bool RegisterTraceFileTypes(const TFileTypeRegistration& r, std::string* error) {
    auto fail = [error](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    if (r.DataHome.empty() || r.DataHome[0] != '/') return fail("no data folder ($XDG_DATA_HOME or $HOME)");
    const std::string program = DesktopExecArgument(r.Program);
    const std::string viewer = DesktopExecArgument(r.Viewer);
    // Both paths are checked before anything is written, so an unusable path leaves no files
    // behind.
    if (program.empty() || viewer.empty()) return fail("the program path cannot be written into a desktop entry");

    const std::string mime = r.DataHome + "/mime";
    const std::string apps = r.DataHome + "/applications";
    const std::string icons = r.DataHome + "/icons/hicolor/scalable";
    for (const std::string& folder : {mime + "/packages", apps, icons + "/apps", icons + "/mimetypes"})
        if (!MakeFolders(folder)) return fail("cannot make the folder " + folder);

    if (!WriteTextFile(mime + "/packages/vantrel.xml", kMimePackage))
        return fail("cannot write " + mime + "/packages/vantrel.xml");
    for (const std::string& icon : {icons + "/apps/vantrel.svg", icons + "/mimetypes/application-x-vantrel-sor.svg",
                                    icons + "/mimetypes/application-x-vantrel-ref.svg"})
        if (!WriteTextFile(icon, kIcon)) return fail("cannot write " + icon);

    // Each type in the MimeType list ends with ';'.
    const std::string types = std::string(kSorMimeType) + ";" + kRefMimeType + ";";
    if (!WriteDesktopEntry(apps + "/vantrel.desktop", {{"Type", "Application"},
                                                       {"Name", "Vantrel"},
                                                       {"Comment", "Open, analyse and compare OTDR traces"},
                                                       {"Exec", program + " %f"},
                                                       {"Icon", "vantrel"},
                                                       {"Terminal", "false"},
                                                       {"MimeType", types},
                                                       {"Categories", "Science;Engineering;"}}))
        return fail("cannot write " + apps + "/vantrel.desktop");
    // NoDisplay keeps this entry out of menus. It lists only the ".sor" type, so it is offered
    // only for those files.
    if (!WriteDesktopEntry(apps + "/vantrel-info.desktop", {{"Type", "Application"},
                                                            {"Name", "Vantrel trace information"},
                                                            {"Exec", viewer + " %f"},
                                                            {"Icon", "vantrel"},
                                                            {"Terminal", "false"},
                                                            {"NoDisplay", "true"},
                                                            {"MimeType", std::string(kSorMimeType) + ";"}}))
        return fail("cannot write " + apps + "/vantrel-info.desktop");

    // The tools' outcomes are ignored, so registration reports success even when the tools are
    // missing.
    if (r.RefreshDatabases) {
        RunRefresh("update-mime-database", mime);
        RunRefresh("update-desktop-database", apps);
    }
    return true;
}
