/*
 * Fills the editor's single process-wide table of GL entry points by name through the loader the
 * caller passes, and hands it out read-only through gl_functions. load_gl_functions fills a local
 * table and copies it over the global one only at the end, so each load replaces every entry at
 * once. loaded is true only when every name resolved, and the helpers check it before calling any
 * entry.
 */
#include "gl/gl_functions.h"

namespace {

// The one table of the process: the GL context it belongs to is process-wide as well.
GlFunctions g_gl;

template <typename Fn>
void load_one(GlProcLoader loader, const char* name, Fn& slot, std::string& missing) {
    // The loader returns a generic function pointer, and the cast gives it the slot's exact
    // signature. A null result leaves the slot null and adds the name to missing, for example
    // "glFinish, glScissor".
    slot = reinterpret_cast<Fn>(loader(name));
    if (!slot) missing += (missing.empty() ? "" : ", ") + std::string(name);
}

} // namespace

bool load_gl_functions(GlProcLoader loader, std::string& missing) {
    missing.clear();
    GlFunctions gl;
    // Without a loader the global table is still overwritten with the empty one, so entries from
    // an earlier load cannot outlive a failed one.
    if (!loader) {
        missing = "no loader";
        g_gl = gl;
        return false;
    }
    load_one(loader, "glGenTextures", gl.GenTextures, missing);
    load_one(loader, "glDeleteTextures", gl.DeleteTextures, missing);
    load_one(loader, "glBindTexture", gl.BindTexture, missing);
    load_one(loader, "glTexParameteri", gl.TexParameteri, missing);
    load_one(loader, "glTexImage2D", gl.TexImage2D, missing);
    load_one(loader, "glPixelStorei", gl.PixelStorei, missing);
    load_one(loader, "glGenerateMipmap", gl.GenerateMipmap, missing);
    load_one(loader, "glGetIntegerv", gl.GetIntegerv, missing);
    load_one(loader, "glGetFloatv", gl.GetFloatv, missing);
    load_one(loader, "glGenFramebuffers", gl.GenFramebuffers, missing);
    load_one(loader, "glDeleteFramebuffers", gl.DeleteFramebuffers, missing);
    load_one(loader, "glBindFramebuffer", gl.BindFramebuffer, missing);
    load_one(loader, "glFramebufferTexture2D", gl.FramebufferTexture2D, missing);
    load_one(loader, "glCheckFramebufferStatus", gl.CheckFramebufferStatus, missing);
    load_one(loader, "glViewport", gl.Viewport, missing);
    load_one(loader, "glClearColor", gl.ClearColor, missing);
    load_one(loader, "glClear", gl.Clear, missing);
    load_one(loader, "glReadPixels", gl.ReadPixels, missing);
    load_one(loader, "glFinish", gl.Finish, missing);
    load_one(loader, "glEnable", gl.Enable, missing);
    load_one(loader, "glDisable", gl.Disable, missing);
    load_one(loader, "glIsEnabled", gl.IsEnabled, missing);
    load_one(loader, "glScissor", gl.Scissor, missing);
    load_one(loader, "glGenBuffers", gl.GenBuffers, missing);
    load_one(loader, "glDeleteBuffers", gl.DeleteBuffers, missing);
    load_one(loader, "glBindBuffer", gl.BindBuffer, missing);
    load_one(loader, "glBufferData", gl.BufferData, missing);
    load_one(loader, "glMapBufferRange", gl.MapBufferRange, missing);
    load_one(loader, "glUnmapBuffer", gl.UnmapBuffer, missing);
    // Every name is attempted before this check, so missing lists all the absent entries and not
    // just the first.
    gl.loaded = missing.empty();
    g_gl = gl;
    return gl.loaded;
}

const GlFunctions& gl_functions() { return g_gl; }
