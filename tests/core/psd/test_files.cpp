// Whole Photoshop files. Our own fixtures open with the layers they were written with and give
// back their pictures exactly, at every depth, format, packing and colour mode; the real files of
// the shared folder, when it is there, open or fail with the text for their colour mode or depth.
// Over both: chosen files show the layers a designer sees, and cut and damaged files fail or
// warn as they should.
#include "psd/psd_layers.h"
#include "psd_fixtures.h"
#include "psd_parsed.h"

#include "codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <tuple>

using namespace tc::psd;
using psdtest::Bytes;
using psdtest::parse;
using psdtest::Parsed;
using psdtest::Source;
namespace fs = std::filesystem;

namespace {

// Offsets of a PSD/PSB file's sections, read straight from its header.
struct Sections {
    // Byte offsets in the file: colorData is where the colour-mode data's length field sits, just
    // after the 26-byte header; resources is the image-resources length field; layerLength is the
    // layer-and-mask length field; S is the first byte that length covers and E the first byte
    // after it.
    uint64_t colorData = 26, resources = 0, layerLength = 0, S = 0, E = 0;
};

Sections sections_of(const Bytes& b) {
    // Byte 5 is the low byte of the big-endian version field at bytes 4–5, which is 2 for a PSB
    // file, so the reader is told which format it is reading.
    PsdReader r(b, b[5] == 2);
    Sections s;
    // The colour-mode data's 4-byte length comes straight after the fixed 26-byte header.
    r.seek(26);
    // The colour-mode data is skipped by its own length, so resources lands on the next section
    // whatever that data holds.
    r.skip(r.read_u32());
    s.resources = r.position();
    // The image resources are skipped the same way, leaving the reader on the layer-and-mask
    // length.
    r.skip(r.read_u32());
    s.layerLength = r.position();
    // In the PSD format this length takes 4 bytes in a PSD file and 8 in a PSB one, so S depends
    // on the version read above.
    const uint64_t L = r.read_length();
    s.S = r.position();
    // E is where the composite image data begins; for example S = 2000 and L = 500 give E = 2500.
    s.E = s.S + L;
    return s;
}

// Anything other than these four modes prints as "?", which shows up in a summary instead of
// failing here.
const char* mode_name(int32_t mode) {
    switch (mode) {
    case TC_PSD_GRAYSCALE: return "Grayscale";
    case TC_PSD_RGB: return "RGB";
    case TC_PSD_CMYK: return "CMYK";
    case TC_PSD_DUOTONE: return "Duotone";
    default: return "?";
    }
}

// Checks what holds in every file that opens (parents come before their members, are groups and
// one level up; effective values follow the parent; pixels exactly for layers with a size, never
// for groups; the merged image is canvas-sized) and describes the file in one line: canvas,
// colour mode, depth, format, the layers top first with groups in braces, the size of layers
// with pixels, "hidden" and "text" marks, and the number of warnings.
std::string check_and_describe(const PsdHandle* h) {
    PsdInfo info{};
    EXPECT_EQ(tc_psd_info(h, &info), 0);
    int32_t cw = 0, ch = 0;
    const uint8_t* composite = tc_psd_composite_pixels(h, &cw, &ch);
    // A merged image comes back exactly when the info says the file has one, and then it has the
    // canvas size.
    EXPECT_EQ(composite != nullptr, info.hasComposite != 0);
    if (composite) {
        EXPECT_EQ(uint32_t(cw), info.width);
        EXPECT_EQ(uint32_t(ch), info.height);
    }
    std::string s = std::to_string(info.width) + "x" + std::to_string(info.height) + " " +
                    mode_name(info.colorMode) + " " + std::to_string(info.depth) + "-bit" +
                    (info.isPsb ? " PSB" : "") + (composite ? "" : " without merged image") + ":";
    // open counts the groups whose "{" is written but not yet closed, which matches the depth of
    // the layer being written.
    int open = 0;
    for (int32_t i = 0; i < info.layerCount; ++i) {
        PsdLayerInfo L{};
        EXPECT_EQ(tc_psd_layer_info(h, i, &L), 0);
        if (L.parent >= 0) {
            PsdLayerInfo P{};
            // A parent must have a smaller index, so groups are listed before their members.
            EXPECT_LT(L.parent, i);
            EXPECT_EQ(tc_psd_layer_info(h, L.parent, &P), 0);
            EXPECT_TRUE(P.isGroup);
            EXPECT_EQ(L.depth, P.depth + 1);
            // The small tolerance allows for float rounding when the parent's opacity is
            // multiplied in.
            EXPECT_LE(L.effectiveOpacity, P.effectiveOpacity + 1e-6f);
            EXPECT_EQ(L.effectiveVisible, L.visible && P.effectiveVisible);
        } else {
            EXPECT_EQ(L.depth, 0);
        }
        int32_t w = -1, hh = -1;
        const uint8_t* px = tc_psd_layer_pixels(h, i, &w, &hh);
        // Pixels come back for exactly the layers with a positive width and height, so empty
        // layers and groups get null.
        EXPECT_EQ(px != nullptr, L.width > 0 && L.height > 0);
        if (px) {
            // Only the area is compared, since the returned width and height may be given in a
            // different form from the record's.
            EXPECT_EQ(w * hh, L.width * L.height);
        }
        if (L.isGroup) {
            EXPECT_EQ(px, nullptr);
        }
        // Closing braces are written until the string's nesting matches this layer's depth, e.g.
        // "Group 1 {Layer 1 8x8" becomes "...8x8}" before Background at depth 0.
        for (; open > L.depth; --open) s += "}";
        // No separator follows an opening brace, one space follows the header's colon and a comma
        // separates everything else, so group.psd gives "16x16 RGB 8-bit: Group 1 {Layer 1 8x8},
        // Background 16x16".
        s += s.back() == '{' ? "" : s.back() == ':' ? " " : ", ";
        s += L.name;
        if (px) s += " " + std::to_string(L.width) + "x" + std::to_string(L.height);
        if (!L.visible) s += " hidden";
        if (L.hasText) s += " text";
        // The comma operator writes the brace and raises the nesting count in one statement.
        if (L.isGroup) s += " {", ++open;
    }
    // Groups still open after the last layer are closed here, so every "{" gets its "}".
    for (; open > 0; --open) s += "}";
    const std::string warnings = info.warnings;
    if (!warnings.empty()) {
        // Warnings arrive as one text with a newline between entries, so a text holding one
        // newline counts as 2 warnings.
        const auto n = std::count(warnings.begin(), warnings.end(), '\n') + 1;
        s += " [" + std::to_string(n) + (n == 1 ? " warning]" : " warnings]");
    }
    return s;
}

// The suffix the library appends to every unsupported-colour-mode error; the expected texts below
// add it to the mode name.
const std::string kConvert = " \xE2\x80\x94 convert to RGB in Photoshop first";

struct PsdFilesOnDisk : ::testing::Test {
    // Each test in this fixture runs hv_register_codecs before opening any file.
    void SetUp() override { hv_register_codecs(); }
};

} // namespace

// [SECTION] Our own files

TEST_F(PsdFilesOnDisk, EveryOwnFileOpensWithItsSummaryOrFailsWithItsText) {
    // Keyed by the path relative to the own folder; each value is either the check_and_describe
    // line or, for files that must not open, the exact tc_last_error text.
    const std::map<std::string, std::string> expected = {
            {"1layer.psd", "8x6 RGB 8-bit: Layer 1 6x4"},
            {"16bit5x5.psd",
             "5x5 RGB 16-bit: Background copy 2 1x3, Background copy 5x5, Background 5x5"},
            {"16bit5x5.psb",
             "5x5 RGB 16-bit PSB: Background copy 2 1x3, Background copy 5x5, Background 5x5"},
            {"2layers.psd", "24x16 RGB 8-bit: Layer 1 15x9, Background 24x16"},
            {"2layers.psb", "24x16 RGB 8-bit PSB: Layer 1 15x9, Background 24x16"},
            {"32bit5x5.psd",
             "5x5 RGB 32-bit: Background copy 2 1x3, Background copy 5x5, Background 5x5"},
            {"32bit5x5.psb",
             "5x5 RGB 32-bit PSB: Background copy 2 1x3, Background copy 5x5, Background 5x5"},
            {"adjustment-fillers.psd",
             "128x128 RGB 8-bit: TEXT 40x10 text, Ellipse 1 24x24, Polygon 2 37x38, "
             "Polygon 1 37x38, Color Fill 1 128x128, Background 128x128 [1 warning]"},
            {"colormodes/4x4_16bit_cmyk.psd",
             "4x4 CMYK 16-bit: Gradient Fill 1 4x4, Layer 1 [1 warning]"},
            {"colormodes/4x4_16bit_grayscale.psd",
             "4x4 Grayscale 16-bit: Gradient Fill 1 4x4, Layer 1 [1 warning]"},
            {"colormodes/4x4_16bit_lab.psd", "unsupported color mode: Lab" + kConvert},
            {"colormodes/4x4_16bit_multichannel.psd",
             "unsupported color mode: Multichannel" + kConvert},
            {"colormodes/4x4_1bit_bitmap.psd", "unsupported bit depth 1 (8, 16 and 32 supported)"},
            {"colormodes/4x4_32bit_grayscale.psd",
             "4x4 Grayscale 32-bit: Gradient Fill 1 4x4, Layer 1 [1 warning]"},
            {"colormodes/4x4_8bit_cmyk.psd",
             "4x4 CMYK 8-bit: Gradient Fill 1 4x4, Layer 1 [1 warning]"},
            {"colormodes/4x4_8bit_duotone.psd",
             "4x4 Duotone 8-bit: Gradient Fill 1 4x4, Layer 1 [1 warning]"},
            {"colormodes/4x4_8bit_grayscale.psd",
             "4x4 Grayscale 8-bit: Gradient Fill 1 4x4, Layer 1 [1 warning]"},
            {"colormodes/4x4_8bit_index_color.psd", "unsupported color mode: Indexed" + kConvert},
            {"colormodes/4x4_8bit_lab.psd", "unsupported color mode: Lab" + kConvert},
            {"colormodes/4x4_8bit_rgb.psd",
             "4x4 RGB 8-bit: Gradient Fill 1 4x4, Layer 1 [1 warning]"},
            {"descriptors/stroke-color-descriptors-gray.psd",
             "64x64 Grayscale 8-bit: Rectangle 2 20x20, Rectangle 1 20x20, Background 64x64"},
            {"descriptors/stroke-color-descriptors-hsb-with-rgb-mode.psd",
             "64x64 RGB 8-bit: Rectangle 2 20x20, Rectangle 1 20x20, Background 64x64"},
            {"descriptors/stroke-color-descriptors-lab.psd",
             "unsupported color mode: Lab" + kConvert},
            {"descriptors/stroke-color-descriptors-rgb.psd",
             "64x64 RGB 8-bit: Rectangle 2 20x20, Rectangle 1 20x20, Background 64x64"},
            {"group.psd", "16x16 RGB 8-bit: Group 1 {Layer 1 8x8}, Background 16x16"},
            {"hidden-groups.psd",
             "100x200 RGB 8-bit: Group 2 {Shape 2 43x62}, Group 1 hidden {Shape 1 55x54}, Background 100x200"},
            {"layer-masks.psd",
             "16x8 RGB 8-bit: Mask off 16x2, Faded 8x6, Masked 8x6, Background 16x8"},
            {"layer-masks-16bit.psb",
             "16x8 RGB 16-bit PSB: Mask off 16x2, Faded 8x6, Masked 8x6, Background 16x8"},
            {"layer-name-emoji.psd", "4x4 RGB 8-bit: \xF0\x9F\x91\xBD 4x4"},
            {"layers/type-layer.psd", "64x64 RGB 8-bit: A 20x22 text, Background 64x64"},
            {"path-operations/combine.psd", "64x64 RGB 8-bit: Shape 1 48x48"},
            {"path-operations/exclude.psd", "64x64 RGB 8-bit: Shape 1 48x48"},
            {"path-operations/exclude-first.psd", "64x64 RGB 8-bit: Shape 1 48x48"},
            {"path-operations/intersect-all.psd", "64x64 RGB 8-bit: Shape 1 48x48"},
            {"path-operations/intersect-first.psd", "64x64 RGB 8-bit: Shape 1 48x48"},
            {"path-operations/subtract-first.psd", "64x64 RGB 8-bit: Shape 1 48x48"},
            {"path-operations/subtract-second.psd", "64x64 RGB 8-bit: Shape 1 48x48"},
            {"pen-text.psd",
             "120x60 RGB 8-bit: Борис ельцин 110x24 text, Vodka vodka 70x12 text, Background 120x60"},
            {"pen-text.psb",
             "120x60 RGB 8-bit PSB: Борис ельцин 110x24 text, Vodka vodka 70x12 text, Background 120x60"},
            {"text.psd",
             "400x400 RGB 8-bit: Line 1 Line 2 Line 3 and text 85x41 text, Background 400x400"},
            {"text.psb",
             "400x400 RGB 8-bit PSB: Line 1 Line 2 Line 3 and text 85x41 text, Background 400x400"},
            {"vector-mask.psd",
             "128x128 RGB 32-bit: Background copy 128x128, Shape 2 48x62, Shape 1 28x63, Background 128x128"},
            {"vector-mask-disabled.psd",
             "128x128 RGB 32-bit: Background copy 128x128, Shape 2 48x62, Shape 1 28x63, Background 128x128"},
    };
    const std::vector<std::string> names = psdtest::own_names();
    // Together with the lookup below, this makes a new fixture without a summary, or a summary
    // whose fixture is gone, fail the test.
    EXPECT_EQ(names.size(), expected.size()) << "every own file has its summary here";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto it = expected.find(name);
        // A name that has no entry stops the test rather than comparing against end().
        ASSERT_NE(it, expected.end());
        PsdHandle* h = tc_open_psd(psdtest::psd_path(Source::Own, name).c_str());
        // When the open fails the error text stands in for the summary, so refused files and
        // opened files are checked in one comparison.
        EXPECT_EQ(h ? check_and_describe(h) : std::string(tc_last_error()), it->second);
        tc_free_psd(h);
    }
}

// A picture with every byte value in red and green, and varied blue and alpha: the 32-bit
// samples go through the gamma curve for all 256 values.
psdtest::Picture every_value(uint32_t width = 16) {
    // The arguments to varied_picture are passed as they stand; only the red and green bytes of
    // the first 256 pixels are overwritten below.
    psdtest::Picture p = psdtest::varied_picture(width, 16, false, 3);
    // Red runs 0 to 255 and green 255 to 0 over the first 256 pixels, which covers all 16 rows at
    // width 16 and the first 256 of 304 pixels at width 19.
    for (size_t i = 0; i < 256; ++i)
        p.rgba[i * 4] = uint8_t(i), p.rgba[i * 4 + 1] = uint8_t(255 - i);
    return p;
}

psdtest::Picture opaque(psdtest::Picture p) {
    // Only the alpha byte is changed, at offset 3 of each RGBA pixel, and it is set to 255.
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

TEST(PsdWrittenFiles, PicturesComeBackExactlyAtEveryDepthFormatAndPacking) {
    using psdtest::Packing;
    hv_register_codecs();
    // 19 wide: rows of whole vectors of samples and a few more, as predicted rows are summed.
    const psdtest::Picture picture = every_value(19);
    // 3 depths by 2 formats by 4 packings gives 24 files, each written and read back.
    for (uint16_t depth : {8, 16, 32})
        for (bool psb : {false, true})
            for (Packing packing :
                 {Packing::Raw, Packing::Rle, Packing::Zip, Packing::ZipPredicted}) {
                SCOPED_TRACE(std::to_string(depth) + (psb ? " PSB " : " PSD ") +
                             std::to_string(int(packing)));
                const psdtest::Encoding e{depth, psb, packing};
                psdtest::Document d{24, 18};
                d.encoding = e;
                // The layers are listed bottom first, with Background at the origin and Layer at
                // (3, 2); the parser returns them top first, as the index checks below show.
                d.layers = {psdtest::pixel_layer(u"Background", 0, 0, opaque(picture), e, 3, false),
                            psdtest::pixel_layer(u"Layer", 3, 2, picture, e)};
                d.merged = opaque(psdtest::varied_picture(24, 18, true, 9));
                // The merged image is packed with RLE only when the layers are, and raw in every
                // other case.
                d.mergedPacking = packing == Packing::Rle ? Packing::Rle : Packing::Raw;
                const Parsed p = parse(psdtest::write(d));
                ASSERT_TRUE(p.ok) << p.error;
                EXPECT_TRUE(p.doc.warnings.empty()) << p.doc.warnings[0];
                ASSERT_EQ(p.doc.layers.size(), 2u);
                // Exact equality at 16 and 32 bits means the writer's conversion and the reader's
                // conversion must give back the same byte for every one of the 256 values.
                EXPECT_EQ(p.doc.layers[0].pixels, picture.rgba);
                EXPECT_EQ(p.doc.layers[0].left, 3);
                EXPECT_EQ(p.doc.layers[1].pixels, opaque(picture).rgba);
                ASSERT_TRUE(p.doc.composite);
                // The merged image, written opaque, must also come back byte for byte.
                EXPECT_EQ(*p.doc.composite, d.merged->rgba);
            }
}

// Rows in which every channel repeats one byte are made as one pixel over the row, without being
// unpacked: they read as the same picture packed raw does. Flat rows that are opaque, partly
// transparent (un-matted in the merged image) and clear, between varied ones and beside a row
// flat in colour only, in a layer and in the merged image, RGB and CMYK.
TEST(PsdWrittenFiles, FlatRowsReadAsTheirRawPacking) {
    using psdtest::Packing;
    hv_register_codecs();
    // 40 wide by 12 high, so each flat row is 40 identical pixels.
    const uint32_t w = 40, h = 12;
    psdtest::Picture picture = psdtest::varied_picture(w, h, false, 11);
    // Row 0 is opaque, row 4 is half transparent and row 11 is clear, all with colours that no
    // neighbouring row shares.
    const std::pair<uint32_t, std::array<uint8_t, 4>> flat[] = {
            {0, {200, 30, 90, 255}}, {4, {200, 30, 90, 128}}, {11, {10, 20, 30, 0}}};
    for (const auto& [row, px] : flat)
        for (uint32_t x = 0; x < w; ++x)
            std::copy(px.begin(), px.end(), picture.rgba.begin() + (row * w + x) * 4);
    for (uint32_t x = 0; x < w; ++x) // row 6: flat colour, varied alpha
        std::fill_n(picture.rgba.begin() + (6 * w + x) * 4, 3, uint8_t(77));
    // Both the layer and the merged image are written in this mode, so CMYK covers four colour
    // channels plus alpha.
    for (uint16_t mode : {uint16_t(TC_PSD_RGB), uint16_t(TC_PSD_CMYK)}) {
        SCOPED_TRACE(mode_name(mode));
        std::vector<Parsed> read;
        // RLE is read first and raw second, so read[0] is the packed file and read[1] is the
        // reference.
        for (Packing packing : {Packing::Rle, Packing::Raw}) {
            const psdtest::Encoding e{8, false, packing};
            psdtest::Document d{w, h, mode};
            d.encoding = e;
            d.layers = {psdtest::pixel_layer(u"Layer", 0, 0, picture, e, mode)};
            d.merged = picture;
            // The merged image carries alpha, so the half-transparent and clear rows go through
            // the un-matting of the composite.
            d.mergedAlpha = true;
            d.mergedPacking = packing;
            read.push_back(parse(psdtest::write(d)));
            ASSERT_TRUE(read.back().ok) << read.back().error;
        }
        // The RLE layer must give back the source picture exactly, flat rows included.
        EXPECT_EQ(read[0].doc.layers[0].pixels, picture.rgba);
        EXPECT_EQ(read[0].doc.layers[0].pixels, read[1].doc.layers[0].pixels);
        ASSERT_TRUE(read[0].doc.composite && read[1].doc.composite);
        // The composite is compared only between the two packings, not with the source picture.
        EXPECT_EQ(*read[0].doc.composite, *read[1].doc.composite);
    }
}

// [SECTION] Layers decoded on two threads

namespace {

// A file read with its layers decoded on one thread and on two (whatever their size).
void expect_same_on_two_threads(const Bytes& file, PsdLimits limits = PsdLimits{}) {
    // No layer reaches a threshold of UINT64_MAX pixels, so this pass decodes every layer on one
    // thread.
    limits.parallelPixels = UINT64_MAX;
    const Parsed one = parse(file, limits);
    // A threshold of 0 sends every layer, however small, to the two-thread path.
    limits.parallelPixels = 0;
    const Parsed two = parse(file, limits);
    // ok, error and warnings must match exactly, which also checks that warnings come in the same
    // order.
    EXPECT_EQ(one.ok, two.ok);
    EXPECT_EQ(one.error, two.error);
    EXPECT_EQ(one.doc.warnings, two.doc.warnings);
    ASSERT_EQ(one.doc.layers.size(), two.doc.layers.size());
    for (size_t i = 0; i < one.doc.layers.size(); ++i) {
        const PsdLayer &a = one.doc.layers[i], &b = two.doc.layers[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(std::tie(a.left, a.top, a.width, a.height),
                  std::tie(b.left, b.top, b.width, b.height));
        // b's pixels are copied into a std::vector so the two can be compared with ==.
        EXPECT_TRUE(a.pixels == std::vector<uint8_t>(b.pixels.begin(), b.pixels.end())) << a.name;
    }
    ASSERT_EQ(one.doc.composite.has_value(), two.doc.composite.has_value());
    if (one.doc.composite) {
        // The composite is held to the same rule, but only when both reads produced one.
        EXPECT_TRUE(*one.doc.composite ==
                    std::vector<uint8_t>(two.doc.composite->begin(), two.doc.composite->end()));
    }
}

} // namespace

// Every record comes out as it does on one thread, and the warnings and errors in record order:
// over our files whole and cut short inside their layers, and a file whose records warn in turn
// (damaged channels, a layer over the limits) beside masked, ZIP-packed and fill layers.
TEST(PsdWrittenFiles, TwoThreadsReadWhatOneReads) {
    using namespace psdtest;
    hv_register_codecs();
    // Each own fixture is built in memory from its builder rather than read from disk.
    for (const auto& [name, build] : own::builders()) {
        SCOPED_TRACE(name);
        const Bytes file = build();
        expect_same_on_two_threads(file);
        // Keeping two thirds of the bytes, e.g. 3000 of 4500, cuts each file inside its layer
        // records, so errors and partial results must also agree between the two paths.
        expect_same_on_two_threads(Bytes(file.begin(), file.begin() + long(file.size() * 2 / 3)));
    }

    const Encoding rle{8, false, Packing::Rle}, zip{8, false, Packing::ZipPredicted};
    const auto damaged = [&](std::u16string_view name, uint32_t seed) {
        // Each damaged layer is an RLE 30 x 20 picture at (3, 2) whose channel 1 is then replaced.
        Layer l = pixel_layer(name, 3, 2, varied_picture(30, 20, false, seed), rle);
        l.channels[1].data = Bytes{0, 1, 0}; // an RLE table cut short
        return l;
    };
    Layer masked =
            pixel_layer(u"Masked", 5, 4, varied_picture(40, 30, false, 3), zip, 3, true,
                        {{"vmsk", PathBlock(64, 48).preamble().ellipse(25, 20, 18, 14.5).bytes()}});
    // The user mask is 20 x 15 at (10, 8), so its 300 samples are all given as 255.
    add_user_mask(masked, 10, 8, 20, 15, Bytes(300, 255), 0, false, zip);
    Document d{64, 48};
    d.encoding = rle;
    // Records are written in this order, bottom first, and the expected warnings below follow it:
    // first damaged, too large, second damaged.
    d.layers = {
            pixel_layer(u"Bottom", 0, 0, varied_picture(50, 40, true, 1), rle, 3, false),
            damaged(u"First damaged", 2),
            masked,
            pixel_layer(u"Too large", 0, 0, varied_picture(70, 45, false, 4), rle),
            damaged(u"Second damaged", 5),
            blocks_layer(u"Fill", 3,
                         {{"SoCo", solid_fill(10, 200, 30)},
                          {"vmsk", PathBlock(64, 48).preamble().ellipse(30, 24, 20, 9).bytes()}})};
    d.merged = varied_picture(64, 48, true, 6);
    PsdLimits limits;
    // 64 x 48 = 3072 is within 3100, while 70 x 45 = 3150 is over it, so only "Too large" is left
    // out.
    limits.maxLayerPixels = 3100; // the merged image's 64 x 48 but not 70 x 45
    const Bytes file = write(d);
    const Parsed p = parse(file, limits);
    ASSERT_TRUE(p.ok) << p.error;
    // Exactly three warnings: the masked, bottom and fill layers must add none.
    ASSERT_EQ(p.doc.warnings.size(), 3u);
    EXPECT_NE(p.doc.warnings[0].find("First damaged"), std::string::npos) << p.doc.warnings[0];
    EXPECT_NE(p.doc.warnings[1].find("Too large"), std::string::npos) << p.doc.warnings[1];
    EXPECT_NE(p.doc.warnings[2].find("Second damaged"), std::string::npos) << p.doc.warnings[2];
    expect_same_on_two_threads(file, limits);
}

TEST(PsdWrittenFiles, ColourModesGiveTheirRgb) {
    hv_register_codecs();
    const psdtest::Picture picture = every_value();
    // Three modes by three depths, all RLE, give 9 files.
    for (uint16_t mode : {TC_PSD_GRAYSCALE, TC_PSD_DUOTONE, TC_PSD_CMYK})
        for (uint16_t depth : {8, 16, 32}) {
            SCOPED_TRACE(std::string(mode_name(mode)) + " " + std::to_string(depth));
            const psdtest::Encoding e{depth, false, psdtest::Packing::Rle};
            psdtest::Document d{16, 16, mode};
            d.encoding = e;
            d.layers = {psdtest::pixel_layer(u"Layer", 0, 0, picture, e, mode)};
            d.merged = opaque(picture);
            const Parsed p = parse(psdtest::write(d));
            ASSERT_TRUE(p.ok) << p.error;
            // Grey modes repeat their one channel (the picture's red); CMYK gives the picture back.
            psdtest::Picture want = picture;
            if (mode != TC_PSD_CMYK)
                for (size_t i = 0; i < want.rgba.size(); i += 4)
                    want.rgba[i + 1] = want.rgba[i + 2] = want.rgba[i];
            EXPECT_EQ(p.doc.layers[0].pixels, want.rgba);
            // The merged image was written opaque, so it is expected as the same grey or CMYK
            // result with alpha 255.
            EXPECT_EQ(*p.doc.composite, opaque(want).rgba);
        }
}

TEST(PsdWrittenFiles, LayerMasksCutTheAlpha) {
    // The sample values of the masked layer's 4 x 4 mask, used to predict its alpha.
    const Bytes samples = psdtest::own::mask_samples();
    for (const char* name : {"layer-masks.psd", "layer-masks-16bit.psb"}) {
        SCOPED_TRACE(name);
        const Parsed p = parse(psdtest::psd_bytes(Source::Own, name));
        ASSERT_TRUE(p.ok) << p.error;
        ASSERT_EQ(p.doc.layers.size(), 4u);
        // Layers come top first: Mask off, Faded, Masked, then Background, as in the summary for
        // these files.
        const PsdLayer &off = p.doc.layers[0], &faded = p.doc.layers[1], &masked = p.doc.layers[2];
        for (size_t i = 0; i < off.pixels.size(); i += 4)
            ASSERT_EQ(off.pixels[i + 3], 255) << "disabled";
        for (size_t i = 0; i < faded.pixels.size(); i += 4)
            ASSERT_EQ(faded.pixels[i + 3], 128) << "default 128";
        // Inside the 4 x 4 mask at (2, 1) the alpha is the mask sample; outside, the default 0.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
                const uint8_t* px = &masked.pixels[size_t(y * 8 + x) * 4];
                // The mask sample is indexed relative to the mask's corner, e.g. pixel (3, 2)
                // reads sample (2 - 1) * 4 + 3 - 2 = 5.
                const uint8_t alpha = inside ? samples[size_t((y - 1) * 4 + x - 2)] : 0;
                // The colour stays 200, 100, 50 at every pixel; only the alpha follows the mask.
                EXPECT_EQ(Bytes(px, px + 4), (Bytes{200, 100, 50, alpha})) << x << "," << y;
            }
    }
}

// [SECTION] The shared folder's real files

TEST_F(PsdFilesOnDisk, EverySharedFileOpensOrFailsWithItsOwnText) {
    // The test is skipped when the shared folder is not there.
    PSD_SKIP_WITHOUT_SHARED(Source::Shared);
    // The same six refusals as the own files, keyed by the path relative to the shared folder.
    const std::map<std::string, std::string> refused = {
            {"colormodes/4x4_16bit_lab.psd", "unsupported color mode: Lab" + kConvert},
            {"colormodes/4x4_8bit_lab.psd", "unsupported color mode: Lab" + kConvert},
            {"descriptors/stroke-color-descriptors-lab.psd",
             "unsupported color mode: Lab" + kConvert},
            {"colormodes/4x4_16bit_multichannel.psd",
             "unsupported color mode: Multichannel" + kConvert},
            {"colormodes/4x4_8bit_index_color.psd", "unsupported color mode: Indexed" + kConvert},
            {"colormodes/4x4_1bit_bitmap.psd", "unsupported bit depth 1 (8, 16 and 32 supported)"},
    };
    int opened = 0, failed = 0;
    const std::string dir = psdtest::shared_dir();
    // Subfolders are walked too, so keys such as "colormodes/..." match the relative paths.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".psd" && ext != ".psb") continue;
        // The relative path is the key for the refused list and the trace.
        const std::string rel = fs::relative(entry.path(), dir).string();
        SCOPED_TRACE(rel);
        PsdHandle* h = tc_open_psd(entry.path().c_str());
        const auto it = refused.find(rel);
        if (it != refused.end()) {
            // A refused file must give no handle and exactly the expected text.
            EXPECT_EQ(h, nullptr);
            EXPECT_STREQ(tc_last_error(), it->second.c_str());
            ++failed;
            tc_free_psd(h);
            continue;
        }
        // Any file that is not listed must open; otherwise the test stops and shows the error.
        ASSERT_NE(h, nullptr) << tc_last_error();
        ++opened;
        PsdInfo info{};
        ASSERT_EQ(tc_psd_info(h, &info), 0);
        // The format the library reports must agree with the file's extension.
        EXPECT_EQ(info.isPsb, ext == ".psb");
        // Every shared file that opens is expected to have a merged image; the warnings are shown
        // if one is missing.
        EXPECT_TRUE(info.hasComposite) << info.warnings;
        // Only the checks inside are wanted here; the summary string is discarded.
        check_and_describe(h);
        tc_free_psd(h);
    }
    // Each listed refusal must actually be met, so a renamed or missing shared file is noticed.
    EXPECT_EQ(failed, int(refused.size()));
    // More than 250 files must open, so a mostly empty folder fails.
    EXPECT_GT(opened, 250);
}

// [SECTION] Over both: our files and, when present, the real ones of the same names

namespace {

struct PsdFiles : psdtest::SourceTest {
    void SetUp() override {
        hv_register_codecs();
        SourceTest::SetUp();
    }
    // bytes comes from SourceTest and reads the named file from whichever source the test is
    // running with.
    Parsed open(const std::string& name) const { return parse(bytes(name)); }
};

} // namespace

// The section heading says each PsdFiles test runs over our files and, when the shared folder is
// there, the real ones of the same names.
PSD_OWN_AND_SHARED(PsdFiles);

TEST_P(PsdFiles, GroupsAndHiddenLayersAsDesignersSeeThem) {
    const Parsed p = open("hidden-groups.psd");
    ASSERT_TRUE(p.ok) << p.error;
    // Groups have an empty rectangle; effective is visibility after the parents' visibility is
    // applied.
    struct Expect {
        const char* name;
        int left, top, width, height, depth, parent;
        bool group, visible, effective;
    } expected[] = {
            {"Group 2", 0, 0, 0, 0, 0, -1, true, true, true},
            {"Shape 2", 40, 72, 43, 62, 1, 0, false, true, true},
            {"Group 1", 0, 0, 0, 0, 0, -1, true, false, false},
            {"Shape 1", 25, 34, 55, 54, 1, 2, false, true, false},
            {"Background", 0, 0, 100, 200, 0, -1, false, true, true},
    };
    ASSERT_EQ(p.doc.layers.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const PsdLayer& L = p.doc.layers[i];
        const Expect& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(L.name, e.name);
        EXPECT_EQ(L.left, e.left);
        EXPECT_EQ(L.top, e.top);
        EXPECT_EQ(L.width, e.width);
        EXPECT_EQ(L.height, e.height);
        EXPECT_EQ(L.depth, e.depth);
        EXPECT_EQ(L.parent, e.parent);
        EXPECT_EQ(L.isGroup, e.group);
        EXPECT_EQ(L.visible, e.visible);
        EXPECT_EQ(L.effectiveVisible, e.effective);
    }
    // The group's blend key is "pass".
    EXPECT_EQ(p.doc.layers[0].blendKey, "pass");
    // The red shape is red and the background white, at full opacity.
    const auto& red = p.doc.layers[1].pixels;
    // Row 31 and column 21 are the middle of the 43 x 62 red shape, each RGBA pixel taking 4
    // bytes.
    const size_t centre = (31 * 43 + 21) * 4;
    EXPECT_GT(red[centre], 200);
    EXPECT_LT(red[centre + 1], 40);
    EXPECT_EQ(red[centre + 3], 255);
}

TEST_P(PsdFiles, TextLayerAndUnicodeNames) {
    Parsed p = open("text.psd");
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.doc.layers.size(), 2u);
    const PsdLayer& t = p.doc.layers[0];
    // The name joins the lines with spaces, while the text below keeps the line breaks.
    EXPECT_EQ(t.name, "Line 1 Line 2 Line 3 and text");
    ASSERT_TRUE(t.text);
    EXPECT_EQ(t.text->text, "Line 1\nLine 2\nLine 3 and text");
    EXPECT_EQ(t.text->font, "ArialMT");
    EXPECT_EQ(t.left, 84);
    EXPECT_EQ(t.top, 110);
    EXPECT_EQ(t.width, 85);
    // The background layer carries no text record.
    EXPECT_FALSE(p.doc.layers[1].text);

    p = open("layer-name-emoji.psd");
    ASSERT_TRUE(p.ok) << p.error;
    // The name comes back as UTF-8 bytes exactly as given here.
    EXPECT_EQ(p.doc.layers[0].name, "\xF0\x9F\x91\xBD");
    EXPECT_EQ(p.doc.layers[0].blendKey, "lddg");
}

TEST_P(PsdFiles, DepthsAndModesAgree) {
    // The same picture at 16 and 32 bits and as PSB: the layers match within the rounding of
    // each depth (32-bit samples are linear and go through the 1/2.2 gamma).
    const Parsed a = open("16bit5x5.psd"), b = open("16bit5x5.psb"), c = open("32bit5x5.psd");
    // All three must open before any layer is compared.
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    ASSERT_EQ(a.doc.layers.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // PSD and PSB at 16 bits must give identical bytes.
        EXPECT_EQ(a.doc.layers[i].pixels, b.doc.layers[i].pixels);
        ASSERT_EQ(a.doc.layers[i].pixels.size(), c.doc.layers[i].pixels.size());
        for (size_t k = 0; k < a.doc.layers[i].pixels.size(); ++k)
            EXPECT_NEAR(a.doc.layers[i].pixels[k], c.doc.layers[i].pixels[k], 8) << i << " " << k;
    }
    // Only the 16-bit PSD and PSB merged images are compared; the 32-bit one is left out.
    EXPECT_EQ(*a.doc.composite, *b.doc.composite);

    // Grayscale, CMYK and Duotone versions of one 4 x 4 picture give grey or colour pixels.
    for (const char* name :
         {"colormodes/4x4_8bit_grayscale.psd", "colormodes/4x4_8bit_duotone.psd",
          "colormodes/4x4_16bit_grayscale.psd", "colormodes/4x4_32bit_grayscale.psd"}) {
        // Each of these four files must give pixels whose red, green and blue are equal.
        const Parsed g = open(name);
        ASSERT_TRUE(g.ok) << name;
        const auto& px = *g.doc.composite;
        for (size_t i = 0; i < px.size(); i += 4) {
            EXPECT_EQ(px[i], px[i + 1]) << name;
            EXPECT_EQ(px[i], px[i + 2]) << name;
        }
    }
    const Parsed rgb = open("colormodes/4x4_8bit_rgb.psd"),
                 cmyk = open("colormodes/4x4_8bit_cmyk.psd");
    ASSERT_TRUE(rgb.ok && cmyk.ok);
    ASSERT_EQ(rgb.doc.composite->size(), cmyk.doc.composite->size());
    // Naive CMYK conversion is not colour-managed; the brightness order of the pixels is kept.
    int agree = 0;
    // Red is compared between each pixel and the next: a 4 x 4 image has 64 bytes, so i runs 0 to
    // 56 and gives 15 pairs.
    for (size_t i = 0; i + 4 < rgb.doc.composite->size(); i += 4)
        agree += ((*rgb.doc.composite)[i] < (*rgb.doc.composite)[i + 4]) ==
                 ((*cmyk.doc.composite)[i] < (*cmyk.doc.composite)[i + 4]);
    // At least 12 of the 15 pairs must order their brightness the same way in RGB and CMYK.
    EXPECT_GE(agree, 12);
}

TEST_P(PsdFiles, CutAtEverySectionBoundary) {
    for (const char* name : {"2layers.psd", "2layers.psb", "16bit5x5.psd", "group.psd"}) {
        SCOPED_TRACE(name);
        const Bytes full = bytes(name);
        const Parsed whole = parse(full);
        ASSERT_TRUE(whole.ok);
        const Sections s = sections_of(full);
        // The fixed cuts fall inside the signature, at the version, inside the header, at the
        // header's end and inside the colour-mode length; the rest sit around each section start
        // and the layer section's end.
        const uint64_t cuts[] = {0,
                                 3,
                                 4,
                                 11,
                                 25,
                                 26,
                                 29,
                                 s.resources,
                                 s.resources + 3,
                                 s.layerLength,
                                 s.layerLength + 2,
                                 s.S,
                                 s.S + 1,
                                 s.S + 4,
                                 (s.S + s.E) / 2,
                                 s.E - 1,
                                 s.E,
                                 s.E + 1,
                                 s.E + 2,
                                 s.E + 3,
                                 (s.E + full.size()) / 2,
                                 full.size() - 1};
        for (uint64_t cut : cuts) {
            SCOPED_TRACE(cut);
            const Parsed p = parse(Bytes(full.begin(), full.begin() + long(cut)));
            // Any cut before S must fail with an end-of-file error that starts with this prefix.
            if (cut < s.S) {
                EXPECT_FALSE(p.ok);
                EXPECT_EQ(p.error.rfind("unexpected end of file at offset ", 0), 0u) << p.error;
            } else if (cut < s.E) {
                // A cut inside the layer section is reported as a length that overruns the file.
                EXPECT_EQ(p.error, "corrupt layer section length");
            } else {
                // From E on, the layers are complete and must open with the same pixels as the
                // whole file.
                ASSERT_TRUE(p.ok) << p.error;
                ASSERT_EQ(p.doc.layers.size(), whole.doc.layers.size());
                for (size_t i = 0; i < p.doc.layers.size(); ++i)
                    EXPECT_EQ(p.doc.layers[i].pixels, whole.doc.layers[i].pixels);
                // Before E + 2 even the 2-byte compression field of the image data is incomplete:
                // no composite and no warning.
                if (cut < s.E + 2) {
                    EXPECT_FALSE(p.doc.composite);
                    EXPECT_TRUE(p.doc.warnings.empty());
                }
                // Any warning from a longer cut must come from the composite image, never from the
                // layers.
                for (const std::string& w : p.doc.warnings)
                    EXPECT_EQ(w.rfind("composite image: ", 0), 0u) << w;
            }
        }
    }
}

TEST_P(PsdFiles, EveryPrefixOfASmallFileIsHandled) {
    const Bytes full = bytes("1layer.psd");
    // The size limit keeps the loop of parses below within reason.
    ASSERT_LT(full.size(), 200000u);
    // Every prefix up to 4096 bytes is tried, then every 97th, e.g. 4096, 4193, 4290.
    for (size_t cut = 0; cut < full.size(); cut += (cut < 4096 ? 1 : 97)) {
        const Parsed p = parse(Bytes(full.begin(), full.begin() + long(cut)));
        if (!p.ok) {
            // Failure is allowed, but it must always come with an error text.
            EXPECT_FALSE(p.error.empty());
        }
    }
}

TEST_P(PsdFiles, HugeCountsAndLengths) {
    const Bytes full = bytes("2layers.psd");
    const Sections s = sections_of(full);
    // Past S are 4 bytes of layer-information length, then the 2-byte layer count; the first
    // channel's length follows that count, a 16-byte rectangle, a 2-byte channel count and a
    // 2-byte channel id.
    const size_t count_at = size_t(s.S + 4), channel_length_at = size_t(s.S + 4 + 2 + 16 + 2 + 2);
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = full;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return parse(b);
    };
    // Records are read from whatever follows: a fatal record error, never a crash.
    auto record_fault = [](const std::string& e) {
        return e.rfind("unexpected end of file at offset ", 0) == 0 ||
               e.rfind("corrupt layer record", 0) == 0;
    };
    // 0x7FFF asks for 32767 layer records from a file that holds two.
    Parsed p = patched(count_at, {0x7F, 0xFF});
    EXPECT_TRUE(record_fault(p.error)) << p.error;
    p = patched(count_at, {0x80, 0x00}); // -32768
    EXPECT_TRUE(record_fault(p.error)) << p.error;
    // The first channel's length becomes 0xFFFFFFFF, far past the end of the file.
    p = patched(channel_length_at, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(p.error.rfind("unexpected end of file at offset ", 0), 0u) << p.error;
    // The layer-information length says more than the section holds: the section still ends at E.
    p = patched(size_t(s.S), {0x7F, 0xFF, 0xFF, 0xFF});
    // The file still opens, because the outer length at layerLength bounds the section.
    EXPECT_TRUE(p.ok) << p.error;
    // A first layer whose rectangle claims 2^31 x 2^31 pixels is refused with a warning.
    p = patched(size_t(s.S + 6),
                {0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_FALSE(p.doc.warnings.empty());
    // The warning reports the size as 2147483647 for each side, and the layer is left out while
    // the file still opens.
    EXPECT_NE(p.doc.warnings[0].find("layer too large (2147483647 x 2147483647 pixels), left out"),
              std::string::npos)
            << p.doc.warnings[0];
}
