// ui_fonts.h — the six interface faces and the canvas's fallback text face, loaded at start-up.
#pragma once

#include <string>
#include <vector>

#include "fallback.h"

struct FontCache;

// Loads the interface faces from assets_dir/fonts (Inter, JetBrains Mono) or, when a file is
// missing, from the fallbacks (Liberation, then DejaVu, from the assets or the system font
// folders), scaled by content_scale; makes the regular face the toolkit's default (the built-in
// face when no regular face loads) and hands the faces to the widget kit. Also gives the font
// cache its fallback text face for the canvas (Liberation Sans, else DejaVu Sans, at 32 pixels;
// the regular face with an empty path when neither loads). Call before the renderer back end
// is initialised, with a toolkit context.
void load_ui_fonts(FontCache& fonts, const std::string& assets_dir, float content_scale);

// The installed faces, chosen through fontconfig for face_file, that draw the scripts of names it
// lacks (Arabic, Hebrew, Devanagari, Thai, Chinese, Japanese, Korean and others), each once.
// load_ui_fonts merges them into every interface face, so no name shows a "?" where an installed
// font has its characters.
std::vector<hv::FallbackFace> interface_fallback_faces(const std::string& face_file);
