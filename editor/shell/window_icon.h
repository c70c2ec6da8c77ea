// window_icon.h — the program's icon on its windows, from the hicolor icon tree shipped in the
// assets folder ("brand/icons/hicolor/NxN/apps/halvorn-designer.png").
#pragma once

#include <string>
#include <vector>

struct GLFWwindow;

// The sizes of the icons drawn for the program and for title files, in pixels.
const std::vector<int>& icon_sizes();
// "brand/icons/hicolor" in the assets folder.
std::string icon_theme_folder(const std::string& assets_dir);

// Gives the window every program icon that can be read, so the window system picks the size it
// needs. Does nothing where window icons are not supported (Wayland) or no icon can be read.
void set_window_icon(GLFWwindow* window, const std::string& assets_dir);
