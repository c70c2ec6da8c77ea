// text_layout.h — a text laid out in every script, without the toolkit: each character drawn
// from the layer's font or, where it lacks one, from its fallback face (fonts/fallback.h); lines
// broken at Unicode line-break opportunities (libunibreak); each line ordered by the Unicode
// bidirectional algorithm (FriBidi) and shaped (HarfBuzz): Arabic joins, Indic conjuncts, marks
// on their bases, required ligatures.
//
// Sizes follow the editor's text: a size in pixels is the layer's font's ascender minus its
// descender ("hhea"), and every face of a text is drawn at that font's em, so fallback faces
// keep their own proportions beside it (as a browser's font stack does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fallback.h"

namespace hv {

// One glyph of a line, in drawing order (left to right).
struct PlacedGlyph {
    uint32_t face = 0;  // index into ShapedText::faces
    uint32_t glyph = 0; // glyph index in that face
    float x = 0.0f;     // pen position from the line's left edge, pixels at the layout size
    float y = 0.0f;     // from the baseline, down positive (marks above their base are negative)
    uint32_t character = 0; // its cluster's first character, counted over the lines' characters
                            // (ill-formed bytes count as one): what a partial reveal shows
};

// One line: [start, end) bytes of the text without its trailing spaces; width in pixels at the
// layout size, as shaped.
struct ShapedLine {
    size_t start = 0;
    size_t end = 0;
    float width = 0.0f;
    bool rightToLeft = false; // the paragraph's direction (from its first strong character)
    std::vector<PlacedGlyph> glyphs;
};

struct ShapedText {
    std::vector<FallbackFace> faces; // faces[0] is the layer's font (path as given, index 0)
    float emPerSize = 0.87f;         // the em of every face, in pixels per pixel of size
    float ascentPerSize = 0.8f;      // the layer's font's ascender per pixel of size
    std::vector<ShapedLine> lines;
};

// Lays out text (UTF-8; ill-formed bytes drawn as U+FFFD) with the font file font_path at size
// pixels: lines split at every '\n' and, with wrap on and box_width > 1, broken at the widest
// line-break opportunity that fits box_width (inside a word only when one word alone is wider).
// An empty text is one empty line. A font file that cannot be read lacks every character;
// characters no installed font has are drawn from the layer's font (its missing-glyph box).
ShapedText layout_shaped_text(std::string_view font_path, std::string_view text, float size,
                              bool wrap, float box_width);

// Whether a character needs more than one font's glyphs placed side by side: right-to-left,
// joining or complex scripts, combining marks, Chinese, Japanese and Korean (broken between
// characters), characters beyond U+FFFF, and characters never drawn (joiners, direction marks,
// controls; but '\n', '\r' and '\t', which the toolkit's text handles).
bool char_needs_shaping(char32_t cp);

} // namespace hv
