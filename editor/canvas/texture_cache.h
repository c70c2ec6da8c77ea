// texture_cache.h — one GPU texture per picture asset of the open title, made on first use.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "imgui.h"
#include "title_core.h"

// Owned by EditorState (through a shared pointer); emptied whenever the document is replaced.
// Keyed by asset id only: a picture whose asset vanished by undo stays cached until then.
struct TextureCache {
    std::unordered_map<uint32_t, uint32_t> textures; // asset id -> GL texture name
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache(); // deletes every texture (needs the GL context still current)
};

// Deletes every texture and empties the cache.
void clear_texture_cache(TextureCache& cache);

// The texture of an asset (RGBA8, linear magnification, mipmapped linear minification, edges
// clamped), made on first use from tc_asset_info / tc_asset_pixels with the previously bound
// texture restored. ImTextureID_Invalid when the asset is missing, the OpenGL functions are not
// loaded or the texture can't be made.
ImTextureID texture_for_asset(TextureCache& cache, const TitleDocument* document, uint32_t asset);
