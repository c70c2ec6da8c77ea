// font_cache.h — installed fonts found by name, faces loaded into the toolkit's atlas between
// frames, the font picker, and text broken into measured lines for the layer renderer.
//
// Only the "name" table of each font file is read (plain file reads, never the whole font).
// Everything here runs on the user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "font_list.h" // the hvfonts library, shared with hvtool and the OGraf export

struct ImFont;
typedef struct TitleDocument TitleDocument;

// One laid-out line: [start, end) byte offsets into the text, width in pixels at the layout size.
struct TextLine {
    size_t start = 0;
    size_t end = 0;
    float width = 0.0f;
};

// Owned by EditorState: the installed fonts (FontList, font_list.h) and the faces loaded from
// them. Faces are owned by the toolkit's atlas (they stay until it is destroyed).
struct FontCache : FontList {
    std::unordered_map<std::string, ImFont*> faces; // path -> face; nullptr = load failed
    std::vector<std::string> pending;               // paths to load before the next frame
    ImFont* default_face = nullptr;                 // set at start-up by the interface font loader
    std::string default_path; // file of default_face; empty when an interface face stands in
    char search[64] = {};     // the picker's search text (cleared each time the list opens)
};

// The face to draw a font name with: default_face when the name is empty, unknown, failed or
// not loaded yet (a not-yet-loaded file is queued for update_font_cache).
ImFont* face_for_font(FontCache& cache, std::string_view name);

// Loads the queued faces into the atlas. Call once per frame between frames (after events are
// polled and before NewFrame), never inside a frame.
void update_font_cache(FontCache& cache);

// "Default (<name>)", the entry's display name, or the name + " (missing)".
std::string font_display_name(const FontCache& cache, std::string_view name);

// Whether the picker lists a font with this display name for the search text: the search's key
// (normalize_font_key) is contained in the display name's key; an empty key lists everything.
bool font_matches_search(std::string_view display_name, std::string_view search);

// The Inspector's font combo over the cache. Choosing a row takes an undo checkpoint on document
// (null: none), stores the PostScript name (or the path) into buffer (cut to capacity - 1 bytes)
// and sets changed.
void font_picker(FontCache& cache, TitleDocument* document, const char* label, char* buffer,
                 size_t capacity, bool& changed);

// Lines of text at size: split at every '\n'; with wrap on and box_width > 1 also by words at
// box_width using the face's word wrap. An empty text is one empty line.
std::vector<TextLine> layout_text_lines(std::string_view text, ImFont* face, float size, bool wrap,
                                        float box_width);
