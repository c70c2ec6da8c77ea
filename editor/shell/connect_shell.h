// connect_shell.h — installs the shell's hooks (state/shell_hooks.h) in an editor: the command
// table and the Photoshop import dialog, for the folders below that reach them.
#pragma once

struct EditorState;

// Called by the application after start_up, and by tests that run commands from a panel.
void connect_shell(EditorState& s);
