// inspector_geometry.cpp — the Design tab's "Position & size" section (with the keyframe
// stopwatches) and the Align and Order rows.
#include <algorithm>
#include <cmath>
#include <string>

#include "anim/key_stopwatch.h"
#include "state/transport.h"
#include "imgui.h"
#include "panels/inspector.h"
#include "panels/inspector_parts.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

bool has_keys(const EditorState& s, int32_t id) {
    ObjectRecord stored;
    // This reads the stored layer, not the edited copy. A layer that cannot be read counts as
    // having no keys.
    if (tc_get_object(s.document, tc_find_object(s.document, id), &stored) != 0) return false;
    for (const KeyTrack& t : stored.keys)
        if (t.count > 0) return true;
    return false;
}

void values_at_playhead_line(LayerEdit& e) {
    // The line is shown only when at least one track holds a key.
    if (!has_keys(e.s, e.r.id)) return;
    const std::string line =
            "Values at the playhead " + format_short_timecode(e.s.playhead, e.s.frames_per_second);
    message_text(line.c_str());
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(
                "This layer has keyframes: the values below are the ones at the playhead.\n"
                "Move the playhead and change a value to set a keyframe there.");
}

// The stopwatch (and key button), the label, then the control column. A stopwatch click stores
// the layer at once, so the copy is read again.
void keyed_row(LayerEdit& e, int32_t property, const char* id, const char* label) {
    // Start and available width are taken before the stopwatch is drawn, so the control column is
    // measured from the row's start.
    const float start = ImGui::GetCursorPosX(), avail = ImGui::GetContentRegionAvail().x;
    const bool changed = key_stopwatch(e.s, e.r.id, property, id);
    ImGui::SameLine(0.0f, 4.0f);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled), "%s", label);
    move_to_control_column(start, avail);
    // The stopwatch has already stored the layer, so the copy is read again. Later fields then
    // edit the stored state rather than a stale one.
    if (changed) reread(e);
}

void position_row(LayerEdit& e) {
    keyed_row(e, TC_KEY_POSITION, "kpos", "Position");
    // X and Y each get half of the width that is left after one item spacing.
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2;
    edited(e, labelled_drag("##x", "X", &e.r.x, 1.0f, -20000.0f, 20000.0f, "%.0f", half));
    ImGui::SameLine();
    edited(e, labelled_drag("##y", "Y", &e.r.y, 1.0f, -20000.0f, 20000.0f, "%.0f", half));
}

// Remembers the size the linked ratio is taken from when a size field starts its interaction, or
// changes without one (then the size before this change).
void take_linked_base(EditorState& s, const ObjectRecord& r, bool changed) {
    // The base is taken when the field is activated, or when it changed without being active (for
    // example, a typed-in value). r still holds the size from before this frame's change, because
    // size_field writes r only afterwards.
    if (!ImGui::IsItemActivated() && !(changed && !ImGui::IsItemActive())) return;
    s.inspector.linked_base_w = r.w;
    s.inspector.linked_base_h = r.h;
}

// One side of the size: the field, then the linked rule (the other side keeps the proportions
// the fields started from) or the plain value.
void size_field(LayerEdit& e, bool linked, bool width) {
    InspectorState& in = e.s.inspector;
    ObjectRecord& r = e.r;
    // W takes half of what the link button leaves; H the rest up to the button.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float rest = ImGui::GetContentRegionAvail().x - ImGui::GetFrameHeight() - spacing;
    // For example, with 300 px available, a 24 px button and 8 px spacing, rest is 268 and the W
    // field gets 130 px. H is measured later from what is left after W.
    const float field = width ? (rest - spacing) / 2 : rest;
    float v = width ? r.w : r.h;
    const bool changed = labelled_drag(width ? "##w" : "##h", width ? "W" : "H", &v, 1.0f, 1.0f,
                                       20000.0f, "%.0f", field);
    // This must run before the linked rule writes r, so the base is the size from before the
    // change.
    take_linked_base(e.s, r, changed);
    edited(e, changed);
    if (!changed) return;
    if (linked && width)
        linked_width(r, v, in.linked_base_w, in.linked_base_h);
    else if (linked)
        linked_height(r, v, in.linked_base_w, in.linked_base_h);
    else
        (width ? r.w : r.h) = std::max(v, 1.0f);
}

void size_row(LayerEdit& e) {
    InspectorState& in = e.s.inspector;
    ObjectRecord& r = e.r;
    const bool picture = r.kind == TC_KIND_IMAGE;
    // For pictures the link is stored in the layer record. For other kinds it is one editor-wide
    // setting kept in the inspector state.
    const bool linked = picture ? r.keepAspect != 0 : in.linked_proportions;
    row_label("Size");
    size_field(e, linked, true);
    ImGui::SameLine();
    size_field(e, linked, false);
    ImGui::SameLine();
    const char* tip = linked ? "Width and height change together (click to unlink)"
                             : "Keep proportions when resizing";
    if (icon_button("##link", ICON_LINK, tip, linked, ImGui::GetFrameHeight())) {
        if (picture) {
            // Toggling keepAspect changes the layer, so it takes a checkpoint and marks the record
            // as changed.
            clicked_edit(e);
            r.keepAspect = r.keepAspect ? 0 : 1;
        } else {
            in.linked_proportions = !in.linked_proportions;
        }
    }
}

void scale_row(LayerEdit& e) {
    keyed_row(e, TC_KEY_SCALE, "kscale", "Scale");
    float percent = e.r.scale * 100.0f;
    const bool changed = value_slider("##scale", &percent, 0.0f, 400.0f, "%.0f%%");
    edited(e, changed);
    // The slider shows 0..400%, but the stored factor is percent / 100, kept at 0 or above.
    if (changed) e.r.scale = std::max(percent / 100.0f, 0.0f);
}

void rotation_row(LayerEdit& e) {
    keyed_row(e, TC_KEY_ROTATION, "krot", "Rotation");
    const float button = ImGui::GetFrameHeight(), spacing = ImGui::GetStyle().ItemSpacing.x;
    // The slider leaves room for the reset button and is never narrower than 20 px.
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - button - spacing, 20.0f));
    edited(e, value_slider("##rot", &e.r.rotation, -180.0f, 180.0f, "%.1f\xC2\xB0"));
    ImGui::SameLine();
    if (icon_button("##resetrot", ICON_RESET_ROTATION, "Reset rotation", false, button,
                    e.r.rotation != 0.0f)) {
        clicked_edit(e);
        e.r.rotation = 0.0f;
    }
}

void opacity_row(LayerEdit& e) {
    keyed_row(e, TC_KEY_OPACITY, "kop", "Opacity");
    float percent = e.r.opacity * 100.0f;
    const bool changed = value_slider("##op", &percent, 0.0f, 100.0f, "%.0f%%");
    edited(e, changed);
    if (changed) e.r.opacity = percent / 100.0f;
}

} // namespace

void position_size_section(LayerEdit& e) {
    // When the section is collapsed nothing is drawn, not even the Align and Order rows.
    if (!section_header("Position & size", true)) return;
    values_at_playhead_line(e);
    position_row(e);
    size_row(e);
    scale_row(e);
    rotation_row(e);
    opacity_row(e);
    align_order_rows(e.s);
}

void align_order_rows(EditorState& s) {
    // With two or more layers selected they are aligned to each other; a single layer is aligned
    // to the canvas.
    const bool several = s.selection.size() >= 2;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
    row_label("Align", several ? "Line the selected layers up with each other."
                               : "Place the layer against the canvas edges or centre.");
    // The six align buttons share the width minus 20 px, with each capped at 32 px. The order
    // buttons reuse the same size.
    const float size = std::min((ImGui::GetContentRegionAvail().x - 20.0f) / 6.0f, 32.0f);
    const char* align_tips[] = {"Align left", "Align centre", "Align right",
                                "Align top",  "Align middle", "Align bottom"};
    for (int i = 0; i < 6; ++i) {
        if (i > 0) ImGui::SameLine();
        const std::string tip =
                std::string(align_tips[i]) + (several ? " (to each other)" : " (on the canvas)");
        ImGui::PushID(i);
        // Icon ids run on from ICON_ALIGN_LEFT, and i is cast to AlignMode, so the tips, the icons
        // and the AlignMode values must all keep the same order.
        if (icon_button("##align", ICON_ALIGN_LEFT + i, tip.c_str(), false, size))
            align_selection(s, static_cast<AlignMode>(i));
        ImGui::PopID();
    }
    row_label("Order", "Which layers sit in front of the others.");
    struct OrderButton {
        int icon;
        const char* tip;
        ArrangeMode mode;
    };
    const OrderButton order[] = {
            {ICON_TO_FRONT, "Bring to front (Ctrl+Shift+])", ArrangeMode::BringToFront},
            {ICON_UP, "Bring forward (Ctrl+])", ArrangeMode::BringForward},
            {ICON_DOWN, "Send backward (Ctrl+[)", ArrangeMode::SendBackward},
            {ICON_TO_BACK, "Send to back (Ctrl+Shift+[)", ArrangeMode::SendToBack}};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) ImGui::SameLine();
        // PushID gives each "##order" button its own id.
        ImGui::PushID(i);
        if (icon_button("##order", order[i].icon, order[i].tip, false, size))
            arrange_selection(s, order[i].mode);
        ImGui::PopID();
    }
    // This pop matches the item-spacing push at the top of the function.
    ImGui::PopStyleVar();
}
