/*
 * Caches one GL texture per asset in two maps, one for the interface and one for export. Each
 * entry remembers the reduction level it was made at. texture_for_asset keeps an entry while it is
 * fine enough, remakes it from the core's pixels when a finer one is needed, and keeps the old one
 * when the upload fails. adopt_asset_texture puts in a texture from pixels reduced elsewhere,
 * under the same rule.
 */
#include "gl/texture_cache.h"

#include "gl/gl_helpers.h"

TextureCache::~TextureCache() { clear_texture_cache(*this); }

void clear_texture_cache(TextureCache& cache) {
    const GlFunctions& gl = gl_functions();
    // Without GL the names are only forgotten, not deleted.
    if (gl.loaded) {
        for (const auto* map : {&cache.textures, &cache.exact})
            for (const auto& [asset, texture] : *map) {
                (void)asset;
                delete_texture(texture.name);
            }
    }
    cache.textures.clear();
    cache.exact.clear();
}

ImTextureID texture_for_asset(TextureCache& cache, const TitleDocument* document, uint32_t asset,
                              float shown_w, float shown_h, bool exact) {
    const GlFunctions& gl = gl_functions();
    AssetInfo info{};
    // A side above INT32_MAX is refused, so the casts to int below are exact.
    if (!gl.loaded || asset == 0 ||
        tc_asset_info(document, static_cast<int32_t>(asset), &info) != 0 || info.width == 0 ||
        info.height == 0 || info.width > INT32_MAX || info.height > INT32_MAX)
        return ImTextureID_Invalid;
    const int w = static_cast<int>(info.width), h = static_cast<int>(info.height);
    const int level = reduction_level(w, h, shown_w, shown_h, max_texture_side());
    auto& map = exact ? cache.exact : cache.textures;
    auto it = map.find(asset);
    // The interface map keeps any finer texture: a cached level 1 serves a need of level 2, while
    // a need of level 0 remakes it. The export map needs the exact level.
    if (it != map.end() && (exact ? it->second.level == level : it->second.level <= level))
        return static_cast<ImTextureID>(it->second.name); // as fine as needed (or finer)
    const uint8_t* pixels = tc_asset_pixels(document, static_cast<int32_t>(asset));
    const uint32_t name = pixels ? upload_texture(pixels, w, h, level) : 0;
    if (name == 0)
        return it != map.end() ? static_cast<ImTextureID>(it->second.name) : ImTextureID_Invalid;
    if (it != map.end()) delete_texture(it->second.name);
    map[asset] = AssetTexture{name, level};
    return static_cast<ImTextureID>(name);
}

bool adopt_asset_texture(TextureCache& cache, uint32_t asset, int level, const uint8_t* reduced,
                         int width, int height) {
    auto it = cache.textures.find(asset);
    // A finer (lower-level) texture already there is kept and counts as success.
    if (it != cache.textures.end() && it->second.level <= level) return true;
    // Level 0 here, because the pixels are already reduced.
    const uint32_t name = upload_texture(reduced, width, height, 0);
    if (name == 0) return false;
    if (it != cache.textures.end()) delete_texture(it->second.name);
    cache.textures[asset] = AssetTexture{name, level};
    return true;
}
