// help_dialogs.cpp — the Help menu's dialogs: About, and Keyboard Shortcuts, whose rows come from
// the command table. Drawn with the other modal dialogs, after the panels.
#include "shell/frame.h"

#include "files/app_paths.h"
#include "files/modal_dialogs.h"
#include "shell/commands.h"
#include "shell/run_options.h"
#include "state/editor_state.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <string>

namespace {

constexpr const char* kAboutTitle = "About Halvorn Title Designer";
constexpr const char* kKeysTitle = "Keyboard Shortcuts";

void two_column_row(const char* left, const char* right, ImFont* left_face = nullptr) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    if (left_face) ImGui::PushFont(left_face, 0.0f);
    ImGui::TextUnformatted(left);
    if (left_face) ImGui::PopFont();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(right);
}

// The toolkit's own version number (without its " WIP" suffix), so the credit never names a
// release other than the one built in.
std::string interface_credit() {
    std::string version = IMGUI_VERSION;
    version = version.substr(0, version.find(' '));
    return "Dear ImGui " + version + ", GLFW, stb";
}

void about_dialog(EditorState& s) {
    bool closed = false;
    if (!modal_window(kAboutTitle, &closed, ImVec2(0, 0), 420.0f)) return;
    modal_heading("Halvorn Title Designer");
    ImGui::TextUnformatted("Title and graphics designer for Halvorn");
    ImGui::Dummy(ImVec2(0, 6));
    if (ImGui::BeginTable("about", 2)) {
        two_column_row("Version", kProgramVersion);
        two_column_row("Core", tc_version());
        two_column_row("Interface", interface_credit().c_str());
        two_column_row("Publisher", "Tavrel Technologies");
        ImGui::EndTable();
    }
    ImGui::Dummy(ImVec2(0, 6));
    modal_text(licences_note_of(assets_folder()).c_str(), 420.0f);
    const DialogButton close[] = {{"Close", true}};
    if (modal_footer(s, close, 1, 0, 0) >= 0 || closed) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// The rows come from the command table's help list; keys whose commands are not built yet are
// shown in the disabled-text colour.
void shortcuts_dialog(EditorState& s) {
    bool closed = false;
    if (!modal_window(kKeysTitle, &closed, ImVec2(0, 0), 520.0f)) return;
    if (ImGui::BeginTable("keys", 2)) {
        for (const ShortcutHelp& row : shortcut_help()) {
            const bool disabled = shortcut_help_disabled(row);
            if (disabled)
                ImGui::PushStyleColor(ImGuiCol_Text,
                                      ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            two_column_row(row.keys, row.what, ui_fonts().mono);
            if (disabled) ImGui::PopStyleColor();
        }
        ImGui::EndTable();
    }
    const DialogButton close[] = {{"Close", true}};
    if (modal_footer(s, close, 1, 0, 0) >= 0 || closed) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

} // namespace

void draw_help_dialogs(EditorState& s) {
    DialogState& d = s.dialogs;
    if (d.about) ImGui::OpenPopup(kAboutTitle);
    if (d.shortcuts) ImGui::OpenPopup(kKeysTitle);
    d.about = d.shortcuts = false;
    about_dialog(s);
    shortcuts_dialog(s);
}
