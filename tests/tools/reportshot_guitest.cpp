// reportshot: the trace report of a trace window into a PDF, as the Print command makes it; read
// back with poppler's pdftotext.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "tools/ToolRun.h"

namespace {

// True when the shell finds pdftotext on the path; the tests that read PDFs are skipped otherwise.
bool HavePdfToText() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// Converts pdf to text with its layout kept into dir/text.txt, which each call writes again, and
// returns an empty string when pdftotext fails, so the finds that follow fail.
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
    // The report of a trace file must name the file by its full path and hold the event table
    // heading and the end-to-end loss line.
    ASSERT_EQ(RunTool("reportshot", "'" + dir + "/a.pdf' '" + trace + "'", dir), 0) << ReadFileText(dir + "/err");
    const std::string text = PdfText(dir + "/a.pdf", dir);
    EXPECT_NE(text.find(trace), std::string::npos) << text;
    EXPECT_NE(text.find("Events"), std::string::npos);
    EXPECT_NE(text.find("End-to-end loss:"), std::string::npos);

    // A generated trace printed with the portrait set-up is named in the report by its source
    // text, gen:50000.
    ASSERT_EQ(RunTool("reportshot", "--portrait '" + dir + "/b.pdf' gen:50000", dir), 0) << ReadFileText(dir + "/err");
    EXPECT_NE(PdfText(dir + "/b.pdf", dir).find("gen:50000"), std::string::npos);
}

TEST(Reportshot, RefusesBadArgumentsAndKeepsAnOldFile) {
    const std::string dir = ScratchDir("reportshot-bad");
    // No arguments and an unknown option both give 2; a source that cannot be loaded gives 1 and
    // leaves the old PDF as it was.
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
    // A group report (Group=1) whose one detail item begins with the text "Block of "; the two
    // generated traces must give "Block of 3000" and "Block of 4000".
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
    // A set-up file that does not exist gives exit 1, the builder's reading error after the file
    // name on stderr, and n.pdf read back empty.
    EXPECT_NE(ReadFileText(dir + "/err").find("none._pe: Error reading print setup file."), std::string::npos);
    EXPECT_TRUE(ReadFileText(dir + "/n.pdf").empty());
}

TEST(Reportshot, CableProtocolOfABatchList) {
    if (!HavePdfToText()) GTEST_SKIP() << "pdftotext not found (poppler-utils)";
    const std::string dir = ScratchDir("reportshot-cable");
    ASSERT_TRUE(sorfix::WriteTraceFile(dir + "/a.sor", 3000, false));
    ASSERT_TRUE(sorfix::WriteTraceFile(dir + "/b.sor", 3000, false));
    // Mode 1, the names beside the list, module 7 with two fibres; "missing.sor" is left out.
    ASSERT_TRUE(WriteFileText(dir + "/cable.rfl",
                              "[REPORT]\nMode=1\nProtocol=P-12\n[TITLE]\nTitleCount=8\n0=OKL-01\n1=TU\n2=C\n3=F\n"
                              "4=D\n5=2050\n6=2024\n7=500\n[MAIN]\nCount=3\nAddFieldCount=4\n"
                              "0=a.sor\n0_0=7\n0_1=red\n0_2=G652\n0_3=blue\n1=b.sor\n1_0=7\n1_1=red\n1_2=G652\n"
                              "1_3=green\n2=missing.sor\n"));
    // The list names three traces; the run still ends with 0, and the missing third one is
    // reported on the error output.
    ASSERT_EQ(RunTool("reportshot", "--cable '" + dir + "/cable.rfl' '" + dir + "/cable.pdf'", dir), 0)
        << ReadFileText(dir + "/err");
    EXPECT_NE(ReadFileText(dir + "/err").find("missing.sor"), std::string::npos);
    const std::string text = PdfText(dir + "/cable.pdf", dir);
    // The PDF carries the protocol name, the first title value and the added field of the second
    // trace.
    EXPECT_NE(text.find("P-12"), std::string::npos) << text;
    EXPECT_NE(text.find("OKL-01"), std::string::npos);
    EXPECT_NE(text.find("green"), std::string::npos);

    // With no output name, --cable gives 2; a list that cannot be read gives 1.
    EXPECT_EQ(RunTool("reportshot", "--cable '" + dir + "/cable.rfl'", dir), 2);
    EXPECT_EQ(RunTool("reportshot", "--cable '" + dir + "/none.rfl' '" + dir + "/none.pdf'", dir), 1);
}
