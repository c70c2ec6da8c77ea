// inspector.cpp — the Inspector window: tab requests, the head, the tabs, the multi-selection
// form and the Design tab's frame (read once, edit, store once).
#include "panels/inspector.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <memory>

#include "anim/animate_tab.h"
#include "imgui.h"
#include "panels/inspector_parts.h"
#include "panels/layer_thumbnail.h"
#include "panels/live_fields.h"
#include "panels/panel_text.h"
#include "panels/title_panel.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

// Every kind not listed here, including an unknown one, is named "Text".
const char* kind_name(int32_t kind) {
    switch (kind) {
    case TC_KIND_IMAGE: return "Image";
    case TC_KIND_RECT: return "Box";
    case TC_KIND_ELLIPSE: return "Circle";
    default: return "Text";
    }
}

// Requests made elsewhere are turned into the tab index at the start of the frame. If both are
// set, Animate wins because it is applied second. Both flags are cleared so that each request acts
// only once.
void apply_tab_requests(InspectorState& in) {
    if (in.request_design_tab) in.tab = 0;
    if (in.request_animate_tab) in.tab = 1;
    in.request_design_tab = false;
    in.request_animate_tab = false;
}

void live_field_note(const LiveFieldEntry& f) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetTextLineHeight();
    // A duplicate name takes priority over a generic one for both the colour and the message.
    const ImU32 col = hex_colour(f.duplicate ? kColourOrange : kColourAccentLight);
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(pos.x + 3.5f, pos.y + h / 2), 3.5f, col);
    // The label starts 12 px in, which leaves room for the 7 px dot drawn at the left.
    ImGui::SetCursorScreenPos(ImVec2(pos.x + 12.0f, pos.y));
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(col), "Live field");
    ImGui::SameLine();
    const char* rest =
            f.duplicate
                    ? "- another text layer has this name. Give each its own so operators can tell them apart."
            : f.generic
                    ? "- name it after what it holds (Guest name, Role ...) so operators know which is which."
                    : "- Halvorn operators can change this text live.";
    hint_text(rest);
}

// Thumbnail, kind, name field and, for a live field, its note.
void head(LayerEdit& e) {
    ObjectRecord& r = e.r;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The thumbnail is drawn straight onto the draw list. The Dummy then reserves its 40 × 40 px
    // in the layout.
    draw_layer_thumbnail(e.s, ImGui::GetWindowDrawList(), pos, 40.0f, r);
    ImGui::Dummy(ImVec2(40.0f, 40.0f));
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::Text("%s layer", kind_name(r.kind));
    ImGui::SetNextItemWidth(-FLT_MIN);
    // The name is edited in place in the record's fixed-size buffer.
    bool changed = ImGui::InputTextWithHint("##name", "Layer name", r.name, sizeof r.name);
    // A refused name is replaced with the stored one, and changed is cleared, so the refused text
    // is never committed.
    if (changed && !layer_name_accepted(r.name)) {
        // Refused as in Layers: the field stays empty while typed in, the layer keeps its name.
        ObjectRecord stored;
        if (tc_get_object(e.s.document, tc_find_object(e.s.document, r.id), &stored) == 0)
            std::memcpy(r.name, stored.name, sizeof r.name);
        changed = false;
    }
    // This goes through text_edited, not edited, so pressing Escape can cancel the typing.
    text_edited(e, changed);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(
                "%s",
                r.kind == TC_KIND_TEXT
                        ? "Halvorn operators see this text by this name\n(e.g. Guest name, Role, Headline)."
                        : "Only for you: image and shape layers stay as designed in Halvorn.");
    ImGui::EndGroup();
    // Live-field notes apply only to text layers.
    if (r.kind != TC_KIND_TEXT) return;
    if (const LiveFieldEntry* f = find_live_field(e.s, r.id)) live_field_note(*f);
}

void design_tab(LayerEdit& e) {
    position_size_section(e);
    // Text layers get the text sections, images get the image section, and every other kind (boxes
    // and circles) gets fill and border.
    switch (e.r.kind) {
    case TC_KIND_TEXT:
        text_section(e);
        text_effects_section(e);
        break;
    case TC_KIND_IMAGE: image_section(e); break;
    default: fill_border_section(e); break;
    }
    skew_effects_section(e);
    layer_section(e);
}

bool tabs(EditorState& s) {
    const char* labels[] = {"Design", "Animate"};
    // tab_bar writes the chosen index into the inspector state: 0 is Design, 1 is Animate.
    tab_bar("##inspector_tabs", labels, 2, &s.inspector.tab);
    return s.inspector.tab == 0;
}

void one_layer(EditorState& s, int32_t index) {
    std::unique_ptr<LayerEdit> e(
            new LayerEdit{s, {}, false}); // the record is 7.8 KB: off the stack
    // If the layer cannot be read at the playhead, nothing is drawn for it.
    if (!read_layer_at_playhead(s, index, e->r)) return;
    head(*e);
    const bool design = tabs(s);
    if (design)
        design_tab(*e);
    else
        draw_animate_tab(s);
    // All sections edit one copy of the record, and it is stored once, after all of them, only if
    // something changed.
    if (!e->changed) return;
    // Found again by id: an Order button of this frame may have moved the layer.
    const int32_t now = tc_find_object(s.document, e->r.id);
    // If the layer disappeared during the frame, the edits are dropped.
    if (now >= 0) commit_layer_edit(s, now, e->r);
}

void several_layers(EditorState& s) {
    push_face(ui_fonts().bold);
    ImGui::Text("%d layers selected", static_cast<int>(s.selection.size()));
    ImGui::PopFont();
    message_text("Changes apply to all of them");
    // With several layers selected, the Design tab shows only the Arrange section.
    if (!tabs(s)) {
        draw_animate_tab(s);
        return;
    }
    if (section_header("Arrange", true)) align_order_rows(s);
}

void inspector_contents(EditorState& s) {
    apply_tab_requests(s.inspector);
    // With nothing selected, the window shows the Title panel instead.
    if (s.selection.empty()) {
        draw_title_panel(s);
        return;
    }
    // The first selected layer is gone (deleted meanwhile): nothing more this frame.
    const int32_t first = tc_find_object(s.document, s.selection.front());
    if (first < 0) {
        clear_selection(s);
        return;
    }
    if (s.selection.size() == 1)
        one_layer(s, first);
    else
        several_layers(s);
}

} // namespace

// [SECTION] Shared by the sections

void edited(LayerEdit& e, bool changed) {
    // Changes accumulate, so one change in any section is enough for one_layer to commit the
    // record.
    checkpoint_on_edit(e.s, changed);
    e.changed = e.changed || changed;
}

void text_edited(LayerEdit& e, bool changed) {
    // The field has put its text back already: the record holds the text from before the typing.
    if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGuiKey_Escape, false) &&
        cancel_widget_edit(e.s, ImGui::GetItemID()))
        return;
    edited(e, changed);
}

void clicked_edit(LayerEdit& e) {
    // Buttons take a checkpoint at once, whereas drags go through checkpoint_on_edit.
    tc_checkpoint(e.s.document);
    e.changed = true;
}

bool reread(LayerEdit& e) {
    const int32_t index = tc_find_object(e.s.document, e.r.id);
    // Returns false when the layer has gone or cannot be read.
    return index >= 0 && read_layer_at_playhead(e.s, index, e.r);
}

void move_to_control_column(float label_start, float avail) {
    // The control column starts 30% of the width past the label, and at least 84 px past it. For
    // example, with avail 200 it starts 84 px past the label start, unless the label itself ends
    // later, in which case it starts 6 px after the label.
    const float column = label_start + std::max(avail * 0.3f, 84.0f);
    // The label's right edge is converted from screen coordinates to window coordinates, with the
    // scroll added, to match SameLine's offset.
    const float after_label =
            ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetScrollX() + 6.0f;
    ImGui::SameLine(std::max(column, after_label));
    ImGui::SetNextItemWidth(-FLT_MIN);
}

// [SECTION] Rules

void linked_width(ObjectRecord& r, float new_w, float base_w, float base_h) {
    r.w = std::max(new_w, 1.0f);
    // For example, a base of 200 × 100 and a new width of 50 give a height of round(50 × 100 /
    // 200) = 25. With a zero base width, the height stays as it was.
    if (base_w > 0.0f) r.h = std::max(std::round(r.w * base_h / base_w), 1.0f);
}

void linked_height(ObjectRecord& r, float new_h, float base_w, float base_h) {
    r.h = std::max(new_h, 1.0f);
    if (base_h > 0.0f) r.w = std::max(std::round(r.h * base_w / base_h), 1.0f);
}

void switch_gradient_on(const Rgba& start, Gradient& g) {
    g.enabled = 1;
    // A non-zero end colour is kept as it is; only an all-zero one is replaced.
    if (g.to.r != 0.0f || g.to.g != 0.0f || g.to.b != 0.0f || g.to.a != 0.0f) return;
    // For example, a start colour of (1, 0.5, 0, 0) gives an end colour of (0.4, 0.2, 0, 1).
    g.to = Rgba{start.r * 0.4f, start.g * 0.4f, start.b * 0.4f, start.a == 0.0f ? 1.0f : start.a};
    g.angle = 90.0f;
}

PlacedBox fit_picture_to_title(float picture_w, float picture_h, float title_w, float title_h) {
    // The negated tests also catch NaN sizes. In that case the picture fills the whole title.
    if (!(picture_w > 0.0f) || !(picture_h > 0.0f)) return {0, 0, title_w, title_h};
    // For example, an 800 × 600 picture in a 1920 × 1080 title gives min(1.8, 2.4) = 1.8, so the
    // picture is 1440 × 1080, placed at x 240, y 0.
    const float f = std::min(title_h / picture_h, title_w / picture_w);
    const float w = std::round(picture_w * f), h = std::round(picture_h * f);
    return {std::round((title_w - w) / 2), std::round((title_h - h) / 2), w, h};
}

void draw_inspector_panel(EditorState& s) {
    // Nothing is drawn when no document is open.
    if (s.document) inspector_contents(s);
}
