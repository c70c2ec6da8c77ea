// gl_functions.h — the OpenGL entry points the editor calls itself (picture textures, the
// off-screen framebuffer of Export PNG), loaded by name once at start-up. The toolkit's OpenGL
// back end keeps its own private loader; these are ours. The helpers that use them (texture
// upload, off-screen targets, read-back, the state guard) are in gl_helpers.h.
#pragma once

#include <string>

// Core-profile types and the few constants we use, spelled out so no GL header is needed.
using GLenum = unsigned int;
using GLint = int;
using GLuint = unsigned int;
using GLsizei = int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLfloat = float;
using GLsizeiptr = long;
using GLintptr = long;

constexpr GLenum HV_GL_TEXTURE_2D = 0x0DE1;
constexpr GLenum HV_GL_TEXTURE_BINDING_2D = 0x8069;
constexpr GLenum HV_GL_TEXTURE_MAG_FILTER = 0x2800;
constexpr GLenum HV_GL_TEXTURE_MIN_FILTER = 0x2801;
constexpr GLenum HV_GL_TEXTURE_WRAP_S = 0x2802;
constexpr GLenum HV_GL_TEXTURE_WRAP_T = 0x2803;
constexpr GLint HV_GL_LINEAR = 0x2601;
constexpr GLint HV_GL_LINEAR_MIPMAP_LINEAR = 0x2703;
constexpr GLint HV_GL_CLAMP_TO_EDGE = 0x812F;
constexpr GLenum HV_GL_RGBA = 0x1908;
constexpr GLint HV_GL_RGBA8 = 0x8058;
constexpr GLenum HV_GL_UNSIGNED_BYTE = 0x1401;
constexpr GLenum HV_GL_UNPACK_ALIGNMENT = 0x0CF5;
constexpr GLenum HV_GL_PACK_ALIGNMENT = 0x0D05;
constexpr GLenum HV_GL_FRAMEBUFFER = 0x8D40;
constexpr GLenum HV_GL_FRAMEBUFFER_BINDING = 0x8CA6; // the draw framebuffer's binding
constexpr GLenum HV_GL_READ_FRAMEBUFFER = 0x8CA8;
constexpr GLenum HV_GL_DRAW_FRAMEBUFFER = 0x8CA9;
constexpr GLenum HV_GL_READ_FRAMEBUFFER_BINDING = 0x8CAA;
constexpr GLenum HV_GL_COLOR_ATTACHMENT0 = 0x8CE0;
constexpr GLenum HV_GL_FRAMEBUFFER_COMPLETE = 0x8CD5;
constexpr GLenum HV_GL_VIEWPORT = 0x0BA2;
constexpr GLenum HV_GL_MAX_TEXTURE_SIZE = 0x0D33;
constexpr GLenum HV_GL_MAX_VIEWPORT_DIMS = 0x0D3A;
constexpr GLenum HV_GL_COLOR_CLEAR_VALUE = 0x0C22;
constexpr GLbitfield HV_GL_COLOR_BUFFER_BIT = 0x00004000;
constexpr GLenum HV_GL_SCISSOR_TEST = 0x0C11;
constexpr GLenum HV_GL_SCISSOR_BOX = 0x0C10;
constexpr GLenum HV_GL_PIXEL_PACK_BUFFER = 0x88EB;
constexpr GLenum HV_GL_PIXEL_PACK_BUFFER_BINDING = 0x88ED;
constexpr GLenum HV_GL_STREAM_READ = 0x88E1;
constexpr GLbitfield HV_GL_MAP_READ_BIT = 0x0001;

struct GlFunctions {
    void (*GenTextures)(GLsizei, GLuint*) = nullptr;
    void (*DeleteTextures)(GLsizei, const GLuint*) = nullptr;
    void (*BindTexture)(GLenum, GLuint) = nullptr;
    void (*TexParameteri)(GLenum, GLenum, GLint) = nullptr;
    void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                       const void*) = nullptr;
    void (*PixelStorei)(GLenum, GLint) = nullptr;
    void (*GenerateMipmap)(GLenum) = nullptr;
    void (*GetIntegerv)(GLenum, GLint*) = nullptr;
    void (*GetFloatv)(GLenum, GLfloat*) = nullptr;
    void (*GenFramebuffers)(GLsizei, GLuint*) = nullptr;
    void (*DeleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void (*BindFramebuffer)(GLenum, GLuint) = nullptr;
    void (*FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    GLenum (*CheckFramebufferStatus)(GLenum) = nullptr;
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*Clear)(GLbitfield) = nullptr;
    void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    void (*Finish)() = nullptr;
    void (*Enable)(GLenum) = nullptr;
    void (*Disable)(GLenum) = nullptr;
    GLboolean (*IsEnabled)(GLenum) = nullptr;
    void (*Scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*GenBuffers)(GLsizei, GLuint*) = nullptr;
    void (*DeleteBuffers)(GLsizei, const GLuint*) = nullptr;
    void (*BindBuffer)(GLenum, GLuint) = nullptr;
    void (*BufferData)(GLenum, GLsizeiptr, const void*, GLenum) = nullptr;
    void* (*MapBufferRange)(GLenum, GLintptr, GLsizeiptr, GLbitfield) = nullptr;
    GLboolean (*UnmapBuffer)(GLenum) = nullptr;
    bool loaded = false; // every entry point above was found
};

// Loader of one entry point by name, such as glfwGetProcAddress.
using GlProcLoader = void (*(*)(const char*))();

// Loads the table with the current context's loader. False when any entry point is missing;
// missing then lists their names, separated by ", ". Call once after the context is current.
bool load_gl_functions(GlProcLoader loader, std::string& missing);

// The process-wide table (one GL context serves the whole editor). Entries are null until
// load_gl_functions succeeded; check loaded before calling them.
const GlFunctions& gl_functions();
