// psd_reader.h — bounds-checked big-endian cursor over the bytes of a Photoshop file.
//
// Every read of Photoshop data goes through a PsdReader (the project's checked byte cursor with
// the Photoshop reads on top); nothing else does pointer arithmetic on file bytes. A reader is
// made over the whole file, a layer-information block, a tagged block or a descriptor; positions
// in its error texts count from the start of its own buffer.
//
// Errors: structural faults are reported by throwing PsdError with the final error text. psd_parse
// catches PsdError at the top and turns it into its error result; code that must turn a fault into
// a warning (a text layer, a vector mask, a fill block) catches PsdError itself. PsdError never
// leaves the core's Photoshop module.
#pragma once

#include "byte_cursor.h"
#include "title_core.h"
#include "utf.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tc::psd {

// A fault in the Photoshop data; what() is the error text exactly as it is reported, code the
// TcErrorCode the interface reports with it (a damaged file unless said otherwise).
struct PsdError : std::runtime_error {
    explicit PsdError(const std::string& text, int32_t error_code = TC_ERROR_DAMAGED)
            : std::runtime_error(text), code(error_code) {}
    int32_t code;
};

[[noreturn]] void psd_fail(const std::string& text);
[[noreturn]] void psd_fail(int32_t code, const std::string& text);

class PsdReader : public hv::ByteCursor {
public:
    // The bytes must outlive the reader. is_psb selects the width of read_length (8 bytes in a
    // PSB). A read past the end throws PsdError with end_of_file_text.
    PsdReader(const uint8_t* data, uint64_t size, bool is_psb = false);
    explicit PsdReader(std::span<const uint8_t> bytes, bool is_psb = false)
            : PsdReader(bytes.data(), bytes.size(), is_psb) {}

    bool is_psb() const { return psb_; }

    uint8_t read_u8() { return u8(); }
    uint16_t read_u16() { return u16be(); }
    int16_t read_i16() { return static_cast<int16_t>(u16be()); }
    uint32_t read_u32() { return u32be(); }
    int32_t read_i32() { return static_cast<int32_t>(u32be()); }
    uint64_t read_u64() { return u64be(); }
    int64_t read_i64() { return static_cast<int64_t>(u64be()); }
    double read_f64();
    // Section length: u32 in a PSD, u64 in a PSB.
    uint64_t read_length() { return psb_ ? u64be() : u32be(); }
    // The next four bytes as they stand (e.g. "8BIM", "8B64", a key, a blend mode).
    std::string read_signature();
    // u32 count of UTF-16 code units (at most 0x1000000, else "bad unicode string length"), then
    // big-endian UTF-16; returned as UTF-8, unpaired surrogates as U+FFFD, trailing U+0000 removed.
    std::string read_unicode_string();

private:
    bool psb_;
};

// "unexpected end of file at offset <pos> (need <n> bytes)"
std::string end_of_file_text(uint64_t pos, uint64_t n);

using hv::utf16be_to_utf8;

} // namespace tc::psd
