// The splash picture's version line: drawn with a real face, right-aligned in its rectangle at
// both scales, nowhere else, and never changing the picture's alpha.
#include "shell/splash_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every pixel gets the same dark colour and the given alpha; the size_t products keep w*h*4 from
// overflowing int.
RgbaPicture flat(int w, int h, uint8_t alpha) {
    RgbaPicture p;
    p.width = w, p.height = h;
    p.pixels.resize(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < p.pixels.size(); i += 4) {
        p.pixels[i] = 0x1B, p.pixels[i + 1] = 0x22, p.pixels[i + 2] = 0x2B;
        p.pixels[i + 3] = alpha;
    }
    return p;
}

struct Changed {
    // The minimums start very high and the maximums at -1, so the first changed pixel sets both
    // ends of the box; with no change the box stays inverted.
    int count = 0, min_x = 1 << 30, max_x = -1, min_y = 1 << 30, max_y = -1;
    bool alpha_kept = true;
};

Changed compare(const RgbaPicture& before, const RgbaPicture& after) {
    Changed c;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            const size_t i = (size_t(y) * size_t(before.width) + size_t(x)) * 4;
            if (after.pixels[i + 3] != before.pixels[i + 3]) c.alpha_kept = false;
            // Only the three colour bytes count as a change; alpha is checked on its own line
            // above, so a change only to alpha would clear alpha_kept without adding to count.
            if (std::equal(&after.pixels[i], &after.pixels[i + 3], &before.pixels[i])) continue;
            ++c.count;
            c.min_x = std::min(c.min_x, x), c.max_x = std::max(c.max_x, x);
            c.min_y = std::min(c.min_y, y), c.max_y = std::max(c.max_y, y);
        }
    return c;
}

TEST(SplashPicture, VersionLineSitsRightAlignedInItsRectangleAtBothScales) {
    TextFace face;
    const std::string font = splash_font_path("no-assets-here");
    if (font.empty() || !face.load(font))
        GTEST_SKIP() << "no Inter, Liberation or DejaVu face installed";
    // At k=1 the 640 by 380 picture must keep text in rows 336 to 356 with its right edge in
    // columns 609 to 612; at k=2 the 1280 by 760 picture uses rows 672 to 712 and columns 1218 to
    // 1224.
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        const RgbaPicture before = flat(640 * k, 380 * k, 255);
        RgbaPicture after = before;
        ASSERT_EQ(splash_scale(after), k);
        draw_version_line(after, face, "0.1.0");
        const Changed c = compare(before, after);
        // At least 41 changed pixels at k=1 and 161 at k=2, since ink area grows with the square
        // of the scale.
        EXPECT_GT(c.count, 40 * k * k);
        EXPECT_TRUE(c.alpha_kept);
        EXPECT_GE(c.min_y, 380 * k - 44 * k);
        EXPECT_LE(c.max_y, 380 * k - 24 * k);
        EXPECT_LE(c.max_x, 640 * k - 28 * k);
        EXPECT_GE(c.max_x, 640 * k - 28 * k - 3 * k) << "right-aligned";
        // "Version 0.1.0" at 13k pixels is about 6k pixels per character.
        EXPECT_GT(c.max_x - c.min_x, 55 * k);
        EXPECT_LT(c.max_x - c.min_x, 110 * k);
    }
    // Over a half-transparent picture the alpha stays as it was.
    const RgbaPicture before = flat(640, 380, 128);
    RgbaPicture after = before;
    // The version line is drawn without a splash_scale check here, since only the alpha is tested.
    draw_version_line(after, face, "0.1.0");
    EXPECT_TRUE(compare(before, after).alpha_kept);
}

TEST(SplashPicture, MissingPicturesMakeNoSplash) {
    RgbaPicture p;
    // Each failure path returns false, and an unloaded face measures any text as zero wide.
    EXPECT_FALSE(make_splash_picture("/nonexistent/assets", true, "0.1.0", p));
    EXPECT_FALSE(read_picture_file("/nonexistent/x.png", p));
    TextFace face;
    EXPECT_FALSE(face.load("/nonexistent/font.ttf"));
    EXPECT_EQ(face.measure("abc", 13), 0.0f);
}

} // namespace
