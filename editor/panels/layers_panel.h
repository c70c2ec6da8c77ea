// layers_panel.h — the "Layers" window: the title's layers from the top of the stack down, with
// filter, selection, rename in place, drag-and-drop reorder, eye and lock buttons, the LIVE badge
// of live fields, a context menu and a bar for adding, moving, duplicating and deleting layers.
#pragma once

#include <string_view>

struct EditorState;

// The panel's contents, drawn inside its window (a row of the panel table, 8 x 8 padding) once
// per frame.
void draw_layers_panel(EditorState& s);

// Whether a layer called name is listed for the filter text: an empty filter lists everything;
// otherwise name contains filter, both compared with ASCII letters in lower case.
bool layer_matches_filter(std::string_view name, std::string_view filter);

// Drag-and-drop payload type of a dragged row: 4 bytes, the layer's index.
constexpr const char* kLayerPayload = "HVN_LAYER";
