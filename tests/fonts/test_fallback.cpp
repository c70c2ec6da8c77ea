// Fallback faces: a character the font lacks comes from an installed face that has it, in the
// language of its script, and the answers are cached.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fallback.h"

namespace {

const char* kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

void require_font(const char* path) {
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
}

// For each of six scripts it first checks that the base font lacks the character, then that the
// lookup names a different installed file which does have it.
TEST(Fallback, CharactersTheFontLacksComeFromAFaceThatHasThem) {
    require_font(kLiberation);
    struct Case {
        const char* what;
        char32_t cp;
    };
    // (Liberation Sans has Hebrew.)
    const Case cases[] = {{"Arabic", U'\u0645'}, {"Devanagari", U'\u0928'}, {"Thai", U'\u0E01'},
                          {"kana", U'\u30C6'},   {"Han", U'\u6771'},        {"Hangul", U'\uB274'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This checks the premise: were the character in the base font, the lookup would have
        // nothing to find.
        EXPECT_FALSE(hv::font_has_char(kLiberation, c.cp));
        const std::optional<hv::FallbackFace> face = hv::fallback_face_for(kLiberation, c.cp);
        // A missing face is recorded as a failure, and `continue` lets the remaining scripts still
        // be checked.
        if (!face) {
            ADD_FAILURE()
                    << "no installed face (fonts-noto-core, fonts-droid-fallback, fonts-nanum?)";
            continue;
        }
        EXPECT_NE(face->path, kLiberation);
        EXPECT_TRUE(hv::font_has_char(face->path, c.cp)) << face->path;
    }
}

// Characters the font already has, and control or format characters that draw nothing, must both
// give no fallback face.
TEST(Fallback, NoFaceForWhatTheFontHasOrWhatDrawsNothing) {
    require_font(kLiberation);
    for (char32_t cp : {U'A', U'\u00E9', U'\u0416', U'\n', U'\u200D', U'\u200F', U'\uFE0F'}) {
        // The cast makes the trace print the code point as a number.
        SCOPED_TRACE(static_cast<unsigned>(cp));
        EXPECT_FALSE(hv::fallback_face_for(kLiberation, cp).has_value());
    }
    // Not assigned: no installed font has it.
    EXPECT_FALSE(hv::fallback_face_for(kLiberation, U'\U0010FFFD').has_value());
}

// A path that cannot be read counts as a font with no characters, so even 'A' gets a fallback
// face. The empty path likewise has nothing.
TEST(Fallback, AnUnreadableFontLacksEverything) {
    const std::optional<hv::FallbackFace> face = hv::fallback_face_for("/no/such/font.ttf", U'A');
    ASSERT_TRUE(face.has_value());
    EXPECT_TRUE(hv::font_has_char(face->path, U'A'));
    EXPECT_FALSE(hv::font_has_char("", U'A'));
}

// The text holds Arabic, Han, repeats of both, and a lone 0xFF byte that is not valid UTF-8. The
// last face must belong either to the Han character or to the replacement character the bad byte
// may decode to.
TEST(Fallback, FacesForATextInOrderOfFirstUseOnceEach) {
    require_font(kLiberation);
    const std::string text =
            "News \u0645\u0631\u062D\u0628\u0627 \u6771\u4EAC \u0645 \u6771 \xFF end";
    const std::vector<hv::FallbackFace> faces = hv::fallback_faces_for_text(kLiberation, text);
    ASSERT_FALSE(faces.empty());
    EXPECT_TRUE(hv::font_has_char(faces.front().path, U'\u0645'));
    EXPECT_TRUE(hv::font_has_char(faces.back().path, U'\u6771') ||
                hv::font_has_char(faces.back().path, 0xFFFD));
    // Pairwise comparison of every face with every later one, so any repeated face fails the test.
    for (size_t i = 0; i < faces.size(); ++i)
        for (size_t j = i + 1; j < faces.size(); ++j) EXPECT_FALSE(faces[i] == faces[j]);
    // Text the base font fully covers gives an empty list.
    EXPECT_TRUE(hv::fallback_faces_for_text(kLiberation, "Plain Latin, \u00E9t\u00E9").empty());
}

TEST(Fallback, LanguagesOfScriptsAndOfChineseCharactersInText) {
    EXPECT_EQ(hv::language_of_char(U'\u0645'), "ar");
    EXPECT_EQ(hv::language_of_char(U'\u0928'), "hi");
    EXPECT_EQ(hv::language_of_char(U'\u6771'), "zh-cn");
    EXPECT_EQ(hv::language_of_char(U'A'), "");
    // Kana in the text makes its Han read as Japanese, Hangul makes it Korean, and Han alone falls
    // back to simplified Chinese.
    EXPECT_EQ(hv::han_language_of_text("\u6771\u4EAC \u30C6\u30EC\u30D3"), "ja");
    EXPECT_EQ(hv::han_language_of_text("\uB274\uC2A4 \u6771"), "ko");
    EXPECT_EQ(hv::han_language_of_text("\u6771\u4EAC"), "zh-cn");
}

// Every answer after the first comes from the cache: a long mixed text asked for many times
// takes well under the time of one fontconfig sort per character.
TEST(Fallback, RepeatedQuestionsAreCached) {
    require_font(kLiberation);
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "\u0645\u0631\u062D\u0628\u0627 \u0928\u092E\u0938\u094D\u0924\u0947 ";
    // The first call fills the cache and is left out of the timing. Only the twenty repeats are
    // measured.
    hv::fallback_faces_for_text(kLiberation, text);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) hv::fallback_faces_for_text(kLiberation, text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

} // namespace
