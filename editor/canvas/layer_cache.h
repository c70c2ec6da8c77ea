// layer_cache.h — each layer's triangles kept from one canvas frame to the next. A layer whose
// evaluated values, view and drawing context are what they were is appended again from its
// stored vertices and indices instead of being laid out and tessellated anew (a shadow alone is
// twelve copies of the body, soft edges up to sixteen, a reflection a cut and mirrored copy).
//
// The stored geometry is exactly what draw_layer emits, so a frame drawn through the cache has
// the same vertices in the same order as one drawn without it. Pictures are always drawn anew:
// their texture comes and goes with the texture cache.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "imgui.h"
#include "title_core.h"

struct LayerRenderer;
struct RenderView;

// Owned by whoever draws the same title again and again into one view (the canvas). Entries are
// keyed by layer id; one not drawn in a pass is dropped when the pass ends, so a deleted layer's
// geometry lives at most one more frame.
struct LayerGeometryCache {
    struct Entry;
    std::unordered_map<int32_t, std::unique_ptr<Entry>> entries;
    uint64_t pass = 0;  // the pass being drawn
    size_t rebuilt = 0; // layers drawn anew in the last pass (for tests and benchmarks)
    LayerGeometryCache();
    ~LayerGeometryCache();
    LayerGeometryCache(const LayerGeometryCache&) = delete;
    LayerGeometryCache& operator=(const LayerGeometryCache&) = delete;
};

// Draws rec as draw_layer does, from the cache when nothing it depends on has changed since it
// was stored. rec must have been filled into zeroed memory (its unused bytes take part in the
// comparison).
void draw_layer_cached(LayerGeometryCache& cache, LayerRenderer& r, ImDrawList* dl,
                       const TitleDocument* doc, const ObjectRecord& rec, const RenderView& view,
                       const AnimSample& sample);

// Starts a pass over the title's layers, and ends it: entries not drawn in it are dropped.
void begin_layer_pass(LayerGeometryCache& cache);
void end_layer_pass(LayerGeometryCache& cache);

// Appends every triangle of from (its commands' clip rectangles and textures included) to dl,
// the vertices unchanged and in their order.
void append_draw_list(ImDrawList* dl, const ImDrawList& from);
