// picture_import.h — importing a large picture without stopping the editor. The file is read
// and decoded on a worker, which then reduces it to what the canvas shows at its zoom (the
// canvas's texture is made from that copy, with its mip chain, without touching the full
// picture again); the editor keeps drawing, the status bar shows how far the import is, and the
// picture joins the open title in the first frame after the worker ends, as one undo step.
// Pictures of up to kBackgroundPicturePixels, and every import of an unattended run, are taken
// at once as before.
#pragma once

#include <cstdint>
#include <string>

#include "title_core.h"

struct EditorState;

constexpr uint64_t kBackgroundPicturePixels = uint64_t(4096) * 4096;

// Whether the picture file's header names more than kBackgroundPicturePixels pixels.
bool picture_is_large(const std::string& path);

// Adds a picture read by tc_read_picture (null: its read failed with read_error) to the open
// title as one undo step and selects it ("Imported NAME"), or shows the failure ("Could not
// import the picture", "NAME: why"). The layer's index, or -1.
int32_t add_read_picture(EditorState& s, const std::string& path, PictureHandle* picture,
                         const std::string& read_error);

// Starts importing path on a worker (after those already started, one at a time).
void start_picture_import(EditorState& s, const std::string& path);
// Whether an import started so is still running or waiting.
bool picture_import_running(const EditorState& s);
// Once per frame: a finished read joins the title (the layer selected, "Imported NAME") or its
// failure is shown as tc_import_image's; the next waiting import starts.
void poll_picture_import(EditorState& s);
// How far the running import is: -1 when none runs, 0 while the file is read and decoded (the
// codecs tell no progress: the bar moves without a measure), then 0..1 through the reduction.
float picture_import_progress(const EditorState& s);
// The status bar's part while an import runs: "Importing NAME" with its progress bar.
void draw_picture_import_progress(EditorState& s);
