// frame.h — build_frame, the whole interface of one frame, and its parts.
#pragma once

#include <span>

struct Command;
struct EditorState;

// Lays out the main window: menu bar, toolbar, dock space with the four panels, status bar and
// the modal dialogs, after the keyboard shortcuts. Call once per frame inside the toolkit frame.
// Does nothing while no document exists.
void build_frame(EditorState& s);

// The parts, in the order build_frame calls them (each is one file).
void handle_shortcuts(EditorState& s);  // shortcuts.cpp, over the command table
void draw_main_menu(EditorState& s);    // main_menu.cpp
void draw_toolbar(EditorState& s);      // toolbar.cpp
void draw_dock_host(EditorState& s);    // frame.cpp
void draw_panels(EditorState& s);       // frame.cpp
void draw_status_bar(EditorState& s);   // status_bar.cpp
void draw_help_dialogs(EditorState& s); // help_dialogs.cpp (after files/modal_dialogs.h's)

// Heights shared by the parts: the toolbar under the menu bar, and the one-line status bar.
constexpr float kToolbarHeight = 60.0f;
float status_bar_height(); // frame height + 6

// The status message shows for 12 seconds after it was set (now: the toolkit clock).
bool status_message_visible(const EditorState& s, double now);

// The shortcuts of a given command table (tests drive the handler with tables of their own).
void handle_shortcuts(EditorState& s, std::span<const Command> table);
