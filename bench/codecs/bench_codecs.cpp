// Picture decoding through the codec table, per format: a 3840 x 2160 photograph-like picture as
// JPEG (libjpeg-turbo), and the header check every picture passes before its decoder runs.
#include "codecs.h"
#include "jpeg_bytes.h"
#include "picture_header.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// Builds the test picture: each byte is its column's share of 255 (column 1920 gives 127) plus
// noise 0 to 15 from the top bits of a linear congruential step, so the encoder meets detail
// rather than flat runs.
std::vector<uint8_t> make_jpeg() {
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    uint32_t seed = 12345;
    for (size_t i = 0; i < rgb.size(); ++i) {
        // The seed is fixed, so every run encodes the same bytes.
        seed = seed * 1664525u + 1013904223u;
        rgb[i] = uint8_t((i / 3 % kWidth) * 255 / kWidth + ((seed >> 24) & 15));
    }
    return hvtest::encode_jpeg(kWidth, kHeight, 3, JCS_RGB, rgb, 90);
}

void BM_DecodeJpeg(benchmark::State& state) {
    const std::vector<uint8_t> jpeg = make_jpeg();
    const CodecTable t = hv_codec_table();
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        uint8_t* px = t.decode_image(jpeg.data(), jpeg.size(), &w, &h);
        if (!px) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(px);
        t.release(px);
    }
    // Throughput counts decoded output at four bytes a pixel: 3840 × 2160 × 4 = 33,177,600 bytes
    // each iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
    // Encoded size, reported beside the timing.
    state.counters["jpeg_mb"] = double(jpeg.size()) / 1e6;
}

// Times the header check alone on the same JPEG bytes, with no decoder called.
void BM_ReadPictureHeader(benchmark::State& state) {
    const std::vector<uint8_t> jpeg = make_jpeg();
    for (auto _ : state)
        benchmark::DoNotOptimize(hv::read_picture_header(jpeg.data(), jpeg.size()));
}

} // namespace

BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPictureHeader);

BENCHMARK_MAIN();
