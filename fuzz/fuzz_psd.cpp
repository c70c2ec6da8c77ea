// fuzz_psd.cpp — the Photoshop reader over arbitrary bytes: header, sections, layer records,
// tagged blocks, descriptors, vector masks, channel decoding and the merged image.
#include "codecs.h"
#include "psd/psd_layers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (hv_register_codecs(), true);
    (void)registered;
    // A few input bytes may ask for any layer size (zero-padded RLE rows and ZIP streams), so the
    // run keeps the pixel limits well below the fuzzer's memory limit.
    tc::psd::PsdLimits limits;
    limits.maxLayerPixels = 4'000'000;
    limits.maxTotalPixels = 16'000'000;
    tc::psd::PsdDocument doc;
    std::string error;
    if (tc::psd::psd_parse({data, size}, doc, error, limits)) {
        for (const tc::psd::PsdLayer& layer : doc.layers) {
            if (!layer.pixels.empty() &&
                layer.pixels.size() != size_t(layer.width) * size_t(layer.height) * 4)
                __builtin_trap();
            if (layer.parent >= 0 && size_t(layer.parent) >= doc.layers.size()) __builtin_trap();
        }
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
