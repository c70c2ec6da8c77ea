// canvas_parts.h — the pieces the Canvas panel is drawn from, shared by the canvas files only.
#pragma once

#include "canvas/layer_renderer.h"
#include "imgui.h"

struct EditorState;

// Screen rectangle of the panel (the canvas area without the zoom bar).
struct PanelRect {
    ImVec2 min;
    ImVec2 max;
};

// Lower layer: panel background, drop shadow, title background, layers, dimming, frame, grid,
// safe areas.
void draw_canvas_scene(EditorState& s, ImDrawList* dl, const PanelRect& panel,
                       const RenderView& view);
// Upper layer: the test-text label and the preview label.
void draw_canvas_labels(EditorState& s, ImDrawList* dl, const PanelRect& panel,
                        const RenderView& view);
// Upper layer: hover and selection outlines, handles, drag label, guides, marquee.
void draw_canvas_overlays(EditorState& s, ImDrawList* dl, const PanelRect& panel,
                          const RenderView& view);

// The empty-title card when the title has no layers and no preview runs. Returns whether the
// mouse is over it.
bool draw_empty_title_card(EditorState& s, const PanelRect& panel);
// The "##canvasctx" context menu (open it with ImGui::OpenPopup first).
void draw_canvas_context_menu(EditorState& s);
// The 36-pixel zoom bar under the canvas, its top-left at pos and width wide. Returns whether
// the mouse is over it.
bool draw_zoom_bar(EditorState& s, ImVec2 pos, float width);

// Colours of the canvas only, 0xRRGGBB (the rest come from the palette in ui/palette.h).
constexpr unsigned kGuidePink = 0xFF28A0;
