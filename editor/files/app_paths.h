// app_paths.h — where the editor keeps its own files, and where its shipped assets are.
#pragma once

#include <cstdint>
#include <string>

// The editor's settings folder (UTF-8), created with its parents each time it is asked for
// (a failure to create it is ignored: paths inside it are used anyway and reads and writes
// there then fail quietly):
//   1. $HALVORN_DESIGNER_DIR when set and not empty;
//   2. else "Halvorn Designer" in the user's configuration folder ($XDG_CONFIG_HOME when set
//      and absolute, else $HOME/.config);
//   3. else the current working folder.
std::string settings_folder();

// The most bytes a settings file of the editor (layout, recent list, recovery note) may hold.
constexpr uint64_t kSettingsFileMax = 1u << 20;

// A settings file read whole, once, through the one whole-file reader: never waiting for a
// writer, never more than kSettingsFileMax bytes. A missing file reads as empty with no note. A
// file that is not a regular file (a FIFO, a device, a link to one), is larger than that or
// cannot be read is skipped: empty, with note set to "Skipped a settings file: <reason>" for the
// status bar (note is left alone otherwise).
std::string read_settings_file(const std::string& path, std::string& note);

// "layout.ini" in the settings folder: the toolkit's dock layout file.
std::string layout_file_path();

// The layout file of an interactive run: layout_file_path(), after copying an old
// "halvorn_designer.ini" of the current working folder there when the layout file does not
// exist yet (once: later runs find the layout file).
std::string prepare_layout_file();

// The playout application's library folder (UTF-8), where "Save to Halvorn" writes: the folder
// "templates" in its data folder, created with its parents when asked for. The data folder is
// $HALVORN_DATA_DIR when set and not empty, else "Halvorn/native" in the user's configuration
// folder (as for the settings folder). Empty when neither gives a data folder.
std::string library_folder();

// The assets of the program at program_path: the "assets" folder beside it (a build folder),
// else "../share/halvorn-designer" from its folder when that exists (an installed package, under
// whatever root it was unpacked), else the "assets" folder beside it all the same.
std::string assets_folder_of(const std::string& program_path);
// The assets of this program (found through /proc/self/exe), or "assets" in the current folder
// when the program's own path can't be read.
std::string assets_folder();
// Where the About box sends the reader for third-party licences: "the licenses folder next to
// the program" in a build folder, the package's copyright file (beside its assets, under
// share/doc) when installed.
std::string licences_note_of(const std::string& assets);
