/*
 * Keeps one GL texture name per asset id. texture_for_asset looks the id up first and uploads only
 * on a miss. clear_texture_cache, which the destructor also runs, deletes every stored name and
 * empties the map.
 */
#include "canvas/texture_cache.h"

#include "files/gl_helpers.h"

TextureCache::~TextureCache() { clear_texture_cache(*this); }

void clear_texture_cache(TextureCache& cache) {
    const GlFunctions& gl = gl_functions();
    if (gl.loaded) {
        for (const auto& [asset, name] : cache.textures) {
            (void)asset;
            delete_texture(name);
        }
    }
    cache.textures.clear();
}

ImTextureID texture_for_asset(TextureCache& cache, const TitleDocument* document, uint32_t asset) {
    if (auto it = cache.textures.find(asset); it != cache.textures.end())
        return static_cast<ImTextureID>(it->second);
    const GlFunctions& gl = gl_functions();
    AssetInfo info{};
    // Asset 0 and any failed tc_asset_info are refused before pixels are read. Failures are never
    // stored, so the next call for that asset tries again.
    if (!gl.loaded || asset == 0 ||
        tc_asset_info(document, static_cast<int32_t>(asset), &info) != 0)
        return ImTextureID_Invalid;
    const uint8_t* pixels = tc_asset_pixels(document, static_cast<int32_t>(asset));
    if (!pixels || info.width == 0 || info.height == 0) return ImTextureID_Invalid;

    const uint32_t name =
            upload_texture(pixels, static_cast<int>(info.width), static_cast<int>(info.height));
    if (name == 0) return ImTextureID_Invalid;
    cache.textures[asset] = name;
    return static_cast<ImTextureID>(name);
}
