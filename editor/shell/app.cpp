// app.cpp — one run of the editor: start-up in a fixed order (GLFW, a hidden window with an
// OpenGL 3.3 core context, the toolkit with docking, fonts, theme, back ends, the editor state
// and the command line's options), the frame loop, the unattended screenshot and export runs,
// and the orderly shutdown.
#include "shell/app.h"

#include "files/app_paths.h"
#include "files/autosave.h"
#include "files/field_stills.h"
#include "files/file_commands.h"
#include "gl/gl_functions.h"
#include "gl/gl_helpers.h"
#include "files/layout_file.h"
#include "files/png_export.h"
#include "files/video_export.h"
#include "shell/apply_options.h"
#include "shell/connect_shell.h"
#include "shell/desktop_integration.h"
#include "state/editor_state.h"
#include "shell/frame.h"
#include "shell/frame_pacing.h"
#include "shell/native_window.h"
#include "shell/run_options.h"
#include "shell/splash.h"
#include "shell/splash_picture.h"
#include "ui/theme.h"
#include "ui/ui_fonts.h"
#include "shell/viewport_windows.h"
#include "shell/window_icon.h"
#include "shell/window_title.h"

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Screenshot runs draw this many frames before the picture is taken, so that fonts, the dock
// layout and every panel have settled.
constexpr int kShotPasses = 40;
// Export runs draw a few frames first so that faces requested by the canvas are in the atlas.
constexpr int kExportPass = 3;
// Video frames rendered per pass: an export run spreads the interface's own drawing over many;
// the editor keeps a few so that it stays responsive.
constexpr int kVideoFramesPerRun = 8;
constexpr int kVideoFramesPerEditorFrame = 2;

void on_glfw_error(int code, const char* description) {
    std::fprintf(stderr, "GLFW error %d: %s\n", code, description ? description : "");
}

// GLFW's file-drop callback; the window's user pointer is the editor of the run (null once it
// is gone).
void on_drop(GLFWwindow* window, int count, const char** paths) {
    auto* editor = static_cast<EditorState*>(glfwGetWindowUserPointer(window));
    if (!editor || count <= 0) return;
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) list.emplace_back(paths[i] ? paths[i] : "");
    drop_files(*editor, list);
}

// What lives for the whole run next to the EditorState.
struct Session {
    explicit Session(const RunOptions& o) : options(o) {}
    const RunOptions& options;
    GLFWwindow* window = nullptr;
    LayoutFile layout;       // the panel layout of interactive runs
    std::string layout_note; // why the layout file was skipped, for the status line
    bool viewports = false;
    OffscreenTarget target; // hidden runs draw here
    FieldStillsPlan stills; // --fields: one export per entry, from kExportPass on
    size_t still = 0;       // the entry being exported (or reported)
    std::string caption;    // last caption handed to the window
    PacingInput pacing;     // what the loop knows to decide how long to wait for events
    int exit_status = 0;
    bool shown = false;
};

GLFWwindow* create_window() {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // The names the desktop entry's StartupWMClass and the window system match the window by.
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "halvorn-designer");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "halvorn-designer");
    glfwWindowHintString(GLFW_WAYLAND_APP_ID, "halvorn-designer");
    return glfwCreateWindow(1600, 900, "Halvorn Title Designer", nullptr, nullptr);
}

void set_up_toolkit(Session& s) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_DockingEnable;
    const bool own_windows = !s.options.hidden_run() || s.options.real_dialogs;
    if (own_windows && !s.options.exporting()) io.ConfigFlags |= ImGuiConfigFlags_ViewportsEnable;
    io.IniFilename = nullptr; // hidden runs use the default dock layout, always
    if (!s.options.hidden_run()) {
        s.layout.path = prepare_layout_file();
        load_layout_file(s.layout, s.layout_note);
    }
    io.ConfigWindowsMoveFromTitleBarOnly = true;
}

float content_scale(GLFWwindow* window) {
    float x = 1.0f, y = 1.0f;
    glfwGetWindowContentScale(window, &x, &y);
    return x > 0.0f ? x : 1.0f;
}

// Ends a run that failed before the toolkit existed.
int fail_early(GLFWwindow* window, const char* message) {
    close_splash(0.0);
    if (message) std::fprintf(stderr, "%s\n", message);
    if (window) glfwDestroyWindow(window);
    glfwTerminate();
    return 1;
}

// Where this pass's export goes: the --export-png or --export-video path, or the path of the
// current still (for a video without the ".png" the stills' paths are given).
std::string export_target(const Session& s) {
    if (s.still >= s.stills.stills.size()) return s.options.export_path();
    const std::string& path = s.stills.stills[s.still].path;
    const std::string& pattern = s.options.export_path();
    const bool png_added = png_export_path(pattern) != pattern && path.size() >= 4;
    return s.options.export_video.empty() || !png_added ? path : path.substr(0, path.size() - 4);
}

// --fields: reads the data and plans one still per entry before anything is drawn or written.
bool prepare_stills(Session& s, const EditorState& state) {
    const std::string& file = s.options.fields_path;
    if (file.empty()) return true;
    std::string error;
    if (!s.options.exporting()) {
        error = "--fields needs --export-png or --export-video";
    } else {
        s.stills = plan_field_stills_file(state.document, file, s.options.export_path());
        error = s.stills.error;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "could not use %s: %s\n", file.c_str(), error.c_str());
        return false;
    }
    for (const std::string& w : s.stills.warnings)
        std::fprintf(stderr, "%s: %s\n", file.c_str(), w.c_str());
    return true;
}

// An export run writes nothing when a file it was given could not be opened: a picture of the
// empty or half-made title would pass for the one asked for.
bool refuse_unopened_export(const Session& s, const std::vector<std::string>& unopened) {
    if (unopened.empty() || !s.options.exporting()) return true;
    for (const std::string& file : unopened)
        std::fprintf(stderr, "nothing written to %s: could not open %s\n",
                     s.options.export_path().c_str(), file.c_str());
    return false;
}

void prepare_pass(Session& s, EditorState& state, int pass) {
    if (!s.options.hidden_run()) return;
    if (s.options.screenshot_mode() && s.options.preview_direction != 2) {
        state.preview.mode = s.options.preview_direction == 1 ? PreviewMode::Out : PreviewMode::In;
        state.preview.time = s.options.preview_time;
        state.preview.playing = false;
    }
    if (s.options.animate_tab && pass == 2) state.inspector.request_animate_tab = true;
    bind_offscreen(&s.target);
}

// Interactive runs wait for events while nothing on screen moves (shell/frame_pacing.h); hidden
// runs, and the passes before the window shows, never wait.
void wait_for_events(Session& s, const EditorState& state) {
    const double wait =
            s.options.hidden_run() || !s.shown ? 0.0 : frame_wait_seconds(state.redraw, s.pacing);
    if (wait > 0.0)
        glfwWaitEventsTimeout(wait);
    else
        glfwPollEvents();
}

// One frame of catch_up_queued_input: the back ends stay out (their clock and mouse polling
// belong to drawn frames), the clock moves a step, the extra OS windows follow the last frame
// but are not drawn.
void catch_up_frame(Session& s, EditorState& state) {
    constexpr float kCatchUpStep = 0.001f; // seconds
    if (s.viewports) {
        ImGui::UpdatePlatformWindows();
        glfwMakeContextCurrent(s.window);
    }
    ImGui::GetIO().DeltaTime = kCatchUpStep;
    ImGui::NewFrame();
    build_frame(state);
    ImGui::Render();
}

void render_frame(Session& s, EditorState& state, int pass) {
    update_font_cache(state.fonts);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    note_new_input(s.pacing);
    const bool video = !s.options.export_video.empty();
    const bool exporting = s.options.exporting() && pass >= kExportPass;
    run_input_frame([&] {
        ImGui::NewFrame();
        build_frame(state);
        if (exporting && !video && s.stills.stills.empty())
            request_png_export(state, s.options.export_png);
        request_video_frames(state, video ? kVideoFramesPerRun : kVideoFramesPerEditorFrame);
        ImGui::Render();
    });
    if (!exporting) catch_up_queued_input([&] { catch_up_frame(s, state); });
    int w = 0, h = 0;
    glfwGetFramebufferSize(s.window, &w, &h);
    const GlFunctions& gl = gl_functions();
    gl.Viewport(0, 0, w, h);
    gl.ClearColor(0.07f, 0.075f, 0.09f, 1.0f);
    gl.Clear(HV_GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (!exporting) finish_png_export(state);
    finish_video_frames(state, video);
    note_frame_end(s.pacing);
}

// Says on standard error how the export of this pass (a still's, or the only one) ended; a
// failure (why not empty) sets the exit status and leaves the other stills to be written.
void report_export(Session& s, const std::string& path, const std::string& why) {
    if (!why.empty()) s.exit_status = 1;
    if (!s.stills.stills.empty())
        std::fputs(still_report(s.still, s.stills.stills.size(), path, why, ::isatty(STDERR_FILENO))
                           .c_str(),
                   stderr);
    else if (why.empty())
        std::fprintf(stderr, "wrote %s\n", path.c_str());
    else
        std::fprintf(stderr, "could not write %s: %s\n", path.c_str(), why.c_str());
}

// Rasterises the export requested in this pass and writes it, or writes every still of the
// data; sets the exit status.
void write_export(Session& s, EditorState& state) {
    auto report = [&](const std::string& path, const std::string& why) {
        report_export(s, path, why);
        ++s.still;
    };
    if (!s.stills.stills.empty()) return write_field_stills(state, s.stills, report);
    const std::string path = png_export_path(s.options.export_png);
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    std::string why;
    if (!rasterize_export(state, pixels, w, h, &why))
        report(path, why);
    else
        report(path, tc_write_png(path.c_str(), w, h, pixels.data()) == 0 ? "" : tc_last_error());
}

// --export-video: starts the video of the current still (or the one video) before its frames
// are drawn; false (reported) when it could not start.
bool start_video(Session& s, EditorState& state) {
    if (s.still < s.stills.stills.size())
        apply_field_still(state.document, s.stills, s.stills.stills[s.still]);
    const RunOptions& o = s.options;
    VideoExportOptions v;
    v.path = export_target(s);
    v.codec = o.video_codec;
    v.hold = o.video_hold;
    v.phase = o.video_phase == 0   ? VideoPhase::In
              : o.video_phase == 1 ? VideoPhase::Out
                                   : VideoPhase::All;
    v.fps = o.video_fps;
    if (o.size_given) {
        v.width = o.new_width;
        v.height = o.new_height;
    }
    std::string error, note;
    if (!parse_background(o.background, v.background)) {
        error = "--background takes a colour as RRGGBB, not \"" + o.background + "\"";
    } else if (start_video_export(state, v, max_texture_side(), error, note)) {
        if (!note.empty()) std::fprintf(stderr, "%s: %s\n", v.path.c_str(), note.c_str());
        return true;
    }
    report_export(s, v.path, error);
    return false;
}

// After a pass of --export-video: reports a finished video and starts the next still's; false
// once the last has ended.
bool video_pass_done(Session& s, EditorState& state) {
    // A single video shows its frames on a terminal; stills show their entries (still_report).
    const bool frames_line = ::isatty(STDERR_FILENO) && s.stills.stills.empty();
    if (const VideoExportProgress p = video_export_progress(state); p.running) {
        if (frames_line)
            std::fprintf(stderr, "\r%s: frame %lld of %lld", export_target(s).c_str(),
                         static_cast<long long>(p.written), static_cast<long long>(p.total));
        return true;
    }
    if (state.video_export) { // this still's video ended in this pass
        if (frames_line) std::fputc('\n', stderr);
        report_export(s, export_target(s), video_export_result(state));
        state.video_export.reset();
        ++s.still;
    }
    while (s.still < std::max<size_t>(1, s.stills.stills.size())) {
        if (start_video(s, state)) return true;
        ++s.still; // a failing still is reported; the others are still written
    }
    if (!s.stills.stills.empty())
        apply_field_still(state.document, s.stills, FieldStill{}); // the title as designed again
    return false;
}

void capture_shot(Session& s) {
    bind_offscreen(&s.target);
    std::vector<uint8_t> pixels = read_rgba_top_down(s.target.width, s.target.height);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255; // the window has no meaningful alpha
    const char* path = s.options.shot_path.c_str();
    if (tc_write_png(path, s.target.width, s.target.height, pixels.data()) == 0)
        std::fprintf(stderr, "wrote %s\n", path);
    else
        std::fprintf(stderr, "could not write %s\n", path);
}

void update_platform_windows(Session& s) {
    if (!s.viewports) return;
    ImGui::UpdatePlatformWindows();
    if (s.shown && !s.options.hidden_run()) ImGui::RenderPlatformWindowsDefault();
    glfwMakeContextCurrent(s.window);
}

void update_caption(Session& s, const EditorState& state) {
    const std::string caption = window_title(state);
    if (caption == s.caption) return;
    s.caption = caption;
    glfwSetWindowTitle(s.window, caption.c_str());
}

// One pass of the loop; false when the loop ends.
bool run_pass(Session& s, EditorState& state, int pass) {
    if (state.quit) return false;
    prepare_pass(s, state, pass);
    wait_for_events(s, state);
    if (glfwWindowShouldClose(s.window)) {
        glfwSetWindowShouldClose(s.window, GLFW_FALSE);
        request_quit(state);
    }
    if (glfwGetWindowAttrib(s.window, GLFW_ICONIFIED)) {
        glfwWaitEventsTimeout(0.1);
        return true;
    }
    render_frame(s, state, pass);
    save_layout_file(s.layout, false);
    if (!s.options.export_video.empty() && pass >= kExportPass) {
        glfwSwapBuffers(s.window); // the driver lets go of each pass's resources at the swap
        return video_pass_done(s, state);
    }
    if (!s.options.export_png.empty() && pass >= kExportPass) {
        write_export(s, state);
        return false;
    }
    update_platform_windows(s);
    if (s.options.screenshot_mode() && pass == kShotPasses) {
        capture_shot(s);
        return false;
    }
    glfwSwapBuffers(s.window);
    if (!s.options.hidden_run() && pass == 3) {
        close_splash(1.0);
        glfwShowWindow(s.window);
        glfwMaximizeWindow(s.window);
        glfwFocusWindow(s.window);
        apply_dark_caption(s.window);
        s.shown = true;
        s.pacing.last_input =
                ImGui::GetTime(); // the shown, maximised window settles before the loop rests
        main_window_shown();      // dialogs opened meanwhile show above it now
    }
    update_caption(s, state);
    return true;
}

void shut_down(Session& s, std::unique_ptr<EditorState>& state) {
    if (!s.options.save_path.empty() && !save_to_path(*state, s.options.save_path))
        std::fprintf(stderr, "could not save %s\n", s.options.save_path.c_str());
    destroy_offscreen(s.target);
    close_splash(0.0); // a run that ended before its window showed
    remove_viewport_window_hooks();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    glfwSetWindowUserPointer(s.window, nullptr);
    // A normal end leaves nothing to recover.
    remove_autosave(*state);
    state.reset(); // frees the document and the textures while the context is current
    save_layout_file(s.layout, true);
    ImGui::DestroyContext();
    glfwDestroyWindow(s.window);
    glfwTerminate();
}

} // namespace

// GLFW 3.4 tries Wayland before X11; on an X session without Wayland (Xvfb, plain X11) that
// only prints the Wayland client's complaint, so X11 is asked for directly there.
static bool set_env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

static void choose_glfw_platform() {
    if (!set_env("WAYLAND_DISPLAY") && set_env("DISPLAY"))
        glfwInitHint(GLFW_PLATFORM, GLFW_PLATFORM_X11);
}

static bool init_glfw() {
    glfwSetErrorCallback(on_glfw_error);
    choose_glfw_platform();
    if (glfwInit()) return true;
    // GLFW's own text names no cause a user can act on when there is simply no display.
    if (!set_env("DISPLAY") && !set_env("WAYLAND_DISPLAY"))
        std::fprintf(stderr, "no display: set DISPLAY or WAYLAND_DISPLAY\n");
    return false;
}

int run_editor(const RunOptions& options) {
    if (!options.splash_shot.empty()) {
        return write_splash_shot(assets_folder(), options.splash_shot, kProgramVersion) ? 0 : 1;
    }
    // The splash is a window, so GLFW comes up first; the association is repaired while it shows.
    if (!init_glfw()) return 1;
    if (!options.hidden_run()) {
        show_splash(assets_folder(), kProgramVersion);
        register_file_association(desktop_places(assets_folder()));
    }
    Session s(options);
    s.window = create_window();
    if (!s.window)
        return fail_early(
                nullptr,
                "Could not create an OpenGL 3.3 window. Please update your graphics driver.");
    set_window_icon(s.window, assets_folder());
    apply_dark_caption(s.window);
    glfwMakeContextCurrent(s.window);
    glfwSwapInterval(1);
    std::string missing;
    if (!load_gl_functions(glfwGetProcAddress, missing))
        return fail_early(s.window, "Missing OpenGL functions (framebuffer objects required).");

    set_up_toolkit(s);
    const float scale = content_scale(s.window);
    auto state = std::make_unique<EditorState>();
    glfwSetWindowUserPointer(s.window, state.get()); // for the file-drop callback
    load_ui_fonts(state->fonts, assets_folder(), scale);
    apply_theme(scale);
    ImGui_ImplGlfw_InitForOpenGL(s.window, true);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    s.viewports = (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_ViewportsEnable) &&
                  (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_PlatformHasViewports);
    if (s.viewports) install_viewport_window_hooks(options.screenshot_mode());
    glfwSetDropCallback(s.window, on_drop);

    state->unattended = options.unattended();
    // Screenshot runs ask with the path prompt, which they can picture, unless real dialogs are
    // asked for.
    state->file_dialog.external_allowed = !options.hidden_run() || options.real_dialogs;
    state->file_dialog.owner_window = x11_window_id(s.window);
    state->dialogs.test_press = options.test_press;
    start_up(*state);
    connect_shell(*state);
    scan_for_recovery(*state); // not in unattended runs
    if (!s.layout_note.empty()) set_status(*state, s.layout_note, true);
    const std::vector<std::string> unopened = apply_run_options(*state, options);
    bool run = refuse_unopened_export(s, unopened) && prepare_stills(s, *state);
    if (!run) s.exit_status = 1;
    if (run && options.hidden_run()) {
        int w = 0, h = 0;
        glfwGetFramebufferSize(s.window, &w, &h);
        if (!create_offscreen(s.target, w, h)) { // hidden runs cannot draw without it
            std::fprintf(stderr, "Missing OpenGL functions (framebuffer objects required).\n");
            s.exit_status = 1;
            run = false;
        }
    }
    for (int pass = 1; run && run_pass(s, *state, pass); ++pass) {}
    shut_down(s, state);
    return s.exit_status;
}
