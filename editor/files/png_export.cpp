// png_export.cpp — Export PNG: held-state draw list, off-screen rasterisation, straight alpha.
#include "files/png_export.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "canvas/layer_renderer.h"
#include "canvas/texture_cache.h"
#include "files/file_commands.h"
#include "files/gl_functions.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "shell/editor_state.h"

std::string png_export_path(const std::string& path) {
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png" ? path : path + ".png";
}

void request_png_export(EditorState& state, const std::string& path) {
    state.png_export.path = png_export_path(path);
    TitleInfo info{};
    if (!state.document || tc_title_info(state.document, &info) != 0) return;
    if (!state.textures) state.textures = std::make_shared<TextureCache>();
    LayerRenderer renderer{&state.fonts, state.textures.get(), nullptr};
    // Replacing the pointer destroys an export still pending: the last request wins.
    state.png_export.draw_list = render_for_export(renderer, state.document, static_cast<int32_t>(info.width),
                                                   static_cast<int32_t>(info.height));
    state.png_export.width = static_cast<int32_t>(info.width);
    state.png_export.height = static_cast<int32_t>(info.height);
}

namespace {

// Premultiplied colour (what blending onto a cleared target leaves) to straight alpha, with the
// rows turned so that the title's top row comes first.
void unpremultiply_flipped(const std::vector<uint8_t>& bottomUp, int w, int h, std::vector<uint8_t>& out) {
    const size_t row = static_cast<size_t>(w) * 4;
    out.resize(row * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bottomUp.data() + row * static_cast<size_t>(h - 1 - y);
        uint8_t* dst = out.data() + row * static_cast<size_t>(y);
        for (int x = 0; x < w; ++x, src += 4, dst += 4) {
            const unsigned a = src[3];
            if (a == 0) {
                std::memset(dst, 0, 4);
                continue;
            }
            for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>(std::min((src[c] * 255u + a / 2u) / a, 255u));
            dst[3] = static_cast<uint8_t>(a);
        }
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

    GLint previousFramebuffer = 0, previousViewport[4] = {0, 0, 0, 0}, previousTexture = 0;
    gl.GetIntegerv(HV_GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    gl.GetIntegerv(HV_GL_VIEWPORT, previousViewport);
    gl.GetIntegerv(HV_GL_TEXTURE_BINDING_2D, &previousTexture);

    GLuint texture = 0, framebuffer = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(HV_GL_TEXTURE_2D, texture);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MIN_FILTER, HV_GL_LINEAR);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MAG_FILTER, HV_GL_LINEAR);
    gl.TexImage2D(HV_GL_TEXTURE_2D, 0, HV_GL_RGBA8, w, h, 0, HV_GL_RGBA, HV_GL_UNSIGNED_BYTE, nullptr);
    gl.BindTexture(HV_GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(HV_GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(HV_GL_FRAMEBUFFER, HV_GL_COLOR_ATTACHMENT0, HV_GL_TEXTURE_2D, texture, 0);
    const bool complete = gl.CheckFramebufferStatus(HV_GL_FRAMEBUFFER) == HV_GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        gl.Viewport(0, 0, w, h);
        gl.ClearColor(0, 0, 0, 0);
        gl.Clear(HV_GL_COLOR_BUFFER_BIT);
        render_list(list.get(), w, h);
        gl.Finish();
        std::vector<uint8_t> raw(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        gl.PixelStorei(HV_GL_PACK_ALIGNMENT, 1);
        gl.ReadPixels(0, 0, w, h, HV_GL_RGBA, HV_GL_UNSIGNED_BYTE, raw.data());
        unpremultiply_flipped(raw, w, h, pixels);
        width = w;
        height = h;
    }
    gl.BindFramebuffer(HV_GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    gl.Viewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    gl.DeleteFramebuffers(1, &framebuffer);
    gl.DeleteTextures(1, &texture);
    return complete;
}

void finish_png_export(EditorState& state) {
    if (!state.png_export.draw_list) return;
    const std::string& path = state.png_export.path;
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    std::string detail;
    if (rasterize_export(state, pixels, w, h)) {
        if (tc_write_png(path.c_str(), w, h, pixels.data()) == 0) {
            set_status(state, "Exported " + file_name_of(path) + " (" + std::to_string(w) + "x" + std::to_string(h) + ")", false);
            return;
        }
        detail = file_name_of(path) + ": " + tc_last_error();
    } else {
        detail = file_name_of(path) + ": the picture could not be drawn off screen (the title may be larger than the graphics card allows)";
    }
    set_status(state, "Could not export the PNG", true);
    show_error(state, "Could not export the PNG", detail);
}
