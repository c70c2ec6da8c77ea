// main_menu.cpp — the main menu bar. Items whose command is not part of this build are shown
// disabled.
#include "shell/frame.h"

#include "canvas/canvas_interaction.h"
#include "files/file_commands.h"
#include "shell/editor_state.h"

#include <imgui.h>

namespace {

void file_menu(EditorState& s) {
    if (!ImGui::BeginMenu("File")) return;
    ImGui::MenuItem("New Title...", "Ctrl+N", false, false);
    ImGui::MenuItem("Open...", "Ctrl+O", false, false);
    if (ImGui::BeginMenu("Open Recent", false)) ImGui::EndMenu();
    ImGui::Separator();
    if (ImGui::MenuItem("Save", "Ctrl+S", false, can_save_in_place(s))) save_in_place(s);
    ImGui::MenuItem("Save As...", "Ctrl+Shift+S", false, false);
    ImGui::MenuItem("Save to Halvorn...", nullptr, false, false);
    ImGui::SetItemTooltip("Save into the folder Halvorn lists under Graphics, so the title is ready to play there");
    ImGui::Separator();
    ImGui::MenuItem("Import Photoshop (PSD/PSB)...", "Ctrl+I", false, false);
    ImGui::MenuItem("Import Image...", nullptr, false, false);
    ImGui::Separator();
    ImGui::MenuItem("Export PNG...", "Ctrl+E", false, false);
    ImGui::Separator();
    if (ImGui::MenuItem("Exit", "Alt+F4")) request_quit(s);
    ImGui::EndMenu();
}

void edit_menu(EditorState& s) {
    if (!ImGui::BeginMenu("Edit")) return;
    const bool selected = !s.selection.empty();
    if (ImGui::MenuItem("Undo", "Ctrl+Z", false, can_undo(s))) undo(s);
    if (ImGui::MenuItem("Redo", "Ctrl+Y", false, can_redo(s))) redo(s);
    ImGui::Separator();
    if (ImGui::MenuItem("Cut", "Ctrl+X", false, selected)) cut_selection(s);
    if (ImGui::MenuItem("Copy", "Ctrl+C", false, selected)) copy_selection(s);
    if (ImGui::MenuItem("Paste", "Ctrl+V", false, !s.clipboard.empty())) paste_layers(s);
    if (ImGui::MenuItem("Duplicate", "Ctrl+D", false, selected)) duplicate_selection(s);
    if (ImGui::MenuItem("Delete", "Del", false, selected)) delete_selection(s);
    ImGui::Separator();
    if (ImGui::MenuItem("Select All", "Ctrl+A")) select_all(s);
    if (ImGui::MenuItem("Deselect", "Esc")) clear_selection(s);
    ImGui::EndMenu();
}

void insert_menu(EditorState& s) {
    if (!ImGui::BeginMenu("Insert")) return;
    if (ImGui::MenuItem("Text", "T")) add_layer(s, TC_KIND_TEXT);
    if (ImGui::MenuItem("Box", "R")) add_layer(s, TC_KIND_RECT);
    if (ImGui::MenuItem("Circle", "O")) add_layer(s, TC_KIND_ELLIPSE);
    ImGui::MenuItem("Image...", nullptr, false, false);
    ImGui::EndMenu();
}

void arrange_menu(EditorState& s) {
    if (!ImGui::BeginMenu("Arrange")) return;
    const bool selected = !s.selection.empty();
    struct Item {
        const char* label;
        const char* keys;
        ArrangeMode mode;
    };
    constexpr Item kArrange[] = {{"Bring to Front", "Ctrl+Shift+]", ArrangeMode::BringToFront},
                                        {"Bring Forward", "Ctrl+]", ArrangeMode::BringForward},
                                        {"Send Backward", "Ctrl+[", ArrangeMode::SendBackward},
                                        {"Send to Back", "Ctrl+Shift+[", ArrangeMode::SendToBack}};
    for (const Item& item : kArrange)
        if (ImGui::MenuItem(item.label, item.keys, false, selected)) arrange_selection(s, item.mode);
    ImGui::Separator();
    constexpr const char* kAlign[] = {"Align Left", "Align Centre", "Align Right",
                                             "Align Top", "Align Middle", "Align Bottom"};
    for (int i = 0; i < 6; ++i) {
        if (i == 3) ImGui::Separator();
        if (ImGui::MenuItem(kAlign[i], nullptr, false, selected)) align_selection(s, static_cast<AlignMode>(i));
    }
    ImGui::MenuItem(s.selection.size() >= 2 ? "(aligns to selection)" : "(aligns to canvas)", nullptr, false, false);
    ImGui::EndMenu();
}

void animation_menu(EditorState& s) {
    if (!ImGui::BeginMenu("Animation")) return;
    // The preview transport will enable and run these three.
    ImGui::MenuItem("Play In", "P", false, false);
    ImGui::MenuItem("Play Out", "Shift+P", false, false);
    ImGui::MenuItem("Stop Preview", "Esc", false, false);
    ImGui::MenuItem("Loop (In, hold, Out)", nullptr, &s.preview.loop);
    ImGui::Separator();
    // The quick presets come with the Animate tab.
    if (ImGui::BeginMenu(s.selection.empty() ? "Animate all layers" : "Animate selected layers", false))
        ImGui::EndMenu();
    ImGui::EndMenu();
}

void view_menu(EditorState& s) {
    if (!ImGui::BeginMenu("View")) return;
    CanvasView& v = s.view;
    if (ImGui::MenuItem("Fit to Window", "Ctrl+0")) v.fit_requested = true;
    if (ImGui::MenuItem("Actual Size (100%)", "Ctrl+1")) set_actual_size(s);
    ImGui::Separator();
    ImGui::MenuItem("Safe Areas", nullptr, &v.safe_areas);
    ImGui::MenuItem("Grid", nullptr, &v.grid);
    ImGui::MenuItem("Snapping", nullptr, &v.snapping);
    ImGui::MenuItem("Show Off-Canvas Content", nullptr, &v.show_off_canvas);
    constexpr const char* kBackgrounds[] = {"Checkerboard", "Black", "Green", "Custom"};
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<CanvasBackground>(i);
        if (ImGui::MenuItem(kBackgrounds[i], nullptr, v.background == b)) v.background = b;
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Reset Panel Layout")) s.shell.layout_reset_requested = true;
    ImGui::EndMenu();
}

void help_menu(EditorState& s) {
    if (!ImGui::BeginMenu("Help")) return;
    if (ImGui::MenuItem("Keyboard Shortcuts")) s.dialogs.shortcuts = true;
    if (ImGui::MenuItem("About Halvorn Title Designer")) s.dialogs.about = true;
    ImGui::EndMenu();
}

} // namespace

void draw_main_menu(EditorState& s) {
    if (!ImGui::BeginMainMenuBar()) return;
    file_menu(s);
    edit_menu(s);
    insert_menu(s);
    arrange_menu(s);
    animation_menu(s);
    view_menu(s);
    help_menu(s);
    ImGui::EndMainMenuBar();
}
