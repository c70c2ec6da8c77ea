// splash_picture.cpp — brand pictures read through the codecs, text drawn with stb_truetype,
// and the splash picture with its version line.
#include "shell/splash_picture.h"

#include "font_list.h"
#include "ui/palette.h"
#include "codecs.h"
#include "utf.h"
#include "whole_file.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Caps for read_whole_file on font and picture files: 64 << 20 bytes, 64 MiB each.
constexpr uint64_t kMaxFontBytes = 64ull << 20;
constexpr uint64_t kMaxPictureBytes = 64ull << 20;

// Linear blend from under toward over, rounded to the nearest byte; under 0, over 200 at coverage
// 0.5 gives 100.
uint8_t mix(uint8_t under, uint8_t over, float coverage) {
    return static_cast<uint8_t>(
            std::lround(float(under) + (float(over) - float(under)) * coverage));
}

// Lays one glyph's coverage onto the picture at (left, top).
void blend_coverage(RgbaPicture& pic, const std::vector<uint8_t>& cov, int w, int h, int left,
                    int top, uint32_t rgb, bool keep_alpha) {
    // Unpacks 0xRRGGBB into its three channel bytes, so 0x112233 gives {0x11, 0x22, 0x33}.
    const uint8_t c[3] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    for (int y = 0; y < h; ++y) {
        const int py = top + y;
        // Rows and columns outside the picture are skipped, so a glyph partly off an edge is
        // clipped rather than written out of bounds.
        if (py < 0 || py >= pic.height) continue;
        for (int x = 0; x < w; ++x) {
            const int px = left + x;
            const uint8_t k = cov[size_t(y) * size_t(w) + size_t(x)];
            // Zero coverage leaves the pixel exactly as it was.
            if (px < 0 || px >= pic.width || k == 0) continue;
            uint8_t* p = &pic.pixels[(size_t(py) * size_t(pic.width) + size_t(px)) * 4];
            const float t = float(k) / 255.0f;
            // Only the colour moves toward the text colour and alpha is untouched, so text over
            // fully transparent pixels, such as the rounded corners, stays invisible.
            if (keep_alpha) {
                for (int i = 0; i < 3; ++i) p[i] = mix(p[i], c[i], t);
                continue;
            }
            // Source over in straight alpha.
            const float a = float(p[3]) / 255.0f, out_a = t + a * (1.0f - t);
            for (int i = 0; i < 3; ++i)
                p[i] = uint8_t(std::lround((float(c[i]) * t + float(p[i]) * a * (1.0f - t)) /
                                           std::max(out_a, 1e-6f)));
            p[3] = uint8_t(std::lround(out_a * 255.0f));
        }
    }
}

} // namespace

bool read_picture_file(const std::string& path, RgbaPicture& out) {
    std::vector<uint8_t> bytes;
    hv::FileReadError error;
    // A read failure or an oversized file returns false before out is touched.
    if (!hv::read_whole_file(path, kMaxPictureBytes, bytes, error)) return false;
    const CodecTable codecs = hv_codec_table();
    int32_t w = 0, h = 0;
    // Decoding needs both entries, because the buffer it returns has to go back through release.
    uint8_t* rgba = codecs.decode_image && codecs.release
                            ? codecs.decode_image(bytes.data(), bytes.size(), &w, &h)
                            : nullptr;
    if (!rgba) return false;
    out.width = w;
    out.height = h;
    // The decoded buffer is copied as w*h*4 bytes and then handed back to the codecs.
    out.pixels.assign(rgba, rgba + size_t(w) * size_t(h) * 4);
    codecs.release(rgba);
    return true;
}

// [SECTION] TextFace

struct TextFace::Data {
    // Kept beside info in the same Data, so the font bytes live exactly as long as the
    // stbtt_fontinfo that reads them.
    std::vector<uint8_t> bytes; // stbtt_fontinfo points into these
    stbtt_fontinfo info{};
};

TextFace::TextFace() = default;
TextFace::~TextFace() = default;

bool TextFace::load(const std::string& path) {
    // Built in a local Data and moved into data_ only on success, so a failed load keeps any face
    // loaded before.
    auto d = std::make_unique<Data>();
    hv::FileReadError error;
    if (!hv::read_whole_file(path, kMaxFontBytes, d->bytes, error) || d->bytes.empty())
        return false;
    // Index 0 picks the first face of a font collection; a negative offset means the bytes are not
    // a font.
    const int offset = stbtt_GetFontOffsetForIndex(d->bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&d->info, d->bytes.data(), offset)) return false;
    data_ = std::move(d);
    return true;
}

bool TextFace::loaded() const { return data_ != nullptr; }

float TextFace::measure(std::string_view text, float px) const {
    if (!data_) return 0.0f;
    // This scale maps the font's ascent minus descent onto px pixels.
    const float scale = stbtt_ScaleForPixelHeight(&data_->info, px);
    float width = 0.0f;
    int previous = 0;
    for (size_t i = 0; i < text.size();) {
        const hv::Utf8Char ch = hv::utf8_decode(text, i);
        i += ch.length;
        const int glyph = stbtt_FindGlyphIndex(&data_->info, int(ch.codepoint));
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&data_->info, glyph, &advance, &bearing);
        // Kerning is added only between two glyphs, since previous is 0 before the first one.
        if (previous)
            width += float(stbtt_GetGlyphKernAdvance(&data_->info, previous, glyph)) * scale;
        width += float(advance) * scale;
        previous = glyph;
    }
    return width;
}

void TextFace::draw(RgbaPicture& pic, std::string_view text, float px, float x, float y,
                    uint32_t rgb, bool keep_alpha) const {
    // Nothing is drawn when the pixel buffer does not hold width*height*4 bytes, which keeps
    // blend_coverage's indexing inside it.
    if (!data_ || pic.pixels.size() != size_t(pic.width) * size_t(pic.height) * 4) return;
    const stbtt_fontinfo& info = data_->info;
    const float scale = stbtt_ScaleForPixelHeight(&info, px);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // y is the top of the line, and the baseline sits ascent*scale below it.
    const float baseline = y + float(ascent) * scale;
    float pen = x;
    int previous = 0;
    std::vector<uint8_t> cov;
    for (size_t i = 0; i < text.size();) {
        const hv::Utf8Char ch = hv::utf8_decode(text, i);
        i += ch.length;
        const int glyph = stbtt_FindGlyphIndex(&info, int(ch.codepoint));
        if (previous) pen += float(stbtt_GetGlyphKernAdvance(&info, previous, glyph)) * scale;
        // Fractional parts of pen and baseline go into rasterising and whole parts into placement.
        // A pen at 10.3 renders with shift 0.3 and places the glyph from column 10 + x0.
        const float shift_x = pen - std::floor(pen), shift_y = baseline - std::floor(baseline);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&info, glyph, scale, scale, shift_x, shift_y, &x0, &y0, &x1,
                                        &y1);
        const int w = x1 - x0, h = y1 - y0;
        // A glyph with an empty box, such as a space, draws nothing but still advances the pen.
        if (w > 0 && h > 0) {
            // One coverage buffer is reused for all glyphs, with a row stride of w.
            cov.assign(size_t(w) * size_t(h), 0);
            stbtt_MakeGlyphBitmapSubpixel(&info, cov.data(), w, h, w, scale, scale, shift_x,
                                          shift_y, glyph);
            blend_coverage(pic, cov, w, h, int(std::floor(pen)) + x0,
                           int(std::floor(baseline)) + y0, rgb, keep_alpha);
        }
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        pen += float(advance) * scale;
        previous = glyph;
    }
}

// [SECTION] The splash

int32_t splash_scale(const RgbaPicture& splash) { return splash.width >= 1000 ? 2 : 1; }

void draw_version_line(RgbaPicture& splash, const TextFace& face, const std::string& version) {
    const float k = float(splash_scale(splash));
    const std::string text = "Version " + version;
    const float px = 13.0f * k;
    const float right = float(splash.width) - 28.0f * k;
    // For a 1200 by 700 picture, k is 2, px is 26, right is 1144 and top is 612.
    const float top = float(splash.height) - 44.0f * k;
    // Clipped to the rectangle on the left, as a line that does not fit would be.
    const float x = std::max(right - face.measure(text, px), 28.0f * k);
    face.draw(splash, text, px, x, top, kColourMuted, true);
}

std::string splash_font_path(const std::string& assets_dir) {
    return find_font_file((fs::path(assets_dir) / "fonts").string(),
                          {"Inter-Regular.ttf", "Inter-Regular.otf", "LiberationSans-Regular.ttf",
                           "DejaVuSans.ttf"});
}

bool make_splash_picture(const std::string& assets_dir, bool high_dpi, const std::string& version,
                         RgbaPicture& out) {
    const fs::path brand = fs::path(assets_dir) / "brand";
    // With high_dpi the @2x file is tried first. When high_dpi is off or that read fails,
    // splash.png is read instead.
    if (!(high_dpi && read_picture_file((brand / "splash@2x.png").string(), out)) &&
        !read_picture_file((brand / "splash.png").string(), out))
        return false;
    TextFace face;
    const std::string font = splash_font_path(assets_dir);
    // Without a usable font the picture is still returned, only without its version line.
    if (!font.empty() && face.load(font)) draw_version_line(out, face, version);
    return true;
}

bool write_splash_shot(const std::string& assets_dir, const std::string& path,
                       const std::string& version) {
    RgbaPicture splash;
    // high_dpi is false here, so the shot is always made from splash.png.
    if (!make_splash_picture(assets_dir, false, version, splash)) {
        std::fprintf(stderr, "could not write %s: no splash picture in %s/brand\n", path.c_str(),
                     assets_dir.c_str());
        return false;
    }
    // A nonzero result is a failure, and its reason comes from tc_last_error.
    if (tc_write_png(path.c_str(), splash.width, splash.height, splash.pixels.data()) != 0) {
        std::fprintf(stderr, "could not write %s: %s\n", path.c_str(), tc_last_error());
        return false;
    }
    std::fprintf(stderr, "wrote %s\n", path.c_str());
    return true;
}
