// fallback.cpp — fallback faces through fontconfig, with the answers cached.
//
// For a font and a language, fontconfig sorts every installed face by how well it stands in for
// that font (family aliases, weight, slant, then language coverage); the first face in that order
// whose character set holds the character is the fallback. The sorted list is built once per
// (font, language) and the answer once per (font, character, language).
#include "fallback.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "utf.h"

namespace hv {

namespace {

// These deleters let unique_ptr hand fontconfig's patterns and font sets to fontconfig's own
// destroy calls.
struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetFree>;

// What fontconfig reads from a font file: its family names, weight, slant, width and characters.
// Null for a file it cannot read.
PatternPtr query_font(const std::string& path) {
    // An empty path gets null without asking fontconfig, which makes it lack every character.
    if (path.empty()) return nullptr;
    int count = 0;
    return PatternPtr(
            FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count));
}

// The request that stands for a font in fontconfig's sort: its families and look, a language
// (fontconfig's substitutions still to be made).
PatternPtr sort_request(const FcPattern* font, const std::string& language) {
    PatternPtr req(FcPatternCreate());
    if (font) {
        FcChar8* family = nullptr;
        // Every family value is copied, from index 0 until fontconfig reports no more, so a font
        // with several family names is sorted under all of them.
        for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
            FcPatternAddString(req.get(), FC_FAMILY, family);
        // Only the first weight, slant and width value is copied. A null font leaves just the
        // language in the request.
        for (const char* object : {FC_WEIGHT, FC_SLANT, FC_WIDTH}) {
            FcValue v;
            if (FcPatternGet(font, object, 0, &v) == FcResultMatch)
                FcPatternAdd(req.get(), object, v, FcFalse);
        }
    }
    if (!language.empty())
        FcPatternAddString(req.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
    return req;
}

// The request as text: fonts of one family and look share their sorted lists.
std::string request_key(const FcPattern* req) {
    // FcNameUnparse returns a string the caller frees. A null result gives an empty key.
    FcChar8* text = FcNameUnparse(const_cast<FcPattern*>(req));
    std::string key = text ? reinterpret_cast<const char*>(text) : "";
    FcStrFree(text);
    return key;
}

class FallbackCache {
public:
    std::optional<FallbackFace> face_for(const std::string& path, char32_t cp,
                                         const std::string& language) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A font that has the character returns at once, so this common case never builds a sorted
        // list or stores an answer.
        if (has_char_locked(path, cp)) return std::nullopt;
        const auto key = std::make_tuple(path, cp, language);
        auto it = answers_.find(key);
        if (it != answers_.end()) return it->second;
        std::optional<FallbackFace> found = search(path, cp, language);
        // Misses are stored as well, so a character that no installed face has is searched for
        // only once per font and language.
        answers_.emplace(key, found);
        return found;
    }

    bool has_char(const std::string& path, char32_t cp) {
        std::lock_guard<std::mutex> lock(mutex_);
        return has_char_locked(path, cp);
    }

private:
    const FcPattern* font_locked(const std::string& path) {
        auto it = fonts_.find(path);
        // Unreadable files are stored as null too, so each path is queried at most once.
        if (it == fonts_.end()) it = fonts_.emplace(path, query_font(path)).first;
        return it->second.get();
    }

    bool has_char_locked(const std::string& path, char32_t cp) {
        const FcPattern* font = font_locked(path);
        FcCharSet* chars = nullptr;
        // The character set stays owned by the pattern. A null pattern, or one without a set,
        // lacks every character.
        return font && FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch &&
               FcCharSetHasChar(chars, cp);
    }

    const FcFontSet* sorted_locked(const std::string& path, const std::string& language) {
        // The key is taken before fontconfig's substitutions edit the request, so it depends only
        // on the font's families, its look and the language.
        PatternPtr req = sort_request(font_locked(path), language);
        const std::string key = request_key(req.get());
        auto it = sorted_.find(key);
        if (it != sorted_.end()) return it->second.get();
        // FcInit runs on the first new request. If it fails, a null set is stored under that key
        // and FcInit is tried again on the next new key.
        if (!initialised_) initialised_ = FcInit() == FcTrue;
        FontSetPtr set;
        if (initialised_) {
            FcConfigSubstitute(nullptr, req.get(), FcMatchPattern);
            FcDefaultSubstitute(req.get());
            FcResult result = FcResultNoMatch;
            // FcFalse keeps every face in the sorted list rather than dropping those that add no
            // coverage, so search can look past the best matches.
            set.reset(FcFontSort(nullptr, req.get(), FcFalse, nullptr, &result));
        }
        return sorted_.emplace(key, std::move(set)).first->second.get();
    }

    std::optional<FallbackFace> search(const std::string& path, char32_t cp,
                                       const std::string& language) {
        const FcFontSet* set = sorted_locked(path, language);
        // Faces are tried in sort order. The first one whose character set holds cp and that names
        // a file wins.
        for (int i = 0; set && i < set->nfont; ++i) {
            const FcPattern* p = set->fonts[i];
            FcCharSet* chars = nullptr;
            FcChar8* file = nullptr;
            if (FcPatternGetCharSet(p, FC_CHARSET, 0, &chars) != FcResultMatch ||
                !FcCharSetHasChar(chars, cp) ||
                FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch)
                continue;
            int index = 0;
            // A face without an index counts as 0. An index of 0x20003 gives face 3.
            FcPatternGetInteger(p, FC_INDEX, 0, &index);
            // The high bits name an instance of a variable font; the face is the low ones.
            return FallbackFace{reinterpret_cast<const char*>(file), index & 0xFFFF};
        }
        return std::nullopt;
    }

    std::mutex mutex_;
    bool initialised_ = false;
    std::map<std::string, PatternPtr> fonts_;
    std::map<std::string, FontSetPtr> sorted_; // by request_key
    // Keys are (path, character, language). A stored nullopt means the search has already failed.
    std::map<std::tuple<std::string, char32_t, std::string>, std::optional<FallbackFace>> answers_;
};

// The one cache of the program (fontconfig's own state is global too).
FallbackCache& cache() {
    // A function-local static is built once, on first use, even when threads race to reach it.
    static FallbackCache instance;
    return instance;
}

bool in(char32_t cp, char32_t first, char32_t last) { return cp >= first && cp <= last; }

bool is_han(char32_t cp) {
    // Covers the ideograph blocks, the supplementary planes 2 and 3, CJK symbols and punctuation,
    // and the half- and full-width forms.
    return in(cp, 0x3400, 0x4DBF) || in(cp, 0x4E00, 0x9FFF) || in(cp, 0xF900, 0xFAFF) ||
           in(cp, 0x20000, 0x3FFFF) || in(cp, 0x3000, 0x303F) || in(cp, 0xFF00, 0xFFEF);
}

} // namespace

bool is_invisible_char(char32_t cp) {
    // cp < 0x20 covers tab and line feed, so line breaks never ask for a face.
    return cp < 0x20 || in(cp, 0x7F, 0x9F) || cp == 0x00AD || cp == 0x034F || cp == 0x061C ||
           in(cp, 0x200B, 0x200F) || in(cp, 0x202A, 0x202E) || in(cp, 0x2060, 0x206F) ||
           in(cp, 0xFE00, 0xFE0F) || cp == 0xFEFF || in(cp, 0xE0000, 0xE0FFF);
}

std::string_view language_of_char(char32_t cp) {
    struct Range {
        char32_t first, last;
        const char* language;
    };
    static constexpr Range kRanges[] = {
            {0x0370, 0x03FF, "el"}, {0x0400, 0x052F, "ru"}, {0x0530, 0x058F, "hy"},
            {0x0590, 0x05FF, "he"}, {0x0600, 0x06FF, "ar"}, {0x0700, 0x074F, "syr"},
            {0x0750, 0x077F, "ar"}, {0x0780, 0x07BF, "dv"}, {0x08A0, 0x08FF, "ar"},
            {0x0900, 0x097F, "hi"}, {0x0980, 0x09FF, "bn"}, {0x0A00, 0x0A7F, "pa"},
            {0x0A80, 0x0AFF, "gu"}, {0x0B00, 0x0B7F, "or"}, {0x0B80, 0x0BFF, "ta"},
            {0x0C00, 0x0C7F, "te"}, {0x0C80, 0x0CFF, "kn"}, {0x0D00, 0x0D7F, "ml"},
            {0x0D80, 0x0DFF, "si"}, {0x0E00, 0x0E7F, "th"}, {0x0E80, 0x0EFF, "lo"},
            {0x0F00, 0x0FFF, "bo"}, {0x1000, 0x109F, "my"}, {0x10A0, 0x10FF, "ka"},
            {0x1100, 0x11FF, "ko"}, {0x1200, 0x139F, "am"}, {0x1780, 0x17FF, "km"},
            {0x3040, 0x30FF, "ja"}, {0x3130, 0x318F, "ko"}, {0x31F0, 0x31FF, "ja"},
            {0xA8E0, 0xA8FF, "hi"}, {0xA960, 0xA97F, "ko"}, {0xAC00, 0xD7FF, "ko"},
            {0xFB1D, 0xFB4F, "he"}, {0xFB50, 0xFDFF, "ar"}, {0xFE70, 0xFEFF, "ar"},
            {0xFF66, 0xFF9F, "ja"},
    };
    // The table is searched in order and the first range holding cp wins, so U+0416 gives "ru".
    // Only characters outside every range reach the Han test, so half-width katakana stays "ja",
    // U+4E2D gives "zh-cn" and 'A' gives "".
    for (const Range& r : kRanges)
        if (in(cp, r.first, r.last)) return r.language;
    return is_han(cp) ? "zh-cn" : "";
}

std::string_view han_language_of_text(std::string_view utf8_text) {
    bool hangul = false;
    for (size_t i = 0; i < utf8_text.size();) {
        const Utf8Char c = utf8_decode(utf8_text, i);
        i += c.length;
        const std::string_view language = language_of_char(c.codepoint);
        // Kana settles the answer at once. Hangul is only noted, because kana later in the text
        // still wins: "서울 東京 です" gives "ja".
        if (language == "ja") return "ja";
        hangul = hangul || language == "ko";
    }
    return hangul ? "ko" : "zh-cn";
}

std::optional<FallbackFace> fallback_face_for(std::string_view font_path, char32_t cp,
                                              std::string_view language) {
    // Invisible characters are turned away before the cache's lock is taken.
    if (is_invisible_char(cp)) return std::nullopt;
    if (language.empty()) language = language_of_char(cp);
    return cache().face_for(std::string(font_path), cp, std::string(language));
}

std::vector<FallbackFace> fallback_faces_for_text(std::string_view font_path,
                                                  std::string_view utf8_text) {
    std::vector<FallbackFace> faces;
    // This is worked out once for the whole text and passed only for Han characters. Every other
    // character takes the language of its own script.
    const std::string_view han = han_language_of_text(utf8_text);
    for (size_t i = 0; i < utf8_text.size();) {
        const Utf8Char c = utf8_decode(utf8_text, i);
        i += c.length;
        const std::optional<FallbackFace> face =
                fallback_face_for(font_path, c.codepoint, is_han(c.codepoint) ? han : "");
        // A linear search keeps the faces unique and in order of first use, so "Ab中中" over a font
        // lacking 中 yields one face.
        if (face && std::find(faces.begin(), faces.end(), *face) == faces.end())
            faces.push_back(*face);
    }
    return faces;
}

bool font_has_char(std::string_view font_path, char32_t cp) {
    // This uses the same cached font query as the fallback search, so each path is read by
    // fontconfig once.
    return cache().has_char(std::string(font_path), cp);
}

} // namespace hv
