// title_file.h — the .hvnt title file: reading and writing it as bytes (the flat interface's
// tc_open_title, tc_save_title and tc_save_copy are built on these).
//
// Container, all integers little-endian:
//   "HVNT", u32 version (1), u32 N, N bytes of JSON text, u32 asset count,
//   per asset: u32 id, 4-byte encoding ("PNG " or "RAW "), u32 width, u32 height, u64 L, L bytes.
// Nothing the file says about a length is trusted: every field is checked against the bytes
// that are really there before anything is allocated for it.
#pragma once

#include "document.h"
#include "json.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tc {

constexpr uint32_t kTitleFileVersion = 1;

// The most JSON values a description may hold: room for kMaxObjects layers written with every
// field and four full key tracks (about a thousand values each). A few bytes of file make a
// value of more than a hundred bytes in memory, so without it a file of zeros could ask for
// sixty times its size before its layers were counted.
constexpr size_t kMaxDescriptionValues = kMaxObjects * 1100;

// The file's error text for anything structurally wrong with a container.
extern const char* const kDamagedTitleText;

// Reads a title from the bytes of a .hvnt file. On failure returns false with `failure` holding
// the file's error text and code; `out` is then left as a default content.
bool read_title_content(const uint8_t* data, size_t size, TitleContent& out, Failure& failure);
// The same with the error text alone.
bool read_title_content(const uint8_t* data, size_t size, TitleContent& out, std::string& error);

// The same, wrapped in a new document (revision 1, not dirty, no history); null on failure.
// The caller owns the document (tc_free_title).
TitleDocument* read_title_bytes(const uint8_t* data, size_t size, Failure& failure);

// The JSON description of content as saved (content should already hold only kept assets).
JsonValue title_json(const TitleContent& content);

// The complete file for content: assets that no image object uses are left out; pictures are
// stored as PNG when an encoder is registered and succeeds, else as raw RGBA.
std::vector<uint8_t> write_title_bytes(const TitleContent& content);

// Colour as "#RRGGBBAA" (components above 1 give FF, others round to the nearest byte, clamped).
std::string format_colour(const Rgba& c);
// Reads "#RRGGBB" or "#RRGGBBAA" (one or more leading '#', hex digits in either case; six
// digits mean opaque). False for anything else.
bool parse_colour(std::string_view text, Rgba& out);

} // namespace tc
