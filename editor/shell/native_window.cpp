/*
 * Asks X11 directly, through GLFW's native accessors, for what GLFW itself does not offer: one
 * window owned by another, the pointer's position on the screen, a dark frame variant and the
 * marks of a dialog window. Every function does nothing, or answers false or 0, unless the build
 * has HV_HAVE_X11, GLFW runs on its X11 platform and a display is open. A build with X11 may still
 * run GLFW on another platform, which is why each call asks glfwGetPlatform first. Each property
 * change is followed by XFlush, so the request goes to the server at once rather than waiting in
 * Xlib's buffer.
 */
#include "shell/native_window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <initializer_list>
#include <vector>

#if HV_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// GLFW's X11 accessors (glfw3native.h declares them too, but also wants the Xrandr headers).
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);
#endif

void set_window_owner(GLFWwindow* window, GLFWwindow* owner) {
    // A window cannot be made transient for itself, so the same window on both sides is refused
    // like a null one.
    if (!window || !owner || window == owner) return;
#if HV_HAVE_X11
    if (glfwGetPlatform() != GLFW_PLATFORM_X11) return;
    Display* display = glfwGetX11Display();
    if (!display) return;
    // Sets WM_TRANSIENT_FOR on the owned window, naming the owner's X11 id.
    XSetTransientForHint(display, glfwGetX11Window(window), glfwGetX11Window(owner));
    XFlush(display);
#endif
}

unsigned long x11_window_id(GLFWwindow* window) {
#if HV_HAVE_X11
    if (window && glfwGetPlatform() == GLFW_PLATFORM_X11) return glfwGetX11Window(window);
#endif
    (void)window;
    return 0;
}

bool pointer_position(int& x, int& y) {
#if HV_HAVE_X11
    if (glfwGetPlatform() != GLFW_PLATFORM_X11) return false;
    Display* display = glfwGetX11Display();
    if (!display) return false;
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    // Asks relative to the root window, so x and y come back in root coordinates; the child
    // window, window-relative position and button mask are read only to be dropped. Xlib answers
    // False when the pointer is on another screen.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask))
        return false;
    return true;
#else
    (void)x;
    (void)y;
    return false;
#endif
}

void apply_dark_caption(GLFWwindow* window) {
    if (!window) return;
#if HV_HAVE_X11
    if (glfwGetPlatform() != GLFW_PLATFORM_X11) return;
    Display* display = glfwGetX11Display();
    if (!display) return;
    const Atom variant = XInternAtom(display, "_GTK_THEME_VARIANT", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    static const unsigned char kDark[] = "dark";
    // Format 8 makes the property a list of bytes, and the count 4 takes the four letters without
    // the terminating NUL.
    XChangeProperty(display, glfwGetX11Window(window), variant, utf8, 8, PropModeReplace, kDark, 4);
    XFlush(display);
#endif
}

#if HV_HAVE_X11
namespace {

// Interns every name and writes them all as one ATOM property in format 32, replacing what the
// property held; Xlib takes 32-bit items as longs, which matches the Atom vector.
void set_atoms(Display* d, Window w, const char* property,
               std::initializer_list<const char*> names) {
    std::vector<Atom> atoms;
    for (const char* n : names) atoms.push_back(XInternAtom(d, n, False));
    XChangeProperty(d, w, XInternAtom(d, property, False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
}

// The Motif hints the window managers read for the functions and buttons a frame offers.
void set_motif_functions(Display* d, Window w, bool resizable) {
    // Bits of the Motif hint fields: flags tells which of the functions and decorations fields are
    // filled in. Minimise and maximise are left out simply by not setting their bits.
    constexpr unsigned long kFunctions = 1, kDecorations = 2;
    constexpr unsigned long kFuncResize = 2, kFuncMove = 4, kFuncClose = 32;
    constexpr unsigned long kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16;
    // Five long-sized fields, matching the five 32-bit items the property is written with below.
    struct {
        unsigned long flags, functions, decorations;
        long input_mode;
        unsigned long status;
    } hints{kFunctions | kDecorations, kFuncMove | kFuncClose | (resizable ? kFuncResize : 0),
            kDecorBorder | kDecorTitle | kDecorMenu | (resizable ? kDecorResize : 0), 0, 0};
    const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    XChangeProperty(d, w, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hints), 5);
}

} // namespace
#endif

void mark_dialog_window(GLFWwindow* window, bool resizable, unsigned rgb) {
    if (!window) return;
#if HV_HAVE_X11
    if (glfwGetPlatform() != GLFW_PLATFORM_X11) return;
    Display* d = glfwGetX11Display();
    if (!d) return;
    const Window w = glfwGetX11Window(window);
    set_atoms(d, w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DIALOG"});
    // Replaces the whole state list, so any state set on the window earlier is dropped.
    set_atoms(d, w, "_NET_WM_STATE", {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    set_motif_functions(d, w, resizable);
    // The colour the server fills the window with until the first frame is drawn.
    XSetWindowBackground(d, w, rgb);
    XFlush(d);
#else
    (void)resizable;
    (void)rgb;
#endif
}
