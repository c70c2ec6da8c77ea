// png_export.h — Export PNG: the title drawn by the layer renderer in its held state into a
// private draw list, rasterised off screen, read back as straight RGBA and written as PNG.
//
// The work spans one frame: request_png_export prepares the draw list (inside the frame, between
// NewFrame and Render, so new glyphs reach the atlas before it is uploaded); finish_png_export
// rasterises and writes it after the frame's own draw data has been rendered and before the
// buffers are swapped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EditorState;
struct ImDrawList;

// Keeps path (".png" appended unless its extension already is .png in any case) as the
// export path and prepares the export draw list. Must run inside a toolkit frame.
void request_png_export(EditorState& state, const std::string& path);

// Rasterises a pending export and writes it; sets the status and, on failure, the error dialog.
// Does nothing when none is pending. Call once per frame after ImGui_ImplOpenGL3_RenderDrawData
// of the frame, with the main window's GL context current.
void finish_png_export(EditorState& state);

// Takes the pending export draw list, renders it into an off-screen framebuffer and reads it
// back as straight-alpha RGBA, top row first. False (pixels emptied) when nothing is pending, the
// title's size is refused (export_size_problem, before anything reaches the graphics driver),
// the framebuffer could not be completed or the pixels' memory cannot be had; why (when given)
// then says which. The pending list is consumed either way.
bool rasterize_export(EditorState& state, std::vector<uint8_t>& pixels, int& width, int& height,
                      std::string* why = nullptr);

// Why a width x height picture cannot be exported on a graphics card drawing at most max_side
// pixels a side, or "" when it can:
//   "the title is <W> x <H> pixels; this graphics card draws at most <N> pixels a side"
std::string export_size_problem(int64_t width, int64_t height, int max_side);

// Renders list as the whole of a w x h target that is bound and cleared (premultiplied colour
// results); the atlas textures it uses are brought up to date first.
void render_export_list(ImDrawList* list, int w, int h);

// ".png" appended unless the extension, in lower case, is already ".png".
std::string png_export_path(const std::string& path);
