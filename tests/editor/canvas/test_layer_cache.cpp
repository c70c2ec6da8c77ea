// The layer geometry cache: a frame drawn from it equals one drawn anew, triangle for triangle,
// and only what changed is drawn anew.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "canvas/layer_cache.h"
#include "render_fixture.h"

namespace {

// Effect-heavy layers of every cached kind, some animated with a wipe, a zoom and a typewriter,
// enough of them for the frame to pass 65,536 vertices.
TitleDocument* busy_title(int count) {
    TitleDocument* doc = tc_new_title(1920, 1080);
    for (int i = 0; i < count; ++i) {
        // The kind follows i mod 3: 0 is a rectangle, 1 an ellipse, 2 text. So the 90 layers of
        // the first test hold 30 of each, and the 12 of the second test hold 4 of each.
        const int32_t kind = i % 3 == 0   ? TC_KIND_RECT
                             : i % 3 == 1 ? TC_KIND_ELLIPSE
                                          : TC_KIND_TEXT;
        const int32_t index = tc_add_object(doc, static_cast<uint32_t>(kind));
        ObjectRecord r;
        tc_get_object(doc, index, &r);
        // The multipliers spread layers across the title without stacking them all on one spot.
        // For example, i = 20 gives x = 1940 mod 1700 = 240 and y = 1060 mod 960 = 100.
        r.x = static_cast<float>((i * 97) % 1700), r.y = static_cast<float>((i * 53) % 960);
        r.w = 180, r.h = 100;
        r.fill = Rgba{0.2f, 0.4f, 0.9f, 0.9f};
        r.fillGradient.enabled = 1;
        r.fillGradient.to = Rgba{0.9f, 0.2f, 0.3f, 0.6f};
        r.cornerRadius = 12;
        r.shadowColor = Rgba{0, 0, 0, 0.6f};
        r.shadowX = r.shadowY = 6;
        r.shadowBlur = 12;
        // Feather cycles 0, 4, 8, 12 with i mod 4. Rotation steps 0 to 18 degrees in threes with i
        // mod 7. Outline width alternates 0 and 2, so neighbouring layers differ in more than
        // position.
        r.feather = static_cast<float>(i % 4) * 4.0f;
        r.reflect = 0.4f;
        r.reflectSize = 0.5f;
        r.rotation = static_cast<float>(i % 7) * 3.0f;
        r.outlineColor = Rgba{1, 1, 0, 1};
        r.outlineWidth = static_cast<float>(i % 2) * 2.0f;
        // snprintf is bounded by the buffer size, so the text is cut short rather than overrun;
        // every kind gets the same two-line text.
        std::snprintf(r.text, sizeof r.text, "Layer %d\nsecond line", i);
        r.fontSize = 40;
        const int32_t effects[] = {TC_EFFECT_WIPE, TC_EFFECT_ZOOM, TC_EFFECT_TYPEWRITER};
        // Only every fifth layer animates, and its effect cycles by (i / 5) mod 3: layer 0 wipes,
        // 5 zooms, 10 types, 15 wipes again. All other layers have no In effect.
        r.in.effect = i % 5 == 0 ? effects[(i / 5) % 3] : TC_EFFECT_NONE;
        // With a one-second In, time 0.5 falls inside the animation and time 2.0 after it.
        r.in.duration = 1.0f;
        tc_set_object(doc, index, &r);
    }
    return doc;
}

// Owns one draw list built on the current ImGui context's shared data, so a RenderFixture must
// exist before any Frame is made.
struct Frame {
    ImDrawList* dl;
    explicit Frame(ImDrawListFlags flags) : dl(IM_NEW(ImDrawList)(ImGui::GetDrawListSharedData())) {
        // Prepares the list as ImGui does at the start of a frame, so draw commands can be
        // appended to it.
        dl->_ResetForNewFrame();
        dl->Flags |= flags;
        // The atlas texture and a clip rectangle that is not at the origin are pushed before any
        // layer is drawn. Cached and fresh drawing must both reproduce them in every command.
        dl->PushTexture(ImGui::GetIO().Fonts->TexRef);
        dl->PushClipRect(ImVec2(10, 20), ImVec2(1500, 900));
    }
    // The list is freed with the matching ImGui allocator macro.
    ~Frame() { IM_DELETE(dl); }
};

// Every triangle corner in drawing order with the clip rectangle and texture it is drawn under:
// equal lists put equal pixels on screen.
struct Corner {
    // Captured per command, so two triangles with equal vertices but different clip or texture
    // count as different.
    ImVec4 clip;
    ImTextureData* tex_data;
    ImTextureID tex_id;
    ImDrawVert v;
};

// Expands every indexed triangle into copies of its vertices. Each index is looked up through the
// command's VtxOffset, so a list split into vertex-offset chunks compares equal to one drawn
// unsplit.
std::vector<Corner> corners(const ImDrawList& dl) {
    std::vector<Corner> out;
    for (const ImDrawCmd& cmd : dl.CmdBuffer)
        for (unsigned int e = 0; e < cmd.ElemCount; ++e) {
            // The index is relative to the command's VtxOffset; without adding it, every chunk
            // after the first would read vertices from the start of the buffer.
            const ImDrawIdx i = dl.IdxBuffer[static_cast<int>(cmd.IdxOffset + e)];
            out.push_back({cmd.ClipRect, cmd.TexRef._TexData, cmd.TexRef._TexID,
                           dl.VtxBuffer[static_cast<int>(cmd.VtxOffset + i)]});
        }
    return out;
}

// The comparison is bytewise with memcmp, so it demands exact equality; the bit patterns must
// match, not just the values within a tolerance.
bool same_corners(const std::vector<Corner>& a, const std::vector<Corner>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i].clip, &b[i].clip, sizeof(ImVec4)) != 0 ||
            a[i].tex_data != b[i].tex_data || a[i].tex_id != b[i].tex_id ||
            std::memcmp(&a[i].v, &b[i].v, sizeof(ImDrawVert)) != 0)
            return false;
    return true;
}

// A stricter and cheaper check on the raw vertex buffer alone. It ignores indices and commands,
// which same_corners covers.
bool same_vertices(const ImDrawList& a, const ImDrawList& b) {
    return a.VtxBuffer.Size == b.VtxBuffer.Size &&
           std::memcmp(a.VtxBuffer.Data, b.VtxBuffer.Data,
                       static_cast<size_t>(a.VtxBuffer.Size) * sizeof(ImDrawVert)) == 0;
}

TEST(LayerCache, FrameFromTheCacheEqualsOneDrawnAnew) {
    RenderFixture f;
    TitleDocument* doc = busy_title(90);
    const RenderView view{30.0f, 40.0f, 0.75f, true};
    // With large meshes split by vertex offset, as in a window's list, and without.
    for (ImDrawListFlags flags : {ImDrawListFlags_AllowVtxOffset, ImDrawListFlags_None}) {
        for (float time : {0.5f, 2.0f}) {
            // plain is drawn without the cache, first fills an empty cache, and again is drawn
            // entirely from what first stored.
            Frame plain(flags), first(flags), again(flags);
            draw_layers(f.renderer, plain.dl, doc, view, TC_PHASE_IN, time);
            LayerGeometryCache cache;
            // A copy of the fixture's renderer with the geometry cache attached; f.renderer itself
            // stays uncached for the reference frame.
            LayerRenderer cached = f.renderer;
            cached.geometry = &cache;
            draw_layers(cached, first.dl, doc, view, TC_PHASE_IN, time);
            // rebuilt counts the layers built anew during the latest draw_layers call. An empty
            // cache builds all 90, and the next identical call builds none.
            EXPECT_EQ(cache.rebuilt, 90u);
            draw_layers(cached, again.dl, doc, view, TC_PHASE_IN, time);
            EXPECT_EQ(cache.rebuilt, 0u) << "nothing changed";
            // More than 65,536 vertices is past what 16-bit indices can address, so the
            // split-by-vertex-offset path really runs when that flag is set.
            ASSERT_GT(plain.dl->VtxBuffer.Size, 65536);
            EXPECT_TRUE(same_vertices(*plain.dl, *first.dl));
            EXPECT_TRUE(same_vertices(*plain.dl, *again.dl));
            // Corners of the reference frame are computed once and compared against both cached
            // frames; the streamed flags and time name the failing case.
            const std::vector<Corner> expected = corners(*plain.dl);
            EXPECT_TRUE(same_corners(expected, corners(*first.dl))) << flags << " " << time;
            EXPECT_TRUE(same_corners(expected, corners(*again.dl))) << flags << " " << time;
        }
    }
    tc_free_title(doc);
}

TEST(LayerCache, OnlyWhatChangedIsDrawnAnew) {
    RenderFixture f;
    // Twelve layers, of which only 0, 5 and 10 animate (wipe, zoom and typewriter).
    TitleDocument* doc = busy_title(12);
    LayerGeometryCache cache;
    LayerRenderer cached = f.renderer;
    cached.geometry = &cache;
    RenderView view{0.0f, 0.0f, 0.5f, true};
    // Draws one frame into a throwaway list and returns how many layers that draw rebuilt. It
    // defaults to the edit phase at time 0.
    auto pass = [&](float time = 0.0f, int32_t phase = TC_PHASE_EDIT) {
        Frame frame(ImDrawListFlags_AllowVtxOffset);
        draw_layers(cached, frame.dl, doc, view, phase, time);
        return cache.rebuilt;
    };
    // The cache starts empty, so the first pass builds every layer.
    ASSERT_EQ(pass(), 12u);

    ObjectRecord r;
    tc_get_object(doc, 4, &r);
    // Layer 4 moves by one title pixel; the other eleven must be served from the cache.
    r.x += 1.0f;
    tc_set_object(doc, 4, &r);
    EXPECT_EQ(pass(), 1u) << "one layer moved";

    // Every fifth layer (0, 5, 10) animates in over the first second.
    pass(0.5f, TC_PHASE_IN);
    // From 0.5 to 0.6 seconds, only the three animated layers look different.
    EXPECT_EQ(pass(0.6f, TC_PHASE_IN), 3u) << "only the animated layers";
    // Repeating the same time and phase changes nothing.
    EXPECT_EQ(pass(0.6f, TC_PHASE_IN), 0u);

    // Panning shifts every layer on screen, so none of the stored geometry can be reused.
    view.origin_x += 3.0f;
    EXPECT_EQ(pass(0.6f, TC_PHASE_IN), 12u) << "the view panned";

    // Test texts are keyed by the layer's id, not its index. Layer 2 is a text layer (2 mod 3 is
    // 2).
    std::map<int32_t, std::string> test_texts;
    tc_get_object(doc, 2, &r);
    test_texts[r.id] = "Test";
    // Attaching the map only affects the one text layer it names.
    cached.test_texts = &test_texts;
    EXPECT_EQ(pass(0.6f, TC_PHASE_IN), 1u) << "test text on one text layer";

    // One cache entry per layer before the deletion.
    ASSERT_EQ(cache.entries.size(), 12u);
    // Deleting layer 7, an ellipse, leaves the other layers unchanged, so nothing is rebuilt. Its
    // entry must still be removed.
    tc_delete_object(doc, 7);
    EXPECT_EQ(pass(0.6f, TC_PHASE_IN), 0u);
    EXPECT_EQ(cache.entries.size(), 11u) << "the deleted layer's geometry is dropped";
    tc_free_title(doc);
}

TEST(LayerCache, AtlasMovingToANewTextureWhileLayersAreStored) {
    RenderFixture f;
    TitleDocument* doc = tc_new_title(1920, 1080);
    for (int i = 0; i < 24; ++i) { // glyphs at many sizes: the atlas outgrows its texture
        const int32_t index = tc_add_object(doc, TC_KIND_TEXT);
        ObjectRecord r;
        tc_get_object(doc, index, &r);
        r.w = 1900, r.h = 400;
        // Sizes run from 24 to 24 + 23 × 17 = 415, each needing its own glyphs in the atlas.
        r.fontSize = 24.0f + static_cast<float>(i) * 17.0f;
        std::snprintf(r.text, sizeof r.text, "%s",
                      "Grow ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789");
        tc_set_object(doc, index, &r);
    }
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Remembered only to prove at the end that the atlas moved to another texture.
    const ImTextureData* first_texture = atlas->TexData;
    LayerGeometryCache cache;
    LayerRenderer cached = f.renderer;
    cached.geometry = &cache;
    // Each iteration ends the ImGui frame and begins the next one. This is where the atlas can
    // grow and replace its texture between draws.
    for (int frame = 0; frame < 3; ++frame) {
        Frame plain(ImDrawListFlags_AllowVtxOffset), through(ImDrawListFlags_AllowVtxOffset);
        // A layer stored under the old texture and appended would be pushed with a texture
        // that is going: the toolkit stops on it.
        draw_layers(cached, through.dl, doc, RenderView{}, TC_PHASE_EDIT, 0.0f);
        draw_layers(f.renderer, plain.dl, doc, RenderView{}, TC_PHASE_EDIT, 0.0f);
        // From the second frame on, the cached draw must match a fresh draw corner for corner,
        // texture references included.
        if (frame > 0) EXPECT_TRUE(same_corners(corners(*plain.dl), corners(*through.dl)));
        // Ending the frame lets the toolkit process the atlas, and begin_raw starts the next frame
        // for the following iteration.
        f.ui.end_frame();
        f.ui.begin_raw();
    }
    EXPECT_NE(atlas->TexData, first_texture) << "the atlas moved";
    EXPECT_EQ(cache.rebuilt, 0u);
    tc_free_title(doc);
}

} // namespace
