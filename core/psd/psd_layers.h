// psd_layers.h — layer records, channel data, the merged image and the group tree.
//
// Everything here reads through PsdReader and reports structural faults by throwing PsdError
// (see psd_reader.h). Faults confined to one layer become warnings.
#pragma once

#include "errors.h"
#include "psd_document.h"
#include "psd_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace tc::psd {

// Memory limits of one parse. Layer and mask rectangles are not bounded by the canvas in the file
// format, and RLE rows and short ZIP streams are zero-padded, so a few bytes can ask for any size.
// A rectangle above maxLayerPixels, or one that would take the file's decoded pixels above
// maxTotalPixels, is refused with a warning and the layer is kept without those pixels.
struct PsdLimits {
    uint64_t maxLayerPixels = 400'000'000;     // one layer, mask or merged-image rectangle
    uint64_t maxTotalPixels = 1'000'000'000;   // all layer pixels of a file together (4 bytes each)
    uint64_t maxFileBytes = uint64_t(4) << 30; // the file itself, refused before it is read
    // Layers with at least this many pixels in all are decoded on two threads; smaller ones pay
    // less than starting a thread costs.
    uint64_t parallelPixels = 1'000'000;
};

// What the record parse needs to know of the file.
struct PsdFormat {
    bool isPsb = false;
    uint16_t depth = 8;
    uint16_t colorMode = TC_PSD_RGB;
    uint32_t width = 0;  // canvas
    uint32_t height = 0; // canvas
};

// Tagged blocks: "8BIM" or "8B64" opens one; in a PSB the keys listed in psd_records.cpp have an
// 8-byte length (4 bytes otherwise, and always in a PSD).
bool is_block_signature(const std::string& sig);
bool has_long_length(const std::string& key);

// Which part of the RGBA a channel fills: red, green, blue (or cyan, magenta, yellow) and alpha
// in that order, then CMYK's black; the user mask, or nothing (a channel read only for its
// warnings).
enum ChannelRole : uint8_t {
    kRoleRed,
    kRoleGreen,
    kRoleBlue,
    kRoleAlpha,
    kRoleBlack,
    kColorRoles,
    kRoleUserMask = kColorRoles,
    kRoleUnused,
};
ChannelRole channel_role(int16_t id, uint16_t colorMode);

// Working buffers of one layer, kept from layer to layer during one parse so that each is
// allocated once at the largest size needed.
struct DecodeScratch {
    std::vector<uint8_t> rows; // full-depth rows, one per colour role, while rows are composed
    std::vector<uint8_t> planes[kColorRoles + 1]; // ZIP channels at 8 bits, by role; the last
                                                  // for channels read only for their warnings
    std::vector<uint8_t> mask;                    // the user mask plane
    std::vector<uint8_t> band;  // full-depth rows of ZIP data wider than 8 bits, as inflated
    std::vector<uint8_t> spare; // one full-depth row while 32-bit prediction is undone
};

// The memory of one parse: the limits, the layer pixels claimed against them, the bytes of pixels
// the result holds so far, and one layer's working buffers.
struct PsdBudget {
    PsdBudget() = default;
    explicit PsdBudget(const PsdLimits& l, uint64_t claimed = 0) : limits(l), used(claimed) {}

    PsdLimits limits;
    uint64_t used = 0;      // pixels claimed
    uint64_t heldBytes = 0; // bytes of layer pixels and merged image made so far
    DecodeScratch scratch;
};

// An allocation that failed while reading; bytes = what the parse holds plus what it asked for.
struct PsdOutOfMemory {
    uint64_t bytes = 0;
};

// A second thread running f (which must not throw) when the machine has more than one core and
// a thread can be had; none otherwise, and the caller does the work itself.
template <typename F>
std::optional<std::thread> second_thread(F&& f) {
    if (std::thread::hardware_concurrency() < 2) return std::nullopt;
    try {
        return std::thread(std::forward<F>(f));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// Grows a working buffer to at least n bytes (its contents are not kept); PsdOutOfMemory when the
// memory cannot be had.
uint8_t* grow_scratch(std::vector<uint8_t>& buffer, size_t n, const PsdBudget& budget);

// A buffer of n bytes for pixels the result keeps (counted in heldBytes); PsdOutOfMemory when
// the memory cannot be had.
PixelBytes allocate_pixels(size_t n, PsdBudget& budget);

// Records of one layer-information block with their pixels (bottom layer first). Fatal faults
// throw PsdError with offsets counted from the start of the block.
std::vector<PsdLayerRecord> read_layer_info(std::span<const uint8_t> block, const PsdFormat& format,
                                            std::vector<std::string>& warnings, PsdBudget& budget);

// One channel reduced to 8-bit samples (width x height bytes); throws PsdError with the channel's
// error text ("raw data too short", "RLE table too short", ...). The caller checks the size.
std::vector<uint8_t> decode_channel(std::span<const uint8_t> bytes, uint16_t compression,
                                    uint32_t width, uint32_t height, uint16_t depth, bool isPsb);

// decode_channel writing width x height samples into out, with the parse's working buffers.
// Samples are reduced to 8 bits a row at a time, so no full-depth copy of the channel is made.
void decode_channel_into(std::span<const uint8_t> bytes, uint16_t compression, uint32_t width,
                         uint32_t height, uint16_t depth, bool isPsb, uint8_t* out,
                         PsdBudget& budget);

// One channel's rows at 8 bits, asked for in order while RGBA is composed a row at a time: read
// from raw data, unpacked from PackBits data (its row table apart from its data), or taken from
// a decoded plane.
class ChannelRows {
public:
    static ChannelRows raw(const uint8_t* data, uint32_t width, uint16_t depth);
    static ChannelRows rle(std::span<const uint8_t> table, bool isPsb,
                           std::span<const uint8_t> data, uint32_t width, uint16_t depth);
    static ChannelRows plane(const uint8_t* samples, uint32_t width);

    // The next row's samples, valid until the next call; buffer holds row_buffer_bytes.
    const uint8_t* next(uint8_t* buffer);
    // The byte the next row repeats throughout when it is 8-bit PackBits data made only of repeat
    // runs of one value; -1 otherwise (then nothing can be said without unpacking it).
    int repeated_next() const;
    // Moves past the next row without reading it.
    void skip();

private:
    std::span<const uint8_t> rle_row() const; // the next row's PackBits data

    const uint8_t* data_ = nullptr;  // raw data or plane
    std::span<const uint8_t> table_; // RLE row table (empty otherwise)
    std::span<const uint8_t> rle_;   // RLE data
    bool psb_ = false;
    uint32_t width_ = 0;
    uint16_t depth_ = 8;
    uint32_t row_ = 0;
    uint64_t start_ = 0; // where the next RLE row's declared range begins
};

// Room ChannelRows::next needs for one row: a full-depth row, an 8-bit row when wider, and room
// for the last store of a PackBits run past the row.
size_t row_buffer_bytes(uint32_t width, uint16_t depth);

// Checks one channel's data and makes its rows: raw and PackBits data are read as the rows are
// asked for; ZIP data is inflated into plane (grown to width x height) here. Throws PsdError with
// the channel's error text.
ChannelRows channel_rows(std::span<const uint8_t> bytes, uint16_t compression, uint32_t width,
                         uint32_t height, uint16_t depth, bool isPsb, std::vector<uint8_t>& plane,
                         PsdBudget& budget);

// Composes RGBA a row at a time from the rows of the colour roles (null: absent; colour 0, or
// 255 for CMYK ink; alpha 255): grey is copied into green and blue, CMYK ink turned into RGB with
// the black rows; with unmat, partly transparent pixels are un-matted from white (merged image).
void compose_rows(uint8_t* rgba, uint32_t width, uint32_t height, uint16_t colorMode,
                  uint16_t depth, ChannelRows* const (&roles)[kColorRoles], bool unmat,
                  PsdBudget& budget);

// Fills n RGBA pixels with one pixel, a whole pixel at a time (a loop the compiler vectorises).
inline void fill_pixels(uint8_t* rgba, size_t n, const uint8_t (&pixel)[4]) {
    uint32_t word;
    std::memcpy(&word, pixel, 4);
    for (size_t i = 0; i < n; ++i) std::memcpy(rgba + 4 * i, &word, 4);
}

// Sets the alpha of each of n RGBA pixels to f(alpha, index), reading and writing whole pixels so
// that the compiler vectorises the loop.
template <typename F>
void rewrite_alpha(uint8_t* rgba, size_t n, F f) {
    constexpr int shift = std::endian::native == std::endian::little ? 24 : 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t p;
        std::memcpy(&p, rgba + 4 * i, 4);
        const uint32_t a = f((p >> shift) & 0xFFu, i);
        p = (p & ~(0xFFu << shift)) | (a << shift);
        std::memcpy(rgba + 4 * i, &p, 4);
    }
}

// Alpha times a factor per pixel (factor[i] from 0, which clears the alpha, to one, which keeps
// it; f(alpha, factor) in between). Masks are mostly wholly one or the other: stretches all at
// one are only looked at, stretches all at 0 cleared without arithmetic.
template <typename T, typename F>
void scale_alpha(uint8_t* rgba, const T* factor, size_t n, T one, F f) {
    using Bits = std::conditional_t<sizeof(T) == 1, uint8_t, uint32_t>;
    static_assert(sizeof(T) == sizeof(Bits));
    const Bits one_bits = std::bit_cast<Bits>(one);
    constexpr size_t kStretch = 64;
    for (size_t first = 0; first < n; first += kStretch) {
        const size_t m = std::min(kStretch, n - first);
        const T* c = factor + first;
        // Over the factors' bits: every factor is one when the bits all of them have and the bits
        // any of them has are both one's, and every factor is 0 when no bit is set anywhere.
        Bits all = Bits(~Bits(0)), any = 0;
        for (size_t i = 0; i < m; ++i) {
            Bits b;
            std::memcpy(&b, c + i, sizeof b);
            all &= b, any |= b;
        }
        uint8_t* px = rgba + 4 * first;
        if (all == one_bits && any == one_bits) continue;
        if (any == 0)
            rewrite_alpha(px, m, [](uint32_t, size_t) { return 0u; });
        else
            rewrite_alpha(px, m, [c, &f](uint32_t a, size_t i) { return f(a, c[i]); });
    }
}

// Multiplies alpha by the user mask: plane holds the mask rectangle's samples, or is null (then
// the default colour covers the layer).
void apply_user_mask_plane(uint8_t* rgba, uint32_t width, uint32_t height,
                           const PsdLayerRecord& record, const uint8_t* plane);
// The same over rows [first, first + count) of the layer, whose RGBA starts at rgba.
void apply_user_mask_rows(uint8_t* rgba, uint32_t width, uint32_t first, uint32_t count,
                          const PsdLayerRecord& record, const uint8_t* plane);

// Straight RGBA of the planes; with a record, its user mask is applied (the record gives the
// layer's position and the mask). width x height must have been checked by the caller.
std::vector<uint8_t> compose_rgba(const std::vector<ChannelPlane>& planes, uint32_t width,
                                  uint32_t height, uint16_t colorMode,
                                  const PsdLayerRecord* record);

// Multiplies alpha by the record's user mask (plane -2 when present, else its default colour).
// rgba covers the record's rectangle (left, top, width x height).
void apply_user_mask(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                     const PsdLayerRecord& record, const std::vector<ChannelPlane>& planes);

// The merged image (reader at the image data) as canvas-sized RGBA; throws PsdError.
PixelBytes read_composite(PsdReader& reader, uint32_t width, uint32_t height, uint16_t channelCount,
                          uint16_t depth, uint16_t colorMode, bool isPsb);
// The same with the parse's budget (the merged image's bytes are counted as held).
PixelBytes read_composite(PsdReader& reader, uint32_t width, uint32_t height, uint16_t channelCount,
                          uint16_t depth, uint16_t colorMode, bool isPsb, PsdBudget& budget);

// The resolved layer list (topmost first) of records stored bottom first; pixels are moved out.
std::vector<PsdLayer> build_layer_tree(std::vector<PsdLayerRecord>&& records);

// Display name of a blend key ("mul " -> "Multiply"); "Normal" for anything unknown.
const char* blend_mode_name(std::string_view key);

// ---- The file (psd_parse.cpp) ----

// Parses a whole file held in memory. On failure returns false with the error text and its code;
// nothing of a failed parse is left in `out`. Memory that cannot be had fails the parse with
// "not enough memory to read '<name>' (<N> MB needed)" (TC_ERROR_OUT_OF_MEMORY), N counting the
// pixels read so far and the request that failed.
bool psd_parse(std::span<const uint8_t> bytes, PsdDocument& out, Failure& failure,
               const PsdLimits& limits = PsdLimits{}, std::string_view name = {});
// The same with the error text alone.
bool psd_parse(std::span<const uint8_t> bytes, PsdDocument& out, std::string& error,
               const PsdLimits& limits = PsdLimits{}, std::string_view name = {});

// Reads the regular file at path (at most limits.maxFileBytes) and parses it; the whole-file
// reader's texts ("cannot read '<path>': <reason>", "'<path>' is not a regular file" ...) when it
// cannot be read.
bool psd_open(const std::string& path, PsdDocument& out, Failure& failure,
              const PsdLimits& limits = PsdLimits{});
bool psd_open(const std::string& path, PsdDocument& out, std::string& error,
              const PsdLimits& limits = PsdLimits{});

} // namespace tc::psd
