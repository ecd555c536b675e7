// The spreadsheet export. Goals: a 256,000-point trace exported to an .xlsx workbook (text file,
// table, workbook in constant memory, put in place whole) in under 2 s with under 16 MB peak
// memory above what the process held before; a trace that fills a worksheet (1,048,574 points)
// for the record.
//
// Peak memory: the kernel's high-water mark of the resident set (VmHWM), reset before each
// export (/proc/self/clear_refs), less the resident set at that moment.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "PeakMemory.h"
#include "analysis/export/ExcelExport.h"
#include "model/SorData.h"
#include "support/LongTrace.h"

namespace {

void ExportBench(benchmark::State& state, int32_t points) {
    TSorData trace;
    longtrace::Make(trace, points);
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("excel-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string target = dir + "/meas.xlsx";
    TExcelExport exporter;
    state.counters["peak_MB"] = RunWithPeakMemory(state, [&] {
        if (exporter.ExportTrace(&trace, target)) return true;
        state.SkipWithError("the workbook was not written");
        return false;
    });
    state.counters["xlsx_MB"] = double(std::filesystem::file_size(target)) / (1024.0 * 1024.0);
    std::filesystem::remove_all(dir);
}

void BM_ExportTrace256k(benchmark::State& state) { ExportBench(state, 256000); }
BENCHMARK(BM_ExportTrace256k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The most points a worksheet takes: 1,048,576 rows less the two header rows.
void BM_ExportFullWorksheet(benchmark::State& state) { ExportBench(state, 1048574); }
BENCHMARK(BM_ExportFullWorksheet)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
