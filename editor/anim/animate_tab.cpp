// animate_tab.cpp — the Inspector's Animate tab: the In and Out preset editors over a working
// copy taken from the first selected layer, written field by field to every selected layer, and
// the stagger of several layers.
#include "anim/animate_tab.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "anim/animate_internal.h"
#include "anim/quick_presets.h"
#include "state/transport.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

constexpr const char* kDirections[] = {"Left", "Right", "Top", "Bottom"};
constexpr const char* kEasings[] = {"Steady", "Smooth", "Gentle stop", "Overshoot"};

// Returns the fields it changed. The checkpoint comes before the working copy is touched, so undo
// brings back the effect as it was. Choosing typewriter also forces linear easing and a duration
// of at least 0.8 s: 0.5 becomes 0.8, while 1.2 stays 1.2.
uint8_t edit_effect(EditorState& s, AnimPreset& p, bool out, bool first_is_text) {
    const int32_t effect = effect_tiles(s, p, out, first_is_text);
    if (effect < 0) return 0;
    tc_checkpoint(s.document);
    p.effect = effect;
    if (effect != TC_EFFECT_TYPEWRITER) return kFieldEffect;
    // Letters appear one by one at a steady pace, and need the time to do so.
    p.ease = TC_EASE_LINEAR;
    p.duration = std::max(p.duration, 0.8f);
    return kFieldEffect | kFieldEase | kFieldDuration;
}

// Only slide, fly, wipe and grow get this row. An out-of-range stored side is shown clamped to
// 0..3 but is only written when a segment is picked.
uint8_t edit_direction(EditorState& s, AnimPreset& p, bool out) {
    if (!effect_uses_direction(p.effect)) return 0;
    row_label(out ? "Leaves to" : "Comes from");
    int from = std::clamp(p.from, 0, 3);
    if (!segmented_control("dir", &from, kDirections, 4)) return 0;
    tc_checkpoint(s.document);
    p.from = from;
    return kFieldFrom;
}

// Delay, duration and motion; the fields take one checkpoint per drag (a press alone changes
// nothing, so the first click of a double-click that types a value does not move it).
uint8_t edit_timing(EditorState& s, AnimPreset& p, bool out) {
    uint8_t fields = 0;
    // A cut has no movement, so only its delay is shown, labelled as the moment it appears or
    // disappears. Duration and motion are skipped.
    const bool cut = p.effect == TC_EFFECT_NONE;
    row_label(cut ? (out ? "Disappear at" : "Appear at") : "Start after",
              "Seconds after Play In / Play Out before this layer moves.");
    bool changed =
            value_drag("##delay", &p.delay, 0.0f, 5.0f, "%.2f s", ImGuiSliderFlags_AlwaysClamp);
    checkpoint_on_edit(s, changed);
    if (changed) fields |= kFieldDelay;
    if (cut) return fields;
    row_label("Duration", "How long the movement takes.");
    changed = value_drag("##dur", &p.duration, 0.05f, 3.0f, "%.2f s",
                         ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
    checkpoint_on_edit(s, changed);
    if (changed) fields |= kFieldDuration;
    // Pop never shows the Motion row, so its stored ease is left as it is; the tile preview forces
    // overshoot for pop anyway.
    if (p.effect == TC_EFFECT_POP) return fields; // pop always bounces
    row_label("Motion");
    int ease = std::clamp(p.ease, 0, 3);
    if (ImGui::Combo("##ease", &ease, kEasings, 4)) {
        tc_checkpoint(s.document);
        p.ease = ease;
        fields |= kFieldEase;
    }
    return fields;
}

// Writes the flagged fields of the working copies to every selected layer.
void store_edits(EditorState& s, const std::vector<int32_t>& layers, const AnimPreset& in,
                 uint8_t in_fields, const AnimPreset& out, uint8_t out_fields) {
    // One record is reused for every layer, and each read at the playhead overwrites it.
    auto r = std::make_unique<ObjectRecord>(); // about 8 KB: off the stack
    for (int32_t index : layers) {
        // A layer that cannot be read is skipped without a message. Only the flagged fields are
        // overwritten, so values that differ between layers, such as separate delays, survive an
        // edit of another field.
        if (!read_layer_at_playhead(s, index, *r)) continue;
        apply_preset_fields(r->in, in, in_fields);
        apply_preset_fields(r->out, out, out_fields);
        commit_layer_edit(s, index, *r);
    }
}

void draw_stagger(EditorState& s) {
    if (!section_header("One after another")) return;
    row_label("Gap", "Each layer starts this much later than the one below it.");
    // The gap lives in editor state and takes no checkpoint; only the button below changes the
    // layers.
    value_drag("##stg", &s.animate.stagger_gap, 0.0f, 0.5f, "%.2f s", ImGuiSliderFlags_AlwaysClamp);
    if (text_button("Stagger the selected layers", ICON_STAGGER,
                    ImVec2(ImGui::GetContentRegionAvail().x, 0)))
        stagger_layers(s, s.animate.stagger_gap);
}

} // namespace

// For example, fields = kFieldEffect | kFieldEase copies effect and ease and leaves from, delay
// and duration untouched. A mask of 0 changes nothing.
void apply_preset_fields(AnimPreset& to, const AnimPreset& from, uint8_t fields) {
    if (fields & kFieldEffect) to.effect = from.effect;
    if (fields & kFieldFrom) to.from = from.from;
    if (fields & kFieldEase) to.ease = from.ease;
    if (fields & kFieldDelay) to.delay = from.delay;
    if (fields & kFieldDuration) to.duration = from.duration;
}

uint8_t edit_preset(EditorState& s, AnimPreset& p, bool out, bool first_is_text) {
    // The In and Out editors reuse the same widget labels ("##delay", "dir", "##ease"), so this ID
    // keeps their state apart.
    ImGui::PushID(out ? "out" : "in");
    uint8_t fields = edit_effect(s, p, out, first_is_text);
    // The first selected layer decides this message, even when other selected layers are text.
    if (p.effect == TC_EFFECT_TYPEWRITER && !first_is_text)
        message_text("Not a text layer: it is revealed from the left instead.");
    fields |= edit_direction(s, p, out);
    fields |= edit_timing(s, p, out);
    const ImU32 colour = out ? out_colour() : accent();
    if (text_button(out ? "Preview Out" : "Preview In", out ? ICON_PLAY_OUT : ICON_PLAY,
                    ImVec2(ImGui::GetContentRegionAvail().x, 0), false, colour)) {
        if (out)
            play_out(s);
        else
            play_in(s);
    }
    ImGui::PopID();
    return fields;
}

void draw_animate_tab(EditorState& s) {
    const std::vector<int32_t> layers = selected_indexes(s);
    // The working copies come from the first selected layer alone, even though edits go to every
    // selected layer. An empty selection or an unreadable first layer draws nothing.
    auto first = std::make_unique<ObjectRecord>();
    if (layers.empty() || !read_layer_at_playhead(s, layers.front(), *first)) return;
    AnimPreset in = first->in, out = first->out;
    const bool text = first->kind == TC_KIND_TEXT;
    ImGui::PushTextWrapPos(0.0f);
    message_text(
            layers.size() >= 2
                    ? "Pick how these layers come in and go out."
                    : "Pick how this layer comes in and goes out. Drag the bars on the Timeline to change timing.");
    ImGui::PopTextWrapPos();
    uint8_t in_fields = 0, out_fields = 0;
    if (section_header("In  \xC2\xB7  coming on", true, accent()))
        in_fields = edit_preset(s, in, false, text);
    if (section_header("Out  \xC2\xB7  going off", true, out_colour()))
        out_fields = edit_preset(s, out, true, text);
    // Storing runs once, after both editors, so edits to In and Out in the same frame go to each
    // layer in a single read and commit.
    if (in_fields || out_fields) store_edits(s, layers, in, in_fields, out, out_fields);
    // The stagger section is offered only when two or more layers are selected.
    if (layers.size() >= 2) draw_stagger(s);
}
