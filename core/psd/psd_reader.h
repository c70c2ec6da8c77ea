// psd_reader.h — bounds-checked big-endian cursor over the bytes of a Photoshop file.
//
// Every read of Photoshop data goes through a PsdReader; nothing else does pointer arithmetic on
// file bytes. A reader is made over the whole file, a layer-information block, a tagged block or a
// descriptor; positions in its error texts count from the start of its own buffer.
//
// Errors: structural faults are reported by throwing PsdError with the final error text. psd_parse
// catches PsdError at the top and turns it into its error result; code that must turn a fault into a
// warning (a text layer, a vector mask, a fill block) catches PsdError itself. PsdError never leaves
// the core's Photoshop module.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tc::psd {

// A fault in the Photoshop data; what() is the error text exactly as it is reported.
struct PsdError : std::runtime_error {
    explicit PsdError(const std::string& text) : std::runtime_error(text) {}
};

[[noreturn]] void psd_fail(const std::string& text);

class PsdReader {
public:
    // The bytes must outlive the reader. is_psb selects the width of read_length (8 bytes in a PSB).
    PsdReader(const uint8_t* data, uint64_t size, bool is_psb = false)
        : data_(data), size_(size), psb_(is_psb) {}
    explicit PsdReader(std::span<const uint8_t> bytes, bool is_psb = false)
        : PsdReader(bytes.data(), bytes.size(), is_psb) {}

    uint64_t position() const { return pos_; }
    uint64_t size() const { return size_; }
    uint64_t remaining() const { return size_ - pos_; }
    bool is_psb() const { return psb_; }
    const uint8_t* data() const { return data_; }

    // Moves to an absolute position; a position past the end fails like a read of the difference.
    void seek(uint64_t pos);

    uint8_t read_u8();
    uint16_t read_u16();
    int16_t read_i16();
    uint32_t read_u32();
    int32_t read_i32();
    uint64_t read_u64();
    int64_t read_i64();
    double read_f64();
    // Section length: u32 in a PSD, u64 in a PSB.
    uint64_t read_length();
    // The next four bytes as they stand (e.g. "8BIM", "8B64", a key, a blend mode).
    std::string read_signature();
    void skip(uint64_t n);
    // View of the next n bytes (into the reader's buffer).
    std::span<const uint8_t> take(uint64_t n);
    // u32 count of UTF-16 code units (at most 0x1000000, else "bad unicode string length"), then
    // big-endian UTF-16; returned as UTF-8, unpaired surrogates as U+FFFD, trailing U+0000 removed.
    std::string read_unicode_string();

    // Fails with the end-of-file text unless n bytes are left at the position.
    void need(uint64_t n) const;

private:
    const uint8_t* data_;
    uint64_t size_;
    uint64_t pos_ = 0;
    bool psb_;
};

// "unexpected end of file at offset <pos> (need <n> bytes)"
std::string end_of_file_text(uint64_t pos, uint64_t n);

// UTF-16 big-endian bytes (an odd last byte dropped) to UTF-8, unpaired surrogates as U+FFFD.
std::string utf16be_to_utf8(std::span<const uint8_t> bytes);

} // namespace tc::psd
