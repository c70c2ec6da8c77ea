// canvas_math.h — the geometry of canvas editing as plain functions: fitting and zooming the
// view, handles and picking, snapping, and the move, resize, skew and rotate rules. No toolkit
// state is read here, so every rule can be tested without a window.
#pragma once

#include <array>
#include <vector>

#include "imgui.h"
#include "title_core.h"

struct RenderView;

constexpr float kMinZoom = 0.02f;
constexpr float kMaxZoom = 16.0f;
constexpr float kMaxFitZoom = 8.0f;
constexpr float kZoomBarHeight = 36.0f; // strip under the canvas
constexpr float kHandleRadius = 7.0f;   // screen pixels around a handle that grab it
constexpr float kRotationHandleDistance = 26.0f;
constexpr float kPickMargin = 2.0f;    // screen pixels around a layer that still pick it
constexpr float kSnapThreshold = 6.0f; // screen pixels
constexpr int kRotationHandle = 8;

// Direction of resize handle i (0..7) from the box centre.
ImVec2 handle_direction(int handle);

struct ViewFit {
    float zoom;
    float pan_x;
    float pan_y;
};
// The fitted view of a title in a panel (zoom at most 8).
ViewFit fit_view(float panel_w, float panel_h, float title_w, float title_h);
// Pan that keeps the point at anchor (panel-relative) fixed when the zoom changes.
float pan_for_zoom(float anchor, float pan, float old_zoom, float new_zoom);
// zoom * 1.15^wheel, clamped to 0.02..16.
float wheel_zoom(float zoom, float wheel);

// The eight resize handles and the rotation handle (index 8) of a layer as displayed, in screen
// pixels.
std::array<ImVec2, 9> canvas_handles(const ObjectRecord& rec, const RenderView& view);
// The grabbed handle: the nearest resize handle within 7 pixels (the later one on equal
// distance), or the rotation handle when it is at least as near; -1 for none.
int hit_handle(const std::array<ImVec2, 9>& handles, ImVec2 mouse);
// The mouse cursor for a resize handle of a layer turned by rotation degrees (a ImGuiMouseCursor).
int handle_cursor(int handle, float rotation);
// Whether a title point lies in the layer's box turned by its rotation, widened by margin title
// pixels on every side.
bool layer_contains(const ObjectRecord& rec, ImVec2 point, float margin);

// Snaps one axis of a moving box [lo, hi] (already shifted by delta) to the nearest candidate
// line within threshold: the box's min, centre and max are tried against each candidate in
// order, ties keep the first pair. Corrects delta and appends the line to guides. Returns
// whether it snapped.
bool snap_axis(float lo, float hi, const std::vector<float>& candidates, float threshold,
               float& delta, std::vector<float>& guides);

// Modifier keys held during a drag.
struct DragKeys {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// Move delta with Shift keeping only the larger axis.
ImVec2 constrain_move(ImVec2 delta, bool shift);
// A resize (or, with Ctrl on a side handle, a skew) of start by the title-pixel delta dragged on
// handle 0..7. Position and size are whole pixels; skew whole degrees in -75..75.
ObjectRecord resize_record(const ObjectRecord& start, int handle, ImVec2 delta,
                           const DragKeys& keys);
// Degrees, in [-180, 180) with one decimal (190 -> -170).
float normalize_rotation(float degrees);
// The rotation after dragging the rotation handle: the angle from the centre to the mouse less
// the angle at the press, plus the start rotation; Shift rounds to 15-degree steps.
float rotate_angle(ImVec2 centre, ImVec2 mouse, float start_angle, float start_rotation,
                   bool shift);
// atan2 of point - centre in degrees.
float angle_to(ImVec2 centre, ImVec2 point);
