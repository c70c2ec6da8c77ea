// timeline.h — the Timeline panel: the transport bar, the In and Out sections with every layer's
// bars, the key lanes of opened layers, the ruler with the playhead, and the name column.
#pragma once

struct EditorState;

// The panel's contents, drawn inside the "Timeline" window each frame. Sets the Timeline's
// keyboard focus flag (its keys are handled with the other shortcuts, before the panels).
void draw_timeline_panel(EditorState& s);
// The "Timeline" window with the panel inside; notes whether it has keyboard focus.
void draw_timeline_window(EditorState& s);
