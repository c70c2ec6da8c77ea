// inspector_image.cpp — the Design tab's "Image" section of pictures (preview, size, "Original
// size", "Fit to canvas") and the "Layer" section of every kind.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "gl/texture_cache.h"
#include "imgui.h"
#include "panels/inspector.h"
#include "panels/inspector_parts.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

// The picture as wide as the panel and at most 150 pixels high, centred on a frame 2 pixels
// wider on each side.
void picture_preview(EditorState& s, const ObjectRecord& r, const AssetInfo& info) {
    // avail is the panel width less the 2-pixel frame on each side, and at least 1, so a very
    // narrow panel still gives a positive size.
    const float avail = std::max(ImGui::GetContentRegionAvail().x - 4.0f, 1.0f);
    const float pw = static_cast<float>(info.width), ph = static_cast<float>(info.height);
    // The height comes from fitting the picture to the panel width, capped at 150. The width is
    // then worked back from that height, so a capped picture keeps its proportions. Example: a
    // 1920 x 1080 picture with avail 300 gives h = 168.75, capped to 150, and w ≈ 266.7, centred
    // about 16.7 pixels in.
    float h = std::min(avail * ph / pw, 150.0f);
    const float w = h * pw / ph;
    // The width is already taken from the unclamped height, so a very wide picture still gets at
    // least a 1-pixel-high preview.
    h = std::max(h, 1.0f);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 a(pos.x + 2.0f + (avail - w) / 2, pos.y + 2.0f), b(a.x + w, a.y + h);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(ImVec2(a.x - 2.0f, a.y - 2.0f), ImVec2(b.x + 2.0f, b.y + 2.0f),
                      hex_colour(kColourLine));
    // The texture cache is created on first use; picture thumbnails in the Layers rows create it
    // the same way.
    if (!s.textures) s.textures = std::make_shared<TextureCache>();
    const ImTextureID tex = texture_for_asset(*s.textures, s.document, r.asset, w, h);
    // When no texture is available, a picture icon of at most 40 pixels is drawn at the centre of
    // the frame instead.
    if (tex != ImTextureID_Invalid)
        dl->AddImage(ImTextureRef(tex), a, b);
    else
        draw_icon(dl, ImVec2((a.x + b.x) / 2, (a.y + b.y) / 2), std::min(h, 40.0f), ICON_PICTURE,
                  disabled_text_colour());
    // Draw-list calls do not move the layout cursor, so this reserves the area drawn, frame
    // included.
    ImGui::Dummy(ImVec2(avail + 4.0f, h + 4.0f));
}

} // namespace

void image_section(LayerEdit& e) {
    if (!section_header("Image", true)) return;
    AssetInfo info{};
    // The section stays open but shows nothing when the layer has no asset, the lookup fails, or
    // either side is 0. picture_preview divides by both sides.
    if (e.r.asset == 0 ||
        tc_asset_info(e.s.document, static_cast<int32_t>(e.r.asset), &info) != 0 ||
        info.width == 0 || info.height == 0)
        return;
    picture_preview(e.s, e.r, info);
    ImGui::Text("%s  \xC2\xB7  %u \xC3\x97 %u", info.name, info.width, info.height);
    // Each of the two buttons gets half the row, less the one spacing between them.
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2;
    const float pw = static_cast<float>(info.width), ph = static_cast<float>(info.height);
    // clicked_edit takes the checkpoint before r changes, so undo restores the old size. The
    // position is left as it is.
    if (text_button("Original size", -1, ImVec2(half, 0))) {
        clicked_edit(e);
        e.r.w = pw;
        e.r.h = ph;
    }
    ImGui::SameLine();
    // The canvas size comes from title_info, and fit_picture_to_title turns the picture and canvas
    // sizes into a placed box. Both position and size are replaced.
    if (text_button("Fit to canvas", ICON_FIT, ImVec2(half, 0))) {
        TitleInfo title{};
        title_info(e.s, title);
        const PlacedBox box = fit_picture_to_title(pw, ph, static_cast<float>(title.width),
                                                   static_cast<float>(title.height));
        clicked_edit(e);
        e.r.x = box.x;
        e.r.y = box.y;
        e.r.w = box.w;
        e.r.h = box.h;
    }
}

void layer_section(LayerEdit& e) {
    if (!section_header("Layer", false)) return;
    // The record stores the flags as integers. The toggles work on bools, and only a toggle that
    // changed writes 1 or 0 back.
    bool visible = e.r.visible != 0, locked = e.r.locked != 0;
    if (toggle_switch("Visible", &visible)) {
        clicked_edit(e);
        e.r.visible = visible ? 1 : 0;
    }
    if (toggle_switch("Locked on the canvas", &locked)) {
        clicked_edit(e);
        e.r.locked = locked ? 1 : 0;
    }
}
