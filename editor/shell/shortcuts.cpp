// shortcuts.cpp — the keyboard shortcuts, handled every frame before the menus. Nothing happens
// while a text field takes keyboard input or a popup is open.
#include "shell/frame.h"

#include "canvas/canvas_interaction.h"
#include "shell/editor_state.h"

#include <imgui.h>

namespace {

bool pressed(ImGuiKey key, bool repeat = false) { return ImGui::IsKeyPressed(key, repeat); }

// The playhead step: one frame, ten with Shift.
float playhead_step(const EditorState& s, bool shift) {
    const float fps = s.frames_per_second < 2 ? 1.0f : static_cast<float>(s.frames_per_second);
    return (shift ? 10.0f : 1.0f) / fps;
}

void ctrl_shortcuts(EditorState& s, bool shift) {
    if (pressed(ImGuiKey_Z)) shift ? redo(s) : undo(s);
    if (pressed(ImGuiKey_Y)) redo(s);
    if (pressed(ImGuiKey_S) && !shift) save_in_place(s); // Save As comes with the file dialogs
    if (pressed(ImGuiKey_D)) duplicate_selection(s);
    if (pressed(ImGuiKey_C)) copy_selection(s);
    if (pressed(ImGuiKey_V)) paste_layers(s);
    if (pressed(ImGuiKey_X)) cut_selection(s);
    if (pressed(ImGuiKey_A)) select_all(s);
    if (pressed(ImGuiKey_0)) s.view.fit_requested = true;
    if (pressed(ImGuiKey_1)) set_actual_size(s);
    if (pressed(ImGuiKey_RightBracket)) arrange_selection(s, shift ? ArrangeMode::BringToFront : ArrangeMode::BringForward);
    if (pressed(ImGuiKey_LeftBracket)) arrange_selection(s, shift ? ArrangeMode::SendToBack : ArrangeMode::SendBackward);
}

// Keys of the Timeline while it has keyboard focus. False when the frame's keys end here.
bool timeline_keys(EditorState& s, bool shift) {
    const float step = playhead_step(s, shift);
    if (pressed(ImGuiKey_LeftArrow, true) || pressed(ImGuiKey_RightArrow, true)) {
        // The preview transport will stop a running preview here first.
        set_playhead(s, s.playhead + (pressed(ImGuiKey_LeftArrow, true) ? -step : step));
    }
    if (pressed(ImGuiKey_Home)) set_playhead(s, 0.0f);
    if (pressed(ImGuiKey_End)) set_playhead(s, tc_animation_length(s.document, 0));
    const bool del = pressed(ImGuiKey_Delete) || pressed(ImGuiKey_Backspace);
    if (del && !s.timeline.key_selection.empty()) delete_selected_keys(s);
    if (pressed(ImGuiKey_Escape)) s.timeline.key_selection.clear();
    return !(del || pressed(ImGuiKey_UpArrow, true) || pressed(ImGuiKey_DownArrow, true));
}

void canvas_keys(EditorState& s, bool shift) {
    if (pressed(ImGuiKey_Delete) || pressed(ImGuiKey_Backspace)) delete_selection(s);
    // While a preview runs, Escape is the preview transport's (it will stop the preview).
    if (pressed(ImGuiKey_Escape) && s.preview.mode == PreviewMode::Off) clear_selection(s);
    const float d = shift ? 10.0f : 1.0f;
    if (pressed(ImGuiKey_LeftArrow, true)) nudge_selection(s, -d, 0);
    if (pressed(ImGuiKey_RightArrow, true)) nudge_selection(s, d, 0);
    if (pressed(ImGuiKey_UpArrow, true)) nudge_selection(s, 0, -d);
    if (pressed(ImGuiKey_DownArrow, true)) nudge_selection(s, 0, d);
}

void plain_shortcuts(EditorState& s, bool shift) {
    // A Space release that did not pan will toggle play/pause once the preview transport exists.
    if (ImGui::IsKeyReleased(ImGuiKey_Space)) s.canvas.space_panned = false;
    if (s.timeline.focused) {
        if (!timeline_keys(s, shift)) return;
    } else {
        canvas_keys(s, shift);
    }
    // P (Play In) and Shift+P (Play Out) will go to the preview transport.
    if (pressed(ImGuiKey_T)) add_layer(s, TC_KIND_TEXT);
    if (pressed(ImGuiKey_R)) add_layer(s, TC_KIND_RECT);
    if (pressed(ImGuiKey_O)) add_layer(s, TC_KIND_ELLIPSE);
}

} // namespace

void handle_shortcuts(EditorState& s) {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.WantTextInput || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) return;
    if (io.KeyCtrl)
        ctrl_shortcuts(s, io.KeyShift);
    else
        plain_shortcuts(s, io.KeyShift);
}
