// Cost of the animation side of the editor, and what an idle or playing editor costs.
//   BM_TimelineFrame/300     CPU time of one frame of the Timeline panel (transport bar, ruler,
//                            bars, key lanes of every layer open, name column), headless toolkit
//   BM_EvaluatePreviewFrame/300  evaluating every layer of a 300-layer title for one preview
//                            frame (reading each record and tc_evaluate_animation), no drawing
//   BM_IdleWindowCpu         CPU seconds of the editor's frame loop over 10 s of a shown window
//                            with the demonstration title and no input (needs a display: run
//                            under xvfb-run; skipped otherwise)
//   BM_PlayingPreviewCpu     the same over 10 s of a looping preview (In, hold, Out, again)
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <GLFW/glfw3.h>

#include "../../tests/support/headless_imgui.h"
#include "../../tests/support/title_builder.h"
#include "anim/timeline.h"
#include "state/transport.h"
#include "codecs.h"
#include "files/app_paths.h"
#include "gl/gl_functions.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"
#include "shell/demo_title.h"
#include "state/editor_state.h"
#include "shell/frame.h"
#include "shell/frame_pacing.h"
#include "ui/theme.h"
#include "ui/ui_fonts.h"

namespace {

// 300 busy layers, each with position and opacity keys, their lanes open.
void fill_keyed(EditorState& s, int count) {
    hvtest::add_busy_layers(s.document, count, 1920.0f, 1080.0f);
    for (int32_t i = 0; i < layer_count(s); ++i) {
        ObjectRecord r;
        tc_get_object(s.document, i, &r);
        for (int k = 0; k < 4; ++k)
            r.keys[TC_KEY_POSITION].keys[k] = Keyframe{0.4f * k, r.x + 30.0f * k, r.y, k % 3};
        r.keys[TC_KEY_POSITION].count = 4;
        for (int k = 0; k < 3; ++k)
            r.keys[TC_KEY_OPACITY].keys[k] = Keyframe{0.5f * k + 0.1f, 1.0f - 0.3f * k, 0.0f, 0};
        r.keys[TC_KEY_OPACITY].count = 3;
        tc_set_object(s.document, i, &r);
        s.timeline.expanded_layers.push_back(r.id);
    }
}

void BM_TimelineFrame(benchmark::State& bench) {
    hv_register_codecs();
    HeadlessImGui ui(ImVec2(1200, 360)); // about the docked Timeline of a 1600 x 900 window
    EditorState s;
    s.unattended = true;
    replace_document(s, tc_new_title(1920, 1080), "");
    fill_keyed(s, static_cast<int>(bench.range(0)));
    select_layer_at(s, 3);
    set_playhead(s, 0.7f);
    for (int i = 0; i < 5; ++i) ui.frame([&] { draw_timeline_panel(s); });
    for (auto _ : bench) ui.frame([&] { draw_timeline_panel(s); });
    bench.counters["layers"] = static_cast<double>(layer_count(s));
}
BENCHMARK(BM_TimelineFrame)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_EvaluatePreviewFrame(benchmark::State& bench) {
    hv_register_codecs();
    EditorState s;
    replace_document(s, tc_new_title(1920, 1080), "");
    fill_keyed(s, static_cast<int>(bench.range(0)));
    auto r = std::make_unique<ObjectRecord>();
    AnimSample sample{};
    float t = 0.0f;
    for (auto _ : bench) {
        for (int32_t i = 0; i < layer_count(s); ++i) {
            tc_get_object(s.document, i, r.get());
            tc_evaluate_animation(r.get(), 1920, 1080, TC_PHASE_IN, t, &sample);
            benchmark::DoNotOptimize(sample);
        }
        t = t > 2.0f ? 0.0f : t + 1.0f / 60.0f;
    }
}
BENCHMARK(BM_EvaluatePreviewFrame)->Arg(300)->Unit(benchmark::kMicrosecond);

double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A shown editor window running the frame loop as the program does: wait for events while
// nothing moves (frame_pacing), build, render, present with vertical sync.
class LoopRun {
public:
    bool start() {
        if (!glfwInit()) return false;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window_ = glfwCreateWindow(1600, 900, "bench", nullptr, nullptr);
        if (!window_) return false;
        glfwMakeContextCurrent(window_);
        glfwSwapInterval(1);
        std::string missing;
        load_gl_functions(glfwGetProcAddress, missing);
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_DockingEnable;
        state_ = std::make_unique<EditorState>();
        load_ui_fonts(state_->fonts, assets_folder(), 1.0f);
        apply_theme(1.0f);
        ImGui_ImplGlfw_InitForOpenGL(window_, true);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        state_->unattended = true;
        start_up(*state_);
        add_demo_title(state_->document);
        state_->status_text.clear();
        return true;
    }
    ~LoopRun() {
        if (!window_) return;
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        state_.reset();
        ImGui::DestroyContext();
        glfwDestroyWindow(window_);
        glfwTerminate();
    }
    EditorState& state() { return *state_; }
    // Runs the loop for seconds of wall-clock time; returns the frames drawn.
    int run_for(double seconds) {
        int frames = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            const double wait = frame_wait_seconds(state_->redraw, pacing_);
            if (wait > 0.0)
                glfwWaitEventsTimeout(std::min(
                        wait, std::chrono::duration<double>(end - std::chrono::steady_clock::now())
                                      .count()));
            else
                glfwPollEvents();
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            note_new_input(pacing_);
            ImGui::NewFrame();
            build_frame(*state_);
            ImGui::Render();
            int w = 0, h = 0;
            glfwGetFramebufferSize(window_, &w, &h);
            gl_functions().Viewport(0, 0, w, h);
            gl_functions().Clear(HV_GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            note_frame_end(pacing_);
            glfwSwapBuffers(window_);
            ++frames;
        }
        return frames;
    }
    GLFWwindow* window_ = nullptr;

private:
    std::unique_ptr<EditorState> state_;
    PacingInput pacing_;
};

void measure_loop(benchmark::State& bench, bool playing) {
    if (!std::getenv("DISPLAY")) {
        bench.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    hv_register_codecs();
    setenv("HALVORN_DESIGNER_DIR",
           (std::filesystem::temp_directory_path() / "hv_bench_loop").c_str(), 1);
    for (auto _ : bench) {
        LoopRun run;
        if (!run.start()) {
            bench.SkipWithError("no OpenGL 3.3 window");
            return;
        }
        glfwShowWindow(run.window_);
        run.run_for(2.0); // start-up frames and the moment after them settle
        if (playing) {
            run.state().preview.loop = true;
            play_in(run.state());
        }
        const double cpu0 = process_cpu_seconds();
        const int frames = run.run_for(10.0);
        const double cpu = process_cpu_seconds() - cpu0;
        bench.SetIterationTime(10.0);
        bench.counters["cpu_s_per_10s"] = cpu;
        bench.counters["frames_per_10s"] = frames;
    }
}

void BM_IdleWindowCpu(benchmark::State& bench) { measure_loop(bench, false); }
BENCHMARK(BM_IdleWindowCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_PlayingPreviewCpu(benchmark::State& bench) { measure_loop(bench, true); }
BENCHMARK(BM_PlayingPreviewCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
