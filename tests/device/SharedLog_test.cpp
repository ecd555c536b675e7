// The program's log written from several threads at once, as the connection's worker and the
// GUI do: every line arrives whole and the header is written once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/LogFile.h"
#include "support/TestData.h"

TEST(SharedLog, LinesFromSeveralThreadsStayWhole) {
    const std::string path = ScratchDir("shared-log") + "/Vantrel.log";
    constexpr int kThreads = 4, kLines = 200;
    {
        TLogFile log(path.c_str());
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&log, t] {
                const std::string detail = std::string(40, char('a' + t));
                for (int i = 0; i < kLines; ++i) {
                    if (i % 50 == 0) log.SetLevel(7);
                    log.Message('M', "line", detail.c_str());
                }
            });
        for (std::thread& w : writers) w.join();
    }
    std::istringstream in(ReadFileText(path));
    std::string line;
    int entries = 0, dashes = 0;
    while (std::getline(in, line)) {
        if (line.rfind("---", 0) == 0) {
            ++dashes;
            continue;
        }
        if (line.rfind("M M\t line ", 0) != 0) continue; // the date line of the header
        ++entries;
        const std::string detail = line.substr(10);
        ASSERT_EQ(detail.size(), 40u) << line;
        EXPECT_EQ(detail, std::string(40, detail[0])) << line;
    }
    EXPECT_EQ(entries, kThreads * kLines);
    EXPECT_EQ(dashes, 2); // one header
}
