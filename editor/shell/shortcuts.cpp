// shortcuts.cpp — the keyboard shortcuts, handled every frame before the menus from the command
// table (shell/commands.h). Nothing happens while a text field takes keyboard input, a popup is
// open or a file dialog program runs; Escape closes an open menu.
#include "shell/frame.h"

#include "files/file_dialogs.h"
#include "shell/commands.h"
#include "state/editor_state.h"

#include <imgui.h>
#include <imgui_internal.h> // closing the menus' popups

#include <algorithm>
#include <vector>

namespace {

ImGuiKey key_of(ImGuiKeyChord chord) { return static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_); }

bool row_has_chord(const Command& c, ImGuiKeyChord chord) {
    return !(c.flags & kWindowKey) && chord != 0 && (c.chord == chord || c.alt_chord == chord);
}

bool in_scope(const Command& c, KeyScope scope) {
    return c.scope == KeyScope::Anywhere || c.scope == scope;
}

// Whether the key of a row's chord went down (or, for release rows, up) this frame.
bool key_event(const Command& c, ImGuiKey key) {
    if (c.flags & kOnRelease) return ImGui::IsKeyReleased(key);
    return ImGui::IsKeyPressed(key, (c.flags & kKeyRepeats) != 0);
}

// Runs the owner of chord: the first row in scope with this exact chord whose enabled rule holds
// (it runs only when built). False when no row in scope has the chord.
bool run_owner(EditorState& s, std::span<const Command> table, ImGuiKeyChord chord,
               KeyScope scope) {
    bool found = false;
    for (const Command& c : table) {
        if (!row_has_chord(c, chord) || !in_scope(c, scope)) continue;
        found = true;
        if (!command_applies(s, c)) continue;
        if (c.action) c.action(s);
        return true;
    }
    return found;
}

// Escape closes the open menus; the toolkit does so only with keyboard navigation on. Modal
// dialogs answer Escape themselves (their Cancel button).
bool close_menus_on_escape() {
    if (!ImGui::IsKeyPressed(ImGuiKey_Escape, false) || ImGui::GetTopMostPopupModal()) return false;
    if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        return false;
    ImGui::ClosePopupsExceptModals();
    return true;
}

// A Space release that ended a pan of the canvas only ends the pan (it does not toggle play).
bool space_release_ends_pan(EditorState& s) {
    if (!ImGui::IsKeyReleased(ImGuiKey_Space) || !s.canvas.space_panned) return false;
    s.canvas.space_panned = false;
    return true;
}

// Up, Down, Delete and Backspace belong to the Timeline while it has focus: after them nothing
// else answers a key in that frame.
bool timeline_keeps_frame() {
    for (ImGuiKey key : {ImGuiKey_UpArrow, ImGuiKey_DownArrow, ImGuiKey_Delete, ImGuiKey_Backspace})
        if (ImGui::IsKeyPressed(key, true)) return true;
    return false;
}

// The chord a row answers with the modifiers held now: exact first; a chord without Shift also
// answers with Shift held when no row in scope claims the Shift chord (T and Shift+T both add
// text; P and Shift+P are Play In and Play Out). Alt is not looked at.
void run_key(EditorState& s, std::span<const Command> table, ImGuiKey key, bool ctrl, bool shift,
             KeyScope scope) {
    const ImGuiKeyChord plain = key | (ctrl ? ImGuiMod_Ctrl : 0);
    if (shift && run_owner(s, table, plain | ImGuiMod_Shift, scope)) return;
    run_owner(s, table, plain, scope);
}

// The keys of one frame: each key runs at most one row, whichever pass reaches it first.
class KeyPass {
public:
    KeyPass(EditorState& s, std::span<const Command> table, bool ctrl, bool shift, KeyScope scope)
            : s_(s), table_(table), ctrl_(ctrl), shift_(shift), scope_(scope) {}

    // A key that must not run anything this frame.
    void skip(ImGuiKey key) { seen_.push_back(key); }

    // Runs every key of the rows in scope (with only_scope, of the rows of exactly this scope)
    // that had its event this frame, in table order.
    void run(bool only_scope) {
        for (const Command& c : table_) {
            if (!in_scope(c, scope_) || (only_scope && c.scope != scope_)) continue;
            for (ImGuiKeyChord chord : {c.chord, c.alt_chord}) {
                if (!row_has_chord(c, chord) || ((chord & ImGuiMod_Ctrl) != 0) != ctrl_) continue;
                const ImGuiKey key = key_of(chord);
                if (std::find(seen_.begin(), seen_.end(), key) != seen_.end() || !key_event(c, key))
                    continue;
                seen_.push_back(key);
                run_key(s_, table_, key, ctrl_, shift_, scope_);
            }
        }
    }

private:
    EditorState& s_;
    std::span<const Command> table_;
    bool ctrl_, shift_;
    KeyScope scope_;
    std::vector<ImGuiKey> seen_;
};

} // namespace

void handle_shortcuts(EditorState& s, std::span<const Command> table) {
    const ImGuiIO& io = ImGui::GetIO();
    // While a dialog program runs, what is typed is meant for it (a path), never for the title.
    if (io.WantTextInput || file_dialog_running(s)) return;
    if (close_menus_on_escape()) return;
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) return;
    const KeyScope scope = s.timeline.focused ? KeyScope::Timeline : KeyScope::Canvas;
    KeyPass keys(s, table, io.KeyCtrl, io.KeyShift, scope);
    if (!io.KeyCtrl) {
        if (space_release_ends_pan(s)) keys.skip(ImGuiKey_Space);
        if (scope == KeyScope::Timeline) {
            keys.run(true);
            if (timeline_keeps_frame()) return;
        }
    }
    keys.run(false);
}

void handle_shortcuts(EditorState& s) { handle_shortcuts(s, commands()); }
