// The byte reader, the header's acceptance rules and the walk over the file's sections.
#include "psd/psd_layers.h"
#include "psd_file_bytes.h"
#include "psd_parsed.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

using namespace tc::psd;
using psdtest::Bytes;
using psdtest::parse;
using psdtest::Parsed;
using psdtest::Writer;

namespace {

// Tests of the big-endian byte reader, the header checks and the walk over the file's sections,
// each on bytes made here with psdtest's Writer and File builders and read through parse or
// psd_open. Reader failures arrive as a thrown PsdError, which reader_error turns into its
// message, giving an empty string when the call does not throw, so expected messages compare as
// plain text. Parse results carry ok, an error string, the document and its warnings. The tests
// pin down which problems are fatal errors and which only drop a part or leave a warning.
std::string reader_error(const std::function<void()>& f) {
    try {
        f();
    } catch (const PsdError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(PsdReader, ReadsBigEndianValuesAndRefusesToPassTheEnd) {
    const Bytes b = Writer().u16(0xFFFE).u32(0x80000001).u64(0x0102030405060708ull).f64(-2.5).b;
    PsdReader r(b);
    // 0xFFFE read as a signed 16-bit value is -2 in two's complement.
    EXPECT_EQ(r.read_i16(), -2);
    EXPECT_EQ(r.read_u32(), 0x80000001u);
    EXPECT_EQ(r.read_u64(), 0x0102030405060708ull);
    EXPECT_EQ(r.read_f64(), -2.5);
    // 2 + 4 + 8 + 8 bytes have been read, which is the whole buffer.
    EXPECT_EQ(r.position(), 22u);
    EXPECT_EQ(reader_error([&] { r.read_u8(); }),
              "unexpected end of file at offset 22 (need 1 bytes)");

    PsdReader s(b);
    s.skip(20);
    EXPECT_EQ(reader_error([&] { s.read_u32(); }),
              "unexpected end of file at offset 20 (need 4 bytes)");
    EXPECT_EQ(s.position(), 20u) << "a failed read does not move";
    // A length so large that position plus length would overflow is still reported as running past
    // the end, with the full request in the message.
    EXPECT_EQ(reader_error([&] { s.skip(UINT64_MAX); }),
              "unexpected end of file at offset 20 (need 18446744073709551615 bytes)");
    // The refused skip left the position at 20, so take reports the same offset.
    EXPECT_EQ(reader_error([&] { s.take(3); }),
              "unexpected end of file at offset 20 (need 3 bytes)");
}

TEST(PsdReader, LengthWidthFollowsTheFormat) {
    const Bytes b = Writer().u64(7).b;
    PsdReader psd(b, false), psb(b, true);
    // A PSD reads a 4-byte length, and the first four bytes of the 64-bit 7 are zero. A PSB reads
    // all 8 bytes.
    EXPECT_EQ(psd.read_length(), 0u);
    EXPECT_EQ(psb.read_length(), 7u);
}

TEST(PsdReader, UnicodeStrings) {
    struct Case {
        Bytes bytes;
        std::string text;
    };
    const Case cases[] = {
            {Writer().u32(3).u16('A').u16(0xE9).u16(0x20AC).b, "A\xC3\xA9\xE2\x82\xAC"},
            {Writer().u32(2).u16(0xD83D).u16(0xDE00).b, "\xF0\x9F\x98\x80"}, // surrogate pair
            {Writer().u32(2).u16(0xDE00).u16('x').b, "\xEF\xBF\xBDx"},       // lone low surrogate
            {Writer().u32(2).u16('x').u16(0xD83D).b, "x\xEF\xBF\xBD"},       // lone high at the end
            {Writer().u32(4).u16('a').u16(0).u16('b').u16(0).b,
             std::string("a\0b", 3)}, // trailing NUL only
            {Writer().u32(0).b, ""},
    };
    // Each string must be consumed to its last byte, including any trailing NUL code units.
    for (const Case& c : cases) {
        PsdReader r(c.bytes);
        EXPECT_EQ(r.read_unicode_string(), c.text);
        EXPECT_EQ(r.remaining(), 0u);
    }
    // The count is in UTF-16 code units. 0x1000001 is refused by the length check before any data
    // is read. 0x1000000 passes that check but needs 2 bytes per unit, 33554432 bytes, starting
    // after the 4-byte count.
    const Bytes huge = Writer().u32(0x1000001).b;
    PsdReader r(huge);
    EXPECT_EQ(reader_error([&] { r.read_unicode_string(); }), "bad unicode string length");
    const Bytes short_string = Writer().u32(0x1000000).u16('a').b;
    PsdReader s(short_string);
    EXPECT_EQ(reader_error([&] { s.read_unicode_string(); }),
              "unexpected end of file at offset 4 (need 33554432 bytes)");
}

TEST(PsdHeader, AcceptanceRules) {
    auto header = [](uint16_t version, uint32_t w, uint32_t h, uint16_t depth, uint16_t mode) {
        psdtest::File f;
        f.version = version, f.width = w, f.height = h, f.depth = depth, f.mode = mode;
        f.imageData = Bytes{}; // no merged image: the canvas may be large
        return psdtest::build(f);
    };
    Bytes not_psd = header(1, 4, 4, 8, 3);
    // Changing byte 3 breaks the 8BPS signature while the rest of the header stays valid.
    not_psd[3] = 'X';
    const std::string dash = " \xE2\x80\x94 convert to RGB in Photoshop first";
    // By these cases, 20000 x 20000 opens while 20001 x 20000 and 65536 x 65536 are refused, and a
    // zero width or height is always refused.
    struct Case {
        Bytes bytes;
        std::string error; // empty: opens
    } cases[] = {
            {Bytes{'8', 'B', 'P'}, "unexpected end of file at offset 0 (need 4 bytes)"},
            {not_psd, "not a Photoshop file (missing 8BPS signature)"},
            {header(3, 4, 4, 8, 3), "unsupported PSD version 3"},
            {header(0, 4, 4, 8, 3), "unsupported PSD version 0"},
            {header(1, 4, 4, 1, 0), "unsupported bit depth 1 (8, 16 and 32 supported)"},
            {header(1, 4, 4, 24, 3), "unsupported bit depth 24 (8, 16 and 32 supported)"},
            {header(1, 4, 4, 8, 0), "unsupported color mode: Bitmap" + dash},
            {header(1, 4, 4, 8, 2), "unsupported color mode: Indexed" + dash},
            {header(1, 4, 4, 8, 7), "unsupported color mode: Multichannel" + dash},
            {header(1, 4, 4, 16, 9), "unsupported color mode: Lab" + dash},
            {header(1, 4, 4, 8, 5), "unsupported color mode: unknown" + dash},
            {header(1, 0, 4, 8, 3), "invalid or too large canvas size"},
            {header(1, 4, 0, 8, 3), "invalid or too large canvas size"},
            {header(2, 20001, 20000, 8, 3), "invalid or too large canvas size"},
            {header(2, 65536, 65536, 8, 3), "invalid or too large canvas size"}, // 2^32 pixels
            {header(2, 20000, 20000, 8, 3), ""},
            {header(1, 4, 4, 8, 1), ""},
            {header(1, 4, 4, 32, 4), ""},
            {header(1, 4, 4, 16, 8), ""},
            {Bytes(not_psd.begin(), not_psd.begin() + 2),
             "unexpected end of file at offset 0 (need 4 bytes)"},
    };
    // A case must open exactly when its expected error is empty, and a failing case must give that
    // error text.
    for (const Case& c : cases) {
        const Parsed p = parse(c.bytes);
        EXPECT_EQ(p.ok, c.error.empty()) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
    Bytes cut = header(1, 4, 4, 8, 3);
    // The header is 26 bytes and the colour mode data length brings it to 30, so the 4-byte image
    // resources length is the read that fails.
    cut.resize(30); // inside the image resources length
    EXPECT_EQ(parse(cut).error, "unexpected end of file at offset 30 (need 4 bytes)");
}

TEST(PsdSections, LayerSectionLengthPastTheEndIsFatal) {
    for (uint16_t version : {1, 2}) {
        psdtest::File f;
        f.version = version;
        Bytes b = psdtest::build(f);
        // The layer section length starts at offset 34: the 26-byte header plus two empty 4-byte
        // lengths. It is 4 bytes wide for version 1 and 8 for version 2, so its low byte is at 37
        // or 41. Writing 0xF0 there claims more bytes than follow.
        const size_t at = 34 + (version == 2 ? 7 : 3); // low byte of the length field
        b[at] = 0xF0;
        EXPECT_EQ(parse(b).error, "corrupt layer section length");
        // All ones: the end position overflows.
        for (size_t i = 34; i <= at; ++i) b[i] = 0xFF;
        EXPECT_EQ(parse(b).error, "corrupt layer section length");
    }
}

TEST(PsdSections, EmptyLayerSectionOpensWithTheMergedImage) {
    psdtest::File f;
    f.emptyLayerSection = true;
    const Parsed p = parse(psdtest::build(f));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.doc.layers.empty());
    ASSERT_TRUE(p.doc.composite);
    // A 4 x 4 canvas at 4 bytes per pixel; the test expects the builder's merged image to start
    // with 200 and to have full alpha.
    EXPECT_EQ(p.doc.composite->size(), 4u * 4 * 4);
    EXPECT_EQ((*p.doc.composite)[0], 200);
    EXPECT_EQ((*p.doc.composite)[3], 255);
    EXPECT_TRUE(p.doc.warnings.empty());
}

TEST(PsdSections, SixteenBitLayersComeFromTheFirstLayerBlock) {
    psdtest::Layer a = psdtest::solid_layer("From Lr16", 0, 0, 1, 1, 0, 0, 0);
    for (auto& c : a.channels) c.data = psdtest::raw_channel({0x12, 0x34});
    psdtest::Layer b = a;
    b.name = "Second block";
    for (uint16_t version : {1, 2}) {
        psdtest::File f;
        f.version = version;
        f.depth = 16;
        f.layerInfo = Bytes{}; // information length 0
        // The Patt block is passed over. Only the first Lr16 block gives layers; the second one,
        // with two layers, is ignored.
        f.sectionBlocks = {{"Patt", Bytes(5, 1)},
                           {"Lr16", psdtest::layer_info({a}, version == 2)},
                           {"Lr16", psdtest::layer_info({b, b}, version == 2)}};
        const Parsed p = parse(psdtest::build(f));
        ASSERT_TRUE(p.ok) << p.error;
        ASSERT_EQ(p.doc.layers.size(), 1u);
        EXPECT_EQ(p.doc.layers[0].name, "From Lr16");
        // Each channel's single 16-bit sample 0x1234 is expected as 0x12 in the 1 x 1 layer's four
        // bytes.
        EXPECT_EQ(p.doc.layers[0].pixels, (Bytes{0x12, 0x12, 0x12, 0x12}));
    }
}

TEST(PsdSections, BlocksPaddedFromTheFileStartAreFound) {
    // The section starts at offset 38, so padding to the file's multiples of four differs from
    // padding to the section's. Build the tagged blocks by hand with file-relative padding.
    const Bytes info = psdtest::layer_info({psdtest::solid_layer("Found", 0, 0, 1, 1, 9, 9, 9)});
    Writer section;
    section.u32(0).u32(0); // layer information length 0, global mask length 0
    section.raw("8BIM").raw("Patt").u32(3).raw("abc");
    while ((38 + section.b.size()) % 4) section.u8(0);
    section.raw("8BIM").raw("Layr").u32(uint32_t(info.size())).raw(info);
    Writer w;
    // A hand-made header for a 1 x 1, 8-bit, three-channel file, followed by empty colour data and
    // image resources lengths.
    w.raw("8BPS").u16(1).u32(0).u16(0).u16(3).u32(1).u32(1).u16(8).u16(3).u32(0).u32(0);
    w.u32(uint32_t(section.b.size())).raw(section.b);
    const Parsed p = parse(w.b);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.doc.layers.size(), 1u);
    EXPECT_EQ(p.doc.layers[0].name, "Found");
}

TEST(PsdSections, ABlockRunningPastTheSectionEndsTheWalk) {
    psdtest::File f;
    f.layerInfo = Bytes{};
    f.sectionBlocks = {
            {"Lr16", psdtest::layer_info({psdtest::solid_layer("X", 0, 0, 1, 1, 1, 1, 1)})}};
    Bytes b = psdtest::build(f);
    // Raise the block's length (after "8BIMLr16" at section offset 8) past the section.
    const size_t len_at = 38 + 8 + 8;
    b[len_at] = 0x7F;
    const Parsed p = parse(b);
    ASSERT_TRUE(p.ok) << p.error;
    // The walk ends without an error: no layers are found, but the merged image is still read.
    EXPECT_TRUE(p.doc.layers.empty());
    EXPECT_TRUE(p.doc.composite);
}

TEST(PsdSections, MergedImageProblemsAreWarningsOrSilent) {
    psdtest::File zip;
    // Compression 2 in the merged image is not supported. The file still opens, with a warning and
    // no composite.
    zip.imageData = Writer().u16(2).raw(Bytes(10, 0)).b;
    Parsed p = parse(psdtest::build(zip));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(p.doc.composite);
    EXPECT_EQ(p.doc.warnings,
              std::vector<std::string>{"composite image: unsupported composite compression 2"});

    // Cut right after the layer section: no merged image and no warning.
    psdtest::File cut;
    cut.layerInfo = psdtest::layer_info({psdtest::solid_layer("Kept", 1, 1, 2, 2, 5, 6, 7)});
    // One byte of image data is shorter than the compression field, and this is taken as no merged
    // image at all.
    cut.imageData = Bytes{0};
    p = parse(psdtest::build(cut));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(p.doc.composite);
    EXPECT_TRUE(p.doc.warnings.empty());
    ASSERT_EQ(p.doc.layers.size(), 1u);

    // A truncated RLE table is reported.
    psdtest::File rle;
    // RLE with a single row count, where the table needs one count per row of every channel.
    rle.imageData = Writer().u16(1).u16(2).b;
    p = parse(psdtest::build(rle));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.doc.warnings, std::vector<std::string>{"composite image: RLE table too short"});

    // Raw: a channel that is not complete ends the reading without error.
    psdtest::File raw;
    raw.width = raw.height = 1;
    raw.channels = 4;
    raw.imageData = Writer().u16(0).u8(10).u8(20).u8(30).b; // the alpha channel is missing
    p = parse(psdtest::build(raw));
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_TRUE(p.doc.composite);
    // The missing alpha channel comes out as 255.
    EXPECT_EQ(*p.doc.composite, (Bytes{10, 20, 30, 255}));
}

TEST(PsdFiles, UnreadablePathNamesTheReason) {
    PsdDocument doc;
    std::string error;
    // A missing path, a directory and a device each fail. The first two carry the system's error
    // text, and the third is refused as not a regular file.
    EXPECT_FALSE(psd_open("/nonexistent/x.psd", doc, error));
    EXPECT_EQ(error, "cannot read '/nonexistent/x.psd': No such file or directory");
    EXPECT_FALSE(psd_open("/tmp", doc, error));
    EXPECT_EQ(error, "cannot read '/tmp': Is a directory");
    EXPECT_FALSE(psd_open("/dev/null", doc, error));
    EXPECT_EQ(error, "'/dev/null' is not a regular file");
}
