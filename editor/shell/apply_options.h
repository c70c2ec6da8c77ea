// apply_options.h — the command line's effect on the editor once start_up has run.
#pragma once

#include <string>
#include <vector>

struct EditorState;
struct RunOptions;

// In this order: --demo; --starter (with --size); the positional files in command-line order;
// --select; --test-text; --animate-tab; --dialog; --tracks; --edit-time. Returns the positional
// files that could not be opened or imported (each already reported), so that an export run can
// refuse to write a picture of what it did not open.
std::vector<std::string> apply_run_options(EditorState& s, const RunOptions& o);

// Raises the open flag of the modal dialog called name ("unsaved", "new", "about", "keys",
// "error", "recover"); other names are ignored.
void open_named_dialog(EditorState& s, const char* name);
