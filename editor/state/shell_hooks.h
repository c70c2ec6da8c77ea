// shell_hooks.h — what the folders below the shell reach of the application on top of them,
// through functions the shell installs when it builds the editor (connect_shell,
// shell/connect_shell.h), so that nothing includes upward: the command table, run by the
// canvas's empty-title card and the Layers panel as the menu runs it, and the Photoshop import
// dialog, opened by the file commands.
#pragma once

#include <string>
#include <string_view>

struct EditorState;

// One row of the command table as a button below the shell needs it.
struct CommandRowView {
    bool exists = false;  // the table has a row of that id
    bool enabled = false; // command_enabled: it has an action and its rule holds
    int icon = -1;        // toolbar icon (ui/icons.h); -1 none
};

// Null until the shell installs them (a panel drawn alone in a test then runs no command and
// opens no dialog).
struct ShellHooks {
    CommandRowView (*command_row)(const EditorState& s, std::string_view id) = nullptr;
    void (*run_command)(EditorState& s, std::string_view id) = nullptr; // when enabled
    // Reads the file and opens the dialog; false (status and error set) when it cannot be read.
    bool (*open_psd_dialog)(EditorState& s, const std::string& path) = nullptr;
};

// The row of the command table with this id (nothing when none, or no table is installed).
CommandRowView command_row(const EditorState& s, std::string_view id);
// Runs the row with this id as the menu does: only when it is enabled.
void run_command_id(EditorState& s, std::string_view id);
// The Photoshop import dialog for the file at path (ShellHooks::open_psd_dialog); false when
// none is installed.
bool open_psd_file(EditorState& s, const std::string& path);
