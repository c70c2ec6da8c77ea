// library.h — "Save to Halvorn": saving the title into the playout application's library
// folder (app_paths.h), where it is listed under Graphics, ready to play.
#pragma once

#include <string>

struct EditorState;

// Whether the title's file lies in the library folder or a folder below it. Both folders are
// made absolute and normalised as far as they exist and compared name by name, exactly. False
// without a library folder or without a path.
bool title_is_in_library(const EditorState& s);

// How many live fields share their name with another live field (0 when none do).
int duplicate_live_field_count(const EditorState& s);

// The "Save to Halvorn" command: updates a title already in the library in place ("Updated in
// Halvorn: <file>", with a note, shown as an error, when live fields share names); otherwise
// asks where in the library to save a copy, proposing the title's file name: the title keeps its
// own file, path and unsaved state. Without a library folder: "Halvorn's library folder was not
// found", and nothing is saved.
void save_to_library(EditorState& s);

// The toolbar button's tooltip: what the button will do, then the live fields operators can
// change (or a hint that there are none).
std::string library_button_tooltip(const EditorState& s);
