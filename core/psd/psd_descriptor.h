// psd_descriptor.h — Photoshop action descriptors: self-describing trees of keyed values.
//
// Text layers ("TySh") and fill layers ("SoCo", "GdFl", "PtFl") keep their settings as
// descriptors. Only what the import uses is kept as a value (texts, raw data, numbers, nested
// descriptors and lists); every other item type is read past and kept as Ignored.
//
// Errors: every read goes through the PsdReader it is given; a fault throws PsdError (see
// psd_reader.h) with one of "descriptor too deep", "bad id", "unknown descriptor type '<type>'",
// "unknown reference item", "bad unicode string length" or the reader's end-of-file text, with
// offsets counted from the start of that reader's buffer. Nothing here appends warnings.
#pragma once

#include "psd_document.h"
#include "psd_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tc::psd {

struct DescriptorItem;
struct DescriptorValue;

// An ordered list of keyed items; a key may occur more than once (lookups take the first).
struct Descriptor {
    std::vector<DescriptorItem> items;

    // The value of the first item with this key, or null.
    const DescriptorValue* find(std::string_view key) const;
};

// Raw bytes of a "tdta" item (the text engine data of a text layer), copied out of the block.
using DescriptorBytes = std::vector<uint8_t>;
using DescriptorList = std::vector<DescriptorValue>;

struct DescriptorValue {
    enum class Kind : uint8_t { Ignored, Text, RawData, Number, Descriptor, List };

    // monostate = Ignored (item types that are read past).
    std::variant<std::monostate, std::string, DescriptorBytes, double, Descriptor, DescriptorList>
            value;

    Kind kind() const { return static_cast<Kind>(value.index()); }
    // Null unless the value has that kind.
    const std::string* text() const { return std::get_if<std::string>(&value); }
    const DescriptorBytes* raw() const { return std::get_if<DescriptorBytes>(&value); }
    const double* number() const { return std::get_if<double>(&value); }
    const Descriptor* descriptor() const { return std::get_if<Descriptor>(&value); }
    const DescriptorList* list() const { return std::get_if<DescriptorList>(&value); }
};

struct DescriptorItem {
    std::string key;
    DescriptorValue value;
};

// A descriptor may nest 32 levels below the top-level one (depth 0); one more fails with
// "descriptor too deep". Lists nested directly in lists count towards the depth too and are
// refused with the same text beyond kMaxListDepth, so hostile data cannot exhaust the stack.
inline constexpr int kMaxDescriptorDepth = 32;
inline constexpr int kMaxListDepth = 256;
// Items beyond these counts are not read (the data after the last read item is left alone).
inline constexpr uint32_t kMaxDescriptorItems = 10000;
inline constexpr uint32_t kMaxListElements = 100000;
inline constexpr uint32_t kMaxReferenceItems = 1000;

// Reads a descriptor at the reader's position: its Unicode name and class id (both discarded),
// then its items. The top-level call passes depth 0. Throws PsdError (texts above); the reader is
// left wherever the failure happened.
Descriptor read_descriptor(PsdReader& reader, int depth);

// A class id, key or enum value: u32 length n (0 means 4; above 1,048,576 fails with "bad id"),
// then n bytes as UTF-8 with invalid sequences replaced by U+FFFD.
std::string read_id(PsdReader& reader);

// The first colour met depth-first in an item keyed "Clr " whose value is a descriptor in one of
// the known colour models (RGB, RGB floats, grey, CMYK, HSB); channels clamped to 0..255, rounded
// half away from zero. Nothing when the tree holds no such colour.
std::optional<PsdRgb> find_descriptor_color(const Descriptor& descriptor);

} // namespace tc::psd
