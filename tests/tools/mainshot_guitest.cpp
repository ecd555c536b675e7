// The program with a trace on its command line: pictured by mainshot offscreen and under a
// virtual X server (when xvfb-run is installed), and the real program started both ways.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/GccFalseWarnings.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "tools/ToolRun.h"

namespace {

bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder with the program's settings (the analysis library of the build) and a trace of the
// fixtures with its events.
struct TProgramFolder {
    TProgramFolder(const char* name) : dir(ScratchDir(name)) {
        std::string ini = "[modules]\nauto=" + TestBinDir() + "/automat.so\n";
        WriteFileBytes(dir + "/Vantrel.ini", std::vector<unsigned char>(ini.begin(), ini.end()));
        std::string prefs = "[preferences]\nDistanceUnit=km\nKeepPosSize=0\nKeepWorkDir=0\nCheckDevice=0\n";
        WriteFileBytes(dir + "/ref_user.ini", std::vector<unsigned char>(prefs.begin(), prefs.end()));
        trace = dir + "/line 7.sor";
        sorfix::WriteTraceFile(trace, 6000, false);
    }
    std::string dir, trace;
};

// Pixels near the olive of the event information texts (drawn smoothed).
int CountOlive(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb c = image.pixel(x, y);
            n += std::abs(qRed(c) - 128) < 30 && std::abs(qGreen(c) - 128) < 30 && qBlue(c) < 50;
        }
    return n;
}

// The picture shows the trace (navy) with the texts of its events (olive).
void ExpectTraceWindow(const std::string& png) {
    QImage shot(QString::fromStdString(png));
    ASSERT_FALSE(shot.isNull()) << png;
    EXPECT_EQ(shot.width(), 1000);
    EXPECT_EQ(shot.height(), 700);
    EXPECT_GT(CountColour(shot, qRgb(0, 0, 0x80)), 1500);
    EXPECT_GT(CountOlive(shot), 100);
}

} // namespace

TEST(Mainshot, ProgramShowsTheTraceOfItsCommandLine) {
    TProgramFolder f("mainshot");
    const std::string args = "'" + f.dir + "/shot.png' --dir '" + f.dir + "/' --size 1000x700 -- '" + f.trace + "'";
    ASSERT_EQ(RunTool("mainshot", args + " >'" + f.dir + "/out'", f.dir), 0) << ReadFileText(f.dir + "/err");
    EXPECT_NE(ReadFileText(f.dir + "/out").find("1 trace window(s)"), std::string::npos)
        << ReadFileText(f.dir + "/out");
    ExpectTraceWindow(f.dir + "/shot.png");

    // The event table command shows the table of the trace's events beside the window.
    const std::string table = "'" + f.dir + "/table.png' --dir '" + f.dir +
                              "/' --size 1000x700 --action actModeTable -- '" + f.trace + "'";
    ASSERT_EQ(RunTool("mainshot", table + " >'" + f.dir + "/out'", f.dir), 0) << ReadFileText(f.dir + "/err");
    QImage withTable(QString::fromStdString(f.dir + "/table.png"));
    EXPECT_GT(withTable.width(), 1000 + 200);
    EXPECT_EQ(RunTool("mainshot", "'" + f.dir + "/x.png' --dir '" + f.dir + "/' --action actNothing", f.dir), 2);
}

// The public traces of other makers open from the command line, each in its own window, and
// the active one is drawn.
TEST(Mainshot, ProgramShowsTheSampleTracesOfOtherMakers) {
    VANTREL_REQUIRE_SAMPLES();
    TProgramFolder f("mainshot_samples");
    const std::vector<std::string> files = SampleTraceFiles();
    std::string args = "'" + f.dir + "/shot.png' --dir '" + f.dir + "/' --size 1000x700 --";
    for (const std::string& file : files) args += " '" + file + "'";
    ASSERT_EQ(RunTool("mainshot", args + " >'" + f.dir + "/out'", f.dir), 0) << ReadFileText(f.dir + "/err");
    const std::string expected = std::to_string(files.size()) + " trace window(s)";
    EXPECT_NE(ReadFileText(f.dir + "/out").find(expected), std::string::npos) << ReadFileText(f.dir + "/out");
    QImage shot(QString::fromStdString(f.dir + "/shot.png"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(CountColour(shot, qRgb(0, 0, 0x80)), 1500);
}

TEST(Mainshot, ProgramShowsTheTraceUnderAVirtualXServer) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    TProgramFolder f("mainshot_x");
    const std::string cmd = "QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1280x1024x24' '" + ToolDir() +
                            "mainshot' '" + f.dir + "/shot.png' --dir '" + f.dir + "/' --size 1000x700 -- '" + f.trace +
                            "' >'" + f.dir + "/out' 2>'" + f.dir + "/err'";
    ASSERT_EQ(Shell(cmd), 0) << ReadFileText(f.dir + "/err");
    EXPECT_NE(ReadFileText(f.dir + "/out").find("1 trace window(s)"), std::string::npos);
    ExpectTraceWindow(f.dir + "/shot.png");
}

// The program itself keeps running with the trace open until it is stopped (timeout ends it
// with 124); a crash at start would end it otherwise. It runs from a folder of its own (a link
// to the built program), so its settings and log are the test's, not those of build/bin.
VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
TEST(Mainshot, ProgramRunsOffscreenAndUnderAVirtualXServer) {
    TProgramFolder f("program_run");
    ASSERT_EQ(Shell("ln -f '" + TestBinDir() + "/Vantrel' '" + f.dir + "/Vantrel' 2>/dev/null || cp '" + TestBinDir() +
                    "/Vantrel' '" + f.dir + "/Vantrel'"),
              0);
    const std::string program = "'" + f.dir + "/Vantrel' '" + f.trace + "'";
    EXPECT_EQ(Shell("QT_QPA_PLATFORM=offscreen timeout 3 " + program + " 2>'" + f.dir + "/err'"), 124)
        << ReadFileText(f.dir + "/err");
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    EXPECT_EQ(Shell("QT_QPA_PLATFORM=xcb xvfb-run -a timeout 3 " + program + " 2>'" + f.dir + "/err'"), 124)
        << ReadFileText(f.dir + "/err");
}
VANTREL_GCC12_FALSE_WARNING_END

// The sweep over traces, given relative names, still runs every tool on the traces (each tool
// works in a folder of its own), and counts a trace that the program answers with an error box
// as refused, not as opened.
TEST(SweepTraces, RelativeNamesAreSweptAndErrorBoxesCountAsRefused) {
    TProgramFolder f("sweep_relative");
    sorfix::WriteTraceFile(f.dir + "/good.sor", 3000, false);
    const std::string junk(64, '\x7f');
    WriteFileBytes(f.dir + "/broken.sor", std::vector<unsigned char>(junk.begin(), junk.end()));
    const std::string build = ToolDir() + "..";
    const std::string command = "cd '" + f.dir + "' && '" VANTREL_SOURCE_DIR "/scripts/sweep-traces' --build '" +
                                build +
                                "' --tools 'table thumb' --jobs 2 --out out good.sor broken.sor >sweep.txt 2>&1";
    EXPECT_EQ(Shell(command), 0) << ReadFileText(f.dir + "/sweep.txt");
    const std::string results = ReadFileText(f.dir + "/out/results.txt");
    for (const char* line : {"ok table exit=0 ", "ok thumb exit=0 "})
        EXPECT_NE(results.find(line + f.dir + "/good.sor"), std::string::npos) << results;
    EXPECT_NE(results.find("refused table exit=0 " + f.dir + "/broken.sor"), std::string::npos) << results;
    EXPECT_NE(results.find("refused thumb exit=1 " + f.dir + "/broken.sor"), std::string::npos) << results;
    const std::string summary = ReadFileText(f.dir + "/out/summary.txt");
    EXPECT_NE(summary.find("ok: 2\nrefused: 2\n"), std::string::npos) << summary;
}
