// The checked byte cursor: reads in both byte orders, short reads with and without a handler.
#include "byte_cursor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::vector<uint8_t> kBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

struct ShortRead : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_short(uint64_t pos, uint64_t n) {
    throw ShortRead(std::to_string(pos) + "+" + std::to_string(n));
}

TEST(ByteCursor, ReadsBothByteOrders) {
    hv::ByteCursor c(kBytes.data(), kBytes.size());
    EXPECT_EQ(c.u8(), 1);
    EXPECT_EQ(c.u16be(), 0x0203);
    EXPECT_EQ(c.u16le(), 0x0504);
    EXPECT_EQ(c.u32be(), 0x06070809u);
    EXPECT_EQ(c.remaining(), 1u);
    c.seek(0);
    EXPECT_EQ(c.u32le(), 0x04030201u);
    c.seek(1);
    EXPECT_EQ(c.u64be(), 0x0203040506070809ull);
    c.seek(2);
    EXPECT_EQ(c.u64le(), 0x0A09080706050403ull);
    EXPECT_TRUE(c.ok());
}

TEST(ByteCursor, ShortReadsFailWithoutMovingOrCallTheHandler) {
    hv::ByteCursor c(kBytes.data(), kBytes.size());
    c.skip(8);
    EXPECT_EQ(c.u32be(), 0u); // only two bytes left
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(c.position(), 8u);
    EXPECT_TRUE(c.take(3).empty());
    EXPECT_FALSE(c.seek(11));
    EXPECT_TRUE(c.seek(10)); // the very end is a place to stand
    EXPECT_EQ(c.remaining(), 0u);

    hv::ByteCursor t(kBytes.data(), kBytes.size(), throw_short);
    t.skip(6);
    EXPECT_THROW(t.u64be(), ShortRead);
    try {
        t.take(UINT64_MAX); // no overflow in the check
    } catch (const ShortRead& e) {
        EXPECT_STREQ(e.what(), "6+18446744073709551615");
    }
    EXPECT_THROW(t.seek(30), ShortRead);
    EXPECT_EQ(t.position(), 6u);
}

TEST(ByteCursor, RangesAreBoundedByTheirParent) {
    const hv::ByteCursor c(kBytes.data(), kBytes.size());
    hv::ByteCursor r = c.range(4, 4);
    EXPECT_EQ(r.u32be(), 0x05060708u);
    EXPECT_EQ(r.u8(), 0); // the range ends where it says, not where the parent does
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(c.range(8, 3).ok());
    EXPECT_FALSE(c.range(UINT64_MAX, 2).ok());
    EXPECT_TRUE(c.range(10, 0).ok());
    EXPECT_TRUE(c.ok()); // a range that does not fit leaves its parent alone
    const hv::ByteCursor t(kBytes.data(), kBytes.size(), throw_short);
    EXPECT_THROW(t.range(9, 2), ShortRead);
    EXPECT_THROW(t.range(2, 2).range(1, 2), ShortRead);
}

} // namespace
