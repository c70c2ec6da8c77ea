// canvas_panel.cpp — the Canvas panel: the scene (backgrounds, layers, guides), the labels, the
// interaction and its overlays, the empty-title card, the context menu and the zoom bar.
#include "canvas/canvas_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "canvas/canvas_interaction.h"
#include "canvas/layer_cache.h"
#include "canvas/canvas_math.h"
#include "canvas/canvas_parts.h"
#include "gl/texture_cache.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

// Title rectangle on screen at the view's zoom, plus its overlap with the panel. `visible` is
// false when the two do not overlap, so callers can skip the fill and the grid.
struct TitleRect {
    ImVec2 min, max;         // the whole title on screen
    ImVec2 vis_min, vis_max; // its part inside the panel
    bool visible;
};

TitleRect title_rect(const EditorState& s, const PanelRect& panel, const RenderView& v) {
    TitleInfo info{};
    title_info(s, info);
    TitleRect r{};
    r.min = ImVec2(v.origin_x, v.origin_y);
    // The origin is the title's top-left corner and its size is the title's pixel size times zoom.
    // For example, 1920×1080 at zoom 0.5 from (100, 50) ends at (1060, 590).
    r.max = ImVec2(v.origin_x + static_cast<float>(info.width) * v.zoom,
                   v.origin_y + static_cast<float>(info.height) * v.zoom);
    r.vis_min = ImVec2(std::max(r.min.x, panel.min.x), std::max(r.min.y, panel.min.y));
    r.vis_max = ImVec2(std::min(r.max.x, panel.max.x), std::min(r.max.y, panel.max.y));
    // Strict comparisons, so an overlap of zero width or height counts as not visible.
    r.visible = r.vis_max.x > r.vis_min.x && r.vis_max.y > r.vis_min.y;
    return r;
}

// #CCCCCC with white 12-pixel squares anchored at the title's corner, only where visible.
void draw_checkerboard(ImDrawList* dl, const TitleRect& t) {
    constexpr float cell = 12.0f;
    dl->AddRectFilled(t.vis_min, t.vis_max, hex_colour(0xCCCCCC));
    // Counts columns and rows from the title's corner, not the panel's, so the pattern moves with
    // the title when panning. For example, 30 pixels of title hidden on the left gives c0 =
    // floor(2.5) = 2.
    const int c0 = static_cast<int>(std::floor((t.vis_min.x - t.min.x) / cell));
    const int c1 = static_cast<int>(std::ceil((t.vis_max.x - t.min.x) / cell));
    const int r0 = static_cast<int>(std::floor((t.vis_min.y - t.min.y) / cell));
    const int r1 = static_cast<int>(std::ceil((t.vis_max.y - t.min.y) / cell));
    for (int row = r0; row < r1; ++row) {
        // Starting at c0 plus the parity of (c0 + row) makes col + row even. Stepping by 2 keeps
        // it even, so cell (0, 0) and every cell diagonal to it is white.
        for (int col = c0 + ((c0 + row) & 1); col < c1; col += 2) {
            // Each square is cut to the visible part; squares cut to nothing are skipped below.
            const ImVec2 a(std::max(t.min.x + col * cell, t.vis_min.x),
                           std::max(t.min.y + row * cell, t.vis_min.y));
            const ImVec2 b(std::min(t.min.x + (col + 1) * cell, t.vis_max.x),
                           std::min(t.min.y + (row + 1) * cell, t.vis_max.y));
            if (b.x > a.x && b.y > a.y) dl->AddRectFilled(a, b, IM_COL32_WHITE);
        }
    }
}

void draw_title_background(const EditorState& s, ImDrawList* dl, const TitleRect& t) {
    if (!t.visible) return;
    // Any background other than Black, Green or Custom gets the checkerboard.
    switch (s.view.background) {
    case CanvasBackground::Black: dl->AddRectFilled(t.vis_min, t.vis_max, IM_COL32_BLACK); break;
    case CanvasBackground::Green:
        dl->AddRectFilled(t.vis_min, t.vis_max, hex_colour(0x00B140));
        break;
    case CanvasBackground::Custom: {
        const float* c = s.view.custom_background;
        // The custom background is read as three floats (red, green, blue) drawn opaque.
        dl->AddRectFilled(t.vis_min, t.vis_max, ImGui::GetColorU32(ImVec4(c[0], c[1], c[2], 1.0f)));
        break;
    }
    default: draw_checkerboard(dl, t); break;
    }
}

// Layer parts outside the title stay visible, dimmed.
void dim_outside(ImDrawList* dl, const PanelRect& p, const TitleRect& t) {
    const ImU32 col = hex_colour(kColourWell, 199.0f / 255.0f);
    // Four bands around the title, each clamped into the panel. Top and bottom span the full
    // width, while left and right lie between them, so no area is dimmed twice. A title wholly
    // above the panel clamps top and bottom to p.min.y, and the bottom band then covers
    // everything.
    const float top = std::clamp(t.min.y, p.min.y, p.max.y),
                bottom = std::clamp(t.max.y, p.min.y, p.max.y);
    const float left = std::clamp(t.min.x, p.min.x, p.max.x),
                right = std::clamp(t.max.x, p.min.x, p.max.x);
    dl->AddRectFilled(p.min, ImVec2(p.max.x, top), col);
    dl->AddRectFilled(ImVec2(p.min.x, bottom), p.max, col);
    dl->AddRectFilled(ImVec2(p.min.x, top), ImVec2(left, bottom), col);
    dl->AddRectFilled(ImVec2(right, top), ImVec2(p.max.x, bottom), col);
}

void draw_grid(const EditorState& s, ImDrawList* dl, const TitleRect& t, const RenderView& v) {
    const float step = static_cast<float>(s.view.grid_spacing);
    // No grid when spacing is not positive or when lines would be under 4 screen pixels apart. For
    // example, spacing 10 at zoom 0.3 is 3 pixels, so nothing is drawn.
    if (!s.view.grid || step <= 0.0f || step * v.zoom < 4.0f || !t.visible) return;
    const ImU32 col = selection_blue(56.0f / 255.0f);
    // Title width and height in title pixels, not screen pixels.
    const float w = (t.max.x - t.min.x) / v.zoom, h = (t.max.y - t.min.y) / v.zoom;
    // Only the lines inside the visible part; the others would be clipped anyway.
    const float x0 = std::max(step, std::ceil((t.vis_min.x - t.min.x) / v.zoom / step) * step);
    // Stops before the title's far edge and after the visible right edge.
    for (float x = x0; x < w && t.min.x + x * v.zoom <= t.vis_max.x; x += step) {
        // Flooring and adding 0.5 puts the 1-pixel line on a pixel centre so it stays sharp.
        const float sx = std::floor(t.min.x + x * v.zoom) + 0.5f;
        dl->AddLine(ImVec2(sx, t.vis_min.y), ImVec2(sx, t.vis_max.y), col, 1.0f);
    }
    const float y0 = std::max(step, std::ceil((t.vis_min.y - t.min.y) / v.zoom / step) * step);
    for (float y = y0; y < h && t.min.y + y * v.zoom <= t.vis_max.y; y += step) {
        const float sy = std::floor(t.min.y + y * v.zoom) + 0.5f;
        dl->AddLine(ImVec2(t.vis_min.x, sy), ImVec2(t.vis_max.x, sy), col, 1.0f);
    }
}

void draw_safe_areas(const EditorState& s, ImDrawList* dl, const TitleRect& t) {
    if (!s.view.safe_areas) return;
    // Two frames centred on the title, at 93% and 90% of its size, then a small cross at the
    // centre. For example, a 1000-pixel-wide title gets a 930-pixel frame inset 35 pixels per
    // side.
    const ImVec2 c((t.min.x + t.max.x) * 0.5f, (t.min.y + t.max.y) * 0.5f);
    const ImVec2 size(t.max.x - t.min.x, t.max.y - t.min.y);
    auto frame = [&](float f, ImU32 col) {
        dl->AddRect(ImVec2(c.x - size.x * f * 0.5f, c.y - size.y * f * 0.5f),
                    ImVec2(c.x + size.x * f * 0.5f, c.y + size.y * f * 0.5f), col, 0.0f, 0, 1.0f);
    };
    frame(0.93f, hex_colour(kColourOrange, 102.0f / 255.0f));
    frame(0.90f, out_colour(115.0f / 255.0f));
    const ImU32 cross = IM_COL32(255, 255, 255, 70);
    dl->AddLine(ImVec2(c.x - 8.0f, c.y), ImVec2(c.x + 8.0f, c.y), cross, 1.0f);
    dl->AddLine(ImVec2(c.x, c.y - 8.0f), ImVec2(c.x, c.y + 8.0f), cross, 1.0f);
}

void draw_layers_of_canvas(EditorState& s, ImDrawList* dl, const RenderView& v) {
    // Test text is tied to the document serial it was made for; once another document is open it
    // is switched off.
    if (s.live.test_text_on && s.live.test_text_title != s.document_serial)
        s.live.test_text_on = false;
    // Both caches are created on first draw and kept in the state across frames.
    if (!s.textures) s.textures = std::make_shared<TextureCache>();
    if (!s.layer_geometry) s.layer_geometry = std::make_shared<LayerGeometryCache>();
    // The test texts reach the renderer only while test text is on; otherwise null is passed.
    LayerRenderer r{&s.fonts, s.textures.get(), s.live.test_text_on ? &s.live.test_texts : nullptr,
                    s.layer_geometry.get()};
    // Edit phase at the playhead by default. A running preview switches to its in or out phase at
    // the preview's own time.
    int32_t phase = TC_PHASE_EDIT;
    float time = s.playhead;
    if (s.preview.mode != PreviewMode::Off) {
        phase = s.preview.mode == PreviewMode::Out ? TC_PHASE_OUT : TC_PHASE_IN;
        time = s.preview.time;
    }
    draw_layers(r, dl, s.document, v, phase, time);
}

} // namespace

void draw_canvas_scene(EditorState& s, ImDrawList* dl, const PanelRect& panel,
                       const RenderView& view) {
    // Order matters: panel fill, shadow, title background, layers, then dimming, frame, grid and
    // safe areas on top of the layers.
    const TitleRect t = title_rect(s, panel, view);
    dl->AddRectFilled(panel.min, panel.max, hex_colour(kColourWell));
    // Drop shadow: the title rectangle moved 4 pixels right and down, translucent black, mostly
    // hidden behind the background.
    dl->AddRectFilled(ImVec2(t.min.x + 4.0f, t.min.y + 4.0f),
                      ImVec2(t.max.x + 4.0f, t.max.y + 4.0f), IM_COL32(0, 0, 0, 89));
    draw_title_background(s, dl, t);
    // Hides layer parts outside the title. The max() calls keep the clip rectangle from being
    // inverted when the title is off-panel.
    if (!s.view.show_off_canvas)
        dl->PushClipRect(
                t.vis_min,
                ImVec2(std::max(t.vis_min.x, t.vis_max.x), std::max(t.vis_min.y, t.vis_max.y)),
                true);
    draw_layers_of_canvas(s, dl, view);
    // Push and pop are chosen by the same flag, so the clip pushed above is popped here and only
    // here.
    if (s.view.show_off_canvas)
        dim_outside(dl, panel, t);
    else
        dl->PopClipRect();
    // One-pixel frame drawn just outside the title edge.
    dl->AddRect(ImVec2(t.min.x - 1.0f, t.min.y - 1.0f), ImVec2(t.max.x + 1.0f, t.max.y + 1.0f),
                hex_colour(kColourFrame), 0.0f, 0, 1.0f);
    draw_grid(s, dl, t, view);
    draw_safe_areas(s, dl, t);
}

void draw_canvas_labels(EditorState& s, ImDrawList* dl, const PanelRect& panel,
                        const RenderView& view) {
    // Orange badge 8 pixels inside the visible title's top-left corner, marking test text as
    // unsaved.
    if (s.live.test_text_on) {
        const TitleRect t = title_rect(s, panel, view);
        const char* label = "TEST TEXT - not saved";
        const ImVec2 size = ImGui::CalcTextSize(label);
        const ImVec2 at(t.vis_min.x + 8.0f, t.vis_min.y + 8.0f);
        dl->AddRectFilled(at, ImVec2(at.x + size.x + 16.0f, at.y + size.y + 8.0f),
                          hex_colour(kColourOrange), 3.0f);
        dl->AddText(ImVec2(at.x + 8.0f, at.y + 4.0f), IM_COL32_BLACK, label);
    }
    // The rest is the preview label, shown only while a preview runs.
    if (s.preview.mode == PreviewMode::Off) return;
    const bool out = s.preview.mode == PreviewMode::Out;
    char line1[96];
    // For example, "PREVIEW  OUT  1.50 s"; snprintf cuts it to fit the 96-byte buffer.
    std::snprintf(line1, sizeof line1, "PREVIEW  %s  %.2f s", out ? "OUT" : "IN",
                  static_cast<double>(s.preview.time));
    const char* line2 = "Click the canvas or press Esc to edit";
    const ImVec2 a = ImGui::CalcTextSize(line1), b = ImGui::CalcTextSize(line2);
    const ImVec2 p(panel.min.x + 12.0f, panel.min.y + 12.0f);
    // Wide enough for the wider line plus 26 pixels before the text and 10 after; tall enough for
    // both lines plus 8 pixels above and below.
    const ImVec2 q(p.x + std::max(a.x, b.x) + 36.0f, p.y + a.y + b.y + 16.0f);
    dl->AddRectFilled(p, q, hex_colour(kColourWell, 235.0f / 255.0f));
    dl->AddRect(p, q, hex_colour(kColourLine), 0.0f, 0, 1.0f);
    // Centres the 6-pixel phase square on the first line. For example, a 16-pixel line gives sq =
    // p.y + 8 + 5.
    const float sq = p.y + 8.0f + (a.y - 6.0f) * 0.5f;
    dl->AddRectFilled(ImVec2(p.x + 10.0f, sq), ImVec2(p.x + 16.0f, sq + 6.0f),
                      out ? out_colour() : accent());
    dl->AddText(ImVec2(p.x + 26.0f, p.y + 8.0f), hex_colour(kColourText), line1);
    dl->AddText(ImVec2(p.x + 26.0f, p.y + 8.0f + a.y), disabled_text_colour(), line2);
}

namespace {

// One frame's mouse and key snapshot for handle_canvas_input.
CanvasInput gather_input(bool hovered) {
    const ImGuiIO& io = ImGui::GetIO();
    CanvasInput in;
    in.mouse = io.MousePos;
    in.left_pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    in.left_down = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    in.left_released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    in.left_double_click = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    in.right_pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    in.right_released = ImGui::IsMouseReleased(ImGuiMouseButton_Right);
    in.middle_pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Middle);
    in.middle_down = ImGui::IsMouseDown(ImGuiMouseButton_Middle);
    in.shift = io.KeyShift;
    in.ctrl = io.KeyCtrl;
    in.alt = io.KeyAlt;
    // Space is ignored while a text field takes typing, so typing a space never triggers canvas
    // behaviour.
    in.space = ImGui::IsKeyDown(ImGuiKey_Space) && !io.WantTextInput;
    // The wheel counts only over the canvas, so scrolling another panel never zooms it.
    in.wheel = hovered ? io.MouseWheel : 0.0f;
    in.hovered = hovered;
    return in;
}

bool title_is_empty(const EditorState& s) {
    return layer_count(s) == 0 && s.preview.mode == PreviewMode::Off;
}

} // namespace

void draw_canvas_panel(EditorState& s) {
    // Nothing is drawn without an open document.
    if (!s.document) return;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Leaves kZoomBarHeight for the zoom bar below; each side is at least 50 pixels even in a tiny
    // window.
    const ImVec2 size(std::max(avail.x, 50.0f), std::max(avail.y - kZoomBarHeight, 50.0f));
    const PanelRect panel{origin, ImVec2(origin.x + size.x, origin.y + size.y)};
    update_fit(s, size.x, size.y);

    ImGui::SetNextItemAllowOverlap(); // the empty-title card's buttons lie on top of it
    // An invisible button over the whole panel takes left, right and middle clicks, giving the
    // canvas its own hover and active state.
    ImGui::InvisibleButton("##canvas", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                                   ImGuiButtonFlags_MouseButtonMiddle);
    ImGui::SetItemKeyOwner(ImGuiKey_MouseWheelY); // the wheel zooms; it never scrolls the window
    // AllowWhenBlockedByActiveItem keeps hover true while an item is active.
    bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Channel 0 holds the scene and channel 1 the labels and overlays; merging puts channel 1 on
    // top whatever order they were filled in.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(0);
    dl->PushClipRect(panel.min, panel.max, true);
    RenderView view = canvas_view(s, panel.min);
    draw_canvas_scene(s, dl, panel, view);
    dl->PopClipRect();

    dl->ChannelsSetCurrent(1);
    dl->PushClipRect(panel.min, panel.max, true);
    draw_canvas_labels(s, dl, panel, view);
    dl->PopClipRect();
    // When the mouse is over the empty-title card, the canvas is treated as not hovered, so clicks
    // on the card's buttons are not also canvas clicks.
    if (title_is_empty(s) && draw_empty_title_card(s, panel)) hovered = false;

    // Input runs after the scene is drawn, so the scene uses the view from before this frame's pan
    // or zoom.
    const CanvasOutcome outcome = handle_canvas_input(s, view, panel.min, gather_input(hovered));
    // A negative cursor leaves the mouse cursor unchanged.
    if (outcome.cursor >= 0) ImGui::SetMouseCursor(outcome.cursor);
    // Only opens the popup; draw_canvas_context_menu below draws it.
    if (outcome.open_context_menu) ImGui::OpenPopup("##canvasctx");
    view = canvas_view(s, panel.min); // a pan or zoom of this frame shows at once in the overlays
    dl->ChannelsSetCurrent(1);
    dl->PushClipRect(panel.min, panel.max, true);
    // Selection outlines, handles and guides are not drawn during a preview.
    if (s.preview.mode == PreviewMode::Off) draw_canvas_overlays(s, dl, panel, view);
    dl->PopClipRect();
    dl->ChannelsMerge();

    draw_canvas_context_menu(s);
    // The zoom bar sits directly below the panel, as wide as it.
    draw_zoom_bar(s, ImVec2(panel.min.x, panel.max.y), size.x);
}
