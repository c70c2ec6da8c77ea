// animate_tiles.cpp — the Animate tab's grid of effect tiles, each with a small animated preview
// of its effect on a sample layer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "anim/animate_internal.h"
#include "ui/widgets.h"
#include "state/editor_state.h"
#include "state/redraw.h"

namespace {

constexpr float kTileHeight = 58.0f;
constexpr float kTileGap = 6.0f;
constexpr float kTileNamePad = 4.0f; // between a tile's name and its border
constexpr float kStillTime = 0.3f;   // a tile at rest shows its effect at this time
constexpr float kLoopTime = 1.5f;
constexpr float kOutDelay = 0.35f;

constexpr const char* kTooltips[TC_EFFECT_COUNT] = {
        "Appears / disappears instantly", "Fades in or out",
        "Moves a little while fading",    "Flies in from outside the picture",
        "Revealed from one side",         "Stretches out from one side",
        "Scales up while fading",         "Pops in with a little bounce",
        "Text appears letter by letter",
};

// The evaluated sample layer drawn into the preview area at a (top-left) of size w x h.
void draw_sample(ImDrawList* dl, ImVec2 a, float w, float h, const ObjectRecord& r,
                 const AnimSample& m, ImU32 colour) {
    if (!m.visible || m.effectOpacity <= 0.01f) return;
    const float cx = a.x + r.x + r.w * 0.5f + m.offsetX, cy = a.y + r.y + r.h * 0.5f + m.offsetY;
    const float bw = r.w * m.scaleX, bh = r.h * m.scaleY;
    const float x0 = cx - bw * 0.5f, y0 = cy - bh * 0.5f;
    const ImU32 fill =
            (colour & ~IM_COL32_A_MASK) |
            (static_cast<ImU32>(std::clamp(m.effectOpacity * m.opacity, 0.0f, 1.0f) * 255.0f)
             << IM_COL32_A_SHIFT);
    dl->PushClipRect(a, ImVec2(a.x + w, a.y + h), true);
    dl->PushClipRect(ImVec2(x0 + m.clipLeft * bw, y0 + m.clipTop * bh),
                     ImVec2(x0 + m.clipRight * bw, y0 + m.clipBottom * bh), true);
    if (r.kind == TC_KIND_TEXT) {
        // Five bars stand for letters; the reveal shows the first of them.
        const int shown = static_cast<int>(std::floor(5.0f * m.reveal + 0.0001f));
        const float step = bw / 5.0f;
        for (int i = 0; i < shown; ++i)
            dl->AddRectFilled(ImVec2(x0 + i * step + 1.0f, y0),
                              ImVec2(x0 + (i + 1) * step - 1.0f, y0 + bh), fill);
    } else {
        dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + bw, y0 + bh), fill);
    }
    dl->PopClipRect();
    dl->PopClipRect();
}

void draw_tile_preview(EditorState& s, const AnimPreset& p, bool out, bool text, ImVec2 tile,
                       float tile_w, bool running, ImU32 colour) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 a(tile.x + 4.0f, tile.y + 6.0f);
    const float w = std::max(tile_w - 8.0f, 1.0f), h = 28.0f;
    if (p.effect == TC_EFFECT_NONE) { // a cut does not move: a short bar
        const float bw = w * 0.3f, bh = std::max(h * 0.42f, 6.0f);
        dl->AddRectFilled(ImVec2(a.x + (w - bw) * 0.5f, a.y + (h - bh) * 0.5f),
                          ImVec2(a.x + (w + bw) * 0.5f, a.y + (h + bh) * 0.5f), colour);
        return;
    }
    auto layer = std::make_unique<ObjectRecord>(); // about 8 KB: off the stack
    AnimSample sample{};
    const float time = running ? tile_preview_time(ImGui::GetTime(), out) : kStillTime;
    tile_sample(p, out, text, w, h, time, *layer, sample);
    if (!running) {
        const ImVec2 r0(a.x + layer->x, a.y + layer->y);
        dl->AddRect(r0, ImVec2(r0.x + layer->w, r0.y + layer->h),
                    (colour & ~IM_COL32_A_MASK) | (56u << IM_COL32_A_SHIFT));
    } else {
        request_redraw(s);
    }
    draw_sample(dl, a, w, h, *layer, sample, colour);
}

// The effect's name centred at the bottom of a tile, at tile_name_size.
void tile_name(ImDrawList* dl, const char* name, ImVec2 tile, float width, ImU32 colour) {
    const float size = tile_name_size(name, width);
    const ImVec2 ts = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, name);
    dl->AddText(ImGui::GetFont(), size,
                ImVec2(tile.x + (width - ts.x) * 0.5f, tile.y + kTileHeight - ts.y - kTileNamePad),
                colour, name);
}

// One tile: a button with the preview, the effect's name and its tooltip. True when clicked.
bool effect_tile(EditorState& s, const AnimPreset& p, int32_t effect, bool out, bool text,
                 float width, bool tab_hovered) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::PushID(effect);
    const bool clicked = ImGui::InvisibleButton("##tile", ImVec2(width, kTileHeight));
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    ImGui::SetItemTooltip("%s", kTooltips[effect]);
    const bool chosen = p.effect == effect;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 b(at.x + width, at.y + kTileHeight);
    const ImU32 phase = out ? out_colour() : accent();
    dl->AddRectFilled(at, b, hex_colour(hovered ? kColourWellHover : kColourWell));
    if (chosen)
        dl->AddRect(ImVec2(at.x + 1.0f, at.y + 1.0f), ImVec2(b.x - 1.0f, b.y - 1.0f), phase, 0.0f,
                    0, 2.0f);
    else
        dl->AddRect(at, b, hex_colour(hovered ? kColourFrame : kColourLine), 0.0f, 0, 1.0f);
    // The tile shows its own effect with the phase's direction and easing.
    AnimPreset shown = p;
    shown.effect = effect;
    // The chosen tile plays while the pointer is over the tab, so an editor at rest stays still.
    const bool running = hovered || (chosen && tab_hovered);
    draw_tile_preview(s, shown, out, text, at, width, running,
                      chosen ? phase : hex_colour(kColourMuted));
    tile_name(dl, tc_effect_name(static_cast<uint32_t>(effect)), at, width,
              hex_colour(chosen || hovered ? kColourText : kColourIdle));
    return clicked && !chosen;
}

} // namespace

float tile_name_size(const char* name, float width) {
    ImFont* font = ImGui::GetFont();
    float size = ImGui::GetFontSize();
    const float room = std::max(width - 2 * kTileNamePad, 1.0f);
    float w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, name).x;
    // Glyph advances do not scale exactly with the size: shrink until the name fits.
    for (int i = 0; i < 8 && w > room && size > 1.0f; ++i) {
        size = std::max(std::floor(size * room / w * 4.0f) / 4.0f, 1.0f);
        w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, name).x;
    }
    return size;
}

float tile_preview_time(double clock, bool out) {
    const float t =
            static_cast<float>(std::fmod(std::max(clock, 0.0), static_cast<double>(kLoopTime)));
    return out ? std::max(t - kOutDelay, 0.0f) : t;
}

void tile_sample(const AnimPreset& p, bool out, bool text, float w, float h, float time,
                 ObjectRecord& layer, AnimSample& sample) {
    std::memset(&layer, 0, sizeof layer);
    layer.kind = p.effect == TC_EFFECT_TYPEWRITER && text ? TC_KIND_TEXT : TC_KIND_RECT;
    layer.w = 0.56f * w;
    layer.h = std::max(0.42f * h, 6.0f);
    layer.x = (w - layer.w) * 0.5f;
    layer.y = (h - layer.h) * 0.5f;
    layer.opacity = 1.0f;
    layer.scale = 1.0f;
    layer.visible = 1;
    const int32_t ease = p.effect == TC_EFFECT_POP ? TC_EASE_OVERSHOOT : p.ease;
    const int32_t from = effect_uses_direction(p.effect) ? p.from : TC_FROM_LEFT;
    const AnimPreset preview{p.effect, from, ease, 0.0f, 0.75f};
    (out ? layer.out : layer.in) = preview;
    // Cannot fail: both records are given.
    tc_evaluate_animation(&layer, static_cast<uint32_t>(std::max(w, 1.0f)),
                          static_cast<uint32_t>(std::max(h, 1.0f)),
                          out ? TC_PHASE_OUT : TC_PHASE_IN, time, &sample);
}

int32_t effect_tiles(EditorState& s, const AnimPreset& p, bool out, bool first_is_text) {
    const float avail = ImGui::GetContentRegionAvail().x;
    const int per_row = avail > 330.0f ? 5 : 3;
    const float width = std::floor((avail - kTileGap * static_cast<float>(per_row - 1)) /
                                   static_cast<float>(per_row));
    const bool tab_hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
    int32_t clicked = -1;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kTileGap, kTileGap));
    for (int32_t e = 0; e < TC_EFFECT_COUNT; ++e) {
        if (e % per_row != 0) ImGui::SameLine();
        if (effect_tile(s, p, e, out, first_is_text, std::max(width, 1.0f), tab_hovered))
            clicked = e;
    }
    ImGui::PopStyleVar();
    return clicked;
}
