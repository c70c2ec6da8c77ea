// animate_tab.h — the Inspector's Animate tab: each selected layer's In and Out effect.
#pragma once

struct EditorState;

// Draws the tab's body for the current selection, once per frame while the tab is shown.
void draw_animate_tab(EditorState& s);
