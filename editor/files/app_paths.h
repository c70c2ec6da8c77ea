// app_paths.h — where the editor keeps its own files, and where its shipped assets are.
#pragma once

#include <string>

// The editor's settings folder (UTF-8), created with its parents each time it is asked for
// (a failure to create it is ignored: paths inside it are used anyway and reads and writes
// there then fail quietly):
//   1. $HALVORN_DESIGNER_DIR when set and not empty;
//   2. else "Halvorn Designer" in the user's configuration folder ($XDG_CONFIG_HOME when set
//      and absolute, else $HOME/.config);
//   3. else the current working folder.
std::string settings_folder();

// "layout.ini" in the settings folder: the toolkit's dock layout file.
std::string layout_file_path();

// The "assets" folder beside the program file (found through /proc/self/exe), or "assets"
// in the current folder when the program's own path can't be read.
std::string assets_folder();
