// transport.h — the preview clock: Play In, Play Out, pause, the loop (In, hold, Out, again) and
// the timecode format. Plain operations over EditorState (the preview fields and the playhead);
// build_frame advances the clock once per frame with tick_preview. No window needed.
#pragma once

#include <string>

struct EditorState;

// Plays the title coming on, from its start.
void play_in(EditorState& s);
// Plays the title going off.
void play_out(EditorState& s);
// Back to editing at the playhead; the loop setting stays.
void stop_preview(EditorState& s);
// Pauses a playing In preview (the playhead lands on the paused time, whole frames); otherwise
// plays In from the playhead, or from 0 when the playhead is at or past the end of the In.
void toggle_play_pause(EditorState& s);
// Advances a playing preview by dt seconds (at most 0.1: a stall slows the preview rather than
// skipping it) through its stages; does nothing while not playing or without a title.
void tick_preview(EditorState& s, float dt);
// True while the canvas shows a preview (In or Out) rather than the playhead.
bool previewing(const EditorState& s);

// "HH:MM:SS:FF" of seconds at a frame rate (a rate below 2 counts as 1); negative times are 0,
// and the time is rounded to the nearest frame, halves away from zero.
std::string format_timecode(float seconds, int frame_rate);
// The short form "MM:SS:FF" (minutes not wrapped at 60), computed the same way.
std::string format_short_timecode(float seconds, int frame_rate);
