// canvas_interaction.h — mouse editing on the canvas: fit and zoom, pan, picking, marquee,
// moving with snapping, resizing, skewing and rotating with handles. The panel turns the
// toolkit's input into a CanvasInput each frame; tests build one by hand.
#pragma once

#include "canvas/layer_renderer.h"
#include "imgui.h"

struct EditorState;

// One frame of input as the canvas sees it. Positions are screen pixels.
struct CanvasInput {
    ImVec2 mouse{0, 0};
    bool left_pressed = false;
    bool left_down = false;
    bool left_released = false;
    bool left_double_click = false;
    bool right_pressed = false;
    bool right_released = false;
    bool middle_pressed = false;
    bool middle_down = false;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool space = false;   // Space held and no text field has keyboard focus
    float wheel = 0.0f;   // notches, positive away from the user
    bool hovered = false; // over the canvas area (not the empty-title card or zoom bar)
};

// What the frame's input asks of the panel besides editing.
struct CanvasOutcome {
    bool open_context_menu = false;
    int cursor = -1; // ImGuiMouseCursor to show, -1 to leave it
};

// Sets zoom (clamped to 0.02..16) keeping the title point at the panel's centre; clears fit
// requested and auto fit.
void set_zoom(EditorState& s, float zoom);
// Actual Size: zoom 1 with the title's top-left 20 screen pixels into the panel. Like any zoom
// it ends a requested fit and auto fit, so a later panel resize keeps the 100 % view.
void set_actual_size(EditorState& s);
// Applies a requested fit, or a refit on a panel resize while auto fit lasts; remembers the
// panel size.
void update_fit(EditorState& s, float panel_w, float panel_h);
// The view of the title in the panel at panel_min (origin floored to whole pixels).
RenderView canvas_view(const EditorState& s, ImVec2 panel_min);

// Index of the topmost visible, unlocked layer that contains the title point (widened by margin
// title pixels), as displayed at the playhead; -1 for none.
int32_t pick_layer(const EditorState& s, ImVec2 title_point, float margin);

// Runs the frame's interaction: presses when no drag runs (only when hovered), the running drag,
// the release. panel_min is the panel's top-left (screen).
CanvasOutcome handle_canvas_input(EditorState& s, const RenderView& view, ImVec2 panel_min,
                                  const CanvasInput& in);
