// Stills from field data: the Lower third starter (1920 x 1080), one entry of Name and Role per
// still, one PNG file written for each. Needs a display: run under xvfb-run (skipped otherwise).
//   BM_StillsFromData/N   wall time of write_field_stills for N stills, in this process (a hidden
//                         window's GL context, the toolkit set up as the editor does); counters:
//                         stills_per_s       N over that wall time
//                         encode_only_ms     the pure-encode baseline: the same N pictures, decoded
//                                            from the files written and held in memory, encoded
//                                            one after the other with the program's PNG encoder
//                         x_encode_only      the wall time over that baseline
//   BM_StillsRun/N        the same through the editor program itself (--starter 1 --fields
//                         --export-png), start-up included; /1 shows what start-up alone costs.
//                         HV_BENCH_PROGRAM names another build of the editor to time (an older
//                         one, for a side-by-side figure).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codecs.h"
#include "gl_toolkit.h"
#include "files/field_stills.h"
#include "imgui.h"
#include "panels/starters.h"
#include "state/editor_state.h"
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

bool skip_without_display(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return false;
    state.SkipWithError("no display: run under xvfb-run");
    for (auto _ : state) {}
    return true;
}

fs::path fresh_folder(int count) {
    const fs::path dir =
            fs::temp_directory_path() / ("hv_bench_stills_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "data.json") << field_data(count);
    return dir;
}

// The baseline beside the measured wall time (seconds for count stills), from the files written.
void report_against_encoding(benchmark::State& state, const fs::path& dir, int count, double wall) {
    std::vector<Picture> pictures;
    if (!read_stills(dir, count, pictures)) {
        state.SkipWithError("a still is missing or unreadable");
        return;
    }
    const double encode = encode_only_seconds(pictures);
    state.counters["stills_per_s"] = count / wall;
    state.counters["encode_only_ms"] = encode * 1000;
    state.counters["x_encode_only"] = wall / encode;
}

// Times run() once per iteration (the manual time); then reports, for the files the last run
// wrote, the rate and the pure-encode baseline beside the mean wall time.
template <typename Run>
void time_runs(benchmark::State& state, const fs::path& dir, int count, Run run) {
    double wall = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        run();
        const double took = seconds_since(start);
        state.SetIterationTime(took);
        wall += took;
    }
    report_against_encoding(state, dir, count, wall / static_cast<double>(state.iterations()));
}

void BM_StillsFromData(benchmark::State& state) {
    hv_register_codecs();
    GlToolkit toolkit;
    if (!toolkit.ready(state)) return;
    const int count = static_cast<int>(state.range(0));
    const fs::path dir = fresh_folder(count);
    {
        EditorState editor;
        editor.unattended = true;
        replace_document(editor, tc_new_title(1920, 1080), std::string());
        editor.fonts.default_face = ImGui::GetIO().Fonts->AddFontDefault();
        add_starter_layers(editor.document, 1, 1920, 1080);
        const FieldStillsPlan plan = plan_field_stills_file(
                editor.document, (dir / "data.json").string(), (dir / "still-{n}.png").string());
        if (!plan.error.empty()) state.SkipWithError(plan.error.c_str());
        time_runs(state, dir, count, [&] {
            write_field_stills(editor, plan, [&](const std::string&, const std::string& error) {
                if (!error.empty()) state.SkipWithError(error.c_str());
            });
        });
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StillsFromData)
        ->Arg(100)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

void BM_StillsRun(benchmark::State& state) {
    if (skip_without_display(state)) return;
    const int count = static_cast<int>(state.range(0));
    const fs::path dir = fresh_folder(count);
    const char* program = std::getenv("HV_BENCH_PROGRAM");
    const std::string command =
            std::string(program && *program ? program : HV_PROGRAM_DIR "/halvorn-designer") +
            " --starter 1 --fields '" + (dir / "data.json").string() + "' --export-png '" +
            (dir / "still-{n}.png").string() + "' >/dev/null 2>&1";
    time_runs(state, dir, count, [&] {
        if (std::system(command.c_str()) != 0) state.SkipWithError("the stills run failed");
    });
    fs::remove_all(dir);
}
BENCHMARK(BM_StillsRun)
        ->Arg(1)
        ->Arg(100)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
