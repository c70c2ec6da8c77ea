/*
 * Creates, binds and frees an off-screen colour target, reads back the bound framebuffer, and
 * uploads mipmapped textures, all through the editor's GL table; every function first checks that
 * the table is loaded and otherwise returns false, nothing, 0 or an empty vector. A target is
 * reset to an empty OffscreenTarget on a failed creation and on destroy, so zero ids always mean
 * there is nothing to free.
 */
#include "shell/offscreen.h"

#include "files/gl_functions.h"

#include <cstring>

bool create_offscreen(OffscreenTarget& t, int width, int height) {
    // Cleared first, so each early return leaves an empty target rather than stale ids.
    t = OffscreenTarget{};
    const GlFunctions& gl = gl_functions();
    if (width <= 0 || height <= 0 || !gl.loaded) return false;
    GLuint tex = 0, fbo = 0;
    gl.GenTextures(1, &tex);
    gl.BindTexture(HV_GL_TEXTURE_2D, tex);
    // A null pointer allocates the storage without filling it.
    gl.TexImage2D(HV_GL_TEXTURE_2D, 0, HV_GL_RGBA8, width, height, 0, HV_GL_RGBA, HV_GL_UNSIGNED_BYTE, nullptr);
    // Without mipmaps a minifying filter that needs them would leave the texture incomplete, so
    // both filters are plain linear.
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MIN_FILTER, HV_GL_LINEAR);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MAG_FILTER, HV_GL_LINEAR);
    gl.BindTexture(HV_GL_TEXTURE_2D, 0);
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(HV_GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(HV_GL_FRAMEBUFFER, HV_GL_COLOR_ATTACHMENT0, HV_GL_TEXTURE_2D, tex, 0);
    const bool complete = gl.CheckFramebufferStatus(HV_GL_FRAMEBUFFER) == HV_GL_FRAMEBUFFER_COMPLETE;
    // Back to the window's framebuffer; the target is bound only through bind_offscreen.
    gl.BindFramebuffer(HV_GL_FRAMEBUFFER, 0);
    // The ids are stored before the check, so destroy_offscreen frees both the texture and the
    // framebuffer.
    t = OffscreenTarget{fbo, tex, width, height};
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

std::vector<uint8_t> read_opaque_rgba(int width, int height) {
    const GlFunctions& gl = gl_functions();
    if (width <= 0 || height <= 0 || !gl.loaded) return {};
    // Bytes per row at four per pixel: a width of 1920 gives 7680.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottom_up(row * static_cast<size_t>(height));
    gl.PixelStorei(HV_GL_PACK_ALIGNMENT, 1);
    // GL returns rows bottom first.
    gl.ReadPixels(0, 0, width, height, HV_GL_RGBA, HV_GL_UNSIGNED_BYTE, bottom_up.data());
    std::vector<uint8_t> out(bottom_up.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * row], &bottom_up[static_cast<size_t>(height - 1 - y) * row], row);
    // Index 3 of each four-byte pixel is alpha.
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

uint32_t upload_mipmapped_texture(const uint8_t* rgba, int width, int height) {
    const GlFunctions& gl = gl_functions();
    if (!rgba || width <= 0 || height <= 0 || !gl.loaded) return 0;
    GLint previous = 0;
    // The current binding is saved here and restored at the end, so the caller's bound texture is
    // unchanged.
    gl.GetIntegerv(HV_GL_TEXTURE_BINDING_2D, &previous);
    GLuint tex = 0;
    gl.GenTextures(1, &tex);
    gl.BindTexture(HV_GL_TEXTURE_2D, tex);
    // The source rows are width*4 bytes with no padding between them.
    gl.PixelStorei(HV_GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(HV_GL_TEXTURE_2D, 0, HV_GL_RGBA8, width, height, 0, HV_GL_RGBA, HV_GL_UNSIGNED_BYTE, rgba);
    // Built from level 0 just uploaded; the minifying filter set next samples these levels.
    gl.GenerateMipmap(HV_GL_TEXTURE_2D);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MIN_FILTER, HV_GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MAG_FILTER, HV_GL_LINEAR);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_WRAP_S, HV_GL_CLAMP_TO_EDGE);
    gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_WRAP_T, HV_GL_CLAMP_TO_EDGE);
    gl.BindTexture(HV_GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return tex;
}

void delete_texture(uint32_t texture) {
    const GlFunctions& gl = gl_functions();
    // A zero id is skipped.
    if (texture && gl.loaded) gl.DeleteTextures(1, &texture);
}
