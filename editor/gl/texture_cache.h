// texture_cache.h — one GPU texture per picture asset of the open title, made on first use at
// no more texels than it is shown with.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "imgui.h"
#include "title_core.h"

// One asset's texture: the picture reduced by 2^level a side (gl/gl_helpers.h).
struct AssetTexture {
    uint32_t name = 0; // GL texture name
    int level = 0;
};

// Owned by EditorState (through a shared pointer); emptied whenever the document is replaced.
// Keyed by asset id only: a picture whose asset vanished by undo stays cached until then.
struct TextureCache {
    std::unordered_map<uint32_t, AssetTexture> textures; // asset id -> its texture
    std::unordered_map<uint32_t, AssetTexture> exact;    // asset id -> its export's texture
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache(); // deletes every texture (needs the GL context still current)
};

// Deletes every texture and empties the cache.
void clear_texture_cache(TextureCache& cache);

// The texture of an asset (RGBA8, linear magnification, mipmapped linear minification, edges
// clamped) for drawing it shown_w x shown_h screen pixels large, made on first use from
// tc_asset_info / tc_asset_pixels with the previously bound texture restored. It holds no more
// texels than the largest size it was asked for needs (reduction_level, in steps of a halving,
// so growing the view makes it again only a few times) and fits the graphics card.
// ImTextureID_Invalid when the asset is missing, the OpenGL functions are not loaded or the
// texture can't be made.
// With exact set (export) the texture is one of exactly the level shown_w x shown_h needs, kept
// apart from the one the interface draws with, so that an export never depends on how far the
// canvas was zoomed before, and the canvas never keeps the export's finer texture.
ImTextureID texture_for_asset(TextureCache& cache, const TitleDocument* document, uint32_t asset,
                              float shown_w, float shown_h, bool exact = false);

// Makes asset's interface texture from the picture already reduced by 2^level a side (as
// reduce_rgba makes it: width x height pixels), the texture texture_for_asset would make at that
// level, so that a large picture's reduction can be done on a worker. Keeps a finer texture
// already there. False when the texture cannot be made.
bool adopt_asset_texture(TextureCache& cache, uint32_t asset, int level, const uint8_t* reduced,
                         int width, int height);
