// key_stopwatch.cpp — the Inspector's keyframe stopwatch (see key_stopwatch.h).
#include "anim/key_stopwatch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "state/key_ops.h"
#include "imgui.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

const char* const kPropertyNames[TC_KEY_PROPERTY_COUNT] = {"Position", "Scale", "Rotation",
                                                           "Opacity"};

// Index of a key within half a frame of the playhead, -1 for none.
int32_t key_at_playhead(const EditorState& s, const KeyTrack& track) {
    const float fps = s.frames_per_second < 2 ? 1.0f : static_cast<float>(s.frames_per_second);
    const int32_t n = std::clamp(track.count, int32_t{0}, int32_t{TC_MAX_KEYS});
    for (int32_t i = 0; i < n; ++i)
        if (std::fabs(track.keys[i].time - s.playhead) <= 0.5f / fps) return i;
    return -1;
}

void expand_in_timeline(EditorState& s, int32_t layer) {
    std::vector<int32_t>& expanded = s.timeline.expanded_layers;
    if (std::find(expanded.begin(), expanded.end(), layer) == expanded.end())
        expanded.push_back(layer);
}

// Adds or updates the key at the playhead with the value there; a full track is refused and
// reported in the next frame's status line.
bool add_key_here(EditorState& s, int32_t index, ObjectRecord& r, int32_t property) {
    const KeyValue v = value_at_playhead(s, index, property);
    if (upsert_key(r.keys[property], s.playhead, v.x, v.y).refused) {
        s.key_refused = true;
        return false;
    }
    return true;
}

std::string stopwatch_tooltip(const KeyTrack& track, const char* name) {
    if (track.count <= 0)
        return std::string("Animate ") + name +
               " with keyframes: a keyframe is added at the playhead.";
    return std::string(name) + " is animated (" + std::to_string(track.count) +
           " keyframes).\nClick to stop animating it: every keyframe is removed and the value at the playhead stays.";
}

} // namespace

KeyValue key_value_at(const ObjectRecord& stored, int32_t property, float time) {
    auto sampled = std::make_unique<ObjectRecord>();
    tc_sample_object(&stored, time, sampled.get()); // cannot fail: both records are given
    switch (property) {
    case TC_KEY_POSITION:
        return {sampled->x + sampled->w / 2 - stored.w / 2,
                sampled->y + sampled->h / 2 - stored.h / 2};
    case TC_KEY_SCALE: return {sampled->scale, 0.0f};
    case TC_KEY_ROTATION: return {sampled->rotation, 0.0f};
    default: return {sampled->opacity, 0.0f};
    }
}

KeyValue value_at_playhead(const EditorState& s, int32_t index, int32_t property) {
    auto stored = std::make_unique<ObjectRecord>();
    if (tc_get_object(s.document, index, stored.get()) != 0) return {};
    return key_value_at(*stored, property, s.playhead);
}

bool key_stopwatch(EditorState& s, int32_t layer, int32_t property, const char* id, float size) {
    if (property < 0 || property >= TC_KEY_PROPERTY_COUNT) return false;
    const int32_t index = tc_find_object(s.document, layer);
    auto r = std::make_unique<ObjectRecord>();
    if (index < 0 || tc_get_object(s.document, index, r.get()) != 0) return false;
    KeyTrack& track = r->keys[property];
    const bool keyed = track.count > 0;
    bool changed = false;
    ImGui::PushID(id);
    if (icon_button("##sw", ICON_STOPWATCH,
                    stopwatch_tooltip(track, kPropertyNames[property]).c_str(), keyed, size)) {
        if (!keyed) {
            changed = add_key_here(s, index, *r, property);
            expand_in_timeline(s, layer);
        } else {
            changed = stop_animating(*r, property, s.playhead);
        }
    }
    if (keyed && !changed) {
        ImGui::SameLine(0.0f, 2.0f);
        const int32_t here = key_at_playhead(s, track);
        const char* tip = here >= 0 ? "Remove the keyframe at the playhead"
                                    : "Add a keyframe at the playhead";
        if (icon_button("##key", ICON_KEYFRAME, tip, here >= 0, size))
            changed = here >= 0 ? remove_key_at(track, here) : add_key_here(s, index, *r, property);
    }
    ImGui::PopID();
    // The edit was made on a copy: the checkpoint still holds the layer as it was, and a refused
    // key leaves no empty undo step.
    if (changed) {
        tc_checkpoint(s.document);
        tc_set_object(s.document, index, r.get()); // cannot fail: the index was read above
    }
    return changed;
}
