// Fill layers: the colour of "SoCo", "GdFl" and "PtFl" blocks, the gradient warning, and pixels
// for fill layers that have no channel pixels, with and without a vector mask.
#include "psd/psd_fill.h"
#include "psd/psd_layers.h"
#include "psd/psd_vector.h"
#include "psd_fixtures.h"
#include "psd_parsed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

using namespace tc::psd;
using psdtest::Bytes;
using psdtest::Desc;
using psdtest::Writer;

namespace {

using Edges = std::array<int32_t, 4>;
// Returns the rectangle as left, top, right, bottom, so a test can compare all four edges in one
// expectation.
Edges edges(const PsdLayerRecord& r) { return {r.left, r.top, r.right, r.bottom}; }

// Writes the u32 value 16 ahead of the descriptor bytes. The "too short for a descriptor" case
// below is this header alone, with no descriptor after it.
Bytes fill_block(const Desc& d) { return Writer().u32(16).raw(d.bytes()).b; }

// Builds a "SoCo"-style block whose descriptor holds one "Clr " object made by rgb_color.
Bytes solid(double r, double g, double b) {
    return fill_block(Desc().obj("Clr ", psdtest::rgb_color(r, g, b)));
}

// A gradient whose colour stops are descriptors in a list, as Photoshop writes them.
Bytes gradient() {
    // Two stops at locations 0 and 4096. Only the first stop's colour (10, 20, 30) is expected to
    // survive as the layer's solid colour.
    const Bytes stops = psdtest::list_value(
            {{"Objc", Desc().obj("Clr ", psdtest::rgb_color(10, 20, 30)).num("Lctn", 0).bytes()},
             {"Objc",
              Desc().obj("Clr ", psdtest::rgb_color(200, 100, 0)).num("Lctn", 4096).bytes()}});
    // The "Grad" object carries a name and the "Clrs" list of stops, wrapped in the same
    // 16-prefixed block as a solid fill.
    return fill_block(
            Desc().obj("Grad", Desc().text("Nm  ", u"Custom").item("Clrs", "VlLs", stops)));
}

} // namespace

// Each case is read into a fresh record and a fresh warning list. Only "GdFl" warns, even when the
// gradient has no colour. A key that is not a fill key leaves rec.fill unset rather than falling
// back.
TEST(FillBlock, ColourWarningAndFallback) {
    // The warning quotes the record's name, so rec.name is set to "Backdrop" for every case.
    const std::string gradientWarning = "'Backdrop': gradient fill imported as a solid colour";
    struct Case {
        const char* what;
        const char* key;
        Bytes block;
        std::optional<PsdRgb> fill;
        bool warns;
    };
    // Cases that read a fill key but find no usable colour get kFillFallbackColor. Examples are an
    // empty gradient, a pattern with only a name, an item of unknown type "XXXX", and a header
    // with no descriptor.
    const Case cases[] = {
            {"solid colour", "SoCo", solid(255, 0, 0), PsdRgb{255, 0, 0}, false},
            {"gradient: first stop", "GdFl", gradient(), PsdRgb{10, 20, 30}, true},
            {"gradient without a colour", "GdFl", fill_block(Desc()), kFillFallbackColor, true},
            {"pattern without a colour", "PtFl", fill_block(Desc().text("Nm  ", u"Bubbles")),
             kFillFallbackColor, false},
            {"unreadable descriptor", "SoCo", fill_block(Desc().item("Clr ", "XXXX", {})),
             kFillFallbackColor, false},
            {"too short for a descriptor", "SoCo", Bytes{0, 0, 0, 16}, kFillFallbackColor, false},
            {"not a fill key", "lfx2", solid(255, 0, 0), std::nullopt, false},
    };
    for (const Case& c : cases) {
        PsdLayerRecord rec;
        rec.name = "Backdrop";
        std::vector<std::string> warnings;
        read_fill_block(c.key, c.block, rec, warnings);
        // Streaming c.what names the failing case, because all cases share one test.
        EXPECT_EQ(rec.fill, c.fill) << c.what;
        EXPECT_EQ(warnings, c.warns ? std::vector{gradientWarning} : std::vector<std::string>{})
                << c.what;
    }
}

// With no vector mask, the fill covers the whole 8 x 4 canvas. That is 8 * 4 pixels of 4 bytes,
// 128 bytes in all, each {255, 0, 0, 255}.
TEST(FillPixels, CanvasSizedWithoutAMask) {
    PsdLayerRecord rec;
    rec.fill = PsdRgb{255, 0, 0};
    make_fill_pixels(rec, 8, 4);
    EXPECT_EQ(edges(rec), (Edges{0, 0, 8, 4}));
    ASSERT_EQ(rec.pixels.size(), 8u * 4 * 4);
    for (size_t i = 0; i < rec.pixels.size(); i += 4)
        ASSERT_EQ(Bytes(rec.pixels.begin() + i, rec.pixels.begin() + i + 4),
                  (Bytes{255, 0, 0, 255}));

    // Without a fill colour the record is left alone, so make_fill_pixels can be called on every
    // record.
    PsdLayerRecord none; // not a fill layer: nothing happens
    make_fill_pixels(none, 8, 4);
    EXPECT_TRUE(none.pixels.empty());
}

// The mask rectangle runs from x 2.5 to 6 and y 1 to 3. The layer takes the pixel edges 2..6 by
// 1..3, which is 4 x 2 pixels. Column 2 is only half covered (alpha 128), while column 3 (byte 7
// is its alpha) is fully covered.
TEST(FillPixels, ShapedByTheVectorMask) {
    PsdLayerRecord rec;
    rec.fill = PsdRgb{0, 128, 255};
    rec.vectorMask =
            read_vector_mask(psdtest::PathBlock(256, 128).rect(2.5, 1, 6, 3).bytes(), 256, 128);
    // ASSERT stops the test before make_fill_pixels if the path block did not parse into a mask.
    ASSERT_TRUE(rec.vectorMask);
    make_fill_pixels(rec, 256, 128);
    EXPECT_EQ(edges(rec), (Edges{2, 1, 6, 3}));
    ASSERT_EQ(rec.pixels.size(), 4u * 2 * 4);
    EXPECT_EQ(Bytes(rec.pixels.begin(), rec.pixels.begin() + 4), (Bytes{0, 128, 255, 128})); // half
    EXPECT_EQ(rec.pixels[7], 255);

    // The path lies entirely at negative coordinates, so clipping to the canvas leaves nothing.
    // The layer ends up with no pixels and an empty rectangle.
    PsdLayerRecord outside; // a mask wholly off the canvas leaves the layer without pixels
    outside.fill = PsdRgb{1, 2, 3};
    outside.vectorMask =
            read_vector_mask(psdtest::PathBlock(256, 128).rect(-20, -20, -4, -4).bytes(), 256, 128);
    make_fill_pixels(outside, 256, 128);
    EXPECT_TRUE(outside.pixels.empty());
    EXPECT_TRUE(PsdRect({outside.left, outside.top, outside.right, outside.bottom}).empty());
}

namespace {

// A layer-information block with one normal layer named "Fill": no channels, an empty rectangle,
// and the given tagged blocks in its extra data.
Bytes fill_layer_info(const std::vector<std::pair<std::string, Bytes>>& blocks) {
    // The extra data holds a zero mask length, a zero blending-ranges length, the Pascal name and
    // then the tagged blocks.
    Writer extra;
    extra.u32(0).u32(0);                      // no mask data, no blending ranges
    // The name length is 1 byte and the name 4 bytes; 3 zero bytes bring the total to 8.
    extra.u8(4).raw("Fill").raw(Bytes(3, 0)); // Pascal name padded to a multiple of 4
    // Each tagged block is written as "8BIM", its four-character key, a u32 length and the data.
    for (const auto& [key, data] : blocks)
        extra.raw("8BIM").raw(key).u32(uint32_t(data.size())).raw(data);
    Writer w;
    // The layer count is 1.
    w.u16(1);
    w.i32(0).i32(0).i32(0).i32(0).u16(0); // rectangle, no channels
    // The blend signature and the "norm" key come first. Then follow opacity 255 and zero bytes
    // for clipping, flags and filler.
    w.raw("8BIMnorm").u8(255).u8(0).u8(0).u8(0);
    // The extra data's length must come before it, or the reader would take the name bytes as a
    // length.
    w.u32(uint32_t(extra.b.size())).raw(extra.b);
    return w.b;
}

} // namespace

TEST(FillPixels, FillLayerRecordWithoutChannels) {
    PsdFormat format;
    format.width = 6;
    format.height = 5;
    std::vector<std::string> warnings;
    PsdBudget budget;
    // The record has no channels and an empty rectangle. The "SoCo" block alone makes it a fill
    // layer, widened to the 6 x 5 canvas.
    auto records = read_layer_info(fill_layer_info({{"SoCo", solid(255, 0, 0)}}), format, warnings,
                                   budget);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(records[0].width(), 6);
    EXPECT_EQ(records[0].height(), 5);
    ASSERT_EQ(records[0].pixels.size(), 6u * 5 * 4);
    // Checking the last pixel shows the fill reaches the bottom-right corner, not just the start
    // of the buffer.
    EXPECT_EQ(Bytes(records[0].pixels.end() - 4, records[0].pixels.end()), (Bytes{255, 0, 0, 255}));

    // The same warnings vector and budget are reused. The first read added no warnings, so
    // afterwards the vector holds only the gradient warning.
    records = read_layer_info(
            fill_layer_info({{"GdFl", gradient()},
                             {"vmsk", psdtest::PathBlock(8, 8).rect(1, 1, 3, 4).bytes()}}),
            format, warnings, budget);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(warnings,
              std::vector<std::string>{"'Fill': gradient fill imported as a solid colour"});
    const PsdLayerRecord& shaped = records[0];
    // The path is a fraction of the canvas: (1/8 .. 3/8) × 6 wide, (1/8 .. 4/8) × 5 high.
    EXPECT_EQ(edges(shaped), (Edges{0, 0, 3, 3}));
    ASSERT_EQ(shaped.pixels.size(), 3u * 3 * 4);
    // Byte 16 starts pixel 4, which is row 1, column 1 of the 3-wide layer. That pixel lies wholly
    // inside the path, so it takes the first stop's colour at full alpha.
    EXPECT_EQ(Bytes(shaped.pixels.begin() + 16, shaped.pixels.begin() + 20),
              (Bytes{10, 20, 30, 255}));
}

namespace {

struct FillFiles : psdtest::SourceTest {};

} // namespace

PSD_OWN_AND_SHARED(FillFiles);

TEST_P(FillFiles, ColoursOfFillBlocksAndTheirLayers) {
    const Bytes file = bytes("adjustment-fillers.psd");
    // The sample file has two "SoCo" blocks; read_fill_color is checked on each block's bytes.
    const auto solids = psdtest::find_blocks(file, "SoCo");
    ASSERT_EQ(solids.size(), 2u);
    EXPECT_EQ(read_fill_color(solids[0]), (PsdRgb{102, 102, 102}));
    EXPECT_EQ(read_fill_color(solids[1]), (PsdRgb{16, 9, 100}));
    const auto gradients = psdtest::find_blocks(file, "GdFl");
    ASSERT_EQ(gradients.size(), 1u);
    EXPECT_EQ(read_fill_color(gradients[0]), (PsdRgb{10, 0, 178}));
    const auto patterns = psdtest::find_blocks(file, "PtFl");
    ASSERT_EQ(patterns.size(), 1u);
    // For a pattern, read_fill_color gives no colour. read_fill_block, by contrast, substitutes
    // kFillFallbackColor in the same situation.
    EXPECT_EQ(read_fill_color(patterns[0]), std::nullopt);

    const psdtest::Parsed p = psdtest::parse(file);
    ASSERT_TRUE(p.ok) << p.error;
    // The warning is searched for rather than compared exactly, so other warnings from the file do
    // not break the test.
    EXPECT_NE(std::find(p.doc.warnings.begin(), p.doc.warnings.end(),
                        "'Polygon 2': gradient fill imported as a solid colour"),
              p.doc.warnings.end());
    // The colour fill has no path: it covers the canvas in its colour; the pattern is mid grey.
    for (const PsdLayer& l : p.doc.layers) {
        if (l.name == "Color Fill 1") {
            EXPECT_EQ(uint32_t(l.width), p.doc.width);
            EXPECT_EQ(Bytes(l.pixels.begin(), l.pixels.begin() + 4), (Bytes{102, 102, 102, 255}));
        }
        // The centre offset is (row h/2 * width + column w/2) * 4 bytes. For example, a 10 x 6
        // layer gives (3 * 10 + 5) * 4 = 140.
        if (l.name == "Ellipse 1") {
            const size_t centre =
                    (size_t(l.height / 2) * size_t(l.width) + size_t(l.width / 2)) * 4;
            EXPECT_EQ(Bytes(l.pixels.begin() + long(centre), l.pixels.begin() + long(centre) + 4),
                      (Bytes{128, 128, 128, 255}));
        }
    }
}
