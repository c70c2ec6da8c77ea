// Layer drawing, PNG export and font scanning costs.
//   BM_DrawLayers/300   CPU time to draw 300 effect-heavy layers into a draw list (one frame)
//   BM_ExportPng4K      off-screen rasterisation and read-back of a 3840 x 2160 title (needs a
//                       display: run under xvfb-run; skipped otherwise)
//   BM_ScanFontFolders  building the installed-font list from the system font folders
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <GLFW/glfw3.h>

#include "ui/font_cache.h"
#include "canvas/layer_renderer.h"
#include "gl/gl_functions.h"
#include "files/png_export.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "state/editor_state.h"

namespace {

// Layers with blurred shadows, soft edges and reflections, mixed kinds, over a title of w x h.
void fill_title(TitleDocument* doc, int count, float w, float h) {
    // Positions follow (i * 97) mod (w - 200) and (i * 53) mod (h - 120), so w must exceed 200 and
    // h must exceed 120. For example, i = 25 at width 1920 gives x = 2425 mod 1720 = 705, which
    // leaves room for the 180-wide box.
    for (int i = 0; i < count; ++i) {
        // Kinds cycle in threes: i = 0 is a rectangle, 1 an ellipse, 2 text, then it repeats.
        const uint32_t kind = i % 3 == 0   ? TC_KIND_RECT
                              : i % 3 == 1 ? TC_KIND_ELLIPSE
                                           : TC_KIND_TEXT;
        const int32_t index = tc_add_object(doc, kind);
        ObjectRecord r;
        // The new record is read back so that fields set here overwrite it while the others keep
        // what tc_add_object gave them; the whole record is written back at the end of the loop.
        tc_get_object(doc, index, &r);
        r.x = static_cast<float>((i * 97) % static_cast<int>(w - 200));
        r.y = static_cast<float>((i * 53) % static_cast<int>(h - 120));
        r.w = 180, r.h = 100;
        r.fill = Rgba{0.2f, 0.4f, 0.9f, 0.9f};
        r.fillGradient.enabled = 1;
        r.fillGradient.to = Rgba{0.9f, 0.2f, 0.3f, 0.6f};
        r.cornerRadius = 12;
        r.shadowColor = Rgba{0, 0, 0, 0.6f};
        r.shadowX = r.shadowY = 6;
        r.shadowBlur = 12;
        r.feather = 8;
        r.reflect = 0.4f;
        r.reflectSize = 0.5f;
        // i % 7 ranges over 0..6, so rotations run from 0 to 18 in steps of 3.
        r.rotation = static_cast<float>(i % 7) * 3.0f;
        // snprintf is bounded by sizeof r.text, so a long label is cut short rather than
        // overflowing.
        std::snprintf(r.text, sizeof r.text, "Layer %d", i);
        r.fontSize = 40;
        tc_set_object(doc, index, &r);
    }
}

// Gives the toolkit a context with a fixed 1920 x 1080 display, a 60 Hz time step and no settings
// file, so a frame can start without a window or platform back end.
class ToolkitContext {
public:
    ToolkitContext() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1920, 1080);
        io.DeltaTime = 1.0f / 60.0f;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        face = io.Fonts->AddFontDefault();
    }
    ~ToolkitContext() { ImGui::DestroyContext(); }
    ImFont* face = nullptr;
};

void BM_DrawLayers(benchmark::State& state) {
    ToolkitContext ui;
    TitleDocument* doc = tc_new_title(1920, 1080);
    fill_title(doc, static_cast<int>(state.range(0)), 1920, 1080);
    FontCache fonts;
    fonts.default_face = ui.face;
    LayerRenderer renderer{&fonts, nullptr, nullptr};
    // One frame stays open for the whole timing loop and is closed by EndFrame after it.
    ImGui::NewFrame();
    ImDrawList list(ImGui::GetDrawListSharedData());
    size_t vertices = 0;
    for (auto _ : state) {
        // Each iteration clears the list, so the vertex count describes one frame of layers and
        // not an accumulation. The texture and clip rect are pushed again after the reset.
        list._ResetForNewFrame();
        list.PushTexture(ImGui::GetIO().Fonts->TexRef);
        list.PushClipRectFullScreen();
        draw_layers(renderer, &list, doc, RenderView{0, 0, 0.5f, true}, TC_PHASE_EDIT, 0.0f);
        vertices = static_cast<size_t>(list.VtxBuffer.Size);
        benchmark::DoNotOptimize(list.VtxBuffer.Data);
    }
    // Frees the list's buffers before EndFrame while the context still exists.
    list._ClearFreeMemory();
    ImGui::EndFrame();
    state.counters["vertices"] = static_cast<double>(vertices);
    tc_free_title(doc);
}
BENCHMARK(BM_DrawLayers)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ExportPng4K(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    // Skips when DISPLAY is unset or empty, or when GLFW cannot start. The empty loop finishes at
    // once after SkipWithError.
    if (!display || !*display || !glfwInit()) {
        state.SkipWithError("no display: run under xvfb-run");
        for (auto _ : state) {}
        return;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "bench", nullptr, nullptr);
    glfwMakeContextCurrent(window);
    std::string missing;
    load_gl_functions(glfwGetProcAddress, missing);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(64, 64);
    io.DeltaTime = 1.0f / 60.0f;
    // Needs the context made current and the GL functions loaded just above.
    ImGui_ImplOpenGL3_Init("#version 330");
    {
        EditorState editor;
        editor.unattended = true;
        replace_document(editor, tc_new_title(3840, 2160), std::string());
        editor.fonts.default_face = io.Fonts->AddFontDefault();
        fill_title(editor.document, 60, 3840, 2160);
        std::vector<uint8_t> pixels;
        for (auto _ : state) {
            ImGui_ImplOpenGL3_NewFrame();
            ImGui::NewFrame();
            // The export is requested inside a frame, that frame is rendered, and only then are
            // the pixels read back into the reused buffer, with w and h receiving its size.
            request_png_export(editor, "/tmp/bench-export.png");
            ImGui::Render();
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            int w = 0, h = 0;
            if (!rasterize_export(editor, pixels, w, h)) state.SkipWithError("export failed");
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
}
BENCHMARK(BM_ExportPng4K)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScanFontFolders(benchmark::State& state) {
    size_t entries = 0;
    for (auto _ : state) {
        // A fresh cache in each iteration makes every scan start from an empty list.
        FontCache cache;
        build_font_list(cache);
        entries = cache.entries.size();
    }
    state.counters["fonts"] = static_cast<double>(entries);
}
BENCHMARK(BM_ScanFontFolders)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
