// pixel_prep.cpp — the renderer's premultiplied pixels turned into what each encoder takes.
#include <algorithm>
#include <array>

#include "frame_sink.h"

namespace hv {

namespace {

// c * 255 / a rounded, for every alpha a and premultiplied channel c: the same rounding as the
// PNG export, so a sequence's frames match its pictures byte for byte.
const std::array<uint8_t, 256 * 256>& unpremultiply_table() {
    static const auto table = [] {
        std::array<uint8_t, 256 * 256> t{};
        for (unsigned a = 1; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c)
                t[a * 256 + c] = static_cast<uint8_t>(std::min((c * 255u + a / 2u) / a, 255u));
        return t;
    }();
    return table;
}

} // namespace

void straight_alpha(const std::vector<uint8_t>& rgba, bool premultiplied,
                    std::vector<uint8_t>& out) {
    out.resize(rgba.size());
    if (!premultiplied) {
        std::copy(rgba.begin(), rgba.end(), out.begin());
        return;
    }
    const uint8_t* table = unpremultiply_table().data();
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        const uint8_t* row = table + a * 256; // row 0 is all zeros: transparent is black
        out[i] = row[rgba[i]];
        out[i + 1] = row[rgba[i + 1]];
        out[i + 2] = row[rgba[i + 2]];
        out[i + 3] = static_cast<uint8_t>(a);
    }
}

void over_background(const std::vector<uint8_t>& rgba, bool premultiplied, uint32_t background,
                     std::vector<uint8_t>& out) {
    out.resize(rgba.size());
    const unsigned bg[3] = {(background >> 16) & 0xff, (background >> 8) & 0xff, background & 0xff};
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        for (size_t c = 0; c < 3; ++c) {
            const unsigned colour = premultiplied ? rgba[i + c] * 255u : rgba[i + c] * a;
            out[i + c] = static_cast<uint8_t>(
                    std::min((colour + bg[c] * (255u - a) + 127u) / 255u, 255u));
        }
        out[i + 3] = 255;
    }
}

} // namespace hv
