// utf.cpp — UTF-8, UTF-16 and Latin-1 text (see utf.h).
#include "utf.h"

namespace hv {
namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

Utf8Char utf8_decode(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return Utf8Char{c, 1, true};
    size_t need;
    uint32_t cp;
    // Only the second byte gets this narrowed range, and that alone rejects overlong forms,
    // surrogates and values past U+10FFFF; later bytes need only be continuation bytes.
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2, cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3, cp = c & 0x0Fu;
        if (c == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4, cp = c & 0x07u;
        if (c == 0xF0)
            lo = 0x90; // no overlong forms
        else if (c == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        // Bytes 0x80..0xC1 and 0xF5..0xFF never start a sequence, so each becomes one U+FFFD of
        // length 1.
        return Utf8Char{};
    }
    for (size_t k = 1; k < need; ++k) {
        const bool inside = i + k < s.size();
        const auto b = inside ? static_cast<unsigned char>(s[i + k]) : 0;
        const bool ok = inside && ((k == 1) ? (b >= lo && b <= hi) : is_continuation(b));
        // The length k covers the lead byte and the accepted bytes only, so the offending byte
        // starts the next step: E2 82 41 fails at k=2 with length 2, and 0x41 then decodes as 'A'.
        if (!ok) return Utf8Char{kReplacementCharacter, k, false};
        // For E2 82 AC, cp is 0x2, then (0x2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    return Utf8Char{cp, need, true};
}

size_t utf8_char_length(std::string_view text, size_t i) {
    return i < text.size() ? utf8_decode(text, i).length : 0;
}

void append_utf8(std::string& out, uint32_t cp) {
    // Out-of-range values are replaced before encoding, so this function never writes ill-formed
    // UTF-8.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_valid_utf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        // ASCII bytes are stepped over without a decode call.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Char ch = utf8_decode(bytes, i);
        if (!ch.valid) return false;
        i += ch.length;
    }
    return true;
}

std::string sanitize_utf8(std::string_view bytes) {
    // Well-formed input is copied unchanged, so the rebuild below runs only when a repair is
    // needed.
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (size_t i = 0; i < bytes.size();) {
        const Utf8Char ch = utf8_decode(bytes, i);
        if (ch.valid)
            out.append(bytes.data() + i, ch.length);
        else
            append_utf8(out, kReplacementCharacter);
        // ch.length is at least 1 because i < size, so the loop always advances.
        i += ch.length;
    }
    return out;
}

size_t utf8_count(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += utf8_char_length(text, i)) ++n;
    return n;
}

size_t utf8_prefix_bytes(std::string_view text, size_t count) {
    size_t i = 0;
    // This stops after count characters or at the end of the text; a count of 0 gives 0.
    for (size_t seen = 0; i < text.size() && seen < count; ++seen) i += utf8_char_length(text, i);
    return i;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

size_t utf8_cut_length(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    // Because text.size() > max_bytes, text[pos] is in range. A cut before a non-continuation byte
    // ends on a boundary. For "aé" (61 C3 A9) with max 2, text[2] is A9, and pos 1 (C3) gives 1.
    for (size_t pos = max_bytes; pos > 0; --pos) {
        if (!is_continuation(static_cast<unsigned char>(text[pos]))) return pos;
    }
    // The empty prefix is always a boundary, so text[0] is never examined.
    return 0;
}

std::string utf16be_to_utf8(std::span<const uint8_t> bytes) {
    // Integer division drops an odd last byte.
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t i) { return (uint32_t(bytes[2 * i]) << 8) | bytes[2 * i + 1]; };
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const uint32_t lo = unit(i + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, u); // an unpaired surrogate comes out as U+FFFD
    }
    return out;
}

std::string latin1_to_utf8(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Bytes 0x80..0xFF become two bytes each; for example, 0xE9 becomes C3 A9.
    for (uint8_t c : bytes) append_utf8(out, c);
    return out;
}

} // namespace hv
