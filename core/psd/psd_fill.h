// psd_fill.h — fill layers ("SoCo" solid colour, "GdFl" gradient, "PtFl" pattern).
//
// Gradients and patterns are not rendered: every fill layer imports as one solid colour, the
// first colour found in its descriptor, or mid grey (128, 128, 128) when there is none.
#pragma once

#include "psd_document.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tc::psd {

inline constexpr PsdRgb kFillFallbackColor{128, 128, 128};

// The colour of a fill block's descriptor (read from byte 4 on, after the version), found with
// find_descriptor_color. Nothing when the block is shorter than 5 bytes, the descriptor cannot be
// read (silently) or it holds no colour.
std::optional<PsdRgb> read_fill_color(std::span<const uint8_t> block);

// Layer-record hook for a "SoCo", "GdFl" or "PtFl" block (key as read): record.fill becomes the
// colour found or kFillFallbackColor. For "GdFl" appends
// "'<record.name>': gradient fill imported as a solid colour" (name as read so far), whether or
// not a colour was found. Other keys are ignored.
void read_fill_block(std::string_view key, std::span<const uint8_t> block, PsdLayerRecord& record,
                     std::vector<std::string>& warnings);

// The rectangle a fill layer without channel pixels covers: the whole canvas without a vector
// mask, else vector_mask_bounds (possibly empty).
PsdRect fill_rect(const PsdLayerRecord& record, uint32_t canvasWidth, uint32_t canvasHeight);

// Pixels for a normal (section type 0) fill layer whose own rectangle is empty. Does nothing
// unless record.fill is set. Without a vector mask the rectangle becomes the whole canvas with
// full coverage; with one it becomes vector_mask_bounds (an empty rectangle leaves the layer
// without pixels) and the coverage is rasterised over it. Pixels = the fill colour with
// alpha = trunc(clamp(0.5 + 255 × coverage, 0, 255)); record.left/top/right/bottom become the
// rectangle used. The caller then applies the record's user mask to record.pixels, as for any
// composed layer (the mask planes are the caller's).
void make_fill_pixels(PsdLayerRecord& record, uint32_t canvasWidth, uint32_t canvasHeight);

} // namespace tc::psd
