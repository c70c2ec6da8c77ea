// Per-frame costs of the document interface: reading and re-storing every layer's record, and
// an undo checkpoint of a large title holding a 4K picture (whose pixels must be shared).
#include "document.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kLayers = 200;

// 200 layers of every kind, a third of them animated, with texts of ordinary length.
TitleDocument* make_title() {
    TitleDocument* doc = tc_new_title(1920, 1080);
    auto r = std::make_unique<ObjectRecord>();
    for (int i = 0; i < kLayers; ++i) {
        const int32_t index = tc_add_object(doc, static_cast<uint32_t>(i % 4));
        tc_get_object(doc, index, r.get());
        std::snprintf(r->text, sizeof r->text, "Headline number %d for the evening news", i);
        if (i % 3 == 0) {
            r->keys[TC_KEY_POSITION].count = 3;
            for (int k = 0; k < 3; ++k)
                r->keys[TC_KEY_POSITION].keys[k] = Keyframe{k * 0.5f, 10.0f * k, 5.0f * k, 0};
            r->keys[TC_KEY_OPACITY].count = 2;
            r->keys[TC_KEY_OPACITY].keys[0] = Keyframe{0, 0, 0, 0};
            r->keys[TC_KEY_OPACITY].keys[1] = Keyframe{1, 1, 0, 0};
        }
        tc_set_object(doc, index, r.get());
    }
    return doc;
}

// One frame of the canvas and panels: every layer read and stored back unchanged.
void BM_GetSetUnchangedFrame(benchmark::State& state) {
    TitleDocument* doc = make_title();
    auto r = std::make_unique<ObjectRecord>();
    TitleInfo before{};
    tc_title_info(doc, &before);
    for (auto _ : state) {
        for (int32_t i = 0; i < kLayers; ++i) {
            tc_get_object(doc, i, r.get());
            tc_set_object(doc, i, r.get());
        }
        benchmark::DoNotOptimize(r->x);
    }
    TitleInfo after{};
    tc_title_info(doc, &after);
    if (after.revision != before.revision)
        state.SkipWithError("an unchanged record counted as a change");
    state.SetItemsProcessed(state.iterations() * kLayers);
    tc_free_title(doc);
}
BENCHMARK(BM_GetSetUnchangedFrame)->Unit(benchmark::kMicrosecond);

// tc_checkpoint of 200 layers and one 3840 x 2160 picture (33 MB of pixels, shared).
void BM_CheckpointWith4kPicture(benchmark::State& state) {
    TitleDocument* doc = make_title();
    tc::TitleContent& c = tc::content_of(*doc);
    const uint32_t id = tc::add_asset(c, "backdrop", 3840, 2160,
                                      std::vector<uint8_t>(3840u * 2160u * 4u, 0x40));
    const uint8_t* pixels = tc_asset_pixels(doc, static_cast<int32_t>(id));
    for (auto _ : state) {
        tc_checkpoint(doc);
    }
    // After all those copies, undo must still show the very same buffer.
    if (tc_undo(doc) != 1 || tc_asset_pixels(doc, static_cast<int32_t>(id)) != pixels)
        state.SkipWithError("pixels were copied");
    state.counters["pixel_refs"] =
            static_cast<double>(c.assets.empty() ? 0 : c.assets[0].pixels.use_count());
    tc_free_title(doc);
}
BENCHMARK(BM_CheckpointWith4kPicture)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
