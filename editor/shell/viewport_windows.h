// viewport_windows.h — the OS windows the toolkit opens for dialogs and torn-off panels when
// multi-viewports are on: they belong to the main window and open above it.
#pragma once

// Wraps the toolkit's platform hooks that create and show a viewport's window. Call once after
// the GLFW back end is initialised, with viewports on.
// - A decorated window is owned by its parent viewport's window (the main window when it has
//   none), so the window manager keeps it above its owner.
// - A decorated window is a dialog to the window manager: no taskbar entry, no minimise or
//   maximise, fixed size hints when it is sized to its content, and the panel colour where
//   nothing was drawn yet.
// - Shown, a decorated window takes focus. In screenshot runs the windows stay hidden.
// - A window that would show while the main window is still hidden (a dialog opened at start,
//   such as the error for a missing file) is held back until main_window_shown: shown earlier,
//   it would end up behind the main window once that appears and takes focus.
void install_viewport_window_hooks(bool screenshot_mode);
// Call right after the main window was shown and focused: the held-back windows show above it,
// and the last of them takes focus.
void main_window_shown();
// Puts the toolkit's own hooks back; call before the GLFW back end shuts down.
void remove_viewport_window_hooks();
