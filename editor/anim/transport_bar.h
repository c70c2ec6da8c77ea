// transport_bar.h — the row of preview controls at the top of the Timeline: go to start,
// play/pause, Play In, Play Out, loop, the time display, key snapping, the frame rate and zoom.
#pragma once

struct EditorState;

// in_section and out_section: the Timeline's section lengths in seconds.
void draw_transport_bar(EditorState& s, float in_section, float out_section);

// The frame rates the transport offers.
constexpr int kFrameRates[] = {24, 25, 30, 50, 60};
// Sets the frame rate and puts the playhead on a frame of the new rate.
void set_frame_rate(EditorState& s, int frame_rate);
// Sets the Timeline's target zoom (clamped to 20..1500 pixels per second), kept at the playhead.
void zoom_timeline_at_playhead(EditorState& s, float zoom);
// "Fit": both sections fill the panel's width (less the name column); scrolls back to the start.
void fit_timeline(EditorState& s, float panel_width, float in_section, float out_section);
