// utf.h — UTF-8, UTF-16 and Latin-1 text: decode, encode, count, cut and repair; ASCII case.
//
// The one place where the core, the codecs, the editor and hvtool take UTF-8 apart. "Well-formed"
// is the Unicode definition: no overlong forms, no surrogates, nothing past U+10FFFF. Where text
// is repaired, each maximal ill-formed subpart becomes one U+FFFD (the usual Unicode practice).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hv {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// One character taken from UTF-8 text.
struct Utf8Char {
    uint32_t codepoint = kReplacementCharacter; // U+FFFD when the bytes are ill-formed
    size_t length = 1;                          // bytes consumed, at least 1 inside the text
    bool valid = false;
};

// The character starting at text[i] (i < text.size()). Ill-formed bytes give U+FFFD with the
// length of the maximal ill-formed subpart, so stepping by length never splits a character.
Utf8Char utf8_decode(std::string_view text, size_t i);
// Byte length of the character (or ill-formed subpart) at text[i]; 0 when i is at the end.
size_t utf8_char_length(std::string_view text, size_t i);
// Appends cp as UTF-8; surrogates and values past U+10FFFF are written as U+FFFD.
void append_utf8(std::string& out, uint32_t cp);

// True when bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);
// Well-formed UTF-8: every ill-formed subpart replaced by U+FFFD.
std::string sanitize_utf8(std::string_view bytes);
// Number of characters (an ill-formed subpart counts as one).
size_t utf8_count(std::string_view text);
// Byte length of the first `count` characters (the whole text when it has fewer).
size_t utf8_prefix_bytes(std::string_view text, size_t count);
// The longest prefix of text of at most max_bytes that ends on a character boundary.
size_t utf8_cut_length(std::string_view text, size_t max_bytes);

// A-Z as a-z, every other byte (those of UTF-8 sequences included) as it is: the one lower-caser
// for extensions, file-type patterns, search filters and keys, whatever the C locale says.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string_view text);

// Big-endian UTF-16 (an odd last byte is dropped) as UTF-8; pairs are combined, unpaired
// surrogates become U+FFFD.
std::string utf16be_to_utf8(std::span<const uint8_t> bytes);
// ISO 8859-1 (each byte its own code point) as UTF-8.
std::string latin1_to_utf8(std::span<const uint8_t> bytes);

} // namespace hv
