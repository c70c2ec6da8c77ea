// psd_vector.h — vector masks of shape and fill layers: Bézier paths to anti-aliased coverage.
//
// A vector mask is stored in a "vmsk" or "vsms" tagged block as path records whose points are
// fractions of the canvas (8.24 fixed point); they are turned into canvas pixels when read.
// Coverage is one f32 (0 to 1) per pixel of the rectangle asked for, never of the whole canvas
// unless that is what is asked. Nothing here fails or appends warnings: a malformed block is
// ignored.
#pragma once

#include "psd_document.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tc::psd {

// Reads the bytes of a "vmsk"/"vsms" block. Nothing when the block is too short for its version
// and flags, when a read fails, when the mask is disabled (flags bit 2), or when no subpath with
// at least two knots is left.
std::optional<VectorMask> read_vector_mask(std::span<const uint8_t> block, uint32_t canvasWidth,
                                           uint32_t canvasHeight);

// The subpath as a polyline in canvas pixels: straight segments emit their start point, curved
// ones 6 to 96 points (start included, end excluded); an open subpath then emits its last anchor.
// A closed polyline closes implicitly (no repeated first point).
std::vector<BezierPoint> flatten_subpath(const VectorSubpath& subpath);

// width × height coverage values (0 to 1), row after row; pixel (column, row) covers the canvas
// square from (originX + column, originY + row). Five sample lines per row, non-zero winding,
// subpaths combined by their operations, then inverted when the mask says so. Empty for a
// non-positive width or height. Memory: one f32 per pixel plus one row of scratch.
std::vector<float> rasterize_vector_mask(const VectorMask& mask, int32_t originX, int32_t originY,
                                         int32_t width, int32_t height);

// Canvas rectangle holding every point of every knot, widened to whole pixels and clamped to the
// canvas; the whole canvas for an inverted mask; empty when there are no points.
PsdRect vector_mask_bounds(const VectorMask& mask, uint32_t canvasWidth, uint32_t canvasHeight);

// Layer-record hook for a "vmsk"/"vsms" block: record.vectorMask = read_vector_mask(...) (the
// last such block of a record decides).
void read_vector_mask_block(std::span<const uint8_t> block, PsdLayerRecord& record,
                            uint32_t canvasWidth, uint32_t canvasHeight);

// After a normal layer's pixels are composed: when the record has a vector mask and pixels, the
// coverage over the record's own rectangle multiplies every alpha,
// alpha = trunc(clamp(alpha × coverage + 0.5, 0, 255)). Does nothing otherwise (also when the
// pixel buffer does not match the rectangle).
void apply_vector_mask(PsdLayerRecord& record);

// The same a band of rows at a time, while the record's pixels are being made, so that each band
// is masked while it is still in the cache. Bands come in order from row 0; the result does not
// depend on how the rows are banded.
class VectorMaskBands {
public:
    // Masks nothing when the record has no vector mask or an empty rectangle.
    explicit VectorMaskBands(const PsdLayerRecord& record);
    ~VectorMaskBands();
    VectorMaskBands(const VectorMaskBands&) = delete;
    VectorMaskBands& operator=(const VectorMaskBands&) = delete;

    // Rows [first, first + count) of the record's rectangle, whose RGBA starts at rgba.
    void apply(uint8_t* rgba, int32_t first, int32_t count);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tc::psd
