// font_names.cpp — the name tables of TrueType, OpenType and collection files, read through one
// checked reader: every read is bounded by the file (or buffer) and by the table it belongs to.
// No toolkit code here, so the reader can be fuzzed on its own.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "byte_cursor.h"
#include "font_list.h" // same folder: the fuzz build compiles this file without the editor paths
#include "utf.h"

// [SECTION] Checked reading of font files (every read through hv::ByteCursor)

namespace {

// Where font bytes come from: a file read piece by piece (never whole), or memory.
class FontSource {
public:
    explicit FontSource(const std::string& path) : file_(path, std::ios::binary) {
        if (file_) {
            file_.seekg(0, std::ios::end);
            size_ = static_cast<uint64_t>(file_.tellg());
            ok_ = file_.good();
        }
    }
    FontSource(const uint8_t* data, size_t size) : data_(data), size_(size), ok_(true) {}
    bool ok() const { return ok_; }
    uint64_t size() const { return size_; }
    // Exactly length bytes at offset; false when they are not all there.
    bool read_exact(uint64_t offset, size_t length, std::vector<uint8_t>& out) {
        if (!ok_ || offset > size_ || size_ - offset < length) return false;
        out.assign(length, 0);
        if (data_) {
            std::copy(data_ + offset, data_ + offset + length, out.begin());
            return true;
        }
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
        return file_.gcount() == static_cast<std::streamsize>(length);
    }

private:
    std::ifstream file_;
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    bool ok_ = false;
};

// [SECTION] Name tables

constexpr uint16_t kMaxNameId = 25;

struct NameSlot {
    std::string text;
    int score = 0;
};

// The bytes a cursor covers.
std::span<const uint8_t> bytes_of(const hv::ByteCursor& c) { return {c.data(), size_t(c.size())}; }

// Picks, per name ID, the best-scored non-empty text of the table (first one on ties).
void read_name_records(const hv::ByteCursor& table, NameSlot (&slots)[kMaxNameId + 1]) {
    hv::ByteCursor head = table.range(2, 4);
    const uint16_t count = head.u16be(), storage = head.u16be();
    if (!head.ok()) return;
    for (size_t i = 0; i < count; ++i) {
        hv::ByteCursor rec = table.range(6 + i * 12, 12);
        const uint16_t platform = rec.u16be(), encoding = rec.u16be(), language = rec.u16be();
        const uint16_t nameId = rec.u16be(), length = rec.u16be(), offset = rec.u16be();
        if (!rec.ok()) break;
        const hv::ByteCursor raw = table.range(size_t(storage) + offset, length);
        if (nameId > kMaxNameId || !raw.ok()) continue;
        std::string text;
        int score = 0;
        if (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10)) {
            text = hv::utf16be_to_utf8(bytes_of(raw));
            score = language == 0x0409 ? 3 : 2;
        } else if (platform == 0) {
            text = hv::utf16be_to_utf8(bytes_of(raw));
            score = 2;
        } else if (platform == 1 && encoding == 0) {
            text.assign(reinterpret_cast<const char*>(raw.data()), size_t(raw.size()));
            score = 1;
        } else {
            continue;
        }
        if (!text.empty() && score > slots[nameId].score)
            slots[nameId] = NameSlot{std::move(text), score};
    }
}

constexpr uint32_t kTagTrueType = 0x00010000u;
constexpr uint32_t kTagOtto = 0x4F54544Fu; // "OTTO"
constexpr uint32_t kTagTrue = 0x74727565u; // "true"
constexpr uint32_t kTagTtcf = 0x74746366u; // "ttcf"
constexpr uint32_t kTagName = 0x6E616D65u; // "name"
constexpr uint16_t kMaxTables = 200;
constexpr uint32_t kMinNameLength = 6;
constexpr uint32_t kMaxNameLength = 4u * 1024u * 1024u;

} // namespace

namespace {

hv::ByteCursor over(const std::vector<uint8_t>& bytes) {
    return hv::ByteCursor(bytes.data(), bytes.size());
}

// The offset of the font's table directory (the first font of a collection), or nothing.
std::optional<uint64_t> font_start(FontSource& file, std::vector<uint8_t>& head) {
    if (!file.read_exact(0, 12, head)) return std::nullopt;
    if (over(head).u32be() != kTagTtcf) return uint64_t{0};
    std::vector<uint8_t> off;
    if (!file.read_exact(12, 4, off)) return std::nullopt;
    const uint32_t first = over(off).u32be();
    if (!file.read_exact(first, 12, head)) return std::nullopt;
    return uint64_t{first};
}

// The table directory of the font at start: tag -> (offset, length). Empty on a bad header.
std::vector<std::array<uint32_t, 3>> table_directory(FontSource& file, uint64_t start,
                                                     const std::vector<uint8_t>& head) {
    hv::ByteCursor h = over(head);
    const uint32_t tag = h.u32be();
    const uint16_t count = h.u16be();
    if ((tag != kTagTrueType && tag != kTagOtto && tag != kTagTrue) || count > kMaxTables)
        return {};
    std::vector<uint8_t> dir;
    if (!file.read_exact(start + 12, size_t(count) * 16, dir)) return {};
    hv::ByteCursor d = over(dir);
    std::vector<std::array<uint32_t, 3>> tables(count);
    for (auto& t : tables) {
        t[0] = d.u32be();
        d.skip(4); // checksum
        t[1] = d.u32be();
        t[2] = d.u32be();
    }
    return tables;
}

} // namespace

bool font_file_loadable(const std::string& path) {
    FontSource file(path);
    std::vector<uint8_t> head;
    const auto start = file.ok() ? font_start(file, head) : std::nullopt;
    if (!start) return false;
    const uint64_t size = file.size();
    auto has = [&](const char* name) {
        const uint32_t want = (uint32_t(uint8_t(name[0])) << 24) |
                              (uint32_t(uint8_t(name[1])) << 16) |
                              (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
        for (const auto& t : table_directory(file, *start, head))
            if (t[0] == want) return t[1] != 0 && uint64_t(t[1]) + t[2] <= size;
        return false;
    };
    return has("cmap") && has("head") && has("hhea") && has("hmtx") &&
           ((has("glyf") && has("loca")) || has("CFF "));
}

namespace {

std::optional<FontEntry> read_names(FontSource& file, const std::string& path) {
    if (!file.ok()) return std::nullopt;
    std::vector<uint8_t> buf;
    const auto start = font_start(file, buf);
    if (!start) return std::nullopt;
    uint32_t nameOffset = 0, nameLength = 0;
    bool found = false;
    for (const auto& t : table_directory(file, *start, buf)) {
        if (t[0] == kTagName) {
            nameOffset = t[1];
            nameLength = t[2];
            found = true;
            break;
        }
    }
    // Table offsets are from the start of the file, in collections too.
    if (!found || nameOffset == 0 || nameLength < kMinNameLength || nameLength > kMaxNameLength)
        return std::nullopt;
    std::vector<uint8_t> nameBytes;
    if (!file.read_exact(nameOffset, nameLength, nameBytes)) return std::nullopt;

    NameSlot slots[kMaxNameId + 1];
    read_name_records(over(nameBytes), slots);
    FontEntry entry;
    entry.path = path;
    entry.family = !slots[16].text.empty() ? slots[16].text : slots[1].text;
    entry.style = !slots[17].text.empty() ? slots[17].text : slots[2].text;
    entry.display_name = !slots[4].text.empty() ? slots[4].text : entry.family + " " + entry.style;
    entry.postscript_name = slots[6].text;
    if (entry.family.empty()) return std::nullopt;
    return entry;
}

std::optional<FontMetrics> read_metrics(FontSource& file) {
    std::vector<uint8_t> head;
    const auto start = file.ok() ? font_start(file, head) : std::nullopt;
    if (!start) return std::nullopt;
    // units_per_em is the u16 at byte 18 of "head"; ascender and descender the i16s at bytes 4
    // and 6 of "hhea".
    auto read_i16 = [&](uint32_t want, uint32_t at, int& out) {
        for (const auto& t : table_directory(file, *start, head)) {
            if (t[0] != want) continue;
            std::vector<uint8_t> b;
            if (t[2] < at + 2 || !file.read_exact(uint64_t(t[1]) + at, 2, b)) return false;
            hv::ByteCursor c = over(b);
            out = static_cast<int16_t>(c.u16be());
            return c.ok();
        }
        return false;
    };
    FontMetrics m;
    if (!read_i16(0x68656164u /* head */, 18, m.units_per_em) ||
        !read_i16(0x68686561u /* hhea */, 4, m.ascent) || !read_i16(0x68686561u, 6, m.descent))
        return std::nullopt;
    m.units_per_em = static_cast<uint16_t>(m.units_per_em);
    if (m.units_per_em == 0 || m.ascent - m.descent <= 0) return std::nullopt;
    return m;
}

} // namespace

std::optional<FontMetrics> read_font_metrics(const std::string& path) {
    FontSource file(path);
    return read_metrics(file);
}

std::optional<FontMetrics> read_font_metrics_from_memory(const uint8_t* data, size_t size) {
    FontSource source(data, size);
    return read_metrics(source);
}

std::optional<FontEntry> read_font_names(const std::string& path) {
    FontSource file(path);
    return read_names(file, path);
}

std::optional<FontEntry> read_font_names_from_memory(const uint8_t* data, size_t size,
                                                     const std::string& path) {
    FontSource source(data, size);
    return read_names(source, path);
}

// [SECTION] Keys

std::string normalize_font_key(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (char c : text) {
        c = hv::ascii_lower(c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
    }
    auto ends = [&](std::string_view s) {
        return key.size() >= s.size() && key.compare(key.size() - s.size(), s.size(), s) == 0;
    };
    if (key.size() > 6 && ends("psmt")) key.resize(key.size() - 4);
    if (key.size() > 4 && ends("mt")) key.resize(key.size() - 2);
    if (key.size() >= 10 && ends("regular")) key.resize(key.size() - 7);
    return key;
}
