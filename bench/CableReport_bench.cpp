// The cable protocol. Goals: the protocol of a batch list file of 2,000 fibres (the list read,
// every trace read from its file, the form built and filled, every page of both reports
// rendered to PDF) in under 2 s with under 64 MB peak memory, growing linearly beyond (20,000
// fibres); 200 fibres in under 1 s.
//
// The fibres' traces are a few generated traces of 30,000 points with their key events, each
// named by many entries of the list, in a fresh folder of TMPDIR. Loading a list analyses
// every trace again through the analysis library: the FromList rows run without one (the
// entries keep their stored events) and so measure the list and the protocol; the Analysed
// rows load automat.so beside the program and add one analysis per fibre, which is the
// analysis library's own cost (see Automat_bench). ToPdf is the protocol alone, of a list
// held in memory; ToRtf the protocol coded page by page as JPEG pictures.
//
// Peak memory: how far the resident set rose above where it stood before the run (PeakMemory.h).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "GuiBenchMain.h"
#include "PeakMemory.h"
#include "analysis/batch/BatchProtocol.h"
#include "analysis/batch/Refbatch.h"
#include "analysis/report/sd_PrintR.h"
#include "host/modules/ModuleDll.h"
#include "host/modules/Modules.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "support/SorFixtures.h"

namespace {

constexpr int kTraceFiles = 8, kPoints = 30000;

// The four fields of entry i: modules of 8 fibres, two fibre types.
std::vector<std::string> Fields(int i) {
    return {std::to_string(i / 8 + 1), "red", i % 3 ? "G652" : "G655", "colour " + std::to_string(i % 8)};
}

// The folder with the trace files and the list files, made once and removed at the end.
class TListFolder {
public:
    TListFolder()
        : dir((std::filesystem::temp_directory_path() / ("cable-bench-" + std::to_string(::getpid()))).string()) {
        std::filesystem::create_directories(dir);
        for (int k = 0; k < kTraceFiles; ++k) {
            TSorData trace;
            sorfix::MakeTrace(trace, kPoints, false);
            trace.GenParams->FID = ("Fibre " + std::to_string(k + 1)).c_str();
            const sorfix::Bytes bytes = sorfix::WriteBytes(trace);
            std::ofstream(TraceFile(k), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    }
    ~TListFolder() { std::filesystem::remove_all(dir); }

    std::string TraceFile(int k) const { return dir + "/fibre" + std::to_string(k + 1) + ".sor"; }

    // A list of n entries over the trace files (written on first use).
    std::string List(int n) {
        const std::string path = dir + "/cable" + std::to_string(n) + ".rfl";
        if (std::filesystem::exists(path)) return path;
        std::ofstream out(path);
        out << "[REPORT]\nMode=0\nProtocol=\n[TITLE]\nTitleCount=8\n";
        for (int i = 0; i < 8; ++i) out << i << "=title " << i << "\n";
        out << "[MAIN]\nCount=" << n << "\nAddFieldCount=4\n";
        for (int j = 0; j < n; ++j) {
            out << j << "=fibre" << (j % kTraceFiles + 1) << ".sor\n";
            const std::vector<std::string> fields = Fields(j);
            for (size_t k = 0; k < fields.size(); ++k) out << j << "_" << k << "=" << fields[k] << "\n";
        }
        return path;
    }

    std::string Pdf() const { return dir + "/cable.pdf"; }
    std::string Rtf() const { return dir + "/cable.rtf"; }

private:
    std::string dir;
};

std::unique_ptr<TListFolder> folder; // made on first use, gone before the application

TListFolder& Folder() {
    if (!folder) folder = std::make_unique<TListFolder>();
    return *folder;
}

// The list file of n fibres loaded as the batch dialog's Open does and printed to a PDF file,
// entries analysed through modules (null: not analysed).
void ProtocolFromList(benchmark::State& state, TModules* modules) {
    const int n = int(state.range(0));
    const std::string list = Folder().List(n);
    state.counters["peak_MB"] = RunWithPeakMemory(state, [&] {
        TBatchDataList batch(modules);
        if (!batch.LoadFromFile(list) || batch.GetCount() != n) {
            state.SkipWithError("the list was not read whole");
            return false;
        }
        TfrmPrintR form(ProtocolListOf(batch));
        QFile file(QString::fromStdString(Folder().Pdf()));
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no PDF file");
            return false;
        }
        QPdfWriter writer(&file);
        if (!form.Print(writer)) {
            state.SkipWithError("the protocol was not printed");
            return false;
        }
        return true;
    });
    state.counters["pdf_kB"] = double(std::filesystem::file_size(Folder().Pdf())) / 1024.0;
}

void BM_CableProtocolFromList(benchmark::State& state) { ProtocolFromList(state, nullptr); }
BENCHMARK(BM_CableProtocolFromList)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CableProtocolFromListAnalysed(benchmark::State& state) {
    TModules modules;
    if (!modules.Dll->LoadAuto(VANTREL_AUTOMAT_LIBRARY)) {
        state.SkipWithError("automat.so could not be loaded");
        return;
    }
    ProtocolFromList(state, &modules);
}
BENCHMARK(BM_CableProtocolFromListAnalysed)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A list of n entries held in memory, over the traces of the trace files.
struct TMemoryList {
    TLenUnit unit;
    std::vector<std::unique_ptr<TSorData>> traces;
    TProtocolList list;

    explicit TMemoryList(int n) {
        for (int k = 0; k < kTraceFiles; ++k) {
            traces.push_back(std::make_unique<TSorData>());
            sorfix::MakeTrace(*traces.back(), kPoints, false);
        }
        for (int i = 0; i < n; ++i) {
            TProtocolEntry e;
            e.Trace = traces[size_t(i % kTraceFiles)].get();
            for (const std::string& f : Fields(i)) e.Fields.emplace_back(f.c_str());
            list.Entries.push_back(std::move(e));
        }
        for (int i = 0; i < 8; ++i) list.Titles.emplace_back(("title " + std::to_string(i)).c_str());
    }
};

void BM_CableProtocolToPdf(benchmark::State& state) {
    TMemoryList entries(int(state.range(0)));
    qint64 bytes = 0;
    state.counters["peak_MB"] = RunWithPeakMemory(state, [&] {
        TfrmPrintR form(entries.list, &entries.unit);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        bool printed = false;
        {
            QPdfWriter writer(&buffer);
            printed = form.Print(writer);
        }
        if (!printed) state.SkipWithError("the protocol was not printed");
        bytes = buffer.size();
        return printed;
    });
    state.counters["pdf_kB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_CableProtocolToPdf)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CableProtocolToRtf(benchmark::State& state) {
    TMemoryList entries(int(state.range(0)));
    state.counters["peak_MB"] = RunWithPeakMemory(state, [&] {
        TfrmPrintR form(entries.list, &entries.unit);
        QString error;
        if (form.ExportRtf(QString::fromStdString(Folder().Rtf()), &error)) return true;
        state.SkipWithError("the protocol was not exported");
        return false;
    });
    state.counters["rtf_MB"] = double(std::filesystem::file_size(Folder().Rtf())) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CableProtocolToRtf)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv, [] { folder.reset(); });
}
