// Stills from field data, the way a graphics department runs them: the editor started with the
// Lower third starter (1920 x 1080), --fields with one entry per still, --export-png writing one
// PNG file each. Needs a display: run under xvfb-run (skipped otherwise).
//   BM_StillsFromData/N   wall time of the whole run for N stills (start-up included); counters:
//                         stills_per_s       N over that wall time
//                         encode_only_ms     the pure-encode baseline: the same N pictures, decoded
//                                            from the files written and held in memory, encoded
//                                            one after the other with the program's PNG encoder
//                         x_encode_only      the run's wall time over that baseline
//   /1 shows what start-up alone costs. HV_BENCH_PROGRAM names another build of the editor to time
// (an older one, for a side-by-side figure).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codecs.h"
#include "title_core.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Names and roles of different lengths, so that every still differs from the last.
std::string field_data(int count) {
    std::string json = "[";
    for (int i = 0; i < count; ++i) {
        json += i ? ",\n" : "\n";
        json += "{\"Name\": \"Guest " + std::to_string(i + 1) + std::string(size_t(i % 9), 'x') +
                "\", \"Role\": \"Correspondent for region " + std::to_string(i * 7 % 23) + "\"}";
    }
    return json + "\n]\n";
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The written stills, decoded: what the baseline encodes.
struct Picture {
    std::vector<uint8_t> rgba;
    int32_t width = 0, height = 0;
};

bool read_stills(const fs::path& dir, int count, std::vector<Picture>& out) {
    const CodecTable codecs = hv_codec_table();
    for (int i = 1; i <= count; ++i) {
        std::ifstream in(dir / ("still-" + std::to_string(i) + ".png"), std::ios::binary);
        const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
        Picture p;
        uint8_t* px = codecs.decode_image(png.data(), png.size(), &p.width, &p.height);
        if (!px) return false;
        p.rgba.assign(px, px + size_t(p.width) * size_t(p.height) * 4);
        codecs.release(px);
        out.push_back(std::move(p));
    }
    return true;
}

double encode_only_seconds(const std::vector<Picture>& pictures) {
    const CodecTable codecs = hv_codec_table();
    const Clock::time_point start = Clock::now();
    for (const Picture& p : pictures) {
        uint64_t length = 0;
        uint8_t* png = codecs.encode_png(p.rgba.data(), p.width, p.height, &length);
        benchmark::DoNotOptimize(png);
        codecs.release(png);
    }
    return seconds_since(start);
}

void BM_StillsFromData(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display: run under xvfb-run");
        for (auto _ : state) {}
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const fs::path dir =
            fs::temp_directory_path() / ("hv_bench_stills_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "data.json") << field_data(count);
    const char* program = std::getenv("HV_BENCH_PROGRAM");
    const std::string command =
            std::string(program && *program ? program : HV_PROGRAM_DIR "/halvorn-designer") +
            " --starter 1 --fields '" + (dir / "data.json").string() + "' --export-png '" +
            (dir / "still-{n}.png").string() + "' >/dev/null 2>&1";
    double wall = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("the stills run failed");
        const double run = seconds_since(start);
        state.SetIterationTime(run);
        wall += run;
    }
    wall /= static_cast<double>(state.iterations());
    std::vector<Picture> pictures;
    if (!read_stills(dir, count, pictures)) {
        state.SkipWithError("a still is missing or unreadable");
    } else {
        const double encode = encode_only_seconds(pictures);
        state.counters["stills_per_s"] = count / wall;
        state.counters["encode_only_ms"] = encode * 1000;
        state.counters["x_encode_only"] = wall / encode;
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StillsFromData)
        ->Arg(1)
        ->Arg(100)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
