// psd_channels.cpp — channel decoding (raw, RLE, ZIP, ZIP with prediction), reduction to 8 bits,
// composing RGBA, user masks and the merged image.
//
// Channels are decoded straight into the place their samples are kept (a component of the
// layer's RGBA, or a plane), a row at a time, so no full-depth copy of a channel is held and no
// buffer is filled twice.
#include "psd_layers.h"

#include "document.h"
#include "psd_inflate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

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

// Reduces count full-depth samples of one row to 8 bits, sample i to dst[i * Stride].
template <size_t Stride>
void reduce_row_to(const uint8_t* src, uint8_t* dst, size_t count, uint16_t depth) {
    if (depth == 8) {
        if constexpr (Stride == 1) {
            if (dst != src) std::memcpy(dst, src, count);
        } else {
            for (size_t i = 0; i < count; ++i) dst[i * Stride] = src[i];
        }
    } else if (depth == 16) {
        for (size_t i = 0; i < count; ++i) dst[i * Stride] = src[2 * i];
    } else {
        for (size_t i = 0; i < count; ++i) dst[i * Stride] = float_sample_to_8(src + 4 * i);
    }
}

// Row `row` of a channel width samples wide, from full-depth bytes into the sink.
void reduce_row(const uint8_t* src, SampleSink sink, size_t row, uint32_t width, uint16_t depth) {
    uint8_t* dst = sink.base + row * width * sink.stride;
    if (sink.stride == 4) reduce_row_to<4>(src, dst, width, depth);
    else reduce_row_to<1>(src, dst, width, depth);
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

// Entry i of an RLE row table (u16 counts, u32 in a PSB).
uint64_t rle_count(const uint8_t* table, size_t i, bool isPsb) {
    if (!isPsb) return (uint64_t(table[2 * i]) << 8) | table[2 * i + 1];
    const uint8_t* e = table + 4 * i;
    return (uint64_t(e[0]) << 24) | (uint64_t(e[1]) << 16) | (uint64_t(e[2]) << 8) | e[3];
}

// The PackBits rows of one channel, in order: a row table (u16 counts, u32 in a PSB) and the data
// after it. Row r's bytes start where row r - 1's declared range ended and are clipped to the
// data's end.
class RleRows {
public:
    RleRows(std::span<const uint8_t> table, bool isPsb, std::span<const uint8_t> data)
        : table_(table.data()), psb_(isPsb), data_(data) {}

    // Unpacks the next row into row (row_bytes long).
    void next(uint8_t* row, size_t row_bytes) {
        const uint64_t count = rle_count(table_, index_++, psb_);
        const uint64_t begin = std::min<uint64_t>(start_, data_.size());
        const uint64_t end = count > data_.size() - begin ? data_.size() : begin + count;
        start_ = count > UINT64_MAX - start_ ? UINT64_MAX : start_ + count;
        unpack_row(data_.data() + begin, size_t(end - begin), row, row_bytes);
    }

private:
    const uint8_t* table_;
    bool psb_;
    std::span<const uint8_t> data_;
    uint64_t start_ = 0; // where the next row's declared range begins
    uint32_t index_ = 0;
};

// Undoes ZIP prediction on one full-depth row in place.
void unpredict_row(uint8_t* row, uint32_t width, uint16_t depth, uint8_t* scratch) {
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
        std::memcpy(scratch, row, n);
        for (uint32_t j = 0; j < width; ++j) {
            row[4 * j] = scratch[j];
            row[4 * j + 1] = scratch[j + width];
            row[4 * j + 2] = scratch[j + 2 * size_t(width)];
            row[4 * j + 3] = scratch[j + 3 * size_t(width)];
        }
    }
}

void decode_raw(std::span<const uint8_t> bytes, uint32_t width, uint32_t height, uint16_t depth,
                SampleSink sink) {
    const size_t row_bytes = size_t(width) * (depth / 8);
    if (bytes.size() < uint64_t(width) * height * (depth / 8)) psd_fail("raw data too short");
    for (uint32_t r = 0; r < height; ++r) reduce_row(bytes.data() + r * row_bytes, sink, r, width, depth);
}

void decode_rle(std::span<const uint8_t> bytes, uint32_t width, uint32_t height, uint16_t depth,
                bool isPsb, SampleSink sink, PsdBudget& budget) {
    const uint64_t table = uint64_t(height) * (isPsb ? 4 : 2);
    if (bytes.size() < table) psd_fail("RLE table too short");
    RleRows rows(bytes.first(size_t(table)), isPsb, bytes.subspan(size_t(table)));
    const size_t row_bytes = size_t(width) * (depth / 8);
    const bool direct = depth == 8 && sink.stride == 1; // unpacked where it is kept
    uint8_t* row = direct ? nullptr : grow_scratch(budget.scratch.row, row_bytes, budget);
    for (uint32_t r = 0; r < height; ++r) {
        if (direct) {
            rows.next(sink.base + size_t(r) * width, row_bytes);
        } else {
            rows.next(row, row_bytes);
            reduce_row(row, sink, r, width, depth);
        }
    }
}

// 8-bit ZIP data: inflated whole (it is no wider than what is kept) where the samples go, or into
// the working plane when they go to every fourth byte.
void decode_zip8(std::span<const uint8_t> bytes, bool predicted, uint32_t width, uint32_t height,
                 SampleSink sink, PsdBudget& budget) {
    const size_t n = size_t(width) * height;
    uint8_t* plane = sink.stride == 1 ? sink.base : grow_scratch(budget.scratch.plane, n, budget);
    if (inflate_bytes(bytes.data(), bytes.size(), plane, n) < 0) psd_fail(kZipError);
    for (uint32_t r = 0; r < height; ++r) {
        uint8_t* row = plane + size_t(r) * width;
        if (predicted) unpredict_row(row, width, 8, nullptr);
        if (sink.stride != 1) reduce_row(row, sink, r, width, 8);
    }
}

// 16- and 32-bit ZIP data: inflated a band of rows at a time and reduced as it comes.
void decode_zip_wide(std::span<const uint8_t> bytes, bool predicted, uint32_t width,
                     uint32_t height, uint16_t depth, SampleSink sink, PsdBudget& budget) {
    if (!have_inflater()) psd_fail(kZipError);
    const size_t row_bytes = size_t(width) * (depth / 8);
    uint8_t* spare = predicted && depth == 32 ? grow_scratch(budget.scratch.spare, row_bytes, budget) : nullptr;
    const bool ok = inflate_rows(bytes, row_bytes, height, budget.scratch.row,
                                 [&](const uint8_t* rows, uint32_t first, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* row = const_cast<uint8_t*>(rows) + size_t(i) * row_bytes;
            if (predicted) unpredict_row(row, width, depth, spare);
            reduce_row(row, sink, first + i, width, depth);
        }
    });
    if (!ok) psd_fail(kZipError);
}

} // namespace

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

std::vector<uint8_t> allocate_pixels(size_t n, PsdBudget& budget) {
    try {
        std::vector<uint8_t> pixels(n);
        budget.heldBytes += n;
        return pixels;
    } catch (const std::bad_alloc&) {
        throw PsdOutOfMemory{budget.heldBytes + n};
    }
}

void decode_channel_into(std::span<const uint8_t> bytes, uint16_t compression, uint32_t width,
                         uint32_t height, uint16_t depth, bool isPsb, SampleSink sink,
                         PsdBudget& budget) {
    switch (compression) {
    case 0: return decode_raw(bytes, width, height, depth, sink);
    case 1: return decode_rle(bytes, width, height, depth, isPsb, sink, budget);
    case 2:
    case 3:
        if (depth == 8) return decode_zip8(bytes, compression == 3, width, height, sink, budget);
        return decode_zip_wide(bytes, compression == 3, width, height, depth, sink, budget);
    default:
        psd_fail("unknown compression " + std::to_string(compression));
    }
}

std::vector<uint8_t> decode_channel(std::span<const uint8_t> bytes, uint16_t compression,
                                    uint32_t width, uint32_t height, uint16_t depth, bool isPsb) {
    PsdBudget budget;
    std::vector<uint8_t> out(size_t(width) * height);
    decode_channel_into(bytes, compression, width, height, depth, isPsb, {out.data(), 1}, budget);
    return out;
}

ChannelRole channel_role(int16_t id, uint16_t colorMode) {
    if (id == -1) return ChannelRole::Alpha;
    if (id == -2) return ChannelRole::UserMask;
    const bool gray = colorMode != TC_PSD_RGB && colorMode != TC_PSD_CMYK;
    if (id == 0) return ChannelRole::Red;
    if (gray) return ChannelRole::Unused;
    if (id == 1) return ChannelRole::Green;
    if (id == 2) return ChannelRole::Blue;
    if (id == 3 && colorMode == TC_PSD_CMYK) return ChannelRole::Black;
    return ChannelRole::Unused;
}

namespace {

// The user mask's rectangle size (0 x 0 when the record has no mask data).
struct MaskSize {
    int64_t width = 0, height = 0;
};

MaskSize mask_size(const UserMask& m) {
    return {std::max<int64_t>(0, int64_t(m.right) - m.left), std::max<int64_t>(0, int64_t(m.bottom) - m.top)};
}

void fill_component(uint8_t* rgba, size_t n, int component, uint8_t value) {
    for (size_t i = 0; i < n; ++i) rgba[4 * i + size_t(component)] = value;
}

} // namespace

void finish_rgba(uint8_t* rgba, uint32_t width, uint32_t height, uint16_t colorMode,
                 const bool present[4], const uint8_t* black) {
    const size_t n = size_t(width) * height;
    const bool cmyk = colorMode == TC_PSD_CMYK;
    const bool gray = !cmyk && colorMode != TC_PSD_RGB;
    const uint8_t ink_missing = cmyk ? 255 : 0;
    for (int c = 0; c < (gray ? 1 : 3); ++c)
        if (!present[c]) fill_component(rgba, n, c, ink_missing);
    if (!present[3]) fill_component(rgba, n, 3, 255);
    if (gray) {
        for (size_t i = 0; i < n; ++i) rgba[4 * i + 1] = rgba[4 * i + 2] = rgba[4 * i];
    } else if (cmyk && black) {
        // red = floor(c * k / 255) and so on.
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                rgba[4 * i + c] = uint8_t(uint32_t(rgba[4 * i + c]) * black[i] / 255);
    }
}

void apply_user_mask_plane(uint8_t* rgba, uint32_t width, uint32_t height,
                           const PsdLayerRecord& record, const uint8_t* plane) {
    if (record.mask.state != MaskState::Enabled || width == 0 || height == 0) return;
    const UserMask& m = record.mask;
    const MaskSize ms = mask_size(m);
    const size_t n = size_t(width) * height;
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
            if (x >= 0 && x < ms.width && y >= 0 && y < ms.height)
                v = plane[size_t(y) * size_t(ms.width) + size_t(x)];
            uint8_t& a = rgba[(size_t(row) * width + col) * 4 + 3];
            a = static_cast<uint8_t>((v * a + 127) / 255);
        }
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
    const MaskSize ms = mask_size(record.mask);
    // Each side is below 2^32, so the product fits in 64 unsigned bits (not in 64 signed ones).
    const uint64_t mask_samples = uint64_t(ms.width) * uint64_t(ms.height);
    const uint8_t* plane = mask_samples ? find_plane(planes, -2, size_t(mask_samples)) : nullptr;
    apply_user_mask_plane(rgba.data(), width, height, record, plane);
}

std::vector<uint8_t> compose_rgba(const std::vector<ChannelPlane>& planes, uint32_t width,
                                  uint32_t height, uint16_t colorMode,
                                  const PsdLayerRecord* record) {
    const size_t n = size_t(width) * height;
    std::vector<uint8_t> rgba(n * 4);
    bool present[4] = {false, false, false, false};
    const uint8_t* black = nullptr;
    for (int16_t id = -1; id <= 3; ++id) {
        const ChannelRole role = channel_role(id, colorMode);
        const uint8_t* plane = find_plane(planes, id, n);
        if (!plane) continue;
        if (role == ChannelRole::Black) {
            black = plane;
        } else if (role <= ChannelRole::Alpha) {
            const int c = int(role);
            for (size_t i = 0; i < n; ++i) rgba[4 * i + size_t(c)] = plane[i];
            present[c] = true;
        }
    }
    finish_rgba(rgba.data(), width, height, colorMode, present, black);
    if (record) apply_user_mask(rgba, width, height, *record, planes);
    return rgba;
}

namespace {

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

// Where one merged-image channel's rows come from.
struct CompositeChannel {
    ChannelRole role;
    const uint8_t* raw = nullptr; // raw data of the channel, or null for RLE
    std::optional<RleRows> rle;
};

} // namespace

std::vector<uint8_t> read_composite(PsdReader& reader, uint32_t width, uint32_t height,
                                    uint16_t channelCount, uint16_t depth, uint16_t colorMode,
                                    bool isPsb, PsdBudget& budget) {
    const uint16_t compression = reader.read_u16();
    const uint16_t color_channels = colorMode == TC_PSD_RGB ? 3 : colorMode == TC_PSD_CMYK ? 4 : 1;
    // Channels past the transparency are ignored; their data is never looked at.
    const uint16_t used = std::min<uint16_t>(channelCount, color_channels + 1);
    const size_t row_bytes = size_t(width) * (depth / 8);
    std::vector<CompositeChannel> channels;
    const auto role_of = [&](uint16_t c) {
        return c < color_channels ? channel_role(int16_t(c), colorMode) : ChannelRole::Alpha;
    };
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
            const std::span<const uint8_t> counts = table.subspan(size_t(c) * height * entry, height * entry);
            uint64_t len = 0;
            for (uint32_t r = 0; r < height; ++r) len += rle_count(counts.data(), r, isPsb);
            const uint64_t begin = std::min<uint64_t>(data_start, file.size());
            const uint64_t end = len > file.size() - begin ? file.size() : begin + len;
            channels.push_back({role_of(c), nullptr, RleRows(counts, isPsb, file.subspan(size_t(begin), size_t(end - begin)))});
            data_start = (len > UINT64_MAX - data_start) ? UINT64_MAX : data_start + len;
        }
    } else if (compression == 0) {
        const uint64_t channel_bytes = uint64_t(row_bytes) * height;
        for (uint16_t c = 0; c < used && reader.remaining() >= channel_bytes; ++c)
            channels.push_back({role_of(c), reader.take(channel_bytes).data(), std::nullopt});
    } else {
        psd_fail("unsupported composite compression " + std::to_string(compression));
    }

    // Row by row: every channel's row into its component (the black row aside), then the row is
    // finished and un-matted while it is at hand.
    std::vector<uint8_t> rgba = allocate_pixels(size_t(width) * height * 4, budget);
    uint8_t* row = grow_scratch(budget.scratch.row, row_bytes + width, budget);
    uint8_t* black_row = row + row_bytes;
    bool present[4] = {false, false, false, false};
    bool has_black = false, has_alpha = false;
    for (const CompositeChannel& c : channels) {
        if (c.role == ChannelRole::Black) has_black = true;
        else if (c.role <= ChannelRole::Alpha) present[int(c.role)] = true;
        has_alpha = has_alpha || c.role == ChannelRole::Alpha;
    }
    for (uint32_t r = 0; r < height; ++r) {
        uint8_t* out = rgba.data() + size_t(r) * width * 4;
        for (CompositeChannel& c : channels) {
            const uint8_t* src = c.raw ? c.raw + size_t(r) * row_bytes : row;
            if (c.rle) c.rle->next(row, row_bytes);
            if (c.role == ChannelRole::Black) reduce_row(src, {black_row, 1}, 0, width, depth);
            else if (c.role <= ChannelRole::Alpha) reduce_row(src, {out + int(c.role), 4}, 0, width, depth);
        }
        finish_rgba(out, width, 1, colorMode, present, has_black ? black_row : nullptr);
        // Photoshop mattes the merged image against white; undo it for partly transparent pixels.
        if (has_alpha) unmat_row(out, width);
    }
    return rgba;
}

std::vector<uint8_t> read_composite(PsdReader& reader, uint32_t width, uint32_t height,
                                    uint16_t channelCount, uint16_t depth, uint16_t colorMode,
                                    bool isPsb) {
    PsdBudget budget;
    return read_composite(reader, width, height, channelCount, depth, colorMode, isPsb, budget);
}

} // namespace tc::psd
