// layers_panel.cpp — the Layers window (see layers_panel.h).
//
// [SECTION] Filter
// [SECTION] Row parts: click, rename, drag and drop, context menu, badge, eye and lock
// [SECTION] The list
// [SECTION] Bottom bar
#include "panels/layers_panel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imgui.h"
#include "panels/layer_thumbnail.h"
#include "panels/live_fields.h"
#include "ui/widgets.h"
#include "state/editor_state.h"
#include "utf.h"

namespace {

// Height of one layer row, used by the clipper and for placing everything in a row.
constexpr float kRowHeight = 34.0f;
// Height kept free under the list for the bottom bar.
constexpr float kBottomBar = 40.0f;
// Side of the eye and lock buttons.
constexpr float kRowButton = 26.0f;

// What the rows asked for, done after the list so that no row sees the stack change under it.
struct ListActions {
    // -1 means no drop happened this frame; both indexes are checked again in apply_actions.
    int32_t drop_from = -1;
    int32_t drop_to = -1;
    // The command id is run with run_command_id after the list is drawn.
    const char* command = nullptr; // a command table row chosen in a context menu
};

// [SECTION] Filter

void filter_box(EditorState& s) {
    // The position is taken before the field is drawn, so the search icon can be painted over its
    // left padding.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // 30 pixels of left padding leave room for the icon centred 15 pixels in.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(30.0f, ImGui::GetStyle().FramePadding.y));
    ImGui::InputTextWithHint("##filter", "Search layers", s.layers.filter, sizeof s.layers.filter);
    ImGui::PopStyleVar();
    const float h = ImGui::GetFrameHeight();
    draw_icon(ImGui::GetWindowDrawList(), ImVec2(pos.x + 15.0f, pos.y + h / 2), 14.0f, ICON_SEARCH,
              disabled_text_colour());
}

// Indexes of the listed layers, top of the stack first.
std::vector<int32_t> listed_layers(const EditorState& s) {
    std::vector<int32_t> rows;
    const int32_t n = layer_count(s);
    rows.reserve(static_cast<size_t>(n));
    // An empty filter lists every layer without reading any record.
    const bool all = s.layers.filter[0] == '\0';
    ObjectRecord r;
    // Walking down from n - 1 puts the highest index first. With a filter, a layer whose record
    // cannot be read is left out.
    for (int32_t i = n - 1; i >= 0; --i) {
        if (all || (tc_get_object(s.document, i, &r) == 0 &&
                    layer_matches_filter(r.name, s.layers.filter)))
            rows.push_back(i);
    }
    return rows;
}

// [SECTION] Row parts

const char* shown_name(const ObjectRecord& r) { return r.name[0] ? r.name : "(unnamed)"; }

// Shift extends the selection from the last selected layer to this row (by index, hidden rows
// included); otherwise the row is selected alone, or toggled with Ctrl.
void click_row(EditorState& s, int32_t index, int32_t id) {
    const ImGuiIO& io = ImGui::GetIO();
    // The anchor is the stack index of the last id in the selection. It is -1 when nothing is
    // selected or that layer is no longer found.
    const int32_t last = s.selection.empty() ? -1 : tc_find_object(s.document, s.selection.back());
    if (io.KeyShift && last >= 0) {
        // The walk goes from the anchor towards the clicked index and includes both ends. Example:
        // anchor 2 and click 5 add 2, 3, 4, 5; a click on 0 adds 2, 1, 0. Ids already selected are
        // skipped, and nothing is deselected.
        const int32_t step = index >= last ? 1 : -1;
        for (int32_t i = last;; i += step) {
            ObjectRecord r;
            if (tc_get_object(s.document, i, &r) == 0 && !is_selected(s, r.id))
                s.selection.push_back(r.id);
            if (i == index) break;
        }
        return;
    }
    // Without Shift, or with no anchor, select_layer either selects the row alone or, with Ctrl
    // held, toggles it.
    select_layer(s, id, io.KeyCtrl);
}

void start_rename(EditorState& s, int32_t index, const ObjectRecord& r) {
    // renaming_row holds a stack index. snprintf cuts a name longer than the buffer and always
    // terminates it.
    s.layers.renaming_row = index;
    std::snprintf(s.layers.rename_buffer, sizeof s.layers.rename_buffer, "%s", r.name);
}

// A refused or unchanged name changes nothing; renaming ends in every case.
void finish_rename(EditorState& s, int32_t index) {
    LayersPanelState& lp = s.layers;
    // The rename ends before any check, so a refused name or a missing layer also closes the
    // field.
    lp.renaming_row = -1;
    // strnlen stops at the buffer's end even without a terminator.
    const std::string_view typed(lp.rename_buffer,
                                 strnlen(lp.rename_buffer, sizeof lp.rename_buffer));
    ObjectRecord r;
    if (!layer_name_accepted(typed) || !read_layer_at_playhead(s, index, r)) return;
    // n is the length hv::utf8_cut_length gives for the typed name within the name buffer less its
    // terminator.
    const size_t n = hv::utf8_cut_length(typed, sizeof r.name - 1);
    // The new name is compared as it will be stored, so an unchanged name takes no checkpoint.
    if (std::string_view(r.name) == typed.substr(0, n)) return;
    // The checkpoint comes before the commit, so undo brings the old name back.
    tc_checkpoint(s.document);
    std::memcpy(r.name, typed.data(), n);
    r.name[n] = '\0';
    commit_layer_edit(s, index, r);
}

void rename_field(EditorState& s, int32_t index, ImVec2 at, float width) {
    ImGui::SetCursorScreenPos(at);
    ImGui::SetNextItemWidth(std::max(width, 20.0f));
    // Focus is requested only while no widget is active, so the field grabs the keyboard when it
    // appears and stops asking once it is being edited.
    if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    const bool enter = ImGui::InputText(
            "##rename", s.layers.rename_buffer, sizeof s.layers.rename_buffer,
            ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    // Either Enter or the field losing activity finishes the rename.
    if (enter || ImGui::IsItemDeactivated()) finish_rename(s, index);
}

void drag_and_drop(int32_t index, const ObjectRecord& r, ListActions& actions) {
    if (ImGui::BeginDragDropSource()) {
        // The payload is a copy of the source row's stack index.
        ImGui::SetDragDropPayload(kLayerPayload, &index, sizeof index);
        ImGui::Text("Move \"%s\"", shown_name(r));
        ImGui::EndDragDropSource();
    }
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kLayerPayload);
            p && p->DataSize == sizeof(int32_t)) {
            std::memcpy(&actions.drop_from, p->Data, sizeof(int32_t));
            // The move is only recorded here; apply_actions performs it after every row is drawn.
            actions.drop_to = index;
        }
        ImGui::EndDragDropTarget();
    }
}

void context_menu(EditorState& s, int32_t index, const ObjectRecord& r, ListActions& actions) {
    if (!ImGui::BeginPopupContextItem("##lctx")) return;
    // Right-clicking an unselected row makes it the sole selection when the menu first appears, so
    // the menu's commands act on that row.
    if (ImGui::IsWindowAppearing() && !is_selected(s, r.id)) select_layer(s, r.id, false);
    if (ImGui::MenuItem("Rename")) start_rename(s, index, r);
    if (ImGui::MenuItem("Duplicate", "Ctrl+D")) actions.command = "duplicate";
    if (ImGui::MenuItem("Delete", "Del")) actions.command = "delete";
    ImGui::Separator();
    if (ImGui::MenuItem("Bring to Front")) actions.command = "bring_to_front";
    if (ImGui::MenuItem("Send to Back")) actions.command = "send_to_back";
    ImGui::Separator();
    // Only raises a flag; the inspector reads it to switch to its animation tab.
    if (ImGui::MenuItem("Edit animation...")) s.inspector.request_animate_tab = true;
    ImGui::EndPopup();
}

// The "LIVE" badge right-aligned at right; returns its left edge.
float live_badge(ImDrawList* dl, const LiveFieldEntry& f, float right, float cy, bool selected) {
    ImFont* face = ui_fonts().small_bold;
    // Without the small bold font, the current font and its size are used.
    const float size = face ? face->LegacySize : ImGui::GetFontSize();
    const ImVec2 ts =
            face ? face->CalcTextSizeA(size, FLT_MAX, 0.0f, "LIVE") : ImGui::CalcTextSize("LIVE");
    // The badge is the text plus 10 pixels wide and 2 pixels taller on each side, with its right
    // edge at right.
    const ImVec2 a(right - ts.x - 10.0f, cy - ts.y / 2 - 2.0f), b(right, cy + ts.y / 2 + 2.0f);
    const uint32_t fill = f.duplicate ? kColourOrange : kColourAccent;
    // The fill is more opaque on a selected row (77/255) than on others (46/255). A duplicate name
    // shows orange instead of the accent.
    dl->AddRectFilled(a, b, hex_colour(fill, (selected ? 77.0f : 46.0f) / 255.0f), 3.0f);
    dl->AddText(face, size, ImVec2(a.x + 5.0f, a.y + 2.0f),
                hex_colour(f.duplicate ? kColourOrange : kColourAccentLight), "LIVE");
    // The badge is drawn, not an item, so hovering is tested against its rectangle.
    if (ImGui::IsMouseHoveringRect(a, b) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
        ImGui::SetTooltip("%s",
                          f.duplicate ? "Live field, but another text layer has the same name.\n"
                                        "Rename one so Halvorn operators can tell them apart."
                                      : "Live field: Halvorn operators can change this text live.\n"
                                        "They see it by this layer's name.");
    }
    // The caller ends the name 2 pixels left of this edge.
    return a.x;
}

// The eye and lock buttons: orange when they warn (hidden, locked), brighter while the row is
// hovered.
bool row_button(const char* id, ImVec2 at, int icon, const char* tooltip, bool warn,
                bool row_hovered) {
    ImGui::SetCursorScreenPos(at);
    // The invisible button gives the click and hover; the icon is drawn over it.
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(kRowButton, kRowButton));
    const bool hovered = ImGui::IsItemHovered();
    ImU32 col = hex_colour(kColourMuted, 204.0f / 255.0f);
    // A warning colour wins over the hover colour.
    if (warn)
        col = hex_colour(kColourOrange);
    else if (row_hovered || hovered)
        col = hex_colour(kColourIdle);
    draw_icon(ImGui::GetWindowDrawList(), ImVec2(at.x + kRowButton / 2, at.y + kRowButton / 2),
              kRowButton * 0.62f, icon, col);
    if (hovered) ImGui::SetTooltip("%s", tooltip);
    return clicked;
}

// Toggles visible or locked: one checkpoint, then the layer is stored.
void toggle_flag(EditorState& s, int32_t index, ObjectRecord r, int32_t ObjectRecord::*flag) {
    tc_checkpoint(s.document);
    // Any nonzero value becomes 0, and 0 becomes 1.
    r.*flag = r.*flag ? 0 : 1;
    commit_layer_edit(s, index, r);
}

void row_buttons(EditorState& s, int32_t index, const ObjectRecord& r, ImVec2 at,
                 bool row_hovered) {
    const bool hidden = r.visible == 0, locked = r.locked != 0;
    if (row_button("##eye", at, hidden ? ICON_EYE_CLOSED : ICON_EYE,
                   hidden ? "Show layer" : "Hide layer", hidden, row_hovered))
        toggle_flag(s, index, r, &ObjectRecord::visible);
    // The lock sits 2 pixels right of the eye. Together they take 54 of the 58 pixels reserved at
    // the row's right.
    const ImVec2 lock_at(at.x + kRowButton + 2.0f, at.y);
    if (row_button("##lock", lock_at, locked ? ICON_LOCK : ICON_UNLOCK,
                   locked ? "Unlock (allow moving on the canvas)" : "Lock (stop accidental moves)",
                   locked, row_hovered))
        toggle_flag(s, index, r, &ObjectRecord::locked);
}

void row_name(EditorState& s, int32_t index, const ObjectRecord& r, ImVec2 pos, float name_right,
              bool selected) {
    // The renamed row shows the field in place of the name, starting 42 pixels in, past the
    // thumbnail (8 + 26 + 8).
    if (s.layers.renaming_row == index) {
        const float h = ImGui::GetFrameHeight();
        rename_field(s, index, ImVec2(pos.x + 42.0f, pos.y + (kRowHeight - h) / 2),
                     name_right - pos.x - 42.0f - 4.0f);
        return;
    }
    ImU32 col = text_colour(0.88f);
    // A hidden layer's name is greyed whether or not it is selected.
    if (r.visible == 0)
        col = disabled_text_colour(0.8f);
    else if (selected)
        col = text_colour();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float th = ImGui::GetTextLineHeight();
    // The clip keeps long names out of the badge and buttons. The max keeps the rectangle from
    // turning inside out on narrow rows.
    dl->PushClipRect(ImVec2(pos.x + 42.0f, pos.y),
                     ImVec2(std::max(name_right - 4.0f, pos.x + 42.0f), pos.y + kRowHeight), true);
    dl->AddText(ImVec2(pos.x + 42.0f, pos.y + (kRowHeight - th) / 2), col, shown_name(r));
    dl->PopClipRect();
}

// One row, 34 pixels high: the selectable, then what lies on top of it.
void draw_row(EditorState& s, int32_t index, const ObjectRecord& r, ListActions& actions) {
    // Ids are scoped by layer id, so each row's ##eye, ##lock and ##lctx stay distinct.
    ImGui::PushID(r.id);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    const bool selected = is_selected(s, r.id);
    ImGui::PushStyleColor(ImGuiCol_Header, hex_colour(0x1F4044));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, hex_colour(kColourWellHover));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, hex_colour(0x2B3542));
    // AllowOverlap lets the eye and lock buttons drawn on top of the selectable take their own
    // clicks.
    const bool clicked = ImGui::Selectable("##row", selected,
                                           ImGuiSelectableFlags_AllowDoubleClick |
                                                   ImGuiSelectableFlags_AllowOverlap,
                                           ImVec2(w, kRowHeight));
    ImGui::PopStyleColor(3);
    // A double-click is read separately. Its first click has already gone through click_row, so
    // the row is selected before the rename starts.
    const bool double_clicked =
            ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    if (clicked) click_row(s, index, r.id);
    if (double_clicked) start_rename(s, index, r);
    drag_and_drop(index, r, actions);
    context_menu(s, index, r, actions);

    const ImVec2 end(pos.x + w, pos.y + kRowHeight);
    const bool row_hovered = ImGui::IsMouseHoveringRect(pos, end) && ImGui::IsWindowHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A 2-pixel accent bar marks the left edge of selected rows.
    if (selected) dl->AddRectFilled(pos, ImVec2(pos.x + 2.0f, end.y), accent());
    draw_layer_thumbnail(s, dl, ImVec2(pos.x + 8.0f, pos.y + 4.0f), 26.0f, r);
    // 58 pixels at the right are kept for the eye and lock buttons; the live badge, when shown,
    // moves the name's end further left.
    float name_right = end.x - 58.0f;
    if (r.kind == TC_KIND_TEXT) {
        // Only text layers listed as live fields get a badge.
        if (const LiveFieldEntry* f = find_live_field(s, r.id))
            name_right = live_badge(dl, *f, name_right, pos.y + kRowHeight / 2, selected) - 2.0f;
    }
    row_name(s, index, r, pos, name_right, selected);
    row_buttons(s, index, r, ImVec2(end.x - 58.0f, pos.y + 4.0f), row_hovered);
    // Back under the row: the parts above were placed on top of it.
    ImGui::SetCursorScreenPos(pos);
    // The dummy advances the layout by exactly one row, which is what the clipper expects.
    ImGui::Dummy(ImVec2(w, kRowHeight));
    ImGui::PopID();
}

// [SECTION] The list

void apply_actions(EditorState& s, const ListActions& actions) {
    // The layer count is read after the list, and both indexes are checked against it. A drop of a
    // row onto itself changes nothing.
    const int32_t n = layer_count(s);
    const ListActions& a = actions;
    if (a.drop_from >= 0 && a.drop_to >= 0 && a.drop_from < n && a.drop_to < n &&
        a.drop_from != a.drop_to) {
        // The checkpoint comes before the move, so undo restores the old order.
        tc_checkpoint(s.document);
        tc_move_object(s.document, a.drop_from, a.drop_to); // cannot fail: both checked above
    }
    // A context-menu command runs after any move, on the selection as it then stands.
    if (a.command) run_command_id(s, a.command);
}

void layer_list(EditorState& s) {
    // The list leaves kBottomBar pixels for the bar, and is at least 1 pixel high.
    const float height = std::max(ImGui::GetContentRegionAvail().y - kBottomBar, 1.0f);
    // EndChild is needed even when BeginChild returns false.
    if (!ImGui::BeginChild("##layerlist", ImVec2(0, height))) {
        ImGui::EndChild();
        return;
    }
    if (layer_count(s) == 0) message_text("No layers yet.");
    const std::vector<int32_t> rows = listed_layers(s);
    ListActions actions;
    ImGuiListClipper clipper;
    // The clipper's step includes the item spacing, since each row is followed by it.
    clipper.Begin(static_cast<int>(rows.size()), kRowHeight + ImGui::GetStyle().ItemSpacing.y);
    if (s.layers.renaming_row >= 0) {
        // The row being renamed is always drawn, so that its field can end the rename.
        auto it = std::find(rows.begin(), rows.end(), s.layers.renaming_row);
        // The clipper is given the row's position in rows, not its stack index.
        if (it != rows.end()) clipper.IncludeItemByIndex(static_cast<int>(it - rows.begin()));
    }
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            ObjectRecord r;
            // A layer that cannot be read still takes one row height, so the clipper's positions
            // stay right.
            if (read_layer_at_playhead(s, rows[static_cast<size_t>(row)], r))
                draw_row(s, rows[static_cast<size_t>(row)], r, actions);
            else
                ImGui::Dummy(ImVec2(1.0f, kRowHeight));
        }
    }
    ImGui::EndChild();
    // Applied after EndChild, once no row is drawing any more.
    apply_actions(s, actions);
}

// [SECTION] Bottom bar

void add_menu(EditorState& s) {
    if (!ImGui::BeginPopup("##addmenu")) return;
    struct Item {
        const char* label;
        const char* shortcut;
        const char* command;
    };
    const Item items[] = {{"Text", "T", "text"},
                          {"Box", "R", "rect"},
                          {"Circle", "O", "ell"},
                          {"Image...", nullptr, "img"},
                          {"Photoshop file...", "Ctrl+I", "psd"}};
    for (const Item& it : items) {
        // Each item is enabled or greyed from the command table, and runs the same command as
        // elsewhere.
        if (ImGui::MenuItem(it.label, it.shortcut, false, command_row(s, it.command).enabled))
            run_command_id(s, it.command);
    }
    ImGui::EndPopup();
}

void bottom_bar(EditorState& s) {
    ImGui::Separator();
    constexpr float size = 28.0f;
    // The popup is opened and add_menu draws it in the same frame under the same id.
    if (icon_button("##add", ICON_PLUS, "Add a layer", false, size)) ImGui::OpenPopup("##addmenu");
    add_menu(s);
    // The four buttons on the right are disabled while nothing is selected.
    const bool any = !s.selection.empty();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    struct Button {
        const char* id;
        int icon;
        const char* tooltip;
        const char* command;
    };
    const Button buttons[] = {{"##up", ICON_UP, "Move up (Ctrl+])", "bring_forward"},
                              {"##dn", ICON_DOWN, "Move down (Ctrl+[)", "send_backward"},
                              {"##dup", ICON_DUPLICATE, "Duplicate (Ctrl+D)", "duplicate"},
                              {"##del", ICON_DELETE, "Delete (Del)", "delete"}};
    // The four buttons are right-aligned: right less four buttons and three spacings, but never
    // over the add button. Example: right 300 and spacing 8 start them at 164.
    ImGui::SameLine(std::max(right - 4 * size - 3 * spacing, size + spacing));
    for (size_t i = 0; i < std::size(buttons); ++i) {
        if (i > 0) ImGui::SameLine();
        if (icon_button(buttons[i].id, buttons[i].icon, buttons[i].tooltip, false, size, any))
            run_command_id(s, buttons[i].command);
    }
}

} // namespace

// A case-insensitive substring test that folds only ASCII letters. Example: "name" matches "Lower
// third Name"; an empty filter matches every name.
bool layer_matches_filter(std::string_view name, std::string_view filter) {
    if (filter.empty()) return true;
    if (filter.size() > name.size()) return false;
    // Every start position where the whole filter still fits is tried; the first full match
    // returns true.
    for (size_t i = 0; i + filter.size() <= name.size(); ++i) {
        size_t k = 0;
        while (k < filter.size() && hv::ascii_lower(name[i + k]) == hv::ascii_lower(filter[k])) ++k;
        if (k == filter.size()) return true;
    }
    return false;
}

// Nothing is drawn without a document. The list leaves room for the bar drawn after it.
void draw_layers_panel(EditorState& s) {
    if (!s.document) return;
    filter_box(s);
    layer_list(s);
    bottom_bar(s);
}
