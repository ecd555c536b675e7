// The spreadsheet export object over an application of the test's own, and the program's own
// application: tab-separated text read into a table and written as an ".xlsx" workbook.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/export/Excel.h"
#include "analysis/export/SheetTable.h"
#include "analysis/export/XlsxApplication.h"
#include "support/TestData.h"
#include "support/WorkbookCells.h"

namespace {

// An application that records its calls and fails or throws as told.
class TFakeApplication : public TExcelApplication {
public:
    struct TScript {
        std::vector<std::string> Calls;
        bool FailStart = false, FailOpen = false, FailSave = false, FailClose = false, FailQuit = false;
        bool ThrowOnSave = false;
    };
    explicit TFakeApplication(TScript& script) : s(script) {}
    bool Start(bool visible) override { return Record(visible ? "Start visible" : "Start", s.FailStart); }
    bool OpenBook(const std::string& name) override { return Record("OpenBook " + name, s.FailOpen); }
    bool SaveBookAs(const std::string& name) override {
        if (s.ThrowOnSave) throw std::runtime_error("disk gone");
        return Record("SaveBookAs " + name, s.FailSave);
    }
    bool CloseBook() override { return Record("CloseBook", s.FailClose); }
    bool Quit() override { return Record("Quit", s.FailQuit); }

private:
    bool Record(const std::string& call, bool fail) {
        s.Calls.push_back(call);
        return !fail;
    }
    TScript& s;
};

} // namespace

TEST(TExcel, OperationsKeepTheirFlagsAndTheLastErrorText) {
    TFakeApplication::TScript script;
    TExcel excel(std::make_unique<TFakeApplication>(script));
    EXPECT_FALSE(excel.IsRunning());
    EXPECT_FALSE(excel.IsBookOpen());
    EXPECT_STREQ(excel.GetLastError().c_str(), "");

    // Opening before starting fails without asking the application.
    EXPECT_FALSE(excel.OpenBook("/t/a.txt"));
    EXPECT_STREQ(excel.GetLastError().c_str(), "Error while opening Excel book /t/a.txt: Excel is not running.");
    EXPECT_TRUE(script.Calls.empty());

    // A later success leaves the old message.
    ASSERT_TRUE(excel.Start(false));
    EXPECT_TRUE(excel.IsRunning());
    ASSERT_TRUE(excel.OpenBook("/t/a.txt"));
    EXPECT_TRUE(excel.IsBookOpen());
    EXPECT_TRUE(excel.SaveBookAs("/t/a.xlsx"));
    EXPECT_TRUE(excel.CloseBook());
    EXPECT_FALSE(excel.IsBookOpen());
    EXPECT_STREQ(excel.GetLastError().c_str(), "Error while opening Excel book /t/a.txt: Excel is not running.");
    EXPECT_EQ(script.Calls,
              (std::vector<std::string>{"Start", "OpenBook /t/a.txt", "SaveBookAs /t/a.xlsx", "CloseBook"}));

    // Each failure names its operation; a failed quit leaves the application running.
    struct {
        bool TFakeApplication::TScript::*Fail;
        std::function<bool()> Op;
        const char* Text;
    } cases[] = {
        {&TFakeApplication::TScript::FailOpen, [&] { return excel.OpenBook("/t/b.txt"); },
         "Error while opening Excel book /t/b.txt"},
        {&TFakeApplication::TScript::FailSave, [&] { return excel.SaveBookAs("/t/b.xlsx"); },
         "Error while saving Excel book"},
        {&TFakeApplication::TScript::FailClose, [&] { return excel.CloseBook(); }, "Error while closing Excel book"},
        {&TFakeApplication::TScript::FailQuit, [&] { return excel.Quit(); }, "Error while closing Excel application"},
        {&TFakeApplication::TScript::FailStart, [&] { return excel.Start(true); },
         "Error while opening Excel application"},
    };
    for (const auto& c : cases) {
        script.*c.Fail = true;
        EXPECT_FALSE(c.Op()) << c.Text;
        EXPECT_STREQ(excel.GetLastError().c_str(), c.Text);
        if (c.Fail == &TFakeApplication::TScript::FailQuit) {
            EXPECT_TRUE(excel.IsRunning());
        }
        script.*c.Fail = false;
    }
    // The failed start stopped it.
    EXPECT_FALSE(excel.IsRunning());
    // An exception of the application is a failure like any other.
    script.ThrowOnSave = true;
    EXPECT_FALSE(excel.SaveBookAs("/t/c.xlsx"));
    EXPECT_STREQ(excel.GetLastError().c_str(), "Error while saving Excel book");
}

TEST(TSheetTable, FieldsBecomeNumbersTextsOrNothing) {
    TSheetTable t;
    t.AddLine("TNDP\t3");
    t.AddLine("#\tkm\tdB\r");
    t.AddLine("0\t1.5e-3\t-3.250000");
    t.AddLine("\t\tnan\tinf\t 7\t1,5\t0x10");
    t.AddLine("");
    ASSERT_EQ(t.RowCount(), 5);
    EXPECT_EQ(t.CellCount(0), 2);
    EXPECT_EQ(t.Kind(0, 0), sckText);
    EXPECT_EQ(t.Text(0, 0), "TNDP");
    EXPECT_EQ(t.Kind(0, 1), sckNumber);
    EXPECT_EQ(t.Number(0, 1), 3.0);
    EXPECT_EQ(t.Text(1, 2), "dB"); // the carriage return is not part of it
    EXPECT_EQ(t.Number(2, 1), 0.0015);
    EXPECT_EQ(t.Number(2, 2), -3.25);
    // A zero is a zero: the top of the scale, or a level just below it, written as "-0.000000".
    t.AddLine("-0.000000\t-0");
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(t.Number(5, c), 0.0) << c;
        EXPECT_FALSE(std::signbit(t.Number(5, c))) << c;
    }
    // Empty fields hold their columns; anything but a whole finite decimal number is a text.
    ASSERT_EQ(t.CellCount(3), 7);
    EXPECT_EQ(t.Kind(3, 0), sckEmpty);
    EXPECT_EQ(t.Kind(3, 1), sckEmpty);
    for (int c = 2; c < 7; ++c) EXPECT_EQ(t.Kind(3, c), sckText) << c;
    EXPECT_EQ(t.CellCount(4), 1);
    EXPECT_EQ(t.MaxColumns(), 7);
    EXPECT_FALSE(t.Overflow());
}

TEST(TSheetTable, ReadsLinesOfAnyLengthAndCountsWhatAWorksheetCannotHold) {
    const std::string dir = ScratchDir("sheet-table");
    std::string longText(200000, 'x');
    ASSERT_TRUE(WriteFileText(dir + "/long.txt", "a\t" + longText + "\t2\nlast"));
    TSheetTable t;
    std::string error;
    ASSERT_TRUE(ReadSheetTable(dir + "/long.txt", t, &error)) << error;
    ASSERT_EQ(t.RowCount(), 2);
    EXPECT_EQ(t.Text(0, 1), longText);
    EXPECT_EQ(t.Number(0, 2), 2.0);
    EXPECT_EQ(t.Text(1, 0), "last");
    EXPECT_FALSE(ReadSheetTable(dir + "/missing.txt", t, &error));
    EXPECT_FALSE(error.empty());

    std::string wide;
    for (int c = 0; c <= TSheetTable::kMaxColumns; ++c) wide += "1\t";
    TSheetTable w;
    w.AddLine(wide);
    EXPECT_TRUE(w.Overflow());
    EXPECT_EQ(w.CellCount(0), TSheetTable::kMaxColumns);

    TSheetTable tall;
    for (int64_t r = 0; r < TSheetTable::kMaxRows; ++r) tall.AddLine("1");
    EXPECT_FALSE(tall.Overflow());
    tall.AddLine("1");
    EXPECT_TRUE(tall.Overflow());
    EXPECT_EQ(tall.RowCount(), TSheetTable::kMaxRows);
}

TEST(TXlsxApplication, WritesTheTableAsAWorksheetAndNeverHalfAWorkbook) {
    if (!workbook::HaveUnzip()) GTEST_SKIP() << "unzip not found";
    const std::string dir = ScratchDir("xlsx-application");
    // Texts are the program's code page: "Км" and a control character.
    ASSERT_TRUE(WriteFileText(dir + "/in.txt", "TNDP\t2\n#\t\xCA\xEC\x01\tdB & <1>\n0\t0.5\t-3.25\n1\t1e-3\t-4\n"));
    TExcel excel;
    ASSERT_TRUE(excel.Start(false));
    ASSERT_TRUE(excel.OpenBook(dir + "/in.txt"));
    ASSERT_TRUE(excel.SaveBookAs(dir + "/out.xlsx"));
    ASSERT_TRUE(excel.CloseBook());
    ASSERT_TRUE(workbook::ArchiveIsWhole(dir + "/out.xlsx"));
    auto cells = workbook::Cells(dir + "/out.xlsx");
    EXPECT_EQ(cells["A1"], "TNDP");
    EXPECT_EQ(cells["B1"], "2");
    EXPECT_EQ(cells["B2"], "\xD0\x9A\xD0\xBC?"); // UTF-8 "Км?"
    EXPECT_EQ(cells["C2"], "dB & <1>");
    EXPECT_EQ(cells["B3"], "0.5");
    EXPECT_EQ(cells["C4"], "-4");
    EXPECT_EQ(cells.count("D1"), 0u);

    // Without a workbook there is nothing to save or close.
    EXPECT_FALSE(excel.SaveBookAs(dir + "/none.xlsx"));
    EXPECT_FALSE(excel.CloseBook());
    EXPECT_FALSE(std::filesystem::exists(dir + "/none.xlsx"));

    // A table taller than a worksheet fails to save; the workbook that was there stays.
    std::string tall;
    for (int64_t r = 0; r <= TSheetTable::kMaxRows; ++r) tall += "1\n";
    ASSERT_TRUE(WriteFileText(dir + "/tall.txt", tall));
    ASSERT_TRUE(excel.OpenBook(dir + "/tall.txt"));
    const std::vector<unsigned char> before = ReadFileBytes(dir + "/out.xlsx");
    EXPECT_FALSE(excel.SaveBookAs(dir + "/out.xlsx"));
    EXPECT_STREQ(excel.GetLastError().c_str(), "Error while saving Excel book");
    EXPECT_EQ(ReadFileBytes(dir + "/out.xlsx"), before);
    // A folder that does not exist cannot take a workbook.
    ASSERT_TRUE(excel.OpenBook(dir + "/in.txt"));
    EXPECT_FALSE(excel.SaveBookAs(dir + "/no/such/folder/out.xlsx"));
}
