// The main window's export sequence without the window: the text file of a trace, the workbook
// made from it (read back with unzip), what the user is told, and two threads exporting at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/export/Excel.h"
#include "analysis/export/ExcelExport.h"
#include "model/FileWrite.h"
#include "model/SorData.h"
#include "support/TestData.h"
#include "support/WorkbookCells.h"
#include "tests/analysis/TraceBuilder.h"
#include "tests/export/DeadApplication.h"

namespace {

// Keeps what the export tells the user; safe from any thread.
class TNoticeLink : public TExcelExportLink {
public:
    void ShowStatus(const std::string& text) override {
        std::lock_guard<std::mutex> hold(m);
        Status.push_back(text);
    }
    void ShowWriteError(const std::string& name) override {
        std::lock_guard<std::mutex> hold(m);
        Boxes.push_back(name);
    }
    std::mutex m;
    std::vector<std::string> Status, Boxes;
};

// A trace of n points 1 m apart falling 0.25 dB per point from -3 dB, distance unit unit.
std::unique_ptr<TSorData> Trace(int n, const char* unit = "km") {
    TTraceBuilder b;
    b.Segment(n, 6.8).Fibre(n, -3.0, 0.25);
    auto trace = b.Build();
    trace->FxdParams->UD = unit;
    return trace;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start = nl + 1))
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size()) lines.push_back(text.substr(start)); // a line without its break
    return lines;
}

std::string Fixed(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%lf", v);
    return text;
}

// Fails the rename of every whole-file write while it lives.
struct TRenameFault {
    TRenameFault() {
        SetFileWriteFault([](const char* step, const char*) { return std::string(step) == "rename" ? EIO : 0; });
    }
    ~TRenameFault() { SetFileWriteFault(nullptr); }
};

} // namespace

TEST(TExcelExport, TextFileHoldsTheHeaderAndOneLinePerPoint) {
    const std::string dir = ScratchDir("excel-text");
    auto trace = Trace(3);
    TNoticeLink link;
    TExcelExport e(&link);
    ASSERT_TRUE(e.WriteTextFile(trace.get(), dir + "/t.txt"));
    const std::vector<std::string> lines = Lines(ReadFileText(dir + "/t.txt"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "TNDP\t3");
    EXPECT_EQ(lines[1], "#\tkm\tdB");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[size_t(2 + i)],
                  std::to_string(i) + "\t" + Fixed(trace->PointToDistance(i)) + "\t" + Fixed(trace->GetLevel(i)));
    EXPECT_EQ(lines[4].substr(0, 2), "2\t");
    EXPECT_TRUE(link.Boxes.empty());

    // A trace that keeps its distances in metres ("mt") or feet: the column is still in km,
    // and the header says so.
    for (const char* unit : {"mt", "ft"}) {
        auto other = Trace(3, unit);
        ASSERT_TRUE(e.WriteTextFile(other.get(), dir + "/u.txt"));
        const std::vector<std::string> u = Lines(ReadFileText(dir + "/u.txt"));
        ASSERT_EQ(u.size(), 5u);
        EXPECT_EQ(u[1], "#\tkm\tdB") << unit;
        EXPECT_EQ(u[3], "1\t" + Fixed(other->PointToDistance(1)) + "\t" + Fixed(other->GetLevel(1))) << unit;
    }

    // A file that cannot be written: its name to the message of text 3102.
    EXPECT_FALSE(e.WriteTextFile(trace.get(), dir + "/no/such/t.txt"));
    ASSERT_EQ(link.Boxes.size(), 1u);
    EXPECT_EQ(link.Boxes[0], dir + "/no/such/t.txt");
}

// A trace whose points begin before the time base's zero (a negative acquisition offset, as
// example1 stores one): the text starts at the first point the trace window's axis shows, not
// before the axis.
TEST(TExcelExport, TextStartsWhereTheTraceStarts) {
    const std::string dir = ScratchDir("excel-start");
    auto trace = Trace(10);
    const double step = trace->PointToTime(1) - trace->PointToTime(0);
    trace->FxdParams->AO = -int32_t(3.5 * step); // points 0 .. 3 lie before the zero
    TNoticeLink link;
    TExcelExport e(&link);
    ASSERT_TRUE(e.WriteTextFile(trace.get(), dir + "/t.txt"));
    const std::vector<std::string> lines = Lines(ReadFileText(dir + "/t.txt"));
    ASSERT_EQ(lines.size(), 2u + 6u);
    EXPECT_EQ(lines[0], "TNDP\t6");
    EXPECT_EQ(lines[2], "4\t" + Fixed(trace->PointToDistance(4)) + "\t" + Fixed(trace->GetLevel(4)));
    EXPECT_GE(trace->PointToDistance(4), trace->GetStartDistance());
    EXPECT_LT(trace->PointToDistance(3), trace->GetStartDistance());
    EXPECT_EQ(lines.back().substr(0, 2), "9\t");
}

TEST(TExcelExport, WorkbookHoldsThePointsAndReplacesTheOldOneOnlyWhole) {
    if (!workbook::HaveUnzip()) GTEST_SKIP() << "unzip not found";
    const std::string dir = ScratchDir("excel-export");
    auto trace = Trace(1200, "mt");
    TNoticeLink link;
    TExcelExport e(&link);
    // The ".xls" of a trace window's save names an ".xlsx" workbook.
    ASSERT_TRUE(e.ExportTrace(trace.get(), dir + "/span 1.xls"));
    const std::string book = dir + "/span 1.xlsx";
    ASSERT_TRUE(workbook::ArchiveIsWhole(book));
    auto cells = workbook::Cells(book);
    EXPECT_EQ(cells["A1"], "TNDP");
    EXPECT_EQ(cells["B1"], "1200");
    EXPECT_EQ(cells["A2"], "#");
    EXPECT_EQ(cells["B2"], "km"); // the unit of column B, also for a trace kept in metres
    EXPECT_EQ(cells["C2"], "dB");
    EXPECT_EQ(cells["A3"], "0");
    for (int i : {0, 1, 599, 1199}) {
        const std::string row = std::to_string(i + 3);
        EXPECT_EQ(cells["A" + row], std::to_string(i));
        EXPECT_NEAR(std::atof(cells["B" + row].c_str()), trace->PointToDistance(i), 5e-7) << i;
        EXPECT_NEAR(std::atof(cells["C" + row].c_str()), trace->GetLevel(i), 5e-7) << i;
    }
    EXPECT_EQ(cells.count("A1203"), 0u);
    EXPECT_TRUE(link.Status.empty());

    // A save whose last step fails leaves the old workbook and says so.
    const std::vector<unsigned char> before = ReadFileBytes(book);
    {
        TRenameFault fault;
        EXPECT_FALSE(e.ExportTrace(Trace(10).get(), book));
    }
    EXPECT_EQ(ReadFileBytes(book), before);
    ASSERT_EQ(link.Status.size(), 1u);
    EXPECT_EQ(link.Status[0], "Error while saving Excel book");
}

TEST(TExcelExport, MorePointsThanAWorksheetHasRowsFailAndLeaveTheOldWorkbook) {
    const std::string dir = ScratchDir("excel-rows");
    TNoticeLink link;
    TExcelExport e(&link);
    const std::string book = dir + "/meas.xlsx";
    ASSERT_TRUE(WriteFileText(book, "old"));
    // 1,048,574 points and the two header lines fill a worksheet; one more point does not fit.
    auto trace = Trace(1048575);
    EXPECT_FALSE(e.ExportTrace(trace.get(), book));
    EXPECT_EQ(ReadFileText(book), "old");
    ASSERT_EQ(link.Status.size(), 1u);
    EXPECT_EQ(link.Status[0], "Error while saving Excel book");
}

TEST(TExcelExport, WithoutARunningApplicationNothingIsWritten) {
    const std::string dir = ScratchDir("excel-no-app");
    auto trace = Trace(5);
    TNoticeLink link;
    TExcelExport e(&link);
    // No OpenExcel: no object, nothing exported.
    EXPECT_FALSE(e.ExportToExcel(trace.get(), dir + "/a.xlsx"));
    EXPECT_FALSE(std::ifstream(dir + "/a.xlsx").good());

    // An application that will not start: its text in the status bar, the export refused by
    // the object, the target untouched.
    e.MakeApplication = [] { return std::make_unique<TDeadApplication>(); };
    ASSERT_TRUE(WriteFileText(dir + "/a.xlsx", "old"));
    EXPECT_FALSE(e.ExportTrace(trace.get(), dir + "/a.xlsx"));
    EXPECT_EQ(ReadFileText(dir + "/a.xlsx"), "old");
    ASSERT_EQ(link.Status.size(), 2u);
    EXPECT_EQ(link.Status[0], "Error while opening Excel application");
    EXPECT_EQ(link.Status[1].rfind("Error while opening Excel book ", 0), 0u) << link.Status[1];
    EXPECT_NE(link.Status[1].find(": Excel is not running."), std::string::npos) << link.Status[1];
}

TEST(TExcelExport, TwoThreadsExportingAtOnceEachGetAWholeWorkbook) {
    if (!workbook::HaveUnzip()) GTEST_SKIP() << "unzip not found";
    const std::string dir = ScratchDir("excel-threads");
    TNoticeLink link;
    TExcelExport e(&link);
    constexpr int kRounds = 50;
    // The measurement thread's export and a trace window's save, each of its own trace.
    auto measured = Trace(900);
    auto saved = Trace(1700);
    std::vector<std::vector<unsigned char>> books[2];
    bool ok[2] = {true, true};
    auto run = [&](int k, const TSorData* trace, const std::string& target) {
        for (int i = 0; i < kRounds; ++i) {
            if (!e.ExportTrace(trace, target)) ok[k] = false;
            books[k].push_back(ReadFileBytes(SpreadsheetFileName(target)));
        }
    };
    std::thread worker(run, 0, measured.get(), dir + "/meas.xls");
    std::thread gui(run, 1, saved.get(), dir + "/span.xlsx");
    worker.join();
    gui.join();
    EXPECT_TRUE(ok[0]);
    EXPECT_TRUE(ok[1]);
    EXPECT_TRUE(link.Status.empty());
    EXPECT_TRUE(link.Boxes.empty());
    // Every workbook of every round is whole and holds its own trace.
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(books[k].size(), size_t(kRounds));
        for (int i = 0; i < kRounds; ++i) {
            const std::string path = dir + "/round-" + std::to_string(k) + "-" + std::to_string(i) + ".xlsx";
            ASSERT_TRUE(WriteFileBytes(path, books[k][size_t(i)]));
            ASSERT_TRUE(workbook::ArchiveIsWhole(path)) << path;
        }
        auto cells = workbook::Cells(dir + "/round-" + std::to_string(k) + "-" + std::to_string(kRounds - 1) + ".xlsx");
        EXPECT_EQ(cells["B1"], k == 0 ? "900" : "1700");
    }
}
