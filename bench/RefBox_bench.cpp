// The trace panel at 1920 x 1080 with 8 traces of 1,000,000 points each.
// Goals: a full repaint in under 16 ms; a marker move redraws no trace.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "GuiBenchMain.h"
#include "app/base/Ref.h"
#include "support/LongTrace.h"
#include "view/ImageCanvas.h"
#include "view/PaintBoxWidget.h"
#include "view/RefBox.h"
#include "view/Refdraw.h"
#include "view/Refoview.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kTraces = 8, kPoints = 1000000;

// The panel as the trace window sets it up, holding its traces.
struct TPanel {
    TRefList list;
    TRefBox box;
    int traceDraws = 0;

    TPanel() {
        for (int k = 0; k < kTraces; ++k) {
            auto* ref = new TRef;
            longtrace::Make(*ref->SorData, kPoints);
            list.Add(ref);
            ref->OffsetY = 1500.0 * k; // the traces stacked a little apart
        }
        list.UpdateRanges(true);
        box.resize(kWidth, kHeight);
        box.MaxZoomScaleX = kPoints / double(kWidth / 5) * 4.0;
        box.MaxZoomScaleY = 100;
        box.SetMinMaxValues(list.XMin, list.XMax, list.YMin, list.YMax);
        box.OnPaint = [this](TPaintControl*) {
            for (TRef* r : list.Items) {
                DrawRefTrace(r, box.MarkersBox.get(), 10000, 1000, 0);
                ++traceDraws;
            }
        };
        const TSorData& s = *list.GetRef(0)->SorData;
        box.SetOnNeedValueForPosition([this, &s](int32_t p) {
            return TruncToInt32(list.YMin + list.YMax - 1000 * s.GetLevelAtDistance(p * 0.0001, 1));
        });
        box.EventBar->ImageList = EventMarkImages();
        box.EventBar->Visible = true;
        for (int k = 1; k < 5; ++k) box.EventBar->AddMark(TRefEventMark{k, k, list.XMax / 5 * k});
        box.SetRegime(rgLength);
        box.MarkersBox->SetMarkerPosition(1, list.XMax / 4);
        box.MarkersBox->SetMarkerPosition(3, list.XMax / 2);
        box.SetReadyForDrawing(true);
        box.show();
        QApplication::processEvents();
        Repaint();
    }
    // The whole surface drawn again into its image, as the widget does on a paint event.
    void Repaint() {
        box.MarkersBox->Invalidate();
        box.SurfaceWidget()->PaintControlNow();
    }
};

std::unique_ptr<TPanel> panel; // made on first use, gone before the application

TPanel& Panel() {
    if (!panel) panel = std::make_unique<TPanel>();
    return *panel;
}

void BM_FullRepaint(benchmark::State& state) {
    TPanel& p = Panel();
    p.box.Zoom(zcAll, zcAll);
    p.traceDraws = 0;
    for (auto _ : state) p.Repaint();
    state.counters["trace_draws_per_repaint"] = double(p.traceDraws) / double(state.iterations());
    state.counters["points_drawn"] = double(kTraces) * kPoints;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// The same with the surface shown on the widget's backing store.
void BM_FullRepaintOnScreen(benchmark::State& state) {
    TPanel& p = Panel();
    for (auto _ : state) {
        p.box.MarkersBox->Invalidate();
        p.box.repaint();
    }
}
BENCHMARK(BM_FullRepaintOnScreen)->Unit(benchmark::kMillisecond);

// Zoomed in 25 times in the middle: fewer points, the same columns.
void BM_FullRepaintZoomed(benchmark::State& state) {
    TPanel& p = Panel();
    p.box.ZoomMode = zmCenter;
    p.box.Zoom(zcAll, zcAll);
    p.box.Zoom(zcInLarge, zcNone);
    p.box.Zoom(zcInLarge, zcNone);
    for (auto _ : state) p.Repaint();
    p.box.Zoom(zcAll, zcAll);
}
BENCHMARK(BM_FullRepaintZoomed)->Unit(benchmark::kMillisecond);

// A marker move: the marker is drawn away and back by XOR, no trace is drawn.
void BM_MarkerMove(benchmark::State& state) {
    TPanel& p = Panel();
    p.Repaint();
    const int32_t a = p.list.XMax / 3, b = p.list.XMax / 3 + 5000;
    int k = 0;
    p.traceDraws = 0;
    for (auto _ : state) p.box.MarkersBox->SetMarkerPosition(3, (++k & 1) ? a : b);
    state.counters["trace_draws"] = p.traceDraws;
    if (p.traceDraws != 0) state.SkipWithError("a marker move drew traces");
}
BENCHMARK(BM_MarkerMove)->Unit(benchmark::kMicrosecond);

// Keyboard steps of a marker through the panel's key handling.
void BM_MarkerKeyStep(benchmark::State& state) {
    TPanel& p = Panel();
    p.traceDraws = 0;
    int k = 0;
    for (auto _ : state) {
        bool handled = false;
        p.box.ProcessMessage(TKeyMessage{kmKeyDown, (++k & 1) ? VK_LEFT : VK_RIGHT, 0}, handled);
    }
    state.counters["trace_draws"] = p.traceDraws;
    if (p.traceDraws != 0) state.SkipWithError("a key step drew traces");
}
BENCHMARK(BM_MarkerKeyStep)->Unit(benchmark::kMicrosecond);

// The whole-trace thumbnail of one 1,000,000-point trace, 400 x 120 pixels, as the main window
// shows it.
void BM_Overview(benchmark::State& state) {
    TPanel& p = Panel();
    TImageCanvas canvas(400, 120);
    TRefOverview view;
    view.SetCanvas(&canvas, Rect(0, 0, 400, 120));
    const TRect values = p.box.MarkersBox->GetValueRect(), window = p.box.MarkersBox->GetBorderRect();
    for (auto _ : state) {
        view.DrawTrace(p.list.GetRef(0), &values, &window, 10000, 1000, 0, true, true, true);
        view.DrawMarkers(p.box.GetMarker(1)->GetPosition(), p.box.GetMarker(3)->GetPosition(), true);
    }
}
BENCHMARK(BM_Overview)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv, [] { panel.reset(); });
}
