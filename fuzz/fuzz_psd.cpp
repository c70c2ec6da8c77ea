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
    limits.parallelPixels = UINT64_MAX; // one thread
    tc::psd::PsdDocument doc;
    std::string error;
    const bool ok = tc::psd::psd_parse({data, size}, doc, error, limits);
    if (ok) {
        for (const tc::psd::PsdLayer& layer : doc.layers) {
            if (!layer.pixels.empty() &&
                layer.pixels.size() != size_t(layer.width) * size_t(layer.height) * 4)
                __builtin_trap();
            if (layer.parent >= 0 && size_t(layer.parent) >= doc.layers.size()) __builtin_trap();
        }
    } else if (error.empty()) {
        __builtin_trap();
    }
    // Read again with layers and merged image decoded on two threads whatever their size: the
    // outcome must be the same to the byte.
    limits.parallelPixels = 0;
    tc::psd::PsdDocument two;
    std::string two_error;
    if (tc::psd::psd_parse({data, size}, two, two_error, limits) != ok || two_error != error ||
        two.warnings != doc.warnings || two.layers.size() != doc.layers.size() ||
        two.composite.has_value() != doc.composite.has_value())
        __builtin_trap();
    for (size_t i = 0; i < doc.layers.size(); ++i)
        if (two.layers[i].pixels != doc.layers[i].pixels) __builtin_trap();
    if (doc.composite && *two.composite != *doc.composite) __builtin_trap();
    return 0;
}
