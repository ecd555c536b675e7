// The viewshot tool: a picture of a written trace and of a generated one, and clear refusals.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "model/SorSave.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"

namespace {

// The tool beside this test program; its exit code.
int Viewshot(const std::string& args, const std::string& dir) {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string p = n > 0 ? std::string(self, size_t(n)) : std::string();
    std::string cmd = "'" + p.substr(0, p.rfind('/') + 1) + "viewshot' " + args + " 2>'" + dir + "/err'";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pixels of the picture that are the trace's colour.
int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

TEST(Viewshot, PicturesOfATraceFileAndAGeneratedTrace) {
    const std::string dir = ScratchDir("viewshot");
    TSorData t;
    sorfix::MakeTrace(t, 3000);
    const std::string in = dir + "/in.sor";
    ASSERT_TRUE(WriteSorFile(t, in.c_str()));

    ASSERT_EQ(Viewshot("'" + in + "' '" + dir + "/a.png' 640x360", dir), 0) << ReadFileText(dir + "/err");
    QImage a(QString::fromStdString(dir + "/a.png"));
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.width(), 640);
    EXPECT_GT(a.height(), 360 + 90); // the panel, the thumbnail and a caption
    const QRgb navy = qRgb(0, 0, 0x80); // the first trace colour
    EXPECT_GT(CountColour(a, navy), 640);

    ASSERT_EQ(Viewshot("gen:200000 '" + dir + "/b.png'", dir), 0) << ReadFileText(dir + "/err");
    QImage b(QString::fromStdString(dir + "/b.png"));
    EXPECT_EQ(b.width(), 1000);
    EXPECT_GT(CountColour(b, navy), 1000);
}

TEST(Viewshot, Refusals) {
    const std::string dir = ScratchDir("viewshot");
    WriteFileBytes(dir + "/keep.png", {'o', 'l', 'd'});
    EXPECT_EQ(Viewshot("'" + dir + "/missing.sor' '" + dir + "/keep.png'", dir), 1);
    EXPECT_NE(ReadFileText(dir + "/err").find("missing.sor"), std::string::npos);
    EXPECT_EQ(ReadFileText(dir + "/keep.png"), "old"); // nothing written over it
    WriteFileBytes(dir + "/bad.sor", {'M', 'a', 'p', 0, 1, 2});
    EXPECT_EQ(Viewshot("'" + dir + "/bad.sor' '" + dir + "/keep.png'", dir), 1);
    EXPECT_EQ(Viewshot("gen:1 '" + dir + "/x.png'", dir), 1);
    EXPECT_EQ(Viewshot("gen:100 '" + dir + "/x.png' 10x10", dir), 2);
    EXPECT_EQ(Viewshot("only-one-argument", dir), 2);
}
