// png_export.cpp — Export PNG: held-state draw list, off-screen rasterisation, straight alpha.
#include "files/png_export.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "canvas/layer_renderer.h"
#include "gl/texture_cache.h"
#include "files/file_commands.h"
#include "gl/gl_helpers.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "state/editor_state.h"
#include "utf.h"
#include "whole_file.h"

std::string png_export_path(const std::string& path) {
    const std::string ext = hv::ascii_lower(path.size() >= 4 ? path.substr(path.size() - 4) : "");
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
    // Sides beyond what an int holds are kept at its largest, which export_size_problem refuses.
    state.png_export.width = static_cast<int32_t>(std::min<uint32_t>(info.width, INT32_MAX));
    state.png_export.height = static_cast<int32_t>(std::min<uint32_t>(info.height, INT32_MAX));
}

std::string export_size_problem(int64_t width, int64_t height, int max_side) {
    if (width > 0 && height > 0 && width <= max_side && height <= max_side) return std::string();
    return "the title is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; this graphics card draws at most " + std::to_string(max_side) +
           " pixels a side";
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

} // namespace

void render_export_list(ImDrawList* list, int w, int h) {
    ImDrawData data;
    data.Valid = true;
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    data.FramebufferScale = ImVec2(1, 1);
    data.Textures = &ImGui::GetPlatformIO().Textures;
    data.AddDrawList(list);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
}

bool rasterize_export(EditorState& state, std::vector<uint8_t>& pixels, int& width, int& height,
                      std::string* why) {
    pixels.clear();
    width = height = 0;
    std::string problem;
    std::string& reason = why ? *why : problem;
    reason = "the picture could not be drawn off screen";
    std::shared_ptr<ImDrawList> list = std::move(state.png_export.draw_list); // no longer pending
    state.png_export.draw_list.reset();
    const GlFunctions& gl = gl_functions();
    if (!list || !gl.loaded) return false;
    const int w = state.png_export.width, h = state.png_export.height;
    if (std::string refused = export_size_problem(w, h, max_texture_side()); !refused.empty()) {
        reason = refused;
        return false;
    }

    // Every state changed here (framebuffer, viewport, clear colour, pack alignment) is put back.
    const GlStateGuard guard;
    OffscreenTarget target;
    if (!create_offscreen(target, w, h)) {
        reason += " (the title may be larger than the graphics card allows)";
        return false;
    }
    bind_offscreen(&target);
    gl.Viewport(0, 0, w, h);
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(HV_GL_COLOR_BUFFER_BIT);
    render_export_list(list.get(), w, h);
    gl.Finish();
    pixels = read_rgba_top_down(w, h);
    destroy_offscreen(target);
    if (pixels.empty()) {
        reason = "not enough memory for a " + std::to_string(w) + " x " + std::to_string(h) +
                 " picture (" +
                 std::to_string(hv::megabytes_for_message(uint64_t(w) * uint64_t(h) * 4)) +
                 " MB needed)";
        return false;
    }
    unpremultiply(pixels);
    reason.clear();
    width = w;
    height = h;
    return true;
}

void finish_png_export(EditorState& state) {
    if (!state.png_export.draw_list) return;
    const std::string& path = state.png_export.path;
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    std::string why;
    if (rasterize_export(state, pixels, w, h, &why)) {
        if (tc_write_png(path.c_str(), w, h, pixels.data()) == 0) {
            set_status(state,
                       "Exported " + file_name_of(path) + " (" + std::to_string(w) + "x" +
                               std::to_string(h) + ")",
                       false);
            return;
        }
        why = tc_last_error();
    }
    const std::string detail = file_name_of(path) + ": " + why;
    set_status(state, "Could not export the PNG", true);
    show_error(state, "Could not export the PNG", detail);
}
