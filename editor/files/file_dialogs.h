// file_dialogs.h — asking the user for a path: the desktop's file dialog program (zenity, else
// kdialog) when one is installed and the run allows it, else the editor's own path prompt.
//
// A dialog program runs as a child process started directly with an argument list (never
// through a shell, so a file name may hold quotes, spaces, "$" and ";"). It runs while the
// editor keeps drawing: poll_file_dialog, once per frame, reads its answer when it ends, and a
// small modal in the main window says that a dialog is open and can cancel it. Only one dialog
// runs at a time; asking again while one runs does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct EditorState;

enum class PathKind : uint8_t {
    OpenFile, // an existing file
    SaveFile, // a file to write: asks before replacing, adds the default extension
    Folder,   // an existing folder
};

// What to ask for.
struct PathRequest {
    PathKind kind = PathKind::OpenFile;
    std::string title;             // the dialog's title ("Open", "Save Title As" ...)
    std::string filter_name;       // "Halvorn Title"; empty: no filter (folders)
    std::string pattern;           // "*.hvnt;*.psd": the filter's patterns, separated by ";"
    std::string default_extension; // save: "hvnt" or "png", added when the chosen name lacks it
    std::string folder;            // where the dialog starts; empty: the program's own choice
    std::string proposed_name;     // save: the file name filled in
};

// The single filter's display text: its name, a space and the pattern in round brackets,
// "Halvorn Title (*.hvnt)".
std::string filter_text(const PathRequest& r);

enum class DialogProgram : uint8_t { None, Zenity, Kdialog };

// The executable of a dialog program found on PATH: zenity first, then kdialog.
struct FoundDialogProgram {
    DialogProgram kind = DialogProgram::None;
    std::string path;
};
FoundDialogProgram find_dialog_program();

// The program's arguments (without the program name) for a request. owner_window is the X11
// window the dialog belongs to (kdialog only; 0 none).
std::vector<std::string> dialog_arguments(DialogProgram program, const PathRequest& r,
                                          uint64_t owner_window);

// The chosen path in a dialog program's output: its first line, without the line break.
std::string dialog_answer(const std::string& output);

using PathChosen = std::function<void(const std::string& path)>;

// Whether ask_for_path would use a dialog program now (allowed in this run and installed).
bool external_dialog_available(const EditorState& s);

// Asks for a path and calls chosen with it; cancelling calls nothing. With a dialog program the
// answer arrives in a later frame (poll_file_dialog); otherwise the path prompt opens with
// prompt_text filled in (cut to 1023 bytes) and chosen runs when it is confirmed.
void ask_for_path(EditorState& s, const PathRequest& r, PathChosen chosen,
                  const std::string& prompt_text = {});

// Opens the path prompt for chosen with its text prefilled (cut to 1023 bytes on a character
// boundary).
void open_path_prompt(EditorState& s, PathChosen chosen, const std::string& text);
// The path prompt's OK: closes it and runs its action with the typed path (nothing when empty).
void confirm_path_prompt(EditorState& s);
// The path prompt's Cancel: drops its action.
void cancel_path_prompt(EditorState& s);

// Once per frame: when the running dialog program has ended, takes its answer and runs the
// waiting action (inside the frame, so an export can prepare its draw list).
void poll_file_dialog(EditorState& s);
// A dialog program is running.
bool file_dialog_running(const EditorState& s);
// The title of the running dialog ("" when none).
std::string running_dialog_title(const EditorState& s);
// Ends the running dialog program as cancelled.
void cancel_file_dialog(EditorState& s);
