// Fuzz target for the Photoshop descriptor reader and everything that reads descriptor-shaped
// layer data: the colour search, type tool blocks, text engine data, fill blocks and vector masks.
// One input is handed to each of them; errors must come back as PsdError, never as a crash.
#include "psd/psd_descriptor.h"
#include "psd/psd_fill.h"
#include "psd/psd_text.h"
#include "psd/psd_vector.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

using namespace tc::psd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Rasterising costs rows × edges; large inputs only slow the search down.
    if (size > 65536) return 0;
    const std::span<const uint8_t> bytes(data, size);

    try {
        PsdReader r(bytes);
        const Descriptor d = read_descriptor(r, 0);
        (void)find_descriptor_color(d);
    } catch (const PsdError&) {}

    try {
        (void)read_type_tool(bytes);
    } catch (const PsdError&) {}

    PsdTextInfo info;
    scan_engine_data(bytes, info);

    PsdLayerRecord rec;
    rec.name = "fuzz";
    std::vector<std::string> warnings;
    read_fill_block("GdFl", bytes, rec, warnings);
    read_text_layer_block(bytes, rec, warnings);

    // A small canvas keeps the coverage buffers small; points far outside it are still read.
    read_vector_mask_block(bytes, rec, 64, 48);
    if (rec.vectorMask) {
        const PsdRect b = vector_mask_bounds(*rec.vectorMask, 64, 48);
        (void)rasterize_vector_mask(*rec.vectorMask, b.left, b.top, b.right - b.left,
                                    b.bottom - b.top);
        make_fill_pixels(rec, 64, 48);
        apply_vector_mask(rec);
    }
    return 0;
}
