// inspector_parts.h — the sections of the Inspector's Design tab, shared by the inspector files
// only. Every section edits one copy of the layer (LayerEdit) read at the playhead; the tab
// stores it once at the end of the frame when anything changed.
#pragma once

#include <cstdint>

#include "title_core.h"

struct EditorState;

struct LayerEdit {
    EditorState& s;
    ObjectRecord r;       // as read with read_layer_at_playhead
    bool changed = false; // store r at the end of the frame
};

// After a continuous control (drag, slider, text field): one checkpoint per interaction.
void edited(LayerEdit& e, bool changed);
// After a text field: as edited, except that Esc, which reverts the field, also takes back the
// step its typing began (cancel_widget_edit): the cancelled typing can't be undone or redone.
void text_edited(LayerEdit& e, bool changed);
// Before a one-click change (toggle, segmented control, button): its own checkpoint.
void clicked_edit(LayerEdit& e);
// Reads the layer again (after a control stored it directly); false when it is gone.
bool reread(LayerEdit& e);

// A row label followed by the control column, as row_label does, for rows whose label is preceded
// by other items (the keyframe stopwatch). label_start is the row's start (GetCursorPosX).
void move_to_control_column(float label_start, float avail);

// edit_colour (widgets.h) taking its checkpoint on the open document.
bool edit_colour(EditorState& s, const char* id, Rgba& colour, float width = 0.0f);

// Sections, top to bottom.
void position_size_section(LayerEdit& e);
void text_section(LayerEdit& e);
void text_effects_section(LayerEdit& e);
void fill_border_section(LayerEdit& e);
void skew_effects_section(LayerEdit& e);
void image_section(LayerEdit& e);
void layer_section(LayerEdit& e);

// The "Shadow" row: drags X and Y (x_id, y_id; -range..range) of a quarter of the row each and a
// colour button (colour_id) in the rest.
void shadow_row(LayerEdit& e, const char* x_id, const char* y_id, const char* colour_id,
                float range);
// A width stepper (0 shows none_text) and, disabled while the width is 0, the colour it draws
// with: the text outline and the border of boxes and circles.
struct WidthColourRows {
    const char* label;
    const char* tooltip;
    const char* stepper_id;
    float slider_max;
    float hard_max;
    const char* none_text;
    const char* colour_label;
    const char* colour_id;
};
void width_and_colour_rows(LayerEdit& e, const WidthColourRows& rows, float& width, Rgba& colour);
// The Align and Order rows, for one layer or several.
void align_order_rows(EditorState& s);
// The colour field editor: Solid or Gradient, its colour button(s) and direction, drawn in the
// control column of the current row. id scopes its widgets.
void colour_field_editor(LayerEdit& e, const char* id, Rgba& colour, Gradient& gradient);
