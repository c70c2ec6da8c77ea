/*
 * Holds the geometry of canvas editing as pure functions on title and screen coordinates, with
 * screen = origin + title * zoom. Handles are numbered 0 to 7 clockwise from the top-left corner,
 * and the rotation handle is 8: canvas_handles places them, hit_handle picks the one under the
 * mouse and handle_cursor chooses its cursor. resize_record and rotate_angle build a new record
 * from the record at the press and the total drag. fit_view, pan_for_zoom and wheel_zoom drive the
 * view, while snap_axis and constrain_move adjust move deltas. Angles are degrees, and with y
 * pointing down, a positive rotation turns clockwise on screen.
 */
#include "canvas/canvas_math.h"

#include <algorithm>
#include <cmath>

#include "canvas/layer_renderer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
double radians(double degrees) { return degrees * kPi / 180.0; }

// Turns v about the origin in double precision: (1, 0) turned by 90 becomes (0, 1), straight down
// on screen.
ImVec2 rotate(ImVec2 v, double degrees) {
    const double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    return ImVec2(static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c));
}

// Squared distance, compared against squared radii so no square root is needed.
float distance2(ImVec2 a, ImVec2 b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

} // namespace

// Out-of-range indices give (0, 0), for which resize_record keeps the size and the centre
// unchanged.
ImVec2 handle_direction(int handle) {
    static constexpr float dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static constexpr float dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    if (handle < 0 || handle > 7) return ImVec2(0, 0);
    return ImVec2(dx[handle], dy[handle]);
}

// Example: panel 1000 by 600, title 1920 by 1080. Both margins are 40, the zoom is min(560 / 1080,
// 960 / 1920) = 0.5, pan_x is floor(40 / 2) = 20 and pan_y is floor(60 / 2) = 30. Title sizes
// below 1 count as 1, so the division stays finite.
ViewFit fit_view(float panel_w, float panel_h, float title_w, float title_h) {
    ViewFit f{};
    // A margin of 20 pixels on each side, less in a small panel, which it would mostly fill.
    const float margin_w = std::min(40.0f, panel_w * 0.1f);
    const float margin_h = std::min(40.0f, panel_h * 0.1f);
    f.zoom = std::clamp(std::min((panel_h - margin_h) / std::max(title_h, 1.0f),
                                 (panel_w - margin_w) / std::max(title_w, 1.0f)),
                        kMinZoom, kMaxFitZoom);
    f.pan_x = std::floor((panel_w - title_w * f.zoom) * 0.5f);
    f.pan_y = std::floor((panel_h - title_h * f.zoom) * 0.5f);
    return f;
}

// The title point under the anchor is (anchor - pan) / old_zoom, and the new pan puts that point
// back at the anchor at new_zoom. The 1e-6 floor keeps a zero old zoom from dividing by zero.
float pan_for_zoom(float anchor, float pan, float old_zoom, float new_zoom) {
    return anchor - (anchor - pan) * new_zoom / std::max(old_zoom, 1e-6f);
}

// Each notch multiplies by 1.15 and each notch back divides by it: two notches from 1 give 1.3225.
// Fractional wheel values scale smoothly.
float wheel_zoom(float zoom, float wheel) {
    return std::clamp(zoom * std::pow(1.15f, wheel), kMinZoom, kMaxZoom);
}

// Each direction is scaled by half the box size, so the corner handles land on the corners and the
// side handles on the edge midpoints. The points are then turned about the centre and mapped to
// screen. The rotation handle lies along rotation - 90 degrees: straight up at rotation 0,
// straight right at 90.
std::array<ImVec2, 9> canvas_handles(const ObjectRecord& rec, const RenderView& view) {
    const ImVec2 centre(rec.x + rec.w * 0.5f, rec.y + rec.h * 0.5f);
    auto to_screen = [&](ImVec2 p) {
        return ImVec2(view.origin_x + p.x * view.zoom, view.origin_y + p.y * view.zoom);
    };
    std::array<ImVec2, 9> out{};
    for (int i = 0; i < 8; ++i) {
        const ImVec2 d = handle_direction(i);
        const ImVec2 r = rotate(ImVec2(d.x * rec.w * 0.5f, d.y * rec.h * 0.5f), rec.rotation);
        out[size_t(i)] = to_screen(ImVec2(centre.x + r.x, centre.y + r.y));
    }
    // 26 screen pixels beyond the top edge's midpoint, whatever the zoom.
    const double a = radians(static_cast<double>(rec.rotation) - 90.0);
    out[8] = ImVec2(out[1].x + static_cast<float>(std::cos(a) * kRotationHandleDistance),
                    out[1].y + static_cast<float>(std::sin(a) * kRotationHandleDistance));
    return out;
}

// If nothing lies within kHandleRadius, bestD stays at the squared limit 49, so the rotation
// handle must also be within 7 pixels to be taken.
int hit_handle(const std::array<ImVec2, 9>& handles, ImVec2 mouse) {
    const float limit = kHandleRadius * kHandleRadius;
    int best = -1;
    float bestD = limit;
    for (int i = 0; i < 8; ++i) {
        const float d = distance2(handles[size_t(i)], mouse);
        if (d <= bestD) best = i, bestD = d;
    }
    if (distance2(handles[8], mouse) <= bestD) best = kRotationHandle;
    return best;
}

// Opposite handles share a cursor, so the turned direction is folded into [0, 180) and split into
// 45-degree sectors. Example: the top-left handle gives atan2 -135, folded to 45, so NWSE. The
// right handle at rotation 30 gives 30, also NWSE. The top handle gives 90, so NS.
int handle_cursor(int handle, float rotation) {
    if (handle == kRotationHandle) return ImGuiMouseCursor_Hand;
    const ImVec2 d = handle_direction(handle);
    double a = std::fmod(std::atan2(d.y, d.x) * 180.0 / kPi + rotation, 180.0);
    if (a < 0) a += 180.0;
    if (a < 22.5 || a >= 157.5) return ImGuiMouseCursor_ResizeEW;
    if (a < 67.5) return ImGuiMouseCursor_ResizeNWSE;
    if (a < 112.5) return ImGuiMouseCursor_ResizeNS;
    return ImGuiMouseCursor_ResizeNESW;
}

// Example: a 100 by 20 box turned 90 degrees contains the point 40 below its centre. Rotating that
// offset by -90 gives local (40, 0), and 40 is within the half width 50.
bool layer_contains(const ObjectRecord& rec, ImVec2 point, float margin) {
    const ImVec2 c(rec.x + rec.w * 0.5f, rec.y + rec.h * 0.5f);
    const ImVec2 local = rotate(ImVec2(point.x - c.x, point.y - c.y), -rec.rotation);
    return std::fabs(local.x) <= rec.w * 0.5f + margin &&
           std::fabs(local.y) <= rec.h * 0.5f + margin;
}

// The comparison is strict, so a line exactly threshold away does not snap, and at most one guide
// is appended per call. Example: lo 98, hi 198, candidates {0, 960, 100}, threshold 3. The min
// edge is 2 from 100, so delta grows by 2 and 100 becomes the guide.
bool snap_axis(float lo, float hi, const std::vector<float>& candidates, float threshold,
               float& delta, std::vector<float>& guides) {
    const float edges[3] = {lo, (lo + hi) * 0.5f, hi};
    float bestDistance = threshold, bestLine = 0.0f, bestEdge = 0.0f;
    bool found = false;
    for (float edge : edges) {
        for (float line : candidates) {
            const float d = std::fabs(line - edge);
            if (d < bestDistance) bestDistance = d, bestLine = line, bestEdge = edge, found = true;
        }
    }
    if (!found) return false;
    delta += bestLine - bestEdge;
    guides.push_back(bestLine);
    return true;
}

// Ties go to the x axis: (5, -5) becomes (5, 0).
ImVec2 constrain_move(ImVec2 delta, bool shift) {
    if (!shift) return delta;
    return std::fabs(delta.x) >= std::fabs(delta.y) ? ImVec2(delta.x, 0.0f) : ImVec2(0.0f, delta.y);
}

namespace {

// Works in tangents, so the drag adds linearly to the existing skew. Example: right handle, w 200,
// skewY 0, dragged 50 down in the box frame. The tangent is 0 + 2 * 50 / 200 = 0.5, atan gives
// 26.57 degrees, and the result is 27. Sizes below 1 count as 1.
ObjectRecord skew_record(const ObjectRecord& start, ImVec2 dir, ImVec2 local) {
    ObjectRecord out = start;
    auto finish = [](double radiansValue) {
        return static_cast<float>(std::round(std::clamp(radiansValue * 180.0 / kPi, -75.0, 75.0)));
    };
    if (dir.x != 0.0f)
        out.skewY = finish(std::atan(std::tan(radians(start.skewY)) +
                                     dir.x * 2.0 * local.y / std::max(start.w, 1.0f)));
    else
        out.skewX = finish(std::atan(std::tan(radians(start.skewX)) -
                                     dir.y * 2.0 * local.x / std::max(start.h, 1.0f)));
    return out;
}

} // namespace

ObjectRecord resize_record(const ObjectRecord& start, int handle, ImVec2 delta,
                           const DragKeys& keys) {
    const ImVec2 dir = handle_direction(handle);
    const ImVec2 local = rotate(delta, -start.rotation);
    const bool side = (dir.x == 0.0f) != (dir.y == 0.0f);
    // Ctrl on a corner handle falls through to an ordinary resize.
    if (keys.ctrl && side) return skew_record(start, dir, local);

    const float W0 = start.w, H0 = start.h;
    const bool corner = dir.x != 0.0f && dir.y != 0.0f;
    const bool keepAspect = start.kind == TC_KIND_IMAGE && start.keepAspect;
    // Images with keepAspect scale proportionally at corners unless Shift is held; other layers
    // scale proportionally only with Shift. The larger of the two scale factors wins.
    const bool proportional = corner && (keepAspect ? !keys.shift : keys.shift);
    float w1 = W0 + dir.x * local.x, h1 = H0 + dir.y * local.y;
    if (proportional && W0 > 0.0f && H0 > 0.0f) {
        const float m = std::max(h1 / H0, w1 / W0);
        w1 = W0 * m;
        h1 = H0 * m;
    }
    // With Alt the box grows on both sides about a fixed centre, so the size changes by twice the
    // drag.
    float w = keys.alt ? std::round(W0 + dir.x * 2.0f * local.x) : std::round(w1);
    float h = keys.alt ? std::round(H0 + dir.y * 2.0f * local.y) : std::round(h1);
    // A side handle keeps the other dimension, whatever the proportional or Alt steps computed.
    if (dir.x == 0.0f) w = W0;
    if (dir.y == 0.0f) h = H0;
    w = std::max(w, 1.0f);
    h = std::max(h, 1.0f);

    // Example: bottom-right handle, box at 0, 0 of size 100 by 50, rotation 0, delta (20, 10). The
    // size becomes 120 by 60 and the centre moves from (50, 25) to (60, 30), so x and y stay 0.
    // With Alt the size is 140 by 70 around (50, 25), so x is -20 and y is -10.
    ImVec2 centre(start.x + W0 * 0.5f, start.y + H0 * 0.5f);
    if (!keys.alt) { // the opposite side or corner stays in place
        const ImVec2 shift =
                rotate(ImVec2(dir.x * (w - W0) * 0.5f, dir.y * (h - H0) * 0.5f), start.rotation);
        centre.x += shift.x;
        centre.y += shift.y;
    }
    ObjectRecord out = start;
    out.w = w;
    out.h = h;
    out.x = std::round(centre.x - w * 0.5f);
    out.y = std::round(centre.y - h * 0.5f);
    return out;
}

// Adding 540 shifts angles by half a turn plus a full turn before the fold; subtracting 180
// afterwards moves the range back. Examples: 190 gives 730, folds to 10, ends at -170; -190 gives
// 350 and ends at 170.
float normalize_rotation(float degrees) {
    double a = std::fmod(static_cast<double>(degrees) + 540.0, 360.0);
    if (a < 0) a += 360.0;
    return static_cast<float>(std::round((a - 180.0) * 10.0) / 10.0);
}

// With y pointing down, a point straight below the centre gives 90.
float angle_to(ImVec2 centre, ImVec2 point) {
    return static_cast<float>(std::atan2(point.y - centre.y, point.x - centre.x) * 180.0 / kPi);
}

// Shift rounds the resulting rotation, not the change: start rotation 10 with the mouse moved 52
// degrees gives 62, rounded to 60.
float rotate_angle(ImVec2 centre, ImVec2 mouse, float start_angle, float start_rotation,
                   bool shift) {
    float angle = angle_to(centre, mouse) - start_angle + start_rotation;
    if (shift) angle = std::round(angle / 15.0f) * 15.0f;
    return normalize_rotation(angle);
}
