// video_export_dialog.h — File > Export Video...: one dialog for the format, the hold, the range
// and the size, then the export's progress (frame count, time left, Cancel) while the editor
// keeps running. The form's logic works on EditorState without a window.
#pragma once

#include <string>

#include "files/video_export.h"

struct EditorState;

// The formats the dialog offers, in its order: name, file extension ("/" for a folder of PNG
// files) and the codec option.
struct VideoFormatChoice {
    const char* label;
    const char* extension;
    const char* codec;
};
constexpr int kVideoFormatCount = 5;
extern const VideoFormatChoice kVideoFormats[kVideoFormatCount];

// Opens the dialog; a form never filled gets a path beside the title (or in the home folder),
// named after it, with the chosen format's extension.
void open_video_export_dialog(EditorState& s);
// path with its extension made the one of format (a folder's "/" included).
std::string path_for_video_format(const std::string& path, int format);
// Chooses format and changes the path's extension to match.
void choose_video_format(EditorState& s, int format);
// The export the form describes.
VideoExportOptions video_dialog_options(const EditorState& s);
// Starts that export (max_side: the graphics card's limit, 0 unchecked); false with the reason
// kept in the form.
bool confirm_video_dialog(EditorState& s, int max_side);
// "1 m 05 s left", "12 s left", or "" while not known.
std::string time_left_text(double seconds);

// Draws the dialog: the form, or the progress of the running export.
void draw_video_export_dialog(EditorState& s);
