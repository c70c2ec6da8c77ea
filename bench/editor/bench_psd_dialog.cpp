// Opening the Photoshop import dialog on the largest file of the test folder, until its tree and
// preview show.
//   BM_OpenPsdDialog        open_psd_dialog read at once, then the two frames in which the popup
//                           opens and draws its tree, preview and options (with the preview's
//                           texture upload when a display gives a GL context: run under xvfb-run)
//   BM_OpenPsdDialogWorker  the same with the read on the worker thread, as interactive runs do,
//                           frames drawn while waiting
//   BM_DialogFrame          one frame of the open dialog (tree, preview, options, footer)
#include <benchmark/benchmark.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../../tests/support/headless_imgui.h"
#include "codecs.h"
#include "gl/gl_functions.h"
#include "import/psd_import_dialog.h"
#include "state/editor_state.h"

namespace fs = std::filesystem;

namespace {

// The largest Photoshop file under the test folder, "" when there is none.
std::string largest_psd() {
    std::string best;
    uintmax_t best_size = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(HV_TESTDATA_DIR "/psd", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".psd" && ext != ".psb")) continue;
        if (it->file_size() > best_size) best_size = it->file_size(), best = it->path().string();
    }
    return best;
}

// A hidden window's GL context, so that the preview's texture is really made; none without a
// display (the upload then fails softly and costs nothing). One for the whole run: GLFW and the
// driver are brought up once.
struct GlContext {
    GLFWwindow* window = nullptr;
    GlContext() {
        if (!std::getenv("DISPLAY")) return;
        glfwInitHint(GLFW_PLATFORM, GLFW_PLATFORM_X11);
        if (!glfwInit()) return;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(64, 64, "bench", nullptr, nullptr);
        if (!window) return;
        glfwMakeContextCurrent(window);
        std::string missing;
        load_gl_functions(glfwGetProcAddress, missing);
    }
};

const GlContext& gl_context() {
    static const GlContext context;
    return context;
}

struct DialogRun {
    HeadlessImGui ui{ImVec2(1600, 900)};
    EditorState state;
    explicit DialogRun(bool unattended) {
        state.unattended = unattended;
        start_up(state);
    }
    void frame() {
        ui.raw_frame([&] { draw_psd_import_dialog(state); });
    }
};

bool prepare(benchmark::State& bench, std::string& path) {
    hv_register_codecs();
    setenv("HALVORN_DESIGNER_DIR", (fs::temp_directory_path() / "hv_bench_psd_dialog").c_str(), 1);
    path = largest_psd();
    if (path.empty()) bench.SkipWithError("no Photoshop files in ../shared/testdata/psd");
    return !path.empty();
}

void BM_OpenPsdDialog(benchmark::State& bench) {
    std::string path;
    if (!prepare(bench, path)) return;
    const GlContext& gl = gl_context();
    for (auto _ : bench) {
        bench.PauseTiming();
        {
            DialogRun run(true);
            bench.ResumeTiming();
            open_psd_dialog(run.state, path);
            run.frame(); // the popup opens
            run.frame(); // tree, preview and options
            bench.PauseTiming();
            bench.counters["layers"] = double(psd_dialog(run.state).layers.size());
            bench.counters["textures"] = double(psd_dialog(run.state).preview_textures.size());
        }
        bench.ResumeTiming();
    }
    bench.SetLabel(fs::path(path).filename().string() + (gl.window ? ", GL upload" : ", no GL"));
}
BENCHMARK(BM_OpenPsdDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenPsdDialogWorker(benchmark::State& bench) {
    std::string path;
    if (!prepare(bench, path)) return;
    gl_context();
    for (auto _ : bench) {
        bench.PauseTiming();
        {
            DialogRun run(false);
            bench.ResumeTiming();
            open_psd_dialog(run.state, path);
            while (psd_dialog_loading(run.state)) {
                run.frame(); // the window keeps drawing meanwhile
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            run.frame();
            run.frame();
            bench.PauseTiming();
        }
        bench.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPsdDialogWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DialogFrame(benchmark::State& bench) {
    std::string path;
    if (!prepare(bench, path)) return;
    gl_context();
    DialogRun run(true);
    open_psd_dialog(run.state, path);
    for (int i = 0; i < 3; ++i) run.frame();
    for (auto _ : bench) run.frame();
}
BENCHMARK(BM_DialogFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
