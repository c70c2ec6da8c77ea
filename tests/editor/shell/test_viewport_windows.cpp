// Dialogs in OS windows of their own (multi-viewports) under a real X display: a dialog opened
// while the main window is still hidden, as the error for a missing file given on the command
// line is, must show above the main window, owned by it, with the focus. Without a display the
// tests run again in a child process under xvfb-run (no window manager there: the stacking is
// the order in which windows were shown and raised).
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "display_run.h"
#include "files/file_commands.h"
#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"
#include "shell/editor_state.h"
#include "shell/frame.h"
#include "shell/viewport_windows.h"

#if HV_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);
#endif

namespace {

TEST(ViewportWindows, RunUnderXvfbWithoutADisplay) {
    const hvtest::DisplayRerun r = hvtest::rerun_under_xvfb("ViewportWindowsX11.*");
    if (!r.ran) GTEST_SKIP() << r.why_not;
    EXPECT_EQ(r.child.status, 0) << r.child.out;
    EXPECT_EQ(r.child.out.find("[  SKIPPED ]"), std::string::npos) << r.child.out;
}

#if HV_HAVE_X11

// A hidden main window with an OpenGL 3.3 context and the toolkit with viewports on, as the
// program starts (one window for the suite, never torn down, as in the export tests).
class ViewportWindowsX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!hvtest::have_display() || !glfwInit()) return;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        main_window = glfwCreateWindow(800, 600, "main", nullptr, nullptr);
    }
    void SetUp() override {
        if (!main_window || glfwGetPlatform() != GLFW_PLATFORM_X11)
            GTEST_SKIP() << "no X11 display or no OpenGL 3.3 context";
        glfwMakeContextCurrent(main_window);
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_DockingEnable | ImGuiConfigFlags_ViewportsEnable;
        io.Fonts->AddFontDefault();
        ImGui_ImplGlfw_InitForOpenGL(main_window, true);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        ASSERT_TRUE(io.BackendFlags & ImGuiBackendFlags_PlatformHasViewports);
        install_viewport_window_hooks(false);
    }
    void TearDown() override {
        if (!main_window || !ImGui::GetCurrentContext()) return;
        remove_viewport_window_hooks();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
        glfwHideWindow(main_window);
    }
    // One pass of the program's frame loop, drawing the modal dialogs only.
    void pass(EditorState& s) {
        glfwPollEvents();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        draw_modal_dialogs(s);
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        ImGui::UpdatePlatformWindows();
        ImGui::RenderPlatformWindowsDefault();
        glfwMakeContextCurrent(main_window);
    }
    // The OS window of the first viewport after the main one; null when there is none.
    static GLFWwindow* dialog_window() {
        for (const ImGuiViewport* vp : ImGui::GetPlatformIO().Viewports)
            if (vp != ImGui::GetMainViewport() && vp->PlatformHandle)
                return static_cast<GLFWwindow*>(vp->PlatformHandle);
        return nullptr;
    }
    // Place of a window among the root's children, bottom first; -1 when not found.
    static int stacking_place(GLFWwindow* w) {
        Display* d = glfwGetX11Display();
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        int place = -1;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i)
                if (children[i] == glfwGetX11Window(w)) place = static_cast<int>(i);
            XFree(children);
        }
        return place;
    }

    static inline GLFWwindow* main_window = nullptr;
};

TEST_F(ViewportWindowsX11, ErrorDialogOpenedAtStartShowsAboveTheMainWindowWithFocus) {
    EditorState s;
    show_error(s, "Could not open the title", "missing.hvnt: cannot open 'missing.hvnt'");
    pass(s);
    pass(s); // the program shows its main window on the third pass
    GLFWwindow* dialog = dialog_window();
    ASSERT_NE(dialog, nullptr) << "the error dialog has a window of its own";
    EXPECT_FALSE(glfwGetWindowAttrib(dialog, GLFW_VISIBLE))
            << "held back while the main window is hidden";

    glfwShowWindow(main_window);
    glfwFocusWindow(main_window);
    main_window_shown();
    for (int i = 0; i < 3; ++i) pass(s);
    ASSERT_EQ(dialog_window(), dialog);
    EXPECT_TRUE(glfwGetWindowAttrib(dialog, GLFW_VISIBLE));
    EXPECT_TRUE(glfwGetWindowAttrib(dialog, GLFW_FOCUSED)) << "the dialog takes the focus";
    EXPECT_GT(stacking_place(dialog), stacking_place(main_window))
            << "the dialog lies above the main window";
    Window owner = 0;
    ASSERT_TRUE(XGetTransientForHint(glfwGetX11Display(), glfwGetX11Window(dialog), &owner));
    EXPECT_EQ(owner, glfwGetX11Window(main_window)) << "owned by the main window";
}

#endif

} // namespace
