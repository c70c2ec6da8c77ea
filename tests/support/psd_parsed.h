// psd_parsed.h — the outcome of psd_parse over bytes held in memory, for tests.
#pragma once

#include "psd/psd_layers.h"

#include <cstdint>
#include <span>
#include <string>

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
