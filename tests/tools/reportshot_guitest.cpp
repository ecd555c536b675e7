// reportshot: the trace report of a trace window into a PDF, as the Print command makes it; read
// back with poppler's pdftotext.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "tools/ToolRun.h"

namespace {

bool HavePdfToText() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

std::string PdfText(const std::string& pdf, const std::string& dir) {
    const std::string text = dir + "/text.txt";
    const std::string cmd = "pdftotext -layout '" + pdf + "' '" + text + "'";
    return std::system(cmd.c_str()) == 0 ? ReadFileText(text) : std::string();
}

} // namespace

TEST(Reportshot, ReportsOfAFileAndOfAGeneratedTrace) {
    if (!HavePdfToText()) GTEST_SKIP() << "pdftotext not found (poppler-utils)";
    const std::string dir = ScratchDir("reportshot");
    const std::string trace = dir + "/line 7.sor";
    sorfix::WriteTraceFile(trace, 6000, false);
    ASSERT_EQ(RunTool("reportshot", "'" + dir + "/a.pdf' '" + trace + "'", dir), 0) << ReadFileText(dir + "/err");
    const std::string text = PdfText(dir + "/a.pdf", dir);
    EXPECT_NE(text.find(trace), std::string::npos) << text;
    EXPECT_NE(text.find("Events"), std::string::npos);
    EXPECT_NE(text.find("End-to-end loss:"), std::string::npos);

    ASSERT_EQ(RunTool("reportshot", "--portrait '" + dir + "/b.pdf' gen:50000", dir), 0) << ReadFileText(dir + "/err");
    EXPECT_NE(PdfText(dir + "/b.pdf", dir).find("gen:50000"), std::string::npos);
}

TEST(Reportshot, RefusesBadArgumentsAndKeepsAnOldFile) {
    const std::string dir = ScratchDir("reportshot-bad");
    EXPECT_EQ(RunTool("reportshot", "", dir), 2);
    EXPECT_EQ(RunTool("reportshot", "--colour x.pdf gen:100", dir), 2);
    const std::string old = dir + "/old.pdf";
    ASSERT_TRUE(WriteFileText(old, "old"));
    EXPECT_EQ(RunTool("reportshot", "'" + old + "' '" + dir + "/missing.sor'", dir), 1);
    EXPECT_EQ(ReadFileText(old), "old");
}

TEST(Reportshot, PrintSetupFileRearrangesTheReport) {
    if (!HavePdfToText()) GTEST_SKIP() << "pdftotext not found (poppler-utils)";
    const std::string dir = ScratchDir("reportshot-setup");
    ASSERT_TRUE(WriteFileText(dir + "/blocks._pe",
                              "[report]\nGroup=1\n"
                              "[detail]\nHeight=0\nItems=1\nItem01=2, 2, 0, 0|\"Block of \"FN|B\n"));
    ASSERT_EQ(RunTool("reportshot", "--setup '" + dir + "/blocks._pe' '" + dir + "/g.pdf' gen:3000 gen:4000", dir), 0)
        << ReadFileText(dir + "/err");
    const std::string text = PdfText(dir + "/g.pdf", dir);
    EXPECT_NE(text.find("Block of 3000"), std::string::npos) << text;
    EXPECT_NE(text.find("Block of 4000"), std::string::npos) << text;
    EXPECT_EQ(text.find("Events"), std::string::npos); // a group report has no event tables

    // A set-up that cannot be read: the builder's message, no report.
    EXPECT_EQ(RunTool("reportshot", "--setup '" + dir + "/none._pe' '" + dir + "/n.pdf' gen:3000", dir), 1);
    EXPECT_NE(ReadFileText(dir + "/err").find("none._pe: Error reading print setup file."), std::string::npos);
    EXPECT_TRUE(ReadFileText(dir + "/n.pdf").empty());
}
