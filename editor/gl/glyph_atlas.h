// glyph_atlas.h — glyphs rasterised by glyph index with FreeType into textures of our own, for
// text that the toolkit's atlas cannot draw (shaped runs and fallback faces reach glyphs that no
// character maps to). Unhinted coverage, as the toolkit's stb_truetype atlas draws, so both kinds
// of text look alike.
//
// Pages are never moved nor cleared while a frame may still draw from them: a draw list built in
// this frame keeps valid texture coordinates until it is rendered. Runs on the interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// One glyph's picture: where it lies in a page and where it is drawn from the pen position on the
// baseline (pixels at the size it was rasterised at, y down).
struct GlyphImage {
    uint32_t texture = 0; // GL texture name; 0 when GL is not loaded (the box is still set)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // x1 == x0: no ink (a space) or no picture
};

class GlyphAtlas {
public:
    GlyphAtlas();
    ~GlyphAtlas(); // deletes the textures (needs the GL context still current)
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Glyph glyph of face index of the font file path at em_pixels pixels to the em, rasterised on
    // first use. A face that cannot be read, a glyph it has not and a glyph too large for a page
    // give an image with no texture.
    const GlyphImage& glyph(const std::string& path, int index, uint32_t glyph, float em_pixels);

    // Sends the pages changed since the last call to their textures. Call after a text's glyphs
    // were looked up and before its draw list is rendered.
    void upload();

    // Called once per frame (frame: any number that changes between frames): when the pages hold
    // more than their budget, every glyph is dropped and the pages are filled again from empty.
    void next_frame(int frame);

    size_t glyph_count() const { return glyphs_.size(); }
    // Counts the times every glyph was dropped: texture coordinates handed out before a change
    // of it point at other glyphs now.
    uint32_t generation() const { return generation_; }

private:
    struct Face;
    struct Page;
    Face* face(const std::string& path, int index);
    bool place(int w, int h, GlyphImage& out, const uint8_t* coverage, int pitch);

    void* library_ = nullptr; // FT_Library
    std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces_;
    std::vector<std::unique_ptr<Page>> pages_;
    std::map<std::tuple<Face*, uint32_t, uint32_t>, GlyphImage> glyphs_; // face, glyph, em bits
    int frame_ = -1;
    uint32_t generation_ = 0;
};
