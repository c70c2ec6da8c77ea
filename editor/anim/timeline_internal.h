// timeline_internal.h — what the Timeline's drawing steps share within one frame: the rows, the
// geometry, the key markers on screen and what the mouse is over. Private to editor/anim.
//
// The steps, in the order the panel runs them (each in its own file):
//   timeline_panel.cpp   zoom and scroll, the body, focus; calls the steps below
//   timeline_bars.cpp    layer rows: backgrounds, In and Out bars, their drags
//   timeline_lanes.cpp   key lanes: segments, key glyphs, double-click to add
//   timeline_keys.cpp    key selection, key drags, the key context menu
//   timeline_marquee.cpp the selection rectangle
//   timeline_names.cpp   the name column: layer rows and its header
//   timeline_key_fields.cpp  the name column of lane rows: stopwatch, values, key buttons
//   timeline_ruler.cpp   the ruler, scrubbing, the playhead
#pragma once

#include <cstdint>
#include <vector>

#include "anim/key_stopwatch.h" // key_value_at: the value a new key takes
#include "anim/timeline_layout.h"
#include "imgui.h"
#include "state/editor_state.h"

// One row of the Timeline: a layer row, or one of its four key lanes.
struct TimelineRow {
    ObjectId layer = 0;
    int32_t index = 0;     // the layer's index in the core's order (bottom is 0)
    int32_t property = -1; // -1 for the layer row, else the lane's KeyProperty
    float top = 0.0f;      // screen y
    float height = 0.0f;
};

// A key drawn this frame, for the marquee and for snapping the scrub to keys.
struct KeyMarker {
    ObjectId layer = 0;
    int32_t property = 0;
    float time = 0.0f;
    ImVec2 at;
};

enum class TimelineHit : int32_t { None, Bar, Key, Lane };

// What the mouse is over in the time area this frame (the topmost thing).
struct TimelineHover {
    TimelineHit kind = TimelineHit::None;
    ObjectId layer = 0;
    int32_t index = -1;
    bool out = false;             // Bar: the Out bar
    BarDrag grab = BarDrag::None; // Bar: the part under the mouse
    int32_t property = 0;         // Key, Lane
    float time = 0.0f;            // Key: its time; Lane: the time under the mouse
    float distance = 1e9f;        // Key: distance from the mouse, the nearest key wins
};

struct TimelineFrame {
    EditorState& s;
    ImDrawList* dl = nullptr;
    TimelineSections sec;
    ImVec2 view_min, view_max; // the body's visible area, screen pixels
    float area_left = 0.0f;    // left edge of the time area (the name column's right edge)
    float rows_top = 0.0f;     // top of the rows area (the ruler's bottom)
    float in_length = 0.0f;    // In and Out animation lengths, seconds
    float out_length = 0.0f;
    ImVec2 mouse;
    bool area_hovered = false; // the mouse is over the time area's rows
    std::vector<TimelineRow> rows;
    std::vector<KeyMarker> markers;
    TimelineHover hover;

    explicit TimelineFrame(EditorState& state) : s(state) {}
    bool snapping() const { return s.timeline.snap_keys && !ImGui::GetIO().KeyAlt; }
    // Whether a row lies (partly) in the visible rows area.
    bool row_visible(const TimelineRow& r) const {
        return r.top + r.height > rows_top && r.top < view_max.y;
    }
};

// The rows of every layer, top of the stacking order first, with the lanes of expanded layers,
// from y = top.
std::vector<TimelineRow> build_timeline_rows(const EditorState& s, float top);
bool is_expanded(const EditorState& s, ObjectId id);
void toggle_expanded(EditorState& s, ObjectId id);

// Steps (see the file list above).
void draw_row_backgrounds(TimelineFrame& f);
void draw_layer_bars(TimelineFrame& f, const TimelineRow& row);
void handle_bar_press(TimelineFrame& f);
void update_bar_drag(TimelineFrame& f);
void draw_lane(TimelineFrame& f, const TimelineRow& row);
void handle_lane_double_click(TimelineFrame& f);
void handle_key_press(TimelineFrame& f, bool double_click);
void update_key_drag(TimelineFrame& f);
void open_key_menu(TimelineFrame& f);
void draw_key_menu(EditorState& s);
void start_marquee(TimelineFrame& f);
void draw_marquee(TimelineFrame& f);
void finish_marquee(TimelineFrame& f);
void draw_name_column(TimelineFrame& f);
void draw_lane_fields(TimelineFrame& f, const TimelineRow& row);
void draw_ruler(TimelineFrame& f);
void draw_playhead(TimelineFrame& f);
void draw_name_header(TimelineFrame& f);
// The tooltip and cursor of what the mouse is over in the time area.
void show_hover_tooltip(TimelineFrame& f);
void show_bar_tooltip(TimelineFrame& f);

// Key helpers shared by the lanes, the key fields and the key drags.
// Index of the key of track at time (within 0.0005 s), -1 when none.
int32_t find_key(const KeyTrack& track, float time);
bool key_selected(const EditorState& s, ObjectId layer, int32_t property, float time);
// Display name of a KeyProperty: "Position", "Scale", "Rotation", "Opacity".
const char* property_name(int32_t property);
// Stops any preview and puts the playhead exactly on a key's time (not rounded to a frame, so
// that edits at the playhead change that key).
void go_to_key(EditorState& s, float time);
// Adds a key at time with the value there (one checkpoint; a full track shows the limit status).
// True when a key was added.
bool add_key_at(EditorState& s, ObjectId layer, int32_t property, float time);
