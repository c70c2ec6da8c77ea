// glyph_atlas.cpp — FreeType faces, glyph pictures packed on shelves into RGBA pages (white, the
// coverage in alpha, as the toolkit's own atlas holds them), pages uploaded whole when changed.
#include "gl/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gl/gl_helpers.h"

namespace {

// Each page is a square of this many pixels, RGBA: 1024 * 1024 * 4 bytes, so 4 MB in memory and on
// the GPU.
constexpr int kPageSide = 1024;
constexpr size_t kPageBudget = 8; // 32 MB of pages before the atlas starts again from empty

// FT_Library is kept behind void* in the header; this turns it back.
FT_Library ft(void* library) { return static_cast<FT_Library>(library); }

// The size is keyed by its bit pattern, so 12.0 and 12.000001 are two sizes, each rasterised on
// its own.
uint32_t float_bits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

} // namespace

// A face is cached even when FT_New_Face failed (face left null), so a file that cannot be read is
// tried once, not on every lookup.
struct GlyphAtlas::Face {
    FT_Face face = nullptr;
    // Starts at -1 so that the first lookup always sets the size; lookups alternating between
    // sizes set it again each time.
    float em = -1.0f; // the size last set on the face
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

struct GlyphAtlas::Page {
    std::vector<uint8_t> rgba;
    uint32_t texture = 0;
    int x = 1, y = 1, shelf = 0; // the next free place and the height of the shelf at y
    bool dirty = true;

    void clear() {
        // The RGB bytes are white and only alpha, the coverage, is zeroed, so the texture can be
        // drawn tinted by the vertex colour.
        rgba.assign(size_t(kPageSide) * kPageSide * 4, 255);
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
        x = y = 1;
        shelf = 0;
        dirty = true;
    }
    // A place for a w x h picture with a pixel of space around it, or false when the page is full.
    bool reserve(int w, int h, int& px, int& py) {
        // Shelf packing: when the picture plus its one-pixel gap does not fit on the current
        // shelf, a new shelf starts below the tallest picture so far. For example x = 1000, w =
        // 30: 1000 + 30 + 1 > 1024, so x = 1 and y moves down by shelf + 1.
        if (x + w + 1 > kPageSide) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        if (y + h + 1 > kPageSide) return false;
        px = x;
        py = y;
        x += w + 1;
        shelf = std::max(shelf, h);
        return true;
    }
};

GlyphAtlas::GlyphAtlas() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) library_ = library;
}

GlyphAtlas::~GlyphAtlas() {
    glyphs_.clear();
    // Faces are freed before the library, as FreeType needs. The glyph keys hold Face pointers, so
    // glyphs_ goes first.
    faces_.clear(); // before the library
    const GlFunctions& gl = gl_functions();
    for (const auto& page : pages_)
        if (gl.loaded && page->texture) delete_texture(page->texture);
    if (library_) FT_Done_FreeType(ft(library_));
}

GlyphAtlas::Face* GlyphAtlas::face(const std::string& path, int index) {
    const auto key = std::make_pair(path, index);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second.get();
    auto f = std::make_unique<Face>();
    if (!library_ || FT_New_Face(ft(library_), path.c_str(), index, &f->face) != 0)
        f->face = nullptr;
    return faces_.emplace(key, std::move(f)).first->second.get();
}

bool GlyphAtlas::place(int w, int h, GlyphImage& out, const uint8_t* coverage, int pitch) {
    // The picture needs a one-pixel gap on each side: w = 1022 fits at x = 1 (1 + 1022 + 1 =
    // 1024); w = 1023 can never fit on any page.
    if (w + 2 > kPageSide || h + 2 > kPageSide) return false;
    int px = 0, py = 0;
    // Only the last page takes new glyphs; a full page is left as it is and a fresh one is added,
    // so earlier coordinates stay valid.
    if (pages_.empty() || !pages_.back()->reserve(w, h, px, py)) {
        pages_.push_back(std::make_unique<Page>());
        pages_.back()->clear();
        if (!pages_.back()->reserve(w, h, px, py)) return false;
    }
    Page& page = *pages_.back();
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            page.rgba[(size_t(py + row) * kPageSide + size_t(px + col)) * 4 + 3] =
                    coverage[row * pitch + col];
    page.dirty = true;
    const GlFunctions& gl = gl_functions();
    // The texture name is made here, without contents; upload() fills it. Without GL the box is
    // still set and the texture stays 0.
    if (!page.texture && gl.loaded) gl.GenTextures(1, &page.texture);
    out.texture = page.texture;
    const float side = static_cast<float>(kPageSide);
    out.u0 = static_cast<float>(px) / side;
    out.v0 = static_cast<float>(py) / side;
    out.u1 = static_cast<float>(px + w) / side;
    out.v1 = static_cast<float>(py + h) / side;
    return true;
}

const GlyphImage& GlyphAtlas::glyph(const std::string& path, int index, uint32_t glyph,
                                    float em_pixels) {
    Face* f = face(path, index);
    const auto key = std::make_tuple(f, glyph, float_bits(em_pixels));
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    // The entry is made before any failure check, so a failed glyph is cached as an image with no
    // texture and is not tried again. References into the map stay valid across later inserts,
    // until next_frame clears it.
    GlyphImage& image = glyphs_[key];
    if (!f->face || !(em_pixels > 0.0f)) return image;
    if (f->em != em_pixels) {
        // The size is set in 26.6 fixed point at 72 dpi, so points equal pixels: 13.5 pixels gives
        // 864. It is at least 1, so tiny sizes never ask for zero.
        const auto size = static_cast<FT_F26Dot6>(std::max(std::lround(em_pixels * 64.0f), 1L));
        if (FT_Set_Char_Size(f->face, 0, size, 72, 72) != 0) return image;
        f->em = em_pixels;
    }
    // Unhinted outlines at their exact size (embedded bitmaps would draw another design).
    if (FT_Load_Glyph(f->face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0)
        return image;
    const FT_GlyphSlot slot = f->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // Only 8-bit grey coverage with positive pitch is copied. An empty bitmap (a space) keeps x1
    // == x0.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0 || bm.pitch <= 0)
        return image;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (!place(w, h, image, bm.buffer, bm.pitch)) return image;
    image.x0 = slot->bitmap_left;
    // FreeType measures bitmap_top upward from the baseline; the image box is y down.
    image.y0 = -slot->bitmap_top;
    image.x1 = image.x0 + w;
    image.y1 = image.y0 + h;
    return image;
}

void GlyphAtlas::upload() {
    const GlFunctions& gl = gl_functions();
    if (!gl.loaded) return;
    // The guard puts back the texture binding and unpack alignment that the loop changes.
    const GlStateGuard guard;
    for (const auto& page : pages_) {
        // A page whose texture was never made (GL not loaded when it was filled) stays dirty and
        // is skipped.
        if (!page->dirty || !page->texture) continue;
        gl.BindTexture(HV_GL_TEXTURE_2D, page->texture);
        gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MAG_FILTER, HV_GL_LINEAR);
        gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_MIN_FILTER, HV_GL_LINEAR);
        gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_WRAP_S, HV_GL_CLAMP_TO_EDGE);
        gl.TexParameteri(HV_GL_TEXTURE_2D, HV_GL_TEXTURE_WRAP_T, HV_GL_CLAMP_TO_EDGE);
        gl.PixelStorei(HV_GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(HV_GL_TEXTURE_2D, 0, HV_GL_RGBA8, kPageSide, kPageSide, 0, HV_GL_RGBA,
                      HV_GL_UNSIGNED_BYTE, page->rgba.data());
        page->dirty = false;
    }
}

void GlyphAtlas::next_frame(int frame) {
    if (frame == frame_) return;
    frame_ = frame;
    // The reset waits for a new frame number, so it never happens while the current frame's draw
    // list may still use the pages. It starts once the pages exceed the budget: 9 pages or more.
    if (pages_.size() <= kPageBudget) return;
    glyphs_.clear();
    ++generation_;
    const GlFunctions& gl = gl_functions();
    for (size_t i = 1; i < pages_.size(); ++i)
        if (gl.loaded && pages_[i]->texture) delete_texture(pages_[i]->texture);
    // The first page keeps its texture name. Being cleared and marked dirty, it is sent again by
    // the next upload().
    pages_.resize(1);
    pages_.front()->clear();
}
