// The interface faces draw names in the scripts broadcasters use: the faces fontconfig chooses
// for what the interface fonts lack are merged into each of them, so no letter of such a name
// falls back to the toolkit's "?" glyph where an installed font holds it; right-to-left names
// are drawn in reading order, Arabic joined.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fallback.h"
#include "headless_imgui.h"
#include "ui/display_order.h"
#include "ui/font_cache.h"
#include "ui/ui_fonts.h"
#include "ui/widgets.h"
#include "utf.h"

namespace {

std::string hex(uint32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", cp);
    return text;
}

TEST(InterfaceFonts, NamesInEveryScriptFindTheirGlyphsInEveryFace) {
    HeadlessImGui ui;
    FontCache cache;
    load_ui_fonts(cache, std::string(HV_BIN_DIR) + "/assets", 1.0f);
    const UiFonts& f = ui_fonts();
    const std::pair<const char*, ImFont*> faces[] = {
            {"regular", f.regular},       {"bold", f.bold}, {"small", f.small},
            {"small bold", f.small_bold}, {"mono", f.mono}, {"mono large", f.mono_large}};
    const std::pair<const char*, const char*> names[] = {
            {"Arabic", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
            {"Arabic as drawn",
             display_order(
                     "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645")},
            {"Hebrew", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
            {"Devanagari",
             "\u0928\u092e\u0938\u094d\u0924\u0947 \u0926\u0941\u0928\u093f\u092f\u093e"},
            {"Thai", "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a"},
            {"Japanese", "\u6771\u4eac \u30c6\u30ec\u30d3 \u3072\u3089\u304c\u306a"},
            {"Chinese", "\u65b0\u95fb\u8054\u64ad \u4e2d\u56fd"},
            {"Korean", "\ub274\uc2a4 \uc18d\ubcf4"},
            {"Cyrillic", "\u041d\u043e\u0432\u043e\u0441\u0442\u0438"},
            {"Greek", "\u0395\u03b9\u03b4\u03ae\u03c3\u03b5\u03b9\u03c2"},
    };
    ui.frame([&] {
        for (const auto& [face_name, face] : faces) {
            ASSERT_NE(face, nullptr) << face_name;
            ImFontBaked* baked = face->GetFontBaked(face->LegacySize);
            for (const auto& [script, name] : names) {
                const std::string_view text(name);
                for (size_t i = 0; i < text.size();) {
                    const hv::Utf8Char c = hv::utf8_decode(text, i);
                    i += c.length;
                    if (c.codepoint == ' ') continue;
                    if (!hv::fallback_face_for("", c.codepoint)) continue; // no font has it
                    EXPECT_NE(baked->FindGlyphNoFallback(static_cast<ImWchar>(c.codepoint)),
                              nullptr)
                            << face_name << " face, " << script << " " << hex(c.codepoint);
                }
            }
        }
    });
}

TEST(InterfaceFonts, RightToLeftNamesAreDrawnInReadingOrder) {
    const char* latin = "Guest name 2026";
    EXPECT_EQ(display_order(latin), latin) << "left-to-right text is drawn as it is";
    const std::pair<const char*, const char*> cases[] = {
            // Hebrew runs right to left; a Latin word and a number inside keep their own order.
            {"\u05e9\u05dc\u05d5\u05dd", "\u05dd\u05d5\u05dc\u05e9"},
            {"\u05e9\u05dc\u05d5\u05dd News 24", "News 24 \u05dd\u05d5\u05dc\u05e9"},
            {"News \u05e9\u05dc\u05d5\u05dd", "News \u05dd\u05d5\u05dc\u05e9"},
            // Arabic joins: "عام 2026" in presentation forms, the year in reading order.
            {"\u0639\u0627\u0645 2026", "2026 \ufee1\ufe8e\ufecb"},
            // Lines apart; bad bytes stay safe.
            {"\u05d0\u05d1\n\u05d2\u05d3", "\u05d1\u05d0\n\u05d3\u05d2"},
            {"\u05d0\xff\u05d1", "\u05d1\ufffd\u05d0"},
    };
    for (const auto& [text, shown] : cases) EXPECT_STREQ(display_order(text), shown) << text;
}

} // namespace
