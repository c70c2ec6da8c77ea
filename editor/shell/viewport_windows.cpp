#include "shell/viewport_windows.h"

#include "ui/widgets.h"
#include "shell/native_window.h"

#include <imgui.h>
#include <imgui_internal.h> // the toolkit window a viewport holds
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <vector>

namespace {

// The toolkit's platform callbacks carry no user data of ours, so the wrapped originals and the
// windows held back live here (listed with the editor's other process-wide state).
struct ViewportHooks {
    void (*create)(ImGuiViewport*) = nullptr;
    void (*show)(ImGuiViewport*) = nullptr;
    bool installed = false;
    bool screenshot = false;
    bool main_shown = false;
    std::vector<ImGuiID> held; // viewports whose windows wait for the main window
};
ViewportHooks g_hooks;

GLFWwindow* window_of(const ImGuiViewport* vp) {
    return vp ? static_cast<GLFWwindow*>(vp->PlatformHandle) : nullptr;
}
bool decorated(const ImGuiViewport* vp) { return !(vp->Flags & ImGuiViewportFlags_NoDecoration); }

// A dialog sized to its content (the toolkit resizes it every frame) is not resizable by the
// user: its window gets fixed size hints, which GLFW renews at every size the toolkit sets.
bool sized_to_content(ImGuiViewport* vp) {
    const ImGuiWindow* w = static_cast<ImGuiViewportP*>(vp)->Window;
    return w && (w->Flags & ImGuiWindowFlags_AlwaysAutoResize);
}

void on_create_window(ImGuiViewport* vp) {
    g_hooks.create(vp);
    apply_dark_caption(window_of(vp));
    if (!decorated(vp)) return;
    const bool fixed = sized_to_content(vp);
    if (fixed) glfwSetWindowAttrib(window_of(vp), GLFW_RESIZABLE, GLFW_FALSE);
    mark_dialog_window(window_of(vp), !fixed, kColourPanel);
    const ImGuiViewport* parent = ImGui::FindViewportByID(vp->ParentViewportId);
    if (!window_of(parent)) parent = ImGui::GetMainViewport();
    set_window_owner(window_of(vp), window_of(parent));
}

void show_now(ImGuiViewport* vp) {
    g_hooks.show(vp);
    if (decorated(vp) && window_of(vp)) glfwFocusWindow(window_of(vp));
}

void on_show_window(ImGuiViewport* vp) {
    if (g_hooks.screenshot) return;
    if (g_hooks.main_shown) {
        show_now(vp);
    } else if (std::find(g_hooks.held.begin(), g_hooks.held.end(), vp->ID) == g_hooks.held.end()) {
        g_hooks.held.push_back(vp->ID);
    }
}

} // namespace

void install_viewport_window_hooks(bool screenshot_mode) {
    ImGuiPlatformIO& pio = ImGui::GetPlatformIO();
    if (g_hooks.installed || !pio.Platform_CreateWindow || !pio.Platform_ShowWindow) return;
    g_hooks = ViewportHooks{
            pio.Platform_CreateWindow, pio.Platform_ShowWindow, true, screenshot_mode, false, {}};
    pio.Platform_CreateWindow = on_create_window;
    pio.Platform_ShowWindow = on_show_window;
}

void main_window_shown() {
    if (!g_hooks.installed || g_hooks.main_shown) return;
    g_hooks.main_shown = true;
    for (ImGuiID id : g_hooks.held) {
        ImGuiViewport* vp = ImGui::FindViewportByID(id); // it may have closed meanwhile
        if (vp && window_of(vp)) show_now(vp);
    }
    g_hooks.held.clear();
}

void remove_viewport_window_hooks() {
    if (!g_hooks.installed) return;
    ImGuiPlatformIO& pio = ImGui::GetPlatformIO();
    pio.Platform_CreateWindow = g_hooks.create;
    pio.Platform_ShowWindow = g_hooks.show;
    g_hooks = ViewportHooks{};
}
