// Cost of the editor's frame and of its start-up.
//   BM_BuildFrame/7     CPU time of one build_frame (menus, toolbar, dock space, the four panels,
//                       status bar) of the demonstration title, in a headless toolkit
//   BM_BuildFrame/300   the same with 300 layers
//   BM_StartupToFirstFrame  in-process start-up as the program does it (GLFW, hidden 1600 x 900
//                       window, GL 3.3 core context, toolkit, fonts, theme, back ends, editor
//                       state, demonstration title) up to the first presented frame (needs a
//                       display: run under xvfb-run; skipped otherwise)
//   BM_ProcessExportRun the whole program, "--demo --export-png": process start, start-up, three
//                       frames, the export and shutdown (needs a display; skipped otherwise)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <GLFW/glfw3.h>

#include "../../tests/support/headless_imgui.h"
#include "codecs.h"
#include "files/app_paths.h"
#include "gl/gl_functions.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"
#include "shell/demo_title.h"
#include "state/editor_state.h"
#include "shell/frame.h"
#include "ui/theme.h"
#include "ui/ui_fonts.h"

namespace {

int object_count(TitleDocument* doc) {
    TitleInfo info{};
    tc_title_info(doc, &info);
    return static_cast<int>(info.objectCount);
}

// n layers: the demonstration title repeated, each copy shifted so they do not all overlap.
void fill_title(TitleDocument* doc, int n) {
    for (int before = object_count(doc); before < n; before = object_count(doc)) {
        add_demo_title(doc);
        for (int i = before; i < before + 7; ++i) {
            ObjectRecord r;
            if (tc_get_object(doc, i, &r) != 0) continue;
            r.x += static_cast<float>((before / 7) % 10) * 20.0f;
            r.y -= static_cast<float>((before / 70) % 10) * 60.0f;
            tc_set_object(doc, i, &r);
        }
    }
    while (object_count(doc) > n) tc_delete_object(doc, object_count(doc) - 1);
}

void BM_BuildFrame(benchmark::State& bench) {
    hv_register_codecs();
    setenv("HALVORN_DESIGNER_DIR",
           (std::filesystem::temp_directory_path() / "hv_bench_frame").c_str(), 1);
    HeadlessImGui ui(ImVec2(1600, 900));
    EditorState state;
    state.unattended = true;
    start_up(state);
    fill_title(state.document, static_cast<int>(bench.range(0)));
    select_layer_at(state, 3);
    for (int i = 0; i < 5; ++i) ui.raw_frame([&] { build_frame(state); }); // layout, fonts, fit
    for (auto _ : bench) ui.raw_frame([&] { build_frame(state); });
    bench.counters["layers"] = static_cast<double>(layer_count(state));
}
BENCHMARK(BM_BuildFrame)->Arg(7)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_StartupToFirstFrame(benchmark::State& bench) {
    if (!std::getenv("DISPLAY")) {
        bench.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    hv_register_codecs();
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        glfwInit();
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        GLFWwindow* window = glfwCreateWindow(1600, 900, "bench", nullptr, nullptr);
        glfwMakeContextCurrent(window);
        glfwSwapInterval(0); // the first frame, not the display's pace
        std::string missing;
        load_gl_functions(glfwGetProcAddress, missing);
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_DockingEnable;
        auto state = std::make_unique<EditorState>();
        load_ui_fonts(state->fonts, assets_folder(), 1.0f);
        apply_theme(1.0f);
        ImGui_ImplGlfw_InitForOpenGL(window, true);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        state->unattended = true;
        start_up(*state);
        add_demo_title(state->document);
        glfwPollEvents();
        update_font_cache(state->fonts);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        build_frame(*state);
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window);
        gl_functions().Finish();
        bench.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        state.reset();
        ImGui::DestroyContext();
        glfwDestroyWindow(window);
        glfwTerminate();
    }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ProcessExportRun(benchmark::State& bench) {
    if (!std::getenv("DISPLAY")) {
        bench.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    namespace fs = std::filesystem;
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() /
                             "bin" / "halvorn-designer";
    const fs::path out = fs::temp_directory_path() / "hv_bench_export.png";
    const std::string command =
            "HALVORN_DESIGNER_DIR=" + (fs::temp_directory_path() / "hv_bench_frame").string() +
            " '" + program.string() + "' --demo --export-png '" + out.string() + "' 2>/dev/null";
    for (auto _ : bench) {
        if (std::system(command.c_str()) != 0) {
            bench.SkipWithError("the program failed");
            return;
        }
    }
}
BENCHMARK(BM_ProcessExportRun)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
