// byte_cursor.h — the one checked reader over bytes held in memory (Photoshop files, .hvnt
// containers, font name tables).
//
// Every read is checked against the end of the range before anything is touched. A read that does
// not fit is a *short read*: the cursor calls its short-read handler, which throws the owner's
// own error and does not return; a cursor without a handler instead becomes failed (ok() is
// false), stays where it was and returns 0 or an empty view, so a run of reads can be checked
// once at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace hv {

class ByteCursor {
public:
    // Called with the position of the failing read and the bytes it needed. Must not return.
    using ShortRead = void (*)(uint64_t position, uint64_t needed);

    ByteCursor() = default;
    // The bytes must outlive the cursor (and every view taken from it).
    ByteCursor(const uint8_t* data, uint64_t size, ShortRead on_short = nullptr)
            : data_(data), size_(data ? size : 0), on_short_(on_short) {}
    explicit ByteCursor(std::span<const uint8_t> bytes, ShortRead on_short = nullptr)
            : ByteCursor(bytes.data(), bytes.size(), on_short) {}

    uint64_t position() const { return pos_; }
    uint64_t size() const { return size_; }
    uint64_t remaining() const { return size_ - pos_; } // pos_ <= size_ always holds
    const uint8_t* data() const { return data_; }
    bool ok() const { return ok_; }
    // True when n bytes are left at the position (no short read when not).
    bool has(uint64_t n) const { return n <= size_ - pos_; }

    // True when n bytes are left; otherwise a short read.
    bool need(uint64_t n);
    // Moves to an absolute position; past the end is a short read of the difference.
    bool seek(uint64_t position);
    bool skip(uint64_t n);
    // View of the next n bytes (empty after a short read).
    std::span<const uint8_t> take(uint64_t n);
    // A cursor (with the same handler) over `length` bytes at `offset` from the start of this
    // range, wherever this cursor stands. Outside the range the handler is called (with offset
    // and length); without one the result is a failed, empty cursor and this one is unchanged.
    ByteCursor range(uint64_t offset, uint64_t length) const;

    uint8_t u8();
    uint16_t u16be();
    uint32_t u32be();
    uint64_t u64be();
    uint16_t u16le();
    uint32_t u32le();
    uint64_t u64le();

private:
    // n bytes at the position, advancing past them; null after a short read.
    const uint8_t* advance(uint64_t n);
    bool short_read(uint64_t needed);

    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    ShortRead on_short_ = nullptr;
    bool ok_ = true;
};

} // namespace hv
