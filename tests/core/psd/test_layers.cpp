// Layer records, tagged blocks inside records, channel decoding, composing, user masks, the merged
// image's un-matting, the group tree, blend-mode names and the size limits.
#include "psd/psd_layers.h"
#include "psd_file_bytes.h"
#include "psd_parsed.h"

#include "codecs.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tc::psd;
using psdtest::Bytes;
using psdtest::Layer;
using psdtest::Writer;

namespace {

struct Block {
    std::vector<PsdLayerRecord> records;
    std::vector<std::string> warnings;
    std::string error;
};

Block read_block(const Bytes& bytes, PsdFormat format = {false, 8, TC_PSD_RGB, 64, 64},
                 PsdLimits limits = PsdLimits{}) {
    Block b;
    PsdBudget budget{limits, 0};
    try {
        b.records = read_layer_info(bytes, format, b.warnings, budget);
    } catch (const PsdError& e) {
        b.error = e.what();
    }
    return b;
}

std::string channel_error(const Bytes& data, uint16_t compression, uint32_t w, uint32_t h,
                          uint16_t depth = 8, bool psb = false) {
    try {
        decode_channel(data, compression, w, h, depth, psb);
    } catch (const PsdError& e) {
        return e.what();
    }
    return "";
}

Bytes f32_bytes(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Writer().u32(bits).b;
}

} // namespace

TEST(PsdRecords, ChannelCountAndBlendSignatureAreChecked) {
    Layer many;
    many.channelCount = 65;
    EXPECT_EQ(read_block(psdtest::layer_info({many})).error,
              "corrupt layer record (channel count)");
    Layer ok64;
    for (int i = 0; i < 64; ++i) ok64.channels.push_back({int16_t(i % 3), Bytes{}});
    EXPECT_EQ(read_block(psdtest::layer_info({ok64})).error, "");
    Layer bad_sig;
    bad_sig.signature = "8BIX";
    EXPECT_EQ(read_block(psdtest::layer_info({bad_sig})).error,
              "corrupt layer record (blend signature)");
}

TEST(PsdRecords, NegativeCountNamesAndNameBlocks) {
    Layer a, b, c;
    a.name = "caf\xE9"; // Latin-1 é
    b.name = "Kept";
    b.blocks = {{"luni", Writer().unicode(u"").b}}; // empty: Pascal name stays
    c.name = "";                                    // padded by three bytes
    c.blocks = {{"luni", Writer().unicode(u"Zoë ✓").b}};
    const Block r = read_block(psdtest::layer_info({a, b, c}, false, int16_t(-3)));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[0].name, "caf\xC3\xA9");
    EXPECT_EQ(r.records[1].name, "Kept");
    EXPECT_EQ(r.records[2].name, "Zoë ✓");
}

TEST(PsdRecords, BlocksAfterJunkAndTheirEffects) {
    Layer g = psdtest::group_open("Group");
    g.junkBeforeBlocks = {0x00, 0x38}; // stepped over byte by byte
    g.blocks.push_back({"iOpa", Bytes{128}});
    Layer l;
    l.name = "Layer";
    l.opacity = 51;
    l.clipping = 1;
    l.flags = 0x02 | 0x08;
    l.blocks = {{"iOpa", Bytes{128}}, {"lsct", Writer().u32(0).raw("8BIM").raw("mul ").b}};
    const Block r = read_block(psdtest::layer_info({l, g}));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.records[1].sectionType, 1u);
    EXPECT_EQ(r.records[1].blendKey, "pass");
    EXPECT_EQ(r.records[0].blendKey, "mul ");
    EXPECT_EQ(r.records[0].fillOpacity, 128);
    EXPECT_TRUE(r.records[0].clipping);
    EXPECT_TRUE(r.records[0].hidden);
}

TEST(PsdRecords, DataPastTheBlockIsFatalWithBlockOffsets) {
    Layer l = psdtest::solid_layer("L", 0, 0, 2, 2, 1, 2, 3);
    Bytes b = psdtest::layer_info({l});
    b.resize(b.size() - 1); // the last channel is one byte short
    // Channel data starts after count (2) and the record; the last channel is 6 bytes long.
    EXPECT_EQ(read_block(b).error, "unexpected end of file at offset " +
                                           std::to_string(b.size() - 5) + " (need 6 bytes)");
    Bytes rec = psdtest::layer_info({l});
    rec.resize(30);
    EXPECT_EQ(read_block(rec).error, "unexpected end of file at offset 28 (need 4 bytes)");
}

TEST(PsdChannels, ShortAndEmptyChannelsAndEmptyRectangles) {
    Layer a = psdtest::solid_layer("A", 3, 4, 1, 1, 10, 20, 30);
    a.channels.push_back({0, Bytes{0}}); // length 1: not decoded, not warned, stepped over
    Layer empty;
    empty.name = "Empty";
    empty.left = 7, empty.top = -9, empty.right = 7, empty.bottom = 20;
    empty.channels = {{0, psdtest::raw_channel({})}};
    Layer b = psdtest::solid_layer("B", 0, 0, 1, 1, 40, 50, 60, 70);
    const Block r = read_block(psdtest::layer_info({a, empty, b}));
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.records[0].pixels, (Bytes{10, 20, 30, 255}));
    EXPECT_TRUE(r.records[1].pixels.empty());
    EXPECT_EQ(r.records[2].pixels, (Bytes{40, 50, 60, 70}));
    const std::vector<PsdLayer> layers = build_layer_tree(Block(r).records);
    EXPECT_EQ(layers[1].left, 7);
    EXPECT_EQ(layers[1].top, -9);
    EXPECT_EQ(layers[1].width, 0);
    EXPECT_EQ(layers[1].height, 0);
}

TEST(PsdChannels, RawRleAndZip) {
    // RLE: row 0 literal 3 bytes then a run of 5 (overshoots the 4-byte row), row 1 count 0.
    const Bytes rle = Writer().u16(4).u16(0).u8(2).u8(1).u8(2).u8(3).b;
    const Bytes rle_run = Writer().u16(2).u16(2).u8(253).u8(9).u8(0x81).u8(7).b;
    EXPECT_EQ(decode_channel(rle, 1, 4, 2, 8, false), (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(decode_channel(rle_run, 1, 2, 2, 8, false), (Bytes{9, 9, 7, 7}));
    const Bytes rle_psb = Writer().u32(2).u32(2).u8(253).u8(9).u8(0x81).u8(7).b;
    EXPECT_EQ(decode_channel(rle_psb, 1, 2, 2, 8, true), (Bytes{9, 9, 7, 7}));
    // A row whose declared range runs past the data, and a header without its byte.
    EXPECT_EQ(decode_channel(Writer().u16(9).u8(0x80).u8(0xFE).b, 1, 3, 1, 8, false),
              (Bytes{0, 0, 0}));
    EXPECT_EQ(channel_error(Bytes{0, 1, 0}, 1, 1, 2), "RLE table too short");
    EXPECT_EQ(channel_error(Bytes{1, 2, 3}, 0, 2, 2), "raw data too short");
    EXPECT_EQ(channel_error(Bytes{}, 4, 1, 1), "unknown compression 4");

    hv_register_codecs();
    EXPECT_EQ(decode_channel(psdtest::zlib_stored({5, 6, 7, 8}), 2, 2, 2, 8, false),
              (Bytes{5, 6, 7, 8}));
    EXPECT_EQ(decode_channel(psdtest::zlib_stored({5, 6}), 2, 2, 2, 8, false), (Bytes{5, 6, 0, 0}));
    // Prediction: 8 bits adds the previous byte, 16 bits the previous sample (wrapping).
    EXPECT_EQ(decode_channel(psdtest::zlib_stored({10, 1, 255, 3, 0, 0}), 3, 3, 2, 8, false),
              (Bytes{10, 11, 10, 3, 3, 3}));
    EXPECT_EQ(decode_channel(psdtest::zlib_stored({0x12, 0x00, 0x01, 0x00, 0xFF, 0x00}), 3, 3, 1,
                             16, false),
              (Bytes{0x12, 0x13, 0x12}));
    // 32 bits: byte deltas over the row, then bytes stored plane by plane.
    Bytes a = f32_bytes(0.5f), b = f32_bytes(1.0f);
    Bytes planar = {a[0], b[0], a[1], b[1], a[2], b[2], a[3], b[3]};
    Bytes delta(planar.size());
    for (size_t i = 0; i < planar.size(); ++i)
        delta[i] = uint8_t(planar[i] - (i ? planar[i - 1] : 0));
    EXPECT_EQ(decode_channel(psdtest::zlib_stored(delta), 3, 2, 1, 32, false), (Bytes{186, 255}));
}

TEST(PsdChannels, DepthReduction) {
    EXPECT_EQ(decode_channel(Bytes{0x12, 0x34, 0xFF, 0xFF}, 0, 2, 1, 16, false),
              (Bytes{0x12, 0xFF}));
    Bytes floats;
    for (float v : {0.5f, 1.0f, 2.0f, -1.0f, 0.0f, 0.2f}) {
        Bytes f = f32_bytes(v);
        floats.insert(floats.end(), f.begin(), f.end());
    }
    EXPECT_EQ(decode_channel(floats, 0, 6, 1, 32, false), (Bytes{186, 255, 255, 0, 0, 123}));
    // 16-bit RLE rows are decoded at full depth and reduced.
    const Bytes rle16 = Writer().u16(5).u8(3).u8(0xAB).u8(0xCD).u8(0x01).u8(0x02).b;
    EXPECT_EQ(decode_channel(rle16, 1, 2, 1, 16, false), (Bytes{0xAB, 0x01}));
}

TEST(PsdChannels, ZipWithoutInflaterIsAWarningAndTheChannelIsLeftOut) {
    const CodecTable none{};
    tc_set_codecs(&none);
    Layer l = psdtest::solid_layer("Zipped", 0, 0, 1, 1, 10, 20, 30, 40);
    l.channels[0].data = Writer().u16(2).raw(psdtest::zlib_stored({40})).b; // alpha
    l.channels[1].data = Writer().u16(2).raw(psdtest::zlib_stored({10})).b; // red
    const Block r = read_block(psdtest::layer_info({l}));
    hv_register_codecs();
    ASSERT_EQ(r.error, "");
    const std::string tail =
            ": ZIP-compressed data needs the zlib codec (not registered or failed)";
    EXPECT_EQ(r.warnings, (std::vector<std::string>{"layer 'Zipped' channel -1" + tail,
                                                    "layer 'Zipped' channel 0" + tail}));
    EXPECT_EQ(r.records[0].pixels, (Bytes{0, 20, 30, 255}));
}

TEST(PsdCompose, ColourModes) {
    std::vector<ChannelPlane> cmyk = {{0, {255}}, {1, {0}}, {2, {100}}, {3, {128}}};
    EXPECT_EQ(compose_rgba(cmyk, 1, 1, TC_PSD_CMYK, nullptr), (Bytes{128, 0, 50, 255}));
    EXPECT_EQ(compose_rgba({{3, {128}}}, 1, 1, TC_PSD_CMYK, nullptr), (Bytes{128, 128, 128, 255}));
    std::vector<ChannelPlane> gray = {{-1, {9}}, {0, {77}}, {0, {1}}};
    EXPECT_EQ(compose_rgba(gray, 1, 1, TC_PSD_GRAYSCALE, nullptr), (Bytes{77, 77, 77, 9}));
    EXPECT_EQ(compose_rgba(gray, 1, 1, TC_PSD_DUOTONE, nullptr), (Bytes{77, 77, 77, 9}));
    // A plane shorter than the layer does not count; the next one with the same id does.
    std::vector<ChannelPlane> rgb = {{0, {1}}, {0, {5, 6}}, {2, {7, 8}}};
    EXPECT_EQ(compose_rgba(rgb, 2, 1, TC_PSD_RGB, nullptr), (Bytes{5, 0, 7, 255, 6, 0, 8, 255}));
}

TEST(PsdCompose, UserMasks) {
    PsdLayerRecord rec;
    rec.left = 10, rec.top = 20, rec.right = 12, rec.bottom = 21;
    const std::vector<ChannelPlane> planes = {{-1, {200, 100}}};
    auto alphas = [&](const std::vector<ChannelPlane>& p) {
        Bytes rgba = compose_rgba(p, 2, 1, TC_PSD_RGB, &rec);
        return Bytes{rgba[3], rgba[7]};
    };
    rec.mask = {0, 0, 0, 0, 0, MaskState::Enabled}; // default 0, no plane: fully transparent
    EXPECT_EQ(alphas(planes), (Bytes{0, 0}));
    rec.mask.state = MaskState::Disabled;
    EXPECT_EQ(alphas(planes), (Bytes{200, 100}));
    rec.mask = {0, 0, 0, 0, 128, MaskState::Enabled};
    EXPECT_EQ(alphas(planes), (Bytes{100, 50})); // (200 * 128 + 127) / 255
    // A mask rectangle spanning the whole i32 range has more samples than an i64 holds.
    rec.mask = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 128, MaskState::Enabled};
    EXPECT_EQ(alphas(planes), (Bytes{100, 50}));
    // A 1 x 1 mask at (11, 20): the first pixel lies outside it and takes the default colour.
    rec.mask = {20, 11, 21, 12, 255, MaskState::Enabled};
    std::vector<ChannelPlane> with_mask = planes;
    with_mask.push_back({-2, {51}});
    EXPECT_EQ(alphas(with_mask), (Bytes{200, 20}));
}

// Masks are mostly runs of 255 and 0: whole stretches of them keep or clear alpha without
// arithmetic. Every pixel must still be (sample * alpha + 127) / 255, inside the mask rectangle
// (runs of 255, of 0 and varied samples) and outside it, for each kind of default colour.
TEST(PsdCompose, UserMaskRunsAndDefaults) {
    const uint32_t w = 150;
    PsdLayerRecord rec;
    rec.right = int32_t(w), rec.bottom = 2;
    Bytes alpha(2 * w), samples(130);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(1 + i * 5);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i < 64 ? 255 : i < 104 ? 0 : uint8_t(i * 3);
    for (const uint8_t d : {0, 255, 77}) {
        rec.mask = {0, 10, 1, 140, d, MaskState::Enabled}; // row 0, columns 10 to 139
        const Bytes rgba = compose_rgba({{-1, alpha}, {-2, samples}}, w, 2, TC_PSD_RGB, &rec);
        for (size_t i = 0; i < alpha.size(); ++i) {
            const size_t x = i % w;
            const uint32_t s = i < w && x >= 10 && x < 140 ? samples[x - 10] : d;
            ASSERT_EQ(rgba[4 * i + 3], (s * alpha[i] + 127) / 255)
                    << "pixel " << i << ", default " << int(d);
        }
    }
}

TEST(PsdCompose, MaskChannelsAreDecodedAtTheMaskRectangle) {
    Layer l = psdtest::solid_layer("Masked", 0, 0, 2, 1, 1, 1, 1, 255);
    l.mask = psdtest::mask_data(0, 1, 1, 2, 0); // mask over the second pixel only
    l.channels.push_back({-2, psdtest::raw_channel({255})});
    l.channels.push_back({-3, psdtest::raw_channel({1, 2, 3})}); // never decoded
    const Block r = read_block(psdtest::layer_info({l}));
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.records[0].pixels[3], 0);
    EXPECT_EQ(r.records[0].pixels[7], 255);
}

TEST(PsdComposite, UnmattesPartlyTransparentPixels) {
    // RGB + alpha, 3 pixels, raw: red 255/127/200 with alpha 128/128/0.
    Writer w;
    w.u16(0).raw(Bytes{255, 127, 200})
            .raw(Bytes{255, 255, 9})
            .raw(Bytes{0, 0, 0})
            .raw(Bytes{128, 128, 0});
    PsdReader r(w.b);
    const auto rgba = read_composite(r, 3, 1, 4, 8, TC_PSD_RGB, false);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[4], 0);
    EXPECT_EQ(rgba[5], 255);
    EXPECT_EQ(rgba[8], 200) << "fully transparent pixels keep their colour";
    // RLE with a table for every channel, extra channels ignored.
    Writer rle;
    rle.u16(1).u16(2).u16(2).u16(2); // gray, alpha, one spot channel: one row each
    rle.raw(Bytes{0xFF, 60}).raw(Bytes{0xFF, 255}).raw(Bytes{0xFF, 1});
    PsdReader rr(rle.b);
    EXPECT_EQ(read_composite(rr, 2, 1, 3, 8, TC_PSD_GRAYSCALE, false),
              (Bytes{60, 60, 60, 255, 60, 60, 60, 255}));
}

TEST(PsdTree, GroupsDepthsParentsAndEffectiveValues) {
    auto rec = [](std::string name, uint32_t type, bool hidden = false, uint8_t opacity = 255) {
        PsdLayerRecord r;
        r.name = std::move(name);
        r.sectionType = type;
        r.hidden = hidden;
        r.opacity = opacity;
        return r;
    };
    // Bottom first: A, group end, B, C (group).
    std::vector<PsdLayerRecord> records;
    records.push_back(rec("A", 0));
    records.push_back(rec("end", 3));
    records.push_back(rec("B", 0, false, 51));
    records.back().fillOpacity = 128;
    records.push_back(rec("C", 1, true, 128));
    records.back().fillOpacity = 0; // not used for groups
    const std::vector<PsdLayer> t = build_layer_tree(std::move(records));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].name, "C");
    EXPECT_TRUE(t[0].isGroup);
    EXPECT_EQ(t[0].depth, 0);
    EXPECT_EQ(t[0].parent, -1);
    EXPECT_FLOAT_EQ(t[0].opacity, 128 / 255.0f);
    EXPECT_EQ(t[1].name, "B");
    EXPECT_EQ(t[1].depth, 1);
    EXPECT_EQ(t[1].parent, 0);
    EXPECT_FLOAT_EQ(t[1].opacity, 0.2f * 128 / 255.0f);
    EXPECT_FLOAT_EQ(t[1].effectiveOpacity, t[0].opacity * t[1].opacity);
    EXPECT_TRUE(t[1].visible);
    EXPECT_FALSE(t[1].effectiveVisible) << "inside a hidden group";
    EXPECT_EQ(t[2].name, "A");
    EXPECT_EQ(t[2].depth, 0);
    EXPECT_EQ(t[2].parent, -1);
    EXPECT_TRUE(t[2].effectiveVisible);

    // Unbalanced end markers are ignored; closed groups (type 2) are groups too.
    std::vector<PsdLayerRecord> odd;
    odd.push_back(rec("x", 0));
    odd.push_back(rec("g", 2));
    odd.push_back(rec("end", 3));
    const std::vector<PsdLayer> t2 = build_layer_tree(std::move(odd));
    ASSERT_EQ(t2.size(), 2u);
    EXPECT_TRUE(t2[0].isGroup);
    EXPECT_EQ(t2[1].parent, 0);
}

TEST(PsdTree, BlendModeNames) {
    const std::pair<const char*, const char*> cases[] = {
            {"pass", "Pass Through"}, {"mul ", "Multiply"},   {"lddg", "Linear Dodge (Add)"},
            {"smud", "Exclusion"},    {"lum ", "Luminosity"}, {"xxxx", "Normal"},
            {"mul", "Normal"},        {"norm ", "Normal"},    {"", "Normal"},
    };
    for (auto [key, name] : cases) EXPECT_STREQ(blend_mode_name(key), name) << key;
}

TEST(PsdLimits, OversizedRectanglesAreRefusedPerLayer) {
    // A layer claiming 100000 x 100000 pixels from a few RLE bytes: refused, the file goes on.
    Layer huge;
    huge.name = "Huge";
    huge.right = 100000, huge.bottom = 100000;
    huge.channels = {{0, Writer().u16(1).u16(0).b}};
    Layer ok = psdtest::solid_layer("Fine", 0, 0, 1, 1, 1, 2, 3);
    Block r = read_block(psdtest::layer_info({huge, ok}));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.warnings,
              std::vector<std::string>{
                      "layer 'Huge': layer too large (100000 x 100000 pixels), left out"});
    EXPECT_TRUE(r.records[0].pixels.empty());
    EXPECT_EQ(r.records[1].pixels, (Bytes{1, 2, 3, 255}));

    // The file's total: the second layer no longer fits.
    Layer a = psdtest::solid_layer("A", 0, 0, 2, 2, 1, 1, 1);
    Layer b = psdtest::solid_layer("B", 0, 0, 2, 2, 1, 1, 1);
    r = read_block(psdtest::layer_info({a, b}), {false, 8, TC_PSD_RGB, 2, 2}, PsdLimits{4, 6});
    EXPECT_EQ(r.warnings,
              std::vector<std::string>{"layer 'B': layer too large (2 x 2 pixels), left out"});
    EXPECT_FALSE(r.records[0].pixels.empty());
    EXPECT_TRUE(r.records[1].pixels.empty());

    // Extreme coordinates do not overflow the size arithmetic.
    Layer wide;
    wide.name = "Wide";
    wide.left = INT32_MIN, wide.right = INT32_MAX, wide.bottom = 1;
    wide.channels = {{0, Writer().u16(1).u16(0).b}};
    r = read_block(psdtest::layer_info({wide}));
    EXPECT_EQ(r.warnings,
              std::vector<std::string>{
                      "layer 'Wide': layer too large (2147483647 x 1 pixels), left out"});
}
