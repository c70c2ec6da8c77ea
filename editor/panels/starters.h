// starters.h — the ready-made titles a new title can start from (Blank, Lower third, Headline,
// Corner bug, Full screen), placed on any picture size, and create_new_title, which the New
// Title dialog and the command line's --starter use. No window needed.
#pragma once

#include <cstdint>
#include <span>

#include "title_core.h"

struct EditorState;

// How a layer follows the picture's edges when the title is not 1920 x 1080.
enum class Anchor : int32_t { Start = 0, End = 1, Centre = 2, Stretch = 3 };

// One layer of a starter, designed on 1920 x 1080.
struct StarterLayer {
    ObjectKind kind;
    const char* name;
    float x, y, w, h;
    Anchor anchor_h, anchor_v;
    Rgba colour;      // a box's fill, a text layer's text colour
    const char* text; // text layers only
    float font_size;
    int32_t align_h; // 0 left, 1 centre
    float corner;
    AnimPreset in, out;
};

struct Starter {
    int32_t index;
    const char* name;
    const char* description;              // the card's tooltip
    std::span<const StarterLayer> layers; // bottom layer first
};

constexpr int32_t kStarterCount = 5;
// Starter index 0..4; null out of range.
const Starter* starter(int32_t index);

// Adds starter's layers to doc, placed for a width x height picture: the design shrinks or grows
// by m = min(height / 1080, width / 1200) and each layer keeps to its anchored edges. A layer the
// core cannot add or read is skipped; the others are still added. Takes no checkpoint.
void add_starter_layers(TitleDocument* doc, int32_t starter_index, uint32_t width, uint32_t height);

// Through the unsaved-changes guard: a new width x height title (each side clamped to
// 16..16384) with the starter's layers (none for 0 or an unknown index) replaces the open one.
void create_new_title(EditorState& s, int32_t width, int32_t height, int32_t starter_index);
