// psd_writer.h — a small Photoshop writer for test fixtures.
//
// Pictures are given as 8-bit RGBA and stored at 8, 16 or 32 bits per channel in any colour mode
// the reader accepts, with channels packed raw, RLE (PackBits), ZIP or ZIP with prediction (ZIP
// as stored deflate blocks, which every inflater must accept). Layers are written the way
// Photoshop writes them: a Unicode name beside the Pascal name, the housekeeping blocks after it,
// group records with empty channels, 16- and 32-bit layers in an "Lr16" or "Lr32" block after an
// empty layer-information length, and the merged image after the layer section. Text, fill and
// shape layers and stroke settings carry descriptors shaped like the ones Photoshop saves.
//
// Everything a sample goes through is exact: a 16-bit sample has v as its high byte (and a low
// byte that differs from it), a 32-bit sample is the linear float that the 1/2.2 gamma turns back
// into v, and CMYK stores every colour with its own black, so a reader must give back the 8-bit
// picture it was written from, whatever the depth, packing and colour mode.
#pragma once

#include "psd_file_bytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace psdtest {

// Channel compression as the file's compression word writes it.
enum class Packing : uint16_t { Raw = 0, Rle = 1, Zip = 2, ZipPredicted = 3 };

struct Encoding {
    uint16_t depth = 8;
    bool psb = false;
    Packing packing = Packing::Rle;
};

// [SECTION] Pictures and samples

// An 8-bit RGBA picture, straight alpha, rows top to bottom.
struct Picture {
    uint32_t width = 0, height = 0;
    Bytes rgba;
};

inline Picture solid_picture(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b,
                             uint8_t a = 255) {
    Picture p{w, h, {}};
    for (size_t i = 0; i < size_t(w) * h; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, a});
    return p;
}

// A picture with both runs and noise in every row, so that RLE writes repeats and literals: the
// left half of a row is one colour, the right half changes from pixel to pixel. Alpha varies too
// unless the picture is opaque.
inline Picture varied_picture(uint32_t w, uint32_t h, bool opaque, uint32_t seed = 7) {
    Picture p{w, h, Bytes(size_t(w) * h * 4)};
    uint32_t s = seed;
    auto next = [&] { return s = s * 1103515245u + 12345u, uint8_t(s >> 16); };
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t run[4] = {next(), next(), next(), next()};
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* px = &p.rgba[(size_t(y) * w + x) * 4];
            for (int c = 0; c < 4; ++c) px[c] = x < w / 2 ? run[c] : next();
            if (opaque) px[3] = 255;
        }
    }
    return p;
}

// Glyph-like pixels: black ink with varying coverage, as a rendered text layer stores them.
inline Picture ink_picture(uint32_t w, uint32_t h, uint32_t seed = 5) {
    Picture p = varied_picture(w, h, false, seed);
    for (size_t i = 0; i < p.rgba.size(); i += 4) p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = 0;
    return p;
}

// One component of every pixel (0 red ... 3 alpha).
inline Bytes component(const Picture& p, int c) {
    Bytes out(size_t(p.width) * p.height);
    for (size_t i = 0; i < out.size(); ++i) out[i] = p.rgba[i * 4 + size_t(c)];
    return out;
}

// CMYK samples (stored values, 255 = no ink) whose naive conversion red = c × k / 255 (and so
// on) gives a pixel back exactly: k is the brightest component, each colour ceil(x × 255 / k).
inline void cmyk_planes(const Picture& p, Bytes (&cmyk)[4]) {
    const size_t n = size_t(p.width) * p.height;
    for (Bytes& plane : cmyk) plane.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* px = &p.rgba[i * 4];
        const unsigned k = std::max({px[0], px[1], px[2]});
        cmyk[3][i] = uint8_t(k);
        for (int c = 0; c < 3 && k; ++c) cmyk[c][i] = uint8_t((px[c] * 255u + k - 1) / k);
    }
}

// The 8-bit planes (channel id, samples) that store a picture in a colour mode, transparency
// first as in layer records. Grayscale and Duotone take the red component; CMYK as above.
inline std::vector<std::pair<int16_t, Bytes>> mode_planes(const Picture& p, uint16_t mode,
                                                          bool alpha) {
    std::vector<std::pair<int16_t, Bytes>> planes;
    if (alpha) planes.push_back({-1, component(p, 3)});
    if (mode == 4) {
        Bytes cmyk[4];
        cmyk_planes(p, cmyk);
        for (int16_t c = 0; c < 4; ++c) planes.push_back({c, cmyk[c]});
        return planes;
    }
    const int colours = mode == 3 || mode == 9 ? 3 : 1; // Lab has three too
    for (int c = 0; c < colours; ++c) planes.push_back({int16_t(c), component(p, c)});
    return planes;
}

// 8-bit samples at a file depth, big-endian.
inline Bytes deepen(const Bytes& samples, uint16_t depth) {
    if (depth == 8) return samples;
    Writer w;
    for (uint8_t v : samples) {
        if (depth == 16) {
            w.u8(v).u8(uint8_t(v * 151 + 89));
        } else {
            const float linear = std::pow(float(v) / 255.0f, 2.2f);
            uint32_t bits;
            std::memcpy(&bits, &linear, 4);
            w.u32(bits);
        }
    }
    return w.b;
}

// [SECTION] Packing

// PackBits: runs of three or more equal bytes as a repeat, everything else as literals.
inline Bytes packbits(const uint8_t* row, size_t n) {
    Bytes out;
    size_t i = 0;
    auto run_at = [&](size_t at) {
        size_t run = 1;
        while (at + run < n && run < 128 && row[at + run] == row[at]) ++run;
        return run;
    };
    while (i < n) {
        const size_t run = run_at(i);
        if (run >= 3) {
            out.push_back(uint8_t(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        const size_t start = i;
        while (i < n && i - start < 128 && run_at(i) < 3) ++i;
        out.push_back(uint8_t(i - start - 1));
        out.insert(out.end(), row + start, row + i);
    }
    return out;
}

// The RLE form of one or more planes at full depth: the row counts of every plane first (u16,
// u32 in a PSB), then the packed rows, plane after plane. A layer channel has one plane; the
// merged image has all its channels under one table.
inline Bytes rle_planes(const std::vector<Bytes>& planes, uint32_t height, bool psb) {
    Writer table, rows;
    for (const Bytes& plane : planes) {
        const size_t rowBytes = height ? plane.size() / height : 0;
        for (uint32_t y = 0; y < height; ++y) {
            const Bytes packed = packbits(plane.data() + y * rowBytes, rowBytes);
            psb ? table.u32(uint32_t(packed.size())) : table.u16(uint16_t(packed.size()));
            rows.raw(packed);
        }
    }
    return table.raw(rows.b).b;
}

// Prediction as writers apply it before ZIP, row by row: 8 bits subtract the previous byte,
// 16 bits the previous sample, 32 bits split each row into its four byte planes (first bytes of
// all samples, then second bytes ...) and subtract the previous byte.
inline Bytes predicted(const Bytes& deep, uint32_t width, uint32_t height, uint16_t depth) {
    const size_t rowBytes = size_t(width) * depth / 8;
    Bytes out(deep.size());
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = deep.data() + y * rowBytes;
        uint8_t* o = out.data() + y * rowBytes;
        if (depth == 16) {
            uint16_t previous = 0;
            for (uint32_t x = 0; x < width; ++x) {
                const uint16_t s = uint16_t(in[2 * x] << 8 | in[2 * x + 1]);
                const uint16_t d = uint16_t(s - previous);
                previous = s;
                o[2 * x] = uint8_t(d >> 8), o[2 * x + 1] = uint8_t(d);
            }
            continue;
        }
        Bytes row(in, in + rowBytes);
        if (depth == 32)
            for (uint32_t x = 0; x < width; ++x)
                for (uint32_t k = 0; k < 4; ++k) row[x + k * width] = in[4 * x + k];
        for (size_t i = 0; i < rowBytes; ++i) o[i] = uint8_t(row[i] - (i ? row[i - 1] : 0));
    }
    return out;
}

// One layer channel: the compression word, then the samples at the encoding's depth, packed.
inline Bytes channel_data(const Bytes& samples, uint32_t width, uint32_t height,
                          const Encoding& e) {
    const Bytes deep = deepen(samples, e.depth);
    Writer w;
    w.u16(uint16_t(e.packing));
    switch (e.packing) {
    case Packing::Raw: w.raw(deep); break;
    case Packing::Rle: w.raw(rle_planes({deep}, height, e.psb)); break;
    case Packing::Zip: w.raw(zlib_stored(deep)); break;
    case Packing::ZipPredicted: w.raw(zlib_stored(predicted(deep, width, height, e.depth))); break;
    }
    return w.b;
}

// The merged image: compression word, then the colour channels and, with alpha, the
// transparency channel. Raw and RLE are what readers take; ZIP is written for the refusal.
inline Bytes image_data(const Picture& p, uint16_t mode, bool alpha, const Encoding& e) {
    auto planes = mode_planes(p, mode, alpha);
    if (alpha) std::rotate(planes.begin(), planes.begin() + 1, planes.end()); // alpha last
    std::vector<Bytes> deep;
    for (const auto& [id, samples] : planes) deep.push_back(deepen(samples, e.depth));
    Writer w;
    w.u16(uint16_t(e.packing));
    if (e.packing == Packing::Rle) return w.raw(rle_planes(deep, p.height, e.psb)).b;
    Bytes all;
    for (const Bytes& d : deep) all.insert(all.end(), d.begin(), d.end());
    return w.raw(e.packing == Packing::Raw ? all : zlib_stored(all)).b;
}

// [SECTION] Layers as Photoshop writes them

// Block bytes padded with zeros to a multiple of four, as Photoshop pads "luni", "TySh", "vstk".
inline Bytes padded4(Bytes b) {
    while (b.size() % 4) b.push_back(0);
    return b;
}

// The Pascal name Photoshop writes beside the Unicode one: ASCII kept, anything else '?'.
inline std::string pascal_of(std::u16string_view name) {
    std::string s;
    for (char16_t c : name) s += c < 0x80 ? char(c) : '?';
    return s.substr(0, 255);
}

// Names a layer (Pascal name and "luni" after the blocks it already has) and appends the
// housekeeping blocks Photoshop writes after the name, which readers step over.
inline Layer& photoshop_named(Layer& l, std::u16string_view name) {
    l.name = pascal_of(name);
    l.blocks.push_back({"luni", padded4(Writer().unicode(name).b)});
    l.blocks.push_back({"lnsr", Writer().raw("layr").b});
    l.blocks.push_back({"lyid", Writer().u32(uint32_t(l.blocks.size())).b});
    l.blocks.push_back({"clbl", Bytes{1, 0, 0, 0}});
    l.blocks.push_back({"infx", Bytes(4, 0)});
    l.blocks.push_back({"knko", Bytes(4, 0)});
    l.blocks.push_back({"lspf", Bytes(4, 0)});
    l.blocks.push_back({"lclr", Bytes(8, 0)});
    l.blocks.push_back({"fxrp", Bytes(16, 0)});
    return l;
}

// Flags bytes as Photoshop sets them: bit 3 always, bit 0 on the background (transparency
// locked), bit 4 on groups, fill and shape layers, bit 1 when hidden.
inline constexpr uint8_t kFlagsLayer = 0x08, kFlagsBackground = 0x09, kFlagsGroup = 0x18,
                         kFlagHidden = 0x02;

// Channels of a record without pixels: each only its compression word (length 2).
inline std::vector<Channel> empty_channels(uint16_t mode) {
    std::vector<Channel> channels;
    for (const auto& [id, samples] : mode_planes(Picture{}, mode, true))
        channels.push_back({id, Writer().u16(0).b});
    return channels;
}

// A pixel layer at (left, top); `before` are tagged blocks that come before the name ("TySh",
// "SoCo", "vmsk" ...). The background has no transparency channel.
inline Layer pixel_layer(std::u16string_view name, int32_t left, int32_t top, const Picture& p,
                         const Encoding& e, uint16_t mode = 3, bool alpha = true,
                         std::vector<std::pair<std::string, Bytes>> before = {}) {
    Layer l;
    l.left = left, l.top = top, l.right = left + int32_t(p.width),
    l.bottom = top + int32_t(p.height);
    l.flags = alpha ? kFlagsLayer : kFlagsBackground;
    for (const auto& [id, samples] : mode_planes(p, mode, alpha))
        l.channels.push_back({id, channel_data(samples, p.width, p.height, e)});
    l.blocks = std::move(before);
    return photoshop_named(l, name);
}

// A record without pixels (fill and shape layers keep only their blocks).
inline Layer blocks_layer(std::u16string_view name, uint16_t mode,
                          std::vector<std::pair<std::string, Bytes>> before) {
    Layer l;
    l.flags = kFlagsGroup;
    l.channels = empty_channels(mode);
    l.blocks = std::move(before);
    return photoshop_named(l, name);
}

// A group's opening record ("lsct" type 1 with the pass-through key) and its end marker; the
// group's record is stored above its members, the end marker below them.
inline Layer photoshop_group(std::u16string_view name, bool hidden = false, uint16_t mode = 3) {
    Layer l = blocks_layer(name, mode, {{"lsct", Writer().u32(1).raw("8BIM").raw("pass").b}});
    if (hidden) l.flags |= kFlagHidden;
    return l;
}
inline Layer photoshop_group_end(uint16_t mode = 3) {
    return blocks_layer(u"</Layer group>", mode, {{"lsct", section_block(3)}});
}

// Adds a raster layer mask: its record data (rectangle, default colour, disabled flag) and its
// samples as channel -2.
inline void add_user_mask(Layer& l, int32_t left, int32_t top, uint32_t w, uint32_t h,
                          const Bytes& samples, uint8_t defaultColor, bool disabled,
                          const Encoding& e) {
    l.mask = mask_data(top, left, top + int32_t(h), left + int32_t(w), defaultColor,
                       disabled ? 0x02 : 0);
    l.channels.push_back({-2, channel_data(samples, w, h, e)});
}

// A layer mask that is only its default colour, as Photoshop writes one: an empty rectangle and
// a channel -2 of just its compression word.
inline void add_plain_mask(Layer& l, uint8_t defaultColor, bool disabled = false) {
    l.mask = mask_data(0, 0, 0, 0, defaultColor, disabled ? 0x02 : 0);
    l.channels.push_back({-2, Writer().u16(0).b});
}

// [SECTION] Descriptors of fill, shape and stroke settings

// Fill and stroke blocks: a u32 version (16), then the descriptor.
inline Bytes versioned(const Bytes& descriptor) {
    return padded4(Writer().u32(16).raw(descriptor).b);
}

// Photoshop names most descriptors with a single U+0000.
inline const std::u16string kNulName(1, u'\0');

inline Bytes solid_fill(double r, double g, double b) {
    return versioned(
            Desc().obj("Clr ", rgb_color(r, g, b), "RGBC", kNulName).bytes("null", kNulName));
}

// A gradient fill: dither, angle, type, then the gradient with its colour stops ("Clrt" each
// with a colour, a type, a location and a midpoint) and transparency stops.
inline Bytes gradient_fill(const std::vector<std::array<double, 3>>& stops) {
    std::vector<std::pair<std::string, Bytes>> colours, opacities;
    for (size_t i = 0; i < stops.size(); ++i) {
        const int32_t at = stops.size() > 1 ? int32_t(4096 * i / (stops.size() - 1)) : 0;
        colours.push_back(
                {"Objc", Desc().obj("Clr ", rgb_color(stops[i][0], stops[i][1], stops[i][2]),
                                    "RGBC", kNulName)
                                 .enumerated("Type", "Clry", "UsrS")
                                 .integer("Lctn", at)
                                 .integer("Mdpn", 50)
                                 .bytes("Clrt", kNulName)});
    }
    for (int32_t at : {0, 4096})
        opacities.push_back({"Objc", Desc().unit("Opct", "#Prc", 100)
                                             .integer("Lctn", at)
                                             .integer("Mdpn", 50)
                                             .bytes("TrnS", kNulName)});
    const Desc gradient =
            Desc().text("Nm  ", std::u16string(u"$$$/DefaultGradient/Custom=Custom") + kNulName)
                    .enumerated("GrdF", "GrdF", "CstS")
                    .num("Intr", 4096)
                    .list("Clrs", list_value(colours))
                    .list("Trns", list_value(opacities));
    return versioned(Desc().boolean("Dthr", true)
                             .unit("Angl", "#Ang", 90)
                             .enumerated("Type", "GrdT", "Lnr ")
                             .obj("Grad", gradient, "Grdn", std::u16string(u"Gradient") + kNulName)
                             .bytes("null", kNulName));
}

// A pattern fill: the pattern's name and id, no colour anywhere.
inline Bytes pattern_fill() {
    const std::u16string name = u"$$$/Patterns/Defaults/RightDiagonalLine1=Right Diagonal Line 1";
    const Desc pattern =
            Desc().text("Nm  ", name + kNulName)
                    .text("Idnt",
                          std::u16string(u"bf565312-67b6-1177-9181-9d5762aa7056") + kNulName);
    return versioned(Desc().obj("Ptrn", pattern, "Ptrn", kNulName).bytes("null", kNulName));
}

// Stroke settings ("vstk") of a shape layer, with the stroke colour as `colour` of class
// `colourClass` ("RGBC", "Grsc", "HSBC", "LbCl" ...).
inline Bytes stroke_settings(const Desc& colour, std::string_view colourClass) {
    const Desc content = Desc().obj("Clr ", colour, colourClass, kNulName);
    return versioned(Desc().integer("strokeStyleVersion", 2)
                             .boolean("strokeEnabled", true)
                             .boolean("fillEnabled", true)
                             .unit("strokeStyleLineWidth", "#Pnt", 3)
                             .unit("strokeStyleLineDashOffset", "#Pnt", 0)
                             .num("strokeStyleMiterLimit", 100)
                             .enumerated("strokeStyleLineCapType", "strokeStyleLineCapType",
                                         "strokeStyleButtCap")
                             .enumerated("strokeStyleLineJoinType", "strokeStyleLineJoinType",
                                         "strokeStyleMiterJoin")
                             .enumerated("strokeStyleLineAlignment", "strokeStyleLineAlignment",
                                         "strokeStyleAlignInside")
                             .boolean("strokeStyleScaleLock", false)
                             .boolean("strokeStyleStrokeAdjust", false)
                             .list("strokeStyleLineDashSet", list_value({}))
                             .enumerated("strokeStyleBlendMode", "BlnM", "Nrml")
                             .unit("strokeStyleOpacity", "#Prc", 100)
                             .obj("strokeStyleContent", content, "solidColorLayer", kNulName)
                             .num("strokeStyleResolution", 72)
                             .bytes("strokeStyle", kNulName));
}

// [SECTION] Text layers

struct TextStyle {
    std::u16string text;               // lines ended by "\r", as Photoshop keeps them
    std::vector<std::u16string> fonts; // the layer's font set (PostScript names)
    int font = 0;                      // the style run's index into fonts
    double size = 12;                  // before the transform
    double argb[4] = {1, 0, 0, 0};     // fill colour as the engine data writes it: alpha first
    int justification = 0;             // 0 left, 1 right, 2 centre
    double transform[6] = {1, 0, 0, 1, 0, 0}; // xx, xy, yx, yy, tx, ty
};

// A number as the engine data writes it: "13.0", ".5", "-.25".
inline std::string engine_number(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e9) return std::to_string(int64_t(v)) + ".0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.8f", v); // never with an exponent
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    return s;
}

// A string of the engine data: "(", FE FF, UTF-16 big-endian, ")", with the bytes "(", ")"
// and "\" escaped by a backslash.
inline std::string engine_string(std::u16string_view text) {
    std::string s = "(\xFE\xFF";
    for (char16_t c : text)
        for (char byte : {char(c >> 8), char(c & 0xFF)}) {
            if (byte == '(' || byte == ')' || byte == '\\') s += '\\';
            s += byte;
        }
    return s + ")";
}

// Engine data laid out like Photoshop's: the editor's text, the paragraph run (with the
// justification), the style run (font index, size, fill colour), then the resource dictionary
// whose kinsoku, paragraph and style sheet names come before the font set, and the document's
// resources repeating it all.
inline std::string engine_data(const TextStyle& t) {
    const std::string n = std::to_string(t.text.size() + 1);
    std::string fonts;
    for (const std::u16string& f : t.fonts)
        fonts += "\n\t\t\t<<\n\t\t\t\t/Name " + engine_string(f) +
                 "\n\t\t\t\t/Script 0\n\t\t\t\t/FontType 1\n\t\t\t\t/Synthetic 0\n\t\t\t>>";
    const std::string colour = "/Values [ " + engine_number(t.argb[0]) + " " +
                               engine_number(t.argb[1]) + " " + engine_number(t.argb[2]) + " " +
                               engine_number(t.argb[3]) + " ]";
    const std::string resources =
            "\n\t<<\n\t\t/KinsokuSet [\n\t\t<<\n\t\t\t/Name " +
            engine_string(u"PhotoshopKinsokuHard") + "\n\t\t\t/NoStart " +
            engine_string(u"\x3001\x3002)]}") +
            "\n\t\t>>\n\t\t]\n\t\t/ParagraphSheetSet [\n\t\t<<"
            "\n\t\t\t/Name " +
            engine_string(u"Normal RGB") +
            "\n\t\t\t/DefaultStyleSheet 0\n\t\t\t/Properties\n\t\t\t<<"
            "\n\t\t\t\t/Justification 0\n\t\t\t\t/AutoLeading 1.2\n\t\t\t>>\n\t\t>>\n\t\t]\n\t\t/StyleSheetSet [\n\t\t<<"
            "\n\t\t\t/Name " +
            engine_string(u"Normal RGB") +
            "\n\t\t\t/StyleSheetData\n\t\t\t<<\n\t\t\t\t/Font 0"
            "\n\t\t\t\t/FontSize 12.0\n\t\t\t\t/FillColor\n\t\t\t\t<<\n\t\t\t\t\t/Type 1"
            "\n\t\t\t\t\t/Values [ 1.0 0.0 0.0 0.0 ]"
            "\n\t\t\t\t>>\n\t\t\t>>\n\t\t>>\n\t\t]\n\t\t/FontSet [" +
            fonts + "\n\t\t]\n\t\t/SuperscriptSize .583\n\t>>";
    return "\n\n<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text " +
           engine_string(t.text + u"\r") +
           "\n\t\t>>\n\t\t/ParagraphRun\n\t\t<<\n\t\t\t/DefaultRunData\n\t\t\t<<\n\t\t\t\t/ParagraphSheet\n\t\t\t\t<<"
           "\n\t\t\t\t\t/DefaultStyleSheet 0\n\t\t\t\t\t/Properties\n\t\t\t\t\t<<\n\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>"
           "\n\t\t\t/RunArray [\n\t\t\t<<\n\t\t\t\t/ParagraphSheet\n\t\t\t\t<<\n\t\t\t\t\t/DefaultStyleSheet 0"
           "\n\t\t\t\t\t/Properties\n\t\t\t\t\t<<\n\t\t\t\t\t\t/Justification " +
           std::to_string(t.justification) +
           "\n\t\t\t\t\t\t/FirstLineIndent 0.0\n\t\t\t\t\t\t/AutoLeading 1.2\n\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>"
           "\n\t\t\t]\n\t\t\t/RunLengthArray [ " +
           n +
           " ]\n\t\t\t/IsJoinable 1\n\t\t>>\n\t\t/StyleRun\n\t\t<<"
           "\n\t\t\t/DefaultRunData\n\t\t\t<<\n\t\t\t\t/StyleSheet\n\t\t\t\t<<\n\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<"
           "\n\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>\n\t\t\t/RunArray [\n\t\t\t<<\n\t\t\t\t/StyleSheet\n\t\t\t\t<<"
           "\n\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n\t\t\t\t\t\t/Font " +
           std::to_string(t.font) + "\n\t\t\t\t\t\t/FontSize " + engine_number(t.size) +
           "\n\t\t\t\t\t\t/FauxBold false\n\t\t\t\t\t\t/Leading .01\n\t\t\t\t\t\t/Tracking 0"
           "\n\t\t\t\t\t\t/FillColor\n\t\t\t\t\t\t<<\n\t\t\t\t\t\t\t/Type 1\n\t\t\t\t\t\t\t" +
           colour +
           "\n\t\t\t\t\t\t>>\n\t\t\t\t\t\t/StrokeColor\n\t\t\t\t\t\t<<\n\t\t\t\t\t\t\t/Type 1"
           "\n\t\t\t\t\t\t\t/Values [ 1.0 1.0 1.0 1.0 ]\n\t\t\t\t\t\t>>\n\t\t\t\t\t\t/FillFlag true\n\t\t\t\t\t>>"
           "\n\t\t\t\t>>\n\t\t\t>>\n\t\t\t]\n\t\t\t/RunLengthArray [ " +
           n +
           " ]\n\t\t\t/IsJoinable 2\n\t\t>>"
           "\n\t\t/GridInfo\n\t\t<<\n\t\t\t/GridIsOn false\n\t\t\t/GridColor\n\t\t\t<<\n\t\t\t\t/Type 1"
           "\n\t\t\t\t/Values [ 0.0 0.0 0.0 1.0 ]\n\t\t\t>>\n\t\t>>\n\t\t/AntiAlias 4\n\t>>"
           "\n\t/ResourceDict" +
           resources + "\n\t/DocumentResources" + resources + "\n>>";
}

// A "TySh" block: version, transform, text and descriptor versions, the text descriptor
// ("Txt " with its trailing U+0000, orientation, anti-aliasing, the engine data), then the warp
// descriptor and bounds that readers do not need.
inline Bytes type_tool(const TextStyle& t) {
    Writer w;
    w.u16(1);
    for (double v : t.transform) w.f64(v);
    w.u16(50).u32(16);
    w.raw(Desc().text("Txt ", t.text + kNulName)
                  .enumerated("textGridding", "textGridding", "None")
                  .enumerated("Ornt", "Ornt", "Hrzn")
                  .enumerated("AntA", "Annt", "AnSm")
                  .integer("TextIndex", 0)
                  .tdta("EngineData", engine_data(t))
                  .bytes("TxLr", kNulName));
    w.u16(1).u32(16);
    w.raw(Desc().enumerated("warpStyle", "warpStyle", "warpNone")
                  .num("warpValue", 0)
                  .num("warpPerspective", 0)
                  .num("warpPerspectiveOther", 0)
                  .enumerated("warpRotate", "Ornt", "Hrzn")
                  .bytes("warp", kNulName));
    w.i32(0).i32(0).i32(0).i32(0);
    return padded4(w.b);
}

// [SECTION] Whole files

struct Document {
    Document(uint32_t w, uint32_t h, uint16_t colourMode = 3)
            : width(w), height(h), mode(colourMode) {}

    uint32_t width = 0, height = 0;
    uint16_t mode = 3;
    Encoding encoding;
    std::vector<Layer> layers;     // bottom first
    std::optional<Picture> merged; // absent: the file ends after the layer section
    bool mergedAlpha = false;      // the merged image has a transparency channel
    Packing mergedPacking = Packing::Rle;
    Bytes colorModeData; // Duotone and 32-bit files carry some
};

// Image resources as Photoshop starts them: resolution info (1005) and a version block (1057),
// each "8BIM", id, empty name, length, data padded to even.
inline Bytes photoshop_resources() {
    Writer w;
    w.raw("8BIM").u16(1005).u16(0).u32(16).u32(72 << 16).u16(1).u16(2).u32(72 << 16).u16(1).u16(2);
    w.raw("8BIM").u16(1057).u16(0).u32(6).u32(1).u8(1).u8(0);
    return w.b;
}

// The whole file. Layers of 8-bit files are in the layer-information part of the layer
// section; 16- and 32-bit layers in an "Lr16" or "Lr32" block after an empty one, followed like
// Photoshop's by a pattern block and a filter-mask block.
inline Bytes write(const Document& d) {
    const Encoding& e = d.encoding;
    File f;
    f.version = e.psb ? 2 : 1;
    f.width = d.width, f.height = d.height, f.depth = e.depth, f.mode = d.mode;
    f.channels = uint16_t(mode_planes(Picture{}, d.mode, d.mergedAlpha).size());
    f.colorModeData = d.colorModeData;
    f.imageResources = photoshop_resources();
    const Bytes info = layer_info(d.layers, e.psb);
    if (e.depth == 8) {
        f.layerInfo = info;
    } else {
        f.layerInfo = Bytes{};
        f.sectionBlocks.push_back({e.depth == 16 ? "Lr16" : "Lr32", info});
        f.sectionBlocks.push_back(
                {"LMsk", Writer().u16(0).u16(0xFFFF).u32(0).u32(0).u16(0x3200).b});
    }
    f.sectionBlocks.push_back({"Patt", Bytes{}});
    f.sectionBlocks.push_back({"FMsk", Writer().u16(0).u16(0xFFFF).u32(0).u16(0).u16(50).b});
    f.imageData = d.merged ? image_data(*d.merged, d.mode, d.mergedAlpha,
                                        {e.depth, e.psb, d.mergedPacking})
                           : Bytes{};
    return build(f);
}

} // namespace psdtest
