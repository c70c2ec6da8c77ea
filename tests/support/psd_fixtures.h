// psd_fixtures.h — our own Photoshop files, made with psd_writer.h, and the shared folder of real
// files beside the project.
//
// Most of our files stand in for the real file of the same name: they hold what the tests check
// in it (its layers and groups, text, fills, masks, depth, colour mode and format), so a test
// written against a name runs over our file always and over the real one when the shared folder
// is there (Source::Own and Source::Shared). A few of our files have no real counterpart.
#pragma once

#include "psd_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

namespace psdtest {

// [SECTION] Our files

namespace own {

inline constexpr Encoding kRle{8, false, Packing::Rle};

inline Layer background(uint32_t w, uint32_t h, const Encoding& e, uint16_t mode = 3) {
    return pixel_layer(u"Background", 0, 0, solid_picture(w, h, 255, 255, 255), e, mode, false);
}

// Groups and a hidden group, as a designer sees them: Group 2 holds a red shape, the hidden
// Group 1 a blue shape layer (solid colour, ellipse vector mask and pixels), over a white
// background. Stands in for the real file's layer table and colours.
inline Bytes hidden_groups() {
    const Encoding e = kRle;
    Document d{100, 200};
    Layer shape1 = pixel_layer(
            u"Shape 1", 25, 34, solid_picture(55, 54, 20, 60, 230), e, 3, true,
            {{"SoCo", solid_fill(20, 60, 230)},
             {"vmsk", PathBlock(100, 200).preamble().ellipse(52.5, 61, 27.5, 27).bytes()}});
    shape1.flags = kFlagsGroup;
    d.layers = {background(100, 200, e),
                photoshop_group_end(),
                shape1,
                photoshop_group(u"Group 1", true),
                photoshop_group_end(),
                pixel_layer(u"Shape 2", 40, 72, solid_picture(43, 62, 230, 20, 20), e),
                photoshop_group(u"Group 2")};
    d.merged = solid_picture(100, 200, 255, 255, 255);
    return write(d);
}

inline TextStyle three_lines() {
    TextStyle t;
    t.text = u"Line 1\rLine 2\rLine 3 and text";
    t.fonts = {u"ArialMT", u"MyriadPro-Regular", u"AdobeInvisFont"};
    t.size = 13;
    t.transform[4] = 83.8125, t.transform[5] = 119.72265625;
    return t;
}

// A text layer of three lines over a white 400 × 400 background.
inline Bytes text(bool psb) {
    const Encoding e{8, psb, Packing::Rle};
    Document d{400, 400};
    d.encoding = e;
    d.layers = {background(400, 400, e),
                pixel_layer(u"Line 1 Line 2 Line 3 and text", 84, 110, ink_picture(85, 41), e, 3,
                            true, {{"TySh", type_tool(three_lines())}})};
    d.merged = solid_picture(400, 400, 255, 255, 255);
    return write(d);
}

// One layer named by an emoji outside the BMP (a surrogate pair in "luni"), Linear Dodge, 50%.
inline Bytes emoji_name() {
    const Encoding e{8, false, Packing::Raw};
    Document d{4, 4};
    d.encoding = e;
    Layer l = pixel_layer(u"\U0001F47D", 0, 0, varied_picture(4, 4, false), e);
    l.blend = "lddg", l.opacity = 128;
    d.layers = {l};
    d.merged = varied_picture(4, 4, true);
    d.mergedPacking = Packing::Raw;
    return write(d);
}

// One 5 × 5 picture at 16 or 32 bits, ZIP with prediction, as PSD or PSB: a background, a copy
// with transparency and a 1 × 3 strip at (4, 1); the merged image raw.
inline Bytes five_by_five(uint16_t depth, bool psb) {
    const Encoding e{depth, psb, Packing::ZipPredicted};
    Document d{5, 5};
    d.encoding = e;
    if (depth == 32) d.colorModeData = Bytes(112, 0);
    d.layers = {pixel_layer(u"Background", 0, 0, varied_picture(5, 5, true, 1), e, 3, false),
                pixel_layer(u"Background copy", 0, 0, varied_picture(5, 5, false, 2), e),
                pixel_layer(u"Background copy 2", 4, 1, varied_picture(1, 3, false, 3), e)};
    d.merged = varied_picture(5, 5, true, 4);
    d.mergedPacking = Packing::Raw;
    return write(d);
}

// A 4 × 4 colour ramp: red across, green down, blue against red.
inline Picture ramp() {
    Picture p{4, 4, {}};
    for (uint8_t y = 0; y < 4; ++y)
        for (uint8_t x = 0; x < 4; ++x)
            p.rgba.insert(p.rgba.end(),
                          {uint8_t(x * 80), uint8_t(y * 70), uint8_t(250 - x * 60), 255});
    return p;
}

// The colour-mode files: an empty layer under a gradient fill layer with a layer mask of its
// default colour only, the merged image raw. 8-bit fill layers carry their pixels; at 16 and
// 32 bits the fill layer has none and its mask has samples, as Photoshop writes them.
inline Bytes colour_mode(uint16_t mode, uint16_t depth) {
    const Encoding e{depth, false, Packing::Raw};
    Document d{4, 4, mode};
    d.encoding = e;
    if (mode == 8) d.colorModeData = Bytes(524, 1);
    if (depth == 32) d.colorModeData = Bytes(112, 0);
    const Bytes gradient = gradient_fill({{0, 0, 0}, {255, 255, 255}});
    Layer fill = depth == 8 ? pixel_layer(u"Gradient Fill 1", 0, 0, ramp(), e, mode, true,
                                          {{"GdFl", gradient}})
                            : blocks_layer(u"Gradient Fill 1", mode, {{"GdFl", gradient}});
    fill.flags = kFlagsGroup;
    if (depth == 8)
        add_plain_mask(fill, 255);
    else
        add_user_mask(fill, 0, 0, 4, 4, Bytes(16, 255), 255, false,
                      {depth, false, Packing::ZipPredicted});
    Layer empty = blocks_layer(u"Layer 1", mode, {});
    empty.flags = kFlagsLayer;
    d.layers = {empty, fill};
    d.merged = ramp();
    d.mergedPacking = Packing::Raw;
    return write(d);
}

// A file of a colour mode or depth the reader refuses: header, one layer and raw image data.
inline Bytes refused(uint16_t mode, uint16_t depth, uint16_t channels) {
    File f;
    f.mode = mode, f.depth = depth, f.channels = channels;
    if (mode == 2) f.colorModeData = Bytes(768, 9); // the palette
    f.imageResources = photoshop_resources();
    if (depth == 8)
        f.layerInfo = layer_info({pixel_layer(u"Layer 1", 0, 0, varied_picture(4, 4, true), kRle)});
    const size_t rowBytes = (size_t(f.width) * depth + 7) / 8;
    f.imageData = Writer().u16(0).raw(Bytes(rowBytes * f.height * channels, 0x5A)).b;
    return build(f);
}

// Two layers over 24 × 16, RLE: an opaque background and a smaller layer with transparency.
inline Bytes two_layers(bool psb) {
    const Encoding e{8, psb, Packing::Rle};
    Document d{24, 16};
    d.encoding = e;
    d.layers = {pixel_layer(u"Background", 0, 0, varied_picture(24, 16, true, 11), e, 3, false),
                pixel_layer(u"Layer 1", 3, 2, varied_picture(15, 9, false, 12), e)};
    d.merged = varied_picture(24, 16, true, 13);
    return write(d);
}

// The smallest whole file: one layer with transparency, the merged image with its alpha.
inline Bytes one_layer() {
    Document d{8, 6};
    d.layers = {pixel_layer(u"Layer 1", 1, 1, varied_picture(6, 4, false, 21), kRle)};
    d.merged = varied_picture(8, 6, false, 22);
    d.mergedAlpha = true;
    return write(d);
}

// A group holding one layer, over a background.
inline Bytes group() {
    Document d{16, 16};
    d.layers = {background(16, 16, kRle), photoshop_group_end(),
                pixel_layer(u"Layer 1", 2, 2, varied_picture(8, 8, false, 31), kRle),
                photoshop_group(u"Group 1")};
    d.merged = varied_picture(16, 16, true, 32);
    return write(d);
}

// 32 bits, 128 × 128: two shape layers (solid colour with a polygon and an ellipse vector mask,
// no pixels) and a copy of the background whose pixels an ellipse vector mask cuts out,
// disabled (flags bit 2) in the second file.
inline Bytes vector_mask(bool disabled) {
    const Encoding e{32, false, Packing::ZipPredicted};
    Document d{128, 128};
    d.encoding = e;
    d.colorModeData = Bytes(112, 0);
    const auto polygon = PathBlock(128, 128).preamble().polygon(
            {{50.5, 72}, {55.5, 46.5}, {49.5, 22}, {37.5, 17}, {28, 35.5}, {29, 63}, {39, 79.5}});
    const auto ellipse = PathBlock(128, 128).preamble().ellipse(69, 69, 23.5, 31);
    const auto cut =
            PathBlock(128, 128, disabled ? 4 : 0).preamble().ellipse(59.5, 67.5, 18.75, 34.5);
    d.layers = {pixel_layer(u"Background", 0, 0, varied_picture(128, 128, true, 41), e, 3, false),
                blocks_layer(u"Shape 1", 3,
                             {{"SoCo", solid_fill(255, 0, 0)}, {"vmsk", polygon.bytes()}}),
                blocks_layer(u"Shape 2", 3,
                             {{"SoCo", solid_fill(0, 0, 255)}, {"vmsk", ellipse.bytes()}}),
                pixel_layer(u"Background copy", 0, 0, varied_picture(128, 128, true, 42), e, 3,
                            true, {{"vmsk", cut.bytes()}, {"vogk", Bytes(340, 0)}})};
    d.merged = varied_picture(128, 128, true, 43);
    d.mergedPacking = Packing::Raw;
    return write(d);
}

// Two rectangles A = [8, 40)² and B = [24, 56)² of one shape, combined by the operations of their
// subpath records, on a 64 × 64 canvas; `inside` says which pixels the shape covers.
struct PathOperation {
    const char* name;
    uint16_t first, second;
    bool (*inside)(bool a, bool b);
};
inline const PathOperation kPathOperations[] = {
        {"combine", 1, 1, [](bool a, bool b) { return a || b; }},
        {"exclude", 1, 0, [](bool a, bool b) { return a != b; }},
        {"exclude-first", 0, 1, [](bool a, bool b) { return a || b; }},
        {"intersect-all", 3, 3, [](bool a, bool b) { return a && b; }},
        {"intersect-first", 3, 1, [](bool a, bool b) { return a || b; }},
        {"subtract-first", 2, 1, [](bool, bool b) { return b; }},
        {"subtract-second", 1, 2, [](bool a, bool b) { return a && !b; }},
};

// The shape layer alone (a black solid-colour fill with the two rectangles in "vsms"); the
// merged image is the shape's coverage as its alpha, as Photoshop saves it.
inline Bytes path_operation(const PathOperation& op) {
    Document d{64, 64};
    const auto paths = PathBlock(64, 64)
                               .preamble()
                               .rect(8, 8, 40, 40, op.first)
                               .rect(24, 24, 56, 56, op.second);
    d.layers = {
            blocks_layer(u"Shape 1", 3, {{"SoCo", solid_fill(0, 0, 0)}, {"vsms", paths.bytes()}})};
    Picture merged = solid_picture(64, 64, 0, 0, 0, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool a = x >= 8 && x < 40 && y >= 8 && y < 40,
                       b = x >= 24 && x < 56 && y >= 24 && y < 56;
            merged.rgba[size_t(y * 64 + x) * 4 + 3] = op.inside(a, b) ? 255 : 0;
        }
    d.merged = merged;
    d.mergedAlpha = true;
    return write(d);
}

inline TextStyle styled(std::u16string text, std::vector<std::u16string> fonts, int font,
                        double size, std::array<double, 4> argb = {1, 0, 0, 0},
                        int justification = 0, double scale = 1) {
    TextStyle t;
    t.text = std::move(text), t.fonts = std::move(fonts), t.font = font, t.size = size;
    std::copy(argb.begin(), argb.end(), t.argb);
    t.justification = justification;
    t.transform[0] = t.transform[3] = scale;
    return t;
}

// Fill and shape layers of every kind over a background: a colour fill with a layer mask and an
// empty vector mask, two polygons (solid colour and gradient, each with stroke settings), an
// ellipse with a pattern fill, and a text layer. The colours are the real file's.
inline Bytes fillers() {
    const Encoding e = kRle;
    Document d{128, 128};
    Layer colourFill = blocks_layer(
            u"Color Fill 1", 3,
            {{"SoCo", solid_fill(101.99844360351562, 101.99844360351562, 101.99844360351562)},
             {"vmsk", PathBlock(128, 128).preamble(1).bytes()}});
    add_plain_mask(colourFill, 255);
    const Bytes stroke = stroke_settings(rgb_color(0, 0, 0), "RGBC");
    const auto pentagon = [](double dx) {
        return PathBlock(128, 128)
                .preamble()
                .polygon({{37 + dx, 12},
                          {19 + dx, 15},
                          {14.5 + dx, 42},
                          {36.5 + dx, 49.5},
                          {50.5 + dx, 31}})
                .bytes();
    };
    d.layers = {
            background(128, 128, e),
            colourFill,
            blocks_layer(u"Polygon 1", 3,
                         {{"SoCo",
                           solid_fill(15.925158262252808, 8.899785540997982, 100.22019982337952)},
                          {"vmsk", pentagon(0)},
                          {"vstk", stroke}}),
            blocks_layer(
                    u"Polygon 2", 3,
                    {{"GdFl",
                      gradient_fill({{9.575875662267208, 0.0038910505827516317, 178.00000458955765},
                                     {255, 0.0038910505827516317, 0.027237354079261422},
                                     {255, 251.996109187603, 0.0038910505827516317}})},
                     {"vmsk", pentagon(60)},
                     {"vstk", stroke}}),
            blocks_layer(u"Ellipse 1", 3,
                         {{"PtFl", pattern_fill()},
                          {"vmsk", PathBlock(128, 128).preamble().ellipse(23, 90, 12, 12).bytes()},
                          {"vogk", Bytes(340, 0)}}),
            pixel_layer(
                    u"TEXT", 64, 100, ink_picture(40, 10), e, 3, true,
                    {{"TySh", type_tool(styled(u"TEXT", {u"MyriadPro-Regular", u"AdobeInvisFont"},
                                               0, 12))}}),
    };
    d.merged = varied_picture(128, 128, true, 51);
    return write(d);
}

// Shape layers with stroke settings; the first stroke colour is `colour` of class
// `colourClass`, the second a plain RGB one.
inline Bytes strokes(uint16_t mode, const Desc& colour, std::string_view colourClass) {
    const Encoding e = kRle;
    Document d{64, 64, mode};
    const auto square = [](double at) {
        return PathBlock(64, 64).preamble().rect(at, at, at + 20, at + 20).bytes();
    };
    d.layers = {background(64, 64, e, mode),
                blocks_layer(u"Rectangle 1", mode,
                             {{"SoCo", solid_fill(200, 200, 200)},
                              {"vmsk", square(4)},
                              {"vstk", stroke_settings(colour, colourClass)}}),
                blocks_layer(u"Rectangle 2", mode,
                             {{"SoCo", solid_fill(90, 90, 90)},
                              {"vmsk", square(30)},
                              {"vstk", stroke_settings(rgb_color(1, 2, 3), "RGBC")}})};
    d.merged = solid_picture(64, 64, 255, 255, 255);
    return write(d);
}

// One red "A", centred, 30 pixels, over a white background.
inline Bytes type_layer() {
    Document d{64, 64};
    TextStyle t = styled(u"A", {u"ArialMT", u"AdobeInvisFont"}, 0, 30, {1, 1, 0.00002, 0.00002}, 2);
    t.transform[0] = 1.0000000000000002, t.transform[5] = 4.978787878787878;
    d.layers = {background(64, 64, kRle), pixel_layer(u"A", 20, 18, ink_picture(20, 22), kRle, 3,
                                                      true, {{"TySh", type_tool(t)}})};
    d.merged = solid_picture(64, 64, 255, 255, 255);
    return write(d);
}

// Two text layers: Latin in Courier, then Cyrillic in the font set's second font at 15 points
// scaled by 2.
inline Bytes pen_text(bool psb) {
    const Encoding e{8, psb, Packing::Rle};
    Document d{120, 60};
    d.encoding = e;
    const TextStyle latin = styled(u"Vodka vodka", {u"Courier", u"AdobeInvisFont"}, 0, 12);
    const TextStyle cyrillic =
            styled(u"Борис ельцин", {u"Courier", u"TimesNewRomanPSMT", u"AdobeInvisFont"}, 1, 15,
                   {1, 0, 0, 0}, 0, 2);
    d.layers = {background(120, 60, e),
                pixel_layer(u"Vodka vodka", 4, 4, ink_picture(70, 12), e, 3, true,
                            {{"TySh", type_tool(latin)}}),
                pixel_layer(u"Борис ельцин", 4, 30, ink_picture(110, 24), e, 3, true,
                            {{"TySh", type_tool(cyrillic)}})};
    d.merged = solid_picture(120, 60, 255, 255, 255);
    return write(d);
}

// The samples of the layer mask in layer_masks(): a 4 × 4 pattern of 0, 128 and 255.
inline Bytes mask_samples() {
    Bytes m(16);
    for (size_t i = 0; i < 16; ++i) m[i] = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255);
    return m;
}

// Layer masks on opaque layers over 16 × 8: "Masked" (8 × 6 at the origin) with mask samples at
// (2, 1) and default colour 0 outside them; "Faded" (8 × 6 at (8, 0)) with a mask of default
// colour 128 and no samples; "Mask off" (16 × 2 at (0, 6)) with a disabled mask of default 0.
inline Bytes layer_masks(uint16_t depth, bool psb) {
    const Encoding e{depth, psb, depth == 8 ? Packing::Rle : Packing::ZipPredicted};
    Document d{16, 8};
    d.encoding = e;
    Layer masked = pixel_layer(u"Masked", 0, 0, solid_picture(8, 6, 200, 100, 50), e);
    add_user_mask(masked, 2, 1, 4, 4, mask_samples(), 0, false, e);
    Layer faded = pixel_layer(u"Faded", 8, 0, solid_picture(8, 6, 10, 20, 30), e);
    add_plain_mask(faded, 128);
    Layer off = pixel_layer(u"Mask off", 0, 6, solid_picture(16, 2, 90, 90, 90), e);
    add_plain_mask(off, 0, true);
    d.layers = {background(16, 8, e), masked, faded, off};
    d.merged = varied_picture(16, 8, true, 61);
    return write(d);
}

inline std::map<std::string, std::function<Bytes()>> builders() {
    std::map<std::string, std::function<Bytes()>> b = {
            {"hidden-groups.psd", hidden_groups},
            {"text.psd", [] { return text(false); }},
            {"text.psb", [] { return text(true); }},
            {"layer-name-emoji.psd", emoji_name},
            {"16bit5x5.psd", [] { return five_by_five(16, false); }},
            {"16bit5x5.psb", [] { return five_by_five(16, true); }},
            {"32bit5x5.psd", [] { return five_by_five(32, false); }},
            {"32bit5x5.psb", [] { return five_by_five(32, true); }},
            {"colormodes/4x4_8bit_rgb.psd", [] { return colour_mode(3, 8); }},
            {"colormodes/4x4_8bit_cmyk.psd", [] { return colour_mode(4, 8); }},
            {"colormodes/4x4_16bit_cmyk.psd", [] { return colour_mode(4, 16); }},
            {"colormodes/4x4_8bit_grayscale.psd", [] { return colour_mode(1, 8); }},
            {"colormodes/4x4_8bit_duotone.psd", [] { return colour_mode(8, 8); }},
            {"colormodes/4x4_16bit_grayscale.psd", [] { return colour_mode(1, 16); }},
            {"colormodes/4x4_32bit_grayscale.psd", [] { return colour_mode(1, 32); }},
            {"colormodes/4x4_8bit_lab.psd", [] { return refused(9, 8, 3); }},
            {"colormodes/4x4_16bit_lab.psd", [] { return refused(9, 16, 3); }},
            {"colormodes/4x4_16bit_multichannel.psd", [] { return refused(7, 16, 2); }},
            {"colormodes/4x4_8bit_index_color.psd", [] { return refused(2, 8, 1); }},
            {"colormodes/4x4_1bit_bitmap.psd", [] { return refused(0, 1, 1); }},
            {"1layer.psd", one_layer},
            {"2layers.psd", [] { return two_layers(false); }},
            {"2layers.psb", [] { return two_layers(true); }},
            {"group.psd", group},
            {"vector-mask.psd", [] { return vector_mask(false); }},
            {"vector-mask-disabled.psd", [] { return vector_mask(true); }},
            {"adjustment-fillers.psd", fillers},
            {"descriptors/stroke-color-descriptors-rgb.psd",
             [] { return strokes(3, rgb_color(33.2, 38.7, 32.8), "RGBC"); }},
            {"descriptors/stroke-color-descriptors-gray.psd",
             [] { return strokes(1, Desc().num("Gry ", 92.7201509475708), "Grsc"); }},
            {"descriptors/stroke-color-descriptors-hsb-with-rgb-mode.psd",
             [] {
                 return strokes(3, Desc().unit("H   ", "#Ang", 0).num("Strt", 0).num("Brgh", 100),
                                "HSBC");
             }},
            {"descriptors/stroke-color-descriptors-lab.psd",
             [] {
                 return strokes(9, Desc().num("Lmnc", 45.88).num("A   ", 1).num("B   ", 2), "LbCl");
             }},
            {"layers/type-layer.psd", type_layer},
            {"pen-text.psd", [] { return pen_text(false); }},
            {"pen-text.psb", [] { return pen_text(true); }},
            {"layer-masks.psd", [] { return layer_masks(8, false); }},
            {"layer-masks-16bit.psb", [] { return layer_masks(16, true); }},
    };
    for (const PathOperation& op : kPathOperations)
        b[std::string("path-operations/") + op.name + ".psd"] = [&op] {
            return path_operation(op);
        };
    return b;
}

} // namespace own

// [SECTION] Own and shared files by name

enum class Source { Own, Shared };

inline std::string shared_dir() { return HV_TESTDATA_DIR "/psd/"; }
inline bool shared_present() { return std::filesystem::is_directory(shared_dir()); }

// Names of our own files, sorted.
inline std::vector<std::string> own_names() {
    std::vector<std::string> names;
    for (const auto& [name, build] : own::builders()) names.push_back(name);
    return names;
}

// The bytes of a file; our own are built once per program. An unknown own name fails the test.
inline Bytes psd_bytes(Source source, const std::string& name) {
    if (source == Source::Shared) return read_file(shared_dir() + name);
    static std::map<std::string, Bytes> built;
    if (auto it = built.find(name); it != built.end()) return it->second;
    static const auto builders = own::builders();
    const auto b = builders.find(name);
    if (b == builders.end()) {
        ADD_FAILURE() << "no own Photoshop fixture named " << name;
        return {};
    }
    return built[name] = b->second();
}

// Our own files written out once per program, into a temporary folder removed at exit.
struct OwnFolder {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("hv-psd-fixtures-" + std::to_string(::getpid()));
    ~OwnFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A path to the file: in the shared folder, or our own written to disk.
inline std::string psd_path(Source source, const std::string& name) {
    if (source == Source::Shared) return shared_dir() + name;
    static OwnFolder folder;
    const std::filesystem::path path = folder.dir / name;
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(path.parent_path());
        const Bytes bytes = psd_bytes(source, name);
        std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return path.string();
}

inline std::string source_name(const ::testing::TestParamInfo<Source>& info) {
    return info.param == Source::Own ? "Own" : "Shared";
}

} // namespace psdtest

// Skips a check over the shared folder when it is not there, saying so.
#define PSD_SKIP_WITHOUT_SHARED(source)                                                            \
    if ((source) == psdtest::Source::Shared && !psdtest::shared_present())                         \
    GTEST_SKIP() << "real Photoshop files not found in " << psdtest::shared_dir()                  \
                 << ": this check over them is skipped (our own fixtures ran)"

namespace psdtest {

// A test over the files of one source (see PSD_OWN_AND_SHARED), skipped over the shared folder
// when it is not there.
struct SourceTest : ::testing::TestWithParam<Source> {
    void SetUp() override { PSD_SKIP_WITHOUT_SHARED(GetParam()); }
    Bytes bytes(const std::string& name) const { return psd_bytes(GetParam(), name); }
    std::string path(const std::string& name) const { return psd_path(GetParam(), name); }
};

} // namespace psdtest

// Runs a parameterised suite over our own files and over the shared folder's.
#define PSD_OWN_AND_SHARED(suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(, suite,                                                              \
                             ::testing::Values(psdtest::Source::Own, psdtest::Source::Shared),     \
                             psdtest::source_name)
