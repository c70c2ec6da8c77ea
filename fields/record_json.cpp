// record_json.cpp — a layer record's fields as JSON (see record_json.h).
#include "record_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Indexed by the key property p in keys(), so each track's JSON key is the name at its index.
const char* const kTrackNames[TC_KEY_PROPERTY_COUNT] = {"position", "scale", "rotation", "opacity"};

OrderedJson gradient(const Gradient& g) {
    return {{"enabled", g.enabled != 0}, {"to", json_color(g.to)}, {"angle", json_number(g.angle)}};
}

OrderedJson preset(const AnimPreset& p) {
    return {{"effect", p.effect},
            {"from", p.from},
            {"ease", p.ease},
            {"delay", json_number(p.delay)},
            {"duration", json_number(p.duration)}};
}

OrderedJson keys(const KeyTrack* tracks) {
    OrderedJson out = OrderedJson::object();
    for (int p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
        OrderedJson list = OrderedJson::array();
        // The count is clamped to 0..TC_MAX_KEYS, so a negative or too-large count read from a
        // record never indexes past the keys array. Each key is written as [time, x, y, interp].
        const int32_t n = std::clamp(tracks[p].count, int32_t{0}, int32_t{TC_MAX_KEYS});
        for (int32_t i = 0; i < n; ++i) {
            const Keyframe& k = tracks[p].keys[i];
            list.push_back(OrderedJson::array(
                    {json_number(k.time), json_number(k.x), json_number(k.y), k.interp}));
        }
        out[kTrackNames[p]] = std::move(list);
    }
    return out;
}

} // namespace

OrderedJson json_number(float v) {
    if (!std::isfinite(v)) return 0;
    char buf[32];
    // to_chars without a precision gives the shortest text that reads back as the same float.
    // strtod turns that text into the nearest double, which the JSON writer prints as the same
    // short text: 0.1f becomes "0.1", then 0.1.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

OrderedJson json_color(const Rgba& c) {
    return OrderedJson::array(
            {json_number(c.r), json_number(c.g), json_number(c.b), json_number(c.a)});
}

OrderedJson record_field_json(const ObjectField& f, const ObjectRecord& r,
                              const std::string& whole_text) {
    switch (f.type) {
    case TC_FIELD_ID:
    case TC_FIELD_INT: return tc_field<int32_t>(r, f);
    case TC_FIELD_KIND: return tc_kind_name(tc_field<int32_t>(r, f));
    case TC_FIELD_STRING:
    case TC_FIELD_FONT:
        // Long fields take whole_text because the record holds only a cut copy. Other strings are
        // read from the record up to their first zero byte.
        return (f.flags & TC_FIELD_LONG) ? whole_text : std::string(&tc_field<char>(r, f));
    case TC_FIELD_FLOAT: return json_number(tc_field<float>(r, f));
    case TC_FIELD_FLAG: return tc_field<int32_t>(r, f) != 0;
    case TC_FIELD_COLOR: return json_color(tc_field<Rgba>(r, f));
    case TC_FIELD_GRADIENT: return gradient(tc_field<Gradient>(r, f));
    case TC_FIELD_ASSET: return tc_field<uint32_t>(r, f);
    case TC_FIELD_PRESET: return preset(tc_field<AnimPreset>(r, f));
    case TC_FIELD_KEYS: return keys(&tc_field<KeyTrack>(r, f));
    default: return nullptr;
    }
}
