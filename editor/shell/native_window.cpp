#include "shell/native_window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#if HV_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// GLFW's X11 accessors (glfw3native.h declares them too, but also wants the Xrandr headers).
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);
#endif

void set_window_owner(GLFWwindow* window, GLFWwindow* owner) {
    if (!window || !owner || window == owner) return;
#if HV_HAVE_X11
    if (glfwGetPlatform() != GLFW_PLATFORM_X11) return;
    Display* display = glfwGetX11Display();
    if (!display) return;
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
    XChangeProperty(display, glfwGetX11Window(window), variant, utf8, 8, PropModeReplace, kDark, 4);
    XFlush(display);
#endif
}
