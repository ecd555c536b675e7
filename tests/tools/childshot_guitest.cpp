// The childshot tool: the main window with a trace window of one and of eight traces, and clear
// refusals.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "tools/ToolRun.h"

namespace {

// Runs the childshot tool with the argument text in dir and returns its exit code; on failure the
// tests show dir/err, where they read the tool's messages.
int Childshot(const std::string& args, const std::string& dir) { return RunTool("childshot", args, dir); }

// The trace colours of a window, in the order traces are added.
const QRgb kTraceColours[8] = {qRgb(0, 0, 0x80),       qRgb(0, 0x80, 0),    qRgb(0x80, 0, 0), qRgb(0x80, 0, 0x80),
                               qRgb(0x80, 0x80, 0x80), qRgb(0x80, 0x80, 0), qRgb(0, 0, 0),    qRgb(0, 0x80, 0x80)};

} // namespace

// A 3000-point trace file drawn at 900x700 must give a picture of exactly that size, with over 900
// pixels in the first trace colour.
TEST(Childshot, WindowWithOneTraceFromAFile) {
    const std::string dir = ScratchDir("childshot");
    const std::string in = dir + "/in.sor";
    ASSERT_TRUE(sorfix::WriteTraceFile(in, 3000));
    ASSERT_EQ(Childshot("--size 900x700 '" + dir + "/one.png' '" + in + "'", dir), 0) << ReadFileText(dir + "/err");
    QImage one(QString::fromStdString(dir + "/one.png"));
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.width(), 900);
    EXPECT_EQ(one.height(), 700);
    EXPECT_GT(CountColour(one, kTraceColours[0]), 900); // panel and thumbnail
}

TEST(Childshot, WindowWithEightTraces) {
    const std::string dir = ScratchDir("childshot");
    std::string sources;
    // Sources of 40000 down to 16000 points, 3000 fewer each; only eight fit a window, yet the run
    // must still end with 0.
    for (int i = 0; i < 9; ++i) sources += " gen:" + std::to_string(40000 - 3000 * i); // the ninth is refused
    ASSERT_EQ(Childshot("--regime damping --event 2 '" + dir + "/eight.png'" + sources, dir), 0)
        << ReadFileText(dir + "/err");
    QImage eight(QString::fromStdString(dir + "/eight.png"));
    ASSERT_FALSE(eight.isNull());
    EXPECT_EQ(eight.width(), 1100);
    // With no --size the picture is expected to be 1100 wide; std::hex prints a missing colour in
    // hex.
    for (QRgb colour : kTraceColours) EXPECT_GT(CountColour(eight, colour), 300) << std::hex << colour;
}

TEST(Childshot, Refusals) {
    const std::string dir = ScratchDir("childshot");
    WriteFileBytes(dir + "/keep.png", {'o', 'l', 'd'});
    // A missing trace file gives 1, names the file on the error output and leaves keep.png holding
    // "old".
    EXPECT_EQ(Childshot("'" + dir + "/keep.png' '" + dir + "/missing.sor'", dir), 1);
    EXPECT_NE(ReadFileText(dir + "/err").find("missing.sor"), std::string::npos);
    EXPECT_EQ(ReadFileText(dir + "/keep.png"), "old"); // nothing written over it
    // A one-point generated trace gives 1; no source, an unknown regime, a 10x10 size or a
    // negative event each give 2.
    EXPECT_EQ(Childshot("'" + dir + "/x.png' gen:1", dir), 1);
    EXPECT_EQ(Childshot("'" + dir + "/x.png'", dir), 2);
    EXPECT_EQ(Childshot("--regime sideways '" + dir + "/x.png' gen:100", dir), 2);
    EXPECT_EQ(Childshot("--size 10x10 '" + dir + "/x.png' gen:100", dir), 2);
    EXPECT_EQ(Childshot("--event -1 '" + dir + "/x.png' gen:100", dir), 2);
}
