// psd_layers.h — layer records, channel data, the merged image and the group tree.
//
// Everything here reads through PsdReader and reports structural faults by throwing PsdError
// (see psd_reader.h). Faults confined to one layer become warnings.
#pragma once

#include "errors.h"
#include "psd_document.h"
#include "psd_reader.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tc::psd {

// Memory limits of one parse. Layer and mask rectangles are not bounded by the canvas in the file
// format, and RLE rows and short ZIP streams are zero-padded, so a few bytes can ask for any size.
// A rectangle above maxLayerPixels, or one that would take the file's decoded pixels above
// maxTotalPixels, is refused with a warning and the layer is kept without those pixels.
struct PsdLimits {
    uint64_t maxLayerPixels = 400'000'000;   // one layer, mask or merged-image rectangle
    uint64_t maxTotalPixels = 1'000'000'000; // all layer pixels of a file together (4 bytes each)
    uint64_t maxFileBytes = uint64_t(4) << 30; // the file itself, refused before it is read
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

// Counts decoded layer pixels against the limits during one parse.
struct PsdBudget {
    PsdLimits limits;
    uint64_t used = 0;
};

// Records of one layer-information block with their pixels (bottom layer first). Fatal faults
// throw PsdError with offsets counted from the start of the block.
std::vector<PsdLayerRecord> read_layer_info(std::span<const uint8_t> block, const PsdFormat& format,
                                            std::vector<std::string>& warnings, PsdBudget& budget);

// One channel reduced to 8-bit samples (width x height bytes); throws PsdError with the channel's
// error text ("raw data too short", "RLE table too short", ...). The caller checks the size.
std::vector<uint8_t> decode_channel(std::span<const uint8_t> bytes, uint16_t compression,
                                    uint32_t width, uint32_t height, uint16_t depth, bool isPsb);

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
std::vector<uint8_t> read_composite(PsdReader& reader, uint32_t width, uint32_t height,
                                    uint16_t channelCount, uint16_t depth, uint16_t colorMode,
                                    bool isPsb);

// The resolved layer list (topmost first) of records stored bottom first; pixels are moved out.
std::vector<PsdLayer> build_layer_tree(std::vector<PsdLayerRecord>&& records);

// Display name of a blend key ("mul " -> "Multiply"); "Normal" for anything unknown.
const char* blend_mode_name(std::string_view key);

// ---- The file (psd_parse.cpp) ----

// Parses a whole file held in memory. On failure returns false with the error text and its code;
// nothing of a failed parse is left in `out`.
bool psd_parse(std::span<const uint8_t> bytes, PsdDocument& out, Failure& failure,
               const PsdLimits& limits = PsdLimits{});
// The same with the error text alone.
bool psd_parse(std::span<const uint8_t> bytes, PsdDocument& out, std::string& error,
               const PsdLimits& limits = PsdLimits{});

// Reads the regular file at path (at most limits.maxFileBytes) and parses it; the whole-file
// reader's texts ("cannot read '<path>': <reason>", "'<path>' is not a regular file" ...) when it
// cannot be read.
bool psd_open(const std::string& path, PsdDocument& out, Failure& failure,
              const PsdLimits& limits = PsdLimits{});
bool psd_open(const std::string& path, PsdDocument& out, std::string& error,
              const PsdLimits& limits = PsdLimits{});

} // namespace tc::psd
