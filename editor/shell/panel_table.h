// panel_table.h — every docked panel in one table, beside the command table: its window name
// (also its key in layout.ini), where the default layout docks it and what draws it. The default
// layout and the frame read it, so a new panel is one row.
#pragma once

#include <span>

#include "imgui.h"

struct EditorState;

// The places of the default layout: a column on the right (a quarter of the width, full height),
// a band under the rest (0.4 of its height), a column at the left of what is above it (0.21 of
// its width) and the centre, what remains. Panels given the same place share it as tabs.
enum class DockSlot { Right, Bottom, Left, Centre };

struct Panel {
    const char* window = "";
    DockSlot slot = DockSlot::Centre;
    ImVec2 padding{-1.0f, -1.0f};                // the window's padding; negative: the theme's
    void (*draw)(EditorState& s) = nullptr;      // the contents, while the window is shown
    void (*not_shown)(EditorState& s) = nullptr; // optional: a frame in which it is not
};

std::span<const Panel> panel_table();
// The row of a window name, or null.
const Panel* find_panel(const char* window);

// The panel's window with its contents: call once per frame inside the toolkit frame.
void draw_panel(EditorState& s, const Panel& panel);
