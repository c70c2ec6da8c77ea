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

struct ImFont;
struct EditorState;
typedef struct TitleDocument TitleDocument;

// One installed font file.
struct FontEntry {
    std::string path;
    std::string family;         // name ID 16, else 1
    std::string style;          // name ID 17, else 2
    std::string displayName;    // name ID 4, else family + " " + style
    std::string postScriptName; // name ID 6, may be empty
};

// One laid-out line: [start, end) byte offsets into the text, width in pixels at the layout size.
struct TextLine {
    size_t start = 0;
    size_t end = 0;
    float width = 0.0f;
};

// Owned by EditorState. Faces are owned by the toolkit's atlas (they stay until it is destroyed).
struct FontCache {
    std::vector<FontEntry> entries;                       // sorted by family, then displayName
    std::unordered_map<std::string, size_t> nameIndex;    // normalised key -> index into entries
    std::unordered_map<std::string, ImFont*> faces;       // path -> face; nullptr = load failed
    std::vector<std::string> pending;                     // paths to load before the next frame
    ImFont* defaultFace = nullptr; // set at start-up by the interface font loader
    std::string defaultPath;       // file of defaultFace; empty when an interface face stands in
    char search[64] = {};          // the picker's search text (cleared each time the list opens)
};

// The Linux font folders, in scan order: /usr/share/fonts, /usr/local/share/fonts,
// ~/.local/share/fonts, ~/.fonts (HOME taken from the environment).
std::vector<std::string> system_font_folders();

// Fills entries and nameIndex from the font files found in folders (recursively); folders that
// do not exist are skipped. The one-argument form scans system_font_folders().
void build_font_list(FontCache& cache, const std::vector<std::string>& folders);
void build_font_list(FontCache& cache);

// The names of a .ttf/.otf file or of the first font of a .ttc; nothing for unreadable,
// malformed or nameless files.
std::optional<FontEntry> read_font_names(const std::string& path);
// The same over a font file held in memory; path is only stored in the entry.
std::optional<FontEntry> read_font_names_from_memory(const uint8_t* data, size_t size, const std::string& path);

// ASCII letters and digits in lower case, less a trailing "psmt", "mt" or "regular"
// (ArialMT -> arial, TimesNewRomanPSMT -> timesnewroman, Inter-Regular -> inter).
std::string normalize_font_key(std::string_view text);

// The entry for a stored font name (PostScript name, display name or file name), falling back
// to the part before the first "-". Null for an empty or unknown name. Valid until the list is
// rebuilt.
const FontEntry* find_font(const FontCache& cache, std::string_view name);

// The face to draw a font name with: defaultFace when the name is empty, unknown, failed or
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

// Whether the toolkit's TrueType loader can take the file (or the first font of a collection):
// it has the tables the rasteriser needs (cmap, head, hhea, hmtx, and glyf with loca or CFF).
// The atlas treats a file it cannot load as a programming error, so files are checked first.
bool font_file_loadable(const std::string& path);

// The Inspector's font combo. Choosing a row takes an undo checkpoint on the open document,
// stores the PostScript name (or the path) into buffer (cut to capacity - 1 bytes) and sets
// changed.
void font_picker(EditorState& state, const char* label, char* buffer, size_t capacity, bool& changed);
// The same over the cache and the document that takes the checkpoint (null: no checkpoint).
void font_picker(FontCache& cache, TitleDocument* document, const char* label, char* buffer,
                 size_t capacity, bool& changed);

// Lines of text at size: split at every '\n'; with wrap on and box_width > 1 also by words at
// box_width using the face's word wrap. An empty text is one empty line.
std::vector<TextLine> layout_text_lines(std::string_view text, ImFont* face, float size, bool wrap,
                                        float box_width);
