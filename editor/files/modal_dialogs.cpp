// modal_dialogs.cpp — the editor's general modal dialogs: Unsaved changes, the error dialog, the
// path prompt, the recovery dialog, replacing another title's OGraf graphic, and the note shown
// while a file dialog program is open. Requests raised during the frame open their dialog here,
// after the panels; a dialog stays open until one of its buttons closes it.
#include "files/modal_dialogs.h"

#include "files/autosave.h"
#include "files/file_commands.h"
#include "files/file_dialogs.h"
#include "files/ograf_command.h"
#include "ograf_export.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

#include <imgui.h>

#include <string>

namespace {

constexpr const char* kUnsavedTitle = "Unsaved changes";
constexpr const char* kErrorTitle = "Halvorn Title Designer##error";
constexpr const char* kPromptTitle = "Enter file path";
constexpr const char* kRecoverTitle = "Recover unsaved work";
constexpr const char* kWaitingTitle = "Waiting for the file dialog";
constexpr const char* kReplaceExportTitle = "Replace the OGraf graphic?";

// Opens each requested dialog once and clears its request; the waiting note is open while a
// file dialog program runs.
void open_requested(EditorState& s) {
    DialogState& d = s.dialogs;
    struct Request {
        bool& flag;
        const char* title;
    };
    const Request requests[] = {{d.unsaved, kUnsavedTitle},
                                {d.error, kErrorTitle},
                                {d.path_prompt, kPromptTitle},
                                {d.recover, kRecoverTitle},
                                {d.replace_export, kReplaceExportTitle}};
    for (const Request& r : requests) {
        if (!r.flag) continue;
        ImGui::OpenPopup(r.title);
        r.flag = false;
    }
    // Another dialog asked for meanwhile (the Unsaved changes dialog of a quit) goes first; the
    // note comes back once it is closed.
    if (file_dialog_running(s) &&
        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        ImGui::OpenPopup(kWaitingTitle);
}

} // namespace

int modal_footer(EditorState& s, const DialogButton* buttons, int count, int default_index,
                 int cancel_index) {
    const int pressed = dialog_footer(buttons, count, default_index, cancel_index);
    std::string& press = s.dialogs.test_press;
    if (pressed >= 0 || press.empty()) return pressed;
    for (int i = 0; i < count; ++i) {
        if (press != buttons[i].label || buttons[i].disabled) continue;
        press.clear();
        return i;
    }
    return -1;
}

void modal_heading(const char* text) {
    ImFont* bold = ui_fonts().bold;
    if (bold) ImGui::PushFont(bold, 19.36f);
    ImGui::TextUnformatted(text);
    if (bold) ImGui::PopFont();
}

void modal_text(const char* text, float width) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
}

namespace {

void unsaved_dialog(EditorState& s) {
    bool closed = false;
    if (!modal_window(kUnsavedTitle, &closed, ImVec2(0, 0), 440.0f)) {
        if (closed) settle_unsaved(s, 2); // closed from its caption: as Cancel
        return;
    }
    const std::string name = s.path.empty() ? std::string("Untitled") : file_name_of(s.path);
    modal_heading(("Save changes to \"" + name + "\"?").c_str());
    modal_text("Your changes are lost if you don't save them.", 400.0f);
    const DialogButton buttons[] = {{"Save", true}, {"Don't save"}, {"Cancel"}};
    int choice = modal_footer(s, buttons, 3, 0, 2);
    if (closed) choice = 2;
    if (choice >= 0) {
        ImGui::CloseCurrentPopup();
        settle_unsaved(s, choice);
    }
    ImGui::EndPopup();
}

void error_dialog(EditorState& s) {
    bool closed = false;
    if (!modal_window(kErrorTitle, &closed, ImVec2(0, 0), 420.0f)) return;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 c(at.x + 11.0f, at.y + 13.0f);
    list->AddCircleFilled(c, 11.0f, out_colour());
    list->AddRectFilled(ImVec2(c.x - 1.25f, c.y - 6.5f), ImVec2(c.x + 1.25f, c.y + 2.0f),
                        IM_COL32_WHITE);
    list->AddCircleFilled(ImVec2(c.x, c.y + 5.5f), 1.5f, IM_COL32_WHITE);
    ImGui::Dummy(ImVec2(22.0f, 26.0f));
    ImGui::SameLine(0.0f, 14.0f);
    ImGui::BeginGroup();
    modal_heading(s.dialogs.error_message.c_str());
    modal_text(s.dialogs.error_details.empty() ? "No details." : s.dialogs.error_details.c_str(),
               420.0f);
    ImGui::EndGroup();
    const DialogButton ok[] = {{"OK", true}};
    if (modal_footer(s, ok, 1, 0, 0) >= 0 || closed) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// The path prompt stands in for a file dialog: OK (or Enter in the field) performs the waiting
// action with the typed path, Cancel drops it.
void path_prompt_dialog(EditorState& s) {
    DialogState& d = s.dialogs;
    bool closed = false;
    if (!modal_window(kPromptTitle, &closed, ImVec2(0, 0), 560.0f)) {
        if (closed) cancel_path_prompt(s);
        return;
    }
    modal_heading("Type the file's path");
    modal_text("No system file dialog was found (install zenity or kdialog).", 520.0f);
    ImGui::Dummy(ImVec2(0, 6));
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(-FLT_MIN);
    const bool entered = ImGui::InputText("##path", d.path_prompt_text, sizeof d.path_prompt_text,
                                          ImGuiInputTextFlags_EnterReturnsTrue);
    const bool empty = d.path_prompt_text[0] == '\0';
    const DialogButton buttons[] = {{"OK", true, empty}, {"Cancel"}};
    int choice = modal_footer(s, buttons, 2, 0, 1);
    if (entered && !empty) choice = 0;
    if (closed) choice = 1;
    if (choice >= 0) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    if (choice == 0) confirm_path_prompt(s);
    if (choice == 1) cancel_path_prompt(s);
}

// Offered at start when an editor ended without saving. It has no close box and Escape does
// nothing: one of its buttons decides. (An editor that quits meanwhile leaves the copy, which is
// offered again at the next start.)
void recover_dialog(EditorState& s) {
    if (!modal_window(kRecoverTitle, nullptr, ImVec2(0, 0), 440.0f)) return;
    modal_heading("Halvorn Title Designer closed without saving a title");
    modal_text(recovery_saved_as_text(s.autosave.recovery_note).c_str(), 400.0f);
    modal_text("Recover it to keep working on it, or discard the copy.", 400.0f);
    const DialogButton buttons[] = {{"Recover", true}, {"Discard"}};
    const int choice = modal_footer(s, buttons, 2, 0, -1);
    if (choice >= 0) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    // Recovering replaces the open title, so it asks about unsaved changes first.
    if (choice == 0) guard_unsaved(s, [&s] { recover_candidate(s); });
    if (choice == 1) discard_candidate(s);
}

// Export OGraf found another title's graphic where this title's goes: Replace writes over the
// files of the same names, Cancel (the default) writes nothing.
void replace_export_dialog(EditorState& s) {
    bool closed = false;
    if (!modal_window(kReplaceExportTitle, &closed, ImVec2(0, 0), 440.0f)) return;
    TitleInfo info{};
    if (s.document) tc_title_info(s.document, &info); // fails only for a null document
    const std::string folder = ograf::graphic_folder(s.dialogs.replace_export_folder, info.name);
    modal_heading("Replace the OGraf graphic?");
    modal_text(("\"" + file_name_of(folder) + "\" in " + s.dialogs.replace_export_folder +
                " holds the graphic of another title. Replacing it writes this title's files over "
                "it; files this title does not write are left alone.")
                       .c_str(),
               400.0f);
    const DialogButton buttons[] = {{"Replace"}, {"Cancel", true}};
    int choice = modal_footer(s, buttons, 2, 1, 1);
    if (closed) choice = 1;
    if (choice >= 0) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    if (choice == 0) export_ograf_folder(s, s.dialogs.replace_export_folder, true);
}

// While a file dialog program is open the editor keeps drawing; this note keeps the title from
// being changed under the dialog and can cancel it. It lies inside the main window: as a window
// of its own it could open above the dialog program's window and take the keyboard from it.
void waiting_dialog(EditorState& s) {
    bool closed = false;
    if (!modal_window(kWaitingTitle, &closed, ImVec2(0, 0), 440.0f, true)) {
        if (closed) cancel_file_dialog(s);
        return;
    }
    if (!file_dialog_running(s)) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    modal_heading("Waiting for the file dialog");
    modal_text(("Finish in the \"" + running_dialog_title(s) + "\" window, or cancel it here.")
                       .c_str(),
               400.0f);
    const DialogButton buttons[] = {{"Cancel"}};
    const int choice = modal_footer(s, buttons, 1, -1, 0);
    if (choice >= 0) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    if (choice >= 0) cancel_file_dialog(s);
}

} // namespace

void draw_modal_dialogs(EditorState& s) {
    open_requested(s);
    unsaved_dialog(s);
    error_dialog(s);
    path_prompt_dialog(s);
    recover_dialog(s);
    replace_export_dialog(s);
    waiting_dialog(s);
}
