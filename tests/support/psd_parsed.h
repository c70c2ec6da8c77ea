// psd_parsed.h — the outcome of psd_parse over bytes held in memory, for tests.
#pragma once

#include "psd/psd_layers.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tc::psd {

// Pixels the reader keeps against plain bytes a test expects.
inline bool operator==(const PixelBytes& a, const std::vector<uint8_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace tc::psd

namespace psdtest {

struct Parsed {
    bool ok = false;
    tc::psd::PsdDocument doc;
    std::string error;
};

inline Parsed parse(std::span<const uint8_t> bytes,
                    const tc::psd::PsdLimits& limits = tc::psd::PsdLimits{}) {
    Parsed p;
    p.ok = tc::psd::psd_parse(bytes, p.doc, p.error, limits);
    return p;
}

} // namespace psdtest
