// offscreen.h — the off-screen target that hidden runs (--shot, --export-png) draw into and read
// back, and the toolbar logo's texture. Uses the editor's GL table (files/gl_functions.h), which
// must be loaded first.
#pragma once

#include <cstdint>
#include <vector>

// An RGBA8 2-D texture attached as colour attachment 0 of a framebuffer object.
struct OffscreenTarget {
    uint32_t framebuffer = 0;
    uint32_t texture = 0;
    int width = 0;
    int height = 0;
};

// Creates the target (width x height pixels). False, with nothing left allocated, when the
// framebuffer is incomplete, the GL table is not loaded or the size is not positive.
bool create_offscreen(OffscreenTarget& t, int width, int height);
void destroy_offscreen(OffscreenTarget& t);
// Binds the target for drawing and reading (null binds the window's own framebuffer).
void bind_offscreen(const OffscreenTarget* t);

// Reads the bound framebuffer back as RGBA, flips it to top row first and makes every pixel
// opaque (the window's picture has no meaningful alpha).
std::vector<uint8_t> read_opaque_rgba(int width, int height);

// A mipmapped, linearly filtered texture of width x height straight RGBA pixels; 0 on failure.
// The caller deletes it with delete_texture.
uint32_t upload_mipmapped_texture(const uint8_t* rgba, int width, int height);
void delete_texture(uint32_t texture);
