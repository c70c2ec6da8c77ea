/*
 * Builds the main window caption from the file name or "Untitled", an unsaved-changes mark and the
 * program's name.
 */
#include "shell/window_title.h"

#include "files/file_commands.h"
#include "state/editor_state.h"

std::string window_title(const EditorState& s) {
    std::string caption = s.path.empty() ? std::string("Untitled") : file_name_of(s.path);
    if (is_dirty(s)) caption += " *";
    caption += " - Halvorn Title Designer";
    return caption;
}
