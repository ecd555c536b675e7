// The trace report. Goals: the report of a 1,000,000-point trace with 100 key events (the form
// built and filled, every page rendered to PDF) in under 1 s; one A4 page to JPEG at 150 dpi
// (drawn into a picture and coded, as the RTF export does) in under 100 ms, also as the first
// thing a fresh process draws (BM_FirstPageToJpegFreshProcess: each iteration starts this
// program anew, which times its first page itself; no PDF or other drawing warms it up).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPdfWriter>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "GuiBenchMain.h"
#include "analysis/report/ModulePrint.h"
#include "analysis/report/sd_Print.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/base/StringResource.h"
#include "model/LenUnit.h"
#include "platform/report/RtfExport.h"
#include "support/LongTrace.h"

namespace {

constexpr int kPoints = 1000000, kKeyEvents = 100, kSections = 10;

// A long-haul trace with 100 key events spread along the fibre and a few vendor sections, in a
// trace window's list, with the program's texts and distance unit.
struct TReportSetup {
    TStringResource texts;
    TLenUnit unit;
    TRefPreferences preferences;
    TRefColors colors;
    TRefList list;
    TRect values{}, window{};

    explicit TReportSetup(int keyEvents) {
        texts.LoadFromArray(kGeneralTexts, kGeneralTextCount);
        texts.LoadFromArray(kMenuDialogTexts, kMenuDialogTextCount);
        texts.LoadFromArray(kTraceInfoTexts, kTraceInfoTextCount);
        SetStringTable(&texts);
        SetProcessLenUnit(&unit);
        preferences.ShowEventBar = 1;
        preferences.ShowEventInfo = 1;
        auto* ref = new TRef("/traces/long haul.sor");
        TSorData& s = *ref->SorData;
        longtrace::Make(s, kPoints);
        if (keyEvents > 5) {
            TSorBlockKeyEvents& ke = *s.KeyEvents;
            ke.Events->Clear();
            const double end = s.FxdParams->PointToTime(kPoints * 9 / 10);
            for (int i = 0; i < keyEvents; ++i) {
                auto* e = new TSorBlockKeyEvents1E;
                e->EN = int16_t(i + 1);
                e->EPT = int32_t(end * i / (keyEvents - 1));
                e->EC = i == 0 ? "1F9999" : i + 1 == keyEvents ? "1E9999" : i % 7 ? "0F9999" : "1F9999";
                e->EL = int16_t(50 + i % 40);
                e->ER = -45000;
                e->ACI = int16_t(180 + i % 30);
                ke.Events->Add(e);
            }
            ke.TNKE = int16_t(keyEvents);
            for (int j = 0; j < kSections; ++j) {
                auto* section = new TSorBlockQZVEvents1E;
                section->ML[0] = int32_t(end * j / kSections);
                section->ML[1] = int32_t(end * (j + 0.5) / kSections);
                section->EL = 400;
                section->LMT = "LS";
                s.QZVEvents->Events->Add(section);
            }
            s.QZVEvents->TNE = int16_t(kSections);
        }
        list.Add(ref);
        values = window = TRect{list.XMin, list.YMin, list.XMax, list.YMax};
    }
    ~TReportSetup() {
        SetStringTable(nullptr);
        SetProcessLenUnit(nullptr);
    }
};

// Fill plus every page to PDF (in memory), through the report builder as Print does it.
void BM_TraceReportToPdf(benchmark::State& state) {
    TReportSetup setup(kKeyEvents);
    TModulePrint print;
    print.Preferences = &setup.preferences;
    print.Colors = &setup.colors;
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            print.OutputDevice = &writer;
            if (print.PrintReport(&setup.list, &setup.values, &setup.window, 1) != 1)
                state.SkipWithError("the report was not printed");
        }
        bytes = buffer.size();
    }
    state.counters["pdf_kB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_TraceReportToPdf)->Unit(benchmark::kMillisecond);

// The trace report of a trace with five key events, built with its bands prepared.
struct TPreparedReport {
    TReportSetup setup{5};
    TModulePrint print;

    TPreparedReport() {
        print.Preferences = &setup.preferences;
        print.BuildReport(&setup.list, &setup.values, &setup.window);
        print.Form->PrepareBands();
    }
};

// The pages of the report drawn at 150 dpi and the first one coded as JPEG; its size in bytes.
qint64 FirstPageToJpeg(TModulePrint& print) {
    const std::vector<TPageImage> pages = RenderPageImages(print.Form->QuickReport, kRtfPageDpi);
    return EncodeJpeg(pages.front().Image, kRtfJpegQuality).size();
}

// The first page of the trace report drawn at 150 dpi and coded as JPEG.
void BM_PageToJpeg(benchmark::State& state) {
    TPreparedReport report;
    qint64 bytes = 0;
    for (auto _ : state) bytes = FirstPageToJpeg(report.print);
    state.counters["jpeg_kB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_PageToJpeg)->Unit(benchmark::kMillisecond);

// The argument that makes this program the fresh process of BM_FirstPageToJpegFreshProcess.
constexpr char kFreshProcess[] = "--first-page-of-a-fresh-process";

// In the fresh process: the report built as above, then its first page timed; prints the
// milliseconds.
int FreshProcessFirstPage(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TPreparedReport report;
    QElapsedTimer clock;
    clock.start();
    const qint64 bytes = FirstPageToJpeg(report.print);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (bytes <= 0) return 1;
    std::printf("%.3f\n", ms);
    return 0;
}

void BM_FirstPageToJpegFreshProcess(benchmark::State& state) {
    double worst = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kFreshProcess)});
        if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError("the fresh process did not draw its page");
            break;
        }
        bool read = false;
        const double ms = child.readAllStandardOutput().trimmed().toDouble(&read);
        if (!read) {
            state.SkipWithError("the fresh process gave no time");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        worst = std::max(worst, ms);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_FirstPageToJpegFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kFreshProcess) == 0) return FreshProcessFirstPage(argc, argv);
    return RunGuiBenchmarks(argc, argv);
}
