// exportshot: one trace exported as a workbook as a save with the spreadsheet option does; read
// back with unzip.
#include <gtest/gtest.h>

#include <string>

#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "support/WorkbookCells.h"
#include "tools/ToolRun.h"

TEST(Exportshot, WorkbookOfAFileAndOfAGeneratedTrace) {
    // The test is skipped where unzip is missing, because the workbook is read back through it.
    if (!workbook::HaveUnzip()) GTEST_SKIP() << "unzip not found";
    const std::string dir = ScratchDir("exportshot");
    ASSERT_TRUE(sorfix::WriteTraceFile(dir + "/line 7.sor", 2500, false));
    ASSERT_EQ(RunTool("exportshot", "'" + dir + "/line 7.xls' '" + dir + "/line 7.sor'", dir), 0)
        << ReadFileText(dir + "/err");
    auto cells = workbook::Cells(dir + "/line 7.xlsx");
    EXPECT_EQ(cells["A1"], "TNDP");
    // B1 holds the point count; the last of the 2500 points, index 2499, is in A2502.
    EXPECT_EQ(cells["B1"], "2500");
    EXPECT_EQ(cells["A2502"], "2499");

    ASSERT_EQ(RunTool("exportshot", "'" + dir + "/gen.xlsx' gen:20000", dir), 0) << ReadFileText(dir + "/err");
    EXPECT_EQ(workbook::Cells(dir + "/gen.xlsx")["B1"], "20000");
}

TEST(Exportshot, RefusesBadArgumentsAndKeepsAnOldWorkbook) {
    const std::string dir = ScratchDir("exportshot-bad");
    EXPECT_EQ(RunTool("exportshot", "", dir), 2);
    const std::string old = dir + "/old.xlsx";
    ASSERT_TRUE(WriteFileText(old, "old"));
    EXPECT_EQ(RunTool("exportshot", "'" + old + "' '" + dir + "/missing.sor'", dir), 1);
    // A folder that does not exist makes the write fail with 1 and the saving message on the error
    // output, while the old workbook keeps its text.
    EXPECT_EQ(RunTool("exportshot", "'" + dir + "/no/such/folder/a.xlsx' gen:100", dir), 1);
    EXPECT_NE(ReadFileText(dir + "/err").find("Error while saving Excel book"), std::string::npos)
        << ReadFileText(dir + "/err");
    EXPECT_EQ(ReadFileText(old), "old");
}
