// psd_fill.cpp — solid, gradient and pattern fill layers, imported as one solid colour.
#include "psd_fill.h"

#include "psd_descriptor.h"
#include "psd_layers.h"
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

PsdRect fill_rect(const PsdLayerRecord& record, uint32_t canvasWidth, uint32_t canvasHeight) {
    if (record.vectorMask) return vector_mask_bounds(*record.vectorMask, canvasWidth, canvasHeight);
    // The canvas is at most 400,000,000 pixels, so both sides fit an i32.
    return {0, 0, int32_t(std::min<uint32_t>(canvasWidth, INT32_MAX)),
            int32_t(std::min<uint32_t>(canvasHeight, INT32_MAX))};
}

void make_fill_pixels(PsdLayerRecord& record, uint32_t canvasWidth, uint32_t canvasHeight) {
    if (!record.fill) return;
    const PsdRect rect = fill_rect(record, canvasWidth, canvasHeight);
    if (rect.empty()) return;

    const PsdRgb c = *record.fill;
    PixelBytes pixels(size_t(rect.right - rect.left) * size_t(rect.bottom - rect.top) * 4);
    const uint8_t pixel[4] = {c.r, c.g, c.b, 255}; // full coverage
    fill_pixels(pixels.data(), pixels.size() / 4, pixel);
    record.pixels = std::move(pixels);
    record.left = rect.left;
    record.top = rect.top;
    record.right = rect.right;
    record.bottom = rect.bottom;
    // Over full alpha, the multiply gives trunc(clamp(0.5 + 255 × coverage, 0, 255)).
    apply_vector_mask(record);
}

} // namespace tc::psd
