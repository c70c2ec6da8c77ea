// splash.cpp — the splash window. Its picture is drawn once with glDrawPixels into a context of
// its own (any OpenGL version will do), with premultiplied alpha so that a compositing window
// manager shows the rounded corners transparent; it is drawn again whenever the window system
// asks for it, with the previous context put back.
#include "shell/splash.h"

#include "shell/native_window.h"
#include "shell/splash_picture.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// The splash of the run (listed with the editor's other process-wide state: GLFW's refresh
// callback carries no data of ours).
struct Splash {
    GLFWwindow* window = nullptr;
    std::vector<uint8_t> rows; // premultiplied RGBA, bottom row first, as glDrawPixels reads
    int width = 0;
    int height = 0;
    std::chrono::steady_clock::time_point shown;
};
Splash g_splash;

void draw_splash(GLFWwindow* window) {
    if (window != g_splash.window) return;
    GLFWwindow* previous = glfwGetCurrentContext();
    glfwMakeContextCurrent(window);
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window, &fw, &fh);
    glViewport(0, 0, fw, fh);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2f(-1.0f, -1.0f); // bottom-left corner
    glPixelZoom(float(fw) / float(g_splash.width), float(fh) / float(g_splash.height));
    glDrawPixels(g_splash.width, g_splash.height, GL_RGBA, GL_UNSIGNED_BYTE, g_splash.rows.data());
    glfwSwapBuffers(window);
    glfwMakeContextCurrent(previous);
}

// The monitor under the pointer, else the primary one.
GLFWmonitor* monitor_under_pointer() {
    int px = 0, py = 0, count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (pointer_position(px, py)) {
        for (int i = 0; i < count; ++i) {
            int x = 0, y = 0;
            glfwGetMonitorPos(monitors[i], &x, &y);
            const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
            if (mode && px >= x && py >= y && px < x + mode->width && py < y + mode->height)
                return monitors[i];
        }
    }
    return glfwGetPrimaryMonitor();
}

void keep_rows(const RgbaPicture& picture) {
    g_splash.width = picture.width;
    g_splash.height = picture.height;
    g_splash.rows.resize(picture.pixels.size());
    const size_t stride = size_t(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* src = &picture.pixels[size_t(y) * stride];
        uint8_t* dst = &g_splash.rows[size_t(picture.height - 1 - y) * stride];
        for (size_t i = 0; i < stride; i += 4) {
            const unsigned a = src[i + 3];
            for (size_t c = 0; c < 3; ++c) dst[i + c] = uint8_t((src[i + c] * a + 127) / 255);
            dst[i + 3] = uint8_t(a);
        }
    }
}

GLFWwindow* create_splash_window(int width, int height) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_FLOATING, GLFW_TRUE);
    glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_TRUE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "halvorn-designer");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "halvorn-designer-splash");
    GLFWwindow* window =
            glfwCreateWindow(width, height, "Halvorn Title Designer", nullptr, nullptr);
    glfwDefaultWindowHints(); // the main window asks for its own
    return window;
}

} // namespace

void show_splash(const std::string& assets_dir, const std::string& version) {
    if (g_splash.window) return;
    GLFWmonitor* monitor = monitor_under_pointer();
    float sx = 1.0f, sy = 1.0f;
    if (monitor) glfwGetMonitorContentScale(monitor, &sx, &sy);
    RgbaPicture picture;
    if (!make_splash_picture(assets_dir, sx * 96.0f > 143.0f, version, picture)) return;
    keep_rows(picture);
    GLFWwindow* window = create_splash_window(picture.width, picture.height);
    if (!window) return;
    g_splash.window = window;
    // Wayland places windows itself (and GLFW would only complain about the position).
    if (monitor && glfwGetPlatform() != GLFW_PLATFORM_WAYLAND) {
        int x = 0, y = 0, w = 0, h = 0;
        glfwGetMonitorWorkarea(monitor, &x, &y, &w, &h);
        glfwSetWindowPos(window, x + (w - picture.width) / 2, y + (h - picture.height) / 2);
    }
    glfwSetWindowRefreshCallback(window, draw_splash);
    glfwShowWindow(window);
    draw_splash(window);
    glfwPollEvents(); // let the window system map it now, not at the first frame
    g_splash.shown = std::chrono::steady_clock::now();
}

void close_splash(double minimum_seconds) {
    if (!g_splash.window) return;
    using namespace std::chrono;
    const auto until = g_splash.shown +
                       duration_cast<steady_clock::duration>(duration<double>(minimum_seconds));
    while (steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
    GLFWwindow* previous = glfwGetCurrentContext();
    glfwDestroyWindow(g_splash.window);
    if (previous != g_splash.window) glfwMakeContextCurrent(previous);
    g_splash = Splash{};
}
