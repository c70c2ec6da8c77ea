// Evaluation cost per layer and per frame: every drawn frame evaluates every layer from scratch
// (tracks copied and normalised each call), so 500 fully keyed layers must fit well inside a
// 16 ms frame.
#include "title_core.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<ObjectRecord> make_layer(bool keyed, int seed) {
    auto r = std::make_unique<ObjectRecord>();
    std::memset(r.get(), 0, sizeof *r);
    r->kind = seed % 4;
    r->x = 100.0f + seed;
    r->y = 200;
    r->w = 400;
    r->h = 120;
    r->rotation = 12;
    r->opacity = 1;
    r->scale = 1;
    r->visible = 1;
    r->in = AnimPreset{TC_EFFECT_GROW, seed % 4, TC_EASE_OVERSHOOT, 0.2f, 1.5f};
    r->out = AnimPreset{TC_EFFECT_FLY, TC_FROM_RIGHT, TC_EASE_SMOOTH, 0, 0.8f};
    if (keyed) {
        for (int p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
            r->keys[p].count = TC_MAX_KEYS;
            for (int i = 0; i < TC_MAX_KEYS; ++i)
                r->keys[p].keys[i] = Keyframe{i * 0.25f, float(i * 10 + p), float(i * 5), i % 3};
        }
    }
    return r;
}

// Times that walk across the keyed range, so every segment of the tracks is sampled.
float time_at(int64_t step) { return static_cast<float>(step % 50) * 0.25f; }

void BM_EvaluateFullTracks(benchmark::State& state) {
    auto r = make_layer(true, 1);
    AnimSample s;
    int64_t step = 0;
    for (auto _ : state) {
        tc_evaluate_animation(r.get(), 1920, 1080, TC_PHASE_IN, time_at(step++), &s);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_EvaluateFullTracks);

void BM_EvaluateNoKeys(benchmark::State& state) {
    auto r = make_layer(false, 1);
    AnimSample s;
    int64_t step = 0;
    for (auto _ : state) {
        tc_evaluate_animation(r.get(), 1920, 1080, TC_PHASE_IN, time_at(step++) * 0.1f, &s);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_EvaluateNoKeys);

void BM_SampleObjectFullTracks(benchmark::State& state) {
    auto r = make_layer(true, 1);
    auto out = std::make_unique<ObjectRecord>();
    int64_t step = 0;
    for (auto _ : state) {
        tc_sample_object(r.get(), time_at(step++), out.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SampleObjectFullTracks);

// One frame of a 500-layer title (Arg 1: every layer fully keyed; Arg 0: no keys). The counter
// "frame_share" is the fraction of a 16 ms frame used, in CPU time (the library prints it with a
// time unit because it is an inverted rate: 0.05s reads as 5 %).
void BM_Frame500Layers(benchmark::State& state) {
    const bool keyed = state.range(0) != 0;
    std::vector<std::unique_ptr<ObjectRecord>> layers;
    for (int i = 0; i < 500; ++i) layers.push_back(make_layer(keyed, i));
    AnimSample s;
    int64_t step = 0;
    for (auto _ : state) {
        const float t = time_at(step++);
        for (const auto& r : layers) {
            tc_evaluate_animation(r.get(), 1920, 1080, TC_PHASE_IN, t, &s);
            benchmark::DoNotOptimize(s);
        }
    }
    state.counters["frame_share"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * 0.016,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame500Layers)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
