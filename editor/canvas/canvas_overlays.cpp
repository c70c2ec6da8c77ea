// canvas_overlays.cpp — what the canvas shows of the selection and of a running drag.
#include <cmath>
#include <cstdio>

#include "canvas/canvas_interaction.h"
#include "canvas/canvas_math.h"
#include "canvas/canvas_parts.h"
#include "ui/widgets.h"
#include "state/editor_state.h"
#include "state/layer_geometry.h"

namespace {

// Maps the four corners from layer_corners to screen with the same origin + p * zoom mapping as
// the handles, and joins them into a closed outline.
void outline_layer(ImDrawList* dl, const ObjectRecord& rec, const RenderView& v, ImU32 col,
                   float thickness) {
    const auto corners = layer_corners(rec);
    ImVec2 pts[4];
    for (int i = 0; i < 4; ++i)
        pts[i] = ImVec2(v.origin_x + corners[size_t(i)].x * v.zoom,
                        v.origin_y + corners[size_t(i)].y * v.zoom);
    dl->AddPolyline(pts, 4, col, ImDrawFlags_Closed, thickness);
}

// Shown only while hovering with no drag running. It reads the mouse_in_title stored by
// handle_canvas_input and uses the same pick margin as press_left, so the outline marks the layer
// a left press would pick. Selected layers are skipped because draw_selection already outlines
// them.
void draw_hover(const EditorState& s, ImDrawList* dl, const RenderView& v) {
    if (!s.canvas.hovered || s.canvas.drag_mode != DragMode::None) return;
    const int32_t index =
            pick_layer(s, ImVec2(s.canvas.mouse_in_title[0], s.canvas.mouse_in_title[1]),
                       kPickMargin / v.zoom);
    ObjectRecord rec;
    if (index >= 0 && read_layer_at_playhead(s, index, rec) && !is_selected(s, rec.id))
        outline_layer(dl, rec, v, selection_blue(140.0f / 255.0f), 1.0f);
}

// The connector from the top-middle handle to the rotation handle is drawn first, so the handles
// paint over it. The resize handles are 9-pixel squares with a white fill and a blue border.
void draw_handles(ImDrawList* dl, const ObjectRecord& rec, const RenderView& v) {
    const auto h = canvas_handles(rec, v);
    dl->AddLine(h[1], h[kRotationHandle], selection_blue(), 1.0f);
    dl->AddCircleFilled(h[kRotationHandle], 5.5f, IM_COL32_WHITE);
    dl->AddCircle(h[kRotationHandle], 5.5f, selection_blue(), 0, 1.5f);
    for (int i = 0; i < 8; ++i) {
        const ImVec2 a(h[size_t(i)].x - 4.5f, h[size_t(i)].y - 4.5f),
                b(h[size_t(i)].x + 4.5f, h[size_t(i)].y + 4.5f);
        dl->AddRectFilled(a, b, IM_COL32_WHITE);
        dl->AddRect(a, b, selection_blue(), 0.0f, 0, 1.5f);
    }
}

// Ids with no readable layer are skipped. Locked layers get the idle colour and no handles.
// Handles appear only for a single unlocked selection, the same rule handle_layer uses for
// grabbing them.
void draw_selection(const EditorState& s, ImDrawList* dl, const RenderView& v) {
    ObjectRecord rec;
    for (ObjectId id : s.selection) {
        const int32_t index = tc_find_object(s.document, id);
        if (index < 0 || !read_layer_at_playhead(s, index, rec)) continue;
        outline_layer(dl, rec, v,
                      rec.locked ? hex_colour(kColourIdle, 204.0f / 255.0f) : selection_blue(),
                      1.5f);
        if (s.selection.size() == 1 && !rec.locked) draw_handles(dl, rec, v);
    }
}

// Shown only for a single-record move, resize or rotate, so moving several layers shows no label.
// It reads the layer's committed values at the playhead, so the numbers are the rounded results.
// The box sits 16 screen pixels below and right of the mouse, padded 5 pixels sideways and 3
// vertically.
void draw_drag_label(const EditorState& s, ImDrawList* dl) {
    const DragMode mode = s.canvas.drag_mode;
    if (s.canvas.start_records.size() != 1 ||
        (mode != DragMode::Move && mode != DragMode::Resize && mode != DragMode::Rotate))
        return;
    const int32_t index = tc_find_object(s.document, s.canvas.start_records[0].first);
    ObjectRecord rec;
    if (index < 0 || !read_layer_at_playhead(s, index, rec)) return;
    char text[64];
    if (mode == DragMode::Move)
        std::snprintf(text, sizeof text, "%d, %d", int(std::lround(rec.x)),
                      int(std::lround(rec.y)));
    else if (mode == DragMode::Resize)
        std::snprintf(text, sizeof text, "%d x %d", int(std::lround(rec.w)),
                      int(std::lround(rec.h)));
    else
        std::snprintf(text, sizeof text, "%.1f\xC2\xB0", static_cast<double>(rec.rotation));
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const ImVec2 at(mouse.x + 16.0f, mouse.y + 16.0f), size = ImGui::CalcTextSize(text);
    dl->AddRectFilled(at, ImVec2(at.x + size.x + 10.0f, at.y + size.y + 6.0f),
                      hex_colour(kColourWell, 235.0f / 255.0f));
    dl->AddText(ImVec2(at.x + 5.0f, at.y + 3.0f), hex_colour(kColourText), text);
}

// Flooring and adding 0.5 centres each 1-pixel line on a pixel, so it stays sharp. Guides span the
// whole panel and exist only while snap_move has filled them this frame.
void draw_guides(const EditorState& s, ImDrawList* dl, const PanelRect& p, const RenderView& v) {
    const ImU32 col = hex_colour(kGuidePink, 220.0f / 255.0f);
    for (float x : s.canvas.vertical_guides) {
        const float sx = std::floor(v.origin_x + x * v.zoom) + 0.5f;
        dl->AddLine(ImVec2(sx, p.min.y), ImVec2(sx, p.max.y), col, 1.0f);
    }
    for (float y : s.canvas.horizontal_guides) {
        const float sy = std::floor(v.origin_y + y * v.zoom) + 0.5f;
        dl->AddLine(ImVec2(p.min.x, sy), ImVec2(p.max.x, sy), col, 1.0f);
    }
}

// Drawn only after drag_moved is on, the same condition finish_marquee needs, so a plain click
// shows no rectangle. The corners are sorted as in finish_marquee.
void draw_marquee(const EditorState& s, ImDrawList* dl, const RenderView& v) {
    if (s.canvas.drag_mode != DragMode::Marquee || !s.canvas.drag_moved) return;
    const ImVec2 a(v.origin_x + s.canvas.drag_start[0] * v.zoom,
                   v.origin_y + s.canvas.drag_start[1] * v.zoom);
    const ImVec2 b(v.origin_x + s.canvas.mouse_in_title[0] * v.zoom,
                   v.origin_y + s.canvas.mouse_in_title[1] * v.zoom);
    const ImVec2 lo(std::fmin(a.x, b.x), std::fmin(a.y, b.y)),
            hi(std::fmax(a.x, b.x), std::fmax(a.y, b.y));
    dl->AddRectFilled(lo, hi, selection_blue(31.0f / 255.0f));
    dl->AddRect(lo, hi, selection_blue(204.0f / 255.0f), 0.0f, 0, 1.0f);
}

} // namespace

// Later calls paint over earlier ones, so the marquee and guides sit above the outlines, handles
// and drag label.
void draw_canvas_overlays(EditorState& s, ImDrawList* dl, const PanelRect& panel,
                          const RenderView& view) {
    draw_hover(s, dl, view);
    draw_selection(s, dl, view);
    draw_drag_label(s, dl);
    draw_guides(s, dl, panel, view);
    draw_marquee(s, dl, view);
}
