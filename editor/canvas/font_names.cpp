// font_names.cpp — the name tables of TrueType, OpenType and collection files, read through one
// checked reader: every read is bounded by the file (or buffer) and by the table it belongs to.
// No toolkit code here, so the reader can be fuzzed on its own.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "font_list.h" // same folder: the fuzz build compiles this file without the editor paths

// [SECTION] Checked reading of font files

namespace {

// A byte range with big-endian reads that fail instead of reading past the end.
struct ByteView {
    const uint8_t* data = nullptr;
    size_t size = 0;

    // Checks offset > size before the subtraction so size - offset cannot wrap and offset + 2
    // cannot overflow. For example, size 10 and offset 9 leave 1 byte, so the read fails.
    bool u16(size_t offset, uint16_t& out) const {
        if (offset > size || size - offset < 2) return false;
        out = static_cast<uint16_t>((data[offset] << 8) | data[offset + 1]);
        return true;
    }
    bool u32(size_t offset, uint32_t& out) const {
        if (offset > size || size - offset < 4) return false;
        out = (uint32_t(data[offset]) << 24) | (uint32_t(data[offset + 1]) << 16) |
              (uint32_t(data[offset + 2]) << 8) | uint32_t(data[offset + 3]);
        return true;
    }
    // The returned view covers only [offset, offset + length), so reads through it are bounded by
    // that range too.
    bool range(size_t offset, size_t length, ByteView& out) const {
        if (offset > size || size - offset < length) return false;
        out = ByteView{data + offset, length};
        return true;
    }
};

// Where font bytes come from: a file read piece by piece (never whole), or memory.
class FontSource {
public:
    // Opening seeks to the end to learn the size; ok_ stays false when the file cannot be opened
    // or the seek fails.
    explicit FontSource(const std::string& path) : file_(path, std::ios::binary) {
        if (file_) {
            file_.seekg(0, std::ios::end);
            size_ = static_cast<uint64_t>(file_.tellg());
            ok_ = file_.good();
        }
    }
    // The memory form is always ok; the bytes are read in place and must outlive the source.
    FontSource(const uint8_t* data, size_t size) : data_(data), size_(size), ok_(true) {}
    bool ok() const { return ok_; }
    uint64_t size() const { return size_; }
    // Exactly length bytes at offset; false when they are not all there.
    bool read_exact(uint64_t offset, size_t length, std::vector<uint8_t>& out) {
        // The offset is checked against size_ first so size_ - offset cannot wrap.
        if (!ok_ || offset > size_ || size_ - offset < length) return false;
        out.assign(length, 0);
        if (data_) {
            std::copy(data_ + offset, data_ + offset + length, out.begin());
            return true;
        }
        // Clears end-of-file or failure flags left by an earlier read, since a stream with them
        // set ignores seekg and read.
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
        // A short read, for example from a file that shrank after opening, returns false.
        return file_.gcount() == static_cast<std::streamsize>(length);
    }

private:
    std::ifstream file_;
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    bool ok_ = false;
};

// [SECTION] Name tables

void append_utf8(std::string& out, uint32_t cp) {
    // Writes one code point as 1 to 4 UTF-8 bytes. For example, 0xE9 becomes 0xC3 0xA9 (0xC0 | 3,
    // then 0x80 | 0x29).
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 big-endian to UTF-8; surrogate pairs combined, lone surrogates become U+FFFD and an
// odd last byte is dropped.
std::string utf16be_to_utf8(ByteView bytes) {
    std::string out;
    // Counts whole 16-bit units only, so an odd trailing byte is never read.
    const size_t units = bytes.size / 2;
    for (size_t i = 0; i < units; ++i) {
        uint16_t u = 0;
        bytes.u16(i * 2, u);
        uint32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF) {
            uint16_t low = 0;
            if (i + 1 < units && bytes.u16((i + 1) * 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
                // A high and low surrogate combine into one code point above 0xFFFF. For example,
                // D800 DC00 gives 0x10000 + 0 + 0 = 0x10000; the low unit is consumed by ++i.
                cp = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
                ++i;
            } else {
                cp = 0xFFFD;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return out;
}

// Name IDs 0 through 25 get a slot; records with higher IDs are skipped.
constexpr uint16_t kMaxNameId = 25;

struct NameSlot {
    std::string text;
    int score = 0;
};

// Picks, per name ID, the best-scored non-empty text of the table (first one on ties).
void read_name_records(ByteView table, NameSlot (&slots)[kMaxNameId + 1]) {
    uint16_t count = 0, storage = 0;
    // The name table header holds the record count at byte 2 and the string storage offset at byte
    // 4. Records of 12 bytes each start at byte 6.
    if (!table.u16(2, count) || !table.u16(4, storage)) return;
    for (size_t i = 0; i < count; ++i) {
        ByteView rec;
        // Records lie one after another, so once one runs past the table none of the rest fit
        // either.
        if (!table.range(6 + i * 12, 12, rec)) break;
        uint16_t platform = 0, encoding = 0, language = 0, nameId = 0, length = 0, offset = 0;
        rec.u16(0, platform);
        rec.u16(2, encoding);
        rec.u16(4, language);
        rec.u16(6, nameId);
        rec.u16(8, length);
        rec.u16(10, offset);
        ByteView raw;
        // The storage offset is widened before adding, so two 16-bit values cannot wrap. A string
        // outside the table skips only that record.
        if (nameId > kMaxNameId || !table.range(size_t(storage) + offset, length, raw)) continue;
        std::string text;
        int score = 0;
        // Windows Unicode encodings score 2, or 3 for language 0x0409. Unicode-platform strings
        // score 2 and Macintosh Roman 1; other platforms and encodings are skipped.
        if (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10)) {
            text = utf16be_to_utf8(raw);
            score = language == 0x0409 ? 3 : 2;
        } else if (platform == 0) {
            text = utf16be_to_utf8(raw);
            score = 2;
        } else if (platform == 1 && encoding == 0) {
            // Macintosh bytes are copied as they are, with no conversion to UTF-8.
            text.assign(reinterpret_cast<const char*>(raw.data), raw.size);
            score = 1;
        } else {
            continue;
        }
        // Strictly greater, so of equal scores the earliest record is kept, and an empty string
        // never takes a slot.
        if (!text.empty() && score > slots[nameId].score) slots[nameId] = NameSlot{std::move(text), score};
    }
}

constexpr uint32_t kTagTrueType = 0x00010000u;
constexpr uint32_t kTagOtto = 0x4F54544Fu; // "OTTO"
constexpr uint32_t kTagTrue = 0x74727565u; // "true"
constexpr uint32_t kTagTtcf = 0x74746366u; // "ttcf"
constexpr uint32_t kTagName = 0x6E616D65u; // "name"
// The table count is capped, so the directory read is at most 200 × 16 = 3200 bytes.
constexpr uint16_t kMaxTables = 200;
// The minimum is the 6-byte name table header; the maximum caps the bytes read for names at 4 MiB.
constexpr uint32_t kMinNameLength = 6;
constexpr uint32_t kMaxNameLength = 4u * 1024u * 1024u;

} // namespace

namespace {

// The offset of the font's table directory (the first font of a collection), or nothing.
std::optional<uint64_t> font_start(FontSource& file, std::vector<uint8_t>& head) {
    // head receives the first 12 bytes. For a single font that is its offset table, and the font
    // starts at 0.
    if (!file.read_exact(0, 12, head)) return std::nullopt;
    uint32_t tag = 0;
    ByteView{head.data(), head.size()}.u32(0, tag);
    if (tag != kTagTtcf) return uint64_t{0};
    std::vector<uint8_t> off;
    uint32_t first = 0;
    // In a collection, the first font's offset is the u32 at byte 12. head is then refilled with
    // the 12 bytes at that offset.
    if (!file.read_exact(12, 4, off) || !ByteView{off.data(), off.size()}.u32(0, first)) return std::nullopt;
    if (!file.read_exact(first, 12, head)) return std::nullopt;
    return uint64_t{first};
}

// The table directory of the font at start: tag -> (offset, length). Empty on a bad header.
std::vector<std::array<uint32_t, 3>> table_directory(FontSource& file, uint64_t start, const std::vector<uint8_t>& head) {
    // The offset table holds the version tag at byte 0 and the table count at byte 4. Each 16-byte
    // directory record holds tag, checksum, offset and length; the checksum is not kept.
    ByteView h{head.data(), head.size()};
    uint32_t tag = 0;
    uint16_t count = 0;
    h.u32(0, tag);
    h.u16(4, count);
    // An unknown version tag or too many tables gives an empty directory, which callers treat as
    // missing tables.
    if ((tag != kTagTrueType && tag != kTagOtto && tag != kTagTrue) || count > kMaxTables) return {};
    std::vector<uint8_t> dir;
    if (!file.read_exact(start + 12, size_t(count) * 16, dir)) return {};
    ByteView d{dir.data(), dir.size()};
    std::vector<std::array<uint32_t, 3>> tables(count);
    for (uint16_t i = 0; i < count; ++i) {
        d.u32(size_t(i) * 16, tables[i][0]);
        d.u32(size_t(i) * 16 + 8, tables[i][1]);
        d.u32(size_t(i) * 16 + 12, tables[i][2]);
    }
    return tables;
}

} // namespace

bool font_file_loadable(const std::string& path) {
    // A file that cannot be opened, or whose collection header is short, is not loadable.
    FontSource file(path);
    std::vector<uint8_t> head;
    const auto start = file.ok() ? font_start(file, head) : std::nullopt;
    if (!start) return false;
    const uint64_t size = file.size();
    // Turns the 4-character name into a big-endian tag to match the directory. The directory is
    // re-read for each table asked for.
    auto has = [&](const char* name) {
        const uint32_t want = (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
                              (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
        for (const auto& t : table_directory(file, *start, head))
            if (t[0] == want) return t[1] != 0 && uint64_t(t[1]) + t[2] <= size;
        return false;
    };
    // Needs the four common tables, plus either glyf with loca or a table tagged "CFF ".
    return has("cmap") && has("head") && has("hhea") && has("hmtx") && ((has("glyf") && has("loca")) || has("CFF "));
}

namespace {

std::optional<FontEntry> read_names(FontSource& file, const std::string& path) {
    if (!file.ok()) return std::nullopt;
    std::vector<uint8_t> buf;
    const auto start = font_start(file, buf);
    if (!start) return std::nullopt;
    const uint64_t fontStart = *start;
    ByteView head{buf.data(), buf.size()};
    uint32_t tag = 0;
    head.u32(0, tag);
    // The directory read is repeated inline here so the name table's offset and length come out in
    // one pass.
    if (tag != kTagTrueType && tag != kTagOtto && tag != kTagTrue) return std::nullopt;
    uint16_t tableCount = 0;
    head.u16(4, tableCount);
    if (tableCount > kMaxTables) return std::nullopt;

    std::vector<uint8_t> dir;
    if (!file.read_exact(fontStart + 12, size_t(tableCount) * 16, dir)) return std::nullopt;
    ByteView directory{dir.data(), dir.size()};
    uint32_t nameOffset = 0, nameLength = 0;
    bool found = false;
    for (uint16_t i = 0; i < tableCount && !found; ++i) {
        uint32_t t = 0;
        directory.u32(size_t(i) * 16, t);
        if (t == kTagName) {
            directory.u32(size_t(i) * 16 + 8, nameOffset);
            directory.u32(size_t(i) * 16 + 12, nameLength);
            found = true;
        }
    }
    // Table offsets are from the start of the file, in collections too.
    if (!found || nameOffset == 0 || nameLength < kMinNameLength || nameLength > kMaxNameLength) return std::nullopt;
    std::vector<uint8_t> nameBytes;
    if (!file.read_exact(nameOffset, nameLength, nameBytes)) return std::nullopt;

    NameSlot slots[kMaxNameId + 1];
    read_name_records(ByteView{nameBytes.data(), nameBytes.size()}, slots);
    FontEntry entry;
    entry.path = path;
    // Typographic family and subfamily (16 and 17) are preferred, with the basic ones (1 and 2) as
    // fallback.
    entry.family = !slots[16].text.empty() ? slots[16].text : slots[1].text;
    entry.style = !slots[17].text.empty() ? slots[17].text : slots[2].text;
    entry.displayName = !slots[4].text.empty() ? slots[4].text : entry.family + " " + entry.style;
    entry.postScriptName = slots[6].text;
    // A font with no family name gives no entry at all.
    if (entry.family.empty()) return std::nullopt;
    return entry;
}

} // namespace

namespace {

std::optional<FontMetrics> read_metrics(FontSource& file) {
    std::vector<uint8_t> head;
    const auto start = file.ok() ? font_start(file, head) : std::nullopt;
    if (!start) return std::nullopt;
    // unitsPerEm is the u16 at byte 18 of "head"; ascender and descender the i16s at bytes 4
    // and 6 of "hhea".
    auto read_i16 = [&](uint32_t want, uint32_t at, int& out) {
        for (const auto& t : table_directory(file, *start, head)) {
            if (t[0] != want) continue;
            std::vector<uint8_t> b;
            uint16_t v = 0;
            // The table must be long enough to hold the 2 bytes at `at`. A missing table, or a
            // short table or file, fails the whole read.
            if (t[2] < at + 2 || !file.read_exact(uint64_t(t[1]) + at, 2, b) || !ByteView{b.data(), b.size()}.u16(0, v)) return false;
            // Read as signed, which suits ascender and descender.
            out = static_cast<int16_t>(v);
            return true;
        }
        return false;
    };
    FontMetrics m;
    if (!read_i16(0x68656164u /* head */, 18, m.unitsPerEm) || !read_i16(0x68686561u /* hhea */, 4, m.ascent) ||
        !read_i16(0x68686561u, 6, m.descent))
        return std::nullopt;
    // unitsPerEm is unsigned in the head table, so the signed value is turned back into the 0 to
    // 65535 range.
    m.unitsPerEm = static_cast<uint16_t>(m.unitsPerEm);
    // Descent is usually negative, so ascent - descent is the line height in font units. For
    // example, 800 and -200 give 1000, which is kept; zero or less is rejected.
    if (m.unitsPerEm == 0 || m.ascent - m.descent <= 0) return std::nullopt;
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

std::optional<FontEntry> read_font_names_from_memory(const uint8_t* data, size_t size, const std::string& path) {
    FontSource source(data, size);
    return read_names(source, path);
}

// [SECTION] Keys

std::string normalize_font_key(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (unsigned char c : text) {
        // Every character other than an ASCII letter or digit, including spaces, hyphens and
        // non-ASCII bytes, is dropped.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += char(c);
        else if (c >= 'A' && c <= 'Z') key += char(c - 'A' + 'a');
    }
    auto ends = [&](std::string_view s) { return key.size() >= s.size() && key.compare(key.size() - s.size(), s.size(), s) == 0; };
    // Suffixes are stripped in this order and the steps chain, so "psmt" goes first and a trailing
    // "mt" revealed after it also goes. The length checks keep a few characters of name; for
    // example, "regular" is cut only from keys of 10 or more, leaving at least 3.
    if (key.size() > 6 && ends("psmt")) key.resize(key.size() - 4);
    if (key.size() > 4 && ends("mt")) key.resize(key.size() - 2);
    if (key.size() >= 10 && ends("regular")) key.resize(key.size() - 7);
    return key;
}

