// shaped_text.h — the layer renderer's way for text the toolkit's atlas cannot draw as it should:
// characters the layer's font lacks, right-to-left and complex scripts, marks, Chinese, Japanese
// and Korean. Such a text is laid out by the text library (text_layout.h) and drawn glyph by glyph
// from our own glyph atlas (gl/glyph_atlas.h). Every other text keeps the toolkit's way, so titles
// the editor drew correctly before keep their pixels.
//
// Layouts are cached by (font, text, size, wrap, box width): a frame that changes nothing shapes
// nothing. Runs on the interface thread, inside a toolkit frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gl/glyph_atlas.h"
#include "imgui.h"
#include "text_layout.h"
#include "ui/font_cache.h"

// Owned by FontCache (made on first use): the layouts and the glyphs they draw with.
struct ShapedTextCache {
    struct Entry {
        hv::ShapedText text;
        int frame = 0; // the last frame that used it
    };
    GlyphAtlas atlas;
    std::unordered_map<std::string, Entry> layouts;
    std::unordered_map<std::string, bool> loadable; // font file -> font_file_loadable
    size_t layoutsMade = 0;                         // how often a text was shaped
};

// How a text layer's text is drawn: shaped (cache set) or by the toolkit.
struct ShapedRoute {
    ShapedTextCache* cache = nullptr;
    std::string fontPath; // the font file the layout starts from
    bool shaped() const { return cache != nullptr; }
};

// The route for text in the layer font font_name, which the toolkit would draw with face: shaped
// when a character needs shaping (char_needs_shaping) or face does not draw it.
ShapedRoute shaped_route(FontCache& fonts, std::string_view font_name, std::string_view text,
                         ImFont* face);

// The layout of text at size pixels (cached; see layout_shaped_text).
const hv::ShapedText& shaped_layout(const ShapedRoute& route, std::string_view text, float size,
                                    bool wrap, float box_width);

// The lines of a layout as the renderer's lines: byte ranges and shaped widths.
std::vector<TextLine> shaped_text_lines(const hv::ShapedText& text);

// One line of a layout made at layout_size, drawn at drawn_size screen pixels with glyphs
// rasterised at raster_size (the renderer's clamped size; the quads are scaled about the line's
// truncated origin, as the toolkit's text is): the top-left of the line at pos, the first shown
// characters only (counted over the lines' characters).
struct ShapedLineDraw {
    ImVec2 pos;
    float layoutSize = 0.0f;
    float rasterSize = 0.0f;
    float drawnSize = 0.0f;
    ImU32 colour = 0;
    size_t shown = SIZE_MAX;
};
void draw_shaped_line(ImDrawList* dl, ShapedTextCache& cache, const hv::ShapedText& text,
                      const hv::ShapedLine& line, const ShapedLineDraw& how);
