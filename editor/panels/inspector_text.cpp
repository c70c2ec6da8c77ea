// inspector_text.cpp — the Design tab's "Text" and "Text effects" sections of text layers.
#include <algorithm>
#include <cstdio>

#include "ui/font_cache.h"
#include "canvas/layer_renderer.h"
#include "imgui.h"
#include "panels/inspector.h"
#include "panels/inspector_parts.h"
#include "panels/panel_text.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

// Orange wrapped text, shared by the long-text and missing-font warnings and the too-small autofit
// note.
void warning_text(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(hex_colour(kColourOrange)));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// The text box; read-only (showing the start) when the layer's whole text does not fit it.
void text_box(LayerEdit& e) {
    EditorState& s = e.s;
    const int32_t index = tc_find_object(s.document, e.r.id);
    // too_long is set when the stored text is at least TC_TEXT_CAPACITY long, so it cannot fit
    // e.r.text with its terminator. The box is then read-only so typing cannot overwrite the whole
    // text with its cut start.
    const bool too_long = tc_object_text_length(s.document, index) >= TC_TEXT_CAPACITY;
    // The focus request is used once and cleared, so later frames leave the keyboard alone.
    if (s.inspector.focus_text_box) {
        ImGui::SetKeyboardFocusHere();
        s.inspector.focus_text_box = false;
    }
    // The box is about 3.6 lines of the current font high, plus 10 pixels of padding.
    const float height = ImGui::GetFontSize() * 3.6f + 10.0f;
    const ImGuiInputTextFlags flags = too_long ? ImGuiInputTextFlags_ReadOnly : 0;
    // text_edited rather than edited, so Esc also drops the undo step its typing began.
    text_edited(e, ImGui::InputTextMultiline("##text", e.r.text, sizeof e.r.text,
                                             ImVec2(-FLT_MIN, height), flags));
    if (!too_long) return;
    // The limit shown is the capacity less one, the characters the box can hold.
    char warning[200];
    std::snprintf(
            warning, sizeof warning,
            "This text is longer than %d characters, so only its start is shown and it can't be edited here. "
            "It is kept whole when you save.",
            TC_TEXT_CAPACITY - 1);
    warning_text(warning);
}

void font_row(LayerEdit& e) {
    row_label("Font");
    bool changed = false;
    // The picker takes its own checkpoint.
    font_picker(e.s.fonts, e.s.document, "##font", e.r.font, sizeof e.r.font, changed);
    e.changed = e.changed || changed;
    // No warning is shown for an empty font name or for one that find_font locates in the font
    // cache.
    if (e.r.font[0] == '\0' || find_font(e.s.fonts, e.r.font)) return;
    // The buffer is the longest font name plus room for the sentence.
    char warning[TC_FONT_CAPACITY + 80];
    std::snprintf(warning, sizeof warning,
                  "\"%s\" is not installed on this PC, so the default font is shown.", e.r.font);
    warning_text(warning);
}

void align_row(LayerEdit& e) {
    row_label("Align");
    // Each of the two controls gets half the row, less the 8-pixel gap set by SameLine below.
    const float w = (ImGui::GetContentRegionAvail().x - 8.0f) / 2;
    const char* h_labels[] = {"Left", "Centre", "Right"};
    const int h_icons[] = {ICON_ALIGN_LEFT, ICON_ALIGN_CENTRE, ICON_ALIGN_RIGHT};
    const char* v_labels[] = {"Top", "Middle", "Bottom"};
    const int v_icons[] = {ICON_ALIGN_TOP, ICON_ALIGN_MIDDLE, ICON_ALIGN_BOTTOM};
    // Stored values outside 0..2 are shown clamped. They are only rewritten when the user clicks a
    // segment.
    int h = std::clamp(e.r.alignH, 0, 2), v = std::clamp(e.r.alignV, 0, 2);
    ImGui::SetNextItemWidth(w);
    if (segmented_control("alignh", &h, h_labels, 3, h_icons)) {
        clicked_edit(e);
        e.r.alignH = h;
    }
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::SetNextItemWidth(w);
    if (segmented_control("alignv", &v, v_labels, 3, v_icons)) {
        clicked_edit(e);
        e.r.alignV = v;
    }
}

void switch_row(LayerEdit& e, const char* label, const char* tooltip, int32_t& field) {
    // Any nonzero stored value counts as on; a click writes 1 or 0.
    bool on = field != 0;
    if (toggle_switch(label, &on)) {
        clicked_edit(e);
        field = on ? 1 : 0;
    }
    // The tooltip is optional; nullptr shows none.
    if (tooltip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
}

// The size autofit draws the text at, when it is smaller than the layer's own.
void fitted_size_row(LayerEdit& e) {
    // The row appears only while autofit is on.
    if (!e.r.autofit) return;
    // The renderer gets only the font cache; its other two pointers are null.
    LayerRenderer renderer{&e.s.fonts, nullptr, nullptr};
    bool warning = false;
    const std::string note =
            fitted_size_note(e.r.fontSize, fitted_text_size(renderer, e.r), warning);
    // An empty note means the fitted size is not smaller, and nothing is drawn.
    if (note.empty()) return;
    if (warning)
        warning_text(note.c_str());
    else
        hint_text(note.c_str());
}

} // namespace

// Returns the note for text that autofit shrank, and sets warning when the fitted size is below
// kSmallestReadableText. Example: font 48 and fitted 30 give "Shrunk to 30.0 px to fit the box.";
// fitted 47.995 gives an empty string.
std::string fitted_size_note(float font_size, float fitted_size, bool& warning) {
    warning = false;
    // Sizes within a hundredth of a pixel are the same size, whatever the layout rounded.
    if (!(fitted_size > 0.0f) || !(fitted_size < font_size - 0.01f)) return std::string();
    char text[200];
    // warning is cleared first and only set here, so the caller sees false whenever the note is
    // empty.
    warning = fitted_size < kSmallestReadableText;
    std::snprintf(
            text, sizeof text,
            warning ? "Shrunk to %.1f px to fit the box, too small to read. Make the box larger or the text shorter."
                    : "Shrunk to %.1f px to fit the box.",
            fitted_size);
    return text;
}

void text_section(LayerEdit& e) {
    // A collapsed section drops any pending focus request, so it does not fire when the section is
    // opened later.
    if (!section_header("Text", true)) {
        e.s.inspector.focus_text_box = false;
        return;
    }
    text_box(e);
    font_row(e);
    row_label("Size");
    // The font size is kept in 4..1000 pixels, typed or dragged.
    edited(e, ImGui::DragFloat("##fs", &e.r.fontSize, 0.5f, 4.0f, 1000.0f, "%.0f px",
                               ImGuiSliderFlags_AlwaysClamp));
    fitted_size_row(e);
    row_label("Colour");
    // Text colour uses the same Solid/Gradient editor as fills, scoped by its own id.
    colour_field_editor(e, "color", e.r.color, e.r.colorGradient);
    align_row(e);
    switch_row(e, "Shrink long text to fit", "Long names get smaller so they stay inside the box.",
               e.r.autofit);
    switch_row(e, "Wrap onto several lines", nullptr, e.r.wrap);
    row_label("Line spacing");
    edited(e, value_slider("##ls", &e.r.lineSpacing, 0.5f, 3.0f, "%.2f"));
}

void text_effects_section(LayerEdit& e) {
    if (!section_header("Text effects", false)) return;
    width_and_colour_rows(
            e,
            {"Outline",
             "Width 0 = no outline. Shift+click - / + steps by 10; Ctrl+click the value to type it.",
             "ow", 20.0f, 50.0f, "No outline", "Outline colour", "ocol"},
            e.r.outlineWidth, e.r.outlineColor);
    shadow_row(e, "##sx", "##sy", "scol", 100.0f);
    row_label("Background");
    // The text background reuses the layer's fill and fill gradient fields, the same ones a box's
    // Fill row edits.
    colour_field_editor(e, "fill", e.r.fill, e.r.fillGradient);
    row_label("Corners");
    const float w = ImGui::GetContentRegionAvail().x;
    // The radius drag takes the whole control column.
    edited(e, labelled_drag("##cr", "R", &e.r.cornerRadius, 0.5f, 0.0f, 500.0f, "%.0f", w));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Corner roundness of the background box");
}

// Two drags of a quarter of the row each and a colour button in the rest.
void shadow_row(LayerEdit& e, const char* x_id, const char* y_id, const char* colour_id,
                float range) {
    row_label("Shadow");
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The row less two spacings is cut into four. Each drag takes one quarter, and the colour
    // button takes what is left. Example: 300 available and spacing 8 give 71 per drag and 142 for
    // the colour.
    const float quarter = (ImGui::GetContentRegionAvail().x - 2 * spacing) / 4;
    edited(e, labelled_drag(x_id, "X", &e.r.shadowX, 0.2f, -range, range, "%.0f", quarter));
    ImGui::SameLine();
    edited(e, labelled_drag(y_id, "Y", &e.r.shadowY, 0.2f, -range, range, "%.0f", quarter));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // edit_colour is evaluated before e.changed so the button is drawn every frame.
    e.changed = edit_colour(e.s, colour_id, e.r.shadowColor) || e.changed;
}
