// timeline_names.cpp — the Timeline's fixed name column: per layer row the lane twirl, the kind
// icon and the name (a button that selects the layer), and its header in the ruler row with
// "Collapse all" and "Expand all".
#include <algorithm>

#include "anim/timeline_internal.h"
#include "ui/display_order.h"
#include "ui/widgets.h"

namespace {

constexpr float kTwirl = 22.0f;

// Any kind other than image, rectangle or ellipse gets the text icon.
int kind_icon(int32_t kind) {
    switch (kind) {
    case TC_KIND_IMAGE: return ICON_PICTURE;
    case TC_KIND_RECT: return ICON_BOX;
    case TC_KIND_ELLIPSE: return ICON_CIRCLE;
    default: return ICON_TEXT;
    }
}

// True when any property track holds at least one key; this decides the stopwatch icon on the
// layer row.
bool has_any_key(const ObjectRecord& r) {
    return std::any_of(std::begin(r.keys), std::end(r.keys),
                       [](const KeyTrack& t) { return t.count > 0; });
}

// A triangle pointing down (open) or right (closed), centred on c.
void draw_twirl_triangle(ImDrawList* dl, ImVec2 c, bool open, ImU32 colour) {
    constexpr float r = 4.0f;
    if (open)
        dl->AddTriangleFilled(ImVec2(c.x - r, c.y - r * 0.6f), ImVec2(c.x + r, c.y - r * 0.6f),
                              ImVec2(c.x, c.y + r * 0.7f), colour);
    else
        dl->AddTriangleFilled(ImVec2(c.x - r * 0.6f, c.y - r), ImVec2(c.x - r * 0.6f, c.y + r),
                              ImVec2(c.x + r * 0.7f, c.y), colour);
}

void draw_twirl(TimelineFrame& f, const TimelineRow& row, float x) {
    const bool open = is_expanded(f.s, row.layer);
    ImGui::SetCursorScreenPos(ImVec2(x + 4.0f, row.top + (row.height - kTwirl) * 0.5f));
    // The "##twirl" id stays unique per row because draw_name_column pushes the layer id around
    // each row.
    if (ImGui::InvisibleButton("##twirl", ImVec2(kTwirl, kTwirl))) toggle_expanded(f.s, row.layer);
    const bool hovered = ImGui::IsItemHovered();
    ImGui::SetItemTooltip("%s", open ? "Hide the keyframe lanes"
                                     : "Show Position, Scale, Rotation and Opacity lanes");
    // The triangle is centred on the button's rectangle, so it follows the button rather than the
    // row.
    const ImVec2 c((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                   (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
    draw_twirl_triangle(f.dl, c, open, hovered ? hex_colour(kColourText) : hex_colour(kColourIdle));
}

void draw_name_button(TimelineFrame& f, const TimelineRow& row, const ObjectRecord& r, float x) {
    // The button starts 58 pixels in, past the twirl and the kind icon, and is 236 pixels wide.
    ImGui::SetCursorScreenPos(ImVec2(x + 58.0f, row.top));
    if (ImGui::InvisibleButton("##nm", ImVec2(236.0f, row.height))) {
        const ImGuiIO& io = ImGui::GetIO();
        // Ctrl or Shift passes true to select_layer; a plain click passes false.
        select_layer(f.s, r.id, io.KeyCtrl || io.KeyShift);
    }
    if (ImGui::IsItemHovered())
        f.dl->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                            IM_COL32(255, 255, 255, 8));
    // A name whose first character is zero is shown as "(unnamed)"; any other goes through
    // display_order.
    const char* name = r.name[0] ? display_order(r.name) : "(unnamed)";
    // Hidden layers draw their name in the disabled colour.
    const ImU32 colour = r.visible ? text_colour() : disabled_text_colour();
    const float y = row.top + (row.height - ImGui::GetTextLineHeight()) * 0.5f;
    const float right = f.area_left - 30.0f; // clear of the keyframe icon
    // The text is clipped, so a long name stops short of the stopwatch icon instead of running
    // under it.
    f.dl->PushClipRect(ImVec2(x + 60.0f, row.top), ImVec2(right, row.top + row.height), true);
    f.dl->AddText(ImVec2(x + 60.0f, y), colour, name);
    f.dl->PopClipRect();
}

void draw_layer_name_row(TimelineFrame& f, const TimelineRow& row) {
    ObjectRecord r;
    if (tc_get_object(f.s.document, row.index, &r) != 0) return;
    // Rows start at the view's left edge, while area_left marks where the time area begins.
    const float x = f.view_min.x;
    const float mid = row.top + row.height * 0.5f;
    // A 2-pixel accent bar on the left edge marks a selected layer.
    if (is_selected(f.s, r.id))
        f.dl->AddRectFilled(ImVec2(x, row.top), ImVec2(x + 2.0f, row.top + row.height), accent());
    draw_twirl(f, row, x);
    // The kind icon's 16-pixel square starts 30 pixels in.
    draw_icon(f.dl, ImVec2(x + 30.0f + 8.0f, mid), 16.0f, kind_icon(r.kind),
              hex_colour(kColourIdle));
    draw_name_button(f, row, r, x);
    // The stopwatch sits just left of the time area, only on layers that have keys.
    if (has_any_key(r))
        draw_icon(f.dl, ImVec2(f.area_left - 16.0f - 6.0f, mid), 12.0f, ICON_STOPWATCH, accent());
}

// A text button without a frame: idle text, lit when hovered.
bool text_link(const char* id, const char* label) {
    const ImVec2 size = ImGui::CalcTextSize(label);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The button is 4 pixels larger than the text, and the text is drawn 2 pixels in, so the label
    // sits centred in it.
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(size.x + 4.0f, size.y + 4.0f));
    const ImU32 colour = ImGui::IsItemHovered() ? hex_colour(kColourText) : hex_colour(kColourIdle);
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + 2.0f, at.y + 2.0f), colour, label);
    return clicked;
}

} // namespace

void draw_name_header(TimelineFrame& f) {
    const float x = f.view_min.x, top = f.view_min.y;
    const float text_y = top + (kTimelineRulerHeight - ImGui::GetTextLineHeight()) * 0.5f;
    // "Layers" as written, in the small bold face (not a capitals label).
    push_face(ui_fonts().small_bold);
    f.dl->AddText(ImVec2(x + 12.0f, text_y + 2.0f), hex_colour(kColourIdle), "Layers");
    ImGui::PopFont();
    const float expand_w = ImGui::CalcTextSize("Expand all").x + 4.0f;
    const float collapse_w = ImGui::CalcTextSize("Collapse all").x + 4.0f;
    const float right = f.area_left - 8.0f;
    // Both links are right-aligned to 8 pixels before the time area, with "Expand all" at the
    // right and "Collapse all" 8 pixels to its left.
    ImGui::SetCursorScreenPos(ImVec2(right - expand_w - 8.0f - collapse_w, text_y - 2.0f));
    // Clearing the list collapses every layer at once.
    if (text_link("##closeall", "Collapse all")) f.s.timeline.expanded_layers.clear();
    ImGui::SetCursorScreenPos(ImVec2(right - expand_w, text_y - 2.0f));
    if (text_link("##openall", "Expand all")) {
        // Only layer rows, whose property is below 0, are added, and layers already expanded are
        // skipped, so no id is listed twice.
        for (const TimelineRow& row : f.rows)
            if (row.property < 0 && !is_expanded(f.s, row.layer))
                f.s.timeline.expanded_layers.push_back(row.layer);
    }
}

void draw_name_column(TimelineFrame& f) {
    const ImVec2 a(f.view_min.x, f.rows_top), b(f.area_left, f.view_max.y);
    f.dl->AddRectFilled(a, b, hex_colour(kColourPanel));
    f.dl->AddLine(ImVec2(b.x - 0.5f, a.y), ImVec2(b.x - 0.5f, b.y), hex_colour(kColourLine), 1.0f);
    // Clipping keeps names and fields inside the column below the ruler.
    ImGui::PushClipRect(a, b, true);
    if (f.rows.empty()) {
        f.dl->AddText(ImVec2(a.x + 12.0f, a.y + 10.0f), disabled_text_colour(),
                      "Add layers to animate them here.");
    }
    for (const TimelineRow& row : f.rows) {
        // Rows outside the view are skipped, but their ids are not needed since nothing is drawn
        // for them.
        if (!f.row_visible(row)) continue;
        // The layer id, plus the property id for lane rows, keeps identically named widgets in
        // different rows apart.
        ImGui::PushID(row.layer);
        if (row.property < 0) {
            draw_layer_name_row(f, row);
        } else {
            ImGui::PushID(row.property);
            draw_lane_fields(f, row);
            ImGui::PopID();
        }
        ImGui::PopID();
        // A separator line closes every drawn row across the full width of the column.
        f.dl->AddLine(ImVec2(a.x, row.top + row.height - 0.5f),
                      ImVec2(b.x, row.top + row.height - 0.5f), hex_colour(kColourLine), 1.0f);
    }
    ImGui::PopClipRect();
}
