// psd_text.cpp — type tool blocks and the keys the import takes from the text engine data.
#include "psd_text.h"

#include "document.h"
#include "psd_descriptor.h"
#include "psd_reader.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string_view>

namespace tc::psd {

namespace {

// The engine data as text for searching; it is bytes, not necessarily valid UTF-8.
std::string_view as_text(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The number written at pos: spaces, tabs, CR and LF are skipped, then the longest run of
// digits, '-' and '.' must convert as a whole. pos ends after the run (for reading several in a
// row), also when the run does not convert.
std::optional<double> next_number(std::string_view data, size_t& pos) {
    while (pos < data.size() &&
           (data[pos] == ' ' || data[pos] == '\t' || data[pos] == '\r' || data[pos] == '\n'))
        ++pos;
    const size_t start = pos;
    while (pos < data.size() &&
           ((data[pos] >= '0' && data[pos] <= '9') || data[pos] == '-' || data[pos] == '.'))
        ++pos;
    if (pos == start) return std::nullopt;
    double v = 0;
    auto [last, ec] = std::from_chars(data.data() + start, data.data() + pos, v);
    if (ec != std::errc() || last != data.data() + pos) return std::nullopt;
    return v;
}

std::optional<double> number_at(std::string_view data, size_t pos) {
    return next_number(data, pos);
}

// The number after the first occurrence of key at or after from; nothing when the key is missing
// or not followed by a number.
std::optional<double> number_after(std::string_view data, std::string_view key, size_t from) {
    const size_t at = data.find(key, from);
    if (at == std::string_view::npos) return std::nullopt;
    return number_at(data, at + key.size());
}

// Doubles from the engine data can exceed float: clamp instead of converting out of range.
float to_float(double v) {
    return static_cast<float>(std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
}

float unit_float(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

void scan_style(std::string_view data, size_t s, PsdTextInfo& info) {
    if (auto size = number_after(data, "/FontSize ", s)) info.size = to_float(*size);

    const size_t fill = data.find("/FillColor", s);
    if (fill == std::string_view::npos) return;
    const std::string_view values = "/Values [";
    const size_t at = data.find(values, fill);
    if (at == std::string_view::npos) return;
    size_t pos = at + values.size();
    auto a = next_number(data, pos);
    auto r = next_number(data, pos);
    auto g = next_number(data, pos);
    auto b = next_number(data, pos);
    if (a && r && g && b) {
        info.color[0] = unit_float(*r);
        info.color[1] = unit_float(*g);
        info.color[2] = unit_float(*b);
        info.color[3] = unit_float(*a);
    }
}

// Index into the font set from the first "/Font " at or after s whose number converts.
size_t font_index(std::string_view data, size_t s) {
    const std::string_view key = "/Font ";
    for (size_t at = data.find(key, s); at != std::string_view::npos; at = data.find(key, at + 1)) {
        if (auto v = number_at(data, at + key.size())) {
            if (!(*v > 0)) return 0;
            return *v >= double(SIZE_MAX) ? SIZE_MAX : static_cast<size_t>(*v);
        }
    }
    return 0;
}

// The bytes of a "(...)" name starting at pos (just after the parenthesis), up to the first
// unescaped ")"; a backslash takes the next byte as it is. pos ends after the closing ")".
std::string name_bytes(std::string_view data, size_t& pos) {
    std::string out;
    while (pos < data.size()) {
        const char c = data[pos++];
        if (c == ')') break;
        if (c == '\\') {
            if (pos < data.size()) out += data[pos++];
            continue;
        }
        out += c;
    }
    return out;
}

std::string decode_font_name(const std::string& raw) {
    if (raw.size() >= 2 && uint8_t(raw[0]) == 0xFE && uint8_t(raw[1]) == 0xFF) {
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(raw.data()) + 2, raw.size() - 2);
        return utf16be_to_utf8(bytes);
    }
    return sanitize_utf8(raw);
}

std::vector<std::string> font_names(std::string_view data) {
    std::vector<std::string> names;
    const size_t set = data.find("/FontSet");
    if (set == std::string_view::npos) return names;
    size_t end = data.find("/StyleSheetSet", set);
    if (end == std::string_view::npos) end = data.size();
    const std::string_view key = "/Name (";
    size_t pos = set;
    while (true) {
        const size_t at = data.find(key, pos);
        if (at == std::string_view::npos || at >= end) break;
        pos = at + key.size();
        names.push_back(decode_font_name(name_bytes(data, pos)));
    }
    return names;
}

std::string clean_text(std::string text) {
    std::replace(text.begin(), text.end(), '\r', '\n');
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

} // namespace

void scan_engine_data(std::span<const uint8_t> bytes, PsdTextInfo& info) {
    const std::string_view data = as_text(bytes);
    size_t s = data.find("/StyleRun");
    if (s == std::string_view::npos) s = 0;

    if (data.size() - s > 9) scan_style(data, s, info);

    if (data.size() >= 15) {
        if (auto j = number_after(data, "/Justification ", 0))
            info.alignment = *j == 1 ? 2 : (*j == 2 ? 1 : 0);
    }

    const size_t index = font_index(data, s);
    std::vector<std::string> names = font_names(data);
    if (!names.empty()) info.font = std::move(index < names.size() ? names[index] : names[0]);
}

PsdTextInfo read_type_tool(std::span<const uint8_t> block) {
    PsdReader r(block);
    r.skip(2);    // version
    r.read_f64(); // xx
    const double xy = r.read_f64();
    r.read_f64(); // yx
    const double yy = r.read_f64();
    r.read_f64(); // tx
    r.read_f64(); // ty
    r.read_u16(); // text version
    r.read_u32(); // descriptor version
    const Descriptor d = read_descriptor(r, 0);

    PsdTextInfo info;
    for (const DescriptorItem& item : d.items) {
        if (item.key == "Txt ") {
            if (const std::string* text = item.value.text()) info.text = clean_text(*text);
        } else if (item.key == "EngineData") {
            if (const DescriptorBytes* raw = item.value.raw()) scan_engine_data(*raw, info);
        }
    }

    const double scale = std::sqrt(xy * xy + yy * yy);
    if (scale > 0.0001) {
        // A transform so large that the size leaves float range keeps the unscaled size.
        const double scaled = double(info.size) * scale;
        if (std::isfinite(scaled) && std::fabs(scaled) <= FLT_MAX) info.size = float(scaled);
    }
    return info;
}

void read_text_layer_block(std::span<const uint8_t> block, PsdLayerRecord& record,
                           std::vector<std::string>& warnings) {
    try {
        record.text = read_type_tool(block);
    } catch (const PsdError& e) {
        warnings.push_back("text layer '" + record.name + "': " + e.what());
    }
}

} // namespace tc::psd
