// layer_thumbnail.h — the small preview of a layer in the Layers rows (26 pixels) and the
// Inspector's head (40 pixels).
#pragma once

#include "imgui.h"
#include "title_core.h"

struct EditorState;

// Draws the thumbnail of r in the square at min with side size: a dark well with a border, and
// the layer's look in it (text icon over its background, the picture, the box or the ellipse
// with the layer's proportions and fill). Pictures come from the editor's texture cache.
void draw_layer_thumbnail(EditorState& s, ImDrawList* dl, ImVec2 min, float size,
                          const ObjectRecord& r);

// The colour at least 25 % opaque, so a transparent fill still shows in a thumbnail.
ImU32 thumbnail_colour(const Rgba& c);
