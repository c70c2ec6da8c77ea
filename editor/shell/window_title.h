// window_title.h — the main window's caption.
#pragma once

#include <string>

struct EditorState;

// "<file name>" or "Untitled", then " *" with unsaved changes, then " - Halvorn Title Designer".
std::string window_title(const EditorState& s);
