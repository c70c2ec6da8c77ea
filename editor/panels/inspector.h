// inspector.h — the "Inspector" window: the selected layer's head (thumbnail, kind, name and
// live-field note) and its two tabs, "Design" and "Animate"; with several layers selected the
// Design tab offers alignment and stacking order only; with nothing selected the window shows the
// Title panel.
#pragma once

#include <string>

#include "title_core.h"

struct EditorState;

// The panel's contents, drawn inside its window (a row of the panel table) once per frame.
void draw_inspector_panel(EditorState& s);

// [SECTION] The rules behind some controls (no toolkit needed)

// With linked proportions a new width keeps the proportions of base_w x base_h (the size when
// the field became active): the height becomes max(round(new_w * base_h / base_w), 1). Each side
// stays at least 1. linked_height is the same for a new height.
void linked_width(ObjectRecord& r, float new_w, float base_w, float base_h);
void linked_height(ObjectRecord& r, float new_h, float base_w, float base_h);

// Turning a gradient on: when its end colour is entirely zero it becomes the start colour's red,
// green and blue x 0.4 with the start alpha (1 when that is 0), at 90 degrees.
void switch_gradient_on(const Rgba& start, Gradient& g);

// "Fit to canvas": the largest size with the picture's proportions that fits the title, centred
// (each value rounded).
struct PlacedBox {
    float x, y, w, h;
};
PlacedBox fit_picture_to_title(float picture_w, float picture_h, float title_w, float title_h);

// The note under a text layer's Size while autofit shrinks its text (fitted_size below
// font_size): "" when the text is drawn at its own size (or draws nothing, fitted_size 0); the
// fitted size otherwise, as a warning (warning set) when it is below kSmallestReadableText.
constexpr float kSmallestReadableText = 10.0f; // title pixels
std::string fitted_size_note(float font_size, float fitted_size, bool& warning);
