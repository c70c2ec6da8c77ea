// Export Video against its physical limit, at 1920 x 1080 (the demonstration title, In, 3 s hold,
// Out at 30 frames a second):
//   BM_ExportVsEncode/<kind>  the editor's --export-video run (a child under xvfb-run; its CPU
//                             time from wait4, less the CPU time of a start-up-only run that
//                             writes one PNG) against the same writer encoding the same frames
//                             held ready in memory in this process (CPU time of all threads).
//                             Counters: export_cpu_s, startup_cpu_s, encode_cpu_s and ratio =
//                             (export - startup) / encode; the goal is at most 1.3.
//   BM_HoldMemory             peak RSS of a 320 x 180 export with a 3-second and a 10-minute
//                             hold: equal when no frame is kept.
// Needs xvfb-run and the built halvorn-designer beside the tests (HV_BIN_DIR).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "codecs.h"
#include "run_program.h"
#include "video_decode.h"
#include "video_writer.h"

namespace fs = std::filesystem;

namespace {

const fs::path& work_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("hv_bench_video_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

struct ChildRun {
    int status = -1;
    double cpu_s = 0;    // user + system of the program and its children
    long max_rss_kb = 0; // of the largest
};

// The editor under xvfb-run with args; CPU time and peak memory of the whole tree.
ChildRun run_designer(const std::string& args) {
    const std::string cmd = "cd " + hvtest::shell_quote(work_dir().string()) +
                            " && HALVORN_DESIGNER_DIR=settings xvfb-run -a " +
                            hvtest::shell_quote(std::string(HV_BIN_DIR) + "/halvorn-designer") +
                            " --demo " + args + " >/dev/null 2>&1";
    ChildRun r;
    pid_t pid = 0;
    const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0)
        return r;
    int status = 0;
    rusage use{};
    ::wait4(pid, &status, 0, &use);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.cpu_s = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
              double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    r.max_rss_kb = use.ru_maxrss;
    return r;
}

double process_cpu_s() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// The export's frames as the renderer reads them back (premultiplied), a frame that repeats the
// one before sharing its buffer, made once from a PNG sequence export of the same title.
const std::vector<hv::VideoWriter::Frame>& frames() {
    static const std::vector<hv::VideoWriter::Frame> list = [] {
        std::vector<hv::VideoWriter::Frame> out;
        const fs::path seq = work_dir() / "frames";
        if (run_designer("--export-video frames/").status != 0) return out;
        std::vector<uint8_t> previous;
        for (int k = 0;; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "%04d.png", k);
            if (!fs::exists(seq / name)) break;
            hvtest::DecodedVideo v = hvtest::decode_video((seq / name).string());
            std::vector<uint8_t>& px = v.frames.at(0);
            for (size_t i = 0; i < px.size(); i += 4)
                for (size_t c = 0; c < 3; ++c)
                    px[i + c] = uint8_t((px[i + c] * px[i + 3] + 127) / 255);
            if (!out.empty() && px == previous) {
                out.push_back(out.back());
                continue;
            }
            previous = px;
            out.push_back(std::make_shared<const std::vector<uint8_t>>(std::move(px)));
        }
        fs::remove_all(seq);
        return out;
    }();
    return list;
}

struct Kind {
    hv::VideoKind kind;
    const char* name; // for the editor's --export-video
};
const Kind kKinds[] = {{hv::VideoKind::ProRes4444, "out.mov"},
                       {hv::VideoKind::Vp9, "out.webm"},
                       {hv::VideoKind::PngSequence, "seq/f_%04d.png"}};

// First: the frames BM_ExportVsEncode keeps in this process would count in a child's peak
// (posix_spawn shares this process's memory until the exec).
void BM_HoldMemory(benchmark::State& state) {
    for (auto _ : state) {
        const std::string common = "--size 320 180 --codec qtrle --export-video hold.mov --hold ";
        const ChildRun short_hold = run_designer(common + "3");
        const ChildRun long_hold = run_designer(common + "600");
        if (short_hold.status != 0 || long_hold.status != 0) state.SkipWithError("export failed");
        state.counters["rss_hold_3s_mb"] = double(short_hold.max_rss_kb) / 1024.0;
        state.counters["rss_hold_600s_mb"] = double(long_hold.max_rss_kb) / 1024.0;
        state.counters["cpu_hold_600s_s"] = long_hold.cpu_s;
        size_t count = 0;
        hvtest::decode_video((work_dir() / "hold.mov").string(), &count, 0);
        state.counters["frames_600s"] = double(count);
    }
}
BENCHMARK(BM_HoldMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ExportVsEncode(benchmark::State& state) {
    const Kind& kind = kKinds[state.range(0)];
    state.SetLabel(hv::video_kind_name(kind.kind));
    const auto& list = frames();
    if (list.empty()) {
        state.SkipWithError("no frames (needs xvfb-run and the built editor)");
        return;
    }
    for (auto _ : state) {
        const ChildRun startup = run_designer("--export-png one.png");
        const ChildRun exported = run_designer(std::string("--export-video ") + kind.name);
        if (exported.status != 0) state.SkipWithError("the export failed");

        hv::VideoSettings s;
        s.path = (work_dir() / (std::string("mem_") + kind.name)).string();
        s.kind = kind.kind;
        s.width = 1920;
        s.height = 1080;
        s.fps = 30;
        const double before = process_cpu_s();
        hv::VideoWriter w;
        std::string error;
        if (!w.open(s, error)) state.SkipWithError(error.c_str());
        for (const hv::VideoWriter::Frame& f : list) w.push(f);
        if (!w.finish(error)) state.SkipWithError(error.c_str());
        const double encode = process_cpu_s() - before;

        state.counters["frames"] = double(list.size());
        state.counters["export_cpu_s"] = exported.cpu_s;
        state.counters["startup_cpu_s"] = startup.cpu_s;
        state.counters["encode_cpu_s"] = encode;
        state.counters["ratio"] = (exported.cpu_s - startup.cpu_s) / encode;
    }
}
BENCHMARK(BM_ExportVsEncode)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    hv_register_codecs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(work_dir(), ec);
    return 0;
}
