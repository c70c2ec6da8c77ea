// psd_channels.cpp — channel decoding (raw, RLE, ZIP, ZIP with prediction), reduction to 8 bits,
// composing RGBA, user masks and the merged image.
//
// RGBA is composed a row at a time from every channel's row: raw and PackBits rows are read as
// they are needed, ZIP channels are inflated into 8-bit planes first. Samples are reduced to 8 bits
// a row at a time, so no full-depth copy of a channel is held, and each pixel is written once.
//
// Index:
//   [SECTION] Rows: reduction to 8 bits, PackBits, ZIP and its prediction
//   [SECTION] Buffers within the budget
//   [SECTION] Channel rows and whole channels
//   [SECTION] Composing RGBA: colour roles, un-matting
//   [SECTION] User masks; layers composed from whole planes
//   [SECTION] The merged image
#include "psd_layers.h"

#include "document.h"
#include "psd_inflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tc::psd {

// [SECTION] Rows: reduction to 8 bits, PackBits, ZIP and its prediction

namespace {

const char* kZipError = "ZIP-compressed data needs the zlib codec (not registered or failed)";

// A 32-bit float (the bits of its big-endian bytes) to an 8-bit sample: clamp to 0..1, gamma
// 1/2.2, round. 0 and below give 0, 1 and above 255, without the power.
uint8_t float_sample_to_8(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (!(v > 0.0f)) return 0; // negative and NaN: pow(0) * 255 + 0.5 truncates to 0
    if (v >= 1.0f) return 255; // 255.5 clamped to 255
    float s = std::pow(v, 0.45454544f) * 255.0f + 0.5f;
    s = std::clamp(s, 0.0f, 255.0f);
    return static_cast<uint8_t>(s);
}

// A row of 32-bit samples: neighbours often repeat a value, so the last one is remembered.
void reduce_float_row(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t count) {
    uint32_t last_bits = 0;
    uint8_t last = float_sample_to_8(last_bits);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = src + 4 * i;
        const uint32_t bits =
                (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        if (bits != last_bits) last_bits = bits, last = float_sample_to_8(bits);
        dst[i] = last;
    }
}

// Reduces count full-depth samples of one row to 8 bits (dst apart from src).
void reduce_row(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t count,
                uint16_t depth) {
    if (depth == 8) {
        std::memcpy(dst, src, count);
    } else if (depth == 16) {
        for (size_t i = 0; i < count; ++i) dst[i] = src[2 * i];
    } else {
        reduce_float_row(src, dst, count);
    }
}

// PackBits runs are at most 128 bytes: they are written a fixed number of bytes at a time (16 for
// literal runs, 32 for repeated bytes, which are often long; what lies past the run is written
// again by the runs after it), instead of a call or a string instruction sized at run time, which
// cost more than the run itself. A row buffer has kRowSlack bytes of room past the row for the
// last store; literal bytes are read the same way where the channel's data goes on far enough.
constexpr size_t kStep = 16;
constexpr size_t kFillStep = 32;
constexpr size_t kRowSlack = kFillStep;

// One PackBits row from [src, src + n) into row (row_bytes long, kRowSlack more writable; short
// output zero-padded). `readable` (at least n) bytes from src may be read.
void unpack_row(const uint8_t* src, size_t n, size_t readable, uint8_t* row, size_t row_bytes) {
    size_t in = 0, out = 0;
    while (out < row_bytes && in < n) {
        const uint8_t h = src[in++];
        if (h < 128) {
            const size_t literal =
                    std::min<size_t>(size_t(h) + 1, n - in); // bytes left in the range
            const size_t run = std::min(literal, row_bytes - out);
            if (readable - in >= run + kStep)
                for (size_t k = 0; k < run; k += kStep)
                    std::memcpy(row + out + k, src + in + k, kStep);
            else
                std::memcpy(row + out, src + in, run);
            in += literal;
            out += run;
        } else if (h > 128) {
            if (in >= n) break; // a header with no byte after it
            const size_t run = std::min<size_t>(257 - size_t(h), row_bytes - out);
            const uint8_t v = src[in++];
            for (size_t k = 0; k < run; k += kFillStep) std::memset(row + out + k, v, kFillStep);
            out += run;
        }
    }
    if (out < row_bytes) std::memset(row + out, 0, row_bytes - out);
}

// Entry i of an RLE row table (u16 counts, u32 in a PSB).
uint64_t rle_count(std::span<const uint8_t> table, size_t i, bool isPsb) {
    if (!isPsb) return (uint64_t(table[2 * i]) << 8) | table[2 * i + 1];
    const uint8_t* e = table.data() + 4 * i;
    return (uint64_t(e[0]) << 24) | (uint64_t(e[1]) << 16) | (uint64_t(e[2]) << 8) | e[3];
}

// Running sums of bytes and of 16-bit samples, 16 bytes at a time: each sum is the vector plus
// itself moved up one lane, then two, four and eight (compiler vector types, so the code stays
// portable), plus the last sum of the vector before.
typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));

// bytes[i] += bytes[i - 1] over n bytes, in place.
void running_sum_bytes(uint8_t* bytes, size_t n) {
    const U8x16 z = {};
    uint8_t carry = 0;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        U8x16 v;
        std::memcpy(&v, bytes + i, 16);
        v += __builtin_shufflevector(v, z, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);
        v += __builtin_shufflevector(v, z, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
        v += __builtin_shufflevector(v, z, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
        v += __builtin_shufflevector(v, z, 16, 16, 16, 16, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7);
        v += carry;
        std::memcpy(bytes + i, &v, 16);
        carry = v[15];
    }
    for (; i < n; ++i) carry = bytes[i] = static_cast<uint8_t>(bytes[i] + carry);
}

// Big-endian samples as numbers and back (the bytes of each lane swapped on a little-endian
// machine).
U16x8 big_endian_lanes(U16x8 v) {
    if constexpr (std::endian::native == std::endian::little) return (v << 8) | (v >> 8);
    return v;
}

// The same over width big-endian 16-bit samples.
void running_sum_samples16(uint8_t* row, uint32_t width) {
    const U16x8 z = {};
    uint16_t carry = 0;
    uint32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        U16x8 v;
        std::memcpy(&v, row + 2 * size_t(i), 16);
        v = big_endian_lanes(v);
        v += __builtin_shufflevector(v, z, 8, 0, 1, 2, 3, 4, 5, 6);
        v += __builtin_shufflevector(v, z, 8, 8, 0, 1, 2, 3, 4, 5);
        v += __builtin_shufflevector(v, z, 8, 8, 8, 8, 0, 1, 2, 3);
        v += carry;
        carry = v[7];
        v = big_endian_lanes(v);
        std::memcpy(row + 2 * size_t(i), &v, 16);
    }
    for (; i < width; ++i) {
        const uint16_t v = static_cast<uint16_t>(((row[2 * i] << 8) | row[2 * i + 1]) + carry);
        row[2 * i] = static_cast<uint8_t>(v >> 8);
        row[2 * i + 1] = static_cast<uint8_t>(v);
        carry = v;
    }
}

// Undoes ZIP prediction on one full-depth row in place (spare: one row of room for 32 bits).
void unpredict_row(uint8_t* row, uint32_t width, uint16_t depth, uint8_t* spare) {
    if (depth == 8) {
        running_sum_bytes(row, width);
    } else if (depth == 16) {
        running_sum_samples16(row, width);
    } else {
        const size_t n = size_t(width) * 4;
        running_sum_bytes(row, n);
        // Bytes are stored as planes: all first bytes of the row, then all second bytes ...
        std::memcpy(spare, row, n);
        for (uint32_t j = 0; j < width; ++j) {
            row[4 * j] = spare[j];
            row[4 * j + 1] = spare[j + width];
            row[4 * j + 2] = spare[j + 2 * size_t(width)];
            row[4 * j + 3] = spare[j + 3 * size_t(width)];
        }
    }
}

// ZIP data of any depth into out (width x height samples at 8 bits). 8-bit data is inflated whole
// where it is kept; wider data a band of rows at a time, reduced as it comes.
void decode_zip(std::span<const uint8_t> bytes, bool predicted, uint32_t width, uint32_t height,
                uint16_t depth, uint8_t* out, PsdBudget& budget) {
    if (depth == 8) {
        if (inflate_bytes(bytes.data(), bytes.size(), out, size_t(width) * height) < 0)
            psd_fail(kZipError);
        if (predicted)
            for (uint32_t r = 0; r < height; ++r)
                unpredict_row(out + size_t(r) * width, width, 8, nullptr);
        return;
    }
    if (!have_inflater()) psd_fail(kZipError);
    const size_t row_bytes = size_t(width) * (depth / 8);
    uint8_t* spare = predicted && depth == 32
                             ? grow_scratch(budget.scratch.spare, row_bytes, budget)
                             : nullptr;
    const bool ok =
            inflate_rows(bytes, row_bytes, height, budget.scratch.band,
                         [&](uint8_t* rows, uint32_t first, uint32_t count) {
                             for (uint32_t i = 0; i < count; ++i) {
                                 uint8_t* row = rows + size_t(i) * row_bytes;
                                 if (predicted) unpredict_row(row, width, depth, spare);
                                 reduce_row(row, out + size_t(first + i) * width, width, depth);
                             }
                         });
    if (!ok) psd_fail(kZipError);
}

// Large pixel buffers are written once, front to back: large pages (where the system gives them on
// request) take far fewer page faults to fill and to free. Only a hint.
void advise_large_pages(uint8_t* p, size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    if (n < 2 * kLarge) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kLarge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p, (void)n;
#endif
}

} // namespace

// [SECTION] Buffers within the budget

uint8_t* grow_scratch(std::vector<uint8_t>& buffer, size_t n, const PsdBudget& budget) {
    if (buffer.size() < n) {
        // The old contents are not needed: free them first rather than copying them over.
        buffer = std::vector<uint8_t>();
        try {
            buffer.resize(n);
        } catch (const std::bad_alloc&) {
            throw PsdOutOfMemory{budget.heldBytes + n};
        }
    }
    return buffer.data();
}

PixelBytes allocate_pixels(size_t n, PsdBudget& budget) {
    try {
        PixelBytes pixels;
        pixels.reserve(n);
        advise_large_pages(pixels.data(), n);
        pixels.resize(n);
        budget.heldBytes += n;
        return pixels;
    } catch (const std::bad_alloc&) {
        throw PsdOutOfMemory{budget.heldBytes + n};
    }
}

size_t row_buffer_bytes(uint32_t width, uint16_t depth) {
    return size_t(width) * (depth / 8) + (depth == 8 ? 0 : width) + kRowSlack;
}

// [SECTION] Channel rows and whole channels

ChannelRows ChannelRows::raw(const uint8_t* data, uint32_t width, uint16_t depth) {
    ChannelRows c;
    c.data_ = data, c.width_ = width, c.depth_ = depth;
    return c;
}

ChannelRows ChannelRows::rle(std::span<const uint8_t> table, bool isPsb,
                             std::span<const uint8_t> data, uint32_t width, uint16_t depth) {
    ChannelRows c;
    c.table_ = table, c.rle_ = data, c.psb_ = isPsb, c.width_ = width, c.depth_ = depth;
    return c;
}

ChannelRows ChannelRows::plane(const uint8_t* samples, uint32_t width) {
    ChannelRows c;
    c.data_ = samples, c.width_ = width;
    return c;
}

namespace {

// The byte a PackBits row of row_bytes bytes repeats throughout, or -1: only repeat runs (and
// no-op headers) of one value that fill the whole row count, as unpack_row would write them.
int repeated_byte(const uint8_t* src, size_t n, size_t row_bytes) {
    int value = -1;
    size_t in = 0, out = 0;
    while (out < row_bytes && in < n) {
        const uint8_t h = src[in++];
        if (h == 128) continue;
        if (h < 128 || in >= n || (value >= 0 && src[in] != value)) return -1;
        value = src[in++];
        out += std::min<size_t>(257 - size_t(h), row_bytes - out);
    }
    return out == row_bytes ? value : -1;
}

} // namespace

std::span<const uint8_t> ChannelRows::rle_row() const {
    // Row r's bytes start where row r - 1's declared range ended, clipped to the data's end.
    const uint64_t count = rle_count(table_, row_, psb_);
    const uint64_t begin = std::min<uint64_t>(start_, rle_.size());
    const uint64_t end = count > rle_.size() - begin ? rle_.size() : begin + count;
    return rle_.subspan(size_t(begin), size_t(end - begin));
}

void ChannelRows::skip() {
    if (!table_.empty()) {
        const uint64_t count = rle_count(table_, row_, psb_);
        start_ = count > UINT64_MAX - start_ ? UINT64_MAX : start_ + count;
    }
    ++row_;
}

int ChannelRows::repeated_next() const {
    if (table_.empty() || depth_ != 8) return -1;
    const std::span<const uint8_t> row = rle_row();
    return repeated_byte(row.data(), row.size(), width_);
}

const uint8_t* ChannelRows::next(uint8_t* buffer) {
    const size_t row_bytes = size_t(width_) * (depth_ / 8);
    if (table_.empty()) {
        const uint8_t* row = data_ + size_t(row_++) * row_bytes;
        if (depth_ == 8) return row;
        reduce_row(row, buffer + row_bytes, width_, depth_);
        return buffer + row_bytes;
    }
    const std::span<const uint8_t> rle = rle_row();
    const size_t readable = size_t(rle_.data() + rle_.size() - rle.data());
    skip();
    unpack_row(rle.data(), rle.size(), readable, buffer, row_bytes);
    if (depth_ == 8) return buffer;
    reduce_row(buffer, buffer + row_bytes, width_, depth_);
    return buffer + row_bytes;
}

ChannelRows channel_rows(std::span<const uint8_t> bytes, uint16_t compression, uint32_t width,
                         uint32_t height, uint16_t depth, bool isPsb, std::vector<uint8_t>& plane,
                         PsdBudget& budget) {
    switch (compression) {
    case 0:
        if (bytes.size() < uint64_t(width) * height * (depth / 8)) psd_fail("raw data too short");
        return ChannelRows::raw(bytes.data(), width, depth);
    case 1: {
        const uint64_t table = uint64_t(height) * (isPsb ? 4 : 2);
        if (bytes.size() < table) psd_fail("RLE table too short");
        return ChannelRows::rle(bytes.first(size_t(table)), isPsb, bytes.subspan(size_t(table)),
                                width, depth);
    }
    case 2:
    case 3: {
        uint8_t* out = grow_scratch(plane, size_t(width) * height, budget);
        decode_zip(bytes, compression == 3, width, height, depth, out, budget);
        return ChannelRows::plane(out, width);
    }
    default: psd_fail("unknown compression " + std::to_string(compression));
    }
}

void decode_channel_into(std::span<const uint8_t> bytes, uint16_t compression, uint32_t width,
                         uint32_t height, uint16_t depth, bool isPsb, uint8_t* out,
                         PsdBudget& budget) {
    if (compression == 2 || compression == 3)
        return decode_zip(bytes, compression == 3, width, height, depth, out, budget);
    std::vector<uint8_t> unused;
    ChannelRows rows =
            channel_rows(bytes, compression, width, height, depth, isPsb, unused, budget);
    uint8_t* buffer = grow_scratch(budget.scratch.rows, row_buffer_bytes(width, depth), budget);
    for (uint32_t r = 0; r < height; ++r) {
        uint8_t* dst = out + size_t(r) * width;
        const uint8_t* row = rows.next(buffer);
        if (row != dst) std::memcpy(dst, row, width);
    }
}

std::vector<uint8_t> decode_channel(std::span<const uint8_t> bytes, uint16_t compression,
                                    uint32_t width, uint32_t height, uint16_t depth, bool isPsb) {
    PsdBudget budget;
    std::vector<uint8_t> out(size_t(width) * height);
    decode_channel_into(bytes, compression, width, height, depth, isPsb, out.data(), budget);
    return out;
}

// [SECTION] Composing RGBA: colour roles, un-matting

ChannelRole channel_role(int16_t id, uint16_t colorMode) {
    if (id == -1) return kRoleAlpha;
    if (id == -2) return kRoleUserMask;
    if (id == 0) return kRoleRed;
    if (colorMode != TC_PSD_RGB && colorMode != TC_PSD_CMYK)
        return kRoleUnused; // grey: one channel
    if (id == 1) return kRoleGreen;
    if (id == 2) return kRoleBlue;
    if (id == 3 && colorMode == TC_PSD_CMYK) return kRoleBlack;
    return kRoleUnused;
}

namespace {

// Rows are composed in chunks so that one interleaving loop (which the compiler vectorises)
// writes whole RGBA pixels; a missing channel reads from a constant chunk instead.
constexpr size_t kChunk = 4096;

struct ConstantChunk {
    uint8_t bytes[kChunk];
    explicit constexpr ConstantChunk(uint8_t v) : bytes{} {
        for (uint8_t& b : bytes) b = v;
    }
};
constexpr ConstantChunk kZeros(0);
constexpr ConstantChunk kFull(255);

void interleave(uint8_t* out, const uint8_t* r, const uint8_t* g, const uint8_t* b,
                const uint8_t* a, size_t m) {
    for (size_t i = 0; i < m; ++i) {
        out[4 * i] = r[i];
        out[4 * i + 1] = g[i];
        out[4 * i + 2] = b[i];
        out[4 * i + 3] = a[i];
    }
}

// ink * k / 255 per sample (CMYK to RGB).
void multiply_ink(const uint8_t* ink, const uint8_t* k, uint8_t* out, size_t m) {
    for (size_t i = 0; i < m; ++i) out[i] = uint8_t(uint32_t(ink[i]) * k[i] / 255);
}

// n RGBA pixels from one row of each colour role (null: absent).
void compose_row(uint8_t* out, const uint8_t* const (&src)[kColorRoles], uint16_t colorMode,
                 size_t n) {
    const bool cmyk = colorMode == TC_PSD_CMYK;
    const bool gray = !cmyk && colorMode != TC_PSD_RGB;
    const uint8_t* missing = cmyk ? kFull.bytes : kZeros.bytes;
    uint8_t ink[3][kChunk];
    for (size_t base = 0; base < n; base += kChunk) {
        const size_t m = std::min(kChunk, n - base);
        const uint8_t* ch[4];
        for (int c = 0; c < 3; ++c) ch[c] = src[gray ? 0 : c] ? src[gray ? 0 : c] + base : missing;
        ch[3] = src[kRoleAlpha] ? src[kRoleAlpha] + base : kFull.bytes;
        if (cmyk && src[kRoleBlack]) {
            // red = floor(c * k / 255) and so on; a missing ink counts as 255.
            for (int c = 0; c < 3; ++c) {
                multiply_ink(ch[c], src[kRoleBlack] + base, ink[c], m);
                ch[c] = ink[c];
            }
        }
        interleave(out + 4 * base, ch[0], ch[1], ch[2], ch[3], m);
    }
}

// Un-matting against white of one colour sample c under alpha a (0 < a < 255):
// (c - 255 (1 - a/255)) / (a/255), written over integers so that a pixel matted from full white
// comes back as exactly 255. Computed once for every pair.
struct UnmatTable {
    std::array<std::array<uint8_t, 256>, 256> value{}; // [alpha][colour]
    UnmatTable() {
        for (int a = 1; a < 255; ++a)
            for (int c = 0; c < 256; ++c) {
                const float v = float((c - 255 + a) * 255) / float(a);
                value[size_t(a)][size_t(c)] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
            }
    }
};

// Whether any alpha sample lies strictly between 0 and 255 (a loop the compiler vectorises; most
// rows of a merged image have none).
bool any_partly_transparent(const uint8_t* alpha, size_t n) {
    uint8_t any = 0;
    for (size_t i = 0; i < n; ++i) any |= uint8_t(uint8_t(alpha[i] - 1) < 254);
    return any != 0;
}

void unmat_row(uint8_t* rgba, uint32_t width) {
    static const UnmatTable table;
    for (uint32_t i = 0; i < width; ++i) {
        uint8_t* p = rgba + 4 * size_t(i);
        const uint8_t alpha = p[3];
        if (alpha == 0 || alpha == 255) continue;
        const auto& row = table.value[alpha];
        p[0] = row[p[0]], p[1] = row[p[1]], p[2] = row[p[2]];
    }
}

// n RGBA pixels as compose_row makes them; with unmat, partly transparent ones are un-matted
// (Photoshop mattes the merged image against white).
void compose_pixels(uint8_t* out, const uint8_t* const (&src)[kColorRoles], uint16_t colorMode,
                    size_t n, bool unmat) {
    compose_row(out, src, colorMode, n);
    if (unmat && src[kRoleAlpha] && any_partly_transparent(src[kRoleAlpha], n)) unmat_row(out, n);
}

// A row in which every channel present repeats one byte throughout (flat areas, often most of a
// merged image) is one pixel over and over: that pixel is composed once and the row filled with
// it, the channels' rows passed over without being unpacked. False (nothing read) otherwise.
bool compose_repeated_row(uint8_t* out, uint32_t width, uint16_t colorMode,
                          ChannelRows* const (&roles)[kColorRoles], bool unmat) {
    uint8_t values[kColorRoles];
    const uint8_t* src[kColorRoles] = {};
    bool any = false;
    for (int k = 0; k < kColorRoles; ++k) {
        if (!roles[k]) continue;
        const int v = roles[k]->repeated_next();
        if (v < 0) return false;
        values[k] = uint8_t(v), src[k] = &values[k], any = true;
    }
    if (!any) return false;
    uint8_t pixel[4];
    compose_pixels(pixel, src, colorMode, 1, unmat);
    fill_pixels(out, width, pixel);
    for (int k = 0; k < kColorRoles; ++k)
        if (roles[k]) roles[k]->skip();
    return true;
}

} // namespace

void compose_rows(uint8_t* rgba, uint32_t width, uint32_t height, uint16_t colorMode,
                  uint16_t depth, ChannelRows* const (&roles)[kColorRoles], bool unmat,
                  PsdBudget& budget) {
    const size_t room = row_buffer_bytes(width, depth);
    uint8_t* buffers = grow_scratch(budget.scratch.rows, room * kColorRoles, budget);
    for (uint32_t r = 0; r < height; ++r) {
        uint8_t* out = rgba + size_t(r) * width * 4;
        if (compose_repeated_row(out, width, colorMode, roles, unmat)) continue;
        const uint8_t* src[kColorRoles] = {};
        for (int k = 0; k < kColorRoles; ++k)
            if (roles[k]) src[k] = roles[k]->next(buffers + size_t(k) * room);
        compose_pixels(out, src, colorMode, width, unmat);
    }
}

// [SECTION] User masks; layers composed from whole planes

void apply_user_mask_rows(uint8_t* rgba, uint32_t width, uint32_t first, uint32_t count,
                          const PsdLayerRecord& record, const uint8_t* plane) {
    if (record.mask.state != MaskState::Enabled || width == 0 || count == 0) return;
    const UserMask& m = record.mask;
    const int64_t mw = std::max<int64_t>(0, int64_t(m.right) - m.left);
    const int64_t mh = std::max<int64_t>(0, int64_t(m.bottom) - m.top);
    const size_t n = size_t(width) * count;
    const uint32_t d = m.defaultColor;
    const auto times = [](uint32_t a, uint8_t v) { return (v * a + 127) / 255; };
    // The default colour over k pixels: 255 keeps alpha as it is, 0 clears it.
    const auto by_default = [&](uint8_t* px, size_t k) {
        if (d == 0)
            rewrite_alpha(px, k, [](uint32_t, size_t) { return 0u; });
        else if (d != 255)
            rewrite_alpha(px, k, [&](uint32_t a, size_t) { return times(a, uint8_t(d)); });
    };
    if (!plane) {
        // No mask pixels: the default colour covers the whole layer.
        by_default(rgba, n);
        return;
    }
    // Per row: the columns inside the mask rectangle take its samples, the rest the default.
    const int64_t x0 = int64_t(m.left) - record.left; // layer column of the mask's left edge
    const size_t inside_first = size_t(std::clamp<int64_t>(x0, 0, width));
    const size_t inside_last = size_t(std::clamp<int64_t>(x0 + mw, 0, width));
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* px = rgba + size_t(i) * width * 4;
        const int64_t y = int64_t(record.top) + first + i - m.top;
        if (y < 0 || y >= mh) {
            by_default(px, width);
            continue;
        }
        by_default(px, inside_first);
        if (inside_last > inside_first) {
            // Mask column 0 is layer column x0.
            const uint8_t* samples =
                    plane + size_t(y) * size_t(mw) + size_t(int64_t(inside_first) - x0);
            scale_alpha(px + 4 * inside_first, samples, inside_last - inside_first, uint8_t(255),
                        times);
        }
        by_default(px + 4 * inside_last, width - inside_last);
    }
}

void apply_user_mask_plane(uint8_t* rgba, uint32_t width, uint32_t height,
                           const PsdLayerRecord& record, const uint8_t* plane) {
    apply_user_mask_rows(rgba, width, 0, height, record, plane);
}

namespace {

// The first plane with this id holding at least n samples, or null.
const uint8_t* find_plane(const std::vector<ChannelPlane>& planes, int16_t id, size_t n) {
    for (const ChannelPlane& p : planes)
        if (p.id == id && p.samples.size() >= n) return p.samples.data();
    return nullptr;
}

} // namespace

void apply_user_mask(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                     const PsdLayerRecord& record, const std::vector<ChannelPlane>& planes) {
    const int64_t mw = std::max<int64_t>(0, int64_t(record.mask.right) - record.mask.left);
    const int64_t mh = std::max<int64_t>(0, int64_t(record.mask.bottom) - record.mask.top);
    // Each side is below 2^32, so the product fits in 64 unsigned bits (not in 64 signed ones).
    const uint64_t mask_samples = uint64_t(mw) * uint64_t(mh);
    const uint8_t* plane = mask_samples ? find_plane(planes, -2, size_t(mask_samples)) : nullptr;
    apply_user_mask_plane(rgba.data(), width, height, record, plane);
}

std::vector<uint8_t> compose_rgba(const std::vector<ChannelPlane>& planes, uint32_t width,
                                  uint32_t height, uint16_t colorMode,
                                  const PsdLayerRecord* record) {
    const size_t n = size_t(width) * height;
    std::vector<uint8_t> rgba(n * 4);
    const uint8_t* src[kColorRoles] = {};
    for (int16_t id = -1; id <= 3; ++id) {
        const ChannelRole role = channel_role(id, colorMode);
        if (role < kColorRoles) src[role] = find_plane(planes, id, n);
    }
    compose_row(rgba.data(), src, colorMode, n); // the planes are one long row
    if (record) apply_user_mask(rgba, width, height, *record, planes);
    return rgba;
}

// [SECTION] The merged image

namespace {

// The merged image's rows, composed and un-matted. A large one is composed in two halves on two
// threads, the second half from copies of the channels' rows moved past the first half (which
// reads nothing) and with working buffers of its own; the pixels are the same either way.
void compose_halves(uint8_t* rgba, uint32_t width, uint32_t height, uint16_t colorMode,
                    uint16_t depth, ChannelRows* const (&roles)[kColorRoles], PsdBudget& budget) {
    const bool unmat = roles[kRoleAlpha] != nullptr;
    const uint32_t half = height / 2;
    std::optional<std::thread> helper;
    std::exception_ptr helper_error;
    ChannelRows later[kColorRoles];
    ChannelRows* later_roles[kColorRoles] = {};
    PsdBudget helper_budget(budget.limits);
    helper_budget.heldBytes = budget.heldBytes; // a shortage counts what the read holds
    if (uint64_t(width) * height >= budget.limits.parallelPixels && half > 0) {
        for (int k = 0; k < kColorRoles; ++k) {
            if (!roles[k]) continue;
            later[k] = *roles[k];
            for (uint32_t r = 0; r < half; ++r) later[k].skip();
            later_roles[k] = &later[k];
        }
        helper = second_thread([&] {
            try {
                compose_rows(rgba + size_t(half) * width * 4, width, height - half, colorMode,
                             depth, later_roles, unmat, helper_budget);
            } catch (...) {
                helper_error = std::current_exception();
            }
        });
    }
    if (!helper) {
        compose_rows(rgba, width, height, colorMode, depth, roles, unmat, budget);
        return;
    }
    try {
        compose_rows(rgba, width, half, colorMode, depth, roles, unmat, budget);
    } catch (...) {
        helper->join();
        throw;
    }
    helper->join();
    if (helper_error) std::rethrow_exception(helper_error);
}

} // namespace

PixelBytes read_composite(PsdReader& reader, uint32_t width, uint32_t height, uint16_t channelCount,
                          uint16_t depth, uint16_t colorMode, bool isPsb, PsdBudget& budget) {
    const uint16_t compression = reader.read_u16();
    const uint16_t color_channels = colorMode == TC_PSD_RGB ? 3 : colorMode == TC_PSD_CMYK ? 4 : 1;
    // Channels past the transparency are ignored; their data is never looked at.
    const uint16_t used = std::min<uint16_t>(channelCount, color_channels + 1);
    const auto role_of = [&](uint16_t c) {
        return c < color_channels ? channel_role(int16_t(c), colorMode) : kRoleAlpha;
    };
    ChannelRows channels[kColorRoles];
    ChannelRows* roles[kColorRoles] = {};
    if (compression == 1) {
        const uint64_t entry = isPsb ? 4 : 2;
        const uint64_t entries = uint64_t(height) * channelCount;
        if (reader.remaining() < entries * entry) psd_fail("RLE table too short");
        const std::span<const uint8_t> table = reader.take(entries * entry);
        const std::span<const uint8_t> file(reader.data(), size_t(reader.size()));
        // Channel c's data follows the table after all earlier channels' data, as long as the sum
        // of its row counts (clipped to the end of the file).
        uint64_t data_start = reader.position();
        for (uint16_t c = 0; c < used; ++c) {
            const std::span<const uint8_t> counts =
                    table.subspan(size_t(c) * height * entry, height * entry);
            uint64_t len = 0;
            for (uint32_t r = 0; r < height; ++r) len += rle_count(counts, r, isPsb);
            const uint64_t begin = std::min<uint64_t>(data_start, file.size());
            const uint64_t end = len > file.size() - begin ? file.size() : begin + len;
            channels[c] = ChannelRows::rle(
                    counts, isPsb, file.subspan(size_t(begin), size_t(end - begin)), width, depth);
            roles[role_of(c)] = &channels[c];
            data_start = (len > UINT64_MAX - data_start) ? UINT64_MAX : data_start + len;
        }
    } else if (compression == 0) {
        const uint64_t channel_bytes = uint64_t(width) * (depth / 8) * height;
        for (uint16_t c = 0; c < used && reader.remaining() >= channel_bytes; ++c) {
            channels[c] = ChannelRows::raw(reader.take(channel_bytes).data(), width, depth);
            roles[role_of(c)] = &channels[c];
        }
    } else {
        psd_fail("unsupported composite compression " + std::to_string(compression));
    }
    PixelBytes rgba = allocate_pixels(size_t(width) * height * 4, budget);
    compose_halves(rgba.data(), width, height, colorMode, depth, roles, budget);
    return rgba;
}

PixelBytes read_composite(PsdReader& reader, uint32_t width, uint32_t height, uint16_t channelCount,
                          uint16_t depth, uint16_t colorMode, bool isPsb) {
    PsdBudget budget;
    return read_composite(reader, width, height, channelCount, depth, colorMode, isPsb, budget);
}

} // namespace tc::psd
