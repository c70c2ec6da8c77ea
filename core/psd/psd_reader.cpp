// psd_reader.cpp — the Photoshop reads on top of the checked byte cursor.
#include "psd_reader.h"

#include <cstring>

namespace tc::psd {

// The text-only overload throws with the PsdError default code, so the fault is reported as a
// damaged file.
void psd_fail(const std::string& text) { throw PsdError(text); }
void psd_fail(int32_t code, const std::string& text) { throw PsdError(text, code); }

std::string end_of_file_text(uint64_t pos, uint64_t n) {
    return "unexpected end of file at offset " + std::to_string(pos) + " (need " +
           std::to_string(n) + " bytes)";
}

// The end-of-file callback throws instead of returning, so no read ever hands back short data; the
// caller sees a PsdError naming the offset.
PsdReader::PsdReader(const uint8_t* data, uint64_t size, bool is_psb)
        : hv::ByteCursor(data, size,
                         [](uint64_t pos, uint64_t n) { psd_fail(end_of_file_text(pos, n)); }),
          psb_(is_psb) {}

double PsdReader::read_f64() {
    const uint64_t bits = u64be();
    double v;
    // memcpy copies the big-endian-decoded bit pattern into the double without a pointer cast.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string PsdReader::read_signature() {
    const auto bytes = take(4);
    return std::string(reinterpret_cast<const char*>(bytes.data()), 4);
}

std::string PsdReader::read_unicode_string() {
    const uint32_t count = u32be();
    // The cap bounds the request to take at 0x1000000 × 2 bytes, i.e. 32 MiB.
    if (count > 0x1000000u) psd_fail("bad unicode string length");
    std::string s = utf16be_to_utf8(take(uint64_t(count) * 2));
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

} // namespace tc::psd
