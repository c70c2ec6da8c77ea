// text_layout.cpp — paragraphs itemized by face, script and direction, broken into lines, each
// line's runs put in visual order and shaped.
//
// [SECTION] HarfBuzz faces
// [SECTION] Paragraphs: characters, directions, faces, scripts, runs
// [SECTION] Shaping
// [SECTION] Line breaking
// [SECTION] Layout
#include "text_layout.h"

#include <fribidi.h>
#include <hb.h>
#include <linebreak.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "font_list.h"
#include "utf.h"

namespace hv {

namespace {

// [SECTION] HarfBuzz faces

struct HbFace {
    hb_font_t* font = nullptr; // scaled to font units
    float upem = 1000.0f;
};

// Every face loaded once for the life of the program (titles use few). A file HarfBuzz cannot
// read gives an empty face, which shapes every character to glyph 0.
class HbFaces {
public:
    ~HbFaces() {
        for (auto& [key, face] : faces_) hb_font_destroy(face.font);
    }
    HbFace get(const FallbackFace& which) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto key = std::make_pair(which.path, which.index);
        auto it = faces_.find(key);
        if (it != faces_.end()) return it->second;
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(which.path.c_str());
        if (!blob) blob = hb_blob_get_empty();
        hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(std::max(which.index, 0)));
        hb_blob_destroy(blob);
        HbFace out;
        out.upem = static_cast<float>(std::max(hb_face_get_upem(face), 16u));
        out.font = hb_font_create(face);
        hb_face_destroy(face);
        const int units = static_cast<int>(out.upem);
        hb_font_set_scale(out.font, units, units);
        faces_.emplace(key, out);
        return out;
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, int>, HbFace> faces_;
};

HbFaces& hb_faces() {
    static HbFaces instance;
    return instance;
}

// [SECTION] Paragraphs: characters, directions, faces, scripts, runs

// One paragraph (text between '\n'): its characters and what each is drawn with.
struct Paragraph {
    std::vector<uint32_t> chars;
    std::vector<size_t> bytes; // byte offset of each character in the text, and the end
    std::vector<FriBidiLevel> levels;
    bool rightToLeft = false;
    std::vector<uint32_t> faces; // index into ShapedText::faces
    std::vector<hb_script_t> scripts;
};

// A stretch of one paragraph with one direction, face and script: [a, b) characters.
struct Run {
    size_t a = 0, b = 0;
    FriBidiLevel level = 0;
    uint32_t face = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
};

bool is_mark(uint32_t cp) {
    const hb_unicode_general_category_t gc =
            hb_unicode_general_category(hb_unicode_funcs_get_default(), cp);
    return gc == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           gc == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           gc == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

bool is_han(uint32_t cp) { return language_of_char(cp) == "zh-cn"; }

void resolve_directions(Paragraph& p) {
    const auto n = static_cast<FriBidiStrIndex>(p.chars.size());
    std::vector<FriBidiCharType> types(p.chars.size());
    std::vector<FriBidiBracketType> brackets(p.chars.size());
    fribidi_get_bidi_types(p.chars.data(), n, types.data());
    fribidi_get_bracket_types(p.chars.data(), n, types.data(), brackets.data());
    FriBidiParType direction =
            FRIBIDI_PAR_ON; // from the first strong character, else left to right
    p.levels.assign(p.chars.size(), 0);
    if (n > 0 && fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                                     p.levels.data()) == 0)
        std::fill(p.levels.begin(), p.levels.end(), FriBidiLevel(0));
    p.rightToLeft = FRIBIDI_IS_RTL(direction);
}

uint32_t face_index(ShapedText& out, const FallbackFace& face) {
    auto it = std::find(out.faces.begin(), out.faces.end(), face);
    if (it != out.faces.end()) return static_cast<uint32_t>(it - out.faces.begin());
    out.faces.push_back(face);
    return static_cast<uint32_t>(out.faces.size() - 1);
}

// Each character's face: the layer's font when it has the character; marks and invisible
// characters stay with their base's face where it has them; else the fallback face.
void resolve_faces(Paragraph& p, ShapedText& out, std::string_view han_language) {
    const std::string primary = out.faces[0].path; // a copy: faces grows below
    p.faces.assign(p.chars.size(), 0);
    for (size_t i = 0; i < p.chars.size(); ++i) {
        const uint32_t cp = p.chars[i];
        if (i > 0 && (is_invisible_char(cp) ||
                      (is_mark(cp) && font_has_char(out.faces[p.faces[i - 1]].path, cp)))) {
            p.faces[i] = p.faces[i - 1];
            continue;
        }
        if (font_has_char(primary, cp)) continue;
        if (auto face = fallback_face_for(primary, cp, is_han(cp) ? han_language : ""))
            p.faces[i] = face_index(out, *face);
    }
}

bool real_script(hb_script_t s) {
    return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

// Each character's script; shared characters (spaces, digits, punctuation, marks) take the
// script before them, or at the start the first one after.
void resolve_scripts(Paragraph& p) {
    hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
    p.scripts.assign(p.chars.size(), HB_SCRIPT_COMMON);
    hb_script_t last = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < p.chars.size(); ++i) {
        const hb_script_t s = hb_unicode_script(ufuncs, p.chars[i]);
        if (real_script(s)) last = s;
        p.scripts[i] = real_script(s) ? s : last;
    }
    hb_script_t next = HB_SCRIPT_COMMON;
    for (size_t i = p.chars.size(); i-- > 0;) {
        if (real_script(p.scripts[i]))
            next = p.scripts[i];
        else
            p.scripts[i] = next;
    }
}

std::vector<Run> runs_of(const Paragraph& p, size_t a, size_t b) {
    std::vector<Run> runs;
    for (size_t i = a; i < b; ++i) {
        if (runs.empty() || runs.back().level != p.levels[i] || runs.back().face != p.faces[i] ||
            runs.back().script != p.scripts[i])
            runs.push_back(Run{i, i, p.levels[i], p.faces[i], p.scripts[i]});
        runs.back().b = i + 1;
    }
    return runs;
}

// The runs of a line in visual order: from the highest level down to the lowest odd one, every
// sequence of runs at that level or above is reversed.
void reorder_runs(std::vector<Run>& runs) {
    int highest = 0, lowestOdd = 1000;
    for (const Run& r : runs) {
        highest = std::max(highest, int(r.level));
        if (r.level % 2) lowestOdd = std::min(lowestOdd, int(r.level));
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].level >= level) ++j;
            std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
            i = j;
        }
    }
}

// [SECTION] Shaping

struct RunGlyph {
    uint32_t glyph = 0;
    float advance = 0.0f, dx = 0.0f, dy = 0.0f; // pixels at the layout size, y up
    size_t character = 0;                       // in the paragraph
};

hb_language_t run_language(const Paragraph& p, const Run& r, std::string_view han_language) {
    for (size_t i = r.a; i < r.b; ++i) {
        std::string_view language = language_of_char(p.chars[i]);
        if (language == "zh-cn") language = han_language;
        if (!language.empty())
            return hb_language_from_string(language.data(), static_cast<int>(language.size()));
    }
    return HB_LANGUAGE_INVALID;
}

// The glyphs of run r of the line [line_a, line_b): joining sees the line's characters around
// it, never those of another line. In visual order (HarfBuzz reverses right-to-left runs).
std::vector<RunGlyph> shape_run(const Paragraph& p, const ShapedText& out, const Run& r,
                                size_t line_a, size_t line_b, float size,
                                std::string_view han_language) {
    const HbFace face = hb_faces().get(out.faces[r.face]);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf32(buf, p.chars.data() + line_a, static_cast<int>(line_b - line_a),
                        static_cast<unsigned>(r.a - line_a), static_cast<int>(r.b - r.a));
    hb_buffer_set_direction(buf, r.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, r.script);
    const hb_language_t language = run_language(p, r, han_language);
    if (language != HB_LANGUAGE_INVALID) hb_buffer_set_language(buf, language);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face.font, buf, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    const float k = size * out.emPerSize / face.upem;
    std::vector<RunGlyph> glyphs(count);
    for (unsigned i = 0; i < count; ++i)
        glyphs[i] = RunGlyph{info[i].codepoint, static_cast<float>(pos[i].x_advance) * k,
                             static_cast<float>(pos[i].x_offset) * k,
                             static_cast<float>(pos[i].y_offset) * k, line_a + info[i].cluster};
    hb_buffer_destroy(buf);
    return glyphs;
}

// [SECTION] Line breaking

bool is_trimmed_space(uint32_t cp) { return cp == ' ' || cp == 0x3000; }

// Each character's shaped advance (a cluster's on its first character) and whether a line may
// start at it without splitting a cluster.
void measure_characters(const Paragraph& p, const ShapedText& out, float size,
                        std::string_view han_language, std::vector<float>& advance,
                        std::vector<bool>& cluster_start) {
    advance.assign(p.chars.size(), 0.0f);
    cluster_start.assign(p.chars.size(), false);
    for (const Run& r : runs_of(p, 0, p.chars.size()))
        for (const RunGlyph& g : shape_run(p, out, r, 0, p.chars.size(), size, han_language)) {
            advance[g.character] += g.advance;
            cluster_start[g.character] = true;
        }
}

// Where the line starting at a ends: after the last break opportunity that keeps it within
// box_width (trailing spaces not counted), else before the first cluster that overflows, else
// after one cluster.
size_t line_end(const Paragraph& p, const std::vector<char>& breaks,
                const std::vector<float>& advance, const std::vector<bool>& cluster_start, size_t a,
                float box_width) {
    const size_t n = p.chars.size();
    size_t lastBreak = 0;
    float width = 0.0f;
    for (size_t i = a; i < n; ++i) {
        if (i > a && breaks[i - 1] == LINEBREAK_MUSTBREAK) return i;
        if (i > a && breaks[i - 1] == LINEBREAK_ALLOWBREAK) lastBreak = i;
        width += advance[i];
        if (is_trimmed_space(p.chars[i]) || width <= box_width || i == a) continue;
        if (lastBreak > a) return lastBreak;
        size_t e = i;
        while (e > a && !cluster_start[e]) --e;
        if (e > a) return e;
        e = a + 1;
        while (e < n && !cluster_start[e]) ++e;
        return e;
    }
    return n;
}

// [SECTION] Layout

ShapedLine shape_line(const Paragraph& p, const ShapedText& out, size_t a, size_t b, float size,
                      std::string_view han_language, uint32_t& shown) {
    ShapedLine line;
    line.start = p.bytes[a];
    line.end = p.bytes[b];
    line.rightToLeft = p.rightToLeft;
    std::vector<Run> runs = runs_of(p, a, b);
    reorder_runs(runs);
    float pen = 0.0f;
    for (const Run& r : runs)
        for (const RunGlyph& g : shape_run(p, out, r, a, b, size, han_language)) {
            line.glyphs.push_back(PlacedGlyph{r.face, g.glyph, pen + g.dx, -g.dy,
                                              shown + static_cast<uint32_t>(g.character - a)});
            pen += g.advance;
        }
    line.width = pen;
    shown += static_cast<uint32_t>(b - a);
    return line;
}

// shown: the characters of the lines before, counted on.
void layout_paragraph(Paragraph& p, ShapedText& out, float size, bool wrapping, float box_width,
                      std::string_view han_language, uint32_t& shown) {
    resolve_directions(p);
    resolve_faces(p, out, han_language);
    resolve_scripts(p);
    const size_t n = p.chars.size();
    if (!wrapping || n == 0) {
        out.lines.push_back(shape_line(p, out, 0, n, size, han_language, shown));
        return;
    }
    std::vector<char> breaks(n);
    // The Chinese, Japanese and Korean rules (quotation marks, small kana) only for such text.
    const bool cjk = std::any_of(p.chars.begin(), p.chars.end(), [](uint32_t cp) {
        const std::string_view l = language_of_char(cp);
        return l == "ja" || l == "ko" || l == "zh-cn";
    });
    const std::string language(han_language);
    set_linebreaks_utf32(p.chars.data(), n, cjk ? language.c_str() : nullptr, breaks.data());
    std::vector<float> advance;
    std::vector<bool> clusterStart;
    measure_characters(p, out, size, han_language, advance, clusterStart);
    size_t a = 0;
    while (a < n) {
        const size_t e = line_end(p, breaks, advance, clusterStart, a, box_width);
        size_t b = e;
        while (b > a && is_trimmed_space(p.chars[b - 1])) --b;
        out.lines.push_back(shape_line(p, out, a, b, size, han_language, shown));
        a = e;
        while (a < n && p.chars[a] == ' ') ++a;
    }
}

// What a character is shaped as: a tab as a space, other controls as a zero-width space (which
// HarfBuzz hides), so that none draws the font's missing-glyph box.
uint32_t drawn_char(uint32_t cp) {
    if (cp == '\t') return ' ';
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) ? 0x200B : cp;
}

void init_libraries() {
    static std::once_flag once;
    std::call_once(once, [] { init_linebreak(); });
}

void read_primary_metrics(ShapedText& out) {
    const std::optional<FontMetrics> m = read_font_metrics(out.faces[0].path);
    if (m && m->unitsPerEm > 0 && m->ascent - m->descent > 0) {
        const float height = static_cast<float>(m->ascent - m->descent);
        out.emPerSize = static_cast<float>(m->unitsPerEm) / height;
        out.ascentPerSize = static_cast<float>(m->ascent) / height;
    }
}

} // namespace

bool char_needs_shaping(char32_t cp) {
    if (cp == '\n' || cp == '\r' || cp == '\t') return false; // the toolkit's text handles them
    if (cp > 0xFFFF || is_invisible_char(cp) || is_mark(cp)) return true;
    if (FRIBIDI_IS_RTL(fribidi_get_bidi_type(cp)) || fribidi_get_bidi_type(cp) == FRIBIDI_TYPE_AN)
        return true;
    switch (hb_unicode_script(hb_unicode_funcs_get_default(), cp)) {
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_ARMENIAN:
    case HB_SCRIPT_GEORGIAN:
    case HB_SCRIPT_INHERITED: return false;
    case HB_SCRIPT_COMMON: return !language_of_char(cp).empty(); // CJK punctuation and forms
    default: return true;
    }
}

ShapedText layout_shaped_text(std::string_view font_path, std::string_view text, float size,
                              bool wrap, float box_width) {
    init_libraries();
    ShapedText out;
    out.faces.push_back(FallbackFace{std::string(font_path), 0});
    read_primary_metrics(out);
    const bool wrapping = wrap && box_width > 1.0f;
    const std::string_view han = han_language_of_text(text);
    Paragraph p;
    uint32_t shown = 0;
    for (size_t i = 0;;) {
        if (i >= text.size() || text[i] == '\n') {
            p.bytes.push_back(i);
            layout_paragraph(p, out, size, wrapping, box_width, han, shown);
            if (i >= text.size()) break;
            p = Paragraph{};
            ++i;
            continue;
        }
        const Utf8Char c = utf8_decode(text, i);
        p.chars.push_back(drawn_char(c.codepoint));
        p.bytes.push_back(i);
        i += c.length;
    }
    return out;
}

} // namespace hv
