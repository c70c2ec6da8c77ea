// The renderer's shaped way: which texts take it, the layout cache, and autofit with shaped
// widths. (What the glyphs look like is read from real stills: tests/e2e/test_text_scripts_cli.)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "canvas/shaped_text.h"
#include "render_fixture.h"

namespace {

const char* kArabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";

void set_text(ObjectRecord& r, const char* text) {
    std::snprintf(r.text, sizeof r.text, "%s", text);
}

bool liberation_installed() {
    return std::filesystem::exists(
            "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
}

// Text the toolkit draws well keeps its way (and its pixels): no layout is made for it.
TEST(ShapedText, OnlyTextTheToolkitCannotDrawIsShaped) {
    if (!liberation_installed()) GTEST_SKIP() << "Liberation Sans";
    RenderFixture f;
    ImFont* face = f.fonts.defaultFace;
    ObjectRecord text = RenderFixture::layer(TC_KIND_TEXT, 0, 0, 800, 100);
    set_text(text, "Designed name");
    f.draw(text);
    EXPECT_EQ(f.fonts.shaped, nullptr);
    for (const char* plain : {"Designed name", "Zo\u00EB \u00C5str\u00F6m", "Line one\nLine two"})
        EXPECT_FALSE(shaped_route(f.fonts, "", plain, face).shaped()) << plain;
    for (const char* other : {kArabic, "\u6771\u4EAC", "e\u0301", "a\u200Db", "\u20B9 100"})
        EXPECT_TRUE(shaped_route(f.fonts, "", other, face).shaped()) << other;
}

// A frame that changes nothing shapes nothing: not the outline's copies, not the next frame.
TEST(ShapedText, LayoutsAreMadeOncePerTextFontSizeAndBox) {
    if (!liberation_installed()) GTEST_SKIP() << "Liberation Sans";
    RenderFixture f;
    ObjectRecord text = RenderFixture::layer(TC_KIND_TEXT, 0, 0, 800, 100);
    set_text(text, kArabic);
    text.outlineWidth = 3;
    text.outlineColor = Rgba{0, 0, 0, 1};
    f.draw(text);
    ASSERT_NE(f.fonts.shaped, nullptr);
    const size_t made = f.fonts.shaped->layoutsMade;
    EXPECT_EQ(made, 1u);
    f.ui.end_frame();
    f.ui.begin_raw();
    f.draw(text);
    EXPECT_EQ(f.fonts.shaped->layoutsMade, made);
    text.fontSize = 40; // another size is another layout
    f.draw(text);
    EXPECT_EQ(f.fonts.shaped->layoutsMade, made + 1);
}

// Autofit shrinks by shaped widths: the fitted text's widest line fits the box.
TEST(ShapedText, AutofitUsesShapedWidths) {
    if (!liberation_installed()) GTEST_SKIP() << "Liberation Sans";
    RenderFixture f;
    ObjectRecord text = RenderFixture::layer(TC_KIND_TEXT, 0, 0, 120, 100);
    set_text(text, kArabic);
    text.autofit = 1;
    const float s = fitted_text_size(f.renderer, text);
    ASSERT_GT(s, 0.0f);
    EXPECT_LT(s, 32.0f);
    const ShapedRoute route = shaped_route(f.fonts, "", kArabic, f.fonts.defaultFace);
    const hv::ShapedText& at32 = shaped_layout(route, kArabic, 32.0f, false, 0.0f);
    EXPECT_NEAR(at32.lines[0].width * s / 32.0f, 120.0f, 1.0f);
}

// Alignment keeps its meaning in right-to-left text, and a reveal shows the first characters read
// (at the right).
TEST(ShapedText, RightToLeftTextAlignsAsDesignedAndRevealsFromItsStart) {
    if (!liberation_installed()) GTEST_SKIP() << "Liberation Sans";
    RenderFixture f;
    ObjectRecord text = RenderFixture::layer(TC_KIND_TEXT, 100, 0, 600, 100);
    set_text(text, kArabic);
    const Extent left = f.drawn_extent(text);
    EXPECT_NEAR(left.minX, 100.0f, 3.0f);
    text.alignH = 2;
    const Extent right = f.drawn_extent(text);
    EXPECT_NEAR(right.maxX, 700.0f, 3.0f);
    AnimSample s = still_sample();
    s.reveal = 0.3f;
    const Extent start = f.drawn_extent(text, &s);
    EXPECT_NEAR(start.maxX, right.maxX, 0.5f);
    EXPECT_GT(start.minX, right.minX + 0.4f * right.width()) << "the right part of the line";
}

} // namespace
