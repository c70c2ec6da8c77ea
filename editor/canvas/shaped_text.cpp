// shaped_text.cpp — choosing the shaped way, the layout cache, glyph quads into a draw list.
#include "canvas/shaped_text.h"

#include <cmath>
#include <cstring>

#include "utf.h"

namespace {

constexpr size_t kLayoutBudget = 512; // layouts kept before those unused for a frame are dropped

// Whether the toolkit draws c with face: the face has the glyph and its ranges (when it was
// loaded with some) hold c.
bool toolkit_draws(ImFont* face, uint32_t c) {
    if (!face || c > 0xFFFF) return false;
    bool ranged = false, inRange = false;
    for (const ImFontConfig* src : face->Sources) {
        if (!src->GlyphRanges) continue;
        ranged = true;
        for (const ImWchar* r = src->GlyphRanges; r[0] && r[1]; r += 2)
            inRange = inRange || (c >= r[0] && c <= r[1]);
    }
    return (!ranged || inRange) && face->IsGlyphInFont(static_cast<ImWchar>(c));
}

bool needs_shaping(std::string_view text, ImFont* face) {
    for (size_t i = 0; i < text.size();) {
        const hv::Utf8Char c = hv::utf8_decode(text, i);
        i += c.length;
        if (c.codepoint == '\n' || c.codepoint == '\r' || c.codepoint == '\t') continue;
        if (hv::char_needs_shaping(c.codepoint) || !toolkit_draws(face, c.codepoint)) return true;
    }
    return false;
}

bool loadable(ShapedTextCache& cache, const std::string& path) {
    auto it = cache.loadable.find(path);
    if (it == cache.loadable.end())
        it = cache.loadable.emplace(path, font_file_loadable(path)).first;
    return it->second;
}

// The file the toolkit draws the layer font with: its own when found and loaded (or still to be
// loaded), else the default face's.
std::string font_path(FontCache& fonts, ShapedTextCache& cache, std::string_view name) {
    if (const FontEntry* e = find_font(fonts, name)) {
        auto it = fonts.faces.find(e->path);
        const bool failed = it != fonts.faces.end() && it->second == nullptr;
        if (!failed && loadable(cache, e->path)) return e->path;
    }
    return fonts.defaultPath.empty() ? default_text_font_file("") : fonts.defaultPath;
}

std::string layout_key(const ShapedRoute& route, std::string_view text, float size, bool wrap,
                       float box_width) {
    std::string key;
    key.reserve(route.fontPath.size() + text.size() + 16);
    key.append(route.fontPath).push_back('\0');
    key.append(text).push_back('\0');
    char numbers[2 * sizeof(float) + 1];
    std::memcpy(numbers, &size, sizeof(float));
    std::memcpy(numbers + sizeof(float), &box_width, sizeof(float));
    numbers[2 * sizeof(float)] = wrap ? 1 : 0;
    key.append(numbers, sizeof numbers);
    return key;
}

void drop_unused_layouts(ShapedTextCache& cache, int frame) {
    if (cache.layouts.size() <= kLayoutBudget) return;
    for (auto it = cache.layouts.begin(); it != cache.layouts.end();)
        it = it->second.frame < frame ? cache.layouts.erase(it) : std::next(it);
}

} // namespace

ShapedRoute shaped_route(FontCache& fonts, std::string_view font_name, std::string_view text,
                         ImFont* face) {
    ShapedRoute route;
    if (!needs_shaping(text, face)) return route;
    if (!fonts.shaped) fonts.shaped = std::make_shared<ShapedTextCache>();
    route.cache = fonts.shaped.get();
    route.fontPath = font_path(fonts, *route.cache, font_name);
    return route;
}

const hv::ShapedText& shaped_layout(const ShapedRoute& route, std::string_view text, float size,
                                    bool wrap, float box_width) {
    ShapedTextCache& cache = *route.cache;
    const int frame = ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : 0;
    const std::string key = layout_key(route, text, size, wrap, box_width);
    auto it = cache.layouts.find(key);
    if (it == cache.layouts.end()) {
        drop_unused_layouts(cache, frame);
        ShapedTextCache::Entry entry;
        entry.text = hv::layout_shaped_text(route.fontPath, text, size, wrap, box_width);
        ++cache.layoutsMade;
        it = cache.layouts.emplace(key, std::move(entry)).first;
    }
    it->second.frame = frame;
    return it->second.text;
}

std::vector<TextLine> shaped_text_lines(const hv::ShapedText& text) {
    std::vector<TextLine> lines;
    lines.reserve(text.lines.size());
    for (const hv::ShapedLine& l : text.lines) lines.push_back(TextLine{l.start, l.end, l.width});
    return lines;
}

void draw_shaped_line(ImDrawList* dl, ShapedTextCache& cache, const hv::ShapedText& text,
                      const hv::ShapedLine& line, const ShapedLineDraw& how) {
    if (!(how.layoutSize > 0.0f) || !(how.rasterSize > 0.0f)) return;
    cache.atlas.next_frame(ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : 0);
    // As the toolkit draws a line: from the truncated origin, glyphs hanging from the ascent
    // rounded up at the rasterised size, quads scaled to the drawn size about the origin.
    const ImVec2 o(std::trunc(how.pos.x), std::trunc(how.pos.y));
    const float f = how.rasterSize / how.layoutSize;
    const float k = how.drawnSize / how.rasterSize;
    const float baseline = std::ceil(text.ascentPerSize * how.rasterSize);
    const float em = how.rasterSize * text.emPerSize;
    uint32_t bound = 0;
    bool pushed = false;
    for (const hv::PlacedGlyph& g : line.glyphs) {
        if (g.character >= how.shown || g.face >= text.faces.size()) continue;
        const hv::FallbackFace& face = text.faces[g.face];
        const GlyphImage& img = cache.atlas.glyph(face.path, face.index, g.glyph, em);
        if (img.x1 <= img.x0) continue; // no ink (a space), or no picture
        // Without GL (tests, benchmarks) the quads are still made, with no texture to draw from.
        if (!pushed || img.texture != bound) {
            if (pushed) dl->PopTexture();
            dl->PushTexture(ImTextureRef(static_cast<ImTextureID>(img.texture)));
            bound = img.texture;
            pushed = true;
        }
        const float x = g.x * f, y = baseline + g.y * f;
        dl->PrimReserve(6, 4);
        dl->PrimRectUV(ImVec2(o.x + (x + float(img.x0)) * k, o.y + (y + float(img.y0)) * k),
                       ImVec2(o.x + (x + float(img.x1)) * k, o.y + (y + float(img.y1)) * k),
                       ImVec2(img.u0, img.v0), ImVec2(img.u1, img.v1), how.colour);
    }
    if (pushed) dl->PopTexture();
    cache.atlas.upload();
}
