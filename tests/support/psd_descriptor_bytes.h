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

    Writer& u8(uint8_t v) { b.push_back(v); return *this; }
    Writer& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    Writer& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    Writer& i32(int32_t v) { return u32(uint32_t(v)); }
    Writer& u64(uint64_t v) { return u32(uint32_t(v >> 32)).u32(uint32_t(v)); }
    Writer& f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return u64(bits);
    }
    Writer& raw(std::string_view s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
    Writer& raw(const Bytes& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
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
    Desc& obj(std::string_view key, const Desc& d) { return item(key, "Objc", d.bytes()); }
    Desc& tdta(std::string_view key, std::string_view data) {
        return item(key, "tdta", Writer().u32(uint32_t(data.size())).raw(data).b);
    }
    Bytes bytes(std::string_view classId = "null") const {
        return Writer().unicode(u"").id(classId).u32(count).raw(items.b).b;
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
