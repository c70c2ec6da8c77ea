// render_fixture.h — a headless toolkit frame with a private draw list, a font cache whose
// default face is the toolkit's built-in face, and plain layer records to draw.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "ui/font_cache.h"
#include "canvas/layer_renderer.h"
#include "headless_imgui.h"
#include "title_core.h"

struct Extent {
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    float width() const { return maxX - minX; }
    float height() const { return maxY - minY; }
};

class RenderFixture {
public:
    // The default text face is a scalable system font when one is installed (the toolkit's
    // built-in face snaps its advances to whole pixels at small sizes).
    RenderFixture() {
        ImFont* face = nullptr;
        for (const char* path : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
            std::FILE* probe = face ? nullptr : std::fopen(path, "rb");
            if (probe) {
                std::fclose(probe);
                face = ImGui::GetIO().Fonts->AddFontFromFileTTF(path, 32.0f);
            }
        }
        ui.begin_raw();
        fonts.default_face = face ? face : ImGui::GetIO().Fonts->Fonts[0];
        dl = IM_NEW(ImDrawList)(ImGui::GetDrawListSharedData());
        dl->_ResetForNewFrame();
        dl->PushTexture(ImGui::GetIO().Fonts->TexRef);
        dl->PushClipRectFullScreen();
        renderer.fonts = &fonts;
    }
    ~RenderFixture() { IM_DELETE(dl); }

    // A visible, opaque, unanimated layer of kind at (x, y) sized w x h: no border, shadow or
    // effects; red fill for shapes, white 32-pixel text for text.
    static ObjectRecord layer(int32_t kind, float x, float y, float w, float h) {
        ObjectRecord r;
        std::memset(&r, 0, sizeof r);
        r.id = 1;
        r.kind = kind;
        r.x = x, r.y = y, r.w = w, r.h = h;
        r.opacity = 1.0f;
        r.visible = 1;
        r.fill = kind == TC_KIND_TEXT ? Rgba{0, 0, 0, 0} : Rgba{1, 0, 0, 1};
        r.fontSize = 32.0f;
        r.color = Rgba{1, 1, 1, 1};
        r.lineSpacing = 1.2f;
        r.scale = 1.0f;
        r.reflectSize = 0.5f;
        return r;
    }

    // Draws rec and returns the index of its first vertex.
    int draw(const ObjectRecord& rec, const AnimSample* sample = nullptr,
             RenderView view = RenderView{0, 0, 1, false}) {
        const int first = dl->VtxBuffer.Size;
        draw_layer(renderer, dl, nullptr, rec, view, sample);
        return first;
    }
    int count_from(int first) const { return dl->VtxBuffer.Size - first; }
    const ImDrawVert& v(int i) const { return dl->VtxBuffer[i]; }
    static int alpha(const ImDrawVert& v) { return static_cast<int>(v.col >> IM_COL32_A_SHIFT); }
    Extent extent(int first, int last) const {
        Extent e;
        for (int i = first; i < last; ++i) {
            e.minX = std::min(e.minX, v(i).pos.x), e.maxX = std::max(e.maxX, v(i).pos.x);
            e.minY = std::min(e.minY, v(i).pos.y), e.maxY = std::max(e.maxY, v(i).pos.y);
        }
        return e;
    }
    // Extent of what rec draws.
    Extent drawn_extent(const ObjectRecord& rec, const AnimSample* sample = nullptr,
                        RenderView view = RenderView{0, 0, 1, false}) {
        const int first = draw(rec, sample, view);
        return extent(first, dl->VtxBuffer.Size);
    }
    // Vertices rec alone draws (in a throw-away list position).
    int vertices_of(const ObjectRecord& rec, const AnimSample* sample = nullptr,
                    RenderView view = RenderView{0, 0, 1, false}) {
        return count_from(draw(rec, sample, view));
    }

    HeadlessImGui ui;
    FontCache fonts;
    LayerRenderer renderer;
    ImDrawList* dl = nullptr;
};

inline AnimSample still_sample() {
    AnimSample s;
    std::memset(&s, 0, sizeof s);
    s.scaleX = s.scaleY = 1.0f;
    s.effectOpacity = 1.0f;
    s.clipRight = s.clipBottom = 1.0f;
    s.reveal = 1.0f;
    s.visible = 1;
    s.opacity = 1.0f;
    return s;
}
