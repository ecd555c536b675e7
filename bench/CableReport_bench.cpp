// The cable protocol. Goal: the protocol of a batch list of 200 entries (the form built and
// filled, every page of both reports rendered to PDF) in under 1 s.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QPdfWriter>
#include <memory>
#include <string>
#include <vector>

#include "GuiBenchMain.h"
#include "analysis/report/sd_PrintR.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "support/SorFixtures.h"

namespace {

constexpr int kEntries = 200;

void BM_CableProtocolToPdf(benchmark::State& state) {
    TLenUnit unit;
    std::vector<std::unique_ptr<TSorData>> traces;
    TProtocolList list;
    for (int i = 0; i < kEntries; ++i) {
        auto trace = std::make_unique<TSorData>();
        sorfix::MakeTrace(*trace, 30000, false);
        TProtocolEntry e;
        e.Trace = trace.get();
        // Modules of 8 fibres, two fibre types.
        for (std::string f : {std::to_string(i / 8 + 1), std::string("red"), std::string(i % 3 ? "G652" : "G655"),
                              "colour " + std::to_string(i % 8)})
            e.Fields.emplace_back(f.c_str());
        list.Entries.push_back(std::move(e));
        traces.push_back(std::move(trace));
    }
    for (int i = 0; i < 8; ++i) list.Titles.emplace_back(("title " + std::to_string(i)).c_str());
    qint64 bytes = 0;
    for (auto _ : state) {
        TfrmPrintR form(list, &unit);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            if (!form.Print(writer)) state.SkipWithError("the protocol was not printed");
        }
        bytes = buffer.size();
    }
    state.counters["pdf_kB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_CableProtocolToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
