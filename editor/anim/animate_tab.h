// animate_tab.h — the Inspector's "Animate" tab: how the selected layers come in and go out.
#pragma once

struct EditorState;

// The tab's body for the current selection (nothing when no selected layer exists); the
// Inspector calls it inside its "Animate" tab.
void draw_animate_tab(EditorState& s);
