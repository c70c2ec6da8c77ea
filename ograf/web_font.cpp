// web_font.cpp — font files as browsers load them: their font sanitiser refuses a file with an
// empty table, and Visual TrueType's source tables (TSI0 to TSI5, TSIV, TSIP ...) come with an
// empty one in fonts such as Nanum Gothic. Neither is read to draw, so the copy leaves them out.
#include "ograf_internal.h"

#include <cstring>
#include <fstream>

namespace ograf {

namespace {

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

bool refused(const uint8_t* record) {
    return be32(record + 12) == 0 || std::memcmp(record, "TSI", 3) == 0;
}

// The number of tables of a single font (not a collection) whose directory of n records lies in
// the first size bytes of data; 0 for anything else.
uint32_t table_count(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    const uint32_t version = be32(data);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ &&
        version != 0x74727565 /* true */)
        return 0;
    const uint32_t n = uint32_t(data[4]) << 8 | data[5];
    return size >= 12 + 16 * size_t(n) ? n : 0;
}

} // namespace

bool has_tables_browsers_refuse(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    std::vector<uint8_t> directory(head, head + sizeof head);
    const uint32_t n = uint32_t(head[4]) << 8 | head[5];
    directory.resize(12 + 16 * size_t(n));
    if (!in.read(reinterpret_cast<char*>(directory.data() + 12), std::streamsize(16 * size_t(n))))
        return false;
    if (table_count(directory.data(), directory.size()) == 0) return false;
    for (uint32_t i = 0; i < n; ++i)
        if (refused(&directory[12 + 16 * size_t(i)])) return true;
    return false;
}

std::vector<uint8_t> without_tables_browsers_refuse(const std::vector<uint8_t>& font) {
    const uint32_t n = table_count(font.data(), font.size());
    std::vector<const uint8_t*> kept;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* record = &font[12 + 16 * size_t(i)];
        const uint64_t end = uint64_t(be32(record + 8)) + be32(record + 12);
        if (end > font.size()) return {}; // a table outside the file: leave the file alone
        if (!refused(record)) kept.push_back(record);
    }
    if (kept.empty() || kept.size() == n) return {};
    const uint32_t m = uint32_t(kept.size());
    uint32_t selector = 0;
    while ((2u << selector) <= m) ++selector;
    const uint32_t range = 16u << selector;
    std::vector<uint8_t> out(font.begin(), font.begin() + 4);
    put16(out, m);
    put16(out, range);
    put16(out, selector);
    put16(out, m * 16 - range);
    size_t offset = 12 + 16 * size_t(m);
    for (const uint8_t* record : kept) { // the directory keeps its order (by tag)
        out.insert(out.end(), record, record + 8);
        put32(out, uint32_t(offset));
        out.insert(out.end(), record + 12, record + 16);
        offset += (size_t(be32(record + 12)) + 3) & ~size_t(3);
    }
    for (const uint8_t* record : kept) {
        const uint8_t* data = font.data() + be32(record + 8);
        out.insert(out.end(), data, data + be32(record + 12));
        out.resize((out.size() + 3) & ~size_t(3), 0);
    }
    return out;
}

} // namespace ograf
