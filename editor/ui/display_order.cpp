/*
 * Gives the toolkit a drawable copy of any text that holds a right-to-left character.
 * display_order first scans for such a code point and returns the input pointer when there is
 * none. Otherwise reordered splits the text at newlines, runs each line through fribidi_log2vis
 * and drops the invisible direction and joiner marks. Results live in a function-static map keyed
 * by the original text, so a returned pointer stays valid until that map is cleared.
 */
#include "ui/display_order.h"

#include <fribidi.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "utf.h"

namespace {

// Once the cache holds this many texts, it is emptied whole before the next insert, which bounds
// memory; pointers returned before that are no longer valid.
constexpr size_t kMaxCached = 512;

bool right_to_left(uint32_t cp) {
    return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) ||
           (cp >= 0xFE70 && cp <= 0xFEFF) || (cp >= 0x10800 && cp <= 0x10FFF) ||
           (cp >= 0x1E800 && cp <= 0x1EFFF) || cp == 0x200F || cp == 0x202B || cp == 0x202E ||
           cp == 0x2067;
}

// Each line in visual order with its Arabic shaped into presentation forms; the paragraph's
// direction from its first strong character.
std::string reordered(std::string_view text) {
    std::string out;
    std::vector<FriBidiChar> line;
    const auto flush = [&] {
        if (!line.empty()) {
            std::vector<FriBidiChar> visual(line.size());
            FriBidiParType direction = FRIBIDI_PAR_ON;
            // A zero return means FriBidi failed; the line is then kept in stored order instead of
            // being dropped.
            if (fribidi_log2vis(line.data(), FriBidiStrIndex(line.size()), &direction,
                                visual.data(), nullptr, nullptr, nullptr) == 0)
                visual = line;
            for (FriBidiChar c : visual)
                if (c != 0xFEFF && !(c >= 0x200B && c <= 0x200F) && !(c >= 0x202A && c <= 0x202E))
                    hv::append_utf8(out, c); // joiners and marks have done their work
        }
        line.clear();
    };
    // Each line is reordered on its own, so a right-to-left line never trades places with its
    // neighbours, and the newline itself is copied through.
    for (size_t i = 0; i < text.size();) {
        const hv::Utf8Char c = hv::utf8_decode(text, i);
        i += c.length;
        if (c.codepoint == '\n') {
            flush();
            out += '\n';
        } else {
            line.push_back(c.codepoint);
        }
    }
    flush();
    return out;
}

} // namespace

const char* display_order(const char* text) {
    const std::string_view t(text);
    bool needed = false;
    for (size_t i = 0; i < t.size() && !needed;) {
        // ASCII bytes are single-byte characters and never right-to-left, so they skip decoding.
        if (static_cast<unsigned char>(t[i]) < 0x80) {
            ++i;
            continue;
        }
        const hv::Utf8Char c = hv::utf8_decode(t, i);
        i += c.length;
        needed = right_to_left(c.codepoint);
    }
    // Text with no right-to-left character is returned as is and never enters the cache.
    if (!needed) return text;
    static std::unordered_map<std::string, std::string> cache;
    auto it = cache.find(std::string(t));
    if (it == cache.end()) {
        if (cache.size() >= kMaxCached) cache.clear();
        it = cache.emplace(std::string(t), reordered(t)).first;
    }
    return it->second.c_str();
}
