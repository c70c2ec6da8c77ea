#include "canvas/texture_cache.h"

#include "files/gl_functions.h"

TextureCache::~TextureCache() { clear_texture_cache(*this); }

void clear_texture_cache(TextureCache& cache) {
    const GlFunctions& gl = gl_functions();
    if (gl.loaded) {
        for (const auto& [asset, name] : cache.textures) {
            (void)asset;
            gl.DeleteTextures(1, &name);
        }
    }
    cache.textures.clear();
}

ImTextureID texture_for_asset(TextureCache& cache, const TitleDocument* document, uint32_t asset) {
    if (auto it = cache.textures.find(asset); it != cache.textures.end()) return static_cast<ImTextureID>(it->second);
    const GlFunctions& gl = gl_functions();
    AssetInfo info{};
    if (!gl.loaded || asset == 0 || tc_asset_info(document, static_cast<int32_t>(asset), &info) != 0) return ImTextureID_Invalid;
    const uint8_t* pixels = tc_asset_pixels(document, static_cast<int32_t>(asset));
    if (!pixels || info.width == 0 || info.height == 0) return ImTextureID_Invalid;

    GLint previous = 0;
    gl.GetIntegerv(HV_GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    gl.GenTextures(1, &name);
    if (name == 0) return ImTextureID_Invalid;
    gl.BindTexture(HV_GL_TEXTURE_2D, name);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MAG_FILTER, HV_GL_LINEAR);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MIN_FILTER, HV_GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_WRAP_S, HV_GL_CLAMP_TO_EDGE);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_WRAP_T, HV_GL_CLAMP_TO_EDGE);
    gl.PixelStorei(HV_GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(HV_GL_TEXTURE_2D, 0, HV_GL_RGBA8, static_cast<GLsizei>(info.width), static_cast<GLsizei>(info.height), 0,
                  HV_GL_RGBA, HV_GL_UNSIGNED_BYTE, pixels);
    gl.GenerateMipmap(HV_GL_TEXTURE_2D);
    gl.BindTexture(HV_GL_TEXTURE_2D, static_cast<GLuint>(previous));
    cache.textures[asset] = name;
    return static_cast<ImTextureID>(name);
}
