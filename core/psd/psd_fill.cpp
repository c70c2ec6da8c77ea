// psd_fill.cpp — solid, gradient and pattern fill layers, imported as one solid colour.
#include "psd_fill.h"

#include "psd_descriptor.h"
#include "psd_reader.h"
#include "psd_vector.h"

#include <algorithm>
#include <climits>

namespace tc::psd {

std::optional<PsdRgb> read_fill_color(std::span<const uint8_t> block) {
    if (block.size() < 5) return std::nullopt;
    try {
        PsdReader r(block);
        r.skip(4); // version
        return find_descriptor_color(read_descriptor(r, 0));
    } catch (const PsdError&) {
        return std::nullopt; // an unreadable fill descriptor falls back to mid grey, silently
    }
}

void read_fill_block(std::string_view key, std::span<const uint8_t> block, PsdLayerRecord& record,
                     std::vector<std::string>& warnings) {
    if (key != "SoCo" && key != "GdFl" && key != "PtFl") return;
    record.fill = read_fill_color(block).value_or(kFillFallbackColor);
    if (key == "GdFl")
        warnings.push_back("'" + record.name + "': gradient fill imported as a solid colour");
}

void make_fill_pixels(PsdLayerRecord& record, uint32_t canvasWidth, uint32_t canvasHeight) {
    if (!record.fill) return;
    PsdRect rect;
    if (record.vectorMask) {
        rect = vector_mask_bounds(*record.vectorMask, canvasWidth, canvasHeight);
    } else {
        // The canvas is at most 400,000,000 pixels, so both sides fit an i32.
        rect = {0, 0, int32_t(std::min<uint32_t>(canvasWidth, INT32_MAX)),
                int32_t(std::min<uint32_t>(canvasHeight, INT32_MAX))};
    }
    if (rect.empty()) return;

    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    const PsdRgb c = *record.fill;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = c.r;
        pixels[i + 1] = c.g;
        pixels[i + 2] = c.b;
        pixels[i + 3] = 255; // full coverage
    }
    if (record.vectorMask) {
        // Coverage a band of rows at a time, straight into the alpha bytes.
        CoverageRasterizer raster(*record.vectorMask, rect.left, rect.top, w);
        std::vector<float> band(size_t(w) * kCoverageBandRows);
        for (int32_t first = 0; first < h; first += kCoverageBandRows) {
            const int32_t rows = std::min(kCoverageBandRows, h - first);
            raster.rows(first, rows, band);
            uint8_t* px = pixels.data() + size_t(first) * size_t(w) * 4;
            for (size_t i = 0; i < size_t(rows) * size_t(w); ++i)
                px[i * 4 + 3] = uint8_t(std::clamp(0.5f + 255.0f * band[i], 0.0f, 255.0f));
        }
    }
    record.pixels = std::move(pixels);
    record.left = rect.left;
    record.top = rect.top;
    record.right = rect.right;
    record.bottom = rect.bottom;
}

} // namespace tc::psd
