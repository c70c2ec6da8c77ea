// png_export.cpp — Export PNG: held-state draw list, off-screen rasterisation, straight alpha.
#include "files/png_export.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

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

// Straight-alpha colour of premultiplied colour c under alpha a: c * 255 / a rounded, at most
// 255; 0 under alpha 0.
struct UnpremultiplyTable {
    uint8_t value[256][256];
    UnpremultiplyTable() {
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c)
                value[a][c] = a ? static_cast<uint8_t>(std::min((c * 255u + a / 2u) / a, 255u)) : 0;
    }
};

// One row from premultiplied colour (what blending onto a cleared target leaves) to straight
// alpha. Titles are mostly transparent or opaque pixels, which need no table: they are taken
// two at a time.
void unpremultiply_row(const uint8_t* in, uint8_t* out, size_t pixels) {
    static const UnpremultiplyTable table;
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t kBothOpaque = 0xFF000000FF000000u; // the alpha bytes of two pixels
    for (size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
        if (i + 1 < pixels) {
            uint64_t two;
            std::memcpy(&two, in, 8);
            if (two == 0 || (two & kBothOpaque) == kBothOpaque) {
                std::memcpy(out, &two, 8);
                ++i, in += 4, out += 4;
                continue;
            }
        }
        const unsigned a = in[3];
        const uint8_t* scale = table.value[a];
        out[0] = scale[in[0]];
        out[1] = scale[in[1]];
        out[2] = scale[in[2]];
        out[3] = static_cast<uint8_t>(a);
    }
}

// The rows (top-down, inclusive) that list draws on in a picture h rows high, with a row of
// margin either side; first > last when it draws nothing. Every other row stays cleared.
std::pair<int, int> drawn_rows(const ImDrawList& list, int h) {
    float top = static_cast<float>(h), bottom = -1.0f;
    for (const ImDrawVert& v : list.VtxBuffer) {
        top = std::min(top, v.pos.y);
        bottom = std::max(bottom, v.pos.y);
    }
    if (bottom < top) return {0, -1};
    return {static_cast<int>(std::max(std::floor(top) - 1.0f, 0.0f)),
            static_cast<int>(std::min(std::ceil(bottom) + 1.0f, static_cast<float>(h - 1)))};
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

namespace {

bool rasterize_into(EditorState& state, std::vector<uint8_t>& pixels, int& width, int& height,
                    std::string* why) {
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

    // Every state changed here (framebuffer, viewport, clear colour, pack state) is put back.
    const GlStateGuard guard;
    if (!state.png_export.target) state.png_export.target = std::make_shared<ReadbackTarget>();
    ReadbackTarget& target = *state.png_export.target;
    if (!target.ensure(w, h)) {
        reason += " (the title may be larger than the graphics card allows)";
        return false;
    }
    // Only the rows the list draws on are cleared, drawn and read; the others of the picture
    // are transparent whatever the kept target still holds there.
    const auto [first, last] = drawn_rows(*list, h);
    target.clear_rows(first, last);
    gl.Viewport(0, 0, w, h);
    render_export_list(list.get(), w, h);
    try {
        pixels.resize(size_t(w) * size_t(h) * 4); // every byte is written by the read
    } catch (const std::bad_alloc&) {
        reason = "not enough memory for a " + std::to_string(w) + " x " + std::to_string(h) +
                 " picture (" +
                 std::to_string(hv::megabytes_for_message(uint64_t(w) * uint64_t(h) * 4)) +
                 " MB needed)";
        return false;
    }
    if (!target.read(pixels.data(), unpremultiply_row, first, last)) return false;
    reason.clear();
    width = w;
    height = h;
    return true;
}

} // namespace

bool rasterize_export(EditorState& state, std::vector<uint8_t>& pixels, int& width, int& height,
                      std::string* why) {
    // The memory of pixels is kept when it has the right size: runs of stills hand the same
    // picture's memory back each time.
    if (rasterize_into(state, pixels, width, height, why)) return true;
    pixels.clear();
    return false;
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
