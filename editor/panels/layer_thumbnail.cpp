/*
 * Draws the small square preview of a layer. draw_layer_thumbnail paints a well with a border,
 * then hands the centre and side to a drawer chosen by kind: picture, box or circle, or text for
 * any other kind. Pictures are fitted to the square from the editor's texture cache, created on
 * first use, and fall back to an icon when no texture comes. Shapes use the layer's own w and h
 * for their proportions. Colours pass through thumbnail_colour, which keeps them at least 25 %
 * opaque.
 */
#include "panels/layer_thumbnail.h"

#include <algorithm>
#include <memory>

#include "gl/texture_cache.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

// A light backing, drawn behind pictures and behind dark text that has no fill of its own.
constexpr uint32_t kLightSquare = 0xC8C8CD;

// A weighted sum of the channels, green counting most. Anything below 0.35 counts as dark.
bool is_dark(const Rgba& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b < 0.35f; }

// The largest w x h box with the proportions of (pw, ph) inside a side x side square.
ImVec2 fitted(float pw, float ph, float side) {
    // A side that is 0, negative or NaN gives the whole square.
    if (!(pw > 0.0f) || !(ph > 0.0f)) return ImVec2(side, side);
    // The smaller scale keeps both sides inside. Example: 200 x 100 in a side of 22 gives f = 0.11
    // and a 22 x 11 box.
    const float f = std::min(side / pw, side / ph);
    return ImVec2(pw * f, ph * f);
}

void text_thumbnail(ImDrawList* dl, ImVec2 min, ImVec2 max, ImVec2 c, float size,
                    const ObjectRecord& r) {
    const ImVec2 a(min.x + 2.0f, min.y + 2.0f), b(max.x - 2.0f, max.y - 2.0f);
    // A fill more than 5 % opaque is shown as the background. Without one, dark text gets the
    // light square so its icon does not vanish on the dark well.
    if (r.fill.a > 0.05f)
        dl->AddRectFilled(a, b, thumbnail_colour(r.fill));
    else if (is_dark(r.color))
        dl->AddRectFilled(a, b, hex_colour(kLightSquare));
    draw_icon(dl, c, size * 0.62f, ICON_TEXT, thumbnail_colour(r.color));
}

void picture_thumbnail(EditorState& s, ImDrawList* dl, ImVec2 c, float size,
                       const ObjectRecord& r) {
    AssetInfo info{};
    ImTextureID tex = ImTextureID_Invalid;
    // A texture is asked for only when the layer has an asset and its info can be read. The info
    // also gives the sizes fitted below.
    if (r.asset != 0 && tc_asset_info(s.document, static_cast<int32_t>(r.asset), &info) == 0) {
        if (!s.textures) s.textures = std::make_shared<TextureCache>();
        tex = texture_for_asset(*s.textures, s.document, r.asset, size, size);
    }
    // When no asset, no info or no texture comes, a greyed picture icon is drawn instead.
    if (tex == ImTextureID_Invalid) {
        draw_icon(dl, c, size * 0.6f, ICON_PICTURE, disabled_text_colour());
        return;
    }
    const ImVec2 f =
            fitted(static_cast<float>(info.width), static_cast<float>(info.height), size - 4.0f);
    const ImVec2 a(c.x - f.x / 2, c.y - f.y / 2), b(c.x + f.x / 2, c.y + f.y / 2);
    // The light square sits under the picture, so its transparent parts show against light rather
    // than the dark well.
    dl->AddRectFilled(a, b, hex_colour(kLightSquare));
    dl->AddImage(ImTextureRef(tex), a, b);
}

void shape_thumbnail(ImDrawList* dl, ImVec2 c, float size, const ObjectRecord& r) {
    // Shapes fill at most 18/26 of the side (18 pixels in a 26-pixel row). Half extents of at
    // least 2 pixels keep very thin shapes visible.
    const ImVec2 f = fitted(r.w, r.h, size * 18.0f / 26.0f);
    const float hx = std::max(f.x / 2, 2.0f), hy = std::max(f.y / 2, 2.0f);
    const ImU32 col = thumbnail_colour(r.fill);
    if (r.kind == TC_KIND_ELLIPSE)
        dl->AddEllipseFilled(c, ImVec2(hx, hy), col);
    else
        dl->AddRectFilled(ImVec2(c.x - hx, c.y - hy), ImVec2(c.x + hx, c.y + hy), col,
                          r.cornerRadius > 0.0f ? 2.0f : 0.0f);
}

} // namespace

ImU32 thumbnail_colour(const Rgba& c) {
    // Alpha is clamped to 0.25..1, so a fully transparent fill still shows faintly.
    return ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a, 0.25f, 1.0f)));
}

void draw_layer_thumbnail(EditorState& s, ImDrawList* dl, ImVec2 min, float size,
                          const ObjectRecord& r) {
    const ImVec2 max(min.x + size, min.y + size);
    const ImVec2 c(min.x + size / 2, min.y + size / 2);
    dl->AddRectFilled(min, max, hex_colour(kColourWell));
    dl->AddRect(min, max, hex_colour(kColourLine));
    switch (r.kind) {
    case TC_KIND_IMAGE: picture_thumbnail(s, dl, c, size, r); break;
    case TC_KIND_RECT:
    case TC_KIND_ELLIPSE: shape_thumbnail(dl, c, size, r); break;
    default: text_thumbnail(dl, min, max, c, size, r); break;
    }
}
