// Dialogs in OS windows of their own (multi-viewports) under a real X display: a dialog opened
// while the main window is still hidden, as the error for a missing file given on the command
// line is, must show above the main window, owned by it, with the focus. Without a display the
// tests run again in a child process under xvfb-run (no window manager there: the stacking is
// the order in which windows were shown and raised).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "display_run.h"
#include "files/file_dialogs.h"
#include "imgui_internal.h"
#include "scoped_env.h"
#include "files/file_commands.h"
#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"
#include "state/editor_state.h"
#include "files/modal_dialogs.h"
#include "shell/frame.h"
#include "shell/viewport_windows.h"

#if HV_HAVE_X11
#include <X11/Xatom.h>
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

// Atoms of a window's atom-list property, by name.
std::vector<std::string> atom_names(GLFWwindow* w, const char* property) {
    Display* d = glfwGetX11Display();
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> out;
    if (XGetWindowProperty(d, glfwGetX11Window(w), XInternAtom(d, property, False), 0, 64, False,
                           XA_ATOM, &type, &format, &n, &after, &data) == Success &&
        data) {
        for (unsigned long i = 0; i < n; ++i) {
            char* name = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i]);
            out.emplace_back(name ? name : "");
            if (name) XFree(name);
        }
        XFree(data);
    }
    return out;
}

bool has(const std::vector<std::string>& list, const char* name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A dialog sized to its content is a dialog to the window manager: no taskbar entry, no
// minimise or maximise, and fixed size hints that follow its size.
TEST_F(ViewportWindowsX11, ADialogSizedToItsContentIsAFixedDialogWindow) {
    EditorState s;
    glfwShowWindow(main_window);
    main_window_shown();
    show_error(s, "Could not open the title", "missing.hvnt: cannot open 'missing.hvnt'");
    for (int i = 0; i < 4; ++i) pass(s);
    GLFWwindow* dialog = dialog_window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(has(atom_names(dialog, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(has(atom_names(dialog, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG"));

    Display* d = glfwGetX11Display();
    const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, glfwGetX11Window(dialog), motif, 0, 5, False, motif, &type,
                                 &format, &n, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(n, 5u);
    const unsigned long* hints = reinterpret_cast<unsigned long*>(data);
    constexpr unsigned long kMinimize = 8, kMaximize = 16, kResize = 2;
    EXPECT_TRUE(hints[0] & 1) << "functions given";
    EXPECT_EQ(hints[1] & (kMinimize | kMaximize | kResize), 0u) << "no minimise, maximise, resize";
    XFree(data);

    int w = 0, h = 0;
    glfwGetWindowSize(dialog, &w, &h);
    XSizeHints size{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d, glfwGetX11Window(dialog), &size, &supplied));
    EXPECT_TRUE((size.flags & PMinSize) && (size.flags & PMaxSize));
    EXPECT_EQ(size.min_width, w);
    EXPECT_EQ(size.max_width, w);
    EXPECT_EQ(size.min_height, h);
    EXPECT_EQ(size.max_height, h);
    s.dialogs.test_press = "OK";
    for (int i = 0; i < 3; ++i) pass(s);
}

// The note shown while a file dialog program runs stays inside the main window: as a window of
// its own it could open above the program's window and take the keyboard from it.
TEST_F(ViewportWindowsX11, TheFileDialogNoteStaysInTheMainWindow) {
    const std::filesystem::path bin =
            std::filesystem::temp_directory_path() / ("hv_note_" + std::to_string(::getpid()));
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "zenity") << "#!/bin/sh\nsleep 30\n";
    std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
    hvtest::ScopedEnv env;
    env.set("PATH", bin.string() + ":/usr/bin:/bin");
    EditorState s;
    s.file_dialog.external_allowed = true;
    glfwShowWindow(main_window);
    main_window_shown();
    ask_for_path(s, PathRequest{PathKind::OpenFile, "Open", "Halvorn Title", "*.hvnt"},
                 [](const std::string&) {});
    ASSERT_TRUE(file_dialog_running(s));
    for (int i = 0; i < 4; ++i) pass(s);
    EXPECT_EQ(dialog_window(), nullptr) << "no OS window of its own";
    const ImGuiWindow* note = ImGui::FindWindowByName("Waiting for the file dialog");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->Active || note->WasActive) << "the note shows";
    EXPECT_EQ(note->Viewport, ImGui::GetMainViewport());
    cancel_file_dialog(s);
    for (int i = 0; i < 2; ++i) pass(s);
    std::filesystem::remove_all(bin);
}

#endif

} // namespace
