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
