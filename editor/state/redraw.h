// redraw.h — asking the frame loop for frames: what moves on screen (a playing preview, an
// animated tile, a gliding zoom) or falls due (a status message) calls these, and the loop
// (shell/frame_pacing.h) reads them at the end of the frame.
#pragma once

struct EditorState;

// The next frame should follow at once: something on screen moves in this frame.
void request_redraw(EditorState& s);
// A change is due at toolkit time `time` (seconds): the loop wakes up for it.
void request_redraw_at(EditorState& s, double time);
