// layer_cache.cpp — the canvas's layer triangles kept between frames.
#include "canvas/layer_cache.h"

#include <cstring>
#include <string>
#include <string_view>

#include "canvas/layer_renderer.h"
#include "canvas/shaped_text.h"
#include "imgui_internal.h"
#include "ui/font_cache.h"

namespace {

// What the draw list, the toolkit and the fonts bring to a layer's triangles besides its own
// values: the clip rectangle and texture it starts under, the list's flags and fringe, the
// tessellation settings, where the atlas keeps its white pixel and glyphs (a new atlas texture
// moves every glyph), and the text face with how many faces are loaded (a face that arrives
// later changes what a font name draws with).
struct DrawContext {
    const ImDrawListSharedData* data = nullptr;
    float clip[4] = {};
    ImTextureData* tex_data = nullptr;
    ImTextureID tex_id = ImTextureID_Invalid;
    ImDrawListFlags flags = 0;
    float fringe = 0.0f;
    float white[2] = {};
    const ImVec4* lines = nullptr;
    float circle_error = 0.0f;
    float curve_tolerance = 0.0f;
    const ImTextureData* atlas = nullptr;
    int atlas_id = 0;
    int atlas_fonts = 0;
    const ImFont* face = nullptr;
    size_t faces_loaded = 0;
    const void* shaped = nullptr; // the shaped texts' glyph atlas and its generation
    uint32_t shaped_generation = 0;

    bool operator==(const DrawContext&) const = default;
};

bool is_text(const ObjectRecord& rec) {
    return rec.kind != TC_KIND_RECT && rec.kind != TC_KIND_ELLIPSE && rec.kind != TC_KIND_IMAGE;
}

DrawContext context_of(const LayerRenderer& r, const ImDrawList* dl, const ObjectRecord& rec) {
    DrawContext c;
    const ImDrawListSharedData* d = dl->_Data;
    c.data = d;
    const ImVec4& clip = dl->_CmdHeader.ClipRect;
    c.clip[0] = clip.x, c.clip[1] = clip.y, c.clip[2] = clip.z, c.clip[3] = clip.w;
    c.tex_data = dl->_CmdHeader.TexRef._TexData;
    c.tex_id = dl->_CmdHeader.TexRef._TexID;
    c.flags = dl->Flags;
    c.fringe = dl->_FringeScale;
    c.white[0] = d->TexUvWhitePixel.x, c.white[1] = d->TexUvWhitePixel.y;
    c.lines = d->TexUvLines;
    c.circle_error = d->CircleSegmentMaxError;
    c.curve_tolerance = d->CurveTessellationTol;
    if (const ImFontAtlas* atlas = d->FontAtlas) {
        c.atlas = atlas->TexData;
        c.atlas_id = atlas->TexData ? atlas->TexData->UniqueID : 0;
        c.atlas_fonts = atlas->Fonts.Size;
    }
    if (is_text(rec) && r.fonts) {
        c.face = face_for_font(*r.fonts,
                               std::string_view(rec.font, strnlen(rec.font, sizeof rec.font)));
        c.faces_loaded = r.fonts->faces.size();
        if (ShapedTextCache* shaped = r.fonts->shaped.get()) {
            // A full atlas is emptied before the first text of a frame is compared, so that no
            // layer kept from before the emptying is drawn in the same frame.
            shaped->atlas.next_frame(ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : 0);
            c.shaped = shaped;
            c.shaped_generation = shaped->atlas.generation();
        }
    }
    return c;
}

// The test text the canvas shows in place of rec's own, or null.
const std::string* test_text_of(const LayerRenderer& r, const ObjectRecord& rec,
                                const RenderView& view) {
    if (!view.on_canvas || !r.test_texts || !is_text(rec)) return nullptr;
    auto it = r.test_texts->find(rec.id);
    return it == r.test_texts->end() ? nullptr : &it->second;
}

} // namespace

struct LayerGeometryCache::Entry {
    ObjectRecord rec;
    AnimSample sample;
    RenderView view;
    DrawContext context;
    bool has_test_text = false;
    std::string test_text;
    // Never registered with the toolkit's shared data (which may go first): it borrows the
    // pointer only while the layer is drawn into it.
    ImDrawList list{nullptr};
    uint64_t pass = 0;
    bool filled = false;

    bool matches(const ObjectRecord& r, const AnimSample& s, const RenderView& v,
                 const DrawContext& c, const std::string* test) const {
        return filled && view.origin_x == v.origin_x && view.origin_y == v.origin_y &&
               view.zoom == v.zoom && view.on_canvas == v.on_canvas && context == c &&
               has_test_text == (test != nullptr) && (!test || test_text == *test) &&
               std::memcmp(&sample, &s, sizeof s) == 0 && std::memcmp(&rec, &r, sizeof r) == 0;
    }
};

LayerGeometryCache::LayerGeometryCache() = default;
LayerGeometryCache::~LayerGeometryCache() = default;

namespace {

void store_layer(LayerGeometryCache::Entry& e, LayerRenderer& r, ImDrawList* dl,
                 const TitleDocument* doc, const ObjectRecord& rec, const RenderView& view,
                 const AnimSample& sample) {
    std::memcpy(&e.rec, &rec, sizeof rec);
    std::memcpy(&e.sample, &sample, sizeof sample);
    e.view = view;
    ImDrawList& s = e.list;
    s._Data = dl->_Data;
    s._ResetForNewFrame();
    s.Flags = dl->Flags;
    s._FringeScale = dl->_FringeScale;
    const ImVec4& clip = dl->_CmdHeader.ClipRect;
    s.PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w), false);
    s.PushTexture(dl->_CmdHeader.TexRef);
    draw_layer(r, &s, doc, rec, view, &sample);
    s._Data = nullptr;
    e.filled = true;
}

} // namespace

void draw_layer_cached(LayerGeometryCache& cache, LayerRenderer& r, ImDrawList* dl,
                       const TitleDocument* doc, const ObjectRecord& rec, const RenderView& view,
                       const AnimSample& sample) {
    if (!dl || rec.kind == TC_KIND_IMAGE) {
        draw_layer(r, dl, doc, rec, view, &sample);
        return;
    }
    std::unique_ptr<LayerGeometryCache::Entry>& slot = cache.entries[rec.id];
    if (!slot) slot = std::make_unique<LayerGeometryCache::Entry>();
    LayerGeometryCache::Entry& e = *slot;
    e.pass = cache.pass;
    const DrawContext context = context_of(r, dl, rec);
    const std::string* test = test_text_of(r, rec, view);
    if (!e.matches(rec, sample, view, context, test)) {
        e.context = context;
        e.has_test_text = test != nullptr;
        e.test_text = test ? *test : std::string();
        store_layer(e, r, dl, doc, rec, view, sample);
        ++cache.rebuilt;
        if (!(context_of(r, dl, rec) == context)) {
            // The atlas moved to a new texture while this layer's glyphs were baked: what was
            // stored refers to the old one, which goes at the end of the frame. Drawn directly,
            // the toolkit points the layer at the new texture; it is stored again next frame.
            e.filled = false;
            draw_layer(r, dl, doc, rec, view, &sample);
            return;
        }
    }
    append_draw_list(dl, e.list);
}

void begin_layer_pass(LayerGeometryCache& cache) {
    ++cache.pass;
    cache.rebuilt = 0;
}

void end_layer_pass(LayerGeometryCache& cache) {
    std::erase_if(cache.entries, [&](const auto& kv) { return kv.second->pass != cache.pass; });
}

void append_draw_list(ImDrawList* dl, const ImDrawList& from) {
    const ImVector<ImDrawCmd>& cmds = from.CmdBuffer;
    for (int c = 0; c < cmds.Size;) {
        // One block: the commands sharing a vertex offset, whose indices count from it.
        const unsigned int offset = cmds[c].VtxOffset;
        int end = c;
        while (end < cmds.Size && cmds[end].VtxOffset == offset) ++end;
        const unsigned int next = end < cmds.Size ? cmds[end].VtxOffset
                                                  : static_cast<unsigned int>(from.VtxBuffer.Size);
        const int count = static_cast<int>(next - offset);
        unsigned int base = dl->_VtxCurrentIdx;
        if (count > 0) {
            dl->PrimReserve(0, count); // may start a new vertex offset, as drawing would
            base = dl->_VtxCurrentIdx;
            std::memcpy(dl->_VtxWritePtr, from.VtxBuffer.Data + offset,
                        static_cast<size_t>(count) * sizeof(ImDrawVert));
            dl->_VtxWritePtr += count;
            dl->_VtxCurrentIdx += static_cast<unsigned int>(count);
        }
        for (; c < end; ++c) {
            const ImDrawCmd& cmd = cmds[c];
            if (cmd.ElemCount == 0 || cmd.UserCallback) continue;
            dl->PushClipRect(ImVec2(cmd.ClipRect.x, cmd.ClipRect.y),
                             ImVec2(cmd.ClipRect.z, cmd.ClipRect.w), false);
            dl->PushTexture(cmd.TexRef);
            dl->PrimReserve(static_cast<int>(cmd.ElemCount), 0);
            const ImDrawIdx* src = from.IdxBuffer.Data + cmd.IdxOffset;
            ImDrawIdx* dst = dl->_IdxWritePtr;
            for (unsigned int i = 0; i < cmd.ElemCount; ++i)
                dst[i] = static_cast<ImDrawIdx>(base + src[i]);
            dl->_IdxWritePtr += cmd.ElemCount;
            dl->PopTexture();
            dl->PopClipRect();
        }
    }
}
