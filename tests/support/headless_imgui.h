// headless_imgui.h — a Dear ImGui context without a window, for driving widgets and panels from
// tests frame by frame. Header-only.
//
//   HeadlessImGui ui;                       // fresh context: 1280 x 800, 1/60 s per frame
//   ui.frame([&] { clicked = text_button("OK"); });   // one frame inside a full-screen window
//   ImVec2 at = ui.last_item_centre;        // remembered by ui.remember_item() in the body
//   ui.click(at);                           // press + release, two frames with the given body
//
// Input goes through the toolkit's event queue (AddMousePosEvent, AddMouseButtonEvent,
// AddKeyEvent) and is seen by the *next* frame, as with a real back end. Modifiers are key
// events (ImGuiMod_Ctrl, ImGuiMod_Shift). The font atlas is built by the toolkit itself:
// RendererHasTextures is set and every texture request is marked as done after each frame, so no
// GL is needed. The display size and delta time are fixed; the clock (ImGui::GetTime) advances by
// dt per frame. Settings and logs are not written to disk.
//
// One HeadlessImGui at a time per thread: it becomes the current context and destroys it (and
// restores the previous current one) when it goes.
#pragma once

#include <functional>

#include "imgui.h"
#include "imgui_internal.h"

class HeadlessImGui {
public:
    explicit HeadlessImGui(ImVec2 display = ImVec2(1280, 800), float dt = 1.0f / 60.0f) : dt_(dt) {
        previous_ = ImGui::GetCurrentContext();
        ctx_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = display;
        io.DeltaTime = dt;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.ConfigFlags |= ImGuiConfigFlags_DockingEnable;
        io.Fonts->AddFontDefault();
    }
    ~HeadlessImGui() {
        if (in_frame_) end_frame();
        ImGui::DestroyContext(ctx_);
        ImGui::SetCurrentContext(previous_ == ctx_ ? nullptr : previous_);
    }
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    ImGuiContext* context() const { return ctx_; }
    ImGuiIO& io() { return ImGui::GetIO(); }

    // [Frames] ---------------------------------------------------------------------------------

    // A bare frame: NewFrame ... Render. The body opens its own windows.
    void raw_frame(const std::function<void()>& body) {
        begin_raw();
        if (body) body();
        end_frame();
    }
    // A frame whose body runs inside one borderless window covering the display ("##harness"),
    // with the cursor at (window_padding) from the top-left.
    void frame(const std::function<void()>& body) {
        begin_frame();
        if (body) body();
        end_frame();
    }
    void begin_raw() {
        ImGui::GetIO().DeltaTime = dt_;
        ImGui::NewFrame();
        in_frame_ = true;
        in_window_ = false;
    }
    void begin_frame() {
        begin_raw();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##harness", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus);
        in_window_ = true;
    }
    void end_frame() {
        if (in_window_) ImGui::End();
        in_window_ = false;
        ImGui::Render();
        in_frame_ = false;
        settle_textures();
    }
    // Runs n frames of body (input queued before is spread over them by the toolkit).
    void frames(int n, const std::function<void()>& body) {
        for (int i = 0; i < n; ++i) frame(body);
    }

    // Inside a body: remember the last item's rectangle (for clicks and drags afterwards).
    void remember_item() {
        last_item_min = ImGui::GetItemRectMin();
        last_item_max = ImGui::GetItemRectMax();
        last_item_centre = ImVec2((last_item_min.x + last_item_max.x) / 2,
                                  (last_item_min.y + last_item_max.y) / 2);
    }
    ImVec2 last_item_min{0, 0}, last_item_max{0, 0}, last_item_centre{0, 0};

    // [Input] (seen by the next frame)
    // -------------------------------------------------------------

    void mouse_move(ImVec2 p) { ImGui::GetIO().AddMousePosEvent(p.x, p.y); }
    void mouse_button(int button, bool down) { ImGui::GetIO().AddMouseButtonEvent(button, down); }
    void mouse_wheel(float dx, float dy) { ImGui::GetIO().AddMouseWheelEvent(dx, dy); }
    void key(ImGuiKey k, bool down) { ImGui::GetIO().AddKeyEvent(k, down); }
    void modifiers(bool ctrl, bool shift, bool alt = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(ImGuiMod_Ctrl, ctrl);
        io.AddKeyEvent(ImGuiMod_Shift, shift);
        io.AddKeyEvent(ImGuiMod_Alt, alt);
    }
    void type_text(const char* utf8) { ImGui::GetIO().AddInputCharactersUTF8(utf8); }

    // [Gestures] (each runs the frames it needs with body) ----------------------------------------

    // Hover at p for one frame, press for one frame, release for one frame. Returns nothing; the
    // body records what the widget reported (the release frame is where buttons report a click).
    void click(ImVec2 p, const std::function<void()>& body, int button = 0) {
        mouse_move(p);
        frame(body);
        mouse_button(button, true);
        frame(body);
        mouse_button(button, false);
        frame(body);
    }
    // Press at from, move in `steps` frames to to, release: 3 + steps frames.
    void drag(ImVec2 from, ImVec2 to, int steps, const std::function<void()>& body,
              int button = 0) {
        mouse_move(from);
        frame(body);
        mouse_button(button, true);
        frame(body);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            mouse_move(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
            frame(body);
        }
        mouse_button(button, false);
        frame(body);
    }
    // Key down for one frame, up for the next.
    void press_key(ImGuiKey k, const std::function<void()>& body) {
        key(k, true);
        frame(body);
        key(k, false);
        frame(body);
    }

private:
    // Stand-in renderer: every texture request is honoured at once.
    void settle_textures() {
        int next_id = 1;
        for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
            if (tex->Status == ImTextureStatus_WantCreate ||
                tex->Status == ImTextureStatus_WantUpdates) {
                if (tex->GetTexID() == ImTextureID_Invalid)
                    tex->SetTexID(static_cast<ImTextureID>(next_id));
                tex->SetStatus(ImTextureStatus_OK);
            } else if (tex->Status == ImTextureStatus_WantDestroy && tex->UnusedFrames > 0) {
                tex->SetTexID(ImTextureID_Invalid);
                tex->SetStatus(ImTextureStatus_Destroyed);
            }
            ++next_id;
        }
    }

    ImGuiContext* ctx_ = nullptr;
    ImGuiContext* previous_ = nullptr;
    float dt_;
    bool in_frame_ = false;
    bool in_window_ = false;
};
