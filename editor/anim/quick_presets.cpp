/*
 * Holds a fixed table of nine named In/Out preset pairs and writes them into layers' animation
 * presets. apply_quick_preset and stagger_layers both gather the target layer indexes bottom
 * first, take one checkpoint, then for each layer read it at the playhead, change its In and Out
 * presets through a lambda and commit it. In delays grow with a layer's position i in that list
 * and Out delays shrink with it at half the spacing, so the In cascade runs bottom-up and the Out
 * cascade top-down.
 */
#include "anim/quick_presets.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "state/editor_state.h"

namespace {

// Every table entry starts with a zero delay; apply_quick_preset sets each layer's delay itself.
constexpr AnimPreset preset(int32_t effect, int32_t from, int32_t ease, float duration) {
    return AnimPreset{effect, from, ease, 0.0f, duration};
}

// clang-format off
constexpr QuickPreset kQuickPresets[kQuickPresetCount] = {
    {"Fade",               preset(TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0.5f),          preset(TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0.4f)},
    {"Slide up",           preset(TC_EFFECT_SLIDE, TC_FROM_BOTTOM, TC_EASE_OUT, 0.55f),      preset(TC_EFFECT_SLIDE, TC_FROM_BOTTOM, TC_EASE_OUT, 0.4f)},
    {"Slide from left",    preset(TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_OUT, 0.55f),        preset(TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_OUT, 0.4f)},
    {"Fly in from left",   preset(TC_EFFECT_FLY, TC_FROM_LEFT, TC_EASE_OUT, 0.7f),           preset(TC_EFFECT_FLY, TC_FROM_LEFT, TC_EASE_SMOOTH, 0.5f)},
    {"Wipe",               preset(TC_EFFECT_WIPE, TC_FROM_LEFT, TC_EASE_SMOOTH, 0.6f),       preset(TC_EFFECT_WIPE, TC_FROM_RIGHT, TC_EASE_SMOOTH, 0.45f)},
    {"Grow",               preset(TC_EFFECT_GROW, TC_FROM_LEFT, TC_EASE_OUT, 0.6f),          preset(TC_EFFECT_GROW, TC_FROM_RIGHT, TC_EASE_SMOOTH, 0.45f)},
    {"Pop",                preset(TC_EFFECT_POP, TC_FROM_LEFT, TC_EASE_OVERSHOOT, 0.5f),     preset(TC_EFFECT_ZOOM, TC_FROM_LEFT, TC_EASE_SMOOTH, 0.35f)},
    {"Typewriter",         preset(TC_EFFECT_TYPEWRITER, TC_FROM_LEFT, TC_EASE_LINEAR, 1.0f), preset(TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0.4f)},
    {"Cut (no animation)", preset(TC_EFFECT_NONE, TC_FROM_LEFT, TC_EASE_OUT, 0.5f),          preset(TC_EFFECT_NONE, TC_FROM_LEFT, TC_EASE_OUT, 0.5f)},
};
// clang-format on

float round2(float v) { return std::round(v * 100.0f) / 100.0f; }

// Indexes of the layers to act on, bottom first: all, or the selected ones that still exist.
std::vector<int32_t> target_indexes(const EditorState& s, bool selected_only) {
    std::vector<int32_t> out;
    if (!selected_only) {
        for (int32_t i = 0; i < layer_count(s); ++i) out.push_back(i);
        return out;
    }
    // Selection ids are mapped to current indexes; an id the document no longer finds gives a
    // negative index and is skipped.
    for (ObjectId id : s.selection) {
        const int32_t i = tc_find_object(s.document, id);
        if (i >= 0) out.push_back(i);
    }
    // Sorting makes the order bottom first, and unique drops an index the selection names twice,
    // so no layer gets two stagger slots.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Reads layer index at the playhead, lets edit change its presets, and stores it.
template <typename Edit>
void edit_presets(EditorState& s, int32_t index, Edit edit) {
    ObjectRecord r;
    // A layer that cannot be read is skipped without a commit.
    if (!read_layer_at_playhead(s, index, r)) return;
    edit(r);
    commit_layer_edit(s, index, r);
}

} // namespace

const QuickPreset* quick_preset(int32_t index) {
    return index >= 0 && index < kQuickPresetCount ? &kQuickPresets[index] : nullptr;
}

void apply_quick_preset(EditorState& s, int32_t index, float gap, bool selected_only) {
    const QuickPreset* p = quick_preset(index);
    const std::vector<int32_t> layers = target_indexes(s, selected_only);
    // Both checks come before the checkpoint, so a call that does nothing adds no undo step.
    if (!p || layers.empty()) return;
    tc_checkpoint(s.document);
    const size_t n = layers.size();
    for (size_t i = 0; i < n; ++i) {
        edit_presets(s, layers[i], [&](ObjectRecord& r) {
            r.in = p->in;
            r.out = p->out;
            // With gap 0.1 and n = 3 the In delays are 0, 0.1 and 0.2, and the Out delays are 0.1,
            // 0.05 and 0.
            r.in.delay = round2(static_cast<float>(i) * gap);
            r.out.delay = round2(static_cast<float>(n - 1 - i) * gap * 0.5f);
        });
    }
    const std::string count = n == 1 ? "1 layer" : std::to_string(n) + " layers";
    set_status(s, std::string("Applied \"") + p->name + "\" to " + count + ". Press P to preview.",
               false);
}

void stagger_layers(EditorState& s, float gap) {
    const std::vector<int32_t> layers = target_indexes(s, true);
    ObjectRecord first;
    // The base delays come from the primary selection, not from the bottom layer; when it cannot
    // be read nothing changes.
    const int32_t first_index = tc_find_object(s.document, primary_selection(s));
    if (layers.empty() || !read_layer_at_playhead(s, first_index, first)) return;
    // The delays are copied before the loop because the loop overwrites the primary layer's own
    // delays.
    const float d_in = first.in.delay, d_out = first.out.delay;
    tc_checkpoint(s.document);
    const size_t n = layers.size();
    for (size_t i = 0; i < n; ++i) {
        edit_presets(s, layers[i], [&](ObjectRecord& r) {
            // With d_in 0.2 and gap 0.1, the third layer (i = 2) gets an In delay of 0.4.
            r.in.delay = round2(static_cast<float>(i) * gap + d_in);
            r.out.delay = round2(static_cast<float>(n - 1 - i) * gap / 2.0f + d_out);
        });
    }
}
