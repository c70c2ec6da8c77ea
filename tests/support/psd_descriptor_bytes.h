// psd_descriptor_bytes.h — building Photoshop descriptor, type tool and path bytes for tests,
// and finding tagged blocks in real files.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace psdtest {

using Bytes = std::vector<uint8_t>;

// Big-endian byte writer.
struct Writer {
    Bytes b;

    Writer& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Writer& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    Writer& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    Writer& i32(int32_t v) { return u32(uint32_t(v)); }
    Writer& u64(uint64_t v) { return u32(uint32_t(v >> 32)).u32(uint32_t(v)); }
    Writer& f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return u64(bits);
    }
    Writer& raw(std::string_view s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Writer& raw(const Bytes& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    // u32 count of UTF-16 units, then the units (ASCII or UTF-16 given as char16_t).
    Writer& unicode(std::u16string_view s) {
        u32(uint32_t(s.size()));
        for (char16_t c : s) u16(uint16_t(c));
        return *this;
    }
    // A class id or key: four-character codes are written with length 0, like Photoshop does.
    Writer& id(std::string_view s) {
        if (s.size() == 4) return u32(0).raw(s);
        return u32(uint32_t(s.size())).raw(s);
    }
};

// Builds a descriptor item by item; bytes() gives name, class id, count and items.
struct Desc {
    Writer items;
    uint32_t count = 0;

    Desc& item(std::string_view key, std::string_view type, const Bytes& value) {
        items.id(key).raw(type).raw(value);
        ++count;
        return *this;
    }
    Desc& num(std::string_view key, double v) { return item(key, "doub", Writer().f64(v).b); }
    Desc& text(std::string_view key, std::u16string_view v) {
        return item(key, "TEXT", Writer().unicode(v).b);
    }
    Desc& obj(std::string_view key, const Desc& d, std::string_view classId = "null",
              std::u16string_view name = u"") {
        return item(key, "Objc", d.bytes(classId, name));
    }
    Desc& tdta(std::string_view key, std::string_view data) {
        return item(key, "tdta", Writer().u32(uint32_t(data.size())).raw(data).b);
    }
    Desc& unit(std::string_view key, std::string_view unit, double v) {
        return item(key, "UntF", Writer().raw(unit).f64(v).b);
    }
    Desc& integer(std::string_view key, int32_t v) { return item(key, "long", Writer().i32(v).b); }
    Desc& boolean(std::string_view key, bool v) { return item(key, "bool", {uint8_t(v)}); }
    Desc& enumerated(std::string_view key, std::string_view type, std::string_view value) {
        return item(key, "enum", Writer().id(type).id(value).b);
    }
    Desc& list(std::string_view key, const Bytes& listValue) {
        return item(key, "VlLs", listValue);
    }
    // Photoshop names most descriptors with a single U+0000 and some with nothing.
    Bytes bytes(std::string_view classId = "null", std::u16string_view name = u"") const {
        return Writer().unicode(name).id(classId).u32(count).raw(items.b).b;
    }
};

// List value bytes ("VlLs" content) from typed elements: each element is type + value bytes.
inline Bytes list_value(const std::vector<std::pair<std::string, Bytes>>& elements) {
    Writer w;
    w.u32(uint32_t(elements.size()));
    for (const auto& [type, value] : elements) w.raw(type).raw(value);
    return w.b;
}

inline Desc rgb_color(double r, double g, double b) {
    return Desc().num("Rd  ", r).num("Grn ", g).num("Bl  ", b);
}

// A "TySh" block: version, transform, text and descriptor versions, then the text descriptor.
inline Bytes type_tool_block(const Desc& text, double xy = 0, double yy = 1) {
    Writer w;
    w.u16(1).f64(1).f64(xy).f64(0).f64(yy).f64(0).f64(0).u16(50).u32(16);
    w.raw(text.bytes("TxLr"));
    return w.b;
}

// Vector mask blocks: version 3, flags, then 26-byte path records. Points are given in canvas
// pixels and stored as 8.24 fractions of the canvas (exact when the canvas side is a power of two).
struct PathBlock {
    Writer w;
    double cw, ch;
    PathBlock(double canvasWidth, double canvasHeight, uint32_t flags = 0)
            : cw(canvasWidth), ch(canvasHeight) {
        w.u32(3).u32(flags);
    }

    // A subpath length record (selector 0 closed, 3 open) with its combine operation.
    PathBlock& subpath(uint16_t knots, uint16_t operation, bool closed = true) {
        w.u16(closed ? 0 : 3).u16(knots).u16(operation);
        for (int i = 0; i < 20; ++i) w.u8(0);
        return *this;
    }
    // A knot: preceding control, anchor, leaving control, each (x, y).
    PathBlock& knot(double px, double py, double ax, double ay, double lx, double ly,
                    uint16_t selector = 1) {
        w.u16(selector);
        for (auto [x, y] : {std::pair{px, py}, std::pair{ax, ay}, std::pair{lx, ly}})
            w.i32(int32_t(y / ch * 16777216.0)).i32(int32_t(x / cw * 16777216.0));
        return *this;
    }
    // A corner knot: control points on the anchor.
    PathBlock& corner(double x, double y) { return knot(x, y, x, y, x, y); }
    // A closed rectangle subpath, clockwise on screen.
    PathBlock& rect(double l, double t, double r, double b, uint16_t operation = 1) {
        return subpath(4, operation).corner(l, t).corner(r, t).corner(r, b).corner(l, b);
    }
    // A closed polygon of corner knots (selector 2, unlinked, as the polygon tool writes them).
    PathBlock& polygon(const std::vector<std::pair<double, double>>& points,
                       uint16_t operation = 1) {
        subpath(uint16_t(points.size()), operation);
        for (auto [x, y] : points) knot(x, y, x, y, x, y, 2);
        return *this;
    }
    // A closed ellipse of four smooth knots with the usual 0.5523 control distance, clockwise on
    // screen from the top, as the ellipse tool writes it.
    PathBlock& ellipse(double cx, double cy, double rx, double ry, uint16_t operation = 1) {
        const double kx = 0.5522847498 * rx, ky = 0.5522847498 * ry;
        return subpath(4, operation)
                .knot(cx - kx, cy - ry, cx, cy - ry, cx + kx, cy - ry)
                .knot(cx + rx, cy - ky, cx + rx, cy, cx + rx, cy + ky)
                .knot(cx + kx, cy + ry, cx, cy + ry, cx - kx, cy + ry)
                .knot(cx - rx, cy + ky, cx - rx, cy, cx - rx, cy - ky);
    }
    // The fill rule (6) and initial fill (8) records Photoshop writes before the paths; readers
    // step over both.
    PathBlock& preamble(uint16_t initialFill = 0) {
        w.u16(6);
        for (int i = 0; i < 24; ++i) w.u8(0);
        w.u16(8).u16(initialFill);
        for (int i = 0; i < 22; ++i) w.u8(0);
        return *this;
    }
    // Another record type (fill rule 6, clipboard 7, initial fill 8): 24 bytes of content.
    PathBlock& other(uint16_t selector) {
        w.u16(selector);
        for (int i = 0; i < 24; ++i) w.u8(0xFF);
        return *this;
    }
    const Bytes& bytes() const { return w.b; }
};

inline Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    Bytes bytes(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

// Every "8BIM" + key block with a u32 length in the file's bytes, found by searching the bytes
// (enough for the files used here; keys in pixel data could in theory give false hits, which the
// tests tolerate by checking only what they know).
inline std::vector<Bytes> find_blocks(const Bytes& file, std::string_view key) {
    std::vector<Bytes> out;
    const std::string marker = "8BIM" + std::string(key);
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    for (size_t at = text.find(marker); at != std::string_view::npos;
         at = text.find(marker, at + 1)) {
        const size_t start = at + 12;
        if (start > file.size()) break;
        const uint32_t n = (uint32_t(file[at + 8]) << 24) | (uint32_t(file[at + 9]) << 16) |
                           (uint32_t(file[at + 10]) << 8) | file[at + 11];
        if (n > file.size() - start) continue;
        out.emplace_back(file.begin() + start, file.begin() + start + n);
    }
    return out;
}

} // namespace psdtest
