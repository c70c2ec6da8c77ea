// psd_document.h — the parsed Photoshop file and the records it is built from.
//
// Pixels everywhere are 8-bit RGBA, straight alpha, top row first, without padding. The layer list
// of a PsdDocument starts with the topmost layer; the records of a layer-information block are in
// file order (bottom layer first).
#pragma once

#include "title_core.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tc::psd {

// An allocator whose elements are left unset when a vector is sized without a value: the reader
// writes every byte of the pixel buffers it makes, so clearing them first would only cost a pass
// over memory. Sizing with a value (assign(n, 0), resize(n, 0)) still sets them.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// RGBA bytes as the reader keeps them.
using PixelBytes = std::vector<uint8_t, UnsetAllocator<uint8_t>>;

// Colour modes are the PsdColorMode numbers of title_core.h (TC_PSD_RGB ...); only Grayscale,
// RGB, CMYK and Duotone are accepted.

// Text layer data from a "TySh" block.
struct PsdTextInfo {
    std::string text;              // lines separated by "\n"
    std::string font;              // as the engine data's font set writes it
    float color[4] = {0, 0, 0, 1}; // red, green, blue, alpha, 0 to 1
    float size = 24;               // canvas pixels, after the layer transform
    int32_t alignment = 0;         // 0 left, 1 centre, 2 right
};

struct PsdRgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const PsdRgb&) const = default;
};

// A rectangle in canvas pixels; empty when right <= left or bottom <= top.
struct PsdRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

struct BezierPoint {
    double x = 0, y = 0; // canvas pixels
    bool operator==(const BezierPoint&) const = default;
};

struct BezierKnot {
    BezierPoint preceding; // control point before the anchor
    BezierPoint anchor;
    BezierPoint leaving; // control point after the anchor
};

struct VectorSubpath {
    std::vector<BezierKnot> knots;
    bool closed = false;
    // 0 exclude overlap, 1 add (and any other value), 2 subtract, 3 intersect.
    uint16_t operation = 1;
};

struct VectorMask {
    std::vector<VectorSubpath> subpaths;
    bool invert = false;
};

enum class MaskState : uint8_t { None, Enabled, Disabled };

// The raster layer mask of a record.
struct UserMask {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    uint8_t defaultColor = 0;
    MaskState state = MaskState::None;
};

enum SectionType : uint32_t {
    kSectionNormal = 0,
    kSectionOpenGroup = 1,
    kSectionClosedGroup = 2,
    kSectionGroupEnd = 3,
};

struct PsdChannelInfo {
    int16_t id = 0;      // 0..3 colour, -1 transparency, -2 user mask, -3 real user mask
    uint64_t length = 0; // bytes of channel data, compression word included
};

// One layer record while a layer-information block is read.
struct PsdLayerRecord {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<PsdChannelInfo> channels;
    std::string blendKey;
    uint8_t opacity = 255;
    uint8_t fillOpacity = 255; // "iOpa"
    bool clipping = false;
    bool hidden = false;
    UserMask mask;
    std::string name;
    uint32_t sectionType = kSectionNormal; // "lsct" / "lsdk"; other values than 0..3 are kept
    std::optional<PsdTextInfo> text;       // "TySh"
    std::optional<VectorMask> vectorMask;  // "vmsk" / "vsms", only when not disabled
    std::optional<PsdRgb> fill;            // "SoCo" / "GdFl" / "PtFl"
    PixelBytes pixels;                     // RGBA of the rectangle; empty when none

    int32_t width() const;  // max(0, right - left), without overflow
    int32_t height() const; // max(0, bottom - top), without overflow
};

// One decoded channel: samples reduced to one byte, row after row.
struct ChannelPlane {
    int16_t id = 0;
    std::vector<uint8_t> samples;
};

// One entry of the resolved layer list (index 0 = topmost).
struct PsdLayer {
    std::string name;
    std::string blendKey;
    PixelBytes pixels; // width x height x 4; empty for groups and empty layers
    std::optional<PsdTextInfo> text;
    int32_t left = 0, top = 0;
    int32_t width = 0, height = 0; // 0 x 0 without pixels
    float opacity = 1;
    float effectiveOpacity = 1;
    int32_t depth = 0;
    int32_t parent = -1;
    bool visible = true;
    bool effectiveVisible = true;
    bool isGroup = false;
    bool clipping = false;
};

struct PsdDocument {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t depth = 8;
    uint16_t colorMode = TC_PSD_RGB;
    bool isPsb = false;
    std::vector<PsdLayer> layers;
    std::optional<PixelBytes> composite; // width x height x 4
    std::vector<std::string> warnings;
};

} // namespace tc::psd
