// layer_renderer.h — draws a title's layers as triangles into a Dear ImGui draw list, with every
// design property and the layer's animation sample. Shared by the canvas (screen pixels at the
// canvas zoom) and Export PNG (title pixels at zoom 1 into a private draw list).
//
// Every effect (shadow, blur, reflection, soft edges, gradients, skew, rotation, animation) is
// made by emitting the layer's geometry again and editing the fresh vertices in place: the
// draw list's vertex buffer is used as an array from a remembered index onward.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "imgui.h"
#include "title_core.h"

struct FontCache;
struct LayerGeometryCache;
struct TextureCache;

// Where the title lands: title point (x, y) is drawn at (origin_x + x * zoom, origin_y + y * zoom).
struct RenderView {
    float origin_x = 0.0f;
    float origin_y = 0.0f;
    float zoom = 1.0f;      // screen pixels per title pixel
    bool on_canvas = false; // canvas: text sizes rounded to whole pixels, test text shown
};

// The renderer's references for one pass. fonts is required; textures may be null (pictures
// then show the placeholder); test_texts, when set, replaces the text of the layers it names
// (the canvas sets it only while test text is on for the open title); geometry, when set, keeps
// each layer's triangles between passes of draw_layers (canvas/layer_cache.h).
struct LayerRenderer {
    FontCache* fonts = nullptr;
    TextureCache* textures = nullptr;
    const std::map<int32_t, std::string>* test_texts = nullptr;
    LayerGeometryCache* geometry = nullptr;
    bool exact_textures = false; // export: pictures at exactly the detail drawn (texture_cache.h)
};

// Draws every layer from the bottom up, each sampled with tc_evaluate_animation at phase/time.
void draw_layers(LayerRenderer& r, ImDrawList* dl, const TitleDocument* doc, const RenderView& view,
                 int32_t phase, float time);

// Draws one layer. sample null: nothing animated (opacity = the record's).
void draw_layer(LayerRenderer& r, ImDrawList* dl, const TitleDocument* doc, const ObjectRecord& rec,
                const RenderView& view, const AnimSample* sample);

// The size in title pixels rec's own text is drawn at once autofit has shrunk it (the record's
// fontSize when it fits or autofit is off); 0 when it draws nothing (no face, an empty text, or
// no usable size). Must be called inside a toolkit frame.
float fitted_text_size(LayerRenderer& r, const ObjectRecord& rec);

// Recolours the vertices from first_vertex on along the gradient over the box (x0, y0)-(x1, y1),
// keeping the shapes' anti-aliasing fringe.
void apply_gradient(ImDrawList* dl, int first_vertex, ImVec2 p0, ImVec2 p1, const Rgba& start,
                    const Gradient& gradient, float opacity);

// A fresh draw list on the toolkit's shared draw data with every layer as evaluated at phase and
// time (by default the held state: the title fully on) at zoom (output pixels per title pixel)
// from the origin (output pixels), clipped to width x height, the font atlas bound. Must be
// called inside a toolkit frame. The caller owns the list (destroying it with the pointer).
std::shared_ptr<ImDrawList> render_for_export(LayerRenderer& r, const TitleDocument* doc,
                                              int32_t width, int32_t height,
                                              int32_t phase = TC_PHASE_HELD, float time = 0.0f,
                                              float zoom = 1.0f, float origin_x = 0.0f,
                                              float origin_y = 0.0f);

// The number of segments for an ellipse of these screen radii (24..256).
int ellipse_segments(float radius_x, float radius_y);
