// Layer drawing, PNG export and font scanning costs.
//   BM_DrawLayers/300   CPU time to draw 300 effect-heavy layers into a draw list (one canvas
//                       frame: through the layer cache, as the canvas draws them)
//   BM_DrawLayersPanning/300  the same while the view moves every frame (every layer drawn anew)
//   BM_DrawLayersMixedScripts/300   BM_DrawLayers with the texts in Latin, Arabic, Hebrew,
//                       Devanagari, Japanese, Chinese, Korean and Thai (shaped, fallback faces)
//   BM_ExportPng4K      off-screen rasterisation and read-back of a 3840 x 2160 title (needs a
//                       display: run under xvfb-run; skipped otherwise)
//   BM_ScanFontFolders  building the installed-font list from the system font folders
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iterator>
#include <cstring>
#include <vector>


#include "ui/font_cache.h"
#include "canvas/layer_cache.h"
#include "canvas/layer_renderer.h"
#include "gl/gl_functions.h"
#include "files/png_export.h"
#include "gl_toolkit.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "state/editor_state.h"

namespace {

// The texts of the mixed-scripts title, in turn.
const char* const kMixedTexts[] = {
        "Layer %d",
        "\u0645\u0631\u062D\u0628\u0627 %d",
        "\u05E9\u05DC\u05D5\u05DD %d",
        "\u0928\u092E\u0938\u094D\u0924\u0947 %d",
        "\u6771\u4EAC\u30C6\u30EC\u30D3 %d",
        "\u5317\u4EAC\u65B0\u95FB %d",
        "\uB274\uC2A4 %d",
        "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35 %d",
};

// Layers with blurred shadows, soft edges and reflections, mixed kinds, over a title of w x h;
// with mixed_scripts the texts go through kMixedTexts, else they are all Latin.
void fill_title(TitleDocument* doc, int count, float w, float h, bool mixed_scripts = false) {
    for (int i = 0; i < count; ++i) {
        const uint32_t kind = i % 3 == 0   ? TC_KIND_RECT
                              : i % 3 == 1 ? TC_KIND_ELLIPSE
                                           : TC_KIND_TEXT;
        const int32_t index = tc_add_object(doc, kind);
        ObjectRecord r;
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
        r.rotation = static_cast<float>(i % 7) * 3.0f;
        const size_t script = mixed_scripts ? size_t(i / 3) % std::size(kMixedTexts) : 0;
        std::snprintf(r.text, sizeof r.text, kMixedTexts[script], i);
        r.fontSize = 40;
        tc_set_object(doc, index, &r);
    }
}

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

// One frame of the title per iteration; with pan set the view moves every frame, so that every
// layer is drawn anew (the cache's worst case). After the first, a mixed-scripts title shapes
// nothing.
void draw_layer_frames(benchmark::State& state, bool pan, bool mixed_scripts) {
    ToolkitContext ui;
    TitleDocument* doc = tc_new_title(1920, 1080);
    fill_title(doc, static_cast<int>(state.range(0)), 1920, 1080, mixed_scripts);
    FontCache fonts;
    fonts.default_face = ui.face;
    LayerGeometryCache geometry; // as the canvas draws: layers that did not change are kept
    LayerRenderer renderer{&fonts, nullptr, nullptr, &geometry};
    ImGui::NewFrame();
    ImDrawList list(ImGui::GetDrawListSharedData());
    size_t vertices = 0;
    int frame = 0;
    for (auto _ : state) {
        list._ResetForNewFrame();
        list.PushTexture(ImGui::GetIO().Fonts->TexRef);
        list.PushClipRectFullScreen();
        const float x = pan ? static_cast<float>(frame++ % 2) : 0.0f;
        draw_layers(renderer, &list, doc, RenderView{x, 0, 0.5f, true}, TC_PHASE_EDIT, 0.0f);
        vertices = static_cast<size_t>(list.VtxBuffer.Size);
        benchmark::DoNotOptimize(list.VtxBuffer.Data);
    }
    list._ClearFreeMemory();
    ImGui::EndFrame();
    state.counters["vertices"] = static_cast<double>(vertices);
    tc_free_title(doc);
}

void BM_DrawLayers(benchmark::State& state) { draw_layer_frames(state, false, false); }
BENCHMARK(BM_DrawLayers)->Arg(300)->Unit(benchmark::kMillisecond);
void BM_DrawLayersPanning(benchmark::State& state) { draw_layer_frames(state, true, false); }
BENCHMARK(BM_DrawLayersPanning)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_DrawLayersMixedScripts(benchmark::State& state) { draw_layer_frames(state, false, true); }
BENCHMARK(BM_DrawLayersMixedScripts)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ExportPng4K(benchmark::State& state) {
    GlToolkit toolkit;
    if (!toolkit.ready(state)) return;
    ImGuiIO& io = ImGui::GetIO();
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
            request_png_export(editor, "/tmp/bench-export.png");
            ImGui::Render();
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            int w = 0, h = 0;
            if (!rasterize_export(editor, pixels, w, h)) state.SkipWithError("export failed");
            benchmark::DoNotOptimize(pixels.data());
        }
    }
}
BENCHMARK(BM_ExportPng4K)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScanFontFolders(benchmark::State& state) {
    size_t entries = 0;
    for (auto _ : state) {
        FontCache cache;
        build_font_list(cache);
        entries = cache.entries.size();
    }
    state.counters["fonts"] = static_cast<double>(entries);
}
BENCHMARK(BM_ScanFontFolders)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
