// utf8.cpp — UTF-8 checks, repair and the fixed-size text fields of the plain records.
#include "document.h"

#include <cstring>

namespace tc {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed character starting at s[i], or 0 when the bytes there do not form
// one. On 0, `bad` receives the length of the maximal ill-formed subpart (at least 1), which is
// replaced by one U+FFFD (the usual Unicode practice).
size_t char_length(std::string_view s, size_t i, size_t& bad) {
    const auto c = static_cast<unsigned char>(s[i]);
    bad = 1;
    if (c < 0x80) return 1;
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3;
        if (c == 0xE0) lo = 0xA0;      // no overlong forms
        else if (c == 0xED) hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4;
        if (c == 0xF0) lo = 0x90;      // no overlong forms
        else if (c == 0xF4) hi = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (size_t k = 1; k < need; ++k) {
        if (i + k >= s.size()) return 0;
        const auto b = static_cast<unsigned char>(s[i + k]);
        const bool ok = (k == 1) ? (b >= lo && b <= hi) : is_continuation(b);
        if (!ok) return 0;
        bad = k + 1;
    }
    return need;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t bad;
        const size_t n = char_length(bytes, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string sanitize_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    size_t i = 0;
    while (i < bytes.size()) {
        size_t bad;
        const size_t n = char_length(bytes, i, bad);
        if (n == 0) {
            out += kReplacement;
            i += bad;
        } else {
            out.append(bytes.data() + i, n);
            i += n;
        }
    }
    return out;
}

size_t utf8_cut_length(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    for (size_t pos = max_bytes; pos > 0; --pos) {
        if (!is_continuation(static_cast<unsigned char>(text[pos]))) return pos;
    }
    return 0;
}

void copy_to_field(char* field, size_t capacity, std::string_view text) {
    if (capacity == 0) return;
    const size_t n = utf8_cut_length(text, capacity - 1);
    if (n > 0) std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::string_view field_view(const char* field, size_t capacity) {
    const void* zero = std::memchr(field, 0, capacity);
    const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : capacity;
    return std::string_view(field, n);
}

std::string text_arg(const char* text) {
    return text ? sanitize_utf8(text) : std::string();
}

} // namespace tc
