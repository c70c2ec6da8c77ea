// shell_hooks.cpp — calls through the hooks the shell installs (see shell_hooks.h).
#include "state/shell_hooks.h"

#include "state/editor_state.h"

CommandRowView command_row(const EditorState& s, std::string_view id) {
    return s.hooks.command_row ? s.hooks.command_row(s, id) : CommandRowView{};
}

void run_command_id(EditorState& s, std::string_view id) {
    if (s.hooks.run_command) s.hooks.run_command(s, id);
}

bool open_psd_file(EditorState& s, const std::string& path) {
    return s.hooks.open_psd_dialog && s.hooks.open_psd_dialog(s, path);
}
