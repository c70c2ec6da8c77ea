// quick_presets.h — the nine named In/Out pairs applied to many layers in one step, and the
// stagger that spreads the selected layers' delays. Plain operations over EditorState: the
// Animation menu, the Title panel and the Animate tab call them; no window needed.
#pragma once

#include <cstdint>

#include "title_core.h"

struct EditorState;

struct QuickPreset {
    const char* name;
    AnimPreset in; // delay 0: applying staggers it
    AnimPreset out;
};

constexpr int32_t kQuickPresetCount = 9;

// Preset index 0..8 in menu order ("Fade" ... "Cut (no animation)"); null out of range.
const QuickPreset* quick_preset(int32_t index);

// Gives every layer (or, with selected_only, every selected layer) preset index's In and Out,
// bottom layer first: In delay i x gap, Out delay (n - 1 - i) x gap / 2, both rounded to
// hundredths. One undo step; sets the status "Applied "<name>" to N layers. Press P to preview.".
// Does nothing for an index out of range or when there is no layer to act on.
void apply_quick_preset(EditorState& s, int32_t index, float gap, bool selected_only);

// Spreads the selected layers' delays from the bottom layer up: In delay i x gap + the first
// selected layer's In delay, Out delay (n - 1 - i) x gap / 2 + its Out delay, rounded to
// hundredths. One undo step; nothing happens without a selected layer.
void stagger_layers(EditorState& s, float gap);
