// native_window.h — what the editor asks of the desktop's window system beyond GLFW. Kept apart
// so that no window-system header reaches the rest of the editor.
#pragma once

struct GLFWwindow;

// Makes window belong to owner: the window manager keeps it above its owner and gives it no
// taskbar entry of its own (X11: WM_TRANSIENT_FOR). Does nothing on other window systems, or
// when either window is null.
void set_window_owner(GLFWwindow* window, GLFWwindow* owner);

// The window's X11 id, for programs that open windows belonging to it; 0 elsewhere.
unsigned long x11_window_id(GLFWwindow* window);

// The mouse pointer's position on the screen (the virtual desktop's pixels), asked of the
// window system without a window of ours. False where that can't be asked (no X11).
bool pointer_position(int& x, int& y);

// Asks the window manager for the dark variant of its window frame: the X11 property
// _GTK_THEME_VARIANT = "dark", which GTK-based window managers (Mutter, Xfwm, Metacity) honour
// and most others ignore; there is no common way to set caption colours on Linux. Does nothing
// on other window systems or for a null window.
void apply_dark_caption(GLFWwindow* window);

// Marks window as a dialog for the window manager, before it is shown: a dialog window type,
// no taskbar entry (_NET_WM_STATE_SKIP_TASKBAR), no minimise or maximise (Motif hints: move and
// close, and resize when resizable), and a background of rgb (0xRRGGBB) where nothing was drawn
// yet, instead of white. Does nothing on other window systems or for a null window.
void mark_dialog_window(GLFWwindow* window, bool resizable, unsigned rgb);
