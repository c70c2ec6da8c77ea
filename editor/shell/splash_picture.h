// splash_picture.h — the splash picture with its version line, made without any window: reading
// a brand picture, drawing text with a TrueType or OpenType face (stb_truetype), and the picture
// that --splash-shot writes. Toolkit-free; the splash window itself is in splash.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Straight-alpha RGBA, top row first, no row padding.
struct RgbaPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Decodes a picture file through the editor's codecs: the one reader of the brand pictures (the
// splash, the window icons, the toolbar's logo). False (out untouched) when it can't.
bool read_picture_file(const std::string& path, RgbaPicture& out);

// One face read with stb_truetype (TrueType outlines and OpenType CFF both work). Sizes are
// pixel heights: ascent minus descent.
class TextFace {
public:
    TextFace();
    ~TextFace();
    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    bool load(const std::string& path); // false when the file can't be read or is no font
    bool loaded() const;
    // Advance width of text (UTF-8) at height px, kerning included.
    float measure(std::string_view text, float px) const;
    // Draws text with the top of its line at y and its pen starting at x. With keep_alpha the
    // colour is mixed into the picture's own colour and every alpha stays (text shows only as
    // much as the picture is opaque); otherwise the text is laid over it (source over).
    void draw(RgbaPicture& picture, std::string_view text, float px, float x, float y, uint32_t rgb,
              bool keep_alpha) const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

// The splash's scale k: 2 for a picture 1000 pixels wide or more, else 1.
int32_t splash_scale(const RgbaPicture& splash);

// "Version " + version, right-aligned in #6B7686 at height 13k in the rectangle from
// (28k, height - 44k) to (width - 28k, height - 24k), mixed into the picture (its alpha kept).
void draw_version_line(RgbaPicture& splash, const TextFace& face, const std::string& version);

// The interface face for the version line: "Inter-Regular" (.ttf or .otf) in the assets
// folder's "fonts", then the sans fallbacks there and in the system's font folders. Empty when
// none exists.
std::string splash_font_path(const std::string& assets_dir);

// The splash with its version line: "brand/splash@2x.png" when high_dpi (falling back to
// "brand/splash.png"), else "brand/splash.png". False when no picture can be read.
bool make_splash_picture(const std::string& assets_dir, bool high_dpi, const std::string& version,
                         RgbaPicture& out);

// --splash-shot: the splash as the window would show it on an ordinary screen, written as PNG.
// Prints "wrote PATH" or "could not write PATH: REASON" on the standard error stream.
bool write_splash_shot(const std::string& assets_dir, const std::string& path,
                       const std::string& version);
