// layer_geometry.h — a layer's box in title pixels as its rotation turns it: corners and bounds.
// Plain arithmetic over ObjectRecord, shared by the editor's operations (alignment), the canvas
// (handles, hit tests, marquee) and the renderer's tests.
#pragma once

#include <array>
#include <limits>

#include "imgui.h"
#include "title_core.h"

// The record's box corners (top-left, top-right, bottom-right, bottom-left) turned by its
// rotation about the box centre, in title pixels. No skew, no animation.
std::array<ImVec2, 4> layer_corners(const ObjectRecord& rec);
// Axis-aligned bounds of layer_corners: min x, min y, max x, max y.
std::array<float, 4> layer_bounds(const ObjectRecord& rec);
// Bounds that cover nothing yet: add_bounds of any box gives that box.
constexpr std::array<float, 4> kEmptyBounds = {
        std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
// Grows into (min x, min y, max x, max y) to cover b.
void add_bounds(std::array<float, 4>& into, const std::array<float, 4>& b);
