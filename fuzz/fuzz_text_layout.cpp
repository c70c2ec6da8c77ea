// fuzz_text_layout.cpp — text laid out in every script on arbitrary input: as the text (ill-formed
// UTF-8, lone surrogates, runs of marks, mixed directions) in an installed font, or as a font file
// that may lie about its tables, laid out with a mixed-script text and its glyphs rasterised.
// The layout and fallback sources have no toolkit code, so they are built in here; the glyph
// atlas runs without a GL context (its pictures are made, no texture is).
#include "../fonts/fallback.cpp"
#include "../fonts/font_list.cpp"
#include "../fonts/font_names.cpp"
#include "../text/text_layout.cpp"
#include "../editor/gl/gl_functions.cpp"
#include "../editor/gl/gl_helpers.cpp"
#include "../editor/gl/glyph_atlas.cpp"

#include <unistd.h>

#include <cmath>
#include <string>

namespace {

const char* kFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

void check(const hv::ShapedText& t, size_t text_size) {
    if (t.lines.empty()) __builtin_trap();
    for (const hv::ShapedLine& l : t.lines) {
        if (l.start > l.end || l.end > text_size || !std::isfinite(l.width)) __builtin_trap();
        for (const hv::PlacedGlyph& g : l.glyphs)
            if (g.face >= t.faces.size() || !std::isfinite(g.x) || !std::isfinite(g.y))
                __builtin_trap();
    }
}

void rasterise(const hv::ShapedText& t) {
    static GlyphAtlas atlas;
    static int frame = 0;
    atlas.next_frame(++frame);
    for (const hv::ShapedLine& l : t.lines)
        for (const hv::PlacedGlyph& g : l.glyphs)
            atlas.glyph(t.faces[g.face].path, t.faces[g.face].index, g.glyph, 40.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool wrap = data[0] & 1;
    const float box = static_cast<float>(data[1]) * 4.0f;
    if (data[0] & 2) { // the input is the text
        const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
        const hv::ShapedText t = hv::layout_shaped_text(kFont, text, 40.0f, wrap, box);
        check(t, text.size());
        return 0;
    }
    // The input is a font file, under a name of its own (faces are cached by file name).
    static int count = 0;
    const std::string path = "/tmp/fuzz_text_layout_" + std::to_string(::getpid()) + "_" +
                             std::to_string(++count) + ".ttf";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 2, 1, size - 2, f);
    std::fclose(f);
    const std::string text =
            "News \u0645\u0631\u062D\u0628\u0627 2026 \u0928\u092E\u0938\u094D\u0924\u0947";
    const hv::ShapedText t = hv::layout_shaped_text(path, text, 40.0f, wrap, box);
    check(t, text.size());
    rasterise(t);
    std::remove(path.c_str());
    return 0;
}
