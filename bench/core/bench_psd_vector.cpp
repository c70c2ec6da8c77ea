// Vector mask rasterising: the cost grows with rows × edges (5 sample lines per row, at most 96
// points per curved segment) and the coverage is one f32 per pixel of the rectangle asked for.
#include "psd/psd_fill.h"
#include "psd/psd_vector.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tc::psd;

namespace {

// A circle of four Bézier arcs around (cx, cy).
VectorSubpath circle(double cx, double cy, double radius, uint16_t operation = 1) {
    const double k = 0.5522847498 * radius;
    VectorSubpath s;
    s.closed = true;
    s.operation = operation;
    s.knots = {
            {{cx - k, cy - radius}, {cx, cy - radius}, {cx + k, cy - radius}},
            {{cx + radius, cy - k}, {cx + radius, cy}, {cx + radius, cy + k}},
            {{cx + k, cy + radius}, {cx, cy + radius}, {cx - k, cy + radius}},
            {{cx - radius, cy + k}, {cx - radius, cy}, {cx - radius, cy - k}},
    };
    return s;
}

// One large circle over a square of its size (a full-screen shape layer).
void BM_RasterizeCircle(benchmark::State& state) {
    const int size = int(state.range(0));
    VectorMask mask;
    mask.subpaths.push_back(circle(size / 2.0, size / 2.0, size / 2.0 - 1));
    for (auto _ : state) {
        auto cov = rasterize_vector_mask(mask, 0, 0, size, size);
        benchmark::DoNotOptimize(cov.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(size) * size);
}
BENCHMARK(BM_RasterizeCircle)->Arg(256)->Arg(1080)->Unit(benchmark::kMillisecond);

// Many small subpaths combined over a 1920 × 1080 canvas (a pattern of dots, exclude overlap).
void BM_RasterizeManySubpaths(benchmark::State& state) {
    const int count = int(state.range(0));
    VectorMask mask;
    for (int i = 0; i < count; ++i)
        mask.subpaths.push_back(circle(40 + (i * 97) % 1840, 40 + (i * 53) % 1000, 30, i ? 0 : 1));
    for (auto _ : state) {
        auto cov = rasterize_vector_mask(mask, 0, 0, 1920, 1080);
        benchmark::DoNotOptimize(cov.data());
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_RasterizeManySubpaths)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// A 1920 × 1080 fill layer shaped by a full-canvas inverted circle (coverage of the whole canvas).
void BM_FillLayerPixels(benchmark::State& state) {
    VectorMask mask;
    mask.invert = true;
    mask.subpaths.push_back(circle(960, 540, 400));
    for (auto _ : state) {
        PsdLayerRecord rec;
        rec.fill = PsdRgb{200, 30, 40};
        rec.vectorMask = mask;
        make_fill_pixels(rec, 1920, 1080);
        benchmark::DoNotOptimize(rec.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_FillLayerPixels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
