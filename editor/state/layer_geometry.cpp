/*
 * Turns a layer's box by its rotation about the box centre into four corners; the bounds come from
 * feeding each corner to add_bounds as a zero-size box, starting from kEmptyBounds.
 */
#include "state/layer_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f; // as the renderer turns the box

} // namespace

std::array<ImVec2, 4> layer_corners(const ObjectRecord& rec) {
    // Degrees to radians in double; with y pointing down, a positive angle turns the box clockwise
    // on screen.
    const double theta = static_cast<double>(rec.rotation) * kPi / 180.0;
    const double c = std::cos(theta), sn = std::sin(theta);
    const double cx = rec.x + rec.w * 0.5, cy = rec.y + rec.h * 0.5;
    const double dx[4] = {-0.5, 0.5, 0.5, -0.5}, dy[4] = {-0.5, -0.5, 0.5, 0.5};
    std::array<ImVec2, 4> out;
    for (int i = 0; i < 4; ++i) {
        // Corner offset from the centre before turning: with w 100, h 40 and rotation 90, the
        // top-left offset (-50, -20) ends at (20, -50).
        const double x = dx[i] * rec.w, y = dy[i] * rec.h;
        out[size_t(i)] = ImVec2(static_cast<float>(cx + x * c - y * sn),
                                static_cast<float>(cy + x * sn + y * c));
    }
    return out;
}

std::array<float, 4> layer_bounds(const ObjectRecord& rec) {
    std::array<float, 4> b = kEmptyBounds;
    for (const ImVec2& p : layer_corners(rec)) add_bounds(b, {p.x, p.y, p.x, p.y});
    return b;
}

void add_bounds(std::array<float, 4>& into, const std::array<float, 4>& b) {
    into[0] = std::min(into[0], b[0]);
    into[1] = std::min(into[1], b[1]);
    into[2] = std::max(into[2], b[2]);
    into[3] = std::max(into[3], b[3]);
}
