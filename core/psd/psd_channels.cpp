// psd_channels.cpp — channel decoding (raw, RLE, ZIP, ZIP with prediction), reduction to 8 bits,
// composing RGBA, user masks and the merged image.
#include "psd_layers.h"

#include "document.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tc::psd {

namespace {

const char* kZipError = "ZIP-compressed data needs the zlib codec (not registered or failed)";

// 32-bit float (big-endian bytes) to an 8-bit sample: clamp to 0..1, gamma 1/2.2, round.
uint8_t float_sample_to_8(const uint8_t* p) {
    uint32_t bits = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (!(v > 0.0f)) v = 0.0f; // negative and NaN
    if (v > 1.0f) v = 1.0f;
    float s = std::pow(v, 0.45454544f) * 255.0f + 0.5f;
    s = std::clamp(s, 0.0f, 255.0f);
    return static_cast<uint8_t>(s);
}

// Reduces `count` samples of the given depth from src to one byte each in dst.
// dst may equal src (the reduction only moves data towards the front).
void reduce_samples(const uint8_t* src, uint8_t* dst, size_t count, uint16_t depth) {
    if (depth == 8) {
        if (dst != src) std::memmove(dst, src, count);
    } else if (depth == 16) {
        for (size_t i = 0; i < count; ++i) dst[i] = src[2 * i];
    } else {
        for (size_t i = 0; i < count; ++i) dst[i] = float_sample_to_8(src + 4 * i);
    }
}

// One PackBits row from [src, src + n) into row (row_bytes long; short output zero-padded).
void unpack_row(const uint8_t* src, size_t n, uint8_t* row, size_t row_bytes) {
    size_t in = 0, out = 0;
    while (out < row_bytes && in < n) {
        uint8_t h = src[in++];
        if (h < 128) {
            const size_t literal = std::min<size_t>(size_t(h) + 1, n - in); // bytes left in the range
            const size_t run = std::min(literal, row_bytes - out);
            std::memcpy(row + out, src + in, run);
            in += literal;
            out += run;
        } else if (h > 128) {
            if (in >= n) break; // a header with no byte after it
            size_t run = std::min<size_t>(257 - size_t(h), row_bytes - out);
            std::memset(row + out, src[in++], run);
            out += run;
        }
    }
    if (out < row_bytes) std::memset(row + out, 0, row_bytes - out);
}

// Undoes ZIP prediction on one full-depth row in place.
void unpredict_row(uint8_t* row, uint32_t width, uint16_t depth, std::vector<uint8_t>& scratch) {
    if (depth == 8) {
        for (uint32_t i = 1; i < width; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - 1]);
    } else if (depth == 16) {
        uint16_t prev = static_cast<uint16_t>((row[0] << 8) | row[1]);
        for (uint32_t i = 1; i < width; ++i) {
            uint16_t v = static_cast<uint16_t>(((row[2 * i] << 8) | row[2 * i + 1]) + prev);
            row[2 * i] = static_cast<uint8_t>(v >> 8);
            row[2 * i + 1] = static_cast<uint8_t>(v);
            prev = v;
        }
    } else {
        const size_t n = size_t(width) * 4;
        for (size_t i = 1; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - 1]);
        // Bytes are stored as planes: all first bytes of the row, then all second bytes ...
        scratch.assign(row, row + n);
        for (uint32_t j = 0; j < width; ++j) {
            row[4 * j] = scratch[j];
            row[4 * j + 1] = scratch[j + width];
            row[4 * j + 2] = scratch[j + 2 * size_t(width)];
            row[4 * j + 3] = scratch[j + 3 * size_t(width)];
        }
    }
}

// RLE rows with an explicit row table (counts) and the data after it; shared by layer channels
// and the merged image. out receives width x height 8-bit samples.
void decode_rle_rows(std::span<const uint64_t> counts, std::span<const uint8_t> data, uint32_t width,
                     uint32_t height, uint16_t depth, uint8_t* out) {
    const size_t bps = depth / 8;
    const size_t row_bytes = size_t(width) * bps;
    std::vector<uint8_t> row(depth == 8 ? 0 : row_bytes);
    uint64_t start = 0; // where the row's declared range begins, from the start of data
    for (uint32_t r = 0; r < height; ++r) {
        const uint64_t count = counts[r];
        uint64_t begin = std::min<uint64_t>(start, data.size());
        uint64_t end = count > data.size() - begin ? data.size() : begin + count;
        start = (count > UINT64_MAX - start) ? UINT64_MAX : start + count;
        uint8_t* dst = out + size_t(r) * width;
        if (depth == 8) {
            unpack_row(data.data() + begin, size_t(end - begin), dst, row_bytes);
        } else {
            unpack_row(data.data() + begin, size_t(end - begin), row.data(), row_bytes);
            reduce_samples(row.data(), dst, width, depth);
        }
    }
}

} // namespace

std::vector<uint8_t> decode_channel(std::span<const uint8_t> bytes, uint16_t compression,
                                    uint32_t width, uint32_t height, uint16_t depth, bool isPsb) {
    const uint64_t bps = depth / 8;
    const uint64_t samples = uint64_t(width) * height;
    const uint64_t expected = samples * bps;
    switch (compression) {
    case 0: {
        if (bytes.size() < expected) psd_fail("raw data too short");
        std::vector<uint8_t> out(static_cast<size_t>(samples));
        reduce_samples(bytes.data(), out.data(), out.size(), depth);
        return out;
    }
    case 1: {
        const uint64_t entry = isPsb ? 4 : 2;
        const uint64_t table = uint64_t(height) * entry;
        if (bytes.size() < table) psd_fail("RLE table too short");
        std::vector<uint64_t> counts(height);
        PsdReader r(bytes.data(), table);
        for (uint32_t i = 0; i < height; ++i) counts[i] = isPsb ? r.read_u32() : r.read_u16();
        std::vector<uint8_t> out(static_cast<size_t>(samples));
        decode_rle_rows(counts, bytes.subspan(static_cast<size_t>(table)), width, height, depth, out.data());
        return out;
    }
    case 2:
    case 3: {
        // Inflated at full depth for this one channel, then reduced in place.
        std::vector<uint8_t> buf(static_cast<size_t>(expected));
        int64_t produced = tc::inflate_bytes(bytes.data(), bytes.size(), buf.data(), buf.size());
        if (produced < 0) psd_fail(kZipError);
        if (compression == 3) {
            std::vector<uint8_t> scratch;
            const size_t row_bytes = size_t(width) * bps;
            for (uint32_t r = 0; r < height && width > 0; ++r)
                unpredict_row(buf.data() + size_t(r) * row_bytes, width, depth, scratch);
        }
        reduce_samples(buf.data(), buf.data(), static_cast<size_t>(samples), depth);
        buf.resize(static_cast<size_t>(samples));
        buf.shrink_to_fit();
        return buf;
    }
    default:
        psd_fail("unknown compression " + std::to_string(compression));
    }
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
    if (record.mask.state != MaskState::Enabled || width == 0 || height == 0) return;
    const UserMask& m = record.mask;
    const int64_t mw = std::max<int64_t>(0, int64_t(m.right) - m.left);
    const int64_t mh = std::max<int64_t>(0, int64_t(m.bottom) - m.top);
    const size_t n = size_t(width) * height;
    // Each side is below 2^32, so the product fits in 64 unsigned bits (not in 64 signed ones).
    const uint64_t mask_samples = uint64_t(mw) * uint64_t(mh);
    const uint8_t* plane = mask_samples ? find_plane(planes, -2, size_t(mask_samples)) : nullptr;
    if (!plane) {
        // No mask pixels: the default colour covers the whole layer.
        if (m.defaultColor == 255) return;
        for (size_t i = 0; i < n; ++i)
            rgba[4 * i + 3] = static_cast<uint8_t>((rgba[4 * i + 3] * m.defaultColor + 127) / 255);
        return;
    }
    for (uint32_t row = 0; row < height; ++row) {
        const int64_t y = int64_t(record.top) + row - m.top;
        for (uint32_t col = 0; col < width; ++col) {
            const int64_t x = int64_t(record.left) + col - m.left;
            uint32_t v = m.defaultColor;
            if (x >= 0 && x < mw && y >= 0 && y < mh) v = plane[size_t(y) * size_t(mw) + size_t(x)];
            uint8_t& a = rgba[(size_t(row) * width + col) * 4 + 3];
            a = static_cast<uint8_t>((v * a + 127) / 255);
        }
    }
}

namespace {

// Pixels are composed in chunks so that one interleaving loop (which the compiler vectorises)
// writes whole RGBA pixels; a missing plane reads from a constant chunk instead.
constexpr size_t kChunk = 4096;

struct ConstantChunk {
    uint8_t bytes[kChunk];
    explicit constexpr ConstantChunk(uint8_t v) : bytes{} {
        for (uint8_t& b : bytes) b = v;
    }
};
constexpr ConstantChunk kZeros(0);
constexpr ConstantChunk kFull(255);

void interleave(uint8_t* out, const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* a,
                size_t m) {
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

} // namespace

std::vector<uint8_t> compose_rgba(const std::vector<ChannelPlane>& planes, uint32_t width,
                                  uint32_t height, uint16_t colorMode,
                                  const PsdLayerRecord* record) {
    const size_t n = size_t(width) * height;
    std::vector<uint8_t> rgba(n * 4);
    const uint8_t* alpha = find_plane(planes, -1, n);
    const bool cmyk = colorMode == TC_PSD_CMYK;
    const uint8_t* src[4] = {find_plane(planes, 0, n), nullptr, nullptr, nullptr};
    if (cmyk || colorMode == TC_PSD_RGB)
        for (int c = 1; c < (cmyk ? 4 : 3); ++c) src[c] = find_plane(planes, int16_t(c), n);
    else
        src[1] = src[2] = src[0]; // Grayscale, Duotone
    const uint8_t* missing = cmyk ? kFull.bytes : kZeros.bytes;
    uint8_t ink[3][kChunk];
    for (size_t base = 0; base < n; base += kChunk) {
        const size_t m = std::min(kChunk, n - base);
        const uint8_t* ch[4];
        for (int c = 0; c < 4; ++c) ch[c] = src[c] ? src[c] + base : missing;
        if (cmyk) {
            // red = floor(c * k / 255) and so on; a missing plane counts as 255.
            for (int c = 0; c < 3; ++c) {
                multiply_ink(ch[c], ch[3], ink[c], m);
                ch[c] = ink[c];
            }
        }
        interleave(rgba.data() + 4 * base, ch[0], ch[1], ch[2], alpha ? alpha + base : kFull.bytes, m);
    }
    if (record) apply_user_mask(rgba, width, height, *record, planes);
    return rgba;
}

std::vector<uint8_t> read_composite(PsdReader& reader, uint32_t width, uint32_t height,
                                    uint16_t channelCount, uint16_t depth, uint16_t colorMode,
                                    bool isPsb) {
    const uint16_t compression = reader.read_u16();
    const uint16_t color_channels = colorMode == TC_PSD_RGB ? 3 : colorMode == TC_PSD_CMYK ? 4 : 1;
    // Channels past the transparency are ignored; their data is never looked at.
    const uint16_t used = std::min<uint16_t>(channelCount, color_channels + 1);
    const uint64_t n = uint64_t(width) * height;
    std::vector<ChannelPlane> planes;
    if (compression == 1) {
        const uint64_t entry = isPsb ? 4 : 2;
        const uint64_t entries = uint64_t(height) * channelCount;
        if (reader.remaining() < entries * entry) psd_fail("RLE table too short");
        std::vector<uint64_t> counts(static_cast<size_t>(uint64_t(height) * used));
        uint64_t data_start = reader.position() + entries * entry;
        const uint64_t table_start = reader.position();
        for (size_t i = 0; i < counts.size(); ++i) counts[i] = isPsb ? reader.read_u32() : reader.read_u16();
        reader.seek(table_start + entries * entry);
        const std::span<const uint8_t> file(reader.data(), static_cast<size_t>(reader.size()));
        for (uint16_t c = 0; c < used; ++c) {
            uint64_t len = 0;
            for (uint32_t r = 0; r < height; ++r) len += counts[size_t(c) * height + r];
            const uint64_t begin = std::min<uint64_t>(data_start, file.size());
            const uint64_t end = len > file.size() - begin ? file.size() : begin + len;
            ChannelPlane p{static_cast<int16_t>(c < color_channels ? c : -1), {}};
            p.samples.resize(static_cast<size_t>(n));
            decode_rle_rows(std::span(counts).subspan(size_t(c) * height, height),
                            file.subspan(size_t(begin), size_t(end - begin)), width, height, depth,
                            p.samples.data());
            planes.push_back(std::move(p));
            data_start = (len > UINT64_MAX - data_start) ? UINT64_MAX : data_start + len;
        }
    } else if (compression == 0) {
        const uint64_t channel_bytes = n * (depth / 8);
        for (uint16_t c = 0; c < used && reader.remaining() >= channel_bytes; ++c) {
            ChannelPlane p{static_cast<int16_t>(c < color_channels ? c : -1), {}};
            p.samples = decode_channel(reader.take(channel_bytes), 0, width, height, depth, isPsb);
            planes.push_back(std::move(p));
        }
    } else {
        psd_fail("unsupported composite compression " + std::to_string(compression));
    }
    std::vector<uint8_t> rgba = compose_rgba(planes, width, height, colorMode, nullptr);
    if (find_plane(planes, -1, static_cast<size_t>(n))) {
        // Photoshop mattes the merged image against white; undo it for partly transparent pixels.
        for (size_t i = 0; i < n; ++i) {
            const uint8_t alpha = rgba[4 * i + 3];
            if (alpha == 0 || alpha == 255) continue;
            // (c - 255 (1 - a)) / a with a = alpha / 255, written over integers so that a pixel
            // matted from full white comes back as exactly 255.
            for (int k = 0; k < 3; ++k) {
                float c = float((int(rgba[4 * i + k]) - 255 + alpha) * 255) / float(alpha);
                rgba[4 * i + k] = static_cast<uint8_t>(std::clamp(c, 0.0f, 255.0f));
            }
        }
    }
    return rgba;
}

} // namespace tc::psd
