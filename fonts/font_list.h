// font_list.h — the installed fonts, found by the names titles store; no toolkit code, so that
// hvtool and the web-graphic export find the same font files the editor draws with.
//
// Only the tables a caller asks for are read ("name" for the list, "head" and "hhea" for
// metrics), with plain file reads, never the whole font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One installed font file.
struct FontEntry {
    std::string path;
    std::string family;          // name ID 16, else 1
    std::string style;           // name ID 17, else 2
    std::string display_name;    // name ID 4, else family + " " + style
    std::string postscript_name; // name ID 6, may be empty
};

// The installed fonts and their name index.
struct FontList {
    std::vector<FontEntry> entries;                     // sorted by family, then display_name
    std::unordered_map<std::string, size_t> name_index; // normalised key -> index into entries
};

// The Linux font folders, in scan order: /usr/share/fonts, /usr/local/share/fonts,
// ~/.local/share/fonts, ~/.fonts (HOME taken from the environment).
std::vector<std::string> system_font_folders();

// Fills entries and name_index from the font files found in folders (recursively); folders that
// do not exist are skipped. The one-argument form scans system_font_folders().
void build_font_list(FontList& list, const std::vector<std::string>& folders);
void build_font_list(FontList& list);

// The names of a .ttf/.otf file or of the first font of a .ttc; nothing for unreadable,
// malformed or nameless files.
std::optional<FontEntry> read_font_names(const std::string& path);
// The same over a font file held in memory; path is only stored in the entry.
std::optional<FontEntry> read_font_names_from_memory(const uint8_t* data, size_t size,
                                                     const std::string& path);

// Vertical metrics of a font file (the first font of a collection): units per em from "head",
// ascender and descender (negative below the baseline) from "hhea", in font units. The editor's
// rasteriser sizes text so that ascender - descender is the size in pixels.
struct FontMetrics {
    int units_per_em = 0;
    int ascent = 0;
    int descent = 0;
};
std::optional<FontMetrics> read_font_metrics(const std::string& path);
std::optional<FontMetrics> read_font_metrics_from_memory(const uint8_t* data, size_t size);

// ASCII letters and digits in lower case, less a trailing "psmt", "mt" or "regular"
// (ArialMT -> arial, TimesNewRomanPSMT -> timesnewroman, Inter-Regular -> inter).
std::string normalize_font_key(std::string_view text);

// The entry for a stored font name (PostScript name, display name or file name), falling back
// to the part before the first "-". Null for an empty or unknown name. Valid until the list is
// rebuilt.
const FontEntry* find_font(const FontList& list, std::string_view name);

// Whether the toolkit's TrueType loader can take the file (or the first font of a collection):
// it has the tables the rasteriser needs (cmap, head, hhea, hmtx, and glyf with loca or CFF).
// The atlas treats a file it cannot load as a programming error, so files are checked first.
bool font_file_loadable(const std::string& path);

// The one search for a face by its file name: the first of names (in their order) found in
// fonts_dir (the assets beside the program; skipped when empty) or else in the Debian folders of
// the faces the program falls back on (Liberation, DejaVu, Inter). "" when none is found.
std::string find_font_file(const std::string& fonts_dir, std::initializer_list<const char*> names);

// The file of the face text is drawn with when a layer names no font (or one that is missing
// or cannot be loaded): Liberation Sans, else DejaVu Sans (find_font_file).
std::string default_text_font_file(const std::string& fonts_dir);
