/*
 * Wraps OpenGL work on textures, offscreen targets and pixel readback so that each helper leaves
 * the caller's GL state as it found it. Every function first checks gl_functions().loaded and
 * skips its GL calls when the functions are not loaded, returning 0, false or an empty result.
 * Helpers that bind objects or change pixel storage hold a GlStateGuard, whose destructor restores
 * what its constructor captured. create_offscreen fills an OffscreenTarget, bind_offscreen makes
 * it the drawing target, destroy_offscreen frees and zeroes it, and read_rgba_top_down reads from
 * whichever framebuffer is bound.
 */
#include "files/gl_helpers.h"

#include <algorithm>
#include <cstring>
#include <new>

// Captures the framebuffer, viewport, texture, alignment and clear colour state; saved_ stays
// false when GL is not loaded, so the destructor then restores nothing.
GlStateGuard::GlStateGuard() {
    const GlFunctions& gl = gl_functions();
    if (!gl.loaded) return;
    gl.GetIntegerv(HV_GL_FRAMEBUFFER_BINDING, &draw_framebuffer_);
    gl.GetIntegerv(HV_GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer_);
    gl.GetIntegerv(HV_GL_VIEWPORT, viewport_);
    gl.GetIntegerv(HV_GL_TEXTURE_BINDING_2D, &texture_);
    gl.GetIntegerv(HV_GL_PACK_ALIGNMENT, &pack_alignment_);
    gl.GetIntegerv(HV_GL_UNPACK_ALIGNMENT, &unpack_alignment_);
    gl.GetFloatv(HV_GL_COLOR_CLEAR_VALUE, clear_colour_);
    saved_ = true;
}

// Restores the state in the destructor, so a guard created at the top of a helper undoes every
// binding the helper made, even on its early returns.
GlStateGuard::~GlStateGuard() {
    const GlFunctions& gl = gl_functions();
    if (!saved_ || !gl.loaded) return;
    gl.BindFramebuffer(HV_GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_framebuffer_));
    gl.BindFramebuffer(HV_GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer_));
    gl.Viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    gl.BindTexture(HV_GL_TEXTURE_2D, static_cast<GLuint>(texture_));
    gl.PixelStorei(HV_GL_PACK_ALIGNMENT, pack_alignment_);
    gl.PixelStorei(HV_GL_UNPACK_ALIGNMENT, unpack_alignment_);
    gl.ClearColor(clear_colour_[0], clear_colour_[1], clear_colour_[2], clear_colour_[3]);
}

// The limit is cached in a static after the first positive read; a 0 result, from unloaded GL or a
// failed query, is asked again on the next call.
int max_texture_side() {
    static int side = 0;
    const GlFunctions& gl = gl_functions();
    if (side > 0 || !gl.loaded) return side;
    GLint texture = 0, viewport[2] = {0, 0};
    gl.GetIntegerv(HV_GL_MAX_TEXTURE_SIZE, &texture);
    gl.GetIntegerv(HV_GL_MAX_VIEWPORT_DIMS, viewport);
    // The smallest of the texture limit and both viewport limits, clamped at 0; for example, 16384
    // with viewport dimensions 32768 by 16384 gives 16384.
    side = std::max(0, std::min({texture, viewport[0], viewport[1]}));
    return side;
}

uint32_t upload_texture(const uint8_t* rgba, int width, int height) {
    const GlFunctions& gl = gl_functions();
    if (!rgba || width <= 0 || height <= 0 || !gl.loaded) return 0;
    // The guard puts the previous texture binding and unpack alignment back once the texture is
    // filled.
    const GlStateGuard guard;
    GLuint tex = 0;
    gl.GenTextures(1, &tex);
    if (tex == 0) return 0;
    gl.BindTexture(HV_GL_TEXTURE_2D, tex);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MAG_FILTER, HV_GL_LINEAR);
    // A mipmap minifying filter needs the GenerateMipmap call below, or the texture samples
    // incomplete.
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MIN_FILTER, HV_GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_WRAP_S, HV_GL_CLAMP_TO_EDGE);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_WRAP_T, HV_GL_CLAMP_TO_EDGE);
    gl.PixelStorei(HV_GL_UNPACK_ALIGNMENT, 1); // rows are not padded
    gl.TexImage2D(HV_GL_TEXTURE_2D, 0, HV_GL_RGBA8, width, height, 0, HV_GL_RGBA,
                  HV_GL_UNSIGNED_BYTE, rgba);
    gl.GenerateMipmap(HV_GL_TEXTURE_2D);
    return tex;
}

void delete_texture(uint32_t texture) {
    const GlFunctions& gl = gl_functions();
    if (texture && gl.loaded) gl.DeleteTextures(1, &texture);
}

bool create_offscreen(OffscreenTarget& t, int width, int height) {
    // t is reset first, so the caller holds an empty target on every failure path.
    t = OffscreenTarget{};
    const GlFunctions& gl = gl_functions();
    if (width <= 0 || height <= 0 || !gl.loaded) return false;
    if (width > max_texture_side() || height > max_texture_side()) return false;
    const GlStateGuard guard;
    GLuint tex = 0, fbo = 0;
    gl.GenTextures(1, &tex);
    gl.BindTexture(HV_GL_TEXTURE_2D, tex);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MIN_FILTER, HV_GL_LINEAR);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MAG_FILTER, HV_GL_LINEAR);
    gl.TexImage2D(HV_GL_TEXTURE_2D, 0, HV_GL_RGBA8, width, height, 0, HV_GL_RGBA,
                  HV_GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(HV_GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(HV_GL_FRAMEBUFFER, HV_GL_COLOR_ATTACHMENT0, HV_GL_TEXTURE_2D, tex, 0);
    // The guard restores the previous framebuffer afterwards, so callers bind the target with
    // bind_offscreen before drawing into it.
    const bool complete =
            gl.CheckFramebufferStatus(HV_GL_FRAMEBUFFER) == HV_GL_FRAMEBUFFER_COMPLETE;
    t = OffscreenTarget{fbo, tex, width, height};
    // An incomplete framebuffer is freed at once, and t is zeroed again.
    if (!complete) destroy_offscreen(t);
    return complete;
}

void destroy_offscreen(OffscreenTarget& t) {
    const GlFunctions& gl = gl_functions();
    if (gl.loaded) {
        if (t.framebuffer) gl.DeleteFramebuffers(1, &t.framebuffer);
        if (t.texture) gl.DeleteTextures(1, &t.texture);
    }
    t = OffscreenTarget{};
}

void bind_offscreen(const OffscreenTarget* t) {
    const GlFunctions& gl = gl_functions();
    if (gl.loaded) gl.BindFramebuffer(HV_GL_FRAMEBUFFER, t ? t->framebuffer : 0);
}

std::vector<uint8_t> read_rgba_top_down(int width, int height) {
    const GlFunctions& gl = gl_functions();
    if (width <= 0 || height <= 0 || !gl.loaded) return {};
    const GlStateGuard guard;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels, swap;
    try {
        pixels.resize(row * static_cast<size_t>(height));
        swap.resize(row);
    } catch (const std::bad_alloc&) {
        return {};
    }
    // Alignment 1 makes each row exactly width * 4 bytes, which the row arithmetic below relies
    // on.
    gl.PixelStorei(HV_GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, width, height, HV_GL_RGBA, HV_GL_UNSIGNED_BYTE, pixels.data());
    // Rows swapped in place: a second picture-sized buffer may be more than the memory left.
    for (int y = 0; y < height / 2; ++y) {
        // GL returns the bottom row first, so rows are mirrored; with a height of 5, rows 0 and 1
        // swap with rows 4 and 3, and row 2 stays in place.
        uint8_t* top = &pixels[static_cast<size_t>(y) * row];
        uint8_t* bottom = &pixels[static_cast<size_t>(height - 1 - y) * row];
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
    return pixels;
}
