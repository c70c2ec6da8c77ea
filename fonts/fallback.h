// fallback.h — the installed face that draws a character a font lacks, chosen through fontconfig
// from that font's family, weight and slant and the character's language, so that the canvas,
// the exports and the interface all fall back to the same face.
//
// Answers are cached for the life of the program (fontconfig's sorted lists take milliseconds to
// build): fonts installed while the program runs are seen at the next start. Safe to call from
// any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// A font file and the index of the face in it (0 but for collections).
struct FallbackFace {
    std::string path;
    int index = 0;
    bool operator==(const FallbackFace&) const = default;
};

// The installed face that draws cp when font_path (its first face) lacks it, chosen from that
// font's family and the character's language; nullopt when font_path has cp, when cp draws
// nothing (controls, joiners, direction marks, variation selectors) or when no installed font has
// it. An unreadable or empty font_path lacks every character. language is a fontconfig language
// tag ("ja", "zh-cn") that overrides the one taken from cp: a Chinese character in a Japanese
// text wants a Japanese face.
std::optional<FallbackFace> fallback_face_for(std::string_view font_path, char32_t cp,
                                              std::string_view language = {});

// Every face beyond font_path itself that utf8_text needs, in order of first use. Chinese
// characters take their language from the text's kana (Japanese) or Hangul (Korean). Ill-formed
// bytes count as U+FFFD.
std::vector<FallbackFace> fallback_faces_for_text(std::string_view font_path,
                                                  std::string_view utf8_text);

// Whether the first face of font_path has a glyph for cp (false for an unreadable file).
bool font_has_char(std::string_view font_path, char32_t cp);

// Characters that are never drawn and so never ask for a face: controls, joiners, direction
// marks and isolates, variation selectors, the byte order mark.
bool is_invisible_char(char32_t cp);

// The fontconfig language of cp's script ("ar", "he", "hi", "th", "ja", "ko", "zh-cn", ...);
// "" for characters shared by many languages (Latin, digits, punctuation, symbols).
std::string_view language_of_char(char32_t cp);

// The language Chinese characters take in text: "ja" when it holds kana, "ko" when it holds
// Hangul, else "zh-cn".
std::string_view han_language_of_text(std::string_view utf8_text);

} // namespace hv
