// title_panel.h — what the Inspector shows with nothing selected: the title's live fields, its
// picture size, one animation for all layers, and the canvas view options.
#pragma once

#include <cstdint>
#include <string>

struct EditorState;

// Draws the panel into the current window; call once per frame.
void draw_title_panel(EditorState& s);

// The "Format" list's presets (width x height), index 0..4.
struct SizePreset {
    const char* label;
    int32_t width;
    int32_t height;
};
constexpr int32_t kSizePresetCount = 5;
const SizePreset& size_preset(int32_t index);

// The label of the apply button of "Animate all layers" for a title with layer_count layers.
std::string animate_all_label(int32_t layer_count);
