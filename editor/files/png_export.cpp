// png_export.cpp — Export PNG: held-state draw list, off-screen rasterisation, straight alpha.
#include "files/png_export.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "canvas/layer_renderer.h"
#include "canvas/texture_cache.h"
#include "files/file_commands.h"
#include "files/gl_helpers.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "shell/editor_state.h"

std::string png_export_path(const std::string& path) {
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png" ? path : path + ".png";
}

void request_png_export(EditorState& state, const std::string& path) {
    state.png_export.path = png_export_path(path);
    TitleInfo info{};
    if (!state.document || tc_title_info(state.document, &info) != 0) return;
    if (!state.textures) state.textures = std::make_shared<TextureCache>();
    LayerRenderer renderer{&state.fonts, state.textures.get(), nullptr};
    // Replacing the pointer destroys an export still pending: the last request wins.
    state.png_export.draw_list = render_for_export(
            renderer, state.document, static_cast<int32_t>(info.width),
            static_cast<int32_t>(info.height), state.png_export.phase, state.png_export.time);
    state.png_export.width = static_cast<int32_t>(info.width);
    state.png_export.height = static_cast<int32_t>(info.height);
}

namespace {

// Premultiplied colour (what blending onto a cleared target leaves) to straight alpha, in place.
void unpremultiply(std::vector<uint8_t>& px) {
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        if (a == 0) {
            std::memset(&px[i], 0, 4);
            continue;
        }
        for (size_t c = 0; c < 3; ++c)
            px[i + c] = static_cast<uint8_t>(std::min((px[i + c] * 255u + a / 2u) / a, 255u));
    }
}

void render_list(ImDrawList* list, int w, int h) {
    ImDrawData data;
    data.Valid = true;
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    data.FramebufferScale = ImVec2(1, 1);
    data.Textures = &ImGui::GetPlatformIO().Textures;
    data.AddDrawList(list);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
}

} // namespace

bool rasterize_export(EditorState& state, std::vector<uint8_t>& pixels, int& width, int& height) {
    pixels.clear();
    width = height = 0;
    std::shared_ptr<ImDrawList> list = std::move(state.png_export.draw_list); // no longer pending
    state.png_export.draw_list.reset();
    const GlFunctions& gl = gl_functions();
    if (!list || !gl.loaded) return false;
    const int w = state.png_export.width, h = state.png_export.height;
    if (w <= 0 || h <= 0) return false;

    // Every state changed here (framebuffer, viewport, clear colour, pack alignment) is put back.
    const GlStateGuard guard;
    OffscreenTarget target;
    if (!create_offscreen(target, w, h)) return false;
    bind_offscreen(&target);
    gl.Viewport(0, 0, w, h);
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(HV_GL_COLOR_BUFFER_BIT);
    render_list(list.get(), w, h);
    gl.Finish();
    pixels = read_rgba_top_down(w, h);
    unpremultiply(pixels);
    destroy_offscreen(target);
    width = w;
    height = h;
    return true;
}

void finish_png_export(EditorState& state) {
    if (!state.png_export.draw_list) return;
    const std::string& path = state.png_export.path;
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    std::string detail;
    if (rasterize_export(state, pixels, w, h)) {
        if (tc_write_png(path.c_str(), w, h, pixels.data()) == 0) {
            set_status(state,
                       "Exported " + file_name_of(path) + " (" + std::to_string(w) + "x" +
                               std::to_string(h) + ")",
                       false);
            return;
        }
        detail = file_name_of(path) + ": " + tc_last_error();
    } else {
        detail =
                file_name_of(path) +
                ": the picture could not be drawn off screen (the title may be larger than the graphics card allows)";
    }
    set_status(state, "Could not export the PNG", true);
    show_error(state, "Could not export the PNG", detail);
}
