// timeline_key_fields.cpp — the name column of a key lane: the stopwatch, the property's name,
// its value at the playhead as drag fields, and the previous / add-remove / next key buttons.
#include <algorithm>
#include <cmath>
#include <memory>

#include "state/key_ops.h"
#include "anim/timeline_internal.h"
#include "ui/widgets.h"

namespace {

constexpr float kKeyButton = 20.0f;

// Half a frame at the current rate (a rate below 2 counts as 1).
float half_frame(const EditorState& s) { return 0.5f * frame_seconds(s.frames_per_second); }

// The stopwatch: starts animating with a key at the playhead, or stops animating.
void draw_stopwatch(TimelineFrame& f, const TimelineRow& row, ObjectRecord& r, float x) {
    EditorState& s = f.s;
    KeyTrack& track = r.keys[row.property];
    const bool animated = track.count > 0;
    ImGui::SetCursorScreenPos(ImVec2(x + 28.0f, row.top + (row.height - 22.0f) * 0.5f));
    const char* tip =
            animated ? "Stop animating (removes its keyframes; the value at the playhead stays)"
                     : "Animate with keyframes (adds one at the playhead)";
    if (!icon_button("##sw", ICON_STOPWATCH, tip, animated, 22.0f)) return;
    if (animated) {
        stop_animating(r, row.property, s.playhead);
    } else {
        const KeyValue v = key_value_at(r, row.property, s.playhead);
        upsert_key(track, s.playhead, v.x, v.y); // an empty track has room
    }
    tc_checkpoint(s.document);
    tc_set_object(s.document, row.index, &r); // cannot fail: the row's layer was read this frame
}

// The value at the playhead as drag fields; a change is stored as an edit at the playhead (a key
// when the property is animated), one undo step per drag.
void draw_values(TimelineFrame& f, const TimelineRow& row, const ObjectRecord& stored, float x) {
    EditorState& s = f.s;
    ObjectRecord shown;
    if (!read_layer_at_playhead(s, row.index, shown)) return;
    const float y = row.top + (row.height - ImGui::GetFrameHeight()) * 0.5f;
    ImGui::SetCursorScreenPos(ImVec2(x + 130.0f, y));
    bool changed = false;
    const ImGuiSliderFlags clamp = ImGuiSliderFlags_AlwaysClamp;
    switch (row.property) {
    case TC_KEY_POSITION: {
        float vx = shown.x + shown.w * 0.5f - stored.w * 0.5f,
              vy = shown.y + shown.h * 0.5f - stored.h * 0.5f;
        const float old_x = vx, old_y = vy;
        ImGui::SetNextItemWidth(54.0f);
        changed |= ImGui::DragFloat("##vx", &vx, 1.0f, -20000.0f, 20000.0f, "%.0f", clamp);
        ImGui::SameLine(0.0f, 4.0f);
        ImGui::SetNextItemWidth(54.0f);
        changed |= ImGui::DragFloat("##vy", &vy, 1.0f, -20000.0f, 20000.0f, "%.0f", clamp);
        shown.x += vx - old_x;
        shown.y += vy - old_y;
        break;
    }
    case TC_KEY_SCALE: {
        float v = shown.scale * 100.0f;
        ImGui::SetNextItemWidth(70.0f);
        changed = ImGui::DragFloat("##vs", &v, 0.5f, 0.0f, 1000.0f, "%.1f %%", clamp);
        shown.scale = std::max(v / 100.0f, 0.0f);
        break;
    }
    case TC_KEY_ROTATION: {
        ImGui::SetNextItemWidth(70.0f);
        changed = ImGui::DragFloat("##vr", &shown.rotation, 0.5f, -3600.0f, 3600.0f, "%.1f\xC2\xB0",
                                   clamp);
        break;
    }
    default: {
        float v = shown.opacity * 100.0f;
        ImGui::SetNextItemWidth(70.0f);
        changed = ImGui::DragFloat("##vo", &v, 0.5f, 0.0f, 100.0f, "%.0f %%", clamp);
        shown.opacity = std::clamp(v / 100.0f, 0.0f, 1.0f);
        break;
    }
    }
    checkpoint_on_edit(s, changed);
    if (changed) commit_layer_edit(s, row.index, shown);
}

// Previous key, add or remove the key at the playhead, next key.
void draw_key_buttons(TimelineFrame& f, const TimelineRow& row, ObjectRecord& r) {
    EditorState& s = f.s;
    KeyTrack& track = r.keys[row.property];
    const int32_t n = std::clamp(track.count, 0, TC_MAX_KEYS);
    const float half = half_frame(s);
    int32_t prev = -1, next = -1, here = -1;
    for (int32_t k = 0; k < n; ++k) {
        const float t = track.keys[k].time;
        if (t < s.playhead - half) prev = k;
        if (next < 0 && t > s.playhead + half) next = k;
        if (here < 0 && std::fabs(t - s.playhead) <= half) here = k;
    }
    const float y = row.top + (row.height - kKeyButton) * 0.5f;
    ImGui::SetCursorScreenPos(ImVec2(f.area_left - 70.0f, y));
    if (icon_button("##prev", ICON_PREV_KEY, "Previous keyframe", false, kKeyButton, prev >= 0))
        go_to_key(s, track.keys[prev].time);
    ImGui::SameLine(0.0f, 2.0f);
    const bool at_key = here >= 0;
    if (icon_button("##addk", ICON_KEYFRAME,
                    at_key ? "Remove the keyframe at the playhead"
                           : "Add a keyframe at the playhead",
                    at_key, kKeyButton)) {
        if (at_key) {
            remove_key_at(track, here);
        } else {
            const KeyValue v = key_value_at(r, row.property, s.playhead);
            if (upsert_key(track, std::max(s.playhead, 0.0f), v.x, v.y).refused) {
                s.key_refused = true;
                return;
            }
        }
        tc_checkpoint(s.document);
        tc_set_object(s.document, row.index, &r); // cannot fail: as above
    }
    ImGui::SameLine(0.0f, 2.0f);
    if (icon_button("##next", ICON_NEXT_KEY, "Next keyframe", false, kKeyButton, next >= 0))
        go_to_key(s, track.keys[next].time);
}

} // namespace

void draw_lane_fields(TimelineFrame& f, const TimelineRow& row) {
    auto r = std::make_unique<ObjectRecord>(); // about 8 KB: off the stack
    if (tc_get_object(f.s.document, row.index, r.get()) != 0) return;
    const float x = f.view_min.x;
    const bool animated = r->keys[row.property].count > 0;
    const float text_y = row.top + (row.height - ImGui::GetTextLineHeight()) * 0.5f;
    f.dl->AddText(ImVec2(x + 56.0f, text_y), animated ? text_colour() : disabled_text_colour(),
                  property_name(row.property));
    draw_values(f, row, *r, x);
    if (tc_get_object(f.s.document, row.index, r.get()) != 0) return; // as the value fields left it
    if (animated) draw_key_buttons(f, row, *r);
    draw_stopwatch(f, row, *r, x);
}
