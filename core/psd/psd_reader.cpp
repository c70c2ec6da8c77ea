// psd_reader.cpp — the checked big-endian cursor.
#include "psd_reader.h"

#include <cstring>

namespace tc::psd {

void psd_fail(const std::string& text) { throw PsdError(text); }

std::string end_of_file_text(uint64_t pos, uint64_t n) {
    return "unexpected end of file at offset " + std::to_string(pos) + " (need " +
           std::to_string(n) + " bytes)";
}

void PsdReader::need(uint64_t n) const {
    // pos_ <= size_ always holds, so size_ - pos_ cannot wrap; this also covers pos + n overflow.
    if (n > size_ - pos_) psd_fail(end_of_file_text(pos_, n));
}

void PsdReader::seek(uint64_t pos) {
    if (pos > size_) psd_fail(end_of_file_text(pos_, pos > pos_ ? pos - pos_ : 0));
    pos_ = pos;
}

uint8_t PsdReader::read_u8() {
    need(1);
    return data_[pos_++];
}

uint16_t PsdReader::read_u16() {
    need(2);
    const uint8_t* p = data_ + pos_;
    pos_ += 2;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

int16_t PsdReader::read_i16() { return static_cast<int16_t>(read_u16()); }

uint32_t PsdReader::read_u32() {
    need(4);
    const uint8_t* p = data_ + pos_;
    pos_ += 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

int32_t PsdReader::read_i32() { return static_cast<int32_t>(read_u32()); }

uint64_t PsdReader::read_u64() {
    need(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | data_[pos_ + i];
    pos_ += 8;
    return v;
}

int64_t PsdReader::read_i64() { return static_cast<int64_t>(read_u64()); }

double PsdReader::read_f64() {
    uint64_t bits = read_u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

uint64_t PsdReader::read_length() { return psb_ ? read_u64() : read_u32(); }

std::string PsdReader::read_signature() {
    need(4);
    std::string s(reinterpret_cast<const char*>(data_ + pos_), 4);
    pos_ += 4;
    return s;
}

void PsdReader::skip(uint64_t n) {
    need(n);
    pos_ += n;
}

std::span<const uint8_t> PsdReader::take(uint64_t n) {
    need(n);
    std::span<const uint8_t> view(data_ + pos_, static_cast<size_t>(n));
    pos_ += n;
    return view;
}

static void append_utf8(std::string& out, uint32_t cp) {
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

std::string utf16be_to_utf8(std::span<const uint8_t> bytes) {
    const size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = (uint32_t(bytes[2 * i]) << 8) | bytes[2 * i + 1];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            uint32_t lo = (uint32_t(bytes[2 * i + 2]) << 8) | bytes[2 * i + 3];
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD; // unpaired surrogate
        append_utf8(out, u);
    }
    return out;
}

std::string PsdReader::read_unicode_string() {
    uint32_t count = read_u32();
    if (count > 0x1000000u) psd_fail("bad unicode string length");
    std::string s = utf16be_to_utf8(take(uint64_t(count) * 2));
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

} // namespace tc::psd
