// Frames of a title holding a large picture (need a display: run under xvfb-run; skipped
// otherwise). The pictures are written as PNG files into the temporary folder on first use.
//   BM_FrameWithHugePicture/1920   one whole editor frame (interface built, drawn by OpenGL,
//                                  finished) of a 1920 x 1080 title holding a 1920 x 1080
//                                  picture, selected, in a 1600 x 900 window
//   BM_FrameWithHugePicture/12000  the same with a 12000 x 12000 picture
// Counters: import_s, the seconds from the import command until the picture is in the title;
// longest_frame_s, the longest the editor stopped answering meanwhile (the command's frame
// included); rss_mb, the process's resident memory after the frames; picture_mb, the decoded
// picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <GLFW/glfw3.h>

#include "codecs.h"
#include "files/app_paths.h"
#include "files/file_commands.h"
#include "gl/gl_functions.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "shell/frame.h"
#include "state/editor_state.h"
#include "ui/font_cache.h"
#include "ui/theme.h"
#include "ui/ui_fonts.h"

namespace {

namespace fs = std::filesystem;

// A w x h picture with detail everywhere (gradients and a fine pattern), written once.
std::string picture_file(int w, int h) {
    const fs::path path =
            fs::temp_directory_path() / ("hv_bench_picture_" + std::to_string(w) + ".png");
    if (fs::exists(path)) return path.string();
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = &px[static_cast<size_t>(y) * static_cast<size_t>(w) * 4];
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(x * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
            p[3] = 255;
        }
    }
    if (tc_write_png(path.c_str(), w, h, px.data()) != 0) return std::string();
    return path.string();
}

double resident_megabytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

// The editor's frame as the program runs it, on a hidden window's GL context.
class EditorWindow {
public:
    EditorWindow() {
        glfwInit();
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window_ = glfwCreateWindow(1600, 900, "bench", nullptr, nullptr);
        glfwMakeContextCurrent(window_);
        std::string missing;
        load_gl_functions(glfwGetProcAddress, missing);
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_DockingEnable;
        io.DisplaySize = ImVec2(1600, 900);
        io.DeltaTime = 1.0f / 60.0f;
        state = std::make_unique<EditorState>();
        load_ui_fonts(state->fonts, assets_folder(), 1.0f);
        apply_theme(1.0f);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        state->unattended = true;
        start_up(*state);
    }
    ~EditorWindow() {
        ImGui_ImplOpenGL3_Shutdown();
        state.reset();
        ImGui::DestroyContext();
        glfwDestroyWindow(window_);
        glfwTerminate();
    }
    void frame() {
        update_font_cache(state->fonts);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::GetIO().DisplaySize = ImVec2(1600, 900);
        ImGui::NewFrame();
        build_frame(*state);
        ImGui::Render();
        const GlFunctions& gl = gl_functions();
        gl.Viewport(0, 0, 1600, 900);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(HV_GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        gl.Finish();
    }
    std::unique_ptr<EditorState> state;

private:
    GLFWwindow* window_ = nullptr;
};

int layers(const EditorState& s) {
    TitleInfo info{};
    tc_title_info(s.document, &info);
    return static_cast<int>(info.objectCount);
}

void BM_FrameWithHugePicture(benchmark::State& bench) {
    if (!std::getenv("DISPLAY")) {
        bench.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    hv_register_codecs();
    setenv("HALVORN_DESIGNER_DIR", (fs::temp_directory_path() / "hv_bench_picture").c_str(), 1);
    const int side = static_cast<int>(bench.range(0));
    const int w = side, h = side == 1920 ? 1080 : side;
    const std::string path = picture_file(w, h);
    if (path.empty()) {
        bench.SkipWithError("the picture could not be written");
        return;
    }
    EditorWindow editor;
    EditorState& s = *editor.state;
    replace_document(s, tc_new_title(1920, 1080), std::string());
    editor.frame();
    // The import command, then frames as the paced editor draws them while a picture is read
    // (ten a second) until the picture is in the title; the longest of those frames, the
    // command's included, is how long the editor stopped answering.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    double longest_s = 0.0;
    for (int i = 0; i < 6000 && (i == 0 || layers(s) == 0); ++i) {
        const auto frame_start = Clock::now();
        if (i == 0) {
            s.unattended = false; // as the user imports it (a large picture may go to a worker)
            import_image_file(s, path);
            s.unattended = true; // nothing autosaved while measuring
        }
        editor.frame();
        longest_s = std::max(longest_s,
                             std::chrono::duration<double>(Clock::now() - frame_start).count());
        if (layers(s) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double import_s = std::chrono::duration<double>(Clock::now() - start).count();
    const auto settle = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - settle < std::chrono::seconds(3)) editor.frame();
    if (layers(s) != 1) {
        bench.SkipWithError("the picture was not imported");
        return;
    }
    for (auto _ : bench) editor.frame();
    bench.counters["import_s"] = import_s;
    bench.counters["longest_frame_s"] = longest_s;
    bench.counters["rss_mb"] = resident_megabytes();
    bench.counters["picture_mb"] = static_cast<double>(w) * h * 4 / (1024.0 * 1024.0);
}
BENCHMARK(BM_FrameWithHugePicture)
        ->Arg(1920)
        ->Arg(12000)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
