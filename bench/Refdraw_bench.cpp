// Drawing a whole trace into a full-HD drawing surface: 100,000, 1,000,000 and 4,000,000 points.
// Goal: 1,000,000 points in under 5 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "view/ImageCanvas.h"
#include "view/Refdraw.h"

namespace {

// Both canvases span full HD, and TNullCanvas reports the same clip rectangle, so the image and
// walk-only runs clip the trace to the same pixels.
constexpr int kWidth = 1920, kHeight = 1080;

// An OTDR-like trace: 0.2 dB/km slope, a few splices and reflections, noise that grows with the
// distance until the fibre end, then the noise floor.
std::vector<double> FibreTrace(int count) {
    // A fixed seed gives every run and every point count the same noise, so timings of different
    // runs compare like for like.
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> levels(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // f is the fraction of the fibre, from 0 up to (count - 1) / count.
        double f = double(i) / count;
        // The slope plus two step losses past 0.3 and 0.55; at f = 0.5 the level is -3 - 10 - 0.4
        // = -13.4.
        double level = -3 - 20 * f - (f > 0.3 ? 0.4 : 0) - (f > 0.55 ? 0.8 : 0);
        // The noise grows from 0.01 at the start to 0.01 * e^4, about 0.55, at f = 0.8.
        double sigma = 0.01 * std::exp(5 * f);
        // Past 0.8 the trace is a flat -40 with a noise sigma of 2.
        if (f > 0.8) level = -40, sigma = 2;
        // Reflections of +15 within 0.0005 of f = 0.55 and f = 0.8; with 1,000,000 points each one
        // spans about 1,000 points.
        if (std::fabs(f - 0.55) < 0.0005 || std::fabs(f - 0.8) < 0.0005) level += 15;
        levels[size_t(i)] = level + sigma * noise(rng);
    }
    return levels;
}

// Draws nothing: the cost of the walk over the points alone.
class TNullCanvas : public TCanvas {
public:
    std::unique_ptr<TBitmap> CreateBitmap() override { return nullptr; }
    // The clip covers the whole full-HD surface, as the image canvas does, so the walk visits the
    // same points.
    TRect ClipRect() const override { return TRect{0, 0, kWidth, kHeight}; }
    size_t lines = 0;

protected:
    // Only lines are counted; every other drawing call does nothing.
    void DoLine(TPoint, TPoint) override { ++lines; }
    void DoPolyline(const TPoint*, int) override {}
    void DoRectangle(const TRect&) override {}
    void DoFillRect(const TRect&) override {}
    void DoFocusRect(const TRect&) override {}
    void DoEllipse(const TRect&) override {}
    TColor DoGetPixel(int, int) override { return 0; }
    void DoSetPixel(int, int, TColor) override {}
    void DoTextOut(int, int, std::string_view, const TRect*) override {}
    TSize DoTextExtent(std::string_view) override { return {}; }
    void DoDraw(int, int, TBitmap&) override {}
    void DoCopyRect(const TRect&, TCanvas&, const TRect&) override {}
};

void Run(benchmark::State& state, std::unique_ptr<TCanvas> canvas, bool zoomed) {
    // The point count comes from the Arg of the registration.
    const int count = int(state.range(0));
    std::vector<double> levels = FibreTrace(count);
    const double spacing = 0.0001; // km per point
    TLevelArrayPoints trace(levels, 0.0, spacing);
    TMarkersBox box(5);
    // The image pointer is taken before the canvas is moved into the box; it is null for
    // TNullCanvas, so those runs neither clear nor touch any pixels.
    TImageCanvas* image = dynamic_cast<TImageCanvas*>(canvas.get());
    box.SetCanvas(std::move(canvas));
    box.SetClientSize(kWidth, kHeight);
    // 10000 * spacing is 1, so the length in value units equals the point count: 1,000,000 points
    // give 1,000,000.
    int32_t length = TruncToInt32(10000 * spacing * count);
    // Y runs from -60000 to 0, 1000 units per dB.
    box.SetValueRect(Rect(0, -60000, length, 0)); // 0 .. -60 dB
    // Zoomed: a window 1500 units wide starting a third of the way in, so only about 1,500 points
    // spread over 1,920 columns.
    box.SetBorderRect(zoomed ? Rect(length / 3, -60000, length / 3 + 1500, 0) : Rect(0, -60000, length, 0));
    for (auto _ : state) {
        // Each draw starts on a white image; the clear is part of the timed cost, and
        // BM_ClearImage gives that cost alone.
        if (image) image->Clear(clWhite);
        DrawRefTrace(&trace, clBlack, 0, &box, 10000, 1000, 0);
        if (image) benchmark::DoNotOptimize(image->Image().constBits());
    }
    // Throughput counts every point of the trace once per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_DrawRefTrace_Image(benchmark::State& state) {
    Run(state, std::make_unique<TImageCanvas>(kWidth, kHeight), false);
}
void BM_DrawRefTrace_WalkOnly(benchmark::State& state) { Run(state, std::make_unique<TNullCanvas>(), false); }
void BM_DrawRefTrace_Zoomed(benchmark::State& state) {
    Run(state, std::make_unique<TImageCanvas>(kWidth, kHeight), true);
}
void BM_ClearImage(benchmark::State& state) {
    TImageCanvas image(kWidth, kHeight);
    for (auto _ : state) image.Clear(clWhite);
}

} // namespace

BENCHMARK(BM_DrawRefTrace_Image)->Arg(100000)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawRefTrace_WalkOnly)->Arg(100000)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawRefTrace_Zoomed)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearImage)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
