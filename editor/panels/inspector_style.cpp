// inspector_style.cpp — the colour field editor, "Fill & border" of boxes and circles, and
// "Skew & effects" of every kind.
#include <algorithm>

#include "imgui.h"
#include "panels/inspector.h"
#include "panels/inspector_parts.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

// A slider of value x factor shown as a percentage or in pixels, with a word at 0 ("Off",
// "Sharp"); stores the slider's value / factor.
void scaled_slider(LayerEdit& e, const char* id, float& value, float factor, float minimum,
                   float maximum, const char* format, const char* at_zero) {
    // The slider works on the scaled value, and only a change writes value back divided by factor.
    // Example: reflect 0.4 with factor 100 shows 40; dragging to 55 stores 0.55. The at_zero word
    // replaces the format while the shown value is 0 or below.
    float shown = value * factor;
    const bool changed =
            value_slider(id, &shown, minimum, maximum, at_zero && shown <= 0.0f ? at_zero : format);
    // edited is called every frame with the slider's result, not only on a change, so it can tell
    // when one interaction begins and ends.
    edited(e, changed);
    if (changed) value = shown / factor;
}

void colour_with_tooltip(LayerEdit& e, const char* id, Rgba& colour, float width,
                         const char* tooltip) {
    // edit_colour comes first in the ||, so the widget is always drawn. With e.changed first, an
    // earlier change would skip the button.
    e.changed = edit_colour(e.s, id, colour, width) || e.changed;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
}

void reflection_rows(LayerEdit& e) {
    row_label("Reflection", "A mirror image under the object");
    scaled_slider(e, "##refl", e.r.reflect, 100.0f, 0.0f, 100.0f, "%.0f %%", "Off");
    // Size and gap are only offered while the reflection is on.
    if (e.r.reflect <= 0.0f) return;
    row_label("Reflection size");
    scaled_slider(e, "##rsize", e.r.reflectSize, 100.0f, 5.0f, 100.0f, "%.0f %%", nullptr);
    row_label("Reflection gap");
    // AlwaysClamp keeps typed values inside -200..500 as well as dragged ones.
    edited(e, ImGui::DragFloat("##rgap", &e.r.reflectGap, 0.5f, -200.0f, 500.0f, "%.0f px",
                               ImGuiSliderFlags_AlwaysClamp));
}

} // namespace

bool edit_colour(EditorState& s, const char* id, Rgba& colour, float width) {
    // The state's colour checkpoint id and a callback that checkpoints the open document are
    // passed to the widgets.h overload, which decides when to call it.
    return edit_colour(
            id, colour, s.colour_checkpoint_id, [&s] { tc_checkpoint(s.document); }, width);
}

void colour_field_editor(LayerEdit& e, const char* id, Rgba& colour, Gradient& gradient) {
    ImGui::PushID(id);
    // The enabled flag of the gradient doubles as the segment index: 0 Solid, 1 Gradient.
    int mode = gradient.enabled ? 1 : 0;
    const char* labels[] = {"Solid", "Gradient"};
    if (segmented_control("mode", &mode, labels, 2)) {
        clicked_edit(e);
        // Turning the gradient on passes the current solid colour to switch_gradient_on. Turning
        // it off only clears enabled, so the other gradient fields stay for a later switch back.
        if (mode == 1)
            switch_gradient_on(colour, gradient);
        else
            gradient.enabled = 0;
    }
    // An empty row label moves the colour buttons into the control column of a fresh row.
    row_label("");
    if (gradient.enabled) {
        const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2;
        colour_with_tooltip(e, "from", colour, half, "Start colour");
        ImGui::SameLine();
        colour_with_tooltip(e, "to", gradient.to, half, "End colour");
        row_label("Direction", "0\xC2\xB0 left to right, 90\xC2\xB0 top to bottom");
        edited(e, value_slider("##ang", &gradient.angle, 0.0f, 360.0f, "%.0f\xC2\xB0"));
    } else {
        // edit_colour is evaluated before e.changed so the button is drawn even after an earlier
        // change this frame.
        e.changed = edit_colour(e.s, "c", colour) || e.changed;
    }
    ImGui::PopID();
}

void width_and_colour_rows(LayerEdit& e, const WidthColourRows& rows, float& width, Rgba& colour) {
    row_label(rows.label, rows.tooltip);
    edited(e, stepper(rows.stepper_id, &width, 0.0f, rows.slider_max, rows.hard_max, "%.0f px",
                      rows.none_text));
    row_label(rows.colour_label);
    // The colour button stays drawn but inert while the width is 0 or less.
    ImGui::BeginDisabled(width <= 0.0f);
    e.changed = edit_colour(e.s, rows.colour_id, colour) || e.changed;
    ImGui::EndDisabled();
}

void fill_border_section(LayerEdit& e) {
    if (!section_header("Fill & border", true)) return;
    row_label("Fill");
    colour_field_editor(e, "fill", e.r.fill, e.r.fillGradient);
    width_and_colour_rows(
            e,
            {"Border",
             "Width 0 = no border. Shift+click - / + steps by 10; Ctrl+click the value to type it.",
             "sw", 40.0f, 200.0f, "No border", "Border colour", "stroke"},
            e.r.strokeWidth, e.r.stroke);
    // Only boxes have corners; circles stop after the border rows.
    if (e.r.kind != TC_KIND_RECT) return;
    row_label("Corners");
    // The radius is limited to half the shorter side, and at least 1 so the slider range is never
    // empty. Example: a 120 x 40 box allows 0..20.
    edited(e, value_slider("##cr", &e.r.cornerRadius, 0.0f,
                           std::max(std::min(e.r.w, e.r.h) / 2, 1.0f), "%.0f px"));
}

void skew_effects_section(LayerEdit& e) {
    if (!section_header("Skew & effects", false)) return;
    row_label("Skew", "Tilt the object. On the canvas: hold Ctrl and drag a side handle.");
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2;
    edited(e, labelled_drag("##skx", "X", &e.r.skewX, 0.2f, -75.0f, 75.0f, "%.0f\xC2\xB0", half));
    ImGui::SameLine();
    edited(e, labelled_drag("##sky", "Y", &e.r.skewY, 0.2f, -75.0f, 75.0f, "%.0f\xC2\xB0", half));
    // Text layers get their shadow row in Text effects, with a range of 100. Every other kind gets
    // it here with 500.
    if (e.r.kind != TC_KIND_TEXT) {
        shadow_row(e, "##bsx", "##bsy", "bscol", 500.0f);
        row_label("Shadow blur");
        // A factor of 1 keeps the blur in pixels; "Sharp" shows at 0.
        scaled_slider(e, "##sblur", e.r.shadowBlur, 1.0f, 0.0f, 100.0f, "%.0f px", "Sharp");
    }
    // Only boxes and circles can be feathered.
    if (e.r.kind == TC_KIND_RECT || e.r.kind == TC_KIND_ELLIPSE) {
        row_label("Feather", "Soft edges");
        scaled_slider(e, "##feather", e.r.feather, 1.0f, 0.0f, 100.0f, "%.0f px", "Off");
    }
    // Reflection rows are shown for every kind.
    reflection_rows(e);
}
