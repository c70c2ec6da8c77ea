// animate_internal.h — the pieces of the Animate tab: the preset editor of one phase with its
// effect tiles, and the rule that writes only the edited fields to every selected layer.
#pragma once

#include <cstdint>

#include "imgui.h"
#include "title_core.h"

struct EditorState;

// Which fields of a preset an edit changed.
enum PresetField : uint8_t {
    kFieldEffect = 1 << 0,
    kFieldFrom = 1 << 1,
    kFieldEase = 1 << 2,
    kFieldDelay = 1 << 3,
    kFieldDuration = 1 << 4,
};

// Whether an effect comes from (or leaves to) a side: slide, fly, wipe and grow.
inline bool effect_uses_direction(int32_t effect) {
    return effect == TC_EFFECT_SLIDE || effect == TC_EFFECT_FLY || effect == TC_EFFECT_WIPE ||
           effect == TC_EFFECT_GROW;
}

// Copies the flagged fields of from into to; the others stay.
void apply_preset_fields(AnimPreset& to, const AnimPreset& from, uint8_t fields);

// The preset editor of one phase (tiles, direction, delay, duration, motion, preview button) over
// the working copy p; returns the fields it changed this frame, after taking their undo
// checkpoint. first_is_text: the first selected layer is a text layer.
uint8_t edit_preset(EditorState& s, AnimPreset& p, bool out, bool first_is_text);

// The grid of the nine effect tiles; returns the effect clicked (other than the chosen one), or
// -1. A running tile preview asks the frame loop for frames.
int32_t effect_tiles(EditorState& s, const AnimPreset& p, bool out, bool first_is_text);

// Time of a running tile preview from the clock (seconds since the program started): it repeats
// every 1.5 s; the Out preview starts 0.35 s late.
float tile_preview_time(double clock, bool out);
// The size of the current face at which an effect's name fits a tile of width less 4 pixels on
// each side: the face's own size, or smaller for a long name in a narrow tile ("Typewriter").
float tile_name_size(const char* name, float width);
// The tile's sample layer evaluated at time in a preview area of w x h: 0.56 w wide,
// max(0.42 h, 6) high, centred, delay 0, duration 0.75; a text layer for typewriter when the
// layers it stands for are text (text), a box otherwise, so that typewriter on a box shows its
// reveal from the left as the canvas will.
void tile_sample(const AnimPreset& p, bool out, bool text, float w, float h, float time,
                 ObjectRecord& layer, AnimSample& sample);
