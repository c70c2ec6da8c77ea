/*
 * Holds the docked panels in drawing order and draws one panel window per call, applying its own
 * padding and calling its not_shown hook when the window is hidden.
 */
#include "shell/panel_table.h"

#include "anim/timeline.h"
#include "canvas/canvas_panel.h"
#include "panels/inspector.h"
#include "panels/layers_panel.h"

#include <cstring>

namespace {

// In drawing order.
const Panel kPanels[] = {
        {"Canvas", DockSlot::Centre, ImVec2(0.0f, 0.0f), draw_canvas_panel},
        {"Layers", DockSlot::Left, ImVec2(8.0f, 8.0f), draw_layers_panel},
        {"Inspector", DockSlot::Right, ImVec2(-1.0f, -1.0f), draw_inspector_panel},
        {"Timeline", DockSlot::Bottom, ImVec2(-1.0f, -1.0f), draw_timeline, timeline_not_shown},
};

} // namespace

std::span<const Panel> panel_table() { return kPanels; }

const Panel* find_panel(const char* window) {
    for (const Panel& p : kPanels)
        if (std::strcmp(p.window, window) == 0) return &p;
    return nullptr;
}

void draw_panel(EditorState& s, const Panel& panel) {
    // A negative x keeps the theme's padding; Canvas's zero padding lets it fill its window.
    const bool own_padding = panel.padding.x >= 0.0f;
    if (own_padding) ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, panel.padding);
    const bool shown = ImGui::Begin(panel.window);
    // The padding is taken at Begin, so it is popped right away and never reaches the panel's
    // contents.
    if (own_padding) ImGui::PopStyleVar();
    if (shown)
        panel.draw(s);
    else if (panel.not_shown)
        panel.not_shown(s);
    // End is called whether or not Begin showed the window.
    ImGui::End();
}
