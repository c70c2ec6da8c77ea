// gl_helpers.h — the editor's own OpenGL work, in one place: picture textures, off-screen
// targets, reading pixels back, and a guard that puts back every GL state these change. Used by
// the texture cache, the toolbar logo, Export PNG and the screenshot mode. The GL table
// (gl_functions.h) must be loaded first; without it every helper fails softly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gl/gl_functions.h"

// Saves, when made, and restores, when it goes, the GL state the helpers change (as the toolkit's
// OpenGL back end does around its own drawing): the draw and read framebuffers, the viewport, the
// 2-D texture of the active unit, the pixel pack buffer, the pack and unpack alignment, the
// scissor test and box and the clear colour.
class GlStateGuard {
public:
    GlStateGuard();
    ~GlStateGuard();
    GlStateGuard(const GlStateGuard&) = delete;
    GlStateGuard& operator=(const GlStateGuard&) = delete;

private:
    bool saved_ = false;
    GLint draw_framebuffer_ = 0, read_framebuffer_ = 0;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLint texture_ = 0;
    GLint pack_buffer_ = 0;
    GLboolean scissor_test_ = 0;
    GLint scissor_box_[4] = {0, 0, 0, 0};
    GLint pack_alignment_ = 4, unpack_alignment_ = 4;
    GLfloat clear_colour_[4] = {0, 0, 0, 0};
};

// The longest side of a texture, framebuffer and viewport the context allows (the smallest of
// its limits), read once; 0 when the GL table is not loaded. Sizes beyond it are refused before
// they reach the driver, which may abort on them.
int max_texture_side();

// A texture of width x height straight RGBA pixels (top row first, no row padding): RGBA8,
// linear magnification, mipmapped linear minification, edges clamped. With level > 0 the picture
// is first reduced (reduce_rgba), so a texture holds no more texels than it is shown with. 0 on
// failure (also when a side, after reduction, is beyond max_texture_side). The caller deletes
// it with delete_texture.
uint32_t upload_texture(const uint8_t* rgba, int width, int height, int level = 0);

// The picture reduced by 2^level a side: ceil(width / 2^level) x ceil(height / 2^level) pixels,
// each the average of its square of the picture (weighted by alpha, so that transparent pixels
// lend no colour; the squares of the last row and column are cut short). Empty when the memory
// cannot be had.
std::vector<uint8_t> reduce_rgba(const uint8_t* rgba, int width, int height, int level);
// The smallest level at which width x height, reduced, still covers shown_w x shown_h (screen
// pixels; anything not above 0 counts as 1) and fits max_side a side (when above 0).
int reduction_level(int width, int height, double shown_w, double shown_h, int max_side);
void delete_texture(uint32_t texture);

// An RGBA8 2-D texture attached as colour attachment 0 of a framebuffer object.
struct OffscreenTarget {
    uint32_t framebuffer = 0;
    uint32_t texture = 0;
    int width = 0;
    int height = 0;
};

// Creates the target (width x height pixels, linear filtering). False, with nothing left
// allocated, when the framebuffer is incomplete (for example larger than the GPU allows), the GL
// table is not loaded or the size is not positive.
bool create_offscreen(OffscreenTarget& t, int width, int height);
void destroy_offscreen(OffscreenTarget& t);
// Binds the target for drawing and reading (null binds the window's own framebuffer). Unlike
// the other helpers this changes the binding on purpose: hidden runs draw every frame there.
void bind_offscreen(const OffscreenTarget* t);

// width x height RGBA pixels of the bound read framebuffer, turned to top row first (OpenGL
// reads from the bottom). Empty when the size is not positive, the GL table is not loaded or
// the memory for the pixels cannot be had.
std::vector<uint8_t> read_rgba_top_down(int width, int height);

// An off-screen target kept from one export to the next of the same size, with the pixel buffer
// its pixels are read back through. Frees both when it goes (with the GL context current).
class ReadbackTarget {
public:
    ReadbackTarget() = default;
    ~ReadbackTarget();
    ReadbackTarget(const ReadbackTarget&) = delete;
    ReadbackTarget& operator=(const ReadbackTarget&) = delete;

    // Makes the target width x height unless it already is; false (nothing kept) when the
    // framebuffer or the pixel buffer cannot be had.
    bool ensure(int width, int height);
    const OffscreenTarget& target() const { return target_; }

    // Binds the target for drawing and clears at least rows first..last (top-down, inclusive)
    // to transparent: the rows that will be drawn on and read. Puts back the scissor state; the
    // clear colour is the caller's to keep (GlStateGuard).
    void clear_rows(int first, int last);

    // The target's pixels, read through the pixel buffer: each row, top row first, is handed to
    // convert(row, out + y * width * 4, width) straight from the driver's memory, with no copy
    // turned upside down between. Only rows first..last (top-down, inclusive) are read; the
    // others of out are set to zero (the caller knows nothing was drawn there). False when the
    // buffer cannot be mapped. The read framebuffer and the pack state are put back.
    bool read(uint8_t* out, void (*convert)(const uint8_t* row, uint8_t* out, size_t pixels),
              int first, int last);

private:
    void release();
    OffscreenTarget target_;
    uint32_t pack_buffer_ = 0;
};
