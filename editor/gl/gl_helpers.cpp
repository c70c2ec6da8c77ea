/*
 * Builds the editor's texture, off-screen and read-back work on the loaded GL table. GlStateGuard
 * records the bindings, viewport, scissor, alignments and clear colour at construction and puts
 * them back at scope end, so a helper that binds something takes one first. Pictures are
 * box-averaged down by powers of two (reduction_level picks the power, reduce_rgba does it) before
 * upload. create_offscreen and ReadbackTarget give framebuffers whose pixels come back top-down,
 * the latter through a pixel-pack buffer so that only the asked rows are copied. When the table is
 * not loaded, each helper returns an empty, zero or false result.
 */
#include "gl/gl_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// With the table unloaded nothing is recorded and saved_ stays false, so the destructor makes no
// GL call either.
GlStateGuard::GlStateGuard() {
    const GlFunctions& gl = gl_functions();
    if (!gl.loaded) return;
    gl.GetIntegerv(HV_GL_FRAMEBUFFER_BINDING, &draw_framebuffer_);
    gl.GetIntegerv(HV_GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer_);
    gl.GetIntegerv(HV_GL_VIEWPORT, viewport_);
    gl.GetIntegerv(HV_GL_TEXTURE_BINDING_2D, &texture_);
    gl.GetIntegerv(HV_GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer_);
    scissor_test_ = gl.IsEnabled(HV_GL_SCISSOR_TEST);
    gl.GetIntegerv(HV_GL_SCISSOR_BOX, scissor_box_);
    gl.GetIntegerv(HV_GL_PACK_ALIGNMENT, &pack_alignment_);
    gl.GetIntegerv(HV_GL_UNPACK_ALIGNMENT, &unpack_alignment_);
    gl.GetFloatv(HV_GL_COLOR_CLEAR_VALUE, clear_colour_);
    saved_ = true;
}

GlStateGuard::~GlStateGuard() {
    const GlFunctions& gl = gl_functions();
    if (!saved_ || !gl.loaded) return;
    // Draw and read bindings are put back one by one, because binding HV_GL_FRAMEBUFFER, as
    // bind_offscreen does, changes both.
    gl.BindFramebuffer(HV_GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_framebuffer_));
    gl.BindFramebuffer(HV_GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer_));
    gl.Viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    gl.BindTexture(HV_GL_TEXTURE_2D, static_cast<GLuint>(texture_));
    gl.BindBuffer(HV_GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack_buffer_));
    (scissor_test_ ? gl.Enable : gl.Disable)(HV_GL_SCISSOR_TEST);
    gl.Scissor(scissor_box_[0], scissor_box_[1], scissor_box_[2], scissor_box_[3]);
    gl.PixelStorei(HV_GL_PACK_ALIGNMENT, pack_alignment_);
    gl.PixelStorei(HV_GL_UNPACK_ALIGNMENT, unpack_alignment_);
    gl.ClearColor(clear_colour_[0], clear_colour_[1], clear_colour_[2], clear_colour_[3]);
}

// The result is cached after the first nonzero answer. While the table is unloaded it returns 0
// and asks again on the next call. It takes the smallest of the texture limit and both viewport
// limits, because an off-screen target is both a texture and a viewport: a texture limit of 16384
// with viewport limits of 32768 gives 16384.
int max_texture_side() {
    static int side = 0;
    const GlFunctions& gl = gl_functions();
    if (side > 0 || !gl.loaded) return side;
    GLint texture = 0, viewport[2] = {0, 0};
    gl.GetIntegerv(HV_GL_MAX_TEXTURE_SIZE, &texture);
    gl.GetIntegerv(HV_GL_MAX_VIEWPORT_DIMS, viewport);
    side = std::max(0, std::min({texture, viewport[0], viewport[1]}));
    return side;
}

// Each output pixel averages a block of f×f source pixels, where f = 2^level. Colour is weighted
// by alpha so that transparent pixels lend no colour, and alpha is a plain average. With level 1,
// one opaque red pixel and three transparent ones give red 255 and alpha (255 + 2) / 4 = 64.
std::vector<uint8_t> reduce_rgba(const uint8_t* rgba, int width, int height, int level) {
    // Capping the level at 30 keeps 1 << level within int64_t. Bad input or a failed allocation
    // gives an empty vector, which upload_texture treats as failure.
    if (!rgba || width <= 0 || height <= 0 || level < 0 || level > 30) return {};
    const int64_t f = int64_t(1) << level;
    // Rounds up, so a width of 5 at level 1 gives 3 columns, and the last one holds a single
    // source column.
    const size_t ow = static_cast<size_t>((width + f - 1) / f);
    const size_t oh = static_cast<size_t>((height + f - 1) / f);
    std::vector<uint8_t> out;
    std::vector<uint64_t> sums; // premultiplied red, green, blue and alpha of one output row
    try {
        out.resize(ow * oh * 4);
        sums.resize(ow * 4);
    } catch (const std::bad_alloc&) {
        return {};
    }
    const size_t row = static_cast<size_t>(width) * 4;
    for (size_t oy = 0; oy < oh; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        const int64_t y0 = int64_t(oy) * f, y1 = std::min<int64_t>(y0 + f, height);
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* p = rgba + static_cast<size_t>(y) * row;
            for (int x = 0; x < width; ++x, p += 4) {
                // x >> level is x / f for the non-negative x here, which picks the output column
                // that this source pixel falls into.
                uint64_t* s = &sums[static_cast<size_t>(x >> level) * 4];
                s[0] += uint64_t(p[0]) * p[3];
                s[1] += uint64_t(p[1]) * p[3];
                s[2] += uint64_t(p[2]) * p[3];
                s[3] += p[3];
            }
        }
        for (size_t ox = 0; ox < ow; ++ox) {
            const uint64_t* s = &sums[ox * 4];
            uint8_t* o = &out[(oy * ow + ox) * 4];
            const int64_t x0 = int64_t(ox) * f, x1 = std::min<int64_t>(x0 + f, width);
            // The count uses the clipped block, so edge blocks average over only the pixels they
            // have: in the example above, the last column counts 1 × 2 = 2.
            const uint64_t count = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            for (int c = 0; c < 3; ++c)
                o[c] = s[3] ? static_cast<uint8_t>((s[c] + s[3] / 2) / s[3]) : 0;
            o[3] = static_cast<uint8_t>((s[3] + count / 2) / count);
        }
    }
    return out;
}

// Two passes. The first goes down while the next halving still covers the shown size on both axes.
// The second goes further until both sides fit max_side (0 skips it). For 4000×3000 shown at
// 900×700, level 2 gives 1000×750, because level 3's 500 is under 900. With max_side 512, the
// second pass raises it to level 3, giving 500×375.
int reduction_level(int width, int height, double shown_w, double shown_h, int max_side) {
    // Shown sizes below 1 count as 1. Then only the 1 << level < max(width, height) test stops the
    // first pass, at about the picture's own size.
    const double w = shown_w > 1.0 ? shown_w : 1.0, h = shown_h > 1.0 ? shown_h : 1.0;
    int level = 0;
    // Down while the next level still covers the shown size and still makes it smaller.
    while (level < 30 && (int64_t(1) << level) < std::max(width, height) &&
           std::ceil(width / std::ldexp(1.0, level + 1)) >= w &&
           std::ceil(height / std::ldexp(1.0, level + 1)) >= h)
        ++level;
    while (level < 30 && max_side > 0 &&
           (std::ceil(width / std::ldexp(1.0, level)) > max_side ||
            std::ceil(height / std::ldexp(1.0, level)) > max_side))
        ++level;
    return level;
}

// Returns 0 on any failure. Otherwise the caller owns the texture name and frees it with
// delete_texture. level and the size reduction match reduce_rgba's rounding.
uint32_t upload_texture(const uint8_t* rgba, int width, int height, int level) {
    const GlFunctions& gl = gl_functions();
    if (!rgba || width <= 0 || height <= 0 || !gl.loaded) return 0;
    std::vector<uint8_t> reduced;
    if (level > 0) {
        reduced = reduce_rgba(rgba, width, height, level);
        if (reduced.empty()) return 0;
        const int64_t f = int64_t(1) << level;
        width = static_cast<int>((width + f - 1) / f);
        height = static_cast<int>((height + f - 1) / f);
        rgba = reduced.data();
    }
    if (width > max_texture_side() || height > max_texture_side()) return 0;
    // The guard keeps the caller's texture binding and unpack alignment across the binding and the
    // alignment of 1 set below.
    const GlStateGuard guard;
    GLuint tex = 0;
    gl.GenTextures(1, &tex);
    if (tex == 0) return 0;
    gl.BindTexture(HV_GL_TEXTURE_2D, tex);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MAG_FILTER, HV_GL_LINEAR);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MIN_FILTER, HV_GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_WRAP_S, HV_GL_CLAMP_TO_EDGE);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_WRAP_T, HV_GL_CLAMP_TO_EDGE);
    gl.PixelStorei(HV_GL_UNPACK_ALIGNMENT, 1); // rows are not padded
    gl.TexImage2D(HV_GL_TEXTURE_2D, 0, HV_GL_RGBA8, width, height, 0, HV_GL_RGBA,
                  HV_GL_UNSIGNED_BYTE, rgba);
    // The minifying filter samples mipmaps, so without this call the texture would have only level
    // 0 and be incomplete for sampling.
    gl.GenerateMipmap(HV_GL_TEXTURE_2D);
    return tex;
}

void delete_texture(uint32_t texture) {
    const GlFunctions& gl = gl_functions();
    if (texture && gl.loaded) gl.DeleteTextures(1, &texture);
}

// t is reset first, so every failure leaves an empty target. The texture is allocated without
// data, as the colour attachment of a new framebuffer.
bool create_offscreen(OffscreenTarget& t, int width, int height) {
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
    const bool complete =
            gl.CheckFramebufferStatus(HV_GL_FRAMEBUFFER) == HV_GL_FRAMEBUFFER_COMPLETE;
    // t holds both names before the status decides, so that destroy_offscreen can delete them when
    // the framebuffer is incomplete.
    t = OffscreenTarget{fbo, tex, width, height};
    if (!complete) destroy_offscreen(t);
    return complete;
}

// Deleting zero names is skipped, and the reset lets release and a second destroy run without
// touching GL again.
void destroy_offscreen(OffscreenTarget& t) {
    const GlFunctions& gl = gl_functions();
    if (gl.loaded) {
        if (t.framebuffer) gl.DeleteFramebuffers(1, &t.framebuffer);
        if (t.texture) gl.DeleteTextures(1, &t.texture);
    }
    t = OffscreenTarget{};
}

// Unlike the other helpers, this takes no guard: the binding stays in force for the drawing that
// follows. A null target binds 0, the default framebuffer.
void bind_offscreen(const OffscreenTarget* t) {
    const GlFunctions& gl = gl_functions();
    if (gl.loaded) gl.BindFramebuffer(HV_GL_FRAMEBUFFER, t ? t->framebuffer : 0);
}

// Reads from whatever framebuffer is bound for reading when called. GL returns the bottom row
// first, so rows are swapped into top-down order before returning.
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
    gl.PixelStorei(HV_GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, width, height, HV_GL_RGBA, HV_GL_UNSIGNED_BYTE, pixels.data());
    // Rows swapped in place: a second picture-sized buffer may be more than the memory left.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* top = &pixels[static_cast<size_t>(y) * row];
        uint8_t* bottom = &pixels[static_cast<size_t>(height - 1 - y) * row];
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
    return pixels;
}

ReadbackTarget::~ReadbackTarget() { release(); }

void ReadbackTarget::release() {
    destroy_offscreen(target_);
    const GlFunctions& gl = gl_functions();
    if (pack_buffer_ && gl.loaded) gl.DeleteBuffers(1, &pack_buffer_);
    pack_buffer_ = 0;
}

// A target of the same size is kept, so that export frames reuse it. Otherwise everything is
// recreated, with a pack buffer for the whole target: 1920×1080 gives 8,294,400 bytes.
bool ReadbackTarget::ensure(int width, int height) {
    if (target_.framebuffer && target_.width == width && target_.height == height) return true;
    release();
    if (!create_offscreen(target_, width, height)) return false;
    const GlFunctions& gl = gl_functions();
    const GlStateGuard guard;
    gl.GenBuffers(1, &pack_buffer_);
    gl.BindBuffer(HV_GL_PIXEL_PACK_BUFFER, pack_buffer_);
    gl.BufferData(HV_GL_PIXEL_PACK_BUFFER,
                  static_cast<GLsizeiptr>(size_t(width) * size_t(height) * 4), nullptr,
                  HV_GL_STREAM_READ);
    // A zero name means GenBuffers failed, and the off-screen target made above is released with
    // it, so a false result leaves nothing allocated.
    if (pack_buffer_ == 0) release();
    return pack_buffer_ != 0;
}

// Rows are top-down and inclusive. After clamping, a range below the target or inverted ends with
// last < first: for h = 100, first 120 and last 130 become 100 and 99. The target is left bound
// even when there is nothing to clear.
void ReadbackTarget::clear_rows(int first, int last) {
    const GlFunctions& gl = gl_functions();
    if (!target_.framebuffer || !gl.loaded) return;
    const int w = target_.width, h = target_.height;
    first = std::clamp(first, 0, h);
    last = std::clamp(last, first - 1, h - 1);
    bind_offscreen(&target_);
    if (last < first) return;
    const GLboolean scissor = gl.IsEnabled(HV_GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, 0, 0};
    gl.GetIntegerv(HV_GL_SCISSOR_BOX, box);
    // A clear of the whole target is the driver's fast path; a scissored one pays off only when
    // it leaves most of the target alone.
    const bool part = last - first + 1 <= h / 2;
    (part ? gl.Enable : gl.Disable)(HV_GL_SCISSOR_TEST);
    // Top-down row last is GL row h-1-last: for h = 100 and rows 10..19, the box starts at 80 and
    // is 10 rows high. The split at h / 2 means 540 rows of 1080 are scissored, while 541 clear
    // everything.
    if (part) gl.Scissor(0, h - 1 - last, w, last - first + 1);
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(HV_GL_COLOR_BUFFER_BIT);
    (scissor ? gl.Enable : gl.Disable)(HV_GL_SCISSOR_TEST);
    gl.Scissor(box[0], box[1], box[2], box[3]);
}

// out must hold the whole target, w × h × 4 bytes. Rows outside first..last are zeroed and only
// the asked rows are read. convert turns one GL row into one out row of w pixels. The guard
// restores the read framebuffer, the pack-buffer binding and the alignment.
bool ReadbackTarget::read(uint8_t* out,
                          void (*convert)(const uint8_t* row, uint8_t* out, size_t pixels),
                          int first, int last) {
    const GlFunctions& gl = gl_functions();
    if (!pack_buffer_ || !gl.loaded) return false;
    const GlStateGuard guard;
    const int w = target_.width, h = target_.height;
    const size_t row = static_cast<size_t>(w) * 4;
    first = std::clamp(first, 0, h);
    last = std::clamp(last, first - 1, h - 1);
    const int rows = last - first + 1;
    std::memset(out, 0, row * size_t(first));
    std::memset(out + row * size_t(last + 1), 0, row * size_t(h - 1 - last));
    if (rows <= 0) return true;
    gl.BindFramebuffer(HV_GL_READ_FRAMEBUFFER, target_.framebuffer);
    gl.BindBuffer(HV_GL_PIXEL_PACK_BUFFER, pack_buffer_);
    gl.PixelStorei(HV_GL_PACK_ALIGNMENT, 1);
    // OpenGL counts rows from the bottom: top-down rows first..last are h-1-last..h-1-first.
    gl.ReadPixels(0, h - 1 - last, w, rows, HV_GL_RGBA, HV_GL_UNSIGNED_BYTE, nullptr);
    // Mapping waits for the drawing and the read, and for nothing else.
    const auto* pixels = static_cast<const uint8_t*>(
            gl.MapBufferRange(HV_GL_PIXEL_PACK_BUFFER, 0,
                              static_cast<GLsizeiptr>(row * size_t(rows)), HV_GL_MAP_READ_BIT));
    if (!pixels) return false;
    // The mapped block starts at GL row h-1-last, so top-down row y lies last-y rows in: with rows
    // 10..19, row 19 is at offset 0.
    for (int y = first; y <= last; ++y)
        convert(pixels + size_t(last - y) * row, out + size_t(y) * row, size_t(w));
    gl.UnmapBuffer(HV_GL_PIXEL_PACK_BUFFER);
    return true;
}
