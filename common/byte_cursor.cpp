// byte_cursor.cpp — the checked reader over bytes in memory (see byte_cursor.h).
#include "byte_cursor.h"

namespace hv {

// Tells the handler first; the false return is reached only without a handler or if it returns,
// and nothing here sets ok_ back to true afterwards.
bool ByteCursor::short_read(uint64_t needed) {
    if (on_short_) on_short_(pos_, needed);
    ok_ = false; // no handler (or one that returned after all)
    return false;
}

bool ByteCursor::need(uint64_t n) { return has(n) || short_read(n); }

// Past the end, the needed count is the distance from the current position: with size 10 and
// position 4, seek(12) reports 8 bytes and the position stays 4.
bool ByteCursor::seek(uint64_t position) {
    if (position > size_) return short_read(position > pos_ ? position - pos_ : 0);
    pos_ = position;
    return true;
}

// Checking before moving keeps pos_ <= size_, which has() and remaining() rely on to avoid
// unsigned wrap.
bool ByteCursor::skip(uint64_t n) {
    if (!need(n)) return false;
    pos_ += n;
    return true;
}

const uint8_t* ByteCursor::advance(uint64_t n) {
    if (!need(n)) return nullptr;
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
}

std::span<const uint8_t> ByteCursor::take(uint64_t n) {
    const uint8_t* p = advance(n);
    return p ? std::span<const uint8_t>(p, static_cast<size_t>(n)) : std::span<const uint8_t>();
}

// Offset is tested first so size_ - offset cannot wrap: with size 10, range(8, 3) fails because 3
// > 2. The failed cursor keeps the handler, so its own reads report too.
ByteCursor ByteCursor::range(uint64_t offset, uint64_t length) const {
    if (offset > size_ || length > size_ - offset) {
        if (on_short_) on_short_(offset, length);
        ByteCursor failed;
        failed.on_short_ = on_short_;
        failed.ok_ = false;
        return failed;
    }
    return ByteCursor(data_ + offset, length, on_short_);
}

uint8_t ByteCursor::u8() {
    const uint8_t* p = advance(1);
    return p ? p[0] : 0;
}

// Most significant byte first: 0x12 0x34 gives 0x1234.
uint16_t ByteCursor::u16be() {
    const uint8_t* p = advance(2);
    return p ? static_cast<uint16_t>((p[0] << 8) | p[1]) : 0;
}

uint32_t ByteCursor::u32be() {
    const uint8_t* p = advance(4);
    if (!p) return 0;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// After a short read the loop never runs, so 0 comes back.
uint64_t ByteCursor::u64be() {
    const uint8_t* p = advance(8);
    uint64_t v = 0;
    for (int i = 0; p && i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

uint16_t ByteCursor::u16le() {
    const uint8_t* p = advance(2);
    return p ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
}

uint32_t ByteCursor::u32le() {
    const uint8_t* p = advance(4);
    if (!p) return 0;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Walks from the last byte down, so the first byte ends least significant.
uint64_t ByteCursor::u64le() {
    const uint8_t* p = advance(8);
    uint64_t v = 0;
    for (int i = 7; p && i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

} // namespace hv
