// JSON reader and writer: accepted grammar, error texts with positions, the writer's exact text,
// typed accessors and rounding.
#include "json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tc::JsonValue;

namespace {

// Fails the test with the text and the error when parsing fails, and returns the parsed value
// either way.
JsonValue parse_ok(std::string_view text) {
    JsonValue v;
    std::string error;
    EXPECT_TRUE(tc::parse_json(text, v, error)) << text << " -> " << error;
    return v;
}

// v starts as a number so that a failed parse is seen to reset it to Null rather than leave a
// partial or earlier value.
std::string parse_error(std::string_view text) {
    JsonValue v = JsonValue::number(7);
    std::string error;
    EXPECT_FALSE(tc::parse_json(text, v, error)) << text;
    EXPECT_EQ(v.kind(), JsonValue::Kind::Null) << "no partial value for " << text;
    return error;
}

} // namespace

TEST(JsonRead, WhiteSpaceAroundEveryToken) {
    JsonValue v = parse_ok(" \t\r\n{ \n\"a\" \t:\r [ \n] \n}\r\n ");
    ASSERT_TRUE(v.is_object());
    ASSERT_EQ(v.members().size(), 1u);
    EXPECT_TRUE(v.find("a")->is_array());
    EXPECT_TRUE(v.find("a")->items().empty());
}

// The "raw" string holds a literal tab between "tab" and "here", which the reader takes as it is
// instead of refusing it.
TEST(JsonRead, ValuesOfEveryKind) {
    JsonValue v = parse_ok(R"({"n":null,"t":true,"f":false,"num":-12.5e1,"s":"x\"\\\/\b\f\n\r\ty",)"
                           R"("a":[1,[2,{}]],"o":{"k":"v"},"raw":"tab	here"})");
    EXPECT_EQ(v.find("n")->kind(), JsonValue::Kind::Null);
    EXPECT_TRUE(v.find("t")->as_bool());
    EXPECT_FALSE(v.find("f")->as_bool());
    EXPECT_EQ(v.find("num")->as_number(), -125.0);
    EXPECT_EQ(v.find("s")->as_string(), "x\"\\/\b\f\n\r\ty");
    EXPECT_EQ(v.find("a")->items()[1].items()[0].as_number(), 2.0);
    EXPECT_EQ(v.get_object("o")->get_string("k", ""), "v");
    EXPECT_EQ(v.find("raw")->as_string(), "tab\there"); // control characters taken as they are
}

// With a repeated key only the later value is kept.
TEST(JsonRead, DuplicateKeyKeepsLastValue) {
    EXPECT_EQ(parse_ok(R"({"a":1,"a":2})").get_int("a", 0), 2);
}

TEST(JsonRead, UnicodeEscapes) {
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
            {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
            {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"}, // U+1F600 from its surrogate pair
            {R"("\uD83D")", "\xEF\xBF\xBD"},           // high half alone
            {R"("\uD83Dx")", "\xEF\xBF\xBDx"},
            {R"("\uDE00")", "\xEF\xBF\xBD"}, // low half alone
            {R"("\u0000")", std::string(1, '\0')},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_ok(c.text).as_string(), c.expected) << c.text;
}

// A leading '+' is accepted, while 1e999 is refused because it overflows a double; each refused
// number reports byte 0, where the number starts.
TEST(JsonRead, NumbersAcceptedAndRefused) {
    EXPECT_EQ(parse_ok("1e2").as_number(), 100.0);
    EXPECT_EQ(parse_ok("-0.5").as_number(), -0.5);
    EXPECT_EQ(parse_ok("+3").as_number(), 3.0);
    EXPECT_EQ(parse_ok("[7]").items()[0].as_number(), 7.0);
    for (const char* bad : {"1e", "--1", "1.2.3", "1e999", "-", ".", "1-2"})
        EXPECT_EQ(parse_error(bad), "JSON error at byte 0: bad number") << bad;
}

TEST(JsonRead, ErrorTextsAndPositions) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
            {"{\"a\":1}x", "trailing characters at 7"},
            {"{\"a\":1}  \n x", "trailing characters at 11"},
            {"{\"a\":tru}", "JSON error at byte 5: bad literal"},
            {"nul", "JSON error at byte 0: bad literal"},
            {"[1 2]", "JSON error at byte 3: expected ',' or ']'"},
            {"[1", "JSON error at byte 2: expected ',' or ']'"},
            {"{1:2}", "JSON error at byte 2: expected key"},
            {"{\"a\" 1}", "JSON error at byte 5: expected ':'"},
            {"{\"a\":1 \"b\":2}", "JSON error at byte 7: expected ',' or '}'"},
            {"", "JSON error at byte 0: unexpected end"},
            {"  ", "JSON error at byte 2: unexpected end"},
            {"[1,", "JSON error at byte 3: unexpected end"},
            {"[1,]", "JSON error at byte 3: bad number"},
            {"{\"a\":1,}", "JSON error at byte 7: bad number"},
            {"\"abc", "JSON error at byte 4: unterminated string"},
            {"\"ab\\", "JSON error at byte 4: unterminated string"},
            {"\"\\x\"", "JSON error at byte 2: bad escape"},
            {"\"\\u12G4\"", "JSON error at byte 3: bad \\u escape"},
            {"\"\\u12", "JSON error at byte 3: bad \\u escape"},
            {"\"\\uD800\\u00\"", "JSON error at byte 9: bad \\u escape"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

// kJsonMaxDepth nested arrays still parse; one more level fails at byte kJsonMaxDepth, the first
// bracket past the limit.
TEST(JsonRead, NestingIsLimited) {
    std::string ok(tc::kJsonMaxDepth, '[');
    ok += std::string(tc::kJsonMaxDepth, ']');
    parse_ok(ok);
    // Deep enough to exhaust the stack without a limit.
    std::string deep(100000, '[');
    EXPECT_EQ(parse_error(deep),
              "JSON error at byte " + std::to_string(tc::kJsonMaxDepth) + ": too deeply nested");
}

// The seven are the object, key "a", the array, its two zeros, key "b" and the empty object; with
// a budget of 6 the seventh, '{' at byte 19, is refused and v is reset to Null.
TEST(JsonRead, ValuesAreCountedAgainstTheirBudget) {
    // Containers, keys and members count alike: seven values here.
    const char* text = R"({"a": [0, 0], "b": {}})";
    JsonValue v;
    std::string error;
    EXPECT_TRUE(tc::parse_json(text, v, error, 7)) << error;
    EXPECT_FALSE(tc::parse_json(text, v, error, 6));
    EXPECT_EQ(error, "JSON error at byte 19: more than 6 values");
    EXPECT_EQ(v.kind(), JsonValue::Kind::Null);
}

// Two spaces per level, each member on its own line, keys in sorted order ("a" before "b" though
// put later), and empty containers written as [] and {}.
TEST(JsonWrite, ExampleLayout) {
    JsonValue v = JsonValue::object();
    v.put_array("b", {JsonValue::number(1), JsonValue::number(2.5)});
    v.put_bool("a", true);
    EXPECT_EQ(tc::write_json(v), "{\n  \"a\": true,\n  \"b\": [\n    1,\n    2.5\n  ]\n}");
    EXPECT_EQ(tc::write_json(JsonValue::array()), "[]");
    EXPECT_EQ(tc::write_json(JsonValue::object()), "{}");
    EXPECT_EQ(tc::write_json(JsonValue()), "null");

    JsonValue nested = JsonValue::object();
    nested.put("o", JsonValue::object());
    nested.put("x", v);
    EXPECT_EQ(tc::write_json(nested),
              "{\n  \"o\": {},\n  \"x\": {\n    \"a\": true,\n    \"b\": [\n      1,\n      2.5\n"
              "    ]\n  }\n}");
}

TEST(JsonWrite, KeysInByteOrder) {
    JsonValue v = JsonValue::object();
    for (const char* k : {"b", "\xC3\xA9", "B", "a", "aa", "_"}) v.put_int(k, 1);
    std::string order;
    for (const auto& [k, value] : v.members()) order += k + "|";
    // Byte order puts 'B' (0x42) before '_' (0x5F) before 'a', and "a" before "aa" as its prefix.
    EXPECT_EQ(order, "B|_|a|aa|b|\xC3\xA9|"); // bytes above 0x7F sort last
}

// -0 is written as "0"; large and small values are written in full without an exponent (1.5e20,
// 1e-7); infinity and NaN are written as "0".
TEST(JsonWrite, Numbers) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
            {3, "3"},
            {-0.0, "0"},
            {1e2, "100"},
            {0.30000001, "0.30000001"},
            {-2.5, "-2.5"},
            {0.1, "0.1"},
            {999999999999999, "999999999999999"},
            {1e15, "1000000000000000"},
            {1.5e20, "150000000000000000000"},
            {1e-7, "0.0000001"},
            {std::numeric_limits<double>::infinity(), "0"},
            {std::nan(""), "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(tc::format_json_number(c.value), c.text) << c.value;
}

// Enough digits are written for the reader to get the same double back, down to the smallest
// subnormal and up to the largest finite double.
TEST(JsonWrite, NumbersReadBackExactly) {
    for (double d : {0.1, 1.0 / 3, 123456.789e10, 5e-324, 1.7976931348623157e308, -2.2e-308}) {
        JsonValue v = parse_ok(tc::write_json(JsonValue::number(d)));
        EXPECT_EQ(v.as_number(), d);
    }
}

TEST(JsonWrite, StringEscapes) {
    EXPECT_EQ(tc::write_json(JsonValue::string("a\tb\x01"
                                               "c\"\\/\n\r\x1f\xE2\x82\xAC")),
              "\"a\\tb\\u0001c\\\"\\\\/\\n\\r\\u001f\xE2\x82\xAC\"");
}

// After one round trip the writer's text is stable: reading it and writing again gives the same
// bytes.
TEST(JsonWrite, WrittenTextReadsBackToSameText) {
    const char* text = R"({"k":[1,-2.25,"s\u0007",true,null,{"z":{},"y":[]}],"\u00e9":0.5})";
    std::string once = tc::write_json(parse_ok(text));
    EXPECT_EQ(tc::write_json(parse_ok(once)), once);
}

// number4 rounds to four decimals, halves away from zero; 0.3f is rounded to "0.3" instead of
// keeping its float error; -0.00004 rounds to -0, written "0"; put_float rounds the same way,
// 1.23456789 to 1.2346.
TEST(JsonBuild, RoundedFloat) {
    EXPECT_EQ(tc::write_json(JsonValue::number4(0.123456)), "0.1235");
    EXPECT_EQ(tc::write_json(JsonValue::number4(0.123456f)), "0.1235");
    EXPECT_EQ(tc::write_json(JsonValue::number4(0.3f)), "0.3");
    EXPECT_EQ(tc::write_json(JsonValue::number4(2.00005)), "2.0001"); // halves away from zero
    EXPECT_EQ(tc::write_json(JsonValue::number4(-0.00005)), "-0.0001");
    EXPECT_EQ(tc::write_json(JsonValue::number4(-0.00004)), "0");
    JsonValue o = JsonValue::object();
    o.put_float("f", 1.23456789);
    EXPECT_EQ(o.find("f")->as_number(), 1.2346);
}

// get_int truncates toward zero (-3.9 to -3) and clamps to the int64 range; a member of the wrong
// type, or none, gives the default; get_array gives an empty list and get_object null.
TEST(JsonAccess, TypedAccessorsWithDefaults) {
    JsonValue v = parse_ok(R"({"i":-3.9,"big":1e30,"small":-1e30,"s":"txt","f":0.1,)"
                           R"("a":[1,2],"o":{"x":1},"b":true})");
    EXPECT_EQ(v.get_int("i", 9), -3); // toward zero
    EXPECT_EQ(v.get_int("big", 9), INT64_MAX);
    EXPECT_EQ(v.get_int("small", 9), INT64_MIN);
    EXPECT_EQ(v.get_int("s", 9), 9);
    EXPECT_EQ(v.get_int("missing", 9), 9);
    EXPECT_EQ(v.get_float("f", 5), 0.1f);
    EXPECT_EQ(v.get_float("b", 5), 5);
    EXPECT_EQ(v.get_string("s", "d"), "txt");
    EXPECT_EQ(v.get_string("i", "d"), "d");
    EXPECT_EQ(v.get_array("a").size(), 2u);
    EXPECT_TRUE(v.get_array("o").empty());
    EXPECT_NE(v.get_object("o"), nullptr);
    EXPECT_EQ(v.get_object("a"), nullptr);

    JsonValue arr = parse_ok("[1]"); // not an object: every accessor gives its default
    EXPECT_EQ(arr.get_int("0", 4), 4);
    EXPECT_EQ(arr.get_string("0", "d"), "d");
    EXPECT_TRUE(arr.get_array("0").empty());
    EXPECT_EQ(arr.get_object("0"), nullptr);
}
