// canvas_panel.h — the Canvas panel: the title drawn at the canvas zoom with its background,
// guides and overlays, and the mouse editing of layers on it.
#pragma once

struct EditorState;

// Draws the panel's content and handles its interaction. Call inside the "Canvas" dock
// window (a row of the panel table, no window padding), once per frame.
void draw_canvas_panel(EditorState& state);
