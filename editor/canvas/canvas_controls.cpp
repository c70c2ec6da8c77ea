// canvas_controls.cpp — the widgets around the canvas: the empty-title card, the context menu
// and the zoom bar.
#include <cmath>
#include <cstdio>

#include "canvas/canvas_interaction.h"
#include "canvas/canvas_math.h"
#include "canvas/canvas_parts.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

constexpr float kCardW = 420.0f, kCardH = 156.0f;
constexpr int kLevels[] = {25, 50, 75, 100, 150, 200, 400};
// The tips are indexed by CanvasBackground value, 0 to 3, in the order background_buttons walks
// them.
constexpr const char* kTips[] = {"Transparent (checkerboard)", "Black background", "Green screen",
                                 "Custom colour"};

// A card button that runs row id of the command table, as the menu does, enabled by its rule.
void card_command_button(EditorState& s, const char* label, const char* id, bool primary) {
    // An id missing from the command table draws nothing.
    const CommandRowView c = command_row(s, id);
    if (!c.exists) return;
    ImGui::BeginDisabled(!c.enabled);
    const bool clicked = text_button(label, c.icon, ImVec2(0, 32), primary);
    ImGui::EndDisabled();
    // The command runs after EndDisabled. A disabled button never reports a click, so only enabled
    // rows run.
    if (clicked) run_command_id(s, id);
}

void card_buttons(EditorState& s, ImVec2 at) {
    ImGui::SetCursorScreenPos(at);
    card_command_button(s, "Import PSD", "psd", true);
    ImGui::SameLine(0, 8);
    card_command_button(s, "Text", "text", false);
    ImGui::SameLine(0, 8);
    card_command_button(s, "Box", "rect", false);
    ImGui::SameLine(0, 8);
    card_command_button(s, "Image", "img", false);
}

void zoom_popup(EditorState& s) {
    // This popup is opened by the level button in zoom_buttons and must be polled in the same ID
    // scope every frame.
    if (!ImGui::BeginPopup("##zoommenu")) return;
    for (int level : kLevels) {
        char label[16];
        std::snprintf(label, sizeof label, "%d%%", level);
        // The percentage becomes a factor; 150 becomes 1.5.
        if (ImGui::MenuItem(label)) set_zoom(s, static_cast<float>(level) / 100.0f);
    }
    ImGui::Separator();
    // Fit is only requested here through the flag.
    if (ImGui::MenuItem("Fit to window")) s.view.fit_requested = true;
    ImGui::EndPopup();
}

void zoom_buttons(EditorState& s) {
    if (icon_button("##zoomout", ICON_MINUS, "Zoom out", false, 28.0f))
        set_zoom(s, s.view.zoom / 1.25f);
    ImGui::SameLine(0, 3);
    char label[32];
    // The label rounds to a whole percent (0.666 shows 67%). The ##zoomlevel suffix keeps the
    // button's ID fixed while its text changes.
    std::snprintf(label, sizeof label, "%d%%##zoomlevel",
                  static_cast<int>(std::lround(s.view.zoom * 100.0f)));
    push_face(ui_fonts().small);
    if (ImGui::Button(label, ImVec2(58, 28))) ImGui::OpenPopup("##zoommenu");
    ImGui::PopFont();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Zoom level");
    zoom_popup(s);
    ImGui::SameLine(0, 3);
    if (icon_button("##zoomin", ICON_PLUS, "Zoom in", false, 28.0f))
        set_zoom(s, s.view.zoom * 1.25f);
    ImGui::SameLine(0, 3);
    if (icon_button("##zoomfit", ICON_FIT, "Fit to window (Ctrl+0)", false, 28.0f))
        s.view.fit_requested = true;
}

void bar_separator() {
    ImGui::SameLine(0, 6);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // The separator is a 1 px line from 4 to 24 px down, inside a 28 px tall slot.
    ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x + 0.5f, p.y + 4), ImVec2(p.x + 0.5f, p.y + 24),
                                        hex_colour(kColourLine), 1.0f);
    ImGui::Dummy(ImVec2(1, 28));
    ImGui::SameLine(0, 6);
}

void toggle_buttons(EditorState& s) {
    if (icon_button("##grid", ICON_GRID, "Grid", s.view.grid, 28.0f)) s.view.grid = !s.view.grid;
    ImGui::SameLine(0, 3);
    if (icon_button("##safe", ICON_SAFE_AREAS, "Title-safe / action-safe guides", s.view.safe_areas,
                    28.0f))
        s.view.safe_areas = !s.view.safe_areas;
    ImGui::SameLine(0, 3);
    if (icon_button("##snap", ICON_SNAP, "Snap to guides and other layers (hold Alt to bypass)",
                    s.view.snapping, 28.0f))
        s.view.snapping = !s.view.snapping;
}

// One 26 x 28 background swatch button; returns whether it was clicked.
bool swatch_button(EditorState& s, CanvasBackground which, const char* tooltip) {
    // Pushing the enum value gives the four "##bg" buttons distinct IDs.
    ImGui::PushID(static_cast<int>(which));
    const bool clicked = ImGui::InvisibleButton("##bg", ImVec2(26, 28));
    ImGui::PopID();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
    const ImVec2 c((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                   (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
    // Each swatch is 18 px square, centred in the 26 x 28 button.
    const ImVec2 a(c.x - 9, c.y - 9), b(c.x + 9, c.y + 9);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    switch (which) {
    case CanvasBackground::Black: dl->AddRectFilled(a, b, IM_COL32_BLACK); break;
    case CanvasBackground::Green: dl->AddRectFilled(a, b, hex_colour(0x00B140)); break;
    case CanvasBackground::Custom: {
        const float* k = s.view.custom_background;
        // Custom reads three floats as RGB and forces alpha to 1.
        dl->AddRectFilled(a, b, ImGui::GetColorU32(ImVec4(k[0], k[1], k[2], 1.0f)));
        break;
    }
    // Transparent draws a checker: a grey square with white top-left and bottom-right quarters.
    default:
        dl->AddRectFilled(a, b, hex_colour(0xC8C8C8));
        dl->AddRectFilled(a, ImVec2(a.x + 9, a.y + 9), IM_COL32_WHITE);
        dl->AddRectFilled(ImVec2(a.x + 9, a.y + 9), b, IM_COL32_WHITE);
        break;
    }
    // The selected swatch gets a 2 px accent ring 1 px outside it; the others get a thin frame.
    if (s.view.background == which)
        dl->AddRect(ImVec2(a.x - 1, a.y - 1), ImVec2(b.x + 1, b.y + 1), accent(), 0.0f, 0, 2.0f);
    else
        dl->AddRect(a, b, hex_colour(kColourFrame), 0.0f, 0, 1.0f);
    return clicked;
}

void background_buttons(EditorState& s) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("Background");
    for (int i = 0; i < 4; ++i) {
        ImGui::SameLine(0, 3);
        const auto which = static_cast<CanvasBackground>(i);
        if (swatch_button(s, which, kTips[i])) {
            s.view.background = which;
            // Picking Custom opens the colour picker, and clicking it again reopens it.
            if (which == CanvasBackground::Custom) ImGui::OpenPopup("##custombg");
        }
    }
    if (ImGui::BeginPopup("##custombg")) {
        // The picker writes straight into custom_background, so the swatch follows each change as
        // it is made.
        ImGui::ColorPicker3("##custompicker", s.view.custom_background,
                            ImGuiColorEditFlags_NoAlpha);
        ImGui::EndPopup();
    }
}

} // namespace

bool draw_empty_title_card(EditorState& s, const PanelRect& panel) {
    // The card is centred in the panel and floored to whole pixels, so its 1 px border stays
    // sharp.
    const ImVec2 at(panel.min.x + std::floor((panel.max.x - panel.min.x - kCardW) * 0.5f),
                    panel.min.y + std::floor((panel.max.y - panel.min.y - kCardH) * 0.5f));
    const ImVec2 end(at.x + kCardW, at.y + kCardH);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(at, end, hex_colour(kColourPanel));
    dl->AddRect(at, end, hex_colour(kColourLine), 0.0f, 0, 1.0f);
    dl->AddText(ImVec2(at.x + 20, at.y + 18), hex_colour(kColourMuted), "Empty title");
    dl->AddText(ImVec2(at.x + 20, at.y + 40), hex_colour(kColourText),
                "Import a Photoshop file to get one layer per PSD layer,");
    dl->AddText(ImVec2(at.x + 20, at.y + 60), hex_colour(kColourIdle),
                "or add text and shapes. Files can be dropped on the window.");
    // The cursor is saved and restored, so placing the card buttons does not shift later layout in
    // the window.
    const ImVec2 keep = ImGui::GetCursorScreenPos();
    card_buttons(s, ImVec2(at.x + 20, at.y + 104));
    ImGui::SetCursorScreenPos(keep);
    // False skips clipping, so the raw card rectangle is tested.
    return ImGui::IsMouseHoveringRect(at, end, false);
}

void draw_canvas_context_menu(EditorState& s) {
    if (!ImGui::BeginPopup("##canvasctx")) return;
    if (ImGui::MenuItem("Add Text")) add_layer(s, TC_KIND_TEXT);
    if (ImGui::MenuItem("Add Box")) add_layer(s, TC_KIND_RECT);
    if (ImGui::MenuItem("Add Circle")) add_layer(s, TC_KIND_ELLIPSE);
    ImGui::Separator();
    // Selection-based items are disabled when nothing is selected, and Paste when the clipboard is
    // empty.
    const bool selected = !s.selection.empty();
    if (ImGui::MenuItem("Copy", "Ctrl+C", false, selected)) copy_selection(s);
    if (ImGui::MenuItem("Paste", "Ctrl+V", false, !s.clipboard.empty())) paste_layers(s);
    if (ImGui::MenuItem("Duplicate", "Ctrl+D", false, selected)) duplicate_selection(s);
    if (ImGui::MenuItem("Delete", "Del", false, selected)) delete_selection(s);
    ImGui::Separator();
    if (ImGui::MenuItem("Bring to Front", nullptr, false, selected))
        arrange_selection(s, ArrangeMode::BringToFront);
    if (ImGui::MenuItem("Send to Back", nullptr, false, selected))
        arrange_selection(s, ArrangeMode::SendToBack);
    ImGui::EndPopup();
}

bool draw_zoom_bar(EditorState& s, ImVec2 pos, float width) {
    const ImVec2 end(pos.x + width, pos.y + kZoomBarHeight);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(pos, end, hex_colour(kColourPanel));
    dl->AddLine(ImVec2(pos.x, pos.y + 0.5f), ImVec2(end.x, pos.y + 0.5f), hex_colour(kColourLine),
                1.0f);
    ImGui::SetCursorScreenPos(ImVec2(pos.x + 6.0f, pos.y + 4.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3, 3));
    zoom_buttons(s);
    bar_separator();
    toggle_buttons(s);
    bar_separator();
    background_buttons(s);
    ImGui::PopStyleVar();
    // Clipping is off here too, so the hover test covers the whole bar rectangle.
    return ImGui::IsMouseHoveringRect(pos, end, false);
}
