// canvas_interaction.cpp — fit and zoom, pan, picking and pressing, dragging, release.
//
// [SECTION] View
// [SECTION] Picking
// [SECTION] Press
// [SECTION] Drag
// [SECTION] Release and entry point
#include "canvas/canvas_interaction.h"

#include <algorithm>
#include <cmath>

#include "state/transport.h"
#include "canvas/canvas_math.h"
#include "state/editor_state.h"
#include "state/layer_geometry.h"

namespace {

// Inverts the title-to-screen mapping origin + p * zoom used for drawing: with origin_x 100 and
// zoom 2, screen x 300 gives title x 100. set_zoom, wheel_zoom and fit_view all clamp zoom to at
// least kMinZoom, so the division stays finite after any of them.
ImVec2 to_title(const RenderView& v, ImVec2 screen) {
    return ImVec2((screen.x - v.origin_x) / v.zoom, (screen.y - v.origin_y) / v.zoom);
}

// Title pixels dragged since the press.
ImVec2 drag_delta(const EditorState& s) {
    // Both operands are title pixels. press_left sets drag_start, and handle_canvas_input sets
    // mouse_in_title at the top of every call, so the result runs from the press to this frame's
    // mouse. In Pan mode drag_start holds screen pixels instead, and this helper is not reached
    // there.
    return ImVec2(s.canvas.mouse_in_title[0] - s.canvas.drag_start[0],
                  s.canvas.mouse_in_title[1] - s.canvas.drag_start[1]);
}

} // namespace

// [SECTION] View

void set_zoom(EditorState& s, float zoom) {
    // The anchor is the centre of the last remembered panel size, and both pans are computed from
    // the old zoom before it is replaced. Example: panel 800 wide, pan_x 100, zoom 1 to 2. Title x
    // 300 sits at panel x 400, the new pan is 400 - 300 * 2 = -200, and (400 + 200) / 2 is still
    // 300. Clearing auto_fit stops update_fit from undoing the zoom on the next resize.
    const float z = std::clamp(zoom, kMinZoom, kMaxZoom);
    const float pw = s.canvas.last_panel_size[0], ph = s.canvas.last_panel_size[1];
    s.view.pan_x = pan_for_zoom(pw * 0.5f, s.view.pan_x, s.view.zoom, z);
    s.view.pan_y = pan_for_zoom(ph * 0.5f, s.view.pan_y, s.view.zoom, z);
    s.view.zoom = z;
    s.view.fit_requested = false;
    s.canvas.auto_fit = false;
}

void set_actual_size(EditorState& s) {
    s.view.zoom = 1.0f;
    s.view.pan_x = s.view.pan_y = 20.0f;
    s.view.fit_requested = false;
    s.canvas.auto_fit = false;
}

// The panel size is stored before any early return, so set_zoom's centre and the next resize check
// always use the latest size. A change of half a pixel or less does not count as a resize. If
// title_info fails, fit_requested stays set and the fit is retried on a later call. A completed
// fit turns auto_fit on, so later resizes refit until a zoom or pan clears it.
void update_fit(EditorState& s, float panel_w, float panel_h) {
    const bool resized = std::fabs(panel_w - s.canvas.last_panel_size[0]) > 0.5f ||
                         std::fabs(panel_h - s.canvas.last_panel_size[1]) > 0.5f;
    s.canvas.last_panel_size[0] = panel_w;
    s.canvas.last_panel_size[1] = panel_h;
    TitleInfo info{};
    if (!(s.view.fit_requested || (s.canvas.auto_fit && resized)) || !title_info(s, info)) return;
    const ViewFit f = fit_view(panel_w, panel_h, static_cast<float>(info.width),
                               static_cast<float>(info.height));
    s.view.zoom = f.zoom;
    s.view.pan_x = f.pan_x;
    s.view.pan_y = f.pan_y;
    s.view.fit_requested = false;
    s.canvas.auto_fit = true;
}

// Flooring places the title's top-left on a whole screen pixel, whatever the fractional pan.
RenderView canvas_view(const EditorState& s, ImVec2 panel_min) {
    return RenderView{std::floor(panel_min.x + s.view.pan_x),
                      std::floor(panel_min.y + s.view.pan_y), s.view.zoom, true};
}

// [SECTION] Picking

int32_t pick_layer(const EditorState& s, ImVec2 title_point, float margin) {
    // Walks from the highest index down and returns the first hit, so where layers overlap the
    // higher index wins. Layers that cannot be read at the playhead, are hidden or are locked are
    // passed over, so a click falls through them to the layer below.
    ObjectRecord rec;
    for (int32_t i = layer_count(s) - 1; i >= 0; --i) {
        if (!read_layer_at_playhead(s, i, rec) || !rec.visible || rec.locked) continue;
        if (layer_contains(rec, title_point, margin)) return i;
    }
    return -1;
}

namespace {

// [SECTION] Press

void start_pan(EditorState& s, const CanvasInput& in) {
    // Unlike the other drag modes, drag_start holds screen pixels here, because
    // handle_canvas_input adds the raw mouse movement since the press to pan_at_start.
    // space_panned is set only for a Space and left-button pan, not a middle-button one. Turning
    // auto_fit off keeps a later panel resize from replacing the pan with a fit.
    s.canvas.drag_mode = DragMode::Pan;
    s.canvas.drag_start[0] = in.mouse.x;
    s.canvas.drag_start[1] = in.mouse.y;
    s.canvas.pan_at_start[0] = s.view.pan_x;
    s.canvas.pan_at_start[1] = s.view.pan_y;
    if (in.space && !in.middle_pressed) s.canvas.space_panned = true;
    s.canvas.auto_fit = false;
}

// The single selected, readable, unlocked layer whose handles can be grabbed; -1 otherwise.
int32_t handle_layer(const EditorState& s, ObjectRecord& rec) {
    if (s.selection.size() != 1) return -1;
    const int32_t index = tc_find_object(s.document, s.selection[0]);
    if (index < 0 || !read_layer_at_playhead(s, index, rec) || rec.locked) return -1;
    return index;
}

// Relies on press_left having already stored the press point in drag_start (title pixels) and
// emptied start_records. The single record pushed here is therefore the one drag_handle and
// drag_cursor read at index 0. The handle test runs in screen pixels, so the grab radius does not
// change with zoom. start_angle is later subtracted by rotate_angle, so grabbing anywhere on the
// handle starts at the current rotation with no jump.
bool press_on_handle(EditorState& s, const RenderView& view, const CanvasInput& in) {
    ObjectRecord rec;
    if (handle_layer(s, rec) < 0) return false;
    const int handle = hit_handle(canvas_handles(rec, view), in.mouse);
    if (handle < 0) return false;
    s.canvas.drag_mode = handle == kRotationHandle ? DragMode::Rotate : DragMode::Resize;
    s.canvas.handle = handle;
    s.canvas.start_records.emplace_back(rec.id, rec);
    const ImVec2 centre(rec.x + rec.w * 0.5f, rec.y + rec.h * 0.5f);
    s.canvas.start_angle = angle_to(centre, ImVec2(s.canvas.drag_start[0], s.canvas.drag_start[1]));
    return true;
}

// Snapshots every selected, readable, unlocked layer as displayed at the press. Each drag frame
// adds the whole delta to these snapshots rather than to the current values, so rounding never
// accumulates. Returning the mouse to the press point therefore restores the start positions.
void collect_move_records(EditorState& s) {
    ObjectRecord rec;
    for (ObjectId id : s.selection) {
        const int32_t index = tc_find_object(s.document, id);
        if (index >= 0 && read_layer_at_playhead(s, index, rec) && !rec.locked)
            s.canvas.start_records.emplace_back(id, rec);
    }
}

void press_left(EditorState& s, const RenderView& view, const CanvasInput& in) {
    const ImVec2 title = to_title(view, in.mouse);
    s.canvas.drag_start[0] = title.x;
    s.canvas.drag_start[1] = title.y;
    // Per-drag flags, old guides and old records are reset before any early return, so nothing
    // from the previous drag reaches continue_drag or release_drag.
    s.canvas.drag_checkpoint_taken = false;
    s.canvas.drag_moved = false;
    s.canvas.double_clicked_text = false;
    s.canvas.deselect_on_release = 0;
    s.canvas.vertical_guides.clear();
    s.canvas.horizontal_guides.clear();
    s.canvas.start_records.clear();
    // The pick margin is kPickMargin screen pixels converted to title pixels: at zoom 0.5 it is 4
    // title pixels, at zoom 4 half a pixel.
    const int32_t index = pick_layer(s, title, kPickMargin / view.zoom);
    ObjectRecord rec{};
    // A hit needs the picked index to read back with tc_get_object returning 0; rec then supplies
    // the id and kind used below.
    const bool hit = index >= 0 && tc_get_object(s.document, index, &rec) == 0;
    // The second press of a double-click on a text layer edits its text, also where the handles
    // of a small (or zoomed-out) layer cover its middle.
    const bool edit_text = hit && in.left_double_click && rec.kind == TC_KIND_TEXT;
    // Handles are tried before the picked layer, so a handle wins over any layer under it, even
    // another layer drawn above the selected one. Only the text double-click case skips them.
    if (!edit_text && press_on_handle(s, view, in)) return;
    // An empty press clears the selection unless Shift or Ctrl is held. The marquee that follows
    // then appends to whatever selection is left.
    if (!hit) {
        if (!(in.shift || in.ctrl)) clear_selection(s);
        s.canvas.drag_mode = DragMode::Marquee;
        return;
    }
    // Shift or Ctrl on a selected layer takes it out of the selection only at a release without
    // a drag: held before a drag, Shift constrains the move of everything selected.
    const bool additive = in.shift || in.ctrl;
    // Pressing an already selected layer without a modifier keeps the whole selection, so all of
    // it moves together.
    if (is_selected(s, rec.id)) {
        if (additive) s.canvas.deselect_on_release = rec.id;
    } else {
        select_layer(s, rec.id, additive);
    }
    s.canvas.drag_mode = DragMode::Move;
    collect_move_records(s);
    // Set only after the move is set up. release_drag acts on it only if the mouse never moved, so
    // a double-click that turns into a drag moves the layer instead of opening text editing.
    s.canvas.double_clicked_text = in.left_double_click && rec.kind == TC_KIND_TEXT;
}

// Uses no pick margin, so only a press inside a layer's box selects it. A layer already in the
// selection is left alone, which keeps a multi-selection intact. A press on empty canvas changes
// nothing. The context menu itself opens on the right release, in handle_press.
void press_right(EditorState& s, const RenderView& view, const CanvasInput& in) {
    const int32_t index = pick_layer(s, to_title(view, in.mouse), 0.0f);
    ObjectRecord rec{};
    if (index >= 0 && tc_get_object(s.document, index, &rec) == 0 && !is_selected(s, rec.id))
        select_layer(s, rec.id, false);
}

// [SECTION] Drag

void take_drag_checkpoint(EditorState& s) {
    // Runs at most once per drag, and only from the drag functions, which continue_drag reaches
    // only after the drag has moved. A press without movement never calls tc_checkpoint, and a
    // whole drag calls it once, before its first commit.
    if (s.canvas.drag_checkpoint_taken) return;
    tc_checkpoint(s.document);
    s.canvas.drag_checkpoint_taken = true;
}

void commit_by_id(EditorState& s, const ObjectRecord& rec) {
    const int32_t index = tc_find_object(s.document, rec.id);
    if (index >= 0) commit_layer_edit(s, index, rec); // layers gone meanwhile are skipped
}

// Snap lines of both axes (x lines first, then y): title edges and centre, the safe-area lines,
// and the bounds of every visible layer that is not selected. One pass over the layers, which are
// sampled at the playhead, serves both axes.
struct SnapLines {
    std::vector<float> x, y;
};

// Safe-area lines sit at 5 % and 95 %: a 1920 by 1080 title adds x 96 and 1824, y 54 and 1026. b
// holds min x, min y, max x, max y. Selected layers are left out, so the moving box does not snap
// to its own start bounds.
SnapLines snap_candidates(const EditorState& s, float width, float height) {
    SnapLines lines{{0.0f, width * 0.5f, width}, {0.0f, height * 0.5f, height}};
    if (s.view.safe_areas) {
        lines.x.insert(lines.x.end(), {width * 0.05f, width * 0.95f});
        lines.y.insert(lines.y.end(), {height * 0.05f, height * 0.95f});
    }
    ObjectRecord rec;
    for (int32_t i = 0; i < layer_count(s); ++i) {
        if (!read_layer_at_playhead(s, i, rec) || !rec.visible || is_selected(s, rec.id)) continue;
        const auto b = layer_bounds(rec);
        lines.x.insert(lines.x.end(), {b[0], (b[0] + b[2]) * 0.5f, b[2]});
        lines.y.insert(lines.y.end(), {b[1], (b[1] + b[3]) * 0.5f, b[3]});
    }
    return lines;
}

// The union of all start bounds is shifted by d and snapped as one box, each axis on its own. The
// threshold is kSnapThreshold screen pixels expressed in title pixels: at zoom 2 it is 3. Example:
// a left edge landing at 98 next to a line at 100 gets d.x increased by 2 and a vertical guide at
// 100. Without records or title_info, d comes back unchanged.
ImVec2 snap_move(EditorState& s, ImVec2 d) {
    TitleInfo info{};
    if (s.canvas.start_records.empty() || !title_info(s, info)) return d;
    auto b = kEmptyBounds;
    for (const auto& entry : s.canvas.start_records) add_bounds(b, layer_bounds(entry.second));
    const SnapLines lines =
            snap_candidates(s, static_cast<float>(info.width), static_cast<float>(info.height));
    const float threshold = kSnapThreshold / s.view.zoom;
    snap_axis(b[0] + d.x, b[2] + d.x, lines.x, threshold, d.x, s.canvas.vertical_guides);
    snap_axis(b[1] + d.y, b[3] + d.y, lines.y, threshold, d.y, s.canvas.horizontal_guides);
    return d;
}

// Shift's axis constraint is applied before snapping, and Alt turns snapping off for the frame.
// Positions are recomputed from the start snapshot every frame and rounded to whole title pixels.
void drag_move(EditorState& s, const CanvasInput& in) {
    if (s.canvas.start_records.empty()) return; // every selected layer is locked
    ImVec2 d = constrain_move(drag_delta(s), in.shift);
    if (s.view.snapping && !in.alt) d = snap_move(s, d);
    take_drag_checkpoint(s);
    for (const auto& [id, start] : s.canvas.start_records) {
        (void)id;
        ObjectRecord rec = start;
        rec.x = std::round(start.x + d.x);
        rec.y = std::round(start.y + d.y);
        commit_by_id(s, rec);
    }
}

// Rotation uses the absolute mouse position against the press angle; resizing uses the delta since
// the press. Example: start rotation 30, press straight right of the centre (start_angle 0). With
// the mouse now straight below, angle_to gives 90 and the rotation becomes 120.
void drag_handle(EditorState& s, const CanvasInput& in) {
    if (s.canvas.start_records.empty()) return;
    const ObjectRecord& start = s.canvas.start_records[0].second;
    ObjectRecord rec = start;
    if (s.canvas.drag_mode == DragMode::Rotate) {
        const ImVec2 centre(start.x + start.w * 0.5f, start.y + start.h * 0.5f);
        rec.rotation =
                rotate_angle(centre, ImVec2(s.canvas.mouse_in_title[0], s.canvas.mouse_in_title[1]),
                             s.canvas.start_angle, start.rotation, in.shift);
    } else {
        rec = resize_record(start, s.canvas.handle, drag_delta(s),
                            DragKeys{in.shift, in.ctrl, in.alt});
    }
    take_drag_checkpoint(s);
    commit_by_id(s, rec);
}

// Returns an ImGuiMouseCursor value, or -1 to leave the cursor as it is; a marquee also gets -1.
// The resize cursor uses the start rotation, which a resize never changes.
int drag_cursor(const EditorState& s) {
    switch (s.canvas.drag_mode) {
    case DragMode::Move:
    case DragMode::Pan: return ImGuiMouseCursor_ResizeAll;
    case DragMode::Rotate: return ImGuiMouseCursor_Hand;
    case DragMode::Resize:
        return s.canvas.start_records.empty()
                       ? -1
                       : handle_cursor(s.canvas.handle, s.canvas.start_records[0].second.rotation);
    default: return -1;
    }
}

// Guides are cleared every frame, so only this frame's snap lines are drawn. drag_moved turns on
// once either axis has moved more than half a screen pixel, and stays on for the rest of the drag.
// At zoom 0.25, a 1 title pixel delta is 0.25 screen pixels and does not count, while 3 does.
// Until then nothing is edited, so a plain click changes no layer.
void continue_drag(EditorState& s, const RenderView& view, const CanvasInput& in) {
    s.canvas.vertical_guides.clear();
    s.canvas.horizontal_guides.clear();
    const ImVec2 d = drag_delta(s);
    if (std::fabs(d.x) * view.zoom > 0.5f || std::fabs(d.y) * view.zoom > 0.5f)
        s.canvas.drag_moved = true;
    if (!s.canvas.drag_moved) return;
    switch (s.canvas.drag_mode) {
    case DragMode::Move: drag_move(s, in); break;
    case DragMode::Resize:
    case DragMode::Rotate: drag_handle(s, in); break;
    default: break; // the marquee changes nothing until the release
    }
}

// [SECTION] Release and entry point

void finish_marquee(EditorState& s) {
    // Sorting the corners lets a marquee be dragged in any direction.
    const float x0 = std::min(s.canvas.drag_start[0], s.canvas.mouse_in_title[0]);
    const float x1 = std::max(s.canvas.drag_start[0], s.canvas.mouse_in_title[0]);
    const float y0 = std::min(s.canvas.drag_start[1], s.canvas.mouse_in_title[1]);
    const float y1 = std::max(s.canvas.drag_start[1], s.canvas.mouse_in_title[1]);
    ObjectRecord rec;
    for (int32_t i = 0; i < layer_count(s); ++i) {
        if (!read_layer_at_playhead(s, i, rec) || !rec.visible || rec.locked ||
            is_selected(s, rec.id))
            continue;
        const auto b = layer_bounds(rec);
        // The overlap test is strict, so a layer that only touches the marquee's edge is not
        // taken. Already selected layers are skipped, so no id is appended twice; hidden and
        // locked layers are never taken.
        if (b[0] < x1 && b[2] > x0 && b[1] < y1 && b[3] > y0) s.selection.push_back(rec.id);
    }
}

// The two click actions, focusing the text box and the deferred deselect, run only if drag_moved
// never turned on. deselect_on_release uses 0 for none and is cleared in every case, so it cannot
// carry over to the next press. The marquee applies only after a real drag, and clearing the
// guides stops the overlays from showing them.
void release_drag(EditorState& s) {
    if (s.canvas.double_clicked_text && !s.canvas.drag_moved) {
        s.inspector.focus_text_box = true;
        s.inspector.request_design_tab = true;
    }
    if (s.canvas.deselect_on_release && !s.canvas.drag_moved)
        select_layer(s, s.canvas.deselect_on_release, true);
    s.canvas.deselect_on_release = 0;
    if (s.canvas.drag_mode == DragMode::Marquee && s.canvas.drag_moved) finish_marquee(s);
    s.canvas.drag_mode = DragMode::None;
    s.canvas.double_clicked_text = false;
    s.canvas.vertical_guides.clear();
    s.canvas.horizontal_guides.clear();
}

// Any left or right press first stops a running preview. A middle press, or a left press with
// Space, starts a pan and skips picking entirely. The context menu opens on a right release only
// when the frame has no left or right press; right presses never start a drag mode, so this branch
// is reached.
void handle_press(EditorState& s, const RenderView& view, const CanvasInput& in,
                  CanvasOutcome& out) {
    if ((in.left_pressed || in.right_pressed) && s.preview.mode != PreviewMode::Off)
        stop_preview(s);
    if (in.middle_pressed || (in.left_pressed && in.space)) {
        start_pan(s, in);
        return;
    }
    if (in.left_pressed)
        press_left(s, view, in);
    else if (in.right_pressed)
        press_right(s, view, in);
    else if (in.right_released)
        out.open_context_menu = true;
    // When no drag started this frame, hovering a grabbable handle shows its cursor, found with
    // the same test as press_on_handle.
    if (s.canvas.drag_mode == DragMode::None) {
        ObjectRecord rec;
        const int handle =
                handle_layer(s, rec) >= 0 ? hit_handle(canvas_handles(rec, view), in.mouse) : -1;
        if (handle >= 0) out.cursor = handle_cursor(handle, rec.rotation);
    }
}

// The anchor is the mouse's panel-relative position, so the title point under the cursor stays
// put. Example: zoom 1, one notch away gives 1.15. With the mouse at panel x 300 and pan_x 100,
// title x 200 is under it; the new pan is 300 - 200 * 1.15 = 70, and (300 - 70) / 1.15 is 200
// again.
void handle_wheel(EditorState& s, ImVec2 panel_min, const CanvasInput& in) {
    const float z = wheel_zoom(s.view.zoom, in.wheel);
    const ImVec2 m(in.mouse.x - panel_min.x, in.mouse.y - panel_min.y);
    s.view.pan_x = pan_for_zoom(m.x, s.view.pan_x, s.view.zoom, z);
    s.view.pan_y = pan_for_zoom(m.y, s.view.pan_y, s.view.zoom, z);
    s.view.zoom = z;
    s.canvas.auto_fit = false;
}

} // namespace

CanvasOutcome handle_canvas_input(EditorState& s, const RenderView& view, ImVec2 panel_min,
                                  const CanvasInput& in) {
    CanvasOutcome out;
    const ImVec2 title = to_title(view, in.mouse);
    // Stored first, even without a document, so the running drag and the overlays read this
    // frame's position.
    s.canvas.mouse_in_title[0] = title.x;
    s.canvas.mouse_in_title[1] = title.y;
    s.canvas.hovered = in.hovered;
    if (!s.document) return out;
    // A pan continues while the left or middle button is held, whether or not the mouse is over
    // the canvas, and ends on the first frame with neither button held.
    if (s.canvas.drag_mode == DragMode::Pan) {
        s.view.pan_x = s.canvas.pan_at_start[0] + (in.mouse.x - s.canvas.drag_start[0]);
        s.view.pan_y = s.canvas.pan_at_start[1] + (in.mouse.y - s.canvas.drag_start[1]);
        out.cursor = ImGuiMouseCursor_ResizeAll;
        if (!in.left_down && !in.middle_down) s.canvas.drag_mode = DragMode::None;
        return out;
    }
    // A running drag also ignores hovering and follows the mouse outside the canvas. It ends when
    // the left button is up or was released this frame; a frame with both left_down and
    // left_released applies the last movement before releasing.
    if (s.canvas.drag_mode != DragMode::None) {
        if (in.left_down) continue_drag(s, view, in);
        out.cursor = drag_cursor(s);
        if (!in.left_down || in.left_released) release_drag(s);
        return out;
    }
    // Wheel zoom and presses only happen while hovered and while no drag or pan runs.
    if (!in.hovered) return out;
    if (in.wheel != 0.0f) handle_wheel(s, panel_min, in);
    handle_press(s, view, in, out);
    return out;
}
