// The viewshot tool: a picture of a written trace and of a generated one, and clear refusals.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "tools/ToolRun.h"

namespace {

// Runs the viewshot tool on an argument string in dir and returns its exit status. Failing checks
// print dir/err, which holds its messages.
int Viewshot(const std::string& args, const std::string& dir) { return RunTool("viewshot", args, dir); }

} // namespace

TEST(Viewshot, PicturesOfATraceFileAndAGeneratedTrace) {
    const std::string dir = ScratchDir("viewshot");
    const std::string in = dir + "/in.sor";
    ASSERT_TRUE(sorfix::WriteTraceFile(in, 3000));

    // Arguments are quoted input and output paths followed by a WIDTHxHEIGHT size. The width is
    // exact, while the picture may grow taller than the given height.
    ASSERT_EQ(Viewshot("'" + in + "' '" + dir + "/a.png' 640x360", dir), 0) << ReadFileText(dir + "/err");
    QImage a(QString::fromStdString(dir + "/a.png"));
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.width(), 640);
    EXPECT_GT(a.height(), 360 + 90);    // the panel, the thumbnail and a caption
    const QRgb navy = qRgb(0, 0, 0x80); // the first trace colour
    // More navy pixels than the 640 columns shows the trace was drawn across the picture.
    EXPECT_GT(CountColour(a, navy), 640);

    // gen:N draws a generated trace of N points instead of reading a file. With no size given, the
    // picture is 1000 wide.
    ASSERT_EQ(Viewshot("gen:1000000 '" + dir + "/b.png'", dir), 0) << ReadFileText(dir + "/err");
    QImage b(QString::fromStdString(dir + "/b.png"));
    EXPECT_EQ(b.width(), 1000);
    EXPECT_GT(CountColour(b, navy), 1000);
}

TEST(Viewshot, EverySampleTrace) {
    VANTREL_REQUIRE_SAMPLES();
    const std::string dir = ScratchDir("viewshot");
    const QRgb navy = qRgb(0, 0, 0x80);
    int k = 0;
    for (const std::string& in : SampleTraceFiles()) {
        SCOPED_TRACE(in);
        // A numbered output per sample keeps one picture from replacing another.
        const std::string out = dir + "/" + std::to_string(k++) + ".png";
        ASSERT_EQ(Viewshot("'" + in + "' '" + out + "' 800x450", dir), 0) << ReadFileText(dir + "/err");
        QImage picture(QString::fromStdString(out));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), 800);
        // The trace crosses the panel and the thumbnail from side to side.
        EXPECT_GT(CountColour(picture, navy), 800);
    }
}

TEST(Viewshot, Refusals) {
    const std::string dir = ScratchDir("viewshot");
    WriteFileBytes(dir + "/keep.png", {'o', 'l', 'd'});
    // A missing input gives status 1 and names the file in err, and the existing output keeps its
    // old bytes.
    EXPECT_EQ(Viewshot("'" + dir + "/missing.sor' '" + dir + "/keep.png'", dir), 1);
    EXPECT_NE(ReadFileText(dir + "/err").find("missing.sor"), std::string::npos);
    EXPECT_EQ(ReadFileText(dir + "/keep.png"), "old"); // nothing written over it
    // Bytes that are not a readable trace are refused with status 1.
    WriteFileBytes(dir + "/bad.sor", {'M', 'a', 'p', 0, 1, 2});
    EXPECT_EQ(Viewshot("'" + dir + "/bad.sor' '" + dir + "/keep.png'", dir), 1);
    EXPECT_EQ(Viewshot("gen:1 '" + dir + "/x.png'", dir), 1);
    // A size of 10x10 and a lone argument both give status 2, while problems with the trace itself
    // give status 1.
    EXPECT_EQ(Viewshot("gen:100 '" + dir + "/x.png' 10x10", dir), 2);
    EXPECT_EQ(Viewshot("only-one-argument", dir), 2);
}
