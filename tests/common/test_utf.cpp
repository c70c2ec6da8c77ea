// UTF-8 decoding, repair, counting and cutting; UTF-16 and Latin-1 conversion.
#include "utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The UTF-8 bytes of U+FFFD, the replacement character that the expected outputs below splice in
// wherever a conversion meets input that is not a character.
const std::string kFFFD = "\xEF\xBF\xBD";

TEST(Utf8, DecodeTakesWholeCharactersAndMaximalBadSubparts) {
    struct Case {
        std::string bytes;
        uint32_t codepoint;
        size_t length;
        bool valid;
    };
    // Valid rows consume their whole sequence; invalid rows give U+FFFD and consume only the
    // maximal bad subpart. A bad lead byte, overlong form, surrogate or value past U+10FFFF
    // consumes one byte. A well-begun sequence that is cut short consumes its prefix: F0 9F 98
    // followed by 'A' consumes 3 bytes and leaves 'A' for the next call.
    const Case cases[] = {
            {"A", 'A', 1, true},
            {"\xC3\xA9", 0xE9, 2, true},
            {"\xE2\x82\xAC", 0x20AC, 3, true},
            {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
            {"\xC0\xAF", 0xFFFD, 1, false},         // overlong lead byte
            {"\xE0\x80\x80", 0xFFFD, 1, false},     // overlong three-byte form
            {"\xED\xA0\x80", 0xFFFD, 1, false},     // surrogate
            {"\xF4\x90\x80\x80", 0xFFFD, 1, false}, // past U+10FFFF
            {"\xE2\x82", 0xFFFD, 2, false},         // cut short: the two bytes are one bad subpart
            {"\xF0\x9F\x98"
             "A",
             0xFFFD, 3, false},
            {"\x80", 0xFFFD, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const hv::Utf8Char ch = hv::utf8_decode(c.bytes, 0);
        EXPECT_EQ(ch.codepoint, c.codepoint);
        EXPECT_EQ(ch.length, c.length);
        EXPECT_EQ(ch.valid, c.valid);
        // is_valid_utf8 holds only if the first character is valid and spans the whole string, so
        // "\xE2\x82" fails even though its bad subpart covers both bytes.
        EXPECT_EQ(hv::is_valid_utf8(c.bytes), c.valid && c.length == c.bytes.size());
    }
}

TEST(Utf8, SanitizeCountPrefixAndCut) {
    // Each bad subpart becomes exactly one U+FFFD: the cut "\xE2\x82" is one and "\xFF" is
    // another, so two replacements appear, with "a" and "b" kept.
    EXPECT_EQ(hv::sanitize_utf8("a\xE2\x82"
                                "b\xFF"),
              "a" + kFFFD + "b" + kFFFD);
    EXPECT_EQ(hv::sanitize_utf8("ok \xC3\xA9"), "ok \xC3\xA9");
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a é € 😀
    EXPECT_EQ(hv::utf8_count(text), 4u);
    EXPECT_EQ(hv::utf8_count("a\xE2\x82"
                             "b"),
              3u); // a broken sequence counts once
    EXPECT_EQ(hv::utf8_prefix_bytes(text, 0), 0u);
    // Two characters, "a" (1 byte) and "é" (2 bytes), make 3 bytes; asking for more characters
    // than the 4 present gives the whole size.
    EXPECT_EQ(hv::utf8_prefix_bytes(text, 2), 3u);
    EXPECT_EQ(hv::utf8_prefix_bytes(text, 9), text.size());
    EXPECT_EQ(hv::utf8_char_length(text, 3), 3u);
    // At the very end there is no character, so the length is 0.
    EXPECT_EQ(hv::utf8_char_length(text, text.size()), 0u);
    // For every budget, including 0 and more than the 10 bytes of text, the cut never exceeds the
    // budget and never splits a character.
    for (size_t max : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 50u}) {
        const size_t cut = hv::utf8_cut_length(text, max);
        EXPECT_LE(cut, max);
        EXPECT_TRUE(hv::is_valid_utf8(text.substr(0, cut))) << max;
    }
    // In 5 bytes, "a" and "é" take 3; "€" would need 3 more (6 > 5), so the cut stops at 3.
    EXPECT_EQ(hv::utf8_cut_length(text, 5), 3u);
}

TEST(Utf8, AppendRefusesWhatIsNotACharacter) {
    std::string out;
    // 0xD800 is a surrogate and 0x110000 lies past U+10FFFF, so each appends U+FFFD instead of its
    // own bytes.
    for (uint32_t cp : {0x24u, 0xA2u, 0x20ACu, 0x10348u, 0xD800u, 0x110000u})
        hv::append_utf8(out, cp);
    EXPECT_EQ(out, "$\xC2\xA2\xE2\x82\xAC\xF0\x90\x8D\x88" + kFFFD + kFFFD);
}

// Only A-Z change: the bytes of "É" (C3 89) and "İ" (C4 B0) stay, whatever the locale.
TEST(AsciiCase, LowersOnlyAsciiLetters) {
    EXPECT_EQ(hv::ascii_lower("Promo.HVNT @[Z]\xC3\x89\xC4\xB0"),
              "promo.hvnt @[z]\xC3\x89\xC4\xB0");
    EXPECT_EQ(hv::ascii_lower('Q'), 'q');
    EXPECT_EQ(hv::ascii_lower('\xC3'), '\xC3');
}

TEST(Utf16AndLatin1, ConvertToUtf8) {
    using Bytes = std::vector<uint8_t>;
    EXPECT_EQ(hv::utf16be_to_utf8(Bytes{0, 'H', 0, 'i', 0x20, 0xAC}), "Hi\xE2\x82\xAC");
    // The surrogate pair D83D DE00 combines into the single code point U+1F600, written as four
    // bytes.
    EXPECT_EQ(hv::utf16be_to_utf8(Bytes{0xD8, 0x3D, 0xDE, 0x00}), "\xF0\x9F\x98\x80"); // a pair
    EXPECT_EQ(hv::utf16be_to_utf8(Bytes{0xD8, 0x3D, 0, 'x'}), kFFFD + "x");            // lone high
    // A trailing odd byte yields nothing, and a lone low surrogate becomes U+FFFD.
    EXPECT_EQ(hv::utf16be_to_utf8(Bytes{0xDE, 0x00, 0, 'y', 0}), kFFFD + "y"); // lone low, odd byte
    // Latin-1 bytes are their own code points, so 0xE9 becomes C3 A9 and 0xFF becomes C3 BF.
    EXPECT_EQ(hv::latin1_to_utf8(Bytes{'C', 'a', 'f', 0xE9, 0xFF}), "Caf\xC3\xA9\xC3\xBF");
}

} // namespace
