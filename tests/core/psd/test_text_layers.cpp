// Text layers: the engine-data key search, the type tool block with its transform, the warning for
// a broken block, and the text layers of whole files.
#include "psd/psd_layers.h"
#include "psd/psd_text.h"
#include "psd_fixtures.h"
#include "psd_parsed.h"

#include <gtest/gtest.h>

#include <string>

using namespace tc::psd;
using psdtest::Bytes;
using psdtest::Desc;
using namespace std::string_literals;

namespace {

// Wraps the string's bytes as a `uint8_t` span and scans them into a fresh `PsdTextInfo`, so each
// call starts from the defaults the tests below expect (size 24, opaque black).
PsdTextInfo scan(std::string_view data) {
    PsdTextInfo info;
    scan_engine_data(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), info);
    return info;
}

// Builds a type tool block from the descriptor with the given `xy` and `yy` transform entries; the
// defaults `xy = 0`, `yy = 1` give a scale of 1, so the size comes through unscaled.
PsdTextInfo type_tool(const Desc& d, double xy = 0, double yy = 1) {
    return read_type_tool(psdtest::type_tool_block(d, xy, yy));
}

// Compares in r, g, b, a order, while engine data lists alpha first: `[ 1.0 0.2 0.4 0.6 ]` is
// expected as (0.2, 0.4, 0.6, 1.0), so the first value moves to the end.
void expect_color(const PsdTextInfo& info, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(info.color[0], r);
    EXPECT_FLOAT_EQ(info.color[1], g);
    EXPECT_FLOAT_EQ(info.color[2], b);
    EXPECT_FLOAT_EQ(info.color[3], a);
}

} // namespace

// Only the style run's settings are taken, even when the same keys appear earlier in the data.
TEST(EngineData, SizeAndColourComeFromTheStyleRun) {
    // Values before "/StyleRun" belong to other settings (the style sheet) and are not taken.
    PsdTextInfo info =
            scan("/FontSize 99 /FillColor << /Values [ 1 1 1 1 ] >> /StyleRun << "
                 "/FontSize 12.5 /FillColor << /Type 1 /Values [ 1.0 0.2 0.4 0.6 ] >> >>");
    EXPECT_FLOAT_EQ(info.size, 12.5f);
    expect_color(info, 0.2f, 0.4f, 0.6f, 1.0f);

    // Without a "/StyleRun" the search runs from offset 0, and whitespace between a key and its
    // number is skipped; `[ .5 0 1 0 ]` gives alpha 0.5 and colour (0, 1, 0).
    info = scan("/FontSize \n\t 40 /FillColor << /Values [ .5 0 1 0 ] >>"); // no style run: from 0
    EXPECT_FLOAT_EQ(info.size, 40);
    expect_color(info, 0, 1, 0, 0.5f);

    info = scan("/StyleRun << /FontSize 1.2.3 /FillColor << /Values [ 1 0.5 0.5 ] >> >>");
    EXPECT_FLOAT_EQ(info.size, 24); // a run that does not convert is no number
    expect_color(info, 0, 0, 0, 1); // three numbers are not a colour

    expect_color(scan("/StyleRun << /FontSize 10 >>"), 0, 0, 0, 1);
}

// Justification 1 maps to alignment 2 and 2 maps to 1; 0, 3 and a value that is no number all give
// 0.
TEST(EngineData, Justification) {
    const std::pair<const char*, int> cases[] = {
            {"/Justification 0 ", 0}, {"/Justification 1 ", 2}, {"/Justification 2 ", 1},
            {"/Justification 3 ", 0}, {"/Justification x ", 0},
    };
    for (auto [data, alignment] : cases) EXPECT_EQ(scan(data).alignment, alignment) << data;
    EXPECT_EQ(scan("/Justification 1").alignment, 2); // 16 bytes are enough
}

// The first name is big-endian UTF-16 after the bytes FE FF and is expected back as "Ar"; the
// style sheet's names follow the font set and must not be counted as fonts.
TEST(EngineData, FontFromTheFontSet) {
    const std::string set = " /FontSet [ << /Name (\xFE\xFF\x00"
                            "A\x00r) >> << /Name (Second) >> ] /StyleSheetSet "
                            "[ << /Name (Sheet) >> ]"s;
    struct Case {
        std::string data;
        std::string font;
    };
    // "/Font" picks a name of the font set by index; an index that is negative or past the last
    // font falls back to the first name.
    const Case cases[] = {
            {"/StyleRun << /Font 1 >>" + set, "Second"},
            {"/StyleRun << /Font 5 >>" + set, "Ar"},             // past the end: the first name
            {"/StyleRun << /Font -1 >>" + set, "Ar"},            // negative: index 0
            {"/StyleRun << /Font x /Font 1 >>" + set, "Second"}, // the first /Font that converts
            {"/Font 1 /StyleRun << /FontSize 3 >>" + set, "Ar"}, // /Font before the style run
            {"/StyleRun << /Font 2 >>" + set, "Ar"}, // names after the sheet set are not fonts
            {"/StyleRun << /Font 0 >> /FontSet [ /Name (A\\)b\\\\c) ]", "A)b\\c"}, // escapes
            {"/StyleRun << /Font 0 >> /FontSet [ /Name (Caf\xE9) ]",
             "Caf\xEF\xBF\xBD"}, // lossy UTF-8
            {"/StyleRun << /Font 0 >> /FontSet [ /Name (\xFE\xFF\x00"
             "A\x00) ]"s,
             "A"}, // odd byte dropped
            {"/StyleRun << /Font 0 >> /Name (NotInASet)", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(scan(c.data).font, c.font) << c.data;
}

// Carriage returns in the text become newlines and trailing ones are dropped; the size 12 is
// scaled by the transform, here yy = 2, giving 24.
TEST(TypeTool, TextAndTransformScale) {
    const Desc d = Desc().text("Txt ", u"Line 1\rLine 2\r\r")
                           .tdta("EngineData", "/StyleRun << /FontSize 12 /Font 0 >> /FontSet "
                                               "[ << /Name (Arial) >> ] /Justification 2");
    PsdTextInfo info = type_tool(d, 0, 2);
    EXPECT_EQ(info.text, "Line 1\nLine 2");
    EXPECT_EQ(info.font, "Arial");
    EXPECT_EQ(info.alignment, 1);
    EXPECT_FLOAT_EQ(info.size, 24);

    EXPECT_FLOAT_EQ(type_tool(d, 0, 0.00005).size, 12); // too small a scale is ignored
    // With xy = 3 and yy = 4 the scale is sqrt(3² + 4²) = 5, so 12 × 5 = 60.
    EXPECT_FLOAT_EQ(type_tool(d, 3, 4).size, 60);       // the scale uses xy and yy
    EXPECT_FLOAT_EQ(type_tool(d, 0, 1e300).size, 12);   // out of float range: unscaled
    EXPECT_FLOAT_EQ(type_tool(Desc().text("Txt ", u"x"), 0, 2).size, 48); // default size 24
}

TEST(TypeTool, ValuesOfTheWrongKindAreIgnored) {
    // "Txt " given as a number and "EngineData" as text are not read, so the text stays empty and
    // the size stays at 24.
    const PsdTextInfo info = type_tool(Desc().num("Txt ", 1).text("EngineData", u"/FontSize 3"));
    EXPECT_EQ(info.text, "");
    EXPECT_FLOAT_EQ(info.size, 24);
}

// A block cut to 20 bytes makes `read_type_tool` throw, while `read_text_layer_block` turns the
// same failure into one warning carrying the layer's name and leaves `rec.text` unset.
TEST(TypeTool, BrokenBlocksBecomeALayerWarning) {
    const Bytes good = psdtest::type_tool_block(Desc().text("Txt ", u"Hello"));
    EXPECT_THROW(read_type_tool(Bytes(good.begin(), good.begin() + 20)), PsdError);

    PsdLayerRecord rec;
    rec.name = "Title";
    std::vector<std::string> warnings;
    read_text_layer_block(Bytes(good.begin(), good.begin() + 20), rec, warnings);
    EXPECT_FALSE(rec.text);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "text layer 'Title': unexpected end of file at offset 18 (need 8 bytes)");

    warnings.clear();
    // An unknown item type inside the descriptor is reported the same way, as a warning rather
    // than a thrown error.
    read_text_layer_block(psdtest::type_tool_block(Desc().item("Txt ", "XXXX", {})), rec, warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "text layer 'Title': unknown descriptor type 'XXXX'");

    warnings.clear();
    // The same record is reused: a well-formed block adds no warning and sets `rec.text`.
    read_text_layer_block(good, rec, warnings);
    EXPECT_TRUE(warnings.empty());
    ASSERT_TRUE(rec.text);
    EXPECT_EQ(rec.text->text, "Hello");
}

namespace {

// The settings expected of one type layer, with colour in r, g, b, a order as `PsdTextInfo` holds
// it.
struct FileText {
    std::string text;
    std::string font;
    float size;
    float color[4];
    int alignment;
};

void expect_text(const PsdTextInfo& info, const FileText& want) {
    EXPECT_EQ(info.text, want.text);
    EXPECT_EQ(info.font, want.font);
    // Size and colour are compared with tolerances because values such as the 0.00002 channels of
    // type-layer.psd come out of floating-point data.
    EXPECT_NEAR(info.size, want.size, 1e-4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(info.color[i], want.color[i], 1e-6) << i;
    EXPECT_EQ(info.alignment, want.alignment);
}

} // namespace

namespace {

struct TypeToolFiles : psdtest::SourceTest {};

} // namespace

// Instantiates the parameterised tests for each source; `GetParam()` is compared with
// `psdtest::Source::Own` below to choose file lists.
PSD_OWN_AND_SHARED(TypeToolFiles);

TEST_P(TypeToolFiles, TextSettingsOfWholeFiles) {
    struct Case {
        const char* file;
        std::vector<FileText> texts; // in file order
    };
    const Case cases[] = {
            {"text.psd", {{"Line 1\nLine 2\nLine 3 and text", "ArialMT", 13, {0, 0, 0, 1}, 0}}},
            {"layers/type-layer.psd", {{"A", "ArialMT", 30, {1, 0.00002f, 0.00002f, 1}, 1}}},
            {"pen-text.psd",
             {{"Vodka vodka", "Courier", 12, {0, 0, 0, 1}, 0},
              {"\xD0\x91\xD0\xBE\xD1\x80\xD0\xB8\xD1\x81 \xD0\xB5\xD0\xBB\xD1\x8C\xD1\x86\xD0\xB8\xD0\xBD",
               "TimesNewRomanPSMT",
               30,
               {0, 0, 0, 1},
               0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Every "TySh" block of the file is read directly, in file order, and the count must equal
        // the number of expected layers.
        const auto blocks = psdtest::find_blocks(bytes(c.file), "TySh");
        ASSERT_EQ(blocks.size(), c.texts.size());
        for (size_t i = 0; i < blocks.size(); ++i)
            expect_text(read_type_tool(blocks[i]), c.texts[i]);
    }
}

// Every file with type layers opens with text data on them and no text-layer warning.
TEST_P(TypeToolFiles, FilesOpenWithTextLayers) {
    // Each source has its own set of files with type layers, so the list depends on the parameter.
    const std::vector<std::string> files =
            GetParam() == psdtest::Source::Own
                    ? std::vector<std::string>{"text.psd",
                                               "text.psb",
                                               "pen-text.psd",
                                               "pen-text.psb",
                                               "layers/type-layer.psd",
                                               "adjustment-fillers.psd"}
                    : std::vector<std::string>{"text.psd",
                                               "text.psb",
                                               "pen-text.psd",
                                               "pen-text.psb",
                                               "layers/type-layer.psd",
                                               "layers-minimal/type-layer.psd",
                                               "masks.psd",
                                               "masks.psb",
                                               "masks2.psd",
                                               "masks2.psb",
                                               "artboard.psd",
                                               "blend-and-clipping.psd",
                                               "clip-adjustment.psd",
                                               "layer_effects.psd",
                                               "effect-stroke-gradient.psd",
                                               "transparency/fill-opacity.psd",
                                               "adjustment-fillers.psd"};
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        const psdtest::Parsed p = psdtest::parse(bytes(f));
        ASSERT_TRUE(p.ok) << p.error;
        int texts = 0;
        // Counts the layers that came out with text data; each listed file must give at least one.
        for (const PsdLayer& layer : p.doc.layers) texts += layer.text ? 1 : 0;
        EXPECT_GT(texts, 0);
        // A warning containing "text layer '" would mean a type tool block failed to read while
        // the file still opened.
        for (const std::string& w : p.doc.warnings)
            EXPECT_EQ(w.find("text layer '"), std::string::npos) << w;
    }
    // Through the full parser, text.psd must give the same text that reading its block directly
    // gave above.
    const psdtest::Parsed p = psdtest::parse(bytes("text.psd"));
    bool found = false;
    for (const PsdLayer& layer : p.doc.layers)
        if (layer.text && layer.text->text == "Line 1\nLine 2\nLine 3 and text") found = true;
    EXPECT_TRUE(found);
}
