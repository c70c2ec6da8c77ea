// Saving and opening a title that holds one 3840 x 2160 picture, set against encoding and
// decoding that picture alone with the same codecs: the file work on top of the codecs (JSON,
// container, copies, the write through "<path>.tmp") should be a small fraction.
#include "codecs.h"
#include "document.h"
#include "title_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t kWidth = 3840;
constexpr uint32_t kHeight = 2160;

// A picture that compresses like a real one: smooth gradients with some grain.
std::vector<uint8_t> make_picture() {
    std::vector<uint8_t> p(size_t(kWidth) * kHeight * 4);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint8_t grain = uint8_t((seed >> 24) & 7);
            uint8_t* px = &p[(size_t(y) * kWidth + x) * 4];
            px[0] = uint8_t(x * 255 / kWidth + grain);
            px[1] = uint8_t(y * 255 / kHeight + grain);
            px[2] = uint8_t((x + y) / 24 + grain);
            px[3] = 255;
        }
    }
    return p;
}

const std::vector<uint8_t>& picture() {
    static const std::vector<uint8_t> p = make_picture();
    return p;
}

TitleDocument* title_with_picture() {
    tc::TitleContent c;
    c.width = kWidth;
    c.height = kHeight;
    tc::add_asset(c, "background", kWidth, kHeight, picture());
    TitleDocument* doc = tc::make_document(std::move(c));
    const int32_t index = tc_add_object(doc, TC_KIND_IMAGE);
    tc::content_of(*doc).objects[size_t(index)].asset = 1;
    for (uint32_t kind : {0u, 2u, 3u}) tc_add_object(doc, kind);
    return doc;
}

std::string bench_path() {
    return (std::filesystem::temp_directory_path() /
            ("hv-bench-title-" + std::to_string(::getpid()) + ".hvnt"))
            .string();
}

void use_codecs(bool with_encoder) {
    CodecTable t = hv_codec_table();
    if (!with_encoder) t.encode_png = nullptr;
    tc_set_codecs(&t);
}

void set_bytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture().size()));
}

// ---- The picture alone ----

void BM_EncodePicture(benchmark::State& state) {
    use_codecs(true);
    std::vector<uint8_t> png;
    for (auto _ : state) {
        tc::encode_png(picture().data(), kWidth, kHeight, png);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_mb"] = double(png.size()) / 1e6;
    set_bytes(state);
}

void BM_DecodePicture(benchmark::State& state) {
    use_codecs(true);
    std::vector<uint8_t> png, rgba;
    tc::encode_png(picture().data(), kWidth, kHeight, png);
    uint32_t w = 0, h = 0;
    for (auto _ : state) {
        tc::decode_image(png.data(), png.size(), w, h, rgba);
        benchmark::DoNotOptimize(rgba.data());
    }
    set_bytes(state);
}

// ---- The title (arg 1: PNG asset, arg 0: raw asset without an encoder) ----

void BM_SaveTitle(benchmark::State& state) {
    use_codecs(state.range(0) != 0);
    TitleDocument* doc = title_with_picture();
    const std::string path = bench_path();
    for (auto _ : state) {
        if (tc_save_copy(doc, path.c_str()) != 0) state.SkipWithError(tc_last_error());
    }
    state.counters["file_mb"] = double(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
    tc_free_title(doc);
    set_bytes(state);
}

void BM_OpenTitle(benchmark::State& state) {
    use_codecs(state.range(0) != 0);
    TitleDocument* doc = title_with_picture();
    const std::string path = bench_path();
    tc_save_copy(doc, path.c_str());
    tc_free_title(doc);
    use_codecs(true); // the reader needs the decoder for PNG assets
    for (auto _ : state) {
        TitleDocument* opened = tc_open_title(path.c_str());
        if (!opened) state.SkipWithError(tc_last_error());
        tc_free_title(opened);
    }
    std::filesystem::remove(path);
    set_bytes(state);
}

// The container in memory only (no file, no encoder): the cost of copying the pixels once.
void BM_TitleBytesRaw(benchmark::State& state) {
    use_codecs(false);
    TitleDocument* doc = title_with_picture();
    for (auto _ : state) {
        std::vector<uint8_t> bytes = tc::write_title_bytes(tc::content_of(*doc));
        benchmark::DoNotOptimize(bytes.data());
    }
    tc_free_title(doc);
    set_bytes(state);
}

} // namespace

BENCHMARK(BM_EncodePicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveTitle)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTitle)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TitleBytesRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
