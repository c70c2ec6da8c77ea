// timeline.h — the Timeline panel: the transport bar, the In and Out sections with every layer's
// bars, the key lanes of opened layers, the ruler with the playhead, and the name column.
#pragma once

struct EditorState;

// The panel's contents, drawn inside the "Timeline" window each frame.
void draw_timeline_panel(EditorState& s);
// The panel table's row: notes whether the window has keyboard focus (the Timeline's keys are
// handled with the other shortcuts, before the panels), then draws the panel...
void draw_timeline(EditorState& s);
// ...and, in a frame where the window is not shown, notes that it has no focus.
void timeline_not_shown(EditorState& s);
