// timeline_layout.h — the Timeline's geometry and time arithmetic, without the toolkit: section
// lengths, where a time lies on screen, the ruler's tick steps, snapping to frames, and what a
// bar drag or a key drag does to the times. The panel (timeline_*.cpp) draws with these.
#pragma once

#include <cstdint>

#include "state/editor_state.h"
#include "title_core.h"

// Pixels.
constexpr float kTimelineNameWidth = 300.0f; // the fixed name column
constexpr float kTimelineRulerHeight = 30.0f;
constexpr float kTimelineLead = 12.0f;     // time 0 of the In section, right of the name column
constexpr float kTimelineGap = 66.0f;      // between the In and Out sections ("On air")
constexpr float kTimelineTrailing = 60.0f; // after the Out section
constexpr float kTimelineLayerRow = 32.0f;
constexpr float kTimelineLaneRow = 26.0f;
// Pixels per second.
constexpr float kTimelineMinZoom = 20.0f;
constexpr float kTimelineMaxZoom = 1500.0f;

// Seconds shown by the In section: max(ceil(In length + 1), 3), or ceil(playhead + 1) for a
// playhead past that (moved there by keys): a playhead set inside the section keeps its length.
float in_section_length(float playhead, float in_length);
// Seconds shown by the Out section: max(ceil(Out length + 1), 3).
float out_section_length(float out_length);

// Where the two sections lie on screen at one zoom.
struct TimelineSections {
    float zoom = 160.0f;     // pixels per second
    float in_start = 0.0f;   // x of time 0 on the In clock
    float in_length = 3.0f;  // seconds
    float out_start = 0.0f;  // x of time 0 on the Out clock
    float out_length = 3.0f; // seconds

    float in_x(float t) const { return in_start + zoom * t; }
    float out_x(float t) const { return out_start + zoom * t; }
    float in_end() const { return in_x(in_length); }
    float out_end() const { return out_x(out_length); }
};
// The sections for a time area whose left edge (the name column's right edge, less the scroll)
// is at area_left.
TimelineSections layout_sections(float area_left, float zoom, float in_length, float out_length);
// Width of the scrolled content right of the name column: lead, both sections, gap, trailing.
float timeline_content_width(const TimelineSections& t);

// One frame in seconds (a rate below 2 counts as 1).
float frame_seconds(int32_t frame_rate);
// t rounded to whole frames when snap is set; never below 0 (NaN gives 0).
float snap_time(float t, int32_t frame_rate, bool snap);

// Ruler ticks, in frames: the major step is the first candidate at least 84 pixels apart, the
// minor step a fifth or a half of it (the major step itself when closer than 6 pixels).
struct RulerSteps {
    int32_t major = 1;
    int32_t minor = 1;
};
RulerSteps ruler_steps(float zoom, int32_t frame_rate);
// The label of a major tick at frame n: "%ds" on whole seconds, else "%ds %02df".
void ruler_label(char* out, int size, int64_t frame, int32_t frame_rate);

// A bar drag: the preset as it was at the press, moved by dt seconds. Times snap to frames when
// snap is set; a bar keeps at least one frame and never starts before 0.
AnimPreset drag_bar(const AnimPreset& start, BarDrag mode, float dt, int32_t frame_rate, bool snap);

// A key drag: the pressed key (anchor) follows the mouse, moved by moved seconds; with snap it
// lands on whole frames, and on the playhead within 8 pixels. No key goes below 0, so the move
// stops when the earliest selected key reaches it.
struct KeyDragMove {
    float delta = 0.0f;       // seconds added to every selected key
    bool on_playhead = false; // the anchor snapped to the playhead
};
KeyDragMove key_drag_move(float moved, float anchor, float earliest, float playhead, float zoom,
                          int32_t frame_rate, bool snap);
