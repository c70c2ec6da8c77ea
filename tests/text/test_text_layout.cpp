// Text laid out in every script: fallback faces, right-to-left order, shaping and line breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "script_names.h"
#include "text_layout.h"

namespace {

const char* kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

#define REQUIRE_FONT()                                                                             \
    if (!std::filesystem::exists(kLiberation)) GTEST_SKIP() << kLiberation << " is not installed"

hv::ShapedText lay_out(const std::string& text, bool wrap = false, float box = 0.0f) {
    return hv::layout_shaped_text(kLiberation, text, 40.0f, wrap, box);
}

// The glyphs of a line drawing characters [first, last], left to right by x.
std::vector<hv::PlacedGlyph> glyphs_of(const hv::ShapedLine& line, uint32_t first, uint32_t last) {
    std::vector<hv::PlacedGlyph> out;
    for (const hv::PlacedGlyph& g : line.glyphs)
        if (g.character >= first && g.character <= last) out.push_back(g);
    return out;
}

float min_x(const std::vector<hv::PlacedGlyph>& g) {
    float x = 1e9f;
    for (const auto& p : g) x = std::min(x, p.x);
    return x;
}
float max_x(const std::vector<hv::PlacedGlyph>& g) {
    float x = -1e9f;
    for (const auto& p : g) x = std::max(x, p.x);
    return x;
}

bool ordered_left_to_right(const std::vector<hv::PlacedGlyph>& g) {
    for (size_t i = 1; i < g.size(); ++i)
        if (g[i].character < g[i - 1].character) return false;
    return true;
}

TEST(TextLayout, EveryScriptDrawsFromAFaceThatHasIt) {
    REQUIRE_FONT();
    for (const char* name : hvtest::kScriptNames) {
        SCOPED_TRACE(name);
        const hv::ShapedText t = lay_out(name);
        ASSERT_EQ(t.lines.size(), 1u);
        ASSERT_FALSE(t.lines[0].glyphs.empty());
        for (const hv::PlacedGlyph& g : t.lines[0].glyphs)
            EXPECT_NE(g.glyph, 0u) << "missing glyph in " << t.faces[g.face].path;
        EXPECT_GT(t.lines[0].width, 0.0f);
    }
}

TEST(TextLayout, ArabicJoinsAndRunsRightToLeft) {
    REQUIRE_FONT();
    const std::string word = "\u0645\u0631\u062D\u0628\u0627"; // marhaba, 5 letters
    const hv::ShapedText joined = lay_out(word);
    ASSERT_EQ(joined.lines.size(), 1u);
    const hv::ShapedLine& line = joined.lines[0];
    EXPECT_TRUE(line.rightToLeft);
    // The first letter is at the right end, the last at the left.
    EXPECT_GT(glyphs_of(line, 0, 0).front().x, glyphs_of(line, 4, 4).front().x);
    // Joined forms: at least the first letter's glyph differs from its isolated form.
    const hv::ShapedText alone = lay_out("\u0645");
    EXPECT_NE(glyphs_of(line, 0, 0).front().glyph, alone.lines[0].glyphs.front().glyph);
}

TEST(TextLayout, NumbersAndLatinInsideRightToLeftTextKeepTheirOrder) {
    REQUIRE_FONT();
    // "am 2026": the year reads 2-0-2-6 left to right, to the left of the Arabic word.
    const hv::ShapedText year = lay_out("\u0639\u0627\u0645 2026");
    const hv::ShapedLine& y = year.lines[0];
    EXPECT_TRUE(y.rightToLeft);
    const auto digits = glyphs_of(y, 4, 7);
    ASSERT_EQ(digits.size(), 4u);
    EXPECT_TRUE(ordered_left_to_right(digits));
    EXPECT_LT(max_x(digits), min_x(glyphs_of(y, 0, 2)));

    // Hebrew with a Latin word: shalom World olam.
    const hv::ShapedText mixed = lay_out("\u05E9\u05DC\u05D5\u05DD World \u05E2\u05D5\u05DC\u05DD");
    const hv::ShapedLine& m = mixed.lines[0];
    EXPECT_TRUE(m.rightToLeft);
    const auto latin = glyphs_of(m, 5, 9);
    EXPECT_TRUE(ordered_left_to_right(latin));
    EXPECT_GT(min_x(glyphs_of(m, 0, 3)), max_x(latin));   // the first Hebrew word rightmost
    EXPECT_LT(max_x(glyphs_of(m, 11, 14)), min_x(latin)); // the last one leftmost
    EXPECT_TRUE(ordered_left_to_right(glyphs_of(m, 1, 2)) == false); // Hebrew letters reversed

    // A Latin paragraph keeps its direction with Arabic inside.
    const hv::ShapedText news = lay_out("News \u0645\u0631\u062D\u0628\u0627 today");
    EXPECT_FALSE(news.lines[0].rightToLeft);
    EXPECT_LT(max_x(glyphs_of(news.lines[0], 0, 3)), min_x(glyphs_of(news.lines[0], 5, 9)));
}

TEST(TextLayout, DevanagariFormsConjunctsAndMarksSitOnTheirBase) {
    REQUIRE_FONT();
    const std::string namaste = "\u0928\u092E\u0938\u094D\u0924\u0947"; // 6 characters
    const hv::ShapedText t = lay_out(namaste);
    EXPECT_LT(t.lines[0].glyphs.size(), 6u);
    // A combining acute on e: the mark does not advance the pen.
    const hv::ShapedText e = lay_out("e\u0301x");
    const hv::ShapedText plain = lay_out("ex");
    EXPECT_NEAR(e.lines[0].width, plain.lines[0].width, 0.5f);
}

TEST(TextLayout, JapaneseWrapsBetweenCharactersNeverInsideALatinWord) {
    REQUIRE_FONT();
    const std::string text = "\u6771\u4EAC\u30C6\u30EC\u30D3\u306E\u30CB\u30E5\u30FC\u30B9\u306F"
                             "Halvorn\u3067\u653E\u9001\u3055\u308C\u307E\u3059";
    const float box = 170.0f; // about four characters at 40 pixels
    const hv::ShapedText t = lay_out(text, true, box);
    ASSERT_GT(t.lines.size(), 3u);
    const size_t word = text.find("Halvorn");
    for (const hv::ShapedLine& l : t.lines) {
        EXPECT_LE(l.width, box + 0.01f);
        EXPECT_FALSE(l.start > word && l.start < word + 7) << "a line starts inside Halvorn";
        EXPECT_FALSE(l.end > word && l.end < word + 7) << "a line ends inside Halvorn";
    }
    // Lines follow each other without a gap: every byte of the text is on a line.
    for (size_t i = 1; i < t.lines.size(); ++i) EXPECT_EQ(t.lines[i].start, t.lines[i - 1].end);
}

TEST(TextLayout, LatinWrapsAtSpacesAndOneLongWordAtCharacters) {
    REQUIRE_FONT();
    const hv::ShapedText two = lay_out("Hello world", true, 150.0f);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.lines[0].start, 0u);
    EXPECT_EQ(two.lines[0].end, 5u); // the space is trimmed
    EXPECT_EQ(two.lines[1].start, 6u);
    const hv::ShapedText lines = lay_out("Supercalifragilistic", true, 100.0f);
    EXPECT_GT(lines.lines.size(), 2u);
    for (const hv::ShapedLine& l : lines.lines) EXPECT_LE(l.width, 100.0f);
    // Paragraphs split at '\n'; an empty text is one empty line.
    EXPECT_EQ(lay_out("a\n\nb").lines.size(), 3u);
    EXPECT_EQ(lay_out("").lines.size(), 1u);
}

TEST(TextLayout, WhatNeedsShaping) {
    for (char32_t cp : {U'A', U'\u00E9', U'\u0416', U'\u03A9', U' ', U'1', U'\n', U'\u2014'})
        EXPECT_FALSE(hv::char_needs_shaping(cp)) << static_cast<unsigned>(cp);
    for (char32_t cp : {U'\u0645', U'\u05E9', U'\u0928', U'\u0E01', U'\u6771', U'\u30C6', U'\uB274',
                        U'\u0301', U'\u200D', U'\u3001', U'\U0001F600'})
        EXPECT_TRUE(hv::char_needs_shaping(cp)) << static_cast<unsigned>(cp);
}

// Bad input: ill-formed bytes and lone surrogates draw as U+FFFD, a font that cannot be read
// lacks every character, 10,000 marks on one letter lay out in bounded time.
TEST(TextLayout, BadInputStaysSafe) {
    REQUIRE_FONT();
    const hv::ShapedText bad = lay_out("a\xFF\xED\xA0\x80z\xC3", true, 50.0f);
    size_t glyphs = 0;
    for (const auto& l : bad.lines) glyphs += l.glyphs.size();
    EXPECT_GE(glyphs, 4u);
    const hv::ShapedText noFont = hv::layout_shaped_text("/no/such.ttf", "News", 40, false, 0);
    for (const hv::PlacedGlyph& g : noFont.lines[0].glyphs) EXPECT_NE(g.glyph, 0u);
    // Controls draw no missing-glyph box; a tab is a space.
    const hv::ShapedText controls = lay_out("\u0645\ta\rb\x01c\xC2\x85");
    for (const hv::PlacedGlyph& g : controls.lines[0].glyphs) EXPECT_NE(g.glyph, 0u);
    std::string marks = "e";
    for (int i = 0; i < 10000; ++i) marks += "\u0301";
    const auto start = std::chrono::steady_clock::now();
    const hv::ShapedText many = lay_out(marks, true, 100.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(many.lines.empty());
}

} // namespace
