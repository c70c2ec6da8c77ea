// psd_descriptor.cpp — reading action descriptors and finding a colour in one.
#include "psd_descriptor.h"

#include "document.h"

#include <algorithm>
#include <cmath>

namespace tc::psd {

namespace {

// Reads past one reference item of an "obj " value.
void skip_reference_item(PsdReader& r) {
    const std::string type = r.read_signature();
    if (type == "prop") {
        r.read_unicode_string();
        read_id(r);
        read_id(r);
    } else if (type == "Clss") {
        r.read_unicode_string();
        read_id(r);
    } else if (type == "Enmr") {
        r.read_unicode_string();
        read_id(r);
        read_id(r);
        read_id(r);
    } else if (type == "rele") {
        r.read_unicode_string();
        read_id(r);
        r.read_u32();
    } else if (type == "Idnt" || type == "indx") {
        r.read_u32();
    } else if (type == "name") {
        r.read_unicode_string();
        read_id(r);
        r.read_unicode_string();
    } else {
        psd_fail("unknown reference item");
    }
}

// Reads the value of one item or list element of the given type. depth is the nesting level of
// the descriptor (or list) that holds the value; nested descriptors and list elements are one
// level deeper.
DescriptorValue read_value(PsdReader& r, const std::string& type, int depth) {
    DescriptorValue v;
    if (type == "Objc" || type == "GlbO") {
        v.value = read_descriptor(r, depth + 1);
    } else if (type == "VlLs") {
        // Lists of lists are checked here; lists holding descriptors hit the descriptor limit.
        if (depth + 1 > kMaxListDepth) psd_fail("descriptor too deep");
        const uint32_t count = std::min(r.read_u32(), kMaxListElements);
        DescriptorList list;
        for (uint32_t i = 0; i < count; ++i) {
            const std::string elementType = r.read_signature();
            list.push_back(read_value(r, elementType, depth + 1));
        }
        v.value = std::move(list);
    } else if (type == "doub") {
        v.value = r.read_f64();
    } else if (type == "UntF") {
        r.skip(4); // unit
        v.value = r.read_f64();
    } else if (type == "long") {
        v.value = static_cast<double>(r.read_i32());
    } else if (type == "comp") {
        v.value = static_cast<double>(r.read_i64());
    } else if (type == "bool") {
        v.value = static_cast<double>(r.read_u8());
    } else if (type == "TEXT") {
        v.value = r.read_unicode_string();
    } else if (type == "enum") {
        read_id(r); // enum type
        v.value = read_id(r);
    } else if (type == "tdta") {
        const uint32_t n = r.read_u32();
        auto bytes = r.take(n);
        v.value = DescriptorBytes(bytes.begin(), bytes.end());
    } else if (type == "alis" || type == "Pth ") {
        r.skip(r.read_u32());
    } else if (type == "UnFl") {
        r.skip(4); // unit
        const uint32_t count = r.read_u32();
        r.skip(uint64_t(count) * 8);
    } else if (type == "type" || type == "GlbC") {
        r.read_unicode_string();
        read_id(r);
    } else if (type == "obj ") {
        const uint32_t count = std::min(r.read_u32(), kMaxReferenceItems);
        for (uint32_t i = 0; i < count; ++i) skip_reference_item(r);
    } else {
        psd_fail("unknown descriptor type '" + sanitize_utf8(type) + "'");
    }
    return v;
}

uint8_t channel_from(double v) {
    // Round half away from zero, clamped; NaN counts as 0.
    const double c = std::round(v);
    if (!(c > 0)) return 0;
    if (c >= 255) return 255;
    return static_cast<uint8_t>(c);
}

// A number item of the colour descriptor, or nothing when the first item with that key is not a
// number (or there is none).
std::optional<double> number_of(const Descriptor& d, std::string_view key) {
    const DescriptorValue* v = d.find(key);
    if (!v || !v->number()) return std::nullopt;
    return *v->number();
}

PsdRgb hsb_to_rgb(double hue, double saturation, double brightness) {
    double h = std::fmod(hue, 360.0);
    if (h < 0) h += 360.0;
    h /= 60.0;
    const double s = saturation / 100.0;
    const double v = brightness / 100.0;
    const double c = s * v;
    const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double r, g, b;
    // trunc of a NaN hue is not a sector number: it falls into the last case like any other.
    const double sector = std::trunc(h);
    if (sector == 0) {
        r = c;
        g = x;
        b = 0;
    } else if (sector == 1) {
        r = x;
        g = c;
        b = 0;
    } else if (sector == 2) {
        r = 0;
        g = c;
        b = x;
    } else if (sector == 3) {
        r = 0;
        g = x;
        b = c;
    } else if (sector == 4) {
        r = x;
        g = 0;
        b = c;
    } else {
        r = c;
        g = 0;
        b = x;
    }
    const double m = v - c;
    return {channel_from((r + m) * 255.0), channel_from((g + m) * 255.0),
            channel_from((b + m) * 255.0)};
}

// The colour of a "Clr " descriptor in the first colour model whose keys are all numbers.
std::optional<PsdRgb> color_of(const Descriptor& d) {
    auto rd = number_of(d, "Rd  "), gn = number_of(d, "Grn "), bl = number_of(d, "Bl  ");
    if (rd && gn && bl) return PsdRgb{channel_from(*rd), channel_from(*gn), channel_from(*bl)};

    auto rf = number_of(d, "redFloat"), gf = number_of(d, "greenFloat"),
         bf = number_of(d, "blueFloat");
    if (rf && gf && bf)
        return PsdRgb{channel_from(*rf * 255.0), channel_from(*gf * 255.0),
                      channel_from(*bf * 255.0)};

    if (auto gray = number_of(d, "Gry ")) {
        const uint8_t v = channel_from((100.0 - *gray) * 2.55);
        return PsdRgb{v, v, v};
    }

    auto c = number_of(d, "Cyn "), m = number_of(d, "Mgnt"), y = number_of(d, "Ylw "),
         k = number_of(d, "Blck");
    if (c && m && y && k) {
        const double white = 1.0 - *k / 100.0;
        return PsdRgb{channel_from((1.0 - *c / 100.0) * 255.0 * white),
                      channel_from((1.0 - *m / 100.0) * 255.0 * white),
                      channel_from((1.0 - *y / 100.0) * 255.0 * white)};
    }

    auto h = number_of(d, "H   "), s = number_of(d, "Strt"), b = number_of(d, "Brgh");
    if (h && s && b) return hsb_to_rgb(*h, *s, *b);
    return std::nullopt;
}

// The search recurses once per nesting level of an already-read tree, whose depth the reader
// bounded; no extra limit is needed here.
std::optional<PsdRgb> search_list(const DescriptorList& list);

std::optional<PsdRgb> search(const Descriptor& d) {
    for (const DescriptorItem& item : d.items) {
        if (const Descriptor* inner = item.value.descriptor()) {
            if (item.key == "Clr " && !inner->items.empty()) {
                if (auto rgb = color_of(*inner)) return rgb;
            }
            if (auto rgb = search(*inner)) return rgb;
        } else if (const DescriptorList* list = item.value.list()) {
            if (auto rgb = search_list(*list)) return rgb;
        }
    }
    return std::nullopt;
}

std::optional<PsdRgb> search_list(const DescriptorList& list) {
    for (const DescriptorValue& element : list) {
        if (const Descriptor* inner = element.descriptor()) {
            if (auto rgb = search(*inner)) return rgb;
        }
    }
    return std::nullopt;
}

} // namespace

const DescriptorValue* Descriptor::find(std::string_view key) const {
    for (const DescriptorItem& item : items)
        if (item.key == key) return &item.value;
    return nullptr;
}

std::string read_id(PsdReader& r) {
    uint32_t n = r.read_u32();
    if (n == 0) n = 4;
    if (n > 1048576u) psd_fail("bad id");
    auto bytes = r.take(n);
    return sanitize_utf8(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Descriptor read_descriptor(PsdReader& r, int depth) {
    if (depth > kMaxDescriptorDepth) psd_fail("descriptor too deep");
    r.read_unicode_string(); // name
    read_id(r);              // class id
    const uint32_t count = std::min(r.read_u32(), kMaxDescriptorItems);
    Descriptor d;
    for (uint32_t i = 0; i < count; ++i) {
        DescriptorItem item;
        item.key = read_id(r);
        const std::string type = r.read_signature();
        item.value = read_value(r, type, depth);
        d.items.push_back(std::move(item));
    }
    return d;
}

std::optional<PsdRgb> find_descriptor_color(const Descriptor& descriptor) {
    return search(descriptor);
}

} // namespace tc::psd
