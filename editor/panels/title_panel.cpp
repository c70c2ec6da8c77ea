// title_panel.cpp — the Title panel (see title_panel.h).
#include "panels/title_panel.h"

#include <algorithm>

#include "anim/quick_presets.h"
#include "state/transport.h"
#include "imgui.h"
#include "panels/live_fields.h"
#include "panels/panel_text.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

// The Format list in index order, which size_preset also uses. A preset's label is shown only when
// both sides match the pending size exactly.
const SizePreset kSizePresets[kSizePresetCount] = {
        {"Full HD  1920 \xC3\x97 1080", 1920, 1080}, {"HD  1280 \xC3\x97 720", 1280, 720},
        {"4K UHD  3840 \xC3\x97 2160", 3840, 2160},  {"Vertical  1080 \xC3\x97 1920", 1080, 1920},
        {"Square  1080 \xC3\x97 1080", 1080, 1080},
};

// The drag fields' bounds for each side. This is the same 16..16384 range that create_new_title
// clamps a new title to.
constexpr float kMinSide = 16.0f, kMaxSide = 16384.0f;

// The pending size follows the title: whenever its revision changed (an applied size, undo, a
// new title), the pending size is taken from it again and an unapplied edit is dropped.
void follow_title(EditorState& s, const TitleInfo& info) {
    TitlePanelState& tp = s.title_panel;
    // While the revision is unchanged, the early return keeps the user's unapplied width and
    // height from frame to frame.
    if (tp.revision == info.revision) return;
    tp.pending_width = static_cast<int32_t>(info.width);
    tp.pending_height = static_cast<int32_t>(info.height);
    tp.revision = info.revision;
}

// The preview label is the matching preset's, or "Custom" when none matches. Picking a preset only
// changes the pending size; nothing reaches the title until Apply size is pressed.
void format_combo(TitlePanelState& tp) {
    row_label("Format");
    const char* shown = "Custom";
    for (const SizePreset& p : kSizePresets)
        if (p.width == tp.pending_width && p.height == tp.pending_height) shown = p.label;
    if (!ImGui::BeginCombo("##fmt", shown)) return;
    for (const SizePreset& p : kSizePresets) {
        const bool chosen = p.width == tp.pending_width && p.height == tp.pending_height;
        if (ImGui::Selectable(p.label, chosen)) {
            tp.pending_width = p.width;
            tp.pending_height = p.height;
        }
    }
    ImGui::EndCombo();
}

// A side of the pending size as a number field of width w.
void side_field(const char* id, const char* letter, int32_t& side, float w) {
    // The drag edits a float, and the result is rounded to the nearest whole pixel on the way
    // back. For example, 1919.6 + 0.5 truncates to 1920; this works because v stays at least 16.
    float v = static_cast<float>(side);
    if (labelled_drag(id, letter, &v, 1.0f, kMinSide, kMaxSide, "%.0f", w))
        side = static_cast<int32_t>(v + 0.5f);
}

void size_section(EditorState& s) {
    TitleInfo info{};
    // If the title cannot be read, the section is not drawn and the pending size is left as it
    // was.
    if (!title_info(s, info)) return;
    // This runs before the collapsible header, so the pending size keeps following the title even
    // while the section is closed.
    follow_title(s, info);
    if (!section_header("Size", true)) return;
    TitlePanelState& tp = s.title_panel;
    format_combo(tp);
    const float half = (ImGui::GetContentRegionAvail().x - 8.0f) / 2;
    side_field("##w", "W", tp.pending_width, half);
    ImGui::SameLine(0.0f, 8.0f);
    side_field("##h", "H", tp.pending_height, half);
    const bool same = tp.pending_width == static_cast<int32_t>(info.width) &&
                      tp.pending_height == static_cast<int32_t>(info.height);
    // Apply size is disabled while the pending size equals the title's size, so pressing it always
    // changes the size.
    ImGui::BeginDisabled(same);
    if (text_button("Apply size", -1, ImVec2(ImGui::GetContentRegionAvail().x, 0))) {
        // The checkpoint comes first so that undo restores the old size. The new revision then
        // makes follow_title reload the pending size.
        tc_checkpoint(s.document);
        tc_set_title_size(s.document, static_cast<uint32_t>(tp.pending_width),
                          static_cast<uint32_t>(tp.pending_height));
        s.view.fit_requested = true; // layers are neither moved nor scaled
    }
    ImGui::EndDisabled();
}

void animate_all_section(EditorState& s) {
    if (!section_header("Animate all layers", true, accent())) return;
    hint_text(
            "Give every layer the same In and Out animation in one click, then fine-tune single layers in their Animate tab.");
    AnimateState& a = s.animate;
    row_label("Style");
    // quick_preset can return null, and then the combo shows an empty preview rather than
    // dereferencing it.
    const QuickPreset* chosen = quick_preset(a.quick_preset_index);
    if (ImGui::BeginCombo("##qp", chosen ? chosen->name : "")) {
        for (int32_t i = 0; i < kQuickPresetCount; ++i)
            if (ImGui::Selectable(quick_preset(i)->name, i == a.quick_preset_index))
                a.quick_preset_index = i;
        ImGui::EndCombo();
    }
    row_label("Gap", "Each layer starts this much later than the one below it.");
    value_slider("##qs", &a.stagger_gap, 0.0f, 0.5f, "%.2f s");
    // With no layers the button is disabled and its label asks for layers instead.
    const int32_t n = layer_count(s);
    ImGui::BeginDisabled(n == 0);
    if (text_button(animate_all_label(n).c_str(), ICON_STAGGER,
                    ImVec2(ImGui::GetContentRegionAvail().x, 0))) {
        apply_quick_preset(s, a.quick_preset_index, a.stagger_gap, false);
        play_in(s); // the result plays at once
    }
    ImGui::EndDisabled();
}

void canvas_view_section(EditorState& s) {
    if (!section_header("Canvas view", false)) return;
    CanvasView& v = s.view;
    row_label("Background");
    const char* labels[] = {"Clear", "Black", "Green", "Custom"};
    // segmented_control works on an int index, so the labels' order must match CanvasBackground's
    // numeric values.
    int bg = static_cast<int>(v.background);
    if (segmented_control("bg", &bg, labels, 4)) v.background = static_cast<CanvasBackground>(bg);
    if (v.background == CanvasBackground::Custom) {
        row_label("Colour");
        ImGui::ColorEdit3("##bgc", v.custom_background, ImGuiColorEditFlags_NoLabel);
    }
    toggle_switch("Show grid", &v.grid);
    if (v.grid) {
        row_label("Grid size");
        // Grid spacing is limited to 5..200 pixels.
        value_slider("##gs", &v.grid_spacing, 5, 200, "%d px");
    }
    toggle_switch("Safe-area guides", &v.safe_areas);
    toggle_switch("Snap while moving", &v.snapping);
    toggle_switch("Show content outside the title", &v.show_off_canvas);
}

} // namespace

// An out-of-range index is clamped rather than rejected. For example, -1 gives Full HD and 7 gives
// Square.
const SizePreset& size_preset(int32_t index) {
    return kSizePresets[std::clamp(index, 0, kSizePresetCount - 1)];
}

// For example, 0 or fewer gives "Apply (add layers first)", 1 gives "Apply to the layer", and 3
// gives "Apply to all 3 layers".
std::string animate_all_label(int32_t layers) {
    if (layers <= 0) return "Apply (add layers first)";
    if (layers == 1) return "Apply to the layer";
    return "Apply to all " + std::to_string(layers) + " layers";
}

// The sections are drawn top to bottom in this order, with the live fields first and the canvas
// view options last.
void draw_title_panel(EditorState& s) {
    bold_text("Title");
    hint_text("Nothing selected. Click a layer on the canvas or in Layers to edit it.");
    draw_live_fields_section(s);
    size_section(s);
    animate_all_section(s);
    canvas_view_section(s);
}
