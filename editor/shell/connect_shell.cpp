// connect_shell.cpp — the shell's hooks (see connect_shell.h).
#include "shell/connect_shell.h"

#include "import/psd_import_dialog.h"
#include "shell/commands.h"
#include "state/editor_state.h"

namespace {

// An unknown id gives a default-constructed view; a known one reports the row as present, enabled
// or not for this state, with the command's icon.
CommandRowView row_of(const EditorState& s, std::string_view id) {
    const Command* c = find_command(id);
    if (!c) return {};
    return CommandRowView{true, command_enabled(s, *c), c->icon};
}

// An unknown id does nothing.
void run_row(EditorState& s, std::string_view id) {
    if (const Command* c = find_command(id)) run_command(s, *c);
}

} // namespace

void connect_shell(EditorState& s) {
    s.hooks.command_row = row_of;
    s.hooks.run_command = run_row;
    s.hooks.open_psd_dialog = open_psd_dialog;
}
