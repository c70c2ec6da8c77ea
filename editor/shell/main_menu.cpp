// main_menu.cpp — the main menu bar, drawn from the command table (shell/commands.h): each
// menu shows its rows in table order, with their shortcut text; rows that cannot run now (or are
// not built yet) are disabled.
#include "shell/frame.h"

#include "files/recent_list.h"
#include "shell/commands.h"
#include "state/editor_state.h"

#include <imgui.h>

namespace {

void draw_menu_rows(EditorState& s, Menu menu);

// A submenu is enabled when it draws its own items (the action) or when one of its rows can run.
bool submenu_enabled(const EditorState& s, const Command& c) {
    if (c.opens == Menu::None) return command_enabled(s, c);
    if (!command_applies(s, c)) return false;
    for (const Command& row : commands())
        if (row.menu == c.opens && command_enabled(s, row)) return true;
    return false;
}

void draw_row(EditorState& s, const Command& c) {
    if (c.flags & kSeparatorBefore) ImGui::Separator();
    const char* label = command_label(s, c);
    const std::string keys = chord_text(c.chord);
    switch (c.kind) {
    case CommandKind::Note: ImGui::MenuItem(label, nullptr, false, false); break;
    case CommandKind::Submenu:
        if (ImGui::BeginMenu(label, submenu_enabled(s, c))) {
            if (c.opens != Menu::None)
                draw_menu_rows(s, c.opens);
            else
                run_command(s, c); // draws the submenu's items
            ImGui::EndMenu();
        }
        break;
    case CommandKind::Check:
    case CommandKind::Item: {
        const bool checked = c.checked && c.checked(s);
        if (ImGui::MenuItem(label, keys.empty() ? nullptr : keys.c_str(), checked,
                            command_enabled(s, c)))
            run_command(s, c);
        break;
    }
    }
    if ((c.flags & kMenuTooltip) && c.tooltip) ImGui::SetItemTooltip("%s", c.tooltip);
}

void draw_menu_rows(EditorState& s, Menu menu) {
    for (const Command& c : commands())
        if (c.menu == menu) draw_row(s, c);
}

void draw_menu(EditorState& s, const char* title, Menu menu) {
    if (!ImGui::BeginMenu(title)) return;
    // Read once per opening: another editor may have changed the list meanwhile.
    if (menu == Menu::File && ImGui::IsWindowAppearing()) refresh_recent(s);
    draw_menu_rows(s, menu);
    ImGui::EndMenu();
}

} // namespace

void draw_main_menu(EditorState& s) {
    if (!ImGui::BeginMainMenuBar()) return;
    draw_menu(s, "File", Menu::File);
    draw_menu(s, "Edit", Menu::Edit);
    draw_menu(s, "Insert", Menu::Insert);
    draw_menu(s, "Arrange", Menu::Arrange);
    draw_menu(s, "Animation", Menu::Animation);
    draw_menu(s, "View", Menu::View);
    draw_menu(s, "Help", Menu::Help);
    ImGui::EndMainMenuBar();
}
