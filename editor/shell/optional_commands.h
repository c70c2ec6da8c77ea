// optional_commands.h — commands of other parts of the editor that the shell calls when they
// are linked in. Each is declared weak: while its part is missing the pointer is null, the menu
// item or button that runs it is shown disabled, and the frame skips it.
#pragma once

struct EditorState;

// Preview transport.
void tick_preview(EditorState& s) __attribute__((weak));
void play_in(EditorState& s) __attribute__((weak));
void play_out(EditorState& s) __attribute__((weak));
void stop_preview(EditorState& s) __attribute__((weak));
void toggle_play_pause(EditorState& s) __attribute__((weak));
// Autosave.
void autosave_tick(EditorState& s) __attribute__((weak));

#include <cstdint>
#include <string>

// Photoshop import: the dialog, and the dialog-less import of every layer (flags of
// tc_import_psd_layers); returns the number of layers added or -1.
void open_psd_dialog(EditorState& s, const std::string& path) __attribute__((weak));
int32_t import_psd_all_layers(EditorState& s, const std::string& path, uint32_t flags) __attribute__((weak));
// A new title from a starter (through the unsaved-changes guard).
void create_new_title(EditorState& s, int32_t width, int32_t height, int32_t starter) __attribute__((weak));
// The live fields' test texts: mode 0 Long, 1 Short.
void make_test_texts(EditorState& s, int32_t mode) __attribute__((weak));
