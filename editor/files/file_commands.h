// file_commands.h — the editor's side of title files: the file commands (New, Open, Open Recent,
// Save, Save As, the imports, Export PNG, Exit), opening by kind, saving under a path, the
// unsaved-changes guard, and the error dialog's message.
//
// Every operation runs on the interface thread, reports what the user must know through the
// status line (and, unless the run is unattended, the error dialog) and never fails its caller.
// No failure replaces or closes the open title.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct EditorState;
typedef struct TitleDocument TitleDocument;
struct PathRequest;

// The file actions that ask for a path first, each with its own dialog.
enum class FileAction : int32_t {
    Open = 0,
    SaveTitleAs = 1,
    ImportImage = 2,
    ImportPhotoshop = 3,
    ExportPng = 4,
    ExportOgraf = 5
};

// Stores message and details for the error dialog and, unless unattended, requests it. In
// unattended runs (no dialogs) both go to standard error instead.
void show_error(EditorState& s, const std::string& message, const std::string& details);

// Runs action at once when the title has no unsaved changes; otherwise keeps it as the one
// pending action (replacing an earlier one) and requests the Unsaved changes dialog.
void guard_unsaved(EditorState& s, std::function<void()> action);

// Settles the Unsaved changes dialog: choice 0 Save, 1 Don't save, 2 Cancel. Save saves to the
// title's path and runs the pending action only if that succeeded; a title without a path asks
// for one (Save As), and the action runs once that save has left the title clean (through a
// file dialog program; the path prompt answers later, so the action is dropped). The pending
// action is discarded in every case.
void settle_unsaved(EditorState& s, int choice);

// The dialog that asks for action's path: its kind, title, filter and proposed file name.
PathRequest file_action_request(const EditorState& s, FileAction action);
// Asks for a path (file_dialogs.h) and then performs the action with it.
void choose_file(EditorState& s, FileAction action);
// Performs the action with a chosen path: open_path, save_to_path, import_image_file,
// open_psd_file, or request_png_export (".png" appended unless present in any case).
void perform_file_action(EditorState& s, FileAction action, const std::string& path);

// replace_document, and this editor's autosave of the title it replaces goes (remove_autosave):
// every title the user opens, creates or recovers comes in here.
void install_title(EditorState& s, TitleDocument* doc, const std::string& path);

// tc_open_title; on success the title replaces the open one ("Opened <file>") and joins the
// recent list (not in unattended runs); on failure the open title stays and "Could not open the
// title" is reported with the core's error and, for a newer, damaged or too large file, what the
// user can do about it. Returns whether the title was opened.
bool open_title(EditorState& s, const std::string& path);

// A recent entry: opened through the guard when something is at the path; otherwise it is
// removed from the recent list and "Title not found" is reported.
void open_recent(EditorState& s, const std::string& path);

// Opens a path by its extension (compared in lower case): ".hvnt" goes through guard_unsaved
// to open_title; ".psd"/".psb" open the Photoshop import dialog; anything else is imported as a
// picture into the open title. False when the file could not be opened or imported (already
// reported); true otherwise, also while a title waits for the unsaved-changes answer or a
// Photoshop file is still being read.
bool open_path(EditorState& s, const std::string& path);

// The Import Image steps: one checkpoint, tc_import_image, the new layer selected and
// "Imported <file>"; on failure the checkpoint is taken back and "Could not import the picture"
// is reported. Returns whether the picture was imported.
bool import_image_file(EditorState& s, const std::string& path);

// Save (save_as false): to the title's path, or Save As when it has none. Save As: asks for a
// path first.
void save_command(EditorState& s, bool save_as);

// Saves under path (".hvnt" appended unless its extension already is .hvnt in any case). The
// title is renamed after the file first. On success the path becomes the title's path, this
// process's autosave is removed, the path joins the recent list (not in unattended runs) and the
// status says "Saved <file>"; on failure "Could not save the title" is reported and the path and
// document stay as they were. Returns whether the title was written.
bool save_to_path(EditorState& s, const std::string& path);

// The file a save under requested writes: requested with ".hvnt" appended unless its extension
// already is .hvnt in any case.
std::string title_file_path(const std::string& requested);
// "Could not save the title" in the status line and the error dialog, with the core's error.
void report_save_failure(EditorState& s);

// Files dropped on the window, in the order given, each through open_path. A title or a
// Photoshop file ends the list (the rest is ignored); pictures are all imported.
void drop_files(EditorState& s, const std::vector<std::string>& paths);

// guard_unsaved with the action that sets the quit flag.
void request_quit(EditorState& s);

// The last component of a path ("/a/b/Lower third.hvnt" -> "Lower third.hvnt"; "\" separates too).
std::string file_name_of(const std::string& path);
// The file name without its extension ("Promo.hvnt" -> "Promo"; ".hidden" stays).
std::string file_stem_of(const std::string& path);
// The extension of a path's file name in ASCII lower case, dot included; "" without one.
std::string lower_extension(const std::string& path);
